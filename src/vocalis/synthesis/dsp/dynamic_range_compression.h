// The last stage of every synthesizer: keeps samples within the 16-bit range, by clipping, by a
// fixed curve or by a gain that follows the level. Samples are floats on the 16-bit scale.
#pragma once

#include <string_view>

#include "vocalis/synthesis/dsp/interpolator.h"

namespace speech::fenra {

inline constexpr float kFullScale = 32767;

// Compresses by 7:1 above a threshold, with an attack of 1 ms and a release of 15 ms.
class AdaptiveCompressor {
 public:
  // Resets the gain. The louder the synthesizer's `output_gain`, the lower the threshold. Always
  // true.
  bool Initialize(float output_gain, float sample_rate);

  float Process(float sample);

  float gain() const { return gain_; }
  float threshold_db() const { return threshold_db_; }

 private:
  void UpdateGain(float magnitude);

  // Only these change while samples pass; the sample rate, the slope and the table of thresholds
  // are needed by Initialize alone and are not kept.
  float level_ = 0;  // The smoothed natural logarithm of the gain.
  float gain_ = 1;
  float attack_ = 0;
  float release_ = 0;
  float threshold_ = 0;  // The natural logarithm of an amplitude.
  float threshold_db_ = 0;
};

// Clips until it is initialised otherwise.
class DynamicRangeCompressor {
 public:
  // The values of the compression enums in the vocoder's and the waveform generator's messages.
  enum Type : int { kNoCompression = 0, kLinear = 1, kAdaptive = 2 };

  DynamicRangeCompressor();

  // An unknown type returns false and changes nothing.
  bool Initialize(int type, float output_gain, float sample_rate);

  // By name: "non", "linear" or "adaptive". Any other logs an error, selects clipping and returns
  // false.
  bool Initialize(std::string_view name, float output_gain, float sample_rate);

  float Process(float sample);

 private:
  // A compressor not yet configured, or given an unknown name, clips just as one told to use no
  // compression does, so the three share one state.
  Type type_ = kNoCompression;
  AdaptiveCompressor adaptive_;
  InterpolatorLinear linear_curve_;
};

}  // namespace speech::fenra
