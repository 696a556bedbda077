// The custom features: computed on a specification, from the phoneme that it hangs under.
#include "base/logging.h"
#include "vocalis/lexicon/features/feature_catalogue.h"

namespace speech::tts {
namespace {

constexpr float kLowLinkage = 0.6f;
constexpr float kMediumLinkage = 1.1f;

int PhonemeOf(const Specification* specification) {
  return specification ? specification->links().parent() : -1;
}

bool Phrasing(const UtteranceItems& items, const Utterance&, const Specification* specification,
              FeatureValue* value) {
  const int syllable = items.SyllableOfPhoneme(PhonemeOf(specification));
  const int count = items.num_syllables();
  const auto unstressed = [&](int s) {
    return !items.HasSyllable(s) || items.structure().syllables(s).stress() == UNSPECIFIED_STRESS;
  };
  std::string phrasing;
  if (specification == nullptr || syllable < 0) {
    phrasing = "sil";
  } else if (count == syllable + 2) {
    phrasing = "s-final";
  } else if (count == syllable + 1 || unstressed(syllable)) {
    phrasing = "sil";
  } else if (unstressed(syllable + 1)) {
    phrasing = "p-final";
  } else {
    phrasing = "mid";
  }
  *value = FeatureValue::String(phrasing);
  return true;
}

// The labels of the `kFrom` phonemes before the specification's phoneme and of that phoneme.
template <int kFrom>
bool PhonePositions(const UtteranceItems& items, const Utterance&,
                    const Specification* specification, FeatureValue* value) {
  if (specification == nullptr) {
    *value = FeatureValue::String("");
    return true;
  }
  const int phoneme = PhonemeOf(specification);
  std::string labels;
  for (int i = phoneme - kFrom; i <= phoneme; ++i) {
    std::string label;
    if (!items.PhonePosition(i, &label)) return false;
    labels += (labels.empty() ? "" : "-") + label;
  }
  *value = FeatureValue::String(labels);
  return true;
}

bool SonorantPollution(const UtteranceItems& items, const Utterance&,
                       const Specification* specification, FeatureValue* value) {
  const auto& phonemes = items.structure().phonemes();
  const int last_child = phonemes.empty() || !phonemes.rbegin()->links().has_last_child()
                             ? -1
                             : phonemes.rbegin()->links().last_child();
  const int phoneme = PhonemeOf(specification);
  if (specification == nullptr || specification->links().own_index() == last_child) {
    *value = FeatureValue::String("0");
    return true;
  }
  const auto name = [&](int i) { return items.HasPhoneme(i) ? phonemes.Get(i).name() : ""; };
  *value =
      FeatureValue::String(items.phonology().SonorantContext(name(phoneme), name(phoneme + 1)));
  return true;
}

// Counts over the inner items of the sentence, which begins and ends with a silence.
bool NumPhrases(const UtteranceItems& items, const Utterance&, const Specification*,
                FeatureValue* value) {
  int count = 1;
  for (int i = 1; i < items.num_phonemes() - 1; ++i) count += items.IsSilencePhoneme(i);
  *value = FeatureValue::Int(count);
  return true;
}

bool NumWords(const UtteranceItems& items, const Utterance&, const Specification*,
              FeatureValue* value) {
  int count = 0;
  for (int i = 1; i < items.num_words() - 1; ++i) count += !items.IsSilenceWord(i);
  *value = FeatureValue::Int(count);
  return true;
}

bool NumSyllables(const UtteranceItems& items, const Utterance&, const Specification*,
                  FeatureValue* value) {
  int count = 0;
  for (int i = 1; i < items.num_syllables() - 1; ++i) {
    count += !items.IsSilencePhoneme(items.FirstPhonemeOfSyllable(i));
  }
  *value = FeatureValue::Int(count);
  return true;
}

// How closely the specification's word binds to its neighbour, at the edge of the word.
template <bool kLeft>
bool SyntacticLinkage(const UtteranceItems& items, const Utterance&,
                      const Specification* specification, FeatureValue* value) {
  const int syllable = items.SyllableOfPhoneme(PhonemeOf(specification));
  const int word = items.WordOfSyllable(syllable);
  const int neighbour = kLeft ? word - 1 : word + 1;
  const int left_of_pair = kLeft ? word - 1 : word;
  const int edge = kLeft ? items.FirstSyllableOfWord(word) : items.LastSyllableOfWord(word);
  std::string linkage = "high";
  if (specification != nullptr && syllable >= 0 && neighbour >= 1 &&
      neighbour <= items.num_words() - 2 && syllable == edge && !items.IsSilenceWord(word) &&
      !items.IsSilenceWord(neighbour)) {
    const Syntax& syntax = items.structure().words(left_of_pair).syntax();
    if (syntax.dependency_data().has_boundary_strength_to_right()) {
      const float strength = syntax.dependency_data().boundary_strength_to_right();
      linkage = strength < kLowLinkage ? "low" : strength < kMediumLinkage ? "medium" : "high";
    }
  }
  *value = FeatureValue::String(linkage);
  return true;
}

bool OffsetFromNucleus(const UtteranceItems& items, const Utterance&,
                       const Specification* specification, FeatureValue* value) {
  *value = FeatureValue::Int(-1);
  const int syllable = items.SyllableOfPhoneme(PhonemeOf(specification));
  const int word = items.WordOfSyllable(syllable);
  if (specification == nullptr || !items.HasWord(word)) return true;
  if (items.IsNucleusWord(word)) {
    for (int s = items.FirstSyllableOfWord(word); s <= items.LastSyllableOfWord(word); ++s) {
      if (!items.IsPrimaryStressed(s)) continue;
      *value = FeatureValue::Int(syllable < s ? -1 : syllable == s ? 0 : 1);
      return true;
    }
  }
  const LinguisticStructure& structure = items.structure();
  const auto is_pause = [&](int w) {
    if (items.IsSilenceWord(w)) return true;
    const int token = structure.words(w).links().parent();
    // A word without a token, or whose link points past the tokens, passes no token test: the
    // link is not followed outside the list.
    if (structure.tokens_size() == 0 || !structure.words(w).links().has_parent() || token < 0 ||
        token >= structure.tokens_size()) {
      return false;
    }
    return structure.tokens(token).name() == kSilence || structure.tokens(token).has_pause_length();
  };
  for (int w = word + 1; w < items.num_words() - 1; ++w) {
    if (items.IsNucleusWord(w)) return true;
    if (is_pause(w)) {
      *value = FeatureValue::Int(1);
      return true;
    }
  }
  return true;
}

// The intonation marked on the first word, from the specification's onward, that has one.
IntonationType IntonationFrom(const UtteranceItems& items, const Specification* specification) {
  const int word = items.WordOfPhoneme(PhonemeOf(specification));
  // A specification whose phoneme belongs to no word is read from the first word on.
  for (int w = std::max(word, 0); specification != nullptr && w < items.num_words(); ++w) {
    if (items.structure().words(w).has_intonation_type()) {
      return items.structure().words(w).intonation_type();
    }
  }
  return UNKNOWN;
}

// The class of an intonation type number: statements, non-final phrases, wh-questions and the
// other questions (any number that is no intonation type counts among these).
std::string IntonationTypeToClass(int type) {
  switch (type) {
    case UNKNOWN:
    case FULL_STATEMENT:
    case ELLIPTICAL_STATEMENT:
    case COMMAND:
      return "NON_Q";
    case NON_FINAL:
      return "NON_F";
    case WH_QUESTION:
      return "WH_Q";
    default:
      return "OTHER_Q";
  }
}

// The name of an intonation type number; empty for a number that is no intonation type.
std::string IntonationTypeName(int type) {
  return IntonationType_IsValid(type) ? IntonationType_Name(static_cast<IntonationType>(type)) : "";
}

bool IntonationClass(const UtteranceItems& items, const Utterance&,
                     const Specification* specification, FeatureValue* value) {
  *value = FeatureValue::String(IntonationTypeToClass(IntonationFrom(items, specification)));
  return true;
}

bool RawIntonation(const UtteranceItems& items, const Utterance&,
                   const Specification* specification, FeatureValue* value) {
  *value = FeatureValue::String(IntonationTypeName(IntonationFrom(items, specification)));
  return true;
}

bool LanguageName(const UtteranceItems& items, const Utterance&, const Specification*,
                  FeatureValue* value) {
  *value = FeatureValue::String(items.phonology().GetDefinitions().language());
  return true;
}

bool RegionName(const UtteranceItems& items, const Utterance&, const Specification*,
                FeatureValue* value) {
  *value = FeatureValue::String(items.phonology().GetDefinitions().region());
  return true;
}

bool SpeakerName(const UtteranceItems&, const Utterance& utterance, const Specification*,
                 FeatureValue* value) {
  *value = FeatureValue::String(utterance.voice_params().speaker());
  return true;
}

bool UtteranceEmbedding(const UtteranceItems&, const Utterance& utterance, const Specification*,
                        FeatureValue* value) {
  const auto& embedding = utterance.external_utterance_vectors().neo_utterance_embedding().value();
  *value = FeatureValue::Vector({embedding.begin(), embedding.end()});
  return true;
}

}  // namespace

const std::vector<std::pair<std::string, CustomFeatureFunction>>& CustomFeatures() {
  static const auto* const features =
      new std::vector<std::pair<std::string, CustomFeatureFunction>>{
          {"phrasing", Phrasing},
          {"phon_pos", PhonePositions<1>},
          {"diphone_position", PhonePositions<1>},
          {"phone_position", PhonePositions<0>},
          {"sonorant_pollution", SonorantPollution},
          {"num_phrases_in_sentence", NumPhrases},
          {"num_words_in_sentence", NumWords},
          {"num_syllables_in_sentence", NumSyllables},
          {"syntactic_linkage_to_left", SyntacticLinkage<true>},
          {"syntactic_linkage_to_right", SyntacticLinkage<false>},
          {"offset_from_nucleus", OffsetFromNucleus},
          {"intonation_type", IntonationClass},
          {"raw_intonation_type", RawIntonation},
          {"language", LanguageName},
          {"region", RegionName},
          {"speaker_name", SpeakerName},
          {"neo_utterance_embedding", UtteranceEmbedding},
      };
  return *features;
}

}  // namespace speech::tts
