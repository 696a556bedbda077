// Whole pipelines from text definitions. VoiceParams serves as both parameter and payload.

#include <new>

#include "platform/android/host_log.h"
#include "tests/support/messages/messages.h"
#include "vocalis/framework/pipeline/pipeline_builder.h"
#include "vocalis/framework/streams/generic_streams.h"
#include "vocalis/framework/streams/proto_input_stream.h"
#include "vocalis/framework/threads/thread_pool.h"
#include "vocalis/schemas/params/voice_params.pb.h"

namespace sarno {
namespace {

using namespace test_support;

using speech::tts::VoiceParams;
using ::testing::ElementsAre;

// Appends its parameters to each message's description. It refuses "bad" when its quality is
// "strict", and throws at "huge".
class TagStream : public speech::tts::ProtoInputStream<VoiceParams, VoiceParams> {
  Res Init(const Params& params) override {
    params_ = params.GetExtension(VoiceParams::id);
    return Res();
  }

  std::unique_ptr<VoiceParams> Convert(const VoiceParams& input) override {
    if (input.description() == "bad" && params_.quality() == "strict") return nullptr;
    if (input.description() == "huge") throw std::bad_alloc();
    auto output = std::make_unique<VoiceParams>();
    output->set_description(input.description() + params_.language() + params_.region() +
                            params_.speaker() + params_.gender());
    return output;
  }

  VoiceParams params_;
};
REGISTER_CLASS(TagStream);

// What the last pipeline's Sink received; to be read after Wait().
std::shared_ptr<const MessageVector> received;
int sink_closes;

class Sink : public VectorOutputStream {
  Res Init(const Params&) override {
    received = messages();
    sink_closes = 0;
    return Res();
  }
  Res Close() override {
    ++sink_closes;
    return Res();
  }
};
REGISTER_CLASS(Sink);

class ParamsSessionResourceBuilder : public SessionResourceBuilder {
  Res Build(const std::string& name, const Params& params, ResourceManager* manager) override {
    return manager->AddResource(name, std::make_unique<Params>(params));
  }
};
REGISTER_CLASS(ParamsSessionResourceBuilder);

// Builds nothing, and answers with the code that its parameters' description holds.
int coded_builds;
class CodedSessionResourceBuilder : public SessionResourceBuilder {
  Res Build(const std::string&, const Params& params, ResourceManager*) override {
    ++coded_builds;
    return Res(std::stoi(params.GetExtension(VoiceParams::id).description()));
  }
};
REGISTER_CLASS(CodedSessionResourceBuilder);

class CopyTracer : public TracerStreamBuilder {
  Res Build(const std::string&, const std::string&,
            std::shared_ptr<InputStream>* out) const override {
    *out = std::make_shared<CopyStream>();
    return Res();
  }
};

class SignallingOutput : public OutputStream {
 public:
  Res Write(const MessagePtr&) override {
    written.Set(Res());
    return result;
  }
  Future written;
  Res result;
};

constexpr char kDiamond[] = R"(
    stream { name: "in" classname: "DataQueueStream" }
    stream { name: "left" classname: "TagStream"
             params { [speech.tts.VoiceParams.id] { language: "L" } } }
    stream { name: "right" classname: "TagStream"
             params { [speech.tts.VoiceParams.id] { language: "R" quality: "strict" } } }
    stream { name: "join" classname: "JoinInputStream" }
    stream { name: "out" classname: "Sink" }
    connect { from: "in" to: "left" }
    connect { from: "in" to: "right" }
    connect { from: "left" to: "join" }
    connect { from: "right" to: "join" }
    connect { from: "join" to: "out" }
    thread { stream: "left" }
    thread { stream: "right" }
    thread { stream: "join" })";

class PipelineTest : public testing::Test {
 protected:
  Res Build(const std::string& def, const std::string& session_params = "") {
    pipeline_ = std::make_unique<Pipeline>();
    return BuildPipeline(pipeline_.get(), FromText<PipelineDef>(def),
                         FromText<Params>(session_params), &resources_, std::make_shared<Logger>());
  }

  DataQueueStream& Input() {
    std::shared_ptr<InputStream> stream;
    CHECK(pipeline_->FindStream("in", &stream).ok());
    return dynamic_cast<DataQueueStream&>(*stream);
  }

  void Feed(const std::string& text) {
    auto message = std::make_unique<VoiceParams>();
    message->set_description(text);
    Input().Push(WrapMessage(std::move(message)));
  }

