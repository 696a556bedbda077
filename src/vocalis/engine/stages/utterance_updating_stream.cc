#include "vocalis/engine/stages/utterance_updating_stream.h"

#include <utility>

#include "base/logging.h"

namespace speech::tts {

using sarno::Res;

Res UtteranceUpdatingStream::Read(sarno::MessagePtr* message) {
  if (!(update_flags_ & (kUpdateReadAll | kUpdateBuffered))) return UtteranceStage::Read(message);

  if (output_buffer_.empty()) RETURN_IF_FAILED(FillOutputBuffer());
  if (output_buffer_.empty()) return FailBecause("output_buffer_.empty()");
  if (output_buffer_head_ >= output_buffer_.size()) {
    return FailBecause("output_buffer_head_ >= output_buffer_.size()");
  }
  *message = sarno::WrapMessage(std::move(output_buffer_[output_buffer_head_++]));
  if (output_buffer_head_ == output_buffer_.size()) {
    output_buffer_.clear();
    output_buffer_head_ = 0;
  }
  return Res();
}

bool UtteranceUpdatingStream::IsPlayback(const Utterance& utterance) {
  return utterance.playback_data().status() != PlaybackData::NO_PLAYBACK;
}

bool UtteranceUpdatingStream::UpdateUtterance(Utterance*) {
  LOG(FATAL) << "Method should be overriden";
}

bool UtteranceUpdatingStream::UpdateUtterances(Utterances*) {
  LOG(FATAL) << "Method should be overriden";
}

std::unique_ptr<Utterance> UtteranceUpdatingStream::Process(const Utterance& input) {
  auto copy = std::make_unique<Utterance>(input);
  if (NeedsUpdate(*copy) && !UpdateUtterance(copy.get())) return nullptr;
  return copy;
}

bool UtteranceUpdatingStream::NeedsUpdate(const Utterance& utterance) const {
  return (update_flags_ & kUpdatePlayback) || !IsPlayback(utterance);
}

Res UtteranceUpdatingStream::BufferNextInput() {
  sarno::MessagePtr message;
  const Utterance* input = nullptr;
  RETURN_IF_FAILED(ReadInput(&message, &input));
  output_buffer_.push_back(std::make_unique<Utterance>(*input));
  return Res();
}

Res UtteranceUpdatingStream::FillOutputBuffer() {
  RETURN_IF_FAILED(BufferNextInput());
  if (update_flags_ & kUpdateReadAll) {
    Res status;
    while (status.ok()) status = BufferNextInput();
    if (status.code() != sarno::kStatusEndOfStream) return status;
  }
  if (NeedsUpdate(*output_buffer_.front()) && !UpdateUtterances(&output_buffer_)) {
    return Res(sarno::kStatusProcessingFailed, name() + ": Failed to process utterances!");
  }
  return Res();
}

}  // namespace speech::tts
