#include "vocalis/engine/stages/utterance_streaming_stream.h"

#include <utility>

#include "base/strings.h"

namespace speech::tts {

using sarno::Res;

Res UtteranceStreamingStream::Read(sarno::MessagePtr* message) {
  switch (streaming_info_.state()) {
    case StreamingInfo::BYPASS_STREAMING_MODULE:
    case StreamingInfo::INVALID_STREAMING_STATE:
    case StreamingInfo::STATE_COMPLETED:
      return ReadFirstChunk(message);
    case StreamingInfo::STATE_FAILED:
      return FailBecause("streaming_info().state() == StreamingInfo::STATE_FAILED");
    default:
      return ReadNextChunk(message);
  }
}

std::unique_ptr<Utterance> UtteranceStreamingStream::Process(const Utterance& input) {
  if (streaming_info_.state() == StreamingInfo::BYPASS_STREAMING_MODULE || ShouldBypass(input)) {
    streaming_info_.set_state(StreamingInfo::BYPASS_STREAMING_MODULE);
    return std::make_unique<Utterance>(input);
  }
  utterance_ = input;
  std::unique_ptr<Utterance> chunk = FirstChunk();
  if (chunk) StampChunk(0, chunk.get());
  return chunk;
}

Res UtteranceStreamingStream::ReadFirstChunk(sarno::MessagePtr* message) {
  RETURN_IF_FAILED(UtteranceStage::Read(message));
  const StreamingInfo::StreamingState state = streaming_info_.state();
  const bool allowed = state == StreamingInfo::STATE_INITIAL ||
                       state == StreamingInfo::STATE_COMPLETED ||
                       state == StreamingInfo::BYPASS_STREAMING_MODULE;
  return allowed ? Res() : WrongState("first");
}

Res UtteranceStreamingStream::ReadNextChunk(sarno::MessagePtr* message) {
  std::unique_ptr<Utterance> output = NextChunk();
  if (!output) return FailBecause("output == NULL");
  StampChunk(streaming_info_.chunk_number() + 1, output.get());
  *message = sarno::WrapMessage(std::move(output));

  const StreamingInfo::StreamingState state = streaming_info_.state();
  const bool allowed =
      state == StreamingInfo::STATE_IN_PROGRESS || state == StreamingInfo::STATE_COMPLETED;
  return allowed ? Res() : WrongState("next");
}

void UtteranceStreamingStream::StampChunk(int chunk_number, Utterance* chunk) {
  chunk->set_id(utterance_.id());
  StreamingInfo* info = chunk->mutable_streaming_info();
  info->set_chunk_number(chunk_number);
  if (info->state() == StreamingInfo::STATE_COMPLETED) info->set_num_chunks(chunk_number + 1);
  streaming_info_ = *info;
}

Res UtteranceStreamingStream::WrongState(const char* which_chunk) const {
  return Res(sarno::kStatusProcessingFailed,
             base::StrCat(name(), ": Failed to emit ", which_chunk, " chunk of streamed output.\n",
                          streaming_info_.DebugString()));
}

}  // namespace speech::tts
