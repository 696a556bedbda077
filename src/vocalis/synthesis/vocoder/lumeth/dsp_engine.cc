#include "vocalis/synthesis/vocoder/lumeth/dsp_engine.h"

#include <algorithm>
#include <cmath>

#include "vocalis/framework/log/require.h"
#include "vocalis/synthesis/dsp/pi.h"

namespace speech::fenra {
namespace {

constexpr float kPhaseUnitsPerTurn = 2048;
constexpr float kHalfTurn = 1024;

// Every harmonic above the fundamental is raised by this much, less its noise modulation.
constexpr float kHarmonicGain = 1.5f;

// Voiced frames whose harmonic counts differ by more than this fraction are not matched.
constexpr float kLargestMatchedChange = 0.3f;

constexpr float kMaxHarmonicsPerHz = 0.02f;

// The amplitude of harmonic j over n = 1..T (a[n - 1]), linear between the list's anchors: the
// end frames, and for three frames the middle one at d = T/2; for more, the frames at a quarter, a
// half and three quarters of the list at e = d/2, d + 1 and d + e, so that the first half runs from
// the left frame over d + 1 samples and the second half starts from the middle frame.
void AmplitudeTrack(int t0, const DspEngine::FrameList& frames, int j, float* a) {
  const int count = frames.size();
  struct Anchor {
    int n;
    float value;
  };
  Anchor anchors[5];
  int anchor_count = 0;
  anchors[anchor_count++] = {0, frames.front()->amplitudes[j]};
  const int half = t0 / 2;
  if (count == 3) {
    anchors[anchor_count++] = {half, frames[1]->amplitudes[j]};
  } else if (count >= 4) {
    const int quarter = half / 2;
    anchors[anchor_count++] = {quarter, frames[count / 4]->amplitudes[j]};
    anchors[anchor_count++] = {half + 1, frames[count / 2]->amplitudes[j]};
    anchors[anchor_count++] = {half + quarter, frames[3 * count / 4]->amplitudes[j]};
  }
  anchors[anchor_count++] = {t0, frames.back()->amplitudes[j]};
  // In periods of under four samples the middle anchor would pass the next one; it is held back,
  // so that the track still ends on the right frame.
  for (int i = anchor_count - 2; i >= 0; --i) {
    anchors[i].n = std::min(anchors[i].n, anchors[i + 1].n);
  }
  for (int segment = 0; segment + 1 < anchor_count; ++segment) {
    const Anchor& from = anchors[segment];
    const Anchor& to = anchors[segment + 1];
    if (to.n <= from.n) continue;
    const float slope = (to.value - from.value) / (to.n - from.n);
    for (int n = from.n + 1; n <= to.n; ++n) a[n - 1] = from.value + slope * (n - from.n);
  }
}

}  // namespace

bool RandomPhasePulseGenerator::Initialize(float sample_rate, float phase_dispersion,
                                           FastMathFunctions<float>* math) {
  const int max_number_of_harmonics = static_cast<int>(std::ceil(kMaxHarmonicsPerHz * sample_rate));
  REQUIRE(max_number_of_harmonics > 0);
  REQUIRE_COMPARISON(std::fabs(phase_dispersion), "fabs(phase_dispersion)", <=, 1.0f,
                     "static_cast<T>(1.0)");
  random_phase_pulse_.resize(max_number_of_harmonics);
  random_phase_pulse_[0] = 0;
  for (int i = 1; i < max_number_of_harmonics; ++i) {
    random_phase_pulse_[i] = 2560 + phase_dispersion * kHalfTurn * math->UniformRandom();
  }
  return true;
}

bool RandomPhasePulseGenerator::GeneratePulse(std::vector<float>* phases) const {
  REQUIRE(phases->size() <= random_phase_pulse_.size());
  std::copy(random_phase_pulse_.begin(), random_phase_pulse_.begin() + phases->size(),
            phases->begin());
  return true;
}

bool DspEngine::Initialize() {
  modulation_factor_ = 0.5f;
  for (int i = 0; i < 2048; ++i) cosine_[i] = static_cast<float>(std::cos(2 * kPi * i / 2048));
  scratch_.reserve(4096);
  amplitude_.reserve(4096);
  return true;
}

bool DspEngine::set_modulation_factor(float value) {
  REQUIRE_AS((value >= 0.0f) & (value <= 1.0f),
             "(value >= static_cast<T>(0.0)) & (value <= static_cast<T>(1.0))");
  modulation_factor_ = value;
  return true;
}

bool DspEngine::SynthesizePeriod(int t0, const FrameList& frames, std::vector<float>* waveform) {
  const SpeechFrame& left = *frames.front();
  const SpeechFrame& right = *frames.back();
  const int n = frames.size();
  const int h = n / 2;
  if (!left.voiced() && !right.voiced()) {
    REQUIRE_EQ(left.num_sinusoids, right.num_sinusoids);
    REQUIRE_AS(SynthesizeMatched(t0, frames, left.num_sinusoids - 1, waveform),
               "SynthesizeMatched( t0, frames, left.num_sinusoids - 1, waveform)");
    return true;
  }
  if (!left.voiced()) {
    // Onset: the noise fades out over the period while the voice fades in at its end.
    SpeechFrame fadeout;
    REQUIRE_AS(ConstructFadeOutFrame(left, &fadeout), "ConstructFadeOutFrame(left, &fadeout)");
    FrameList fadeout_frames = frames;
    std::fill(fadeout_frames.begin() + h, fadeout_frames.end(), &fadeout);
    REQUIRE_AS(SynthesizeMatched(t0, fadeout_frames, left.num_sinusoids - 1, waveform),
               "SynthesizeMatched( t0, fadeout_frames, left.num_sinusoids - 1, waveform)");
    const HarmonicRange birth = {0, right.num_sinusoids - 1};
    REQUIRE(SynthesizeBirth(t0, right, birth, waveform));
    return true;
  }
  if (!right.voiced()) {
    SpeechFrame fadeout;
    REQUIRE_AS(ConstructFadeOutFrame(right, &fadeout), "ConstructFadeOutFrame(right, &fadeout)");
    FrameList fadeout_frames = frames;
    std::fill(fadeout_frames.begin(), fadeout_frames.begin() + h, &fadeout);
    REQUIRE_AS(SynthesizeMatched(t0, fadeout_frames, right.num_sinusoids - 1, waveform),
               "SynthesizeMatched( t0, fadeout_frames, right.num_sinusoids - 1, waveform)");
    const HarmonicRange death = {0, left.num_sinusoids - 1};
    REQUIRE(SynthesizeDeath(t0, left, death, waveform));
    return true;
  }
  REQUIRE(SynthesizeVoiced(t0, frames, waveform));
  return true;
}

bool DspEngine::SynthesizeVoiced(int t0, const FrameList& frames, std::vector<float>* waveform) {
  const SpeechFrame& left = *frames.front();
  const SpeechFrame& right = *frames.back();
  const int nl = left.num_sinusoids;
  const int nr = right.num_sinusoids;
  int matched = -1;
  HarmonicRange death = {-1, -1};
  HarmonicRange birth = {-1, -1};
  if (static_cast<float>(std::abs(nr - nl)) / nr <= kLargestMatchedChange) {
    matched = std::min(nl, nr) - 1;
    if (nr < nl) death = {nr, nl - 1};
    if (nl < nr) birth = {nl, nr - 1};
  } else {
    death = {0, nl - 1};
    birth = {0, nr - 1};
  }
  REQUIRE(SynthesizeMatched(t0, frames, matched, waveform));
  if (death.start >= 0) REQUIRE(SynthesizeDeath(t0, left, death, waveform));
  if (birth.start >= 0) REQUIRE(SynthesizeBirth(t0, right, birth, waveform));
  return true;
}

bool DspEngine::SynthesizeMatched(int t0, const FrameList& frames, int matched,
                                  std::vector<float>* waveform) {
  REQUIRE(SynthesizeMatched_Ref(t0, frames, matched, waveform));
  return true;
}

// Adds one harmonic for the samples k in [first, end), whose time is n = k + 1 and whose phase
// is base + m (linear + quadratic m) with m = n - offset.
void DspEngine::AddHarmonic(Kind kind, const Harmonic& h, int first, int end,
                            const float* amplitude, float* modulation, float* out) {
  // First the table index of every sample, in a loop that the compiler can vectorise; then the
  // look-ups. m, the time after the offset, counts in floats, which are exact up to 2^24.
  const float base = h.base;
  const float linear = h.linear;
  const float quadratic = h.quadratic;
  const float m0 = static_cast<float>(first + 1) - h.offset;
  int32_t* __restrict index = index_.data();
  for (int k = first; k < end; ++k) {
    const float m = m0 + static_cast<float>(k - first);
    index[k] = static_cast<int32_t>(base + m * (linear + quadratic * m)) & 2047;
  }
  const float* __restrict table = cosine_;
  const float* __restrict a = amplitude;
  float* __restrict o = out;
  float* __restrict mod = modulation;
  switch (kind) {
    case Kind::kFundamental:
      for (int k = first; k < end; ++k) {
        const float c = table[index[k]];
        mod[k] = modulation_factor_ * (1 - c);
        o[k] += a[k] * c;
      }
      break;
    case Kind::kPeriodic:
      // The general formula with no aperiodicity, rounded as it rounds: the gain multiplies the
      // harmonic's value, not its amplitude.
      for (int k = first; k < end; ++k) o[k] += a[k] * table[index[k]] * kHarmonicGain;
      break;
    case Kind::kAperiodic: {
      const float aperiodicity = h.aperiodicity;
      const float step = h.aperiodicity_step;
      for (int k = first; k < end; ++k) {
        const float ap = aperiodicity + step * static_cast<float>(k + 1);
        o[k] += a[k] * table[index[k]] * (kHarmonicGain - ap * mod[k]);
      }
      break;
    }
  }
}

bool DspEngine::SynthesizeMatched_Ref(int t0, const FrameList& frames, int matched,
                                      std::vector<float>* waveform) {
  waveform->assign(t0, 0);
  if (matched == -1) return true;
  const SpeechFrame& left = *frames.front();
  const SpeechFrame& right = *frames.back();
  REQUIRE(left.Sanity());
  REQUIRE(right.Sanity());
  REQUIRE(InRange(matched, left));
  REQUIRE(InRange(matched, right));
  // The inner frames of the list are read up to harmonic `matched` too, and may hold fewer
  // harmonics than the ends: such a list is refused rather than read past its frames' amplitudes.
  for (const SpeechFrame* frame : frames) REQUIRE_LT(matched, frame->amplitudes.size());

  const float t = static_cast<float>(t0);
  const float half = t / 2;
  const float inverse_square = 1 / (t * t);
  float* out = waveform->data();
  index_.resize(t0);
  amplitude_.resize(t0);
  float* amplitude = amplitude_.data();

  // The fundamental's phase drives the noise modulation of the others.
  modulation_.assign(t0, 0);
  float* modulation = modulation_.data();

  for (int j = 0; j <= matched; ++j) {
    const float wl = left.frequencies[j];
    const float wr = right.frequencies[j];
    const float pl = left.phases[j];
    const float pr = right.phases[j];
    // The right phase, moved by whole turns to where the mean frequency would bring the left.
    const float turns = std::round((pl + wl * half + wr * half - pr) / kPhaseUnitsPerTurn);
    const float pr_unwrapped = pr + kPhaseUnitsPerTurn * turns;
    const float p = (2 * pr_unwrapped - 2 * pl - 1.5f * wl * t - 0.5f * wr * t) * inverse_square;
    const float mid = (pl + pr_unwrapped) / 2 + (wl - wr) * t / 8;
    const float slope = 2 * (pr_unwrapped - pl) / t - (wl + wr) / 2;
    const float q = (1.5f * wr * t + 0.5f * wl * t - 2 * (pr_unwrapped - pl)) * inverse_square;

    AmplitudeTrack(t0, frames, j, amplitude);
    const float al = left.aperiodicities[j];
    const float ar = right.aperiodicities[j];
    const Kind kind =
        j == 0 ? Kind::kFundamental : (al == 0 && ar == 0 ? Kind::kPeriodic : Kind::kAperiodic);
    const Harmonic first_half = {pl, wl, p, 0, al, (ar - al) / t};
    const Harmonic second_half = {mid, slope, q, half, al, (ar - al) / t};
    const int split = t0 / 2;  // The samples with n <= T/2.
    AddHarmonic(kind, first_half, 0, split, amplitude, modulation, out);
    AddHarmonic(kind, second_half, split, t0, amplitude, modulation, out);
  }
  return true;
}

float DspEngine::HarmonicGain(const SpeechFrame& frame, int i) const {
  if (i == 0) return 1;
  return kHarmonicGain -
         (1 - Cosine(frame.phases[0])) * modulation_factor_ * frame.aperiodicities[i];
}

bool DspEngine::SynthesizeBirth(int t0, const SpeechFrame& right, const HarmonicRange& birth,
                                std::vector<float>* waveform) {
  REQUIRE(right.Sanity());
  REQUIRE(InRange(birth, right));
  REQUIRE(waveform->size() == t0);
  const int c = std::min(t0, right.t0);
  const int b = t0 - c;
  scratch_.assign(t0, 0);
  for (int i = std::max(birth.start, 0); i <= birth.end; ++i) {
    const float gain = HarmonicGain(right, i);
    const float frequency = right.frequencies[i];
    float phase = std::fmod(right.phases[i] - c * frequency, kPhaseUnitsPerTurn);
    for (int s = 0; s < c; ++s) {
      phase += frequency;
      scratch_[b + s] += right.amplitudes[i] * Cosine(phase) * gain;
    }
  }
  float* out = waveform->data();
  for (int s = 0; s < c; ++s) {
    out[b + s] += scratch_[b + s] * 0.5f * (1 - Cosine((s + 1) * kHalfTurn / c));
  }
  return true;
}

bool DspEngine::SynthesizeDeath(int t0, const SpeechFrame& left, const HarmonicRange& death,
                                std::vector<float>* waveform) {
  REQUIRE(left.Sanity());
  REQUIRE(InRange(death, left));
  REQUIRE(waveform->size() == t0);
  const int c = std::min(t0, left.t0);
  scratch_.assign(t0, 0);
  for (int i = std::max(death.start, 0); i <= death.end; ++i) {
    const float gain = HarmonicGain(left, i);
    const float frequency = left.frequencies[i];
    float phase = left.phases[i];
    for (int s = 0; s < c; ++s) {
      phase += frequency;
      scratch_[s] += left.amplitudes[i] * Cosine(phase) * gain;
    }
  }
  float* out = waveform->data();
  for (int s = 0; s < c; ++s) {
    out[s] += scratch_[s] * 0.5f * (1 - Cosine(kHalfTurn + (s + 1) * kHalfTurn / c));
  }
  return true;
}

bool DspEngine::ConstructFadeOutFrame(const SpeechFrame& frame, SpeechFrame* fadeout) {
  REQUIRE_COMPARISON(frame.num_sinusoids, "frame.num_sinusoids", ==, frame.phases.size(),
                     "frame.phases.size()");
  REQUIRE_COMPARISON(frame.num_sinusoids, "frame.num_sinusoids", ==, frame.amplitudes.size(),
                     "frame.amplitudes.size()");
  *fadeout = frame;
  for (int i = 0; i < fadeout->num_sinusoids; ++i) {
    fadeout->amplitudes[i] = 0;
    fadeout->phases[i] = kPhaseUnitsPerTurn + kHalfTurn * math_.UniformRandom();
  }
  return true;
}

}  // namespace speech::fenra
