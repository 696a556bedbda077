#include "vocalis/synthesis/vocoder/excitation/mixed_excitation.h"

#include <algorithm>

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra {
namespace {

constexpr int kCentreTap = kBandFilterHalf - 1;

// How each generator takes the F0 contour of a whole utterance.
void GiveContour(CosineExcitationCore* generator, const std::vector<float>& f0) {
  generator->SetF0List(f0.data(), f0.size());
}
void GiveContour(PulsesExcitation* generator, const std::vector<float>& f0) {
  generator->SetUtterance(f0.data(), f0.size());
}

// Each generator's step to its next frame; the cosine core steps by the bookkeeping of the way
// it is fed.
void GenerateNextFrame(CosineExcitationCore* generator, float* pulse, float* noise) {
  if (generator->list_mode()) {
    generator->GenerateNextFromList(pulse, noise);
  } else {
    generator->GenerateNext(pulse, noise);
  }
}
void GenerateNextFrame(PulsesExcitation* generator, float* pulse, float* noise) {
  generator->GenerateNext(pulse, noise);
}

}  // namespace

void SymmetricFir33(std::vector<float>* history, const float* x, int n, const float* taps,
                    float* out) {
  constexpr int kKept = kBandFilterLength;
  if (history->size() < static_cast<size_t>(kKept + n)) history->resize(kKept + n, 0);
  float* buffer = history->data();
  std::copy(x, x + n, buffer + kKept);
  for (int j = 0; j < n; ++j) {
    const float* w = buffer + j + 1;
    float sum = taps[kCentreTap] * w[kCentreTap];
    for (int k = 1; k < kCentreTap; ++k) sum += taps[k] * (w[k] + w[2 * kCentreTap - k]);
    out[j] = sum;
  }
  std::copy(buffer + n, buffer + n + kKept, buffer);
}

template <typename Generator>
bool MixedExcitation<Generator>::Initialize() {
  if (!bands_.Initialize()) return false;
  int band_count = 0;
  bank_ = BandFilterBank(sample_rate_, &band_count);
  if (bank_ == nullptr || band_count != bands_.num_bands()) {
    FENRA_LOG_ERROR("Unsupported sample rate for embedded excitation: %d Hz!", sample_rate_);
    return false;
  }
  buffer_length_ = frame_period_ + kBandFilterLength;
  generator_ = std::make_unique<Generator>(sample_rate_, buffer_length_, frame_period_);
  voiced_state_.assign(kBandFilterLength + frame_period_, 0);
  unvoiced_state_.assign(kBandFilterLength + frame_period_, 0);
  for (std::vector<float>* buffer : {&pulses_, &noise_, &filtered_pulses_, &filtered_noise_}) {
    buffer->assign(buffer_length_, 0);
  }
  strengths_.assign(band_count, 0);
  voiced_taps_.assign(kBandFilterHalf, 0);
  unvoiced_taps_.assign(kBandFilterHalf, 0);
  initialized_ = true;
  return true;
}

template <typename Generator>
void MixedExcitation<Generator>::StartUtterance() {
  for (std::vector<float>* buffer :
       {&pulses_, &noise_, &filtered_pulses_, &filtered_noise_, &voiced_state_, &unvoiced_state_}) {
    std::fill(buffer->begin(), buffer->end(), 0.0f);
  }
  first_frame_ = true;
}

template <typename Generator>
bool MixedExcitation<Generator>::GenerateFrame(const float* ap, float* out) {
  if (!initialized_ || !has_f0_) {
    FENRA_LOG_ERROR("Embedded excitation has not been initialized or no utterance set");
    return false;
  }
  BandNoiseWeight(ap, strengths_.size(), strengths_are_linear_, &strengths_);
  std::fill(voiced_taps_.begin(), voiced_taps_.end(), 0.0f);
  std::fill(unvoiced_taps_.begin(), unvoiced_taps_.end(), 0.0f);
  for (size_t b = 0; b < strengths_.size(); ++b) {
    for (int j = 0; j < kBandFilterHalf; ++j) {
      voiced_taps_[j] += bank_[b][j] * (1 - strengths_[b]);
      unvoiced_taps_[j] += bank_[b][j] * strengths_[b];
    }
  }

  if (first_frame_) {
    generator_->GenerateFirst(pulses_.data(), noise_.data());
  } else {
    GenerateNextFrame(generator_.get(), pulses_.data(), noise_.data());
  }
  SymmetricFir33(&voiced_state_, pulses_.data(), frame_period_, voiced_taps_.data(),
                 filtered_pulses_.data());
  SymmetricFir33(&unvoiced_state_, noise_.data(), frame_period_, unvoiced_taps_.data(),
                 filtered_noise_.data());

  float* accumulation = generator_->accumulation();
  for (int i = 0; i < buffer_length_; ++i) {
    accumulation[i] += filtered_noise_[i] + filtered_pulses_[i];
  }
  std::copy(accumulation, accumulation + frame_period_, out);
  generator_->Shift(frame_period_);
  first_frame_ = false;
  return true;
}

template class MixedExcitation<CosineExcitationCore>;
template class MixedExcitation<PulsesExcitation>;

bool EmbeddedMixedExcitation::Create(int sample_rate, int frame_period) {
  frame_counter_ = 0;
  excitation_ = std::make_unique<MixedExcitation<CosineExcitationCore>>(sample_rate, frame_period);
  if (!excitation_->Initialize()) {
    FENRA_LOG_ERROR("Failed to initialize mixed excitation");
    return false;
  }
  return true;
}

int EmbeddedMixedExcitation::preroll_size() const {
  const int p = excitation_->frame_period();
  const int ring_size = (excitation_->buffer_length() + p - 1) / p + 2;
  return ring_size + 1;
}

bool EmbeddedMixedExcitation::StartUtterance(int frame_count, const std::vector<float>& f0,
                                             bool linear, const float* ap, float* out) {
  excitation_->StartUtterance();
  CosineExcitationCore& core = excitation_->generator();
  core.StartUtterance(frame_count);
  excitation_->set_has_f0(frame_count > 0);
  excitation_->set_strengths_are_linear(linear);
  frame_counter_ = 0;
  const int last = preroll_size() - 1;
  // The size is checked before any value is pushed: a shorter buffer would be read past its end.
  // A failed start leaves the utterance unusable either way.
  if (static_cast<int>(f0.size()) != last + 1) {
    FENRA_LOG_ERROR("Invalid size of F0 excitation buffer: %d <-> %d",
                    static_cast<int>(f0.size()) - 1, last);
    return false;
  }
  for (int i = 0; i <= last; ++i) core.PushF0(f0[i]);
  const bool generated = excitation_->GenerateFrame(ap, out);
  core.PushF0(f0[last]);
  if (!generated) {
    FENRA_LOG_ERROR("Failed to generate first frame of excitation");
    return false;
  }
  ++frame_counter_;
  return true;
}

bool EmbeddedMixedExcitation::NextFrame(float next_f0, const float* ap, float* out) {
  const bool generated = excitation_->GenerateFrame(ap, out);
  excitation_->generator().PushF0(next_f0);
  if (!generated) {
    FENRA_LOG_ERROR("Failed to generate frame #%d of excitation", frame_counter_);
    return false;
  }
  ++frame_counter_;
  return true;
}

template <typename Generator>
bool ContourMixedExcitation<Generator>::Initialize(int sample_rate, int frame_period) {
  frame_counter_ = 0;
  excitation_ = std::make_unique<MixedExcitation<Generator>>(sample_rate, frame_period);
  if (!excitation_->Initialize()) {
    FENRA_LOG_ERROR("Failed to initialize mixed excitation");
    return false;
  }
  return true;
}

template <typename Generator>
bool ContourMixedExcitation<Generator>::FirstFrame(const std::vector<float>& f0, const float* ap,
                                                   float* out) {
  excitation_->StartUtterance();
  GiveContour(&excitation_->generator(), f0);
  excitation_->set_has_f0(!f0.empty());
  // Each utterance's rows start at 0. Initialize also clears the counter, and every synthesis
  // initialises a fresh excitation for its one utterance, so this changes nothing there; it keeps
  // a second utterance on the same excitation from reading its rows from the previous one's
  // count, past their end.
  frame_counter_ = 0;
  return NextFrame(ap, out);
}

// A failed frame has logged its reason; the synthesis goes on with the previous samples.
template <typename Generator>
bool ContourMixedExcitation<Generator>::NextFrame(const float* ap, float* out) {
  excitation_->GenerateFrame(ap, out);
  ++frame_counter_;
  return true;
}

template class ContourMixedExcitation<CosineExcitationCore>;
template class ContourMixedExcitation<PulsesExcitation>;

}  // namespace speech::fenra
