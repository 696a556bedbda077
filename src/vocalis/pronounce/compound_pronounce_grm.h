// Pronounces a word that no lexicon knows as a compound of two words that the voice's lexicon
// does know: the spelling is split, both parts are pronounced, and the rule "COMPOUND" turns the
// pair, written as "<left> / <right>", into one pronunciation. Only when that fails does the word
// go to the generator or to silence.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "vocalis/pronounce/compound_segmentation.h"
#include "vocalis/pronounce/pronounce.h"
#include "vocalis/schemas/textnorm/textnorm_params.pb.h"

namespace speech::tts {

class CompoundPronounceGrm : public Pronounce {
 public:
  CompoundPronounceGrm() : CompoundPronounceGrm("compound_pronounce_grm", true) {}

  // Needs the rule "COMPOUND". The homograph defaults (spelling to word id) may be null.
  bool Init(const TextnormParams& params, const GrmManager* manager, const Phonology* phonology,
            const Lexicon* lexicon, const PronunciationGenerator* generator,
            const std::map<std::string, std::string>* homograph_defaults,
            const MultiLexicon* cross_lingual);

  void FallbackPopulateEntry(const Utterance& utterance, Word* word, LexicalWord* entry,
                             TextnormDiagnostics* record) const override;

  virtual bool PronounceCompound(const Utterance& utterance, Word* word, LexicalWord* entry,
                                 TextnormDiagnostics* record) const;

 protected:
  CompoundPronounceGrm(std::string name, bool allow_foreign)
      : Pronounce(std::move(name)), allow_foreign_(allow_foreign) {}

 protected:
  using Segmentation = CompoundSegmentation;

  // The pronunciation texts of the parts, joined by " / ", through the rule "COMPOUND".
  bool RewriteCompound(const std::vector<std::string>& texts, std::string* rewritten,
                       TextnormDiagnostics* record) const;

  bool FindSegmentation(const Word& word, Segmentation* segmentation,
                        TextnormDiagnostics* record) const;
  bool BuildCompoundWord(const std::string& pronunciation, Word* word, LexicalWord* entry,
                         TextnormDiagnostics* record) const;

 private:
  bool LookupComponent(const std::string& spelling, LexicalWord* entry) const;

  int min_segment_length_ = 4;
  bool hyphen_boundaries_ = false;
  const std::map<std::string, std::string>* homograph_defaults_ = nullptr;
  const bool allow_foreign_;
};

}  // namespace speech::tts
