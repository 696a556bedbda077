// The grammar phrase pronouncer of the chains: each word gets the entry that its word pronouncer
// finds, the words pass as a PronUtterance through the voice's optional rules "PARSER_MARKUP" and
// "POSTLEXICAL_MARKUP", components still without phonemes are filled from the lexicon or by the
// component pronouncer's generation, and words left without phonemes merge into a neighbour.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vocalis/lexicon/phonology/phonology.h"
#include "vocalis/pronounce/chain/pronounce_algorithm.h"
#include "vocalis/schemas/config/engine_config.pb.h"
#include "vocalis/schemas/pronounce/pronounce.pb.h"

namespace speech::tts {

class GrmPhrasePronounce : public GrmPronounceAlgorithm<PhrasePronounce> {
 public:
  GrmPhrasePronounce() : GrmPronounceAlgorithm("GrmPhrasePronounce") {}

  // The rules must have been prepared (PrepareMarkupRule) when the voice was set up: the manager
  // is shared by every chain.
  bool Init(bool diagnostics, std::unique_ptr<WordPronounce> words,
            std::unique_ptr<ComponentPronounce> generator, const Phonology* phonology,
            const GrmManager* manager, const EngineConfig& config, Utterance* utterance);

  bool Pronounce() override;

 private:
  bool ApplyMessageRule(const std::string& rule, const google::protobuf::Message& input,
                        google::protobuf::Message* output);
  // One word of one component for each word of the utterance, and the word's lexicon entry (empty
  // when none was found); found words get their ids and lexical syntax.
  void BuildPronUtterance(PronUtterance* pron, std::vector<LexicalWord>* entries);
  bool ParseMarkup(const std::vector<LexicalWord>& entries, PronUtterance* pron);
  void PronounceComponents(const std::vector<LexicalWord>& entries, PronUtterance* pron);
  // True when the component got its phonemes from a lexicon.
  bool PronounceGrmComponent(const LexicalWord& entry, Word* word, PronWord* pron_word, int index);

  std::unique_ptr<WordPronounce> words_;
  std::unique_ptr<ComponentPronounce> generator_;
  const Phonology* phonology_ = nullptr;
  std::string variant_prefix_;  // Language, "-", region and ".".
  bool lexical_precedence_ = true;
};

}  // namespace speech::tts
