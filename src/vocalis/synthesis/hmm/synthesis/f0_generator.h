// From the generated log-F0 trajectory to the F0 contour in Hz that the excitation reads.
//
// Normally each voiced frame gets add_f0 + multiply_f0 * exp(lf0). In copy-prosody mode
// ("copycat" in the options) the items' own F0 targets ("val_f0_first" ... "val_f0_last" in their
// "uf" maps, for models that copy F0) and the model contour elsewhere make a target contour,
// raised by word emphasis ("f0emph"), which is blended with the model contour: "f0_alpha_m" moves
// the mean level towards the target's, "f0_alpha_e" the deviations around it.
#pragma once

#include <vector>

#include "vocalis/storage/bit_vector.h"
#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/hmm/control/synthesis_control_params.h"
#include "vocalis/synthesis/hmm/generation/ml_parameter_stream.h"
#include "vocalis/synthesis/hmm/state/common_hmm_synthesis_state.h"
#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"

namespace speech::fenra::hmm {

// F0 values below this are no F0 at all.
inline constexpr float kLowestF0 = 50;  // Hz.

struct F0Input {
  const SynthesisControlParams* control;
  const LinguisticUtterance* utterance;
  const ModelList* models;
  const MlParameterStream* lf0;  // Its trajectory; rows for the voiced frames only, unless
  bool continuous_lf0;           // every frame has one.
  const BitVector* voiced;
  int frames;
};

// Fills `f0` with `frames` values. `options` may be null. False, after an ERROR line, when a
// blending weight lies outside [0, 1].
bool GenerateF0(const F0Input& input, const TreeMap* options, std::vector<float>* f0);

// The model contour of frames first .. first + count - 1 into out[0 ..]; `row` counts the log-F0
// rows used so far and moves on over the voiced frames.
void BasicF0(const F0Input& input, int first, int count, int* row, float* out);

// Multiplies the contour by the word emphasis of the items, never by less than 1.
void ApplyF0Emphasis(const F0Input& input, std::vector<float>* contour);

}  // namespace speech::fenra::hmm
