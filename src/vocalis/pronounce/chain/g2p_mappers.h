// The grapheme-to-phoneme mappers of generation: a grammar rule, a learned transducer restricted
// to what the phonology allows, and one that never maps.
#pragma once

#include <string>
#include <vector>

#include "vocalis/lexicon/g2p/fst_g2p.h"
#include "vocalis/pronounce/chain/pronounce_algorithm.h"

namespace speech::tts {

// The rule "PRONUNCIATION_RULES_TTS" writes the phonemes, with their stress, separated by blanks.
class GrmG2pMapper : public GrmPronounceAlgorithm<G2pMapper> {
 public:
  GrmG2pMapper() : GrmPronounceAlgorithm("GrmG2pMapper") {}

  bool Init(bool diagnostics, const GrmManager* manager, Utterance* utterance) {
    return PronounceAlgorithm::Init(diagnostics, utterance) && InitGrammar(manager);
  }

  bool Map(const std::string& spelling, std::vector<std::string>* phonemes) override;
  bool ProducesSyllables() const override { return false; }
  bool ProducesStress() const override { return true; }
};

// The learned model and the phonotactic grammar that restricts it: the same data as the lexicon's
// own generator reads.
using LearnedFstG2pMapperData = FstG2p;

class LearnedFstG2pMapper : public G2pMapper {
 public:
  bool Init(const LearnedFstG2pMapperData* data) {
    data_ = data;
    return true;
  }

  bool Map(const std::string& spelling, std::vector<std::string>* phonemes) override {
    return data_->Generate(spelling, phonemes, 0);
  }
  bool ProducesSyllables() const override { return false; }
  bool ProducesStress() const override { return false; }

 private:
  const LearnedFstG2pMapperData* data_ = nullptr;
};

class NoopG2pMapper : public G2pMapper {
 public:
  bool Map(const std::string&, std::vector<std::string>*) override { return false; }
  bool ProducesSyllables() const override { return false; }
  bool ProducesStress() const override { return false; }
};

}  // namespace speech::tts
