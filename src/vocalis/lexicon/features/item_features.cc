// The features of phonemes, syllables, words and phrases.
#include <cmath>
#include <functional>
#include <map>

#include "base/logging.h"
#include "vocalis/lexicon/features/feature_catalogue.h"
#include "vocalis/lexicon/phonology/lexical_word.h"

namespace speech::tts {
namespace {

using Getter = std::function<bool(const UtteranceItems& items, int n, FeatureValue* value)>;
using Table = std::map<std::string, Getter, std::less<>>;

// Most features cannot fail; these wrap their values.
template <typename Compute>
Getter Always(Compute compute) {
  return [compute](const UtteranceItems& items, int n, FeatureValue* value) {
    *value = compute(items, n);
    return true;
  };
}

bool Look(const Table& table, const char* level_message, const UtteranceItems& items,
          const std::string& name, int n, FeatureValue* value) {
  const auto found = table.find(name);
  if (found == table.end()) {
    LOG(ERROR) << level_message << name;
    return false;
  }
  return found->second(items, n, value);
}

FeatureValue Int(int value) { return FeatureValue::Int(value); }
FeatureValue Bool(bool value) { return FeatureValue::Bool(value); }
FeatureValue String(std::string value) { return FeatureValue::String(std::move(value)); }
FeatureValue Float(float value) { return FeatureValue::Float(value); }

// Phonemes.

// The phoneme's definition, or one with nothing set.
const PhonemeDefinition& Definition(const UtteranceItems& items, int n) {
  static const PhonemeDefinition* const kNothing = new PhonemeDefinition;
  const PhonemeDefinition* definition =
      items.HasPhoneme(n)
          ? items.phonology().GetPhonemeDefinition(items.structure().phonemes(n).name())
          : nullptr;
  return definition ? *definition : *kNothing;
}

template <typename Field>
Getter PhonemeProperty(Field field) {
  return Always([field](const UtteranceItems& items, int n) {
    return FeatureValue::Int(static_cast<int>((Definition(items, n).*field)()));
  });
}

template <typename Field>
Getter PhonemeFlag(Field field) {
  return Always([field](const UtteranceItems& items, int n) {
    return Bool((Definition(items, n).*field)());
  });
}

bool IsVowelProper(const PhonemeDefinition& definition) {
  return definition.vowel() && !definition.syllabic_consonant();
}

// Distance from an item to an end of its parent's range; 0 for no item.
template <typename End>
Getter PhonemeSpan(End end, bool preceding) {
  return Always([end, preceding](const UtteranceItems& items, int n) {
    if (!items.HasPhoneme(n)) return Int(0);
    const int edge = end(items, n);
    return Int(preceding ? n - edge : edge - n);
  });
}

const Table& PhonemeTable() {
  using D = PhonemeDefinition;
  static const Table* const table = new Table{
      {"name", Always([](const UtteranceItems& items, int n) {
         return String(items.HasPhoneme(n) ? items.structure().phonemes(n).name() : "");
       })},
      {"index", Always([](const UtteranceItems&, int n) { return Int(n); })},
      {"index_from_end_of_sentence", Always([](const UtteranceItems& items, int n) {
         return Int(items.num_phonemes() - n - 1);
       })},
      {"poa", PhonemeProperty(&D::poa)},
      {"manner", PhonemeProperty(&D::manner)},
      {"height", PhonemeProperty(&D::height)},
      {"position", PhonemeProperty(&D::position)},
      {"length", PhonemeProperty(&D::length)},
      {"vowel", Always([](const UtteranceItems& items, int n) {
         return Bool(IsVowelProper(Definition(items, n)));
       })},
      {"rounded", PhonemeFlag(&D::rounded)},
      {"voiced", Always([](const UtteranceItems& items, int n) {
         const PhonemeDefinition& definition = Definition(items, n);
         return Bool(definition.voiced() || IsVowelProper(definition));
       })},
      {"closed_syllable", PhonemeFlag(&D::closed_syllable)},
      {"schwa", PhonemeFlag(&D::schwa)},
      {"num_preceding_phonemes_in_syllable",
       PhonemeSpan([](const UtteranceItems& items,
                      int n) { return items.FirstPhonemeOfSyllable(items.SyllableOfPhoneme(n)); },
                   true)},
      {"num_succeeding_phonemes_in_syllable",
       PhonemeSpan([](const UtteranceItems& items,
                      int n) { return items.LastPhonemeOfSyllable(items.SyllableOfPhoneme(n)); },
                   false)},
      {"num_preceding_phonemes_in_word",
       PhonemeSpan([](const UtteranceItems& items,
                      int n) { return items.FirstPhonemeOfWord(items.WordOfPhoneme(n)); },
                   true)},
      {"num_succeeding_phonemes_in_word",
       PhonemeSpan([](const UtteranceItems& items,
                      int n) { return items.LastPhonemeOfWord(items.WordOfPhoneme(n)); },
                   false)},
      {"onset", Always([](const UtteranceItems& items, int n) {
         const int vowel = items.FirstVowelOfSyllable(items.SyllableOfPhoneme(n));
         return Bool(items.HasPhoneme(n) && vowel >= 0 && n < vowel);
       })},
  };
  return *table;
}

// The word, or one with nothing set.
const Word& WordAt(const UtteranceItems& items, int n) {
  static const Word* const kNothing = new Word;
  return items.HasWord(n) ? items.structure().words(n) : *kNothing;
}

// Syllables.

using SyllableTest = bool (UtteranceItems::*)(int) const;

// The distance to the nearest syllable in the phrase that passes the test, 0 when there is none or
// when the syllable is the first, in the first word or in a silence word.
int SyllableDistance(const UtteranceItems& items, int n, int step, SyllableTest test) {
  const int word = items.WordOfSyllable(n);
  if (n == 0 || word == 0 || items.IsSilenceWord(word)) return 0;
  return UtteranceItems::DistanceInPhrase(
      n, step, items.num_syllables(), [&](int i) { return items.IsSilenceSyllable(i); },
      [&](int i) { return (items.*test)(i); });
}

Getter SyllableDistanceFeature(int step, SyllableTest test) {
  return Always([step, test](const UtteranceItems& items, int n) {
    return Int(items.HasSyllable(n) ? SyllableDistance(items, n, step, test) : 0);
  });
}

int SyllablesInPhrase(const UtteranceItems& items, int n, int step,
                      const std::function<bool(int)>& wanted) {
  if (!items.HasSyllable(n) || items.IsSilenceSyllable(n)) return 0;
  return UtteranceItems::CountInPhrase(
      n, step, items.num_syllables(), [&](int i) { return items.IsSilenceSyllable(i); }, wanted);
}

Getter SyllableCountFeature(int step, SyllableTest test) {
  return Always([step, test](const UtteranceItems& items, int n) {
    return Int(SyllablesInPhrase(items, n, step,
                                 [&](int i) { return test == nullptr || (items.*test)(i); }));
  });
}

// The distance from syllable n to the nearest foot boundary: the edge of a prominent word, or a
// silence. A left boundary lies at a word's first syllable, a right one at its last.
int FootBoundary(const UtteranceItems& items, int n, bool previous, bool left) {
  const int word = items.WordOfSyllable(n);
  if (!items.HasSyllable(n) || items.IsSilenceWord(word)) return 0;
  const int step = previous ? -1 : 1;
  const bool starts_here = previous == left;  // Previous-left and next-right begin at the word.
  for (int w = starts_here ? word : word + step; items.HasWord(w); w += step) {
    if (items.IsSilenceWord(w)) return std::abs(items.FirstSyllableOfWord(w) - n) - 1;
    if (items.IsProminentWord(w)) {
      const int edge = left ? items.FirstSyllableOfWord(w) : items.LastSyllableOfWord(w);
      return std::abs(edge - n) - (starts_here ? 0 : 1);
    }
  }
  // A sentence without a silence at its end: the distance to that end.
  return previous ? n : items.num_syllables() - 1 - n;
}

Getter FootBoundaryFeature(bool previous, bool left) {
  return Always([previous, left](const UtteranceItems& items, int n) {
    return Int(FootBoundary(items, n, previous, left));
  });
}

// A mora count that the Japanese annotation wrote, or -1.
template <typename Has, typename Get>
Getter MoraFeature(Has has, Get get) {
  return Always([has, get](const UtteranceItems& items, int n) {
    if (!items.HasSyllable(n)) return Int(-1);
    const auto& syllable = items.structure().syllables(n);
    if (!syllable.has_japanese_linguistic_features()) return Int(-1);
    const auto& japanese = syllable.japanese_linguistic_features();
    return Int((japanese.*has)() ? (japanese.*get)() : -1);
  });
}

const Table& SyllableTable() {
  using J = Syllable::JapaneseSyllableLinguisticFeatures;
  using U = UtteranceItems;
  static const Table* const table = new Table{
      {"name", Always([](const UtteranceItems& items, int n) {
         return String(items.HasSyllable(n) ? items.structure().syllables(n).name() : "");
       })},
      {"index", Always([](const UtteranceItems&, int n) { return Int(n); })},
      {"index_from_end_of_sentence", Always([](const UtteranceItems& items, int n) {
         return Int(items.num_syllables() - n - 1);
       })},
      {"stress", Always([](const UtteranceItems& items, int n) {
         return Int(items.HasSyllable(n) ? items.structure().syllables(n).stress() : -1);
       })},
      {"tone", Always([](const UtteranceItems& items, int n) {
         return Int(items.HasSyllable(n) ? items.structure().syllables(n).tone() : -1);
       })},
      {"num_phonemes", Always([](const UtteranceItems& items, int n) {
         return Int(items.HasSyllable(n)
                        ? items.LastPhonemeOfSyllable(n) - items.FirstPhonemeOfSyllable(n) + 1
                        : 0);
       })},
      {"vowel_of_syllable", Always([](const UtteranceItems& items, int n) {
         const int vowel = items.FirstVowelOfSyllable(n);
         return String(vowel >= 0 ? items.structure().phonemes(vowel).name() : "");
       })},
      {"num_syllables_to_previous_stressed_syllable_in_phrase",
       SyllableDistanceFeature(-1, &U::IsStressed)},
      {"num_syllables_to_next_stressed_syllable_in_phrase",
       SyllableDistanceFeature(1, &U::IsStressed)},
      {"num_syllables_to_previous_accented_syllable_in_phrase",
       SyllableDistanceFeature(-1, &U::IsAccented)},
      {"num_syllables_to_next_accented_syllable_in_phrase",
       SyllableDistanceFeature(1, &U::IsAccented)},
      {"is_even_distance_before_accent", Always([](const UtteranceItems& items, int n) {
         if (!items.HasSyllable(n)) return Bool(false);
         const int distance = SyllableDistance(items, n, 1, &U::IsAccented);
         return Bool(items.IsAccented(n) || (distance >= 1 && distance % 2 == 0));
       })},
      {"neighboring_accented_syllables", Always([](const UtteranceItems& items, int n) {
         if (!items.HasSyllable(n)) return String("NEITHER");
         const bool left = SyllableDistance(items, n, -1, &U::IsAccented) == 1;
         const bool right = SyllableDistance(items, n, 1, &U::IsAccented) == 1;
         return String(left && right ? "BOTH" : left ? "LEFT" : right ? "RIGHT" : "NEITHER");
       })},
      {"num_preceding_syllables_in_word", Always([](const UtteranceItems& items, int n) {
         return Int(items.HasSyllable(n) ? n - items.FirstSyllableOfWord(items.WordOfSyllable(n))
                                         : 0);
       })},
      {"num_succeeding_syllables_in_word", Always([](const UtteranceItems& items, int n) {
         return Int(items.HasSyllable(n) ? items.LastSyllableOfWord(items.WordOfSyllable(n)) - n
                                         : 0);
       })},
      {"num_preceding_syllables_in_phrase", SyllableCountFeature(-1, nullptr)},
      {"num_succeeding_syllables_in_phrase", SyllableCountFeature(1, nullptr)},
      {"num_preceding_stressed_syllables_in_phrase", SyllableCountFeature(-1, &U::IsStressed)},
      {"num_succeeding_stressed_syllables_in_phrase", SyllableCountFeature(1, &U::IsStressed)},
      {"num_preceding_accented_syllables_in_phrase", SyllableCountFeature(-1, &U::IsAccented)},
      {"num_succeeding_accented_syllables_in_phrase", SyllableCountFeature(1, &U::IsAccented)},
      {"num_syllables_to_previous_left_foot_boundary", FootBoundaryFeature(true, true)},
      {"num_syllables_to_next_left_foot_boundary", FootBoundaryFeature(false, true)},
      {"num_syllables_to_previous_right_foot_boundary", FootBoundaryFeature(true, false)},
      {"num_syllables_to_next_right_foot_boundary", FootBoundaryFeature(false, false)},
      {"syllable_prominence_level", Always([](const UtteranceItems& items, int n) {
         if (!items.IsPrimaryStressed(n)) return Int(0);
         return Int(WordAt(items, items.WordOfSyllable(n)).prominence().prominence_level());
       })},
      {"num_preceding_morae_in_pitch_accent_phrase",
       MoraFeature(&J::has_number_of_preceding_morae_in_pitch_accent_phrase,
                   &J::number_of_preceding_morae_in_pitch_accent_phrase)},
      {"num_succeeding_morae_in_pitch_accent_phrase",
       MoraFeature(&J::has_number_of_succeeding_morae_in_pitch_accent_phrase,
                   &J::number_of_succeeding_morae_in_pitch_accent_phrase)},
      {"num_preceding_morae_to_pitch_accent_nuclear",
       MoraFeature(&J::has_number_of_preceding_morae_to_pitch_accent_nuclear,
                   &J::number_of_preceding_morae_to_pitch_accent_nuclear)},
      {"num_succeeding_morae_to_pitch_accent_nuclear",
       MoraFeature(&J::has_number_of_succeeding_morae_to_pitch_accent_nuclear,
                   &J::number_of_succeeding_morae_to_pitch_accent_nuclear)},
  };
  return *table;
}

// Words.

using WordTest = bool (UtteranceItems::*)(int) const;

Getter WordScanFeature(int step, WordTest test, bool distance) {
  return Always([step, test, distance](const UtteranceItems& items, int n) {
    if (!items.HasWord(n) || items.IsSilenceWord(n)) return Int(0);
    const auto is_silence = [&](int i) { return items.IsSilenceWord(i); };
    const auto wanted = [&](int i) { return test == nullptr || (items.*test)(i); };
    return Int(
        distance ? UtteranceItems::DistanceInPhrase(n, step, items.num_words(), is_silence, wanted)
                 : UtteranceItems::CountInPhrase(n, step, items.num_words(), is_silence, wanted));
  });
}

const DependencyData& Dependency(const UtteranceItems& items, int n) {
  return WordAt(items, n).syntax().dependency_data();
}

template <typename Field>
Getter DependencyInt(Field field) {
  return Always([field](const UtteranceItems& items, int n) {
    return Int(static_cast<int>((Dependency(items, n).*field)()));
  });
}

template <typename Field>
Getter DependencyFloat(Field field) {
  return Always([field](const UtteranceItems& items, int n) {
    return Float((Dependency(items, n).*field)());
  });
}

template <typename Field>
Getter LmScoreFeature(Field field) {
  return [field](const UtteranceItems& items, int n, FeatureValue* value) {
    if (items.HasWord(n) && !items.structure().words(n).has_lm_score()) {
      LOG(ERROR) << "Error: w && !w->has_lm_score()";
      return false;
    }
    *value = Float((WordAt(items, n).lm_score().*field)());
    return true;
  };
}

// "CONTENT" for a content word, `other` for any other, and "SILENCE" without a class.
template <typename Other>
Getter WordTypeFeature(Other other) {
  return Always([other](const UtteranceItems& items, int n) {
    const Word& word = WordAt(items, n);
    if (!word.has_lexical_syntax()) return String("SILENCE");
    if (LexicalWord::IsContentSyntax(word.lexical_syntax())) return String("CONTENT");
    return String(other(word));
  });
}

int SilencesAmong(const UtteranceItems& items, int first, int last) {
  int count = 0;
  for (int i = first; i <= last; ++i) count += items.IsSilenceWord(i);
  return count;
}

// The word's part of speech: the user features' first field, or its token's.
std::string PartOfSpeech(const UtteranceItems& items, int n) {
  const Word& word = WordAt(items, n);
  const int token = word.links().parent();
  std::string features;
  // A link that points past the tokens names no token, whose features would be read outside the
  // list.
  if (word.has_user_features()) {
    features = word.user_features();
  } else if (items.HasWord(n) && token >= 0 && token < items.structure().tokens_size() &&
             items.structure().tokens(token).has_user_features()) {
    features = items.structure().tokens(token).user_features();
  }
  features = features.substr(0, features.find(','));
  return features == "*" ? "" : features;
}

const Table& WordTable() {
  using U = UtteranceItems;
  using DD = DependencyData;
  static const Table* const table = new Table{
      {"id",
       Always([](const UtteranceItems& items, int n) { return String(WordAt(items, n).id()); })},
      {"index", Always([](const UtteranceItems&, int n) { return Int(n); })},
      {"index_from_end_of_sentence",
       Always([](const UtteranceItems& items, int n) { return Int(items.num_words() - n - 1); })},
      {"variant", Always([](const UtteranceItems& items, int n) {
         return String(WordAt(items, n).variant());
       })},
      {"lexical_syntax", Always([](const UtteranceItems& items, int n) {
         const Word& word = WordAt(items, n);
         return String(word.has_lexical_syntax() ? LexicalWord::SyntaxName(word.lexical_syntax())
                                                 : "SILENCE");
       })},
      {"word_type", WordTypeFeature([](const Word& word) {
         return LexicalWord::SyntaxName(word.lexical_syntax());
       })},
      {"id_word_type", WordTypeFeature([](const Word& word) { return word.id(); })},
      {"prominence_level", Always([](const UtteranceItems& items, int n) {
         return Int(WordAt(items, n).prominence().prominence_level());
       })},
      {"prominence_type", Always([](const UtteranceItems& items, int n) {
         static constexpr const char* kNames[] = {"na", "st", "c1", "c2"};
         const int type = WordAt(items, n).prominence().prominence_type();
         return String(type >= 0 && type < 4 ? kNames[type] : "na");
       })},
      {"num_syllables", Always([](const UtteranceItems& items, int n) {
         return Int(
             items.HasWord(n) ? items.LastSyllableOfWord(n) - items.FirstSyllableOfWord(n) + 1 : 0);
       })},
      {"num_phonemes", Always([](const UtteranceItems& items, int n) {
         return Int(items.HasWord(n) ? items.LastPhonemeOfWord(n) - items.FirstPhonemeOfWord(n) + 1
                                     : 0);
       })},
      {"num_words_to_previous_content_word_in_phrase",
       WordScanFeature(-1, &U::IsContentWord, true)},
      {"num_words_to_next_content_word_in_phrase", WordScanFeature(1, &U::IsContentWord, true)},
      {"num_preceding_content_words_in_phrase", WordScanFeature(-1, &U::IsContentWord, false)},
      {"num_succeeding_content_words_in_phrase", WordScanFeature(1, &U::IsContentWord, false)},
      {"num_words_to_previous_category_content_word_in_phrase",
       WordScanFeature(-1, &U::IsCategoryContentWord, true)},
      {"num_words_to_next_category_content_word_in_phrase",
       WordScanFeature(1, &U::IsCategoryContentWord, true)},
      {"num_preceding_category_content_words_in_phrase",
       WordScanFeature(-1, &U::IsCategoryContentWord, false)},
      {"num_succeeding_category_content_words_in_phrase",
       WordScanFeature(1, &U::IsCategoryContentWord, false)},
      {"num_preceding_words_in_phrase", WordScanFeature(-1, nullptr, false)},
      {"num_succeeding_words_in_phrase", WordScanFeature(1, nullptr, false)},
      {"num_preceding_silences_in_sentence", Always([](const UtteranceItems& items, int n) {
         return Int(items.HasWord(n) ? SilencesAmong(items, 1, n - 1) : 0);
       })},
      {"num_succeeding_silences_in_sentence", Always([](const UtteranceItems& items, int n) {
         return Int(items.HasWord(n) ? SilencesAmong(items, n + 1, items.num_words() - 2) : 0);
       })},
      {"syntax_category", Always([](const UtteranceItems& items, int n) {
         return String(WordAt(items, n).syntax().category());
       })},
      {"syntax_tag", Always([](const UtteranceItems& items, int n) {
         return String(WordAt(items, n).syntax().tag());
       })},
      {"dependency_label", Always([](const UtteranceItems& items, int n) {
         return String(Dependency(items, n).label());
       })},
      {"dependency_depth", DependencyInt(&DD::depth)},
      {"dependency_offset_from_head", DependencyInt(&DD::offset_from_head)},
      {"dependency_size_to_left_lower_bound", DependencyInt(&DD::size_to_left_lower_bound)},
      {"dependency_size_to_left_upper_bound", DependencyInt(&DD::size_to_left_upper_bound)},
      {"dependency_size_to_right_lower_bound", DependencyInt(&DD::size_to_right_lower_bound)},
      {"dependency_size_to_right_upper_bound", DependencyInt(&DD::size_to_right_upper_bound)},
      {"dependency_crossing_links_to_right", DependencyInt(&DD::crossing_links_to_right)},
      {"dependency_link_steps_to_right", DependencyInt(&DD::link_steps_to_right)},
      {"dependency_boundary_strength_to_right", DependencyFloat(&DD::boundary_strength_to_right)},
      {"dependency_weighted_crossing_links_to_right",
       DependencyFloat(&DD::weighted_crossing_links_to_right)},
      {"dependency_weighted_boundary_strength_to_right",
       DependencyFloat(&DD::weighted_boundary_strength_to_right)},
      {"word_lm_score_unigram", LmScoreFeature(&LmScore::unigram)},
      {"word_lm_score_bigram", LmScoreFeature(&LmScore::bigram)},
      {"word_lm_score_trigram", LmScoreFeature(&LmScore::trigram)},
      {"word_pitch_accent", Always([](const UtteranceItems& items, int n) {
         return Int(WordAt(items, n).pitch_accent());
       })},
      {"pitch_accent_phrase_start", Always([](const UtteranceItems& items, int n) {
         return Bool(WordAt(items, n).pitch_accent_phrase_start());
       })},
      {"word_pos_from_user_features",
       Always([](const UtteranceItems& items, int n) { return String(PartOfSpeech(items, n)); })},
      {"dovev_word_embedding", Always([](const UtteranceItems& items, int n) {
         const auto& embedding = WordAt(items, n).external_word_vectors().quorin_word_embedding();
         return FeatureValue::Vector({embedding.value().begin(), embedding.value().end()});
       })},
  };
  return *table;
}

// Phrases, by their first word.

int WordsAroundInPhrase(const UtteranceItems& items, int n) {
  const auto is_silence = [&](int i) { return items.IsSilenceWord(i); };
  const auto any = [](int) { return true; };
  return UtteranceItems::CountInPhrase(n, -1, items.num_words(), is_silence, any) +
         UtteranceItems::CountInPhrase(n, 1, items.num_words(), is_silence, any) + 1;
}

const Table& PhraseTable() {
  static const Table* const table = new Table{
      {"num_syllables", Always([](const UtteranceItems& items, int n) {
         if (!items.HasWord(n) || items.IsSilenceWord(n)) return Int(0);
         const int first = items.FirstSyllableOfWord(n);
         const auto any = [](int) { return true; };
         return Int(SyllablesInPhrase(items, first, -1, any) +
                    SyllablesInPhrase(items, first, 1, any) + 1);
       })},
      {"num_words", Always([](const UtteranceItems& items, int n) {
         return Int(items.HasWord(n) && !items.IsSilenceWord(n) ? WordsAroundInPhrase(items, n)
                                                                : 0);
       })},
  };
  return *table;
}

}  // namespace

bool GetPhonemeFeature(const UtteranceItems& items, const std::string& name, int n,
                       FeatureValue* value) {
  return Look(PhonemeTable(), "Phoneme does not have a feature called: ", items, name, n, value);
}

bool GetSyllableFeature(const UtteranceItems& items, const std::string& name, int n,
                        FeatureValue* value) {
  return Look(SyllableTable(), "Syllable does not have any features called: ", items, name, n,
              value);
}

bool GetWordFeature(const UtteranceItems& items, const std::string& name, int n,
                    FeatureValue* value) {
  return Look(WordTable(), "Word does not have a feature called: ", items, name, n, value);
}

bool GetPhraseFeature(const UtteranceItems& items, const std::string& name, int n,
                      FeatureValue* value) {
  return Look(PhraseTable(), "Phrase does not have a feature called: ", items, name, n, value);
}

}  // namespace speech::tts
