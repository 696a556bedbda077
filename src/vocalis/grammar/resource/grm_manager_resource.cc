// The resource "GrmManager": the rules of a grammar archive, which must include the listed ones.
#include "vocalis/framework/resources/builder_templates.h"
#include "vocalis/grammar/grm_manager.h"
#include "vocalis/schemas/resources/grm_far_resource_params.pb.h"

namespace speech::tts {
namespace {

sarno::Res LoadGrammar(const sarno::Params& params, const sarno::DataPaths& data_paths,
                       std::unique_ptr<GrmManager>* out) {
  const GrmFarResourceParams& archive = params.GetExtension(GrmFarResourceParams::id);
  const auto file = OpenDataSource(sarno::BaseDirectory(data_paths), archive.data_source());
  if (!file) return sarno::Res(sarno::kStatusInvalidParams, "Failed to parse GRM data source");
  auto grammar = std::make_unique<GrmManager>();
  if (!grammar->LoadArchive(file.get())) {
    return sarno::Res(sarno::kStatusInvalidParams,
                      "Failed to load FST from " + archive.data_source().path());
  }
  for (const std::string& name : archive.fst_names()) {
    if (grammar->GetFst(name) == nullptr) {
      return sarno::Res(sarno::kStatusInvalidParams, "Failed to find FST with name " + name);
    }
  }
  *out = std::move(grammar);
  return sarno::Res();
}

struct GrmManagerResourceBuilder : sarno::ResourceBuilderBase<GrmManager> {
  GrmManagerResourceBuilder() : ResourceBuilderBase("GrmManager", LoadGrammar) {}
};

REGISTER_CLASS(GrmManagerResourceBuilder);

}  // namespace
}  // namespace speech::tts
