// Cuts the frames of a vocoder into output pieces of one size. The rest of a frame that overflows a
// piece opens the next one.
#pragma once

#include <cstdint>
#include <vector>

namespace speech::tts {

class BufferedSynthesisState {
 public:
  // Begins a request. `output` is borrowed and has room for `buffer_size` samples. False for a size
  // that is not positive.
  bool Init(int buffer_size, int frame_period, int16_t* output);

  // Begins a piece with what is left of the last frame. Returns `finished` unchanged.
  bool CarryOver(bool finished);

  // Adds a frame, truncated to 16 bits, and tells whether the piece is ready: it is full, or the
  // frame is the last. A frame that is not shorter than a piece is logged and dropped, with false.
  bool AddSamples(const std::vector<float>& samples, bool last);

  // The number of samples in the piece.
  int filled() const { return filled_; }

  // Whether the next CarryOver() has anything to carry.
  bool has_leftover() const { return read_position_ > 0; }

 private:
  int buffer_size_ = 0;
  int16_t* output_ = nullptr;
  int filled_ = 0;

  std::vector<int16_t> frame_samples_;
  int frame_period_ = 0;   // The length of the last frame.
  int read_position_ = 0;  // How much of it went out; 0 when all did.
};

}  // namespace speech::tts
