// The Japanese tokenizer and classifier as pipeline stages: "JapaneseTokenizerKiruResourceBuilder"
// builds the voice's one tokenizer over its dictionary image, which every
// "JapaneseTokenizerKiruStream" shares; each "ClassifyGrmStream" owns its classifier.
#include "vocalis/engine/stages/utterance_updating_stream.h"
#include "vocalis/framework/resources/builder_templates.h"
#include "vocalis/framework/resources/data_source.h"
#include "vocalis/japanese/tokenizer/classify_grm.h"
#include "vocalis/japanese/tokenizer/japanese_tokenizer_kiru.h"
#include "vocalis/schemas/resources/japanese_tokenizer_kiru_resource_params.pb.h"
#include "vocalis/textnorm/stages/algorithm_stream.h"
#include "vocalis/textnorm/stages/stage_resources.h"

namespace speech::tts::japanese {
namespace {

using sarno::Res;

class JapaneseTokenizerKiruResourceBuilder
    : public CompoundResource<JapaneseTokenizerKiruResourceParams, JapaneseTokenizerKiru> {
  Res Create(const sarno::Params&, const JapaneseTokenizerKiruResourceParams& params,
             sarno::ResourceManager* manager, const std::string& base_directory,
             std::unique_ptr<JapaneseTokenizerKiru>* out) override {
    const GrmManager* grammar;
    RETURN_IF_FAILED(manager->GetResource(params.ref().grm_far_ref(), &grammar));
    std::unique_ptr<FileResource> file = OpenDataSource(base_directory, params.dict());
    if (file == nullptr)
      return Res(sarno::kStatusInvalidParams, "Failed to open Kiru data source!");
    // A size that the file cannot tell (negative) reads as a dictionary that did not arrive.
    const int64_t size = file->size();
    std::string image(static_cast<size_t>(std::max<int64_t>(size, 0)), '\0');
    if (size < 0 || file->read(image.data(), 1, size) != size) {
      return Res(sarno::kStatusInvalidParams, "Failed to read Kiru dictionary!");
    }
    auto tokenizer = std::make_unique<JapaneseTokenizerKiru>();
    if (!tokenizer->Init(grammar, image)) {
      return Res(sarno::kStatusProcessingFailed, "Failed to initialize algorithm!");
    }
    *out = std::move(tokenizer);
    return Res();
  }
};

using JapaneseTokenizerKiruStream =
    AlgorithmStream<JapaneseTokenizerKiru, &ResourceReferenceParams::japanese_tokenizer_kiru_ref>;

class ClassifyGrmStream : public UtteranceUpdatingStream {
 protected:
  Res InitResources(const ResourceReferenceParams& refs) override {
    const GrmManager* grammar;
    const Phonology* phonology;
    const Lexicon* lexicon;
    RETURN_IF_FAILED(resource_manager()->GetResource(refs.grm_far_ref(), &grammar));
    RETURN_IF_FAILED(GetPhonology(*resource_manager(), refs, &phonology));
    RETURN_IF_FAILED(GetLexicon(*resource_manager(), refs, &lexicon));
    if (!classifier_.Init(grammar, phonology, lexicon)) {
      return Res(sarno::kStatusProcessingFailed, "Failed to initialize algorithm!");
    }
    return Res();
  }

  bool UpdateUtterance(Utterance* utterance) override {
    return classifier_.Process(utterance, session_params().generate_diagnostics());
  }

 private:
  ClassifyGrm classifier_;
};

REGISTER_CLASS(JapaneseTokenizerKiruResourceBuilder);
REGISTER_CLASS(JapaneseTokenizerKiruStream);
REGISTER_CLASS(ClassifyGrmStream);

}  // namespace
}  // namespace speech::tts::japanese