  Res Run(const std::vector<std::string>& texts) {
    RETURN_IF_FAILED(pipeline_->Start());
    for (const std::string& text : texts) Feed(text);
    Input().Close();
    return pipeline_->Wait();
  }

  static std::string TextOf(const MessagePtr& message) {
    const auto* joined = dynamic_cast<const MessageVector*>(message.get());
    if (joined != nullptr) return TextOf(joined->at(0)) + "+" + TextOf(joined->at(1));
    return UnwrapMessage<VoiceParams>(message)->description();
  }

  static std::vector<std::string> Received() {
    std::vector<std::string> texts;
    for (const MessagePtr& message : *received) texts.push_back(TextOf(message));
    return texts;
  }

  ResourceManager resources_;
  std::unique_ptr<Pipeline> pipeline_;
};

TEST_F(PipelineTest, ADiamondOnThreadsKeepsTheOrder) {
  std::vector<std::string> texts, expected;
  for (int i = 0; i < 2000; ++i) {
    texts.push_back(std::to_string(i));
    expected.push_back(texts.back() + "L+" + texts.back() + "R");
  }
  ASSERT_THAT(Build(kDiamond), IsOk());
  EXPECT_THAT(Run(texts), IsOk());
  EXPECT_EQ(Received(), expected);
  EXPECT_EQ(sink_closes, 1);
}

TEST_F(PipelineTest, AStagesFailureFollowsItsEarlierMessages) {
  ASSERT_THAT(Build(kDiamond), IsOk());
  EXPECT_THAT(Run({"a", "b", "bad", "c"}), FailsWith(-79201, "right: Failed to process proto!"));
  EXPECT_THAT(Received(), ElementsAre("aL+aR", "bL+bR"));
  EXPECT_EQ(sink_closes, 1);

  ASSERT_THAT(Build(kDiamond), IsOk());
  EXPECT_THAT(Run({"a", "huge"}), FailsWith(-79201, "std::bad_alloc"));
  EXPECT_THAT(Received(), ElementsAre("aL+aR"));
}

TEST_F(PipelineTest, AFailedWriteEndsTheThread) {
  ASSERT_THAT(Build(kDiamond), IsOk());
  const auto output = std::make_shared<SignallingOutput>();
  output->result = Res(-7);
  ASSERT_THAT(pipeline_->AddOutputStream("join", output), IsOk());
  EXPECT_THAT(Run({"a", "b"}), HasCode(-7));
  EXPECT_THAT(Received(), ElementsAre("aL+aR"));
}

TEST_F(PipelineTest, InterruptionEndsEveryThreadWithoutTheInputEnding) {
  ASSERT_THAT(Build(kDiamond), IsOk());
  const auto output = std::make_shared<SignallingOutput>();
  ASSERT_THAT(pipeline_->AddOutputStream("join", output), IsOk());
  ASSERT_THAT(pipeline_->Start(), IsOk());
  Feed("a");
  output->written.Wait();

  EXPECT_THAT(pipeline_->Interrupt(), IsOk());
  // A read that already waits in the queue takes one more message before it can stop.
  for (const char* text : {"b", "c", "d"}) Feed(text);
  EXPECT_THAT(pipeline_->Wait(), HasCode(kStatusInterrupted));
  EXPECT_LE(Received().size(), 2u);
  EXPECT_EQ(sink_closes, 1);
}

TEST_F(PipelineTest, LaterParametersWin) {
  resources_.AddResource("shared", std::make_unique<Params>(FromText<Params>(
                                       "[speech.tts.VoiceParams.id] "
                                       "{ region: '2' speaker: '2' gender: '2' }")));
  ASSERT_THAT(Build(R"(
      session_resource { name: "own" classname: "Params"
                         params { [speech.tts.VoiceParams.id] { speaker: "3" gender: "3" } } }
      stream { name: "in" classname: "DataQueueStream" }
      stream { name: "tag" classname: "TagStream" params_ref: ["shared", "own"] params {
          [speech.tts.VoiceParams.id] { language: "1" region: "1" speaker: "1" gender: "1" } } }
      stream { name: "out" classname: "Sink" }
      connect { from: "in" to: "tag" }
      connect { from: "tag" to: "out" })",
                    "[speech.tts.VoiceParams.id] { gender: '4' }"),
              IsOk());
  EXPECT_THAT(Run({""}), IsOk());
  EXPECT_THAT(Received(), ElementsAre("1234"));

