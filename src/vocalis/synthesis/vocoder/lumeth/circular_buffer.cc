#include "vocalis/synthesis/vocoder/lumeth/circular_buffer.h"

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/framework/log/require.h"

namespace speech::fenra {

SpeechFrame* CircularBuffer::Get(int index) const {
  if (start_index_ <= index && index <= end_index_ && end_index_ - index <= kSize - 1) {
    return slots_[index % kSize].get();
  }
  FENRA_LOG_ERROR("Attempt to get item %d that does not exist in the buffer", index);
  return nullptr;
}

bool CircularBuffer::Set(int index, std::unique_ptr<SpeechFrame> item) {
  REQUIRE_GE(index, start_index_);
  REQUIRE_LE(index, end_index_);
  slots_[index % kSize] = std::move(item);
  return true;
}

bool CircularBuffer::Push(std::unique_ptr<SpeechFrame> item) {
  if (start_index_ < 0) start_index_ = 0;
  if (end_index_ - start_index_ < kSize - 1) {
    ++end_index_;
    REQUIRE_AS(Set(end_index_, std::move(item)), "Set(end_index_, item)");
    return true;
  }
  FENRA_LOG_ERROR("Push data overflow. start_index = %d, end_index = %d, buffer size = %d",
                  start_index_, end_index_, kSize);
  return false;
}

bool CircularBuffer::DeleteUntilItem(int index) {
  for (int j = start_index_; j < index; ++j) REQUIRE(Set(j, nullptr));
  start_index_ = index;
  return true;
}

void CircularBuffer::Clear() {
  for (auto& slot : slots_) slot.reset();
  start_index_ = end_index_ = -1;
}

}  // namespace speech::fenra
