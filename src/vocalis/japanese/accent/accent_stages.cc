// The accent labeller as a pipeline stage: "CRFAccentLabelerResourceBuilder" reads the voice's CRF
// model once, and every "JapaneseAccentModifierStream" labels its utterances with it.
#include "vocalis/engine/stages/utterance_updating_stream.h"
#include "vocalis/framework/resources/builder_templates.h"
#include "vocalis/framework/resources/data_source.h"
#include "vocalis/japanese/accent/accent_modifier.h"
#include "vocalis/schemas/params/data_source_params.pb.h"

namespace speech::tts::japanese {
namespace {

using sarno::Res;

class CRFAccentLabelerResourceBuilder
    : public CompoundResource<DataSourceParams, CRFAccentLabeler> {
  Res Create(const sarno::Params&, const DataSourceParams& params, sarno::ResourceManager*,
             const std::string& base_directory, std::unique_ptr<CRFAccentLabeler>* out) override {
    std::unique_ptr<FileResource> file = OpenDataSource(base_directory, params);
    if (file == nullptr) {
      return Res(sarno::kStatusInvalidParams, "Cannot open \"" + params.path() + "\" for reading");
    }
    auto labeler = std::make_unique<CRFAccentLabeler>();
    if (!labeler->Init(true, file.get())) {
      return Res(sarno::kStatusInvalidParams, "Failed to setup Japanese accent modifier!");
    }
    *out = std::move(labeler);
    return Res();
  }
};

class JapaneseAccentModifierStream : public UtteranceUpdatingStream {
 protected:
  Res InitResources(const ResourceReferenceParams& refs) override {
    const CRFAccentLabeler* labeler;
    RETURN_IF_FAILED(
        resource_manager()->GetResource(refs.japanese_accent_modifier_ref(), &labeler));
    modifier_ = std::make_unique<JapaneseAccentModifier>(labeler);
    return Res();
  }

  bool UpdateUtterance(Utterance* utterance) override { return modifier_->Process(utterance); }

 private:
  std::unique_ptr<JapaneseAccentModifier> modifier_;
};

REGISTER_CLASS(CRFAccentLabelerResourceBuilder);
REGISTER_CLASS(JapaneseAccentModifierStream);

}  // namespace
}  // namespace speech::tts::japanese
