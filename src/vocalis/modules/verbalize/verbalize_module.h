// The module "verbalize_morwick": the verbaliser over the grammar archive that the project names
// under "verbalize".
#pragma once

#include "vocalis/modules/grammar/fst_module.h"
#include "vocalis/modules/verbalize/verbalize_grm.h"

namespace speech::fenra {

class VerbalizeGrmModule : public FstModule {
 public:
  using FstModule::FstModule;
  using FstModule::Process;

  // Reads the grammar and the settings (FstModule::LoadGrammarAndSettings).
  bool Init(const ProjectFile& project) override;

  bool Process(ModuleUtterance* utterance) override { return algorithm_.Process(utterance); }

 private:
  VerbalizeGrm algorithm_;
};

}  // namespace speech::fenra
