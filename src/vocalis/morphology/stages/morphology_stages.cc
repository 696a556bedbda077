// The morphology stages: the pack's data builder, the analyzer's resource, and the stream that
// analyses every utterance.
#include "vocalis/engine/stages/utterance_updating_stream.h"
#include "vocalis/framework/object.h"
#include "vocalis/morphology/stages/analyze_morphology.h"
#include "vocalis/morphology/stages/portable_sequence_analyzer_resource.h"
#include "vocalis/textnorm/stages/stage_resources.h"

namespace speech::tts {

using nlp::morphology::MorphologyPack;

sarno::Res PortableSequenceAnalyzerResource::Create(
    const sarno::Params&, const ResourceReferenceParams& references,
    sarno::ResourceManager* manager, const std::string&,
    std::unique_ptr<PortableSequenceAnalyzerResource>* out) {
  const Phonology* phonology;
  const MorphologyPack* pack;
  const MorphosyntacticFeatureMap* feature_map;
  RETURN_IF_FAILED(GetPhonology(*manager, references, &phonology));
  RETURN_IF_FAILED(manager->GetResource(references.morph_pack_ref(), &pack));
  RETURN_IF_FAILED(manager->GetResource(references.morph_feature_mapping_ref(), &feature_map));
  std::unique_ptr<nlp::morphology::BaseSequenceAnalyzer> analyzer;
  if (!nlp::morphology::CreateSequenceAnalyzer(&analyzer, phonology->GetDefinitions().language(),
                                               *pack)) {
    return sarno::Res(sarno::kStatusInvalidParams, "Failed to initialize analyzer!");
  }
  auto resource = std::make_unique<PortableSequenceAnalyzerResource>();
  resource->analyzer_ = std::move(analyzer);
  resource->feature_map_ = feature_map;
  *out = std::move(resource);
  return sarno::Res();
}

namespace {

sarno::Res LoadPack(const sarno::Params& params, const sarno::DataPaths& data_paths,
                    std::unique_ptr<MorphologyPack>* out) {
  if (!params.HasExtension(DataSourceParams::id)) {
    return sarno::Res(sarno::kStatusInvalidParams, "Invalid params: expected DataSourceParams");
  }
  std::unique_ptr<FileResource> file =
      OpenDataSource(sarno::BaseDirectory(data_paths), params.GetExtension(DataSourceParams::id));
  if (!file) return sarno::Res(sarno::kStatusInvalidParams, "Failed to open morphology pack!");
  auto pack = std::make_unique<MorphologyPack>();
  if (!pack->Load(std::move(file))) {
    return sarno::Res(sarno::kStatusInvalidParams, "Failed to load morphology pack!");
  }
  *out = std::move(pack);
  return sarno::Res();
}

struct MorphologyPackResourceBuilder : sarno::ResourceBuilderBase<MorphologyPack> {
  MorphologyPackResourceBuilder() : ResourceBuilderBase("MorphologyPack", LoadPack) {}
};

// Owns its step, which takes the analyzer and map of the analyzer's resource and the stress marks
// of the phonology.
class AnalyzeMorphologyStream : public UtteranceUpdatingStream {
 protected:
  sarno::Res InitResources(const ResourceReferenceParams& references) override {
    const PortableSequenceAnalyzerResource* analyzer;
    const Phonology* phonology;
    RETURN_IF_FAILED(resource_manager()->GetResource(
        references.morph_portable_sequence_analyzer_ref(), &analyzer));
    RETURN_IF_FAILED(GetPhonology(*resource_manager(), references, &phonology));
    const PhonologyDefinitions& definitions = phonology->GetDefinitions();
    analyze_.Init(analyzer->analyzer(), analyzer->feature_map(), definitions.spelling_stress_mark(),
                  definitions.spelling_secondary_stress_mark());
    return sarno::Res();
  }

  bool UpdateUtterance(Utterance* utterance) override {
    return analyze_.Process(utterance, session_params().generate_diagnostics());
  }

 private:
  AnalyzeMorphology analyze_;
};

using PortableSequenceAnalyzerResourceResourceBuilder = PortableSequenceAnalyzerResource;

REGISTER_CLASS(MorphologyPackResourceBuilder);
REGISTER_CLASS(PortableSequenceAnalyzerResourceResourceBuilder);
REGISTER_CLASS(AnalyzeMorphologyStream);

}  // namespace
}  // namespace speech::tts
