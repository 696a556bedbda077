// Finnish: the compound pronouncer, which also pronounces an unknown word that ends in an enclitic
// particle ("kin", "han", ...) as its base followed by the particle, and which runs boundary sandhi
// over the phrase once every word has its pronunciation.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "vocalis/framework/status.h"
#include "vocalis/pronounce/chain/sandhi.h"
#include "vocalis/pronounce/compound_pronounce_grm.h"
#include "vocalis/schemas/resources/finnish_sandhi_resource_params.pb.h"

namespace speech::tts {

// The sandhi data of a voice with the rules that apply it, shared by every pronouncer of the voice.
class FinnishSandhi {
 public:
  bool Init(FileResource* rules, FileResource* exception_words, FileResource* glottalizing_words) {
    return data_.Load(rules, exception_words, glottalizing_words);
  }
  FinnishSandhiData* mutable_data() { return &data_; }

  // Gemination and glottalisation across words. Always true.
  bool ApplyToPhrase(const std::vector<std::string>& spellings, std::vector<std::string>* texts,
                     TextnormDiagnostics* record) const;
  // Gemination only, between the parts of a compound. Always true.
  bool ApplyToCompound(const std::vector<std::string>& spellings, std::vector<std::string>* texts,
                       TextnormDiagnostics* record) const;

  const FinnishSandhiData& data() const { return data_; }

 private:
  FinnishSandhiData data_;
};

// Opens the three files that the params name and loads `data` from them. Fails with the file that
// does not open; a load that fails gives `load_failure`.
sarno::Res LoadFinnishSandhiData(const std::string& directory,
                                 const FinnishSandhiResourceParams& params,
                                 const sarno::Res& load_failure, FinnishSandhiData* data);

class FinnishPronounce : public CompoundPronounceGrm {
 public:
  FinnishPronounce() : CompoundPronounceGrm("finnish_pronounce", /*allow_foreign=*/false) {}

  // The sandhi must outlive the pronouncer.
  bool Init(const TextnormParams& params, const GrmManager* manager, const Phonology* phonology,
            const Lexicon* lexicon, const PronunciationGenerator* generator,
            const std::map<std::string, std::string>* homograph_defaults,
            const FinnishSandhi* sandhi, const MultiLexicon* cross_lingual);

  bool Process(Utterance* utterance, bool collect_diagnostics) const override;

  bool PronounceCompound(const Utterance& utterance, Word* word, LexicalWord* entry,
                         TextnormDiagnostics* record) const override;

 private:
  struct Clitic {
    const char* spelling;
    const char* pronunciation;
  };
  // The first clitic, in the table's order, that ends the spelling; null when none does.
  static const Clitic* FindClitic(const std::string& spelling);

  const FinnishSandhi* sandhi_ = nullptr;
};

}  // namespace speech::tts
