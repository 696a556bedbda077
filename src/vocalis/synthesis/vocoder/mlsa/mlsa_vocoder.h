// The source-filter back end of HMM synthesis. For every frame it takes one spectral vector (a
// mel-cepstrum, or the LSP vector of a generalized mel-cepstrum) and one frame period of
// excitation, and writes one frame of 16-bit samples:
//
//   MlsaVocoder vocoder;
//   vocoder.Initialize(settings, order, 16000, 80, 0, true);
//   vocoder.PrepareFirstFrame(settings, frames[0], order);
//   for (...) vocoder.Synthesize(settings, frames[i], order, samples, &count, excitation, true);
//
// Mel-cepstra pass the MLSA filter, or the warped lattice when the settings ask for it;
// generalized cepstra pass a cascade of all-pole stages. Coefficients move linearly across each
// frame. An optional equaliser and the output stage follow.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vocalis/synthesis/dsp/dynamic_range_compression.h"
#include "vocalis/synthesis/dsp/low_shelf_equalizer.h"
#include "vocalis/synthesis/vocoder/mlsa/spectral_math.h"
#include "vocalis/synthesis/vocoder/mlsa/warped_lattice_filter.h"

namespace speech::fenra {

// The settings of a synthesis that the vocoder reads, named as in the synthesis control
// parameters that fill them.
struct MlsaSettings {
  float alpha = 0.42f;           // All-pass warping factor.
  float gamma = 0;               // -1 / stage count, or 0.
  float postfilter_coef = 0.4f;  // Postfilter beta.
  bool mcep_wlf = false;         // Filter mel-cepstra through the warped lattice.
  int wlf_filter_order = 40;
  int wlf_conversion_fft_order = 256;
  float output_gain = 1;
  bool apply_low_shelf_equalizer = false;
  std::string dynamic_range_compression_type = "non";
  bool fast_lsp2lpc = true;  // Convert LSPs in fixed point.
  int num_pf_iter = 2;       // Passes of the LSP postfilter.
};

// A per-frame emphasis of the higher mel-cepstral coefficients, driven by a control track.
class CepstralTransform {
 public:
  struct Options {
    bool use_matrix = false;  // Pass the change through a high-pass matrix.
    bool use_offset = false;  // Scale around a de-emphasis cepstrum.
    float factor = 0;         // k: coefficient i is scaled by exp(x * k * i).
  };

  // The highest order that the de-emphasis cepstrum and the high-pass matrix cover.
  static constexpr int kTableOrder = 39;

  // Starts at the track's first row. With the matrix or the offset, orders above kTableOrder are
  // refused, after an ERROR line, as those tables do not reach them.
  bool Initialize(const Options& options, std::vector<std::vector<float>> control_track, int order);

  // The frame whose transform Apply performs next; the caller moves it on.
  void set_frame_index(int index) { frame_index_ = index; }

  // Scales v[1..m] for the current frame. Beyond the end of the track it does nothing.
  void Apply(float* v, int m);

  // Entry i of the de-emphasis cepstrum, and row i, column j of the high-pass matrix, for i and j
  // from 0 to kTableOrder.
  static float Offset(int i);
  static float HighPass(int i, int j);

 private:
  Options options_;
  std::vector<std::vector<float>> control_track_;
  std::vector<float> before_;   // v[0..m] before the change, which the matrix takes.
  std::vector<float> weights_;  // exp(x k j) of the current frame.
  int frame_index_ = 0;
  float history_[2] = {0, 0};
};

class MlsaVocoder {
 public:
  // The settings' compressor and equaliser are set up for the rate; `stages` is 0 for
  // mel-cepstra. False, after an ERROR line, when either fails or when an LSP spectrum comes
  // without stages.
  bool Initialize(const MlsaSettings& settings, int order, int sample_rate, int frame_period,
                  int stages, bool mel_cepstral);

  // Called once with the first frame's spectrum, before the first Synthesize.
  bool PrepareFirstFrame(const MlsaSettings& settings, const float* spectrum, int m);

  // Filters one frame period of excitation into output[*counter ...], advancing the counter.
  // Without `apply_gain` the excitation enters the MLSA filter unscaled.
  bool Synthesize(const MlsaSettings& settings, const float* spectrum, int m, int16_t* output,
                  int* counter, const float* excitation, bool apply_gain);

  // The same, writing from the start of `output`.
  struct FrameBuffers {
    int16_t* output;
    const float* excitation;
    bool apply_gain;
  };
  bool Synthesize(const MlsaSettings& settings, const float* spectrum, int m,
                  const FrameBuffers& buffers);

  // Applies the installed cepstral transform to v[1..m]; without one it does nothing.
  void ApplySpectralTransform(int m, float* v);

  // Installs the emphasis of the mel-cepstra, or removes it with null.
  void set_cepstral_transform(std::unique_ptr<CepstralTransform> transform) {
    cepstral_transform_ = std::move(transform);
  }
  CepstralTransform* cepstral_transform() { return cepstral_transform_.get(); }

  bool uses_warped_lattice() const { return use_warped_lattice_; }
  LspToLpc& lsp_converter() { return lsp_to_lpc_; }

 private:
  bool TargetCoefficients(const MlsaSettings& settings, const float* spectrum, int m, bool first,
                          float* out);
  void PlaceViews(int m);
  float OutputSample(const MlsaSettings& settings, float x);
  bool SynthesizeFilter(const MlsaSettings& settings, const float* spectrum, int m, int16_t* output,
                        int* counter, const float* excitation, bool apply_gain);
  bool SynthesizeLattice(const MlsaSettings& settings, const float* spectrum, int m,
                         int16_t* output, int* counter, const float* excitation, bool apply_gain);

  int frame_period_ = 0;
  int order_ = 0;
  int stages_ = 0;
  float gamma_ = 0;
  bool use_mglsa_ = false;
  bool use_warped_lattice_ = false;
  bool prepared_ = false;

  // One zero-filled area, cut into c (current), cc (target), cinc (step) and the delays.
  std::vector<float> area_;
  float* c_ = nullptr;
  float* cc_ = nullptr;
  float* cinc_ = nullptr;
  float* delays_ = nullptr;
  std::vector<float> lsp_;  // A frame's LSPs while they are repaired and sharpened.

  SpectralScratch scratch_;
  LspToLpc lsp_to_lpc_;
  std::unique_ptr<CepstralTransform> cepstral_transform_;
  WarpedLatticeFilter lattice_;
  LowShelfEqualizer equalizer_;
  DynamicRangeCompressor compressor_;
};

}  // namespace speech::fenra
