// The word segmenters as pipeline stages: a builder makes each once for the voice, from the
// engine configuration's segmenter settings and the voice's lexicon.

#include "vocalis/engine/stages/utterance_updating_stream.h"
#include "vocalis/framework/resources/builder_templates.h"
#include "vocalis/pronounce/segment/word_segmenters.h"
#include "vocalis/schemas/config/engine_config.pb.h"
#include "vocalis/textnorm/stages/stage_resources.h"

namespace speech::tts {
namespace {

template <typename Segmenter>
class SegmenterResourceBuilder : public CompoundResource<ResourceReferenceParams, Segmenter> {
  sarno::Res Create(const sarno::Params&, const ResourceReferenceParams& refs,
                    sarno::ResourceManager* manager, const std::string&,
                    std::unique_ptr<Segmenter>* out) override {
    const EngineConfig* config;
    const Lexicon* lexicon;
    RETURN_IF_FAILED(manager->GetResource(refs.engine_config_ref(), &config));
    RETURN_IF_FAILED(GetLexicon(*manager, refs, &lexicon));
    auto segmenter = std::make_unique<Segmenter>();
    if (!segmenter->Init(config->textnorm().segmenter(), lexicon)) {
      return sarno::Res(sarno::kStatusProcessingFailed, "Failed to initialize algorithm!");
    }
    *out = std::move(segmenter);
    return sarno::Res();
  }
};

template <typename Segmenter, const std::string& (ResourceReferenceParams::*kReference)() const>
class SegmenterStream : public UtteranceUpdatingStream {
 protected:
  sarno::Res InitResources(const ResourceReferenceParams& refs) override {
    return resource_manager()->GetResource((refs.*kReference)(), &segmenter_);
  }

  bool UpdateUtterance(Utterance* utterance) override { return segmenter_->Process(utterance); }

 private:
  const Segmenter* segmenter_ = nullptr;
};

using MaximumMatchingSegmenterResourceBuilder = SegmenterResourceBuilder<MaximumMatchingSegmenter>;
using WordUnigramSegmenterResourceBuilder = SegmenterResourceBuilder<WordUnigramSegmenter>;
using MaximumMatchingSegmenterStream =
    SegmenterStream<MaximumMatchingSegmenter,
                    &ResourceReferenceParams::maximum_matching_segmenter_algo_ref>;
using WordUnigramSegmenterStream =
    SegmenterStream<WordUnigramSegmenter,
                    &ResourceReferenceParams::word_unigram_segmenter_algo_ref>;

REGISTER_CLASS(MaximumMatchingSegmenterResourceBuilder);
REGISTER_CLASS(WordUnigramSegmenterResourceBuilder);
REGISTER_CLASS(MaximumMatchingSegmenterStream);
REGISTER_CLASS(WordUnigramSegmenterStream);

}  // namespace
}  // namespace speech::tts
