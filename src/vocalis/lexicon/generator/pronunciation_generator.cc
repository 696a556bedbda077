#include "vocalis/lexicon/generator/pronunciation_generator.h"

#include "base/logging.h"
#include "base/strings.h"
#include "vocalis/lexicon/stress/spelling_stress.h"

namespace speech::tts {
namespace {

constexpr char kGeneratedComment[] = "G2P generated";

}  // namespace

bool PronunciationGenerator::Init(const PhonologyDefinitions& definitions,
                                  std::unique_ptr<Syllabify> syllabify,
                                  std::unique_ptr<StressAssigner> stress_assigner) {
  definitions_ = definitions;
  syllabify_ = std::move(syllabify);
  stress_assigner_ = std::move(stress_assigner);
  if (!checker_.Init(definitions)) {
    LOG(ERROR) << "Failed to initialize lexicon checker";
    return false;
  }
  // Decoded consonants are syllabified as the language likes them, and may double.
  checker_.SetCheckMaxOnset(false);
  checker_.SetCheckGeminates(false);
  return true;
}

// The spelling before any "_" suffix, less one primary and every secondary stress mark.
std::string PronunciationGenerator::DecodingSpelling(const std::string& spelling) const {
  return RemoveSpellingStressMarks(spelling.substr(0, spelling.find('_')),
                                   definitions_.spelling_stress_mark(),
                                   definitions_.spelling_secondary_stress_mark());
}

LexicalPronunciation PronunciationGenerator::Syllables(const Phonemes& phonemes) const {
  LexicalPronunciation pronunciation(&syllabify_->GetLegalVowels());
  // A syllable without a vowel is for the checker to find.
  syllabify_->SyllabifyPhonemes(phonemes, /*allow_foreign=*/true, &pronunciation);
  return pronunciation;
}

bool PronunciationGenerator::Generate(const std::string& spelling,
                                      const std::string& spelling_with_stress,
                                      LexicalWord* word) const {
  // Before Init the syllabifier and the stress assigner are missing too: asking then is refused
  // like asking without a model, where it would otherwise reach through a null pointer.
  if (g2p_ == nullptr || syllabify_ == nullptr || stress_assigner_ == nullptr) {
    LOG(ERROR) << "Tried to call unitialized PronunciationGenerator";
    return false;
  }
  const std::string decoding = DecodingSpelling(spelling);
  Phonemes phonemes;
  if (!g2p_->Generate(decoding, &phonemes, 0)) return false;
  if (phonemes.empty()) {
    LOG(ERROR) << "G2P failed to generate any phonemes for spelling: " << decoding;
    return false;
  }

  LexicalPronunciation pronunciation = Syllables(phonemes);
  LexiconReports reports = checker_.CheckPhonotactics(pronunciation, nullptr, true);
  if (!reports.empty()) {
    phonemes = syllabify_->LegalizePhonemes(phonemes, /*allow_foreign=*/true);
    pronunciation = Syllables(phonemes);
    reports = checker_.CheckPhonotactics(pronunciation, nullptr, true);
  }
  if (!reports.empty()) {
    LOG(ERROR) << "G2P produced an illegal pronunciation!";
    for (const LexiconReport& report : reports) {
      LOG(ERROR) << base::FormatToString("\tpronunciation error: %s [%s] found in /%s/\n",
                                         report.description().c_str(), report.part().c_str(),
                                         pronunciation.ToString().c_str());
    }
    return false;
  }

  if (!ApplySpellingStress(definitions_, spelling_with_stress, &pronunciation) &&
      !stress_assigner_->AssignStress(pronunciation, decoding, &pronunciation)) {
    LOG(WARNING) << "Failed to add stress to \"" << pronunciation.ToString() << "\" (from ["
                 << JoinPhonemes(phonemes) << "])";
  }
  word->AddSpelling(definitions_.language() + ".0", decoding);
  word->AddPronunciation(syllabify_->GetLocale() + ".0", std::move(pronunciation));
  word->SetC(kGeneratedComment);
  return true;
}

}  // namespace speech::tts
