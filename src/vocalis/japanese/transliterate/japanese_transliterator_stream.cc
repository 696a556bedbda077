// "JapaneseTransliteratorStream": a pipeline stage that owns a transliterator over the voice's
// grammar rules.
#include "vocalis/engine/stages/utterance_updating_stream.h"
#include "vocalis/japanese/transliterate/japanese_transliterator.h"

namespace speech::tts {
namespace {

class JapaneseTransliteratorStream : public UtteranceUpdatingStream {
 protected:
  sarno::Res InitResources(const ResourceReferenceParams& refs) override {
    const GrmManager* grammar;
    RETURN_IF_FAILED(resource_manager()->GetResource(refs.grm_far_ref(), &grammar));
    if (!transliterator_.Init(grammar)) {
      return sarno::Res(sarno::kStatusProcessingFailed, "Failed to initialize algorithm!");
    }
    return sarno::Res();
  }

  bool UpdateUtterance(Utterance* utterance) override {
    return transliterator_.Process(utterance, session_params().generate_diagnostics());
  }

 private:
  JapaneseTransliterator transliterator_;
};

REGISTER_CLASS(JapaneseTransliteratorStream);

}  // namespace
}  // namespace speech::tts
