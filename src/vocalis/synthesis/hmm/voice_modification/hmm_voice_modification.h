// The markup's word-level voice modification in HMM synthesis: pauses of given length ("pause"
// on a word item, seconds), and duration and F0 scaling (the first values of the "dur" and "f0"
// lists under a token's "voicemod" "word" map). Durations change before parameter generation, the
// log-F0 means before log-F0 generation. Both HMM synthesizers use it.
//
// Each specification item stands for one model, with its phoneme, syllable, word and token items
// as its first to fourth parents.
#pragma once

#include <utility>
#include <vector>

#include "vocalis/storage/bit_vector.h"
#include "vocalis/synthesis/hmm/control/synthesis_control_params.h"
#include "vocalis/synthesis/hmm/densities/density_stream.h"
#include "vocalis/synthesis/hmm/generation/ml_parameter_stream.h"
#include "vocalis/synthesis/hmm/state/common_hmm_synthesis_state.h"
#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"

namespace speech::fenra::hmm {

// One frame's (mean, inverse variance) pairs, static values first: the embedded synthesizer's
// per-frame densities.
using FramePdf = std::vector<std::pair<float, float>>;

class HmmVoiceModification {
 public:
  // All three must outlive the object.
  HmmVoiceModification(const LinguisticUtterance* utterance, const SynthesisControlParams* control,
                       ModelList* models);

  // False, after an ERROR line, without models, with an empty model list, or when the utterance
  // has another number of specification items than models. Otherwise true, and active when some
  // token has "voicemod" or some word "pause".
  bool Initialize();
  bool active() const { return active_; }

  // A token's factor of `name` ("dur" or "f0"), within [0.1, 10] (a warning when clamped); 1
  // without one.
  static float ScalingFactor(const TreeMap& features, const char* name);

  // Lengthens pauses and scales durations, and recounts the frames. False when a model refuses
  // its new duration; the models before it keep theirs.
  bool ModifyDurations();

  // Adds ln(factor) to the log-F0 means of the voiced frames, within [ln 50, ln 400]: in the full
  // synthesizer's stream (a row per voiced frame), or in the embedded synthesizer's densities (one
  // per voiced frame). False, after an ERROR line, without a stream or densities.
  bool ModifyF0Stream(const BitVector& voiced, MlParameterStream* lf0);
  bool ModifyF0Densities(const BitVector& voiced, std::vector<FramePdf>* densities);

 private:
  // Calls shift(v, a) for every voiced frame v of a model whose token asks for ln-factor a != 0.
  template <typename Shift>
  void ForEachShiftedFrame(const BitVector& voiced, Shift&& shift) const;

  const LinguisticUtterance* utterance_;
  ModelList* models_;
  bool active_ = false;
  float frame_shift_;  // Seconds.
};

}  // namespace speech::fenra::hmm
