// The model of one context label during synthesis: a left-to-right HMM whose emitting states
// carry the densities that the decision trees chose and their durations in frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/hmm/control/synthesis_control_params.h"
#include "vocalis/synthesis/hmm/densities/density_stream.h"

namespace speech::fenra::hmm {

struct ModelState {
  Pdf lf0_pdf;  // One pair per F0 dimension.
  bool voiced = false;
  float voiced_weight = 0;
  Pdf mcp_pdf;
  Pdf me_pdf;
  uint32_t duration = 0;  // Frames.
  int dur_pdf_index = 0;
  int lf0_pdf_index = 0;
  int mcp_pdf_index = 0;
  int me_pdf_index = 0;
};

// Durations copied from the utterance rather than predicted.
enum CopycatMode : int {
  kCopycatOff = 0,
  kCopycatDurations = 2,
  kCopycatStates = 3,
};

class Model {
 public:
  // `params` must outlive the model; `context` is the synthesizer's, for the densities it fills.
  Model(int num_states, const SynthesisControlParams* params, void* context = nullptr)
      : states_(num_states), params_(params), context_(context) {}

  // Sets each state's duration from density `index` of `durations`: its mean stretched by its
  // variance (clamped to [0.01, 10]) times the stretch factor, which is `dur_factor` or the
  // item's "duration_factor", 0 at or below -6 and always 0 at an `edge` of the utterance; a
  // shrink never passes zero. The durations are rounded to whole frames, at least one, carrying
  // the remainder in `carry`; then, in a copycat mode, copied from `features` as SetDurations
  // does. False, after an ERROR line, on a missing or negative density, or a copy that fails.
  bool SetupDuration(const DensityStream& durations, int index, const TreeMap* features,
                     float* carry, bool edge);

  // Scales the state durations to `target` frames, at least one each, carrying the rounding
  // error in `carry` from state to state and, through the caller, to the next model. In a copycat
  // mode the durations then come from the item's `features` instead: "state_starts" and
  // "state_ends" (seconds, one per state), or "val_duration" (seconds, shared out like the
  // predicted ones). False, after an ERROR line, on state lists of the wrong length, a state that
  // ends before it starts, or a negative duration.
  bool SetDurations(float target, int dur_pdf_index, const TreeMap* features, float* carry);

  // The densities of every state, not the durations. False, after an ERROR line, unless both
  // have as many states.
  bool CopyStatesFrom(const Model& other);

  int num_states() const { return static_cast<int>(states_.size()); }
  ModelState& state(int i) { return states_[i]; }
  const ModelState& state(int i) const { return states_[i]; }
  const SynthesisControlParams* params() const { return params_; }
  void* context() const { return context_; }
  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  int total_duration() const { return total_duration_; }
  int copycat_mode() const { return copycat_mode_; }
  void set_copycat_mode(int mode) { copycat_mode_ = mode; }

 private:
  bool CopyDurations(const TreeMap& features);
  bool CopyStateDurations(const TreeMap& features);
  bool CopyTotalDuration(const TreeMap& features);

  std::vector<ModelState> states_;
  const SynthesisControlParams* params_;
  void* context_;
  std::string name_;
  int total_duration_ = 0;
  int copycat_mode_ = kCopycatOff;
};

// Piecewise-linear through (knots[i], values[i]), extended by the first and last segments. The
// knots must not descend; a step between two knots at one position takes the later value, and a
// single knot gives its value everywhere.
float InterpolateLinear(const std::vector<float>& knots, const std::vector<float>& values, float x);

}  // namespace speech::fenra::hmm
