// Smooths the measured tone changes of a sequence into one gain and bias per frame and channel, as
// an L1-optimal path: one linear program over the six parameters of every frame, with hard bounds,
// smoothness terms on the first three differences of the corrected tone, terms that keep the
// channels together, and contrast terms on the corrected percentiles.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pictor/lp/mp_solver.h"
#include "pictor/stabilize/schemas/tone_estimation.pb.h"
#include "pictor/stabilize/schemas/tone_stabilization.pb.h"

namespace video::stabilization {

class ToneStabilization {
 public:
  explicit ToneStabilization(const ToneStabilizationOptions& options);
  virtual ~ToneStabilization();

  // Appends the changes to the pending ones and solves them after the models kept from the last
  // call. `update_models` receives a model for every pending frame but the last `num_lookahead`;
  // `output_changes` (optional) their tone changes. The `num_constrain` models before the
  // look-ahead frames are kept to start the next call. A failed solve gives identity models.
  void StabilizeTone(const std::vector<ToneChange>& tone_changes, int num_constrain,
                     int num_lookahead, std::vector<GainBiasModel>* update_models,
                     std::vector<ToneChange>* output_changes);

  // One model per change, after the constraint models that start the program. Returns false, with
  // identity models, when the program has no solution.
  bool OptimalL1ToneChange(const std::vector<ToneChange>& tone_changes,
                           const std::vector<GainBiasModel>& constraint_models,
                           std::vector<GainBiasModel>* solution);

 private:
  using Variable = optimization::MPSolverVariable;

  // |sum_j coefficients[j] (P_{frame - j} o models[j])| for each of the six parameters, at
  // `weight` per unit.
  void AddDifferenceTerm(const std::vector<GainBiasModel>& models,
                         const std::vector<float>& coefficients, int frame, float weight);
  // A non-negative variable with the given objective weight.
  Variable* NewSlack(const std::string& name, double weight);

  ToneStabilizationOptions options_;
  std::vector<ToneChange> pending_changes_;
  std::vector<GainBiasModel> constraint_models_;
  std::unique_ptr<optimization::MPSolver> solver_;
  // [parameter][frame]: gain and bias of channel 1, of channel 2, of channel 3.
  std::vector<std::vector<Variable*>> variables_;
};

}  // namespace video::stabilization
