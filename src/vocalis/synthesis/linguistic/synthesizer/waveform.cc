#include "vocalis/synthesis/linguistic/synthesizer/waveform.h"

#include <algorithm>

namespace speech::fenra {

WaveformHolder::WaveformHolder() : own_(std::make_unique<Waveform>()), waveform_(own_.get()) {}

WaveformHolder WaveformHolder::Showing(const Waveform* waveform) {
  WaveformHolder holder;
  holder.own_.reset();
  holder.waveform_ = waveform;
  return holder;
}

Waveform* WaveformHolder::Mutable() {
  if (own_ == nullptr || waveform_ != own_.get()) {
    own_ = waveform_ == nullptr ? std::make_unique<Waveform>()
                                : std::make_unique<Waveform>(*waveform_);
    waveform_ = own_.get();
  }
  return own_.get();
}

void WaveformHolder::Reset() {
  own_.reset();
  waveform_ = nullptr;
}

void WaveformHolder::Zero() {
  std::vector<int16_t>& samples = Mutable()->samples;
  std::fill(samples.begin(), samples.end(), 0);
}

void WaveformHolder::Resize(size_t samples) { Mutable()->samples.resize(samples, 0); }

}  // namespace speech::fenra
