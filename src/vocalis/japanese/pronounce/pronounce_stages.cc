// The Japanese pronouncers as pipeline stages: "JapanesePronounceResourceBuilder" builds the
// voice's JapanesePronounce, which every "JapanesePronounceStream" runs, and
// "JapanesePhrasePronounceResourceBuilder" reads the mora table that every
// "JapanesePronounce2Stream" hands to a fresh JapanesePhrasePronounce for each utterance.
#include <memory>

#include "base/logging.h"
#include "vocalis/engine/stages/utterance_updating_stream.h"
#include "vocalis/framework/resources/builder_templates.h"
#include "vocalis/framework/resources/data_source.h"
#include "vocalis/japanese/pronounce/japanese_phrase_pronounce.h"
#include "vocalis/japanese/pronounce/japanese_pronounce.h"
#include "vocalis/schemas/resources/japanese_pronounce_resource_params.pb.h"
#include "vocalis/textnorm/stages/algorithm_stream.h"
#include "vocalis/textnorm/stages/stage_resources.h"

namespace speech::tts::japanese {
namespace {

using sarno::Res;

class JapanesePronounceResourceBuilder
    : public CompoundResource<JapanesePronounceResourceParams, JapanesePronounce> {
  Res Create(const sarno::Params&, const JapanesePronounceResourceParams& params,
             sarno::ResourceManager* manager, const std::string& base_directory,
             std::unique_ptr<JapanesePronounce>* out) override {
    if (!params.has_ref()) {
      return Res(sarno::kStatusProcessingFailed, "Resource references not found!");
    }
    const Phonology* phonology;
    RETURN_IF_FAILED(GetPhonology(*manager, params.ref(), &phonology));
    std::unique_ptr<FileResource> file = OpenDataSource(base_directory, params.mora_phonemes());
    if (file == nullptr)
      return Res(sarno::kStatusInvalidParams, "Failed to open mora phonemes table!");
    MoraTable table;
    if (!LoadMoraPhonemes(file.get(), &table, EmptyPhonemes::kKept)) {
      return Res(sarno::kStatusInvalidParams, "Failed to load mora phonemes table!");
    }
    auto pronounce = std::make_unique<JapanesePronounce>();
    // Set-up fails only when the mora splitter's trie cannot be built (the trie logs why). A
    // pronouncer without it would load and then cut every reading into single characters, so
    // that a mora such as きゃ loses its phonemes in every utterance; the voice fails to load
    // instead, with the status of a table that does not load.
    if (!pronounce->Init(phonology, table)) {
      return Res(sarno::kStatusInvalidParams, "Failed to initialize the algorithm!");
    }
    *out = std::move(pronounce);
    return Res();
  }
};

class JapanesePhrasePronounceResourceBuilder
    : public CompoundResource<JapanesePronounceResourceParams, JapanesePhrasePronounceData> {
  Res Create(const sarno::Params&, const JapanesePronounceResourceParams& params,
             sarno::ResourceManager*, const std::string& base_directory,
             std::unique_ptr<JapanesePhrasePronounceData>* out) override {
    std::unique_ptr<FileResource> file = OpenDataSource(base_directory, params.mora_phonemes());
    if (file == nullptr)
      return Res(sarno::kStatusInvalidParams, "Failed to open mora phonemes table!");
    auto data = std::make_unique<JapanesePhrasePronounceData>();
    if (!data->Load(file.get())) {
      return Res(sarno::kStatusInvalidParams, "Failed to initialize JapanesePhrasePronounceData!");
    }
    *out = std::move(data);
    return Res();
  }
};

using JapanesePronounceStream =
    AlgorithmStream<JapanesePronounce, &ResourceReferenceParams::japanese_pronounce_ref>;

// The Japanese pronunciation chain, which is its phrase pronouncer alone: the phonology and the
// mora table are resolved once, and each utterance gets a pronouncer of its own.
class JapanesePronounce2Stream : public UtteranceUpdatingStream {
 protected:
  Res InitResources(const ResourceReferenceParams& refs) override {
    RETURN_IF_FAILED(GetPhonology(*resource_manager(), refs, &phonology_));
    return resource_manager()->GetResource(refs.japanese_pronounce_ref(), &data_);
  }

  bool UpdateUtterance(Utterance* utterance) override {
    JapanesePhrasePronounce chain;
    if (!chain.Init(session_params().generate_diagnostics(), phonology_, data_, utterance)) {
      LOG(ERROR) << "Faild to initialize JapanesePhrasePronounce instance";
      return false;
    }
    return chain.Pronounce();
  }

 private:
  const Phonology* phonology_ = nullptr;
  const JapanesePhrasePronounceData* data_ = nullptr;
};

REGISTER_CLASS(JapanesePronounceResourceBuilder);
REGISTER_CLASS(JapanesePhrasePronounceResourceBuilder);
REGISTER_CLASS(JapanesePronounceStream);
REGISTER_CLASS(JapanesePronounce2Stream);

}  // namespace
}  // namespace speech::tts::japanese