  const Params* own = nullptr;
  ASSERT_THAT(pipeline_->resource_manager()->GetResource("own", &own), IsOk());
  EXPECT_EQ(own->GetExtension(VoiceParams::id).gender(), "4");
}

TEST_F(PipelineTest, AFailedSessionResourceEndsTheBuildAndAPositiveCodeDoesNot) {
  const auto coded = [](int code) {
    return "session_resource { name: 'c' classname: 'Coded' params { "
           "[speech.tts.VoiceParams.id] { description: '" +
           std::to_string(code) + "' } } }";
  };
  const std::string later = coded(0) + "session_resource { name: 'own' classname: 'Params' }";
  {
    coded_builds = 0;
    const host::LogCapture log;
    EXPECT_THAT(Build(kDiamond + coded(-7) + later), HasCode(-7));
    EXPECT_TRUE(log.Contains("Failed to load session resource: name: \"c\""));
    EXPECT_EQ(coded_builds, 1) << "no later resource is built";
    EXPECT_EQ(pipeline_->resource_manager(), nullptr) << "the session's resources are dropped";
    EXPECT_THAT(pipeline_->Wait(), IsOk());
  }
  {
    // A builder's code above zero counts as success: the later resources are built too.
    coded_builds = 0;
    const host::LogCapture log;
    ASSERT_THAT(Build(kDiamond + coded(5) + later), IsOk());
    EXPECT_FALSE(log.Contains("Failed to load session resource"));
    EXPECT_EQ(coded_builds, 2);
    const Params* own = nullptr;
    EXPECT_THAT(pipeline_->resource_manager()->GetResource("own", &own), IsOk());
    EXPECT_THAT(Run({"a"}), IsOk());
  }
}

TEST_F(PipelineTest, ATracerIsSplicedBetweenInputStreams) {
  resources_.AddResource<TracerStreamBuilder>("tracer", std::make_unique<CopyTracer>());
  ASSERT_THAT(Build(std::string(kDiamond) + "tracer_ref: 'tracer'"), IsOk());
  EXPECT_TRUE(pipeline_->HasStream("__tracer:from=left,to=join"));
  EXPECT_FALSE(pipeline_->HasStream("__tracer:from=join,to=out"));
  EXPECT_THAT(Run({"a"}), IsOk());
  EXPECT_THAT(Received(), ElementsAre("aL+aR"));
}

TEST_F(PipelineTest, AStageRefusesAMessageOfAnotherType) {
  ASSERT_THAT(Build(std::string(kDiamond) + R"(
      stream { name: "late" classname: "TagStream" }
      connect { from: "join" to: "late" }
      thread { stream: "late" })"),
              IsOk());
  EXPECT_THAT(Run({"a"}), FailsWith(-73541, "late didn't receive speech.tts.VoiceParams input"));
}

TEST_F(PipelineTest, SaysWhyADefinitionDoesNotBuild) {
  const std::tuple<std::string, int, std::string> cases[] = {
      {"stream { name: 'out' classname: 'CopyStream' }", -73539,
       "duplicate definition of stream 'out'"},
      {"stream { classname: 'CopyStream' }", -73540, "Streams in a pipeline must have names."},
      {"stream { name: 'x' classname: 'Nothing' }", -73550, "'Nothing'"},
      {"stream { name: 'x' classname: 'ParamsSessionResourceBuilder' }", -73555, "OutputStream"},
      {"stream { name: 'x' classname: 'CopyStream' params_ref: 'logger' }", -73554, "Logger"},
      {"connect { from: 'x' to: 'join' }", -73538, "Stream 'x' not found."},
      {"connect { from: 'left' to: 'in' }", -73537, ""},
      {"thread { stream: 'out' }", -73538, "Stream 'out' not found."},
      {"session_resource { name: 'x' classname: 'X' }", -73550, "'XSessionResourceBuilder'"},
      {"tracer_ref: 'x'", -73553, "Resource 'x' not defined"}};
  for (const auto& [addition, code, message] : cases) {
    const Res status = Build(kDiamond + addition);
    EXPECT_EQ(status.code(), code) << addition;
    EXPECT_THAT(status.message(), testing::HasSubstr(message));
    EXPECT_THAT(pipeline_->Wait(), IsOk()) << "with threads that never started";
  }
}

}  // namespace
}  // namespace sarno
