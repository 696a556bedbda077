// A sound as a network voice would send it, made with libspeex alone.
#pragma once

#include <string>

namespace samples {

inline constexpr int kSpeexSampleRates[] = {8000, 16000, 32000};
inline constexpr int kSpeexFrameCount = 25;

struct SpeexSample {
  std::string frames;  // Raw frames of quality 8, back to back.
  std::string pcm;     // What libspeex decodes them to: 16-bit little-endian samples.
};

// Half a second of a rising tone.
SpeexSample MakeSpeexSample(int sample_rate);

}  // namespace samples
