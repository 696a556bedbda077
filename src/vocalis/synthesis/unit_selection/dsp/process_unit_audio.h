// Turns one loaded unit into the unit that is played: decides whether its joins need pitch,
// duration or spectral smoothing, builds the modification factors from those decisions and from
// the unit's voice-modification features, runs PSOLA (or only fades the unit's edges), and applies
// voice-modification commands: pauses and muting.
//
// Failures are logged. A failed PSOLA falls back to the edge fade; a failed command is reported to
// the caller of ProcessUnit only.
#pragma once

#include <memory>
#include <vector>

#include "vocalis/schemas/acoustics/wavegen_config.pb.h"
#include "vocalis/synthesis/unit_selection/dsp/spectral_smoother.h"

namespace speech::fenra {

class ProcessUnitAudio {
 public:
  ProcessUnitAudio(const tts::WavegenConfig& settings, PhoneProperty phone_property);

  // A processed copy of the queue's current unit, or null for a queue of another size or without
  // a current unit. The queue is not changed.
  std::unique_ptr<UnitAudio> ProcessUnitQueue(bool use_voice_modification,
                                              const std::vector<UnitAudio*>& queue);
  // Processes the unit in place, without joint smoothing. False when a command fails.
  bool ProcessUnit(bool use_voice_modification, UnitAudio* unit);

  // The PSOLA driver: each factor list is on the 5 ms grid, or one value, or empty.
  bool ApplyPsola(const std::vector<float>& duration, const std::vector<float>& pitch,
                  const std::vector<float>& power, const std::vector<float>& secpulse,
                  const std::vector<float>& jitter, const std::vector<float>& shimmer,
                  UnitAudio* unit) const;

  // Every command of the map in turn: "pause_duration", "audioclip" (no effect) and "mute".
  static bool ApplyVoicemodCommand(const TreeMap& command, UnitAudio* unit);
  // Makes the unit's silence left and right of its join sample last as long as "pause_duration"
  // asks ("left" and "right", seconds), with unvoiced pitchmarks through it.
  static bool ApplyPauseCommand(const TreeMap& command, UnitAudio* unit);
  // Fades the unit in up to its first pitchmark and out after its last.
  static void FadeEdges(UnitAudio* unit);

  // Whether the unit's first (or last) periods are voiced and nearly equal.
  static bool StablyVoiced(const UnitAudio* unit, bool at_start);

  // The decisions of the last queue.
  bool smooth_spectrum_left() const { return spectral_[0]; }
  bool smooth_spectrum_right() const { return spectral_[1]; }
  bool smooth_pitch_left() const { return pitch_[0]; }
  bool smooth_pitch_right() const { return pitch_[1]; }
  bool smooth_duration_left() const { return duration_[0]; }
  bool smooth_duration_right() const { return duration_[1]; }

 private:
  void Decide(UnitAudio* previous, UnitAudio* current, UnitAudio* next);
  void ApplyPitchCurve(const UnitAudio* previous, const UnitAudio& current, const UnitAudio* next,
                       std::vector<float>* factors) const;
  void ApplyDurationCurve(const UnitAudio* previous, const UnitAudio& current,
                          const UnitAudio* next, std::vector<float>* factors) const;

  tts::WavegenConfig settings_;
  bool spectral_[2] = {false, false};
  bool duration_[2] = {false, false};
  bool pitch_[2] = {false, false};
  bool save_diagnostics_ = false;
  SpectralSmoother smoother_;
};

// Both return false for a negative count; PopFront also when it would empty the vector.
template <typename T>
bool PushFront(T value, int count, std::vector<T>* values);
template <typename T>
bool PopFront(int count, std::vector<T>* values);

namespace sigmod {

// samples[i] *= i / end for i = start..end; false unless 0 < end < size.
bool ApplyFadeIn(int start, int end, std::vector<int16_t>* samples);
// samples[end - i] *= i / (end - start) for i = 0..end - start.
bool ApplyFadeOut(int start, int end, std::vector<int16_t>* samples);

}  // namespace sigmod
}  // namespace speech::fenra
