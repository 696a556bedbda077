// The pronunciation steps as pipeline stages.

#include "base/logging.h"
#include "vocalis/engine/stages/utterance_updating_stream.h"
#include "vocalis/lexicon/lexicon_resource.h"
#include "vocalis/pronounce/pronounce.h"
#include "vocalis/textnorm/stages/stage_resources.h"

namespace speech::tts {
namespace {

// Owns its pronouncer, which it sets up from the voice's resources.
class PronounceStream : public UtteranceUpdatingStream {
 protected:
  sarno::Res InitResources(const ResourceReferenceParams& refs) override {
    const Phonology* phonology;
    const Lexicon* lexicon;
    RETURN_IF_FAILED(GetPhonology(*resource_manager(), refs, &phonology));
    RETURN_IF_FAILED(GetLexicon(*resource_manager(), refs, &lexicon));
    const PronunciationGenerator* generator = nullptr;
    if (refs.has_pronunciation_generator_ref() &&
        !resource_manager()->GetResource(refs.pronunciation_generator_ref(), &generator).ok()) {
      LOG(WARNING) << "Language has no G2P models.";
      generator = nullptr;
    }
    // The cross-lingual lexicons are a lexicon resource that holds several.
    const MultiLexicon* cross_lingual = nullptr;
    const Lexicon* lexicons;
    if (refs.has_cross_lingual_lexicons_ref() &&
        GetLexiconResource(*resource_manager(), refs.cross_lingual_lexicons_ref(), &lexicons)
            .ok()) {
      cross_lingual = dynamic_cast<const MultiLexicon*>(lexicons);
    }
    if (!pronounce_.Init(phonology, lexicon, generator, cross_lingual)) {
      return sarno::Res(sarno::kStatusProcessingFailed, "Failed to initialize algorithm!");
    }
    return sarno::Res();
  }

  bool UpdateUtterance(Utterance* utterance) override {
    return pronounce_.Process(utterance, session_params().generate_diagnostics());
  }

 private:
  Pronounce pronounce_;
};

REGISTER_CLASS(PronounceStream);

}  // namespace
}  // namespace speech::tts
