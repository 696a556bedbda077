#include "vocalis/pronounce/finnish_pronounce.h"

#include "base/logging.h"
#include "base/strings.h"
#include "vocalis/engine/utterance/linguistic_structure_helper.h"
#include "vocalis/engine/utterance/pronunciation_strings.h"
#include "vocalis/framework/resources/data_source.h"
#include "vocalis/textnorm/base/diagnostics_log.h"

namespace speech::tts {
namespace {

// A base that ends in a clitic again is split again, each split taking at least two bytes off.
// Every split nests a whole lexicon look-up on the stack, so a word of thousands of particles
// would overflow it: past this depth, far beyond any stack of particles that the language uses,
// the rest of the word is not searched for clitics any more.
constexpr int kMaxCliticDepth = 100;
thread_local int clitic_depth = 0;

class CliticDepth {
 public:
  CliticDepth() { ++clitic_depth; }
  ~CliticDepth() { --clitic_depth; }
  CliticDepth(const CliticDepth&) = delete;
  CliticDepth& operator=(const CliticDepth&) = delete;
};

}  // namespace

sarno::Res LoadFinnishSandhiData(const std::string& directory,
                                 const FinnishSandhiResourceParams& params,
                                 const sarno::Res& load_failure, FinnishSandhiData* data) {
  const std::unique_ptr<FileResource> rules = OpenDataSource(directory, params.rules_file());
  if (rules == nullptr) {
    return sarno::Res(sarno::kStatusInvalidParams, "Failed to FinnishSandhi's rules_file!");
  }
  const std::unique_ptr<FileResource> exceptions =
      OpenDataSource(directory, params.exception_words_file());
  if (exceptions == nullptr) {
    return sarno::Res(sarno::kStatusInvalidParams,
                      "Failed to FinnishSandhi's exception_words_file!");
  }
  const std::unique_ptr<FileResource> glottalizing =
      OpenDataSource(directory, params.glottalizing_words_file());
  if (glottalizing == nullptr) {
    return sarno::Res(sarno::kStatusInvalidParams,
                      "Failed to FinnishSandhi's glottalizing_words_file!");
  }
  if (!data->Load(rules.get(), exceptions.get(), glottalizing.get())) return load_failure;
  return sarno::Res();
}

bool FinnishSandhi::ApplyToPhrase(const std::vector<std::string>& spellings,
                                  std::vector<std::string>* texts,
                                  TextnormDiagnostics* record) const {
  return FinnishSandhiBase("finnish_sandhi", &data_, record)
      .ApplyBoundarySandhi(spellings, texts, /*glottalize=*/true);
}

bool FinnishSandhi::ApplyToCompound(const std::vector<std::string>& spellings,
                                    std::vector<std::string>* texts,
                                    TextnormDiagnostics* record) const {
  return FinnishSandhiBase("finnish_sandhi", &data_, record)
      .ApplyBoundarySandhi(spellings, texts, /*glottalize=*/false);
}

bool FinnishPronounce::Init(const TextnormParams& params, const GrmManager* manager,
                            const Phonology* phonology, const Lexicon* lexicon,
                            const PronunciationGenerator* generator,
                            const std::map<std::string, std::string>* homograph_defaults,
                            const FinnishSandhi* sandhi, const MultiLexicon* cross_lingual) {
  if (!CompoundPronounceGrm::Init(params, manager, phonology, lexicon, generator,
                                  homograph_defaults, cross_lingual)) {
    return false;
  }
  sandhi_ = sandhi;
  return true;
}

const FinnishPronounce::Clitic* FinnishPronounce::FindClitic(const std::string& spelling) {
  // A constant table, so set-up has nothing to fill. Not by length: "kos" comes before "kinkos",
  // so that the base keeps its "kin".
  static constexpr Clitic kClitics[] = {
      {"kinkös", "k i0 n . k oe0 s"},
      {"kinköhän", "k i0 n . k oe0 . h ae0 n"},
      {"kinkohan", "k i0 n . k o0 . h a0 n"},
      {"käänkö", "k aee0 n . k oe0"},
      {"kinhän", "k i0 n . h ae0 n"},
      {"kinhan", "k i0 n . h a0 n"},
      {"kin", "k i0 n"},
      {"kos", "k o0 s"},
      {"pas", "p a0 s"},
      {"kohan", "k o0 . h a0 n"},
      {"kinkos", "k i0 n . k o0 s"},
      {"päs", "p ae0 s"},
      {"kös", "k oe0 s"},
      {"hän", "h ae0 n"},
      {"han", "h a0 n"},
      {"pähän", "p ae0 . h ae0 n"},
      {"kään", "k aee0 n"},
      {"kinkö", "k i0 n . k oe0"},
      {"köhän", "k oe0 . h ae0 n"},
      {"pä", "p ae0"},
      {"pa", "p a0"},
      {"kö", "k oe0"},
      {"kinko", "k i0 n . k o0"},
      {"kaan", "k aa0 n"},
      {"kaanko", "k aa0 n . k o0"},
      {"pahan", "p a0 . h a0 n"},
      {"ko", "k o0"},
  };
  for (const Clitic& clitic : kClitics) {
    if (base::EndsWith(spelling, clitic.spelling)) return &clitic;
  }
  return nullptr;
}

bool FinnishPronounce::Process(Utterance* utterance, bool collect_diagnostics) const {
  // An utterance that already has phonemes is left as it is, sandhi included, with the warning
  // that every lexicon pronouncer gives.
  if (utterance->linguistic().phonemes_size() > 0) return Pronounce::Process(utterance, false);
  if (!Pronounce::Process(utterance, collect_diagnostics)) return false;
  const LinguisticStructure& structure = utterance->linguistic();
  std::vector<std::string> spellings;
  std::vector<std::string> after;
  for (const Word& word : structure.words()) {
    spellings.push_back(word.spelling());
    after.push_back(WordPronunciationString(*utterance, word));
  }
  sandhi_->ApplyToPhrase(spellings, &after,
                         GetTextnormDiagnostics(this, utterance, collect_diagnostics));
  // Every word is written again from its text, changed or not, so that all of them carry the
  // syllable names and vowel flags that writing from a text gives. A word whose pronunciation
  // has no syllable has nothing to write.
  LinguisticStructureHelper helper(utterance);
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i].empty()) continue;
    if (!helper.SetWordPronunciation(after[i], utterance->mutable_linguistic()->mutable_words(i))) {
      LOG(WARNING) << "Could not set the pronunciation \"" << after[i] << "\" of word "
                   << structure.words(i).id();
    }
  }
  return true;
}

