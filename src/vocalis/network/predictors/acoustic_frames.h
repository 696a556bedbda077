// From predicted durations to acoustic frames: how many frames each specification of an
// utterance's parametric synthesis gets, the frames themselves and the specifications' times.
// Failures log one line and return false.
#pragma once

#include "vocalis/schemas/utterance/utterance.pb.h"

namespace speech::tts {

class ParametricSynthesisUtils {
 public:
  // `frame_shift` is the frame period in seconds.
  explicit ParametricSynthesisUtils(float frame_shift) : frame_shift_(frame_shift) {}

  float frame_shift() const { return frame_shift_; }

  // The whole number of frames nearest to `duration` plus what earlier roundings left over, at
  // least 1; `residual` keeps what this rounding leaves. Carried across an utterance, it keeps the
  // frame count close to the summed durations. A duration or frame shift that is not positive
  // gives 1 frame and leaves the residual alone.
  int NumFramesForDuration(float duration, float* residual) const;

  // Adds the utterance's first output and in it every specification's frames, one run for each of
  // its durations; links each specification to its frames and each frame to its specification.
  // Fails when the utterance already has an output, or a specification has no duration.
  bool AddAcousticFrames(Utterance* utterance) const;

  // Appends the start and end of each specification to the first output's timing. Without
  // `apply_voicemod`, each duration is scaled by its word's voice modification here, since the
  // duration predictor has not done so.
  bool AddTimingInfo(bool apply_voicemod, Utterance* utterance) const;

  static bool IsVoiced(float value) { return value >= 0; }

 private:
  const float frame_shift_;
};

// The index of the word that a parametric specification belongs to (specification, phoneme,
// syllable, word), or -1 when a link on the way is missing or leads outside its list.
int WordOfSpecification(const Utterance& utterance, const Specification& specification);

}  // namespace speech::tts
