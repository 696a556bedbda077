#include "vocalis/pronounce/compound_pronounce_grm.h"

#include "base/logging.h"
#include "vocalis/textnorm/base/diagnostics_log.h"

namespace speech::tts {
namespace {

constexpr char kCompound[] = "COMPOUND";

// The text of the entry's first variant in the order of their names; false without any.
bool FirstVariantText(const LexicalWord& entry, std::string* text) {
  if (entry.pronunciations().empty()) return false;
  *text = entry.pronunciations().begin()->second.ToString();
  return true;
}

}  // namespace

bool CompoundPronounceGrm::Init(const TextnormParams& params, const GrmManager* manager,
                                const Phonology* phonology, const Lexicon* lexicon,
                                const PronunciationGenerator* generator,
                                const std::map<std::string, std::string>* homograph_defaults,
                                const MultiLexicon* cross_lingual) {
  if (!Pronounce::Init(phonology, lexicon, generator, cross_lingual)) return false;
  min_segment_length_ = params.min_compound_segment_length();
  hyphen_boundaries_ = params.compound_boundaries_at_hyphens();
  homograph_defaults_ = homograph_defaults;
  SetGrmManager(manager);
  SetRequiredRule(kCompound);
  return GrmAlgorithm::Init();
}

void CompoundPronounceGrm::FallbackPopulateEntry(const Utterance& utterance, Word* word,
                                                 LexicalWord* entry,
                                                 TextnormDiagnostics* record) const {
  if (!PronounceCompound(utterance, word, entry, record)) {
    Pronounce::FallbackPopulateEntry(utterance, word, entry, record);
  }
}

bool CompoundPronounceGrm::PronounceCompound(const Utterance&, Word* word, LexicalWord* entry,
                                             TextnormDiagnostics* record) const {
  Segmentation segmentation;
  if (!FindSegmentation(*word, &segmentation, record)) return false;
  std::string rewritten;
  return RewriteCompound({segmentation.left_pronunciation, segmentation.right_pronunciation},
                         &rewritten, record) &&
         BuildCompoundWord(rewritten, word, entry, record);
}

bool CompoundPronounceGrm::RewriteCompound(const std::vector<std::string>& texts,
                                           std::string* rewritten,
                                           TextnormDiagnostics* record) const {
  const std::string joined = JoinCompoundParts(texts);
  if (!RewriteString(kCompound, joined, rewritten, record)) {
    LOG(ERROR) << "Error rewriting pronunciation: " << joined;
    return false;
  }
  return true;
}

bool CompoundPronounceGrm::FindSegmentation(const Word& word, Segmentation* segmentation,
                                            TextnormDiagnostics* record) const {
  const auto pronounce = [this](const std::string& spelling, std::string* text) {
    LexicalWord entry = NewEntry();
    return LookupComponent(spelling, &entry) && FirstVariantText(entry, text);
  };
  if (!FindCompoundSegmentation(word.spelling(), min_segment_length_, hyphen_boundaries_, pronounce,
                                segmentation, EmptyPart::kEndsSearch)) {
    return false;
  }
  CodeDiagnostic(name(), record) << "Found segmentation"
                                 << (segmentation->at_hyphen ? " at hyphen boundary" : "")
                                 << " of '" << WordText(word) << "' into '" << segmentation->left
                                 << "' with pron '" << segmentation->left_pronunciation << "' and '"
                                 << segmentation->right << "' with pron '"
                                 << segmentation->right_pronunciation << "'.";
  return true;
}

bool CompoundPronounceGrm::LookupComponent(const std::string& spelling, LexicalWord* entry) const {
  if (homograph_defaults_ != nullptr) {
    const auto found = homograph_defaults_->find(spelling);
    if (found != homograph_defaults_->end() && lexicon()->GetWord(found->second, entry)) {
      return true;
    }
  }
  if (!lexicon()->HasSpelling(spelling)) return false;
  std::vector<LexicalWord> entries;
  if (!lexicon()->GetWordsFromSpelling(spelling, &entries) && generator() != nullptr &&
      generator()->Generate(spelling, "", entry)) {
    return true;
  }
  if (entries.empty()) return false;
  *entry = entries.front();
  return allow_foreign_ || !entry->IsForeign();
}

bool CompoundPronounceGrm::BuildCompoundWord(const std::string& pronunciation, Word* word,
                                             LexicalWord* entry,
                                             TextnormDiagnostics* record) const {
  // A rule output that is no pronunciation leaves the word to the ordinary fallback, rather than
  // pronounce it from whatever part of the text the parser read before it stopped.
  LexicalPronunciation parsed(&phonology()->GetLegalVowels());
  std::string error;
  if (!parsed.FromString(pronunciation, &error)) {
    LOG(WARNING) << "Compound rule gave no pronunciation: " << pronunciation << " (" << error
                 << ")";
    return false;
  }
  const PhonologyDefinitions& definitions = phonology()->GetDefinitions();
  const std::string& spelling = word->spelling();
  entry->AddSpelling(definitions.language() + ".0", spelling);
  entry->AddPronunciation(definitions.language() + "-" + definitions.region() + ".0", parsed);
  if (lexicon()->HasWord(spelling)) {
    word->set_id(spelling + "_exl");
    const std::string warning = "Generated pron for compound word [" + WordText(*word) +
                                "] although spelling [" + spelling +
                                "] has at least one entry in the lexicon.";
    LOG(WARNING) << warning;
    CodeDiagnostic(name(), record) << warning;
  } else {
    word->set_id(spelling);
  }
  return true;
}

}  // namespace speech::tts
