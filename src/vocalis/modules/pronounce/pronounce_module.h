// The module "pronounce": pronunciations from the lexicons, and for other words from the
// grapheme-to-phoneme model that the project names under "g2p_fst" or "G2pFstFile", if any.
#pragma once

#include "vocalis/modules/controller/tts_module.h"
#include "vocalis/modules/pronounce/pronounce.h"

namespace speech::fenra {

class PronounceModule : public TTSModule {
 public:
  using TTSModule::Process;
  using TTSModule::TTSModule;

  // False, after an error line, when the named model cannot be opened or loaded.
  bool Init(const ProjectFile& project) override;

  bool Process(ModuleUtterance* utterance) override { return algorithm_.Process(utterance); }

 private:
  Pronounce algorithm_;
};

}  // namespace speech::fenra
