// Puts samples into the message that carries audio, replacing what it held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vocalis/schemas/utterance/audio_buffer.pb.h"

namespace speech::tts {

// Whether a buffered session's chunks can be `size` samples: at least one, and at most 2^20 (over
// a minute at 16 kHz, far beyond any use of buffered audio, and still a block that a phone can
// allocate). The size comes from the application, and sizes each stage's buffer.
inline bool IsValidAudioBufferSize(int32_t size) { return size > 0 && size <= (1 << 20); }

// The message's bytes are little-endian, as is the memory of every supported processor.
inline void FillAudioBuffer(const int16_t* samples, size_t count, int sample_rate,
                            AudioBuffer* buffer) {
  const auto* bytes = reinterpret_cast<const char*>(samples);
  buffer->mutable_samples()->assign(bytes, bytes + count * sizeof(int16_t));
  buffer->set_sample_rate(sample_rate);
}

inline void FillAudioBufferFromWaveform(const std::vector<int16_t>& waveform, int sample_rate,
                                        AudioBuffer* buffer) {
  FillAudioBuffer(waveform.data(), waveform.size(), sample_rate, buffer);
}

}  // namespace speech::tts
