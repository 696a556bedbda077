// The vocoder's ring of frames: frame index i lives in slot i mod 256, and the ring holds the
// indices from start_index() to end_index(), at most 256 of them.
#pragma once

#include <array>
#include <memory>

#include "vocalis/synthesis/vocoder/lumeth/speech_frame.h"

namespace speech::fenra {

class CircularBuffer {
 public:
  static constexpr int kSize = 256;

  // The frame of index i, or null (after an engine-log error) when the ring does not hold it.
  SpeechFrame* Get(int index) const;

  // Replaces the frame of an index that the ring holds.
  bool Set(int index, std::unique_ptr<SpeechFrame> item);

  // Appends a frame with the next index; a full ring refuses it, after an engine-log error.
  bool Push(std::unique_ptr<SpeechFrame> item);

  bool IsFull() const { return end_index_ - start_index_ == kSize - 1; }

  // Deletes the frames before `index`, which becomes the first.
  bool DeleteUntilItem(int index);

  void Clear();

  int start_index() const { return start_index_; }
  int end_index() const { return end_index_; }
  bool empty() const { return start_index_ < 0; }

 private:
  std::array<std::unique_ptr<SpeechFrame>, kSize> slots_;
  int start_index_ = -1;
  int end_index_ = -1;
};

}  // namespace speech::fenra
