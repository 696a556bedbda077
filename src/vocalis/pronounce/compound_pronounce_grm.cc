#include "vocalis/pronounce/compound_pronounce_grm.h"

#include "base/logging.h"
#include "base/split.h"
#include "vocalis/lexicon/unicode/characters.h"
#include "vocalis/textnorm/base/diagnostics_log.h"

namespace speech::tts {
namespace {

constexpr char kCompound[] = "COMPOUND";
constexpr char kJoint[] = " / ";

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
  const std::string joined =
      segmentation.left_pronunciation + kJoint + segmentation.right_pronunciation;
  std::string rewritten;
  if (!RewriteString(kCompound, joined, &rewritten, record)) {
    LOG(ERROR) << "Error rewriting pronunciation: " << joined;
    return false;
  }
  return BuildCompoundWord(rewritten, word, entry, record);
}

bool CompoundPronounceGrm::PronounceParts(Segmentation* segmentation) const {
  LexicalWord left = NewEntry();
  LexicalWord right = NewEntry();
  return LookupComponent(segmentation->left, &left) &&
         LookupComponent(segmentation->right, &right) &&
         FirstVariantText(left, &segmentation->left_pronunciation) &&
         FirstVariantText(right, &segmentation->right_pronunciation);
}

bool CompoundPronounceGrm::FindSegmentation(const Word& word, Segmentation* segmentation,
                                            TextnormDiagnostics* record) const {
  const std::string& spelling = word.spelling();
  if (static_cast<int>(spelling.size()) < 2 * min_segment_length_) return false;
  const auto found = [&](const char* where) {
    const bool both =
        !segmentation->left_pronunciation.empty() && !segmentation->right_pronunciation.empty();
    if (both) {
      CodeDiagnostic(name(), record)
          << "Found segmentation" << where << " of '" << WordText(word) << "' into '"
          << segmentation->left << "' with pron '" << segmentation->left_pronunciation << "' and '"
          << segmentation->right << "' with pron '" << segmentation->right_pronunciation << "'.";
    }
    return both;
  };
  if (hyphen_boundaries_) {
    const std::vector<std::string> pieces = base::Split(spelling, base::ByChar{'-'});
    if (pieces.size() == 2) {
      segmentation->left = pieces[0];
      segmentation->right = pieces[1];
      return PronounceParts(segmentation) && found(" at hyphen boundary");
    }
  }
  const std::vector<int> offsets = Utf8CharacterOffsets(spelling);
  const int n = offsets.size();
  for (int i = min_segment_length_; i <= n - min_segment_length_; ++i) {
    segmentation->left = spelling.substr(0, offsets[i]);
    segmentation->right = spelling.substr(offsets[i]);
    LexicalWord left = NewEntry();
    LexicalWord right = NewEntry();
    if (!LookupComponent(segmentation->left, &left) ||
        !LookupComponent(segmentation->right, &right) || left.pronunciations().empty() ||
        right.pronunciations().empty()) {
      continue;
    }
    FirstVariantText(left, &segmentation->left_pronunciation);
    FirstVariantText(right, &segmentation->right_pronunciation);
    return found("");
  }
  return false;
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
  // A rule output that is no pronunciation leaves the word to the ordinary fallback.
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
