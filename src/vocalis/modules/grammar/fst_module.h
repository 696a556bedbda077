// The base of the modules that read a grammar archive from the voice project.
#pragma once

#include <memory>
#include <string>

#include "vocalis/grammar/grm_manager.h"
#include "vocalis/modules/controller/tts_module.h"
#include "vocalis/schemas/textnorm/textnorm_params.pb.h"

namespace speech::fenra {

// It holds nothing of its own: each grammar module keeps the grammar it loads, so a slot here for
// a further object would only ever stay empty.
class FstModule : public TTSModule {
 public:
  using TTSModule::TTSModule;

 protected:
  // The archive that the project names under the key, read through the system's kind of file.
  // Logs "Project must contain a definition for", "Couldn't open" or "Error loading" and returns
  // null.
  std::unique_ptr<tts::GrmManager> LoadGrammar(const ProjectFile& project,
                                               const std::string& key) const;

  // The settings of text normalisation: those of the whole engine configuration under
  // "engine_config", else those under "textnorm_params", else the defaults. False when a file that
  // the project names does not read.
  bool ReadTextnormParams(const ProjectFile& project, tts::TextnormParams* params) const;

  // What a grammar module needs: the grammar under the key, which the project must define ("Project
  // file must contain a definition for '<key>'"), and the settings. Null after an error line.
  std::unique_ptr<tts::GrmManager> LoadGrammarAndSettings(const ProjectFile& project,
                                                          const std::string& key,
                                                          tts::TextnormParams* params) const;
};

}  // namespace speech::fenra
