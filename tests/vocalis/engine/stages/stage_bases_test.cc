#include <algorithm>
#include <deque>
#include <optional>

#include "tests/support/stages/feeding.h"
#include "vocalis/engine/stages/utterance_streaming_stream.h"
#include "vocalis/engine/stages/utterance_updating_stream.h"

namespace speech::tts {
namespace {

using namespace test_support;
using sarno::kStatusEndOfStream;
using sarno::kStatusProcessingFailed;
using sarno::Res;

constexpr char kPlayback[] = "playback_data { status: PLAYBACK_USING_THIS_UTTERANCE }";

// Marks single utterances and reverses batches. It fails on the id 13, and drops a batch from 99.
class MarkingStage : public UtteranceUpdatingStream {
 public:
  using UtteranceUpdatingStream::session_params;
  using UtteranceUpdatingStream::UpdateFlags;

  MarkingStage(int flags, const std::vector<std::string>& inputs) : UtteranceUpdatingStream(flags) {
    set_name("marker");
    Feed<Utterance>(this, inputs);
  }

  Res InitResources(const ResourceReferenceParams& references) override {
    return Res(1, references.lexicon_ref());
  }

  bool UpdateUtterance(Utterance* utterance) override {
    utterance->set_filename("marked");
    return utterance->id() != 13;
  }

  bool UpdateUtterances(Utterances* utterances) override {
    const uint64_t first_id = utterances->front()->id();
    std::reverse(utterances->begin(), utterances->end());
    if (first_id == 99) utterances->clear();
    return first_id != 13;
  }
};

TEST(UtteranceStage, NeedsResourceReferencesAndKeepsTheSession) {
  MarkingStage stage(0, {});
  auto params = FromText<sarno::Params>("[speech.tts.SessionParams.id] { audio_buffer_size: 5 }");
  EXPECT_THAT(stage.Init(params),
              FailsWith(sarno::kStatusInvalidParams,
                        "marker: This stream expects resource reference params."));
  params.MutableExtension(ResourceReferenceParams::id)->set_lexicon_ref("words");
  EXPECT_EQ(stage.Init(params).message(), "words");
  EXPECT_EQ(stage.session_params().audio_buffer_size(), 5);
}

TEST(UtteranceUpdatingStream, UpdatesAllButPlaybackAndGoesOnAfterAFailure) {
  MarkingStage stage(0, {"id: 13", "id: 1", kPlayback});
  EXPECT_THAT(NextStatus(&stage),
              FailsWith(kStatusProcessingFailed, "marker: Failed to process proto!"));
  EXPECT_THAT(Next<Utterance>(&stage), EqualsText("id: 1 filename: 'marked'"));
  EXPECT_THAT(Next<Utterance>(&stage), EqualsText(kPlayback));
  EXPECT_THAT(NextStatus(&stage), HasCode(kStatusEndOfStream));

  MarkingStage eager(MarkingStage::UpdateFlags::kUpdatePlayback, {kPlayback});
  EXPECT_EQ(Next<Utterance>(&eager).filename(), "marked");
}

TEST(UtteranceUpdatingStream, ReadAllUpdatesTheWholeInputTogether) {
  MarkingStage stage(MarkingStage::UpdateFlags::kUpdateReadAll, {"id: 1", "id: 2", "id: 3"});
  for (const int id : {3, 2, 1}) EXPECT_EQ(Next<Utterance>(&stage).id(), id);
  EXPECT_THAT(NextStatus(&stage), HasCode(kStatusEndOfStream));

  MarkingStage played(MarkingStage::UpdateFlags::kUpdateReadAll, {kPlayback, "id: 2"});
  EXPECT_THAT(Next<Utterance>(&played), EqualsText(kPlayback));
}

TEST(UtteranceUpdatingStream, BufferedReportsAFailedOrEmptiedBatch) {
  MarkingStage stage(MarkingStage::UpdateFlags::kUpdateBuffered, {"id: 99", "id: 13", "id: 1"});
  EXPECT_THAT(NextStatus(&stage), FailsWith(kStatusProcessingFailed, "output_buffer_.empty()"));
  EXPECT_THAT(NextStatus(&stage),
              FailsWith(kStatusProcessingFailed, "marker: Failed to process utterances!"));
  for (const int id : {13, 1}) EXPECT_EQ(Next<Utterance>(&stage).id(), id);
}

// Gives chunks in the scripted states, where none stands for a failure. It bypasses the id 5.
class ScriptedStage : public UtteranceStreamingStream {
 public:
  using Script = std::deque<std::optional<StreamingInfo::StreamingState>>;

