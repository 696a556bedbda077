#include "vocalis/synthesis/vocoder/mlsa/mlsa_vocoder.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/numeric.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/framework/log/require.h"
#include "vocalis/synthesis/vocoder/mlsa/mlsa_filters.h"

namespace speech::fenra {
namespace {

// The coefficients step once per sample.
constexpr int kInterpolationPeriod = 1;

// Fixed-point LSP conversion loses too much for static orders from this one up.
constexpr int kHighestFixedPointStaticOrder = 35;

// The LSP repair keeps gaps of at least this fraction of pi / order.
constexpr float kLspSpacing = 0.0001f;

}  // namespace

// The de-emphasis cepstrum: its first four entries and its last are fixed; those between fall
// geometrically from the fourth to the last, as the cepstrum of a smooth tilt does.
float CepstralTransform::Offset(int i) {
  static const std::vector<float> table = [] {
    std::vector<float> offset(kTableOrder + 1);
    const float head[] = {-1.1891177f, -1.3248258f, -0.3211548f, -0.2716258f};
    std::copy(std::begin(head), std::end(head), offset.begin());
    const double first = head[3];
    const double last = -0.00037853065;
    for (int k = 4; k < kTableOrder; ++k) {
      offset[k] = static_cast<float>(first * std::pow(last / first, (k - 3.0) / (kTableOrder - 3)));
    }
    offset[kTableOrder] = static_cast<float>(last);
    return offset;
  }();
  return table[i];
}

// The high-pass matrix is the identity less a Gaussian smoothing across the coefficients, of
// height 1 - 0.92409003 and falling to 0.07449 at the neighbours.
float CepstralTransform::HighPass(int i, int j) {
  static const std::vector<float> table = [] {
    constexpr int kSize = kTableOrder + 1;
    const double height = 1 - 0.92409003;
    const double fall = std::log(height / 0.07449);
    std::vector<float> matrix(kSize * kSize);
    for (int r = 0; r < kSize; ++r) {
      for (int s = 0; s < kSize; ++s) {
        const double smoothing = height * std::exp(-fall * (r - s) * (r - s));
        matrix[r * kSize + s] = static_cast<float>((r == s ? 1 : 0) - smoothing);
      }
    }
    return matrix;
  }();
  return table[i * (kTableOrder + 1) + j];
}

bool CepstralTransform::Initialize(const Options& options,
                                   std::vector<std::vector<float>> control_track, int order) {
  if ((options.use_matrix || options.use_offset) && order > kTableOrder) {
    FENRA_LOG_ERROR(
        "The cepstral transform's de-emphasis and high-pass tables reach order %d, not %d: turn "
        "off mcep_do_deemphasis and apply_mcep_hp_filter",
        kTableOrder, order);
    return false;
  }
  options_ = options;
  control_track_ = std::move(control_track);
  frame_index_ = 0;
  history_[0] = history_[1] = 0;
  return true;
}

void CepstralTransform::Apply(float* v, int m) {
  if (frame_index_ + 1 >= static_cast<int>(control_track_.size())) return;
  const std::vector<float>& row = control_track_[frame_index_ + 1];
  // An empty row has no control value to read; it counts as 0 rather than reading past it.
  const float next = row.empty() ? 0 : row[0];
  // The control value is smoothed over the two frames before.
  const float x = 0.7f * history_[1] + 0.15f * history_[0] + 0.15f * next;
  history_[0] = history_[1];
  history_[1] = next;
  if (v == nullptr) return;
  // The tables stop at their order; Initialize refused a higher one where they are used.
  if ((options_.use_matrix || options_.use_offset) && m > kTableOrder) m = kTableOrder;
  if (options_.use_offset) {
    for (int i = 1; i <= m; ++i) v[i] += Offset(i);
  }
  if (options_.use_matrix) {
    // Each coefficient changes by the matrix applied to the change of the whole vector, taken
    // from the values before any of them changed.
    before_.assign(v, v + m + 1);
    weights_.resize(m + 1);
    for (int j = 1; j <= m; ++j) weights_[j] = std::exp(x * options_.factor * j);
    for (int i = 1; i <= m; ++i) {
      float change = 0;
      for (int j = 1; j <= m; ++j) change += HighPass(i, j) * (weights_[j] - 1) * before_[j];
      v[i] += change;
    }
  } else {
    for (int i = 1; i <= m; ++i) v[i] *= std::exp(x * options_.factor * i);
  }
  if (options_.use_offset) {
    for (int i = 1; i <= m; ++i) v[i] -= Offset(i);
  }
}

bool MlsaVocoder::Initialize(const MlsaSettings& settings, int order, int sample_rate,
                             int frame_period, int stages, bool mel_cepstral) {
  if (stages == 0 && !mel_cepstral) {
    FENRA_LOG_ERROR("An LSP spectrum needs a generalized filter of at least one stage");
    return false;
  }
  frame_period_ = frame_period;
  order_ = order;
  stages_ = stages;
  gamma_ = settings.gamma;
  use_mglsa_ = stages != 0;
  use_warped_lattice_ = settings.mcep_wlf && !use_mglsa_;
  prepared_ = false;
  if (use_mglsa_) {
    area_.assign(stages * (order + 1) + 3 * order + 3, 0);
  } else {
    area_.assign(3 * (order + 1) + MlsaDelayCount(order, kPadeOrder), 0);
    if (use_warped_lattice_) {
      lattice_.Setup(settings.wlf_filter_order, settings.wlf_conversion_fft_order);
    }
  }

  if (use_mglsa_) {
    bool fixed_point = settings.fast_lsp2lpc;
    const int static_order = (order + 1) / 3;
    if (fixed_point && static_order > kHighestFixedPointStaticOrder) {
      FENRA_LOG_WARNING(
          "Fixed point LSP conversion cannot be used for static order of %d. Switching to "
          "floating point.",
          static_order);
      fixed_point = false;
    }
    lsp_to_lpc_.set_fixed_point(fixed_point);
  }

  if (!equalizer_.Initialize(sample_rate)) {
    FENRA_LOG_ERROR("error during equalizer initialization: sampling rate = %d", sample_rate);
    return false;
  }
  if (!compressor_.Initialize(settings.dynamic_range_compression_type, settings.output_gain,
                              sample_rate)) {
    FENRA_LOG_ERROR(
        "error during compressor initialization: algorithm = `%s`, gain = %f, sampling rate = %d",
        settings.dynamic_range_compression_type.c_str(), settings.output_gain, sample_rate);
    return false;
  }
  return true;
}

void MlsaVocoder::PlaceViews(int m) {
  c_ = area_.data();
  cc_ = c_ + m + 1;
  cinc_ = cc_ + m + 1;
  delays_ = cinc_ + m + 1;
}

// The frame's spectrum is transformed, repaired and sharpened in a copy, so that the caller's
// frame stays as it was generated.
bool MlsaVocoder::TargetCoefficients(const MlsaSettings& settings, const float* spectrum, int m,
                                     bool first, float* out) {
  if (!use_mglsa_) {
    std::copy(spectrum, spectrum + m + 1, out);
    ApplySpectralTransform(m, out);
    McToB(out, out, m, settings.alpha);
    // A refused postfilter has logged its reason and left the coefficients as they were.
    MelCepstrumPostfilter(out, settings.postfilter_coef, settings.alpha, m, &scratch_);
    return true;
  }
  lsp_.assign(spectrum, spectrum + m + 1);
  LspStabilize(lsp_.data() + 1, m, kLspSpacing);
  if (!LspPostfilter(lsp_.data(), lsp_.data(), settings.postfilter_coef, settings.num_pf_iter, m)) {
    FENRA_LOG_ERROR("Failed to perform LSP postfiltering.");
    return false;
  }
  LspToMgc(lsp_.data(), out, m, gamma_, stages_, &lsp_to_lpc_);
  ApplySpectralTransform(m, out);
  McToB(out, out, m, settings.alpha);
  GainNormalize(out, out, m, gamma_);
  if (first || gamma_ != 1) {
    for (int i = 1; i <= m; ++i) out[i] *= gamma_;
  }
  return true;
}

void MlsaVocoder::ApplySpectralTransform(int m, float* v) {
  if (cepstral_transform_ != nullptr) cepstral_transform_->Apply(v, m);
}

bool MlsaVocoder::PrepareFirstFrame(const MlsaSettings& settings, const float* spectrum, int m) {
  // The work area was sized for the order given at initialisation; a higher one would overrun it.
  REQUIRE_LE(m, order_);
  if (!prepared_) {
    PlaceViews(m);
    prepared_ = true;
  }
  if (!TargetCoefficients(settings, spectrum, m, true, c_)) return false;
  if (use_warped_lattice_) {
    lattice_.state().gain = lattice_.Convert(c_, m);
    std::copy(lattice_.next_reflection(), lattice_.next_reflection() + lattice_.order(),
              lattice_.state().current_reflection.begin());
  }
  return true;
}

float MlsaVocoder::OutputSample(const MlsaSettings& settings, float x) {
  if (settings.apply_low_shelf_equalizer) x = equalizer_.Process(x);
  return compressor_.Process(x);
}

bool MlsaVocoder::Synthesize(const MlsaSettings& settings, const float* spectrum, int m,
                             int16_t* output, int* counter, const float* excitation,
                             bool apply_gain) {
  // Before the first frame the coefficient views are not placed, and a higher order than the
  // initialisation's would overrun the work area: both are refused rather than written through.
  REQUIRE_AS(prepared_, "PrepareFirstFrame(params, spectrum, m)");
  REQUIRE_LE(m, order_);
  if (use_warped_lattice_) {
    return SynthesizeLattice(settings, spectrum, m, output, counter, excitation, apply_gain);
  }
  return SynthesizeFilter(settings, spectrum, m, output, counter, excitation, apply_gain);
}

bool MlsaVocoder::Synthesize(const MlsaSettings& settings, const float* spectrum, int m,
                             const FrameBuffers& buffers) {
  int counter = 0;
  return Synthesize(settings, spectrum, m, buffers.output, &counter, buffers.excitation,
                    buffers.apply_gain);
}

bool MlsaVocoder::SynthesizeFilter(const MlsaSettings& settings, const float* spectrum, int m,
                                   int16_t* output, int* counter, const float* excitation,
                                   bool apply_gain) {
  if (!TargetCoefficients(settings, spectrum, m, false, cc_)) return false;
  const float step = static_cast<float>(kInterpolationPeriod) / frame_period_;
  for (int i = 0; i <= m; ++i) cinc_[i] = (cc_[i] - c_[i]) * step;
  int countdown = (kInterpolationPeriod + 1) / 2;
  for (int n = 0; n < frame_period_; ++n) {
    float x = excitation[n];
    if (use_mglsa_) {
      x *= settings.output_gain * c_[0];
      for (int s = 0; s < stages_; ++s) {
        x = MglsaStage(x, c_, m, settings.alpha, delays_ + s * (m + 1));
      }
    } else {
      if (x != 0 && apply_gain) x = x * settings.output_gain * std::exp(c_[0]);
      x = MlsaFilter(x, c_, m, settings.alpha, kPadeOrder, delays_);
    }
    // The output stage keeps samples within 16 bits; the saturating cast truncates toward zero
    // as a plain conversion would, and gives 0 for a NaN, whose conversion is undefined.
    output[(*counter)++] = base::SaturatingCast<int16_t>(OutputSample(settings, x));
    if (--countdown == 0) {
      for (int i = 0; i <= m; ++i) c_[i] += cinc_[i];
      countdown = kInterpolationPeriod;
    }
  }
  std::copy(cc_, cc_ + m + 1, c_);
  return true;
}

bool MlsaVocoder::SynthesizeLattice(const MlsaSettings& settings, const float* spectrum, int m,
                                    int16_t* output, int* counter, const float* excitation,
                                    bool apply_gain) {
  std::copy(spectrum, spectrum + m + 1, cc_);
  MelCepstrumPostfilter(cc_, settings.postfilter_coef, settings.alpha, m, &scratch_);
  float target_gain = lattice_.Convert(cc_, m);
  if (apply_gain) target_gain *= settings.output_gain;

  const int n = lattice_.order();
  const float step = static_cast<float>(kInterpolationPeriod) / frame_period_;
  std::vector<float>& k = lattice_.state().current_reflection;
  std::vector<float>& k_step = lattice_.state().increments;
  const float* k_next = lattice_.next_reflection();
  for (int i = 0; i < n; ++i) k_step[i] = (k_next[i] - k[i]) * step;
  const float gain_step = (target_gain - lattice_.state().gain) * step;
  float gain = lattice_.state().gain;
  for (int s = 0; s < frame_period_; ++s) {
    const float y = lattice_.Step(excitation[s] * gain, k.data(), settings.alpha);
    output[(*counter)++] = base::SaturatingCast<int16_t>(OutputSample(settings, y));
    for (int i = 0; i < n; ++i) k[i] += k_step[i];
    gain += gain_step;
  }
  std::copy(cc_, cc_ + m + 1, c_);
  std::copy(k_next, k_next + n, k.begin());
  lattice_.state().gain = target_gain;
  return true;
}

}  // namespace speech::fenra
