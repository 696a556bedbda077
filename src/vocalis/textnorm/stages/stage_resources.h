// The look-ups that the text and pronunciation builders share: each borrows a resource by the name
// that a ResourceReferenceParams field gives, and fails as ResourceManager::GetResource does.
#pragma once

#include "vocalis/framework/resources/resource_manager.h"
#include "vocalis/lexicon/lexicon.h"
#include "vocalis/lexicon/phonology/phonology.h"
#include "vocalis/schemas/params/resource_reference_params.pb.h"
#include "vocalis/schemas/textnorm/textnorm_params.pb.h"

namespace speech::tts {

// The `textnorm` of the engine configuration, which the voice must define; the defaults when that
// configuration has none.
sarno::Res GetTextnormParams(const sarno::ResourceManager& manager,
                             const ResourceReferenceParams& references, TextnormParams* params);

sarno::Res GetPhonology(const sarno::ResourceManager& manager,
                        const ResourceReferenceParams& references, const Phonology** phonology);

// The lexicon that the `lexicon_ref` resource holds.
sarno::Res GetLexicon(const sarno::ResourceManager& manager,
                      const ResourceReferenceParams& references, const Lexicon** lexicon);

}  // namespace speech::tts
