#include "vocalis/engine/stages/buffered_synthesis_state.h"

#include <algorithm>

#include "base/numeric.h"
#include "vocalis/framework/log/require.h"

#undef LOG_SOURCE
#define LOG_SOURCE "speech/tts/engine/dsp/vocoding/buffered_synthesis_state"

namespace speech::tts {

bool BufferedSynthesisState::Init(int buffer_size, int frame_period, int16_t* output) {
  // A size that is not positive would make pieces that never fill, and a negative one, taken as a
  // count, a frame list of billions of samples.
  if (buffer_size <= 0) return false;
  buffer_size_ = buffer_size;
  frame_period_ = frame_period;
  output_ = output;
  frame_samples_.resize(buffer_size);
  read_position_ = 0;
  filled_ = 0;
  return true;
}

bool BufferedSynthesisState::CarryOver(bool finished) {
  filled_ = has_leftover() ? frame_period_ - read_position_ : 0;
  std::copy_n(frame_samples_.begin() + read_position_, filled_, output_);
  read_position_ = 0;
  return finished;
}

bool BufferedSynthesisState::AddSamples(const std::vector<float>& samples, bool last) {
  REQUIRE_LT(samples.size(), buffer_size_);
  if (!samples.empty()) {
    // Truncated towards zero and held to 16 bits: a louder sample would not fit, and its
    // conversion would be undefined.
    std::transform(samples.begin(), samples.end(), frame_samples_.begin(),
                   base::SaturatingCast<int16_t, float>);
    frame_period_ = samples.size();
    const int fitting = std::min(frame_period_, buffer_size_ - filled_);
    std::copy_n(frame_samples_.begin(), fitting, output_ + filled_);
    filled_ += fitting;
    read_position_ = fitting < frame_period_ ? fitting : 0;
  }
  return last || filled_ == buffer_size_;
}

}  // namespace speech::tts
