// The module "tokenize_and_classify_morwick": the tokeniser over the grammar archive that the
// project names under "tokenize_and_classify".
#pragma once

#include "vocalis/modules/grammar/fst_module.h"
#include "vocalis/modules/tokenize/tokenize_and_classify_grm.h"

namespace speech::fenra {

class TokenizeAndClassifyGrmModule : public FstModule {
 public:
  using FstModule::FstModule;
  using FstModule::Process;

  // Reads the grammar and the settings (FstModule::LoadGrammarAndSettings).
  bool Init(const ProjectFile& project) override;

  bool Process(ModuleUtterance* utterance) override { return algorithm_.Process(utterance); }

 private:
  TokenizeAndClassifyGrm algorithm_;
};

}  // namespace speech::fenra
