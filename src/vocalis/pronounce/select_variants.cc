#include "vocalis/pronounce/select_variants.h"

#include "base/logging.h"
#include "base/split.h"
#include "vocalis/engine/text/proto_text.h"
#include "vocalis/engine/utterance/linguistic_structure_helper.h"
#include "vocalis/engine/utterance/links.h"
#include "vocalis/textnorm/base/diagnostics_log.h"

namespace speech::tts {
namespace {

// The syllable at `index`, or null when there is none.
const Syllable* SyllableAt(const LinguisticStructure& structure, int index) {
  return IsIndexOf(structure.syllables(), index) ? &structure.syllables(index) : nullptr;
}

// The name of the phoneme at `index`; empty when there is none.
std::string PhonemeName(const LinguisticStructure& structure, int index) {
  return IsIndexOf(structure.phonemes(), index) ? structure.phonemes(index).name() : "";
}

bool HasPhoneme(const LinguisticStructure& structure, const Syllable& syllable,
                const std::string& name) {
  for (int p = FirstChildIndex(syllable); p != kNoIndex && p <= LastChildIndex(syllable); ++p) {
    if (PhonemeName(structure, p) == name) return true;
  }
  return false;
}

}  // namespace

bool SelectVariants::Init(const Lexicon* lexicon, const ClassificationModel& model) {
  lexicon_ = lexicon;
  for (const ClassificationModel::Feature& feature : model.feature()) {
    weights_[feature.name()] = {feature.weight().begin(), feature.weight().end()};
    const std::vector<std::string> pieces = base::Split(feature.name(), base::ByChar{':'});
    if (pieces.size() == 2 && pieces[0] == "wordid") words_.insert(pieces[1]);
    if (pieces.size() == 3) words_.insert(pieces[0]);
  }
  return true;
}

std::vector<std::string> SelectVariants::ExtractFeatures(const Utterance& utterance,
                                                         int index) const {
  const LinguisticStructure& structure = utterance.linguistic();
  const Word& word = structure.words(index);
  const Word& previous = structure.words(index - 1);
  const Word& next = structure.words(index + 1);
  // A word without syllables has no neighbouring syllables to read.
  const int first = FirstChildIndex(word);
  const int last = LastChildIndex(word);
  const Syllable* before = first != kNoIndex ? SyllableAt(structure, first - 1) : nullptr;
  const Syllable* after = last != kNoIndex ? SyllableAt(structure, last + 1) : nullptr;
  std::string next_tone;
  if (after != nullptr) {
    int tone = after->stress();
    const bool two_syllables = next.links().has_first_child() && next.links().has_last_child() &&
                               next.links().last_child() > next.links().first_child();
    if (tone == CMN_NEUTRAL_TONE && two_syllables && HasPhoneme(structure, *after, "y")) {
      if (const Syllable* later = SyllableAt(structure, last + 2)) tone = later->stress();
    }
    next_tone = std::to_string(tone);
  }
  return {
      std::string("phrase_initial:") + (previous.id() == "sil" ? "1" : "0"),
      std::string("phrase_final:") + (next.id() == "sil" ? "1" : "0"),
      "prev_phoneme:" + (before != nullptr ? PhonemeName(structure, LastChildIndex(*before)) : ""),
      "next_phoneme:" + (after != nullptr ? PhonemeName(structure, FirstChildIndex(*after)) : ""),
      "lexical_syntax:" + LexicalWord::SyntaxName(word.lexical_syntax()),
      "wordid:" + word.id(),
      "prev_spelling:" + previous.spelling(),
      "next_spelling:" + next.spelling(),
      "next_tone:" + next_tone,
  };
}

bool SelectVariants::Process(Utterance* utterance, bool collect_diagnostics) const {
  TextnormDiagnostics* record = GetTextnormDiagnostics(this, utterance, collect_diagnostics);
  const LinguisticStructure& structure = utterance->linguistic();
  if (structure.words_size() == 3 && SelectSingleWordVariant(utterance, 1, record)) return true;
  for (int i = structure.words_size() - 2; i >= 1; --i) {
    const Word& word = structure.words(i);
    if (word.variant_forced()) {
      CodeDiagnostic(name(), record) << "Skipping word [" << word << "] with forced variant.";
      continue;
    }
    const int syntax = word.lexical_syntax();
    if (syntax == LexiconProto::Entry::FUNCTION_NR || syntax == LexiconProto::Entry::FUNCTION_AR ||
        syntax == LexiconProto::Entry::FOREIGN_FUNCTION_AR) {
      CodeDiagnostic(name(), record) << "Skipping word [" << word << "] because lexical_syntax is "
                                     << LexicalWord::SyntaxName(syntax);
      continue;
    }
    if (words_.count(word.id()) > 0) SelectVariant(utterance, i, record);
  }
  return true;
}

bool SelectVariants::SelectSingleWordVariant(Utterance* utterance, int index,
                                             TextnormDiagnostics* record) const {
  Word* word = utterance->mutable_linguistic()->mutable_words(index);
  LexicalWord entry;
  if (!lexicon_->GetWord(word->id(), &entry) || entry.pronunciations().size() <= 1) return true;
  if (!entry.IsFunctionWord()) return false;
  const auto& [variant, pronunciation] = *entry.pronunciations().begin();
  if (variant != word->variant()) {
    word->set_variant(variant);
    ReplacePronunciation(utterance, index, pronunciation, record);
  }
  return true;
}

void SelectVariants::AddWeights(const std::string& feature, std::vector<float>* scores) const {
  const auto found = weights_.find(feature);
  if (found == weights_.end()) return;
  for (size_t k = 0; k < scores->size() && k < found->second.size(); ++k) {
    (*scores)[k] += found->second[k];
  }
}

std::vector<float> SelectVariants::ScoreVariants(const Utterance& utterance, int index,
                                                 size_t variants) const {
  const std::string& id = utterance.linguistic().words(index).id();
  std::vector<float> scores(variants, 0);
  for (const std::string& feature : ExtractFeatures(utterance, index)) {
    AddWeights(id + ":" + feature, &scores);
    AddWeights(feature, &scores);
  }
  return scores;
}

void SelectVariants::SelectVariant(Utterance* utterance, int index,
                                   TextnormDiagnostics* record) const {
  Word* word = utterance->mutable_linguistic()->mutable_words(index);
  LexicalWord entry;
  if (!lexicon_->GetWord(word->id(), &entry)) return;
  if (entry.pronunciations().size() <= 1) {
    LOG(WARNING) << "Word in model has only one variant: " << ProtoToTextString(*word);
    return;
  }
  const std::vector<float> scores = ScoreVariants(*utterance, index, entry.pronunciations().size());
  int best = 0;
  for (size_t k = 1; k < scores.size(); ++k) {
    if (scores[k] > scores[best]) best = k;
  }
  const auto chosen = std::next(entry.pronunciations().begin(), best);
  if (chosen->first == word->variant()) return;
  word->set_variant(chosen->first);
  ReplacePronunciation(utterance, index, chosen->second, record);
}

void SelectVariants::ReplacePronunciation(Utterance* utterance, int index,
                                          const LexicalPronunciation& pronunciation,
                                          TextnormDiagnostics* record) const {
  Word* word = utterance->mutable_linguistic()->mutable_words(index);
  CodeDiagnostic(name(), record) << "Setting pron [" << pronunciation.ToString() << "] for word ["
                                 << *word << "].";
  // A word without syllables has no place among the others' to write new ones at.
  const int first = FirstChildIndex(*word);
  if (first == kNoIndex) return;
  LinguisticStructureHelper helper(utterance);
  LinguisticStructure* structure = utterance->mutable_linguistic();
  // The word's syllables and phonemes are reused in place, and only the surplus is inserted or
  // removed. An insertion that broken links refuse ends the rewrite.
  const int count = pronunciation.NumSyllables();
  for (int k = 0; k < count; ++k) {
    const LexicalSyllable& lexical = pronunciation.syllables()[k];
    const int position = first + k;
    Syllable* syllable = position <= LastChildIndex(*word)
                             ? structure->mutable_syllables(position)
                             : helper.InsertSyllableAfter(position - 1);
    if (syllable == nullptr) return;
    syllable->set_stress(static_cast<Stress>(lexical.GetStress()));
    const Phonemes phonemes = lexical.AllPhonemes();
    const int first_phoneme = FirstChildIndex(*syllable);
    const int phoneme_count = phonemes.size();
    for (int j = 0; j < phoneme_count; ++j) {
      const int at = first_phoneme + j;
      Phoneme* phoneme = at <= LastChildIndex(*syllable) ? structure->mutable_phonemes(at)
                                                         : helper.InsertPhonemeAfter(at - 1);
      if (phoneme == nullptr) return;
      phoneme->set_name(phonemes[j]);
      // Marked as a new pronunciation's phonemes are; a reused phoneme would otherwise keep the
      // flag of the one that stood at its place, and a consonant could pass for the vowel.
      phoneme->set_vowel(phonemes[j] != kSilence && phonemes[j] == lexical.GetNucleus());
    }
    while (LastChildIndex(*syllable) >= first_phoneme + phoneme_count &&
           helper.RemovePhoneme(first_phoneme + phoneme_count)) {
    }
  }
  // The removal refuses the word's only syllable.
  while (LastChildIndex(*word) >= first + count && helper.RemoveSyllable(first + count)) {
  }
}

}  // namespace speech::tts
