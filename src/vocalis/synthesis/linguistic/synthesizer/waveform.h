// Synthesized audio: 16-bit samples and their rate.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace speech::fenra {

struct Waveform {
  static constexpr int kDefaultSampleRate = 16000;  // Hz.

  std::vector<int16_t> samples;
  int32_t sample_rate = kDefaultSampleRate;
};

// Holds a waveform of its own, or shows one that it does not own until it is changed: every
// change first makes the holder's own copy.
class WaveformHolder {
 public:
  // An empty waveform of its own.
  WaveformHolder();
  // Shows `waveform`, which must outlive the holder or its first change.
  static WaveformHolder Showing(const Waveform* waveform);

  const Waveform* get() const { return waveform_; }
  bool owned() const { return waveform_ == nullptr || waveform_ == own_.get(); }

  // The waveform to change, now the holder's own.
  Waveform* Mutable();

  // Drops the waveform: the holder then holds none.
  void Reset();
  // Silences every sample, keeping the length.
  void Zero();
  // Cuts the waveform to `samples` samples, or lengthens it with silence.
  void Resize(size_t samples);

 private:
  std::unique_ptr<Waveform> own_;
  const Waveform* waveform_ = nullptr;
};

}  // namespace speech::fenra