bool FinnishPronounce::PronounceCompound(const Utterance& utterance, Word* word, LexicalWord* entry,
                                         TextnormDiagnostics* record) const {
  const CliticDepth depth;
  const Clitic* clitic = clitic_depth <= kMaxCliticDepth ? FindClitic(word->spelling()) : nullptr;
  std::vector<std::string> spellings;
  std::vector<std::string> texts;
  if (clitic != nullptr) {
    const std::string base =
        word->spelling().substr(0, word->spelling().size() - std::string(clitic->spelling).size());
    CodeDiagnostic(name(), record) << "Clitic found '" << base << "'-'" << clitic->spelling
                                   << "' with pron '" << clitic->pronunciation << "'.";
    Word base_word = *word;
    base_word.set_id(base);
    base_word.set_spelling(base);
    base_word.set_type(Word::WORD);
    LexicalWord base_entry = NewEntry();
    PopulateEntry(utterance, &base_word, &base_entry, record, true);
    const LexicalPronunciation* pronunciation = base_entry.GetPronunciation(word->variant());
    if (pronunciation == nullptr) {
      CodeDiagnostic(name(), record) << "Requested variant '" << word->variant()
                                     << "' not found in word '" << base_entry.GetId() << ".";
    }
    spellings = {base, clitic->spelling};
    texts = {pronunciation != nullptr ? pronunciation->ToString() : kSilence,
             clitic->pronunciation};
  } else {
    Segmentation segmentation;
    if (!FindSegmentation(*word, &segmentation, record)) return false;
    spellings = {segmentation.left, segmentation.right};
    texts = {segmentation.left_pronunciation, segmentation.right_pronunciation};
  }
  sandhi_->ApplyToCompound(spellings, &texts, record);
  UnstressLaterParts(&texts);
  std::string rewritten;
  return RewriteCompound(texts, &rewritten, record) &&
         BuildCompoundWord(rewritten, word, entry, record);
}

}  // namespace speech::tts
