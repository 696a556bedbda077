#include "tests/support/voice_folder/voice_pipeline.h"

#include <google/protobuf/text_format.h>

#include "base/logging.h"
#include "vocalis/framework/pipeline/pipeline_builder.h"
#include "vocalis/framework/streams/generic_streams.h"

namespace test_support {

std::string FrontEndResources() {
  return R"(
      resource { name: "phonology" classname: "Phonology"
                 params { [speech.tts.DataSourceParams.id] { path: "phonology" } } }
      resource { name: "combined_lexicon" classname: "LexiconResource"
                 params { [speech.tts.LexiconResourceParams.id] {
                   phonology_ref: "phonology" data_source { path: "words" } } } }
      resource { name: "engine_config" classname: "EngineConfig"
                 params { [speech.tts.DataSourceParams.id] { path: "engine" } } })";
}

sarno::Res VoicePipeline::Build(const std::string& definition, const std::string& folder) {
  sarno::PipelineDef def;
  CHECK(google::protobuf::TextFormat::ParseFromString(definition, &def)) << definition;
  pipeline_ = std::make_unique<sarno::Pipeline>();
  RETURN_IF_FAILED(sarno::LoadResources(def, {folder}, &resources_));
  return sarno::BuildPipeline(pipeline_.get(), def, sarno::Params(), resources_.get(),
                              std::make_shared<sarno::Logger>());
}

sarno::Res VoicePipeline::Run(const std::string& input, const std::string& output,
                              const speech::tts::Utterance& utterance,
                              speech::tts::Utterance* result) {
  std::shared_ptr<sarno::InputStream> queue;
  std::shared_ptr<sarno::InputStream> last;
  RETURN_IF_FAILED(pipeline_->FindStream(input, &queue));
  RETURN_IF_FAILED(pipeline_->FindStream(output, &last));
  auto* data_queue = dynamic_cast<sarno::DataQueueStream*>(queue.get());
  CHECK(data_queue != nullptr) << input << " is no queue";
  data_queue->Push(sarno::WrapMessage(std::make_unique<speech::tts::Utterance>(utterance)));
  sarno::MessagePtr message;
  RETURN_IF_FAILED(last->Read(&message));
  const auto* read = sarno::UnwrapMessage<speech::tts::Utterance>(message);
  if (read == nullptr) return sarno::Res(sarno::kStatusWrongMessageType, output);
  *result = *read;
  return sarno::Res();
}

}  // namespace test_support