  ScriptedStage(Script script, const std::vector<std::string>& inputs) : script_(script) {
    set_name("voice");
    Feed<Utterance>(this, inputs);
  }

  Res InitResources(const ResourceReferenceParams&) override { return Res(); }
  bool ShouldBypass(const Utterance& utterance) override { return utterance.id() == 5; }
  std::unique_ptr<Utterance> FirstChunk() override { return NextChunk(); }

  std::unique_ptr<Utterance> NextChunk() override {
    const auto state = script_.at(0);
    script_.pop_front();
    if (!state) return nullptr;
    auto chunk = std::make_unique<Utterance>();
    chunk->mutable_streaming_info()->set_state(*state);
    return chunk;
  }

 private:
  Script script_;
};

constexpr auto kInitial = StreamingInfo::STATE_INITIAL;
constexpr auto kInProgress = StreamingInfo::STATE_IN_PROGRESS;
constexpr auto kCompleted = StreamingInfo::STATE_COMPLETED;

TEST(UtteranceStreamingStream, NumbersTheChunksOfEachUtterance) {
  ScriptedStage stage({kInitial, kInProgress, kCompleted, kCompleted}, {"id: 7", "id: 8"});
  for (const char* chunk : {
           "id: 7 streaming_info { state: STATE_INITIAL chunk_number: 0 }",
           "id: 7 streaming_info { state: STATE_IN_PROGRESS chunk_number: 1 }",
           "id: 7 streaming_info { state: STATE_COMPLETED chunk_number: 2 num_chunks: 3 }",
           "id: 8 streaming_info { state: STATE_COMPLETED chunk_number: 0 num_chunks: 1 }",
       }) {
    EXPECT_THAT(Next<Utterance>(&stage), EqualsText(chunk));
  }
  EXPECT_THAT(NextStatus(&stage), HasCode(kStatusEndOfStream));
}

TEST(UtteranceStreamingStream, ABypassLasts) {
  ScriptedStage stage({}, {"id: 5", "id: 6"});
  EXPECT_THAT(Next<Utterance>(&stage), EqualsText("id: 5"));
  EXPECT_THAT(Next<Utterance>(&stage), EqualsText("id: 6"));
}

TEST(UtteranceStreamingStream, ReportsMissingChunksAndWrongStates) {
  ScriptedStage stage({std::nullopt, kInProgress, std::nullopt, StreamingInfo::STATE_FAILED},
                      {"id: 1", "id: 2", "id: 3"});
  for (const char* message : {
           "voice: Failed to process proto!",
           "voice: Failed to emit first chunk of streamed output.\n"
           "state: STATE_IN_PROGRESS\nchunk_number: 0\n",
           "output == NULL",
           "voice: Failed to emit next chunk of streamed output.\n"
           "state: STATE_FAILED\nchunk_number: 1\n",
           "streaming_info().state() == StreamingInfo::STATE_FAILED",
           "streaming_info().state() == StreamingInfo::STATE_FAILED",
       }) {
    EXPECT_THAT(NextStatus(&stage), FailsWith(kStatusProcessingFailed, message));
  }
}

}  // namespace
}  // namespace speech::tts
