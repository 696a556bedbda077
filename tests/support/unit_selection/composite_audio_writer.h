// Writes composite audio files of unit-selection voices, which the library only reads, and makes a
// small voice of synthetic vowels whose pitchmarks are known exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vocalis/synthesis/common/tree_map.h"

namespace test_support {

struct Recording {
  std::string name;
  std::vector<int16_t> samples;
  std::vector<int32_t> pitchmarks;  // Sample positions in the recording.
  std::vector<uint8_t> voicing;     // One flag per pitchmark, 1 for voiced.
};

struct CompositeLayout {
  int version = 4;           // 1 to 4: the index record's form.
  int sample_rate_code = 0;  // 0 is 16000 Hz.
  uint32_t checksum = 0;     // Stored by version 4 only.
  uint32_t magic = 0x0BA1DCE0;
};

// The bytes of a composite file with 16-bit samples: header, index, then each recording's samples,
// pitchmarks and voicing in turn.
std::string CompositeAudioBytes(const std::vector<Recording>& recordings,
                                const CompositeLayout& layout = {});

// A recording of a steady synthetic vowel: harmonics of `f0_hz` under two formants, with one
// pitchmark at the start of every period and every pitchmark voiced. Periods are a whole number of
// samples, so pitchmark k lies at k times the period.
Recording SyntheticVowel(const std::string& name, float f0_hz, float formant1_hz, float formant2_hz,
                         int num_periods, int sample_rate = 16000, float amplitude = 8000);

// A small voice: the vowels "a", "i" and "u", each its own recording, at 16000 Hz.
std::vector<Recording> SyntheticVowelVoice();

// The synthetic voice's params: its phones (silence and the three voiced vowels) with their
// classes, diphone units, and the wave generation's settings: prosodic and spectral joint
// smoothing off, output gain 1, the linear limiter, and a "voicemod" map that asks for no
// diagnostics and no frequency warping. Tests change what they need.
speech::fenra::TreeMap SyntheticVowelVoiceParams();

}  // namespace test_support
