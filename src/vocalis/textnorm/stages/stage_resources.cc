#include "vocalis/textnorm/stages/stage_resources.h"

#include "vocalis/lexicon/lexicon_resource.h"
#include "vocalis/schemas/config/engine_config.pb.h"

namespace speech::tts {

sarno::Res GetTextnormParams(const sarno::ResourceManager& manager,
                             const ResourceReferenceParams& references, TextnormParams* params) {
  const EngineConfig* config;
  RETURN_IF_FAILED(manager.GetResource(references.engine_config_ref(), &config));
  *params = config->textnorm();
  return sarno::Res();
}

sarno::Res GetPhonology(const sarno::ResourceManager& manager,
                        const ResourceReferenceParams& references, const Phonology** phonology) {
  return manager.GetResource(references.phonology_ref(), phonology);
}

sarno::Res GetLexicon(const sarno::ResourceManager& manager,
                      const ResourceReferenceParams& references, const Lexicon** lexicon) {
  return GetLexiconResource(manager, references.lexicon_ref(), lexicon);
}

}  // namespace speech::tts
