// Mixed excitation: per frame, a pulse signal and a noise signal, each shaped by a 33-tap filter
// that mixes the fixed band filters by the frame's band aperiodicities, then summed. The
// generator (a CosineExcitationCore or a PulsesExcitation) supplies both signals; the filters
// delay the output by 16 samples.
//
// Three users share it. The embedded voices push each frame's F0 into the cosine core
// (EmbeddedMixedExcitation); the full HMM synthesizer gives a whole F0 contour at the first frame
// (CosineMixedExcitation and PulseMixedExcitation).
#pragma once

#include <memory>
#include <vector>

#include "vocalis/synthesis/dsp/ap_bands.h"
#include "vocalis/synthesis/vocoder/excitation/band_filters.h"
#include "vocalis/synthesis/vocoder/excitation/cosine_excitation_core.h"
#include "vocalis/synthesis/vocoder/excitation/pulses_excitation.h"

namespace speech::fenra {

// A filter of 33 symmetric taps, of which taps 0 and 32 are not applied, over a stream that
// arrives in blocks: out[j] is centred 16 samples before input j.
void SymmetricFir33(std::vector<float>* history, const float* x, int n, const float* taps,
                    float* out);

template <typename Generator>
class MixedExcitation {
 public:
  MixedExcitation(int sample_rate, int frame_period)
      : frame_period_(frame_period), sample_rate_(sample_rate), bands_(sample_rate) {}

  // False, after an ERROR line, for a rate without band layout or filter bank.
  bool Initialize();

  // Clears the buffers and the filter histories for a new utterance.
  void StartUtterance();

  // Whether the generator has been given the utterance's F0.
  void set_has_f0(bool has_f0) { has_f0_ = has_f0; }
  void set_strengths_are_linear(bool linear) { strengths_are_linear_ = linear; }

  // Writes one frame period of excitation for the band aperiodicities `ap`, one per band.
  bool GenerateFrame(const float* ap, float* out);

  Generator& generator() { return *generator_; }
  int frame_period() const { return frame_period_; }
  int buffer_length() const { return buffer_length_; }
  const std::vector<float>& voiced_taps() const { return voiced_taps_; }
  const std::vector<float>& unvoiced_taps() const { return unvoiced_taps_; }

 private:
  int frame_period_;
  int sample_rate_;
  ApBands bands_;
  bool initialized_ = false;
  bool has_f0_ = false;
  bool strengths_are_linear_ = false;
  // Frame period plus the band filters' length, kBandFilterLength (33 taps for every rate, so a
  // constant rather than a field).
  int buffer_length_ = 0;
  const float (*bank_)[kBandFilterHalf] = nullptr;
  std::vector<float> strengths_;
  // The mixed filters of the current frame, held as their first 17 taps like the band filters:
  // the other 16 of the 33 follow by symmetry.
  std::vector<float> voiced_taps_;
  std::vector<float> unvoiced_taps_;
  std::unique_ptr<Generator> generator_;
  bool first_frame_ = true;
  // The filter input histories, 33 samples followed by room for one frame's new input.
  std::vector<float> voiced_state_;
  std::vector<float> unvoiced_state_;
  std::vector<float> pulses_;
  std::vector<float> noise_;
  std::vector<float> filtered_pulses_;
  std::vector<float> filtered_noise_;
};

extern template class MixedExcitation<CosineExcitationCore>;
extern template class MixedExcitation<PulsesExcitation>;

// The excitation of the embedded voices: the cosine core fed frame by frame.
//
// The band aperiodicities come from the synthesis state's parameter stream, which the caller owns:
// it primes the stream before StartUtterance and steps it before each NextFrame, in the same order
// as the frames, and passes the stream's output. The excitation sits below the synthesis state and
// so takes the frame's vector rather than the state; what it generates is the same.
class EmbeddedMixedExcitation {
 public:
  // False, after "Failed to initialize mixed excitation", for an unsupported rate.
  bool Create(int sample_rate, int frame_period);

  // The F0 values to push before the first frame, one more than the core's ring holds.
  int preroll_size() const;

  // Starts an utterance of `frame_count` frames with the first preroll_size() F0 values, and
  // writes its first frame for the band aperiodicities `ap`. `linear` says that those are linear
  // rather than in dB.
  bool StartUtterance(int frame_count, const std::vector<float>& f0, bool linear, const float* ap,
                      float* out);

  // Writes the next frame, and pushes the F0 that enters the look-ahead.
  bool NextFrame(float next_f0, const float* ap, float* out);

 private:
  std::unique_ptr<MixedExcitation<CosineExcitationCore>> excitation_;
  int frame_counter_ = 0;
};

// The excitations of the full HMM synthesizer: the generator gets the utterance's whole F0
// contour at the first frame. A failed frame is logged and leaves `out` as it was.
template <typename Generator>
class ContourMixedExcitation {
 public:
  bool Initialize(int sample_rate, int frame_period);

  // The contour must outlive the utterance.
  bool FirstFrame(const std::vector<float>& f0, const float* ap, float* out);
  bool NextFrame(const float* ap, float* out);

  // The frames produced so far: the row of the band aperiodicities that the next frame reads.
  int frame_counter() const { return frame_counter_; }

 private:
  std::unique_ptr<MixedExcitation<Generator>> excitation_;
  int frame_counter_ = 0;
};

using CosineMixedExcitation = ContourMixedExcitation<CosineExcitationCore>;
using PulseMixedExcitation = ContourMixedExcitation<PulsesExcitation>;

extern template class ContourMixedExcitation<CosineExcitationCore>;
extern template class ContourMixedExcitation<PulsesExcitation>;

}  // namespace speech::fenra
