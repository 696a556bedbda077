#include "pictor/stabilize/tone/tone_stabilization.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/logging.h"
#include "pictor/stabilize/tone/tone_models.h"

namespace video::stabilization {

namespace {

using optimization::MPSolver;
using optimization::MPSolverConstraint;
constexpr double kInfinity = MPSolver::kInfinity;
constexpr int kNumParams = 6;
constexpr int kNumChannels = 3;

template <typename... Ints>
std::string Format(const char* format, Ints... values) {
  char name[64];
  std::snprintf(name, sizeof(name), format, values...);
  return name;
}

}  // namespace

ToneStabilization::ToneStabilization(const ToneStabilizationOptions& options) : options_(options) {}

ToneStabilization::~ToneStabilization() {
  variables_.clear();
  solver_.reset();
}

void ToneStabilization::StabilizeTone(const std::vector<ToneChange>& tone_changes,
                                      int num_constrain, int num_lookahead,
                                      std::vector<GainBiasModel>* update_models,
                                      std::vector<ToneChange>* output_changes) {
  CHECK_NOTNULL(update_models);
  update_models->clear();
  const int num_changes = tone_changes.size();
  if (num_changes < num_constrain + num_lookahead) {
    LOG(WARNING) << "Setting number of constrain and lookahead models to "
                 << "1/3 of the number of camera models.";
    num_constrain = num_lookahead = num_changes / 3;
  }
  pending_changes_.insert(pending_changes_.end(), tone_changes.begin(), tone_changes.end());
  std::vector<GainBiasModel> solution;
  OptimalL1ToneChange(pending_changes_, constraint_models_, &solution);

  // The look-ahead frames stay pending and are solved again next time; only the frames before
  // them are fixed as constraints, so that no frame appears twice in the next program.
  const int num_solved = solution.size();
  const int num_output = std::max(num_solved - num_lookahead, 0);
  const int first_constraint = std::max(num_output - num_constrain, 0);
  constraint_models_.assign(solution.begin() + first_constraint, solution.begin() + num_output);
  update_models->assign(solution.begin(), solution.begin() + num_output);
  if (output_changes) {
    output_changes->assign(pending_changes_.begin(), pending_changes_.begin() + num_output);
  }
  pending_changes_.erase(pending_changes_.begin(), pending_changes_.begin() + num_output);
}

ToneStabilization::Variable* ToneStabilization::NewSlack(const std::string& name, double weight) {
  Variable* slack = solver_->NewContinuousVariable(0, kInfinity, name);
  solver_->Objective().SetVariableCoefficient(slack, weight);
  return slack;
}

bool ToneStabilization::OptimalL1ToneChange(const std::vector<ToneChange>& tone_changes,
                                            const std::vector<GainBiasModel>& constraint_models,
                                            std::vector<GainBiasModel>* solution) {
  CHECK_NOTNULL(solution);
  const int num_constraints = constraint_models.size();
  const int num_changes = tone_changes.size();
  const int num_frames = num_constraints + num_changes;
  if (num_changes == 0) {
    LOG(WARNING) << "Empty input, nothing to stabilize.";
    solution->clear();
    return true;
  }
  solver_ = std::make_unique<MPSolver>("OptimalL1ToneChange", MPSolver::TRELP_LP);
  solver_->Objective().SetDirection(false);
  variables_.assign(kNumParams, std::vector<Variable*>(num_frames));

  // Gains and biases within their bounds.
  double param_bounds[kNumParams][2];
  for (int p = 0; p < kNumParams; ++p) {
    const bool gain = p % 2 == 0;
    const auto bounds = [&](const auto& b) {
      param_bounds[p][0] = gain ? b.lower_gain() : b.lower_bias();
      param_bounds[p][1] = gain ? b.upper_gain() : b.upper_bias();
    };
    if (options_.log_domain()) {
      bounds(options_.log_stabilization_bounds());
    } else {
      bounds(options_.stabilization_bounds());
    }
    CHECK_LT(param_bounds[p][0], param_bounds[p][1]);
  }
  for (int j = 0; j < num_frames; ++j) {
    for (int k = 0; k < kNumParams; ++k) {
      variables_[k][j] = solver_->NewContinuousVariable(param_bounds[k][0], param_bounds[k][1],
                                                        Format("p%df_%d", k, j));
    }
  }
  const auto gain = [this](int channel, int frame) { return variables_[2 * channel][frame]; };
  const auto bias = [this](int channel, int frame) { return variables_[2 * channel + 1][frame]; };
  // lower <= gain * level + bias (+ slack) <= upper for one channel of one frame.
  const auto add_level_row = [&](int channel, int frame, double level, double lower, double upper,
                                 Variable* slack, double slack_sign) {
    MPSolverConstraint* row = solver_->NewUnnamedRowConstraint(lower, upper);
    row->SetVariableCoefficient(gain(channel, frame), level);
    row->SetVariableCoefficient(bias(channel, frame), 1);
    if (slack) row->SetVariableCoefficient(slack, slack_sign);
  };

  for (int c = 0; c < num_constraints; ++c) {
    for (int k = 0; k < kNumParams; ++k) {
      const double value = GainBiasModelAdapter::GetParameter(constraint_models[c], k);
      const double bound = std::max(std::abs(value) * 0.001, 1e-6);
      solver_->NewUnnamedRowConstraint(value - bound, value + bound)
          ->SetVariableCoefficient(variables_[k][c], 1);
    }
  }

  // The corrected extremes stay within the allowed range.
  for (int i = 0; i < num_changes; ++i) {
    const int f = num_constraints + i;
    for (int k = 0; k < kNumChannels; ++k) {
      add_level_row(k, f, tone_changes[i].low_percentile(), options_.min_intensity(), kInfinity,
                    nullptr, 0);
    }
    for (int k = 0; k < kNumChannels; ++k) {
      add_level_row(k, f, tone_changes[i].high_percentile(), -kInfinity, options_.max_intensity(),
                    nullptr, 0);
    }
  }

  // The second and third channels follow the first.
  for (int f = num_constraints; f < num_frames; ++f) {
    for (int i = 0; i < 2; ++i) {
      for (const auto& [format, other] :
           {std::pair{"d12_p%d_f%d", i + 2}, {"d13_p%d_f%d", i + 4}}) {
        Variable* slack = NewSlack(Format(format, i, f), options_.channel_difference_weight());
        for (const auto& [lower, upper, sign] :
             {std::tuple{0.0, kInfinity, 1.0}, std::tuple{-kInfinity, 0.0, -1.0}}) {
          MPSolverConstraint* row = solver_->NewUnnamedRowConstraint(lower, upper);
          row->SetVariableCoefficient(slack, sign);
          row->SetVariableCoefficient(variables_[i][f], 1);
          row->SetVariableCoefficient(variables_[other][f], -1);
        }
      }
    }
  }

  // The corrected mid-tones are pulled apart towards their targets.
  if (std::abs(options_.low_target_weight()) >= 1e-6 ||
      std::abs(options_.high_target_weight()) >= 1e-6) {
    for (int i = 0; i < num_changes; ++i) {
      const int f = num_constraints + i;
      const double m = tone_changes[i].low_mid_percentile();
      const double h = tone_changes[i].high_mid_percentile();
      double lo = options_.low_target();
      double hi = options_.high_target();
      if (options_.adapt_targets()) {
        const double u = std::min({std::abs(h - m) * (options_.target_relaxation() - 1) * 0.5,
                                   std::abs(m - lo), std::abs(h - hi)});
        lo = m - u;
        hi = h + u;
      }
      const char* lower_names[] = {"ag_lb1_f%d", "ag_lb2_f%d", "ag_lb3_f%d"};
      const char* upper_names[] = {"ag_ub1_f%d", "ag_ub2_f%d", "ag_ub3_f%d"};
      for (int k = 0; k < kNumChannels; ++k) {
        Variable* slack = NewSlack(Format(lower_names[k], i), options_.low_target_weight());
        add_level_row(k, f, m, -kInfinity, lo, slack, -1);
      }
      for (int k = 0; k < kNumChannels; ++k) {
        Variable* slack = NewSlack(Format(upper_names[k], i), options_.high_target_weight());
        add_level_row(k, f, h, hi, kInfinity, slack, 1);
      }
    }
  }

  if (std::abs(options_.gain_floor_weight()) >= 1e-6) {
    const char* names[] = {"gm1_f%d", "gm2_f%d", "gm3_f%d"};
    for (int i = 0; i < num_changes; ++i) {
      for (int k = 0; k < kNumChannels; ++k) {
        Variable* slack = NewSlack(Format(names[k], i), options_.gain_floor_weight());
        MPSolverConstraint* row = solver_->NewUnnamedRowConstraint(1, kInfinity);
        row->SetVariableCoefficient(gain(k, num_constraints + i), 1);
        row->SetVariableCoefficient(slack, 1);
      }
    }
  }

  // Smoothness of the corrected tone over time.
  const auto& weights = options_.objective_weights();
  const GainBiasModel identity;
  for (int i = 0; i < num_changes; ++i) {
    const int f = num_constraints + i;
    const GainBiasModel& m0 = tone_changes[i].gain_bias();
    if (weights.first_difference() > 0 && f > 0) {
      AddDifferenceTerm({identity, m0}, {1, -1}, f, weights.first_difference());
    }
    if (weights.second_difference() > 0 && i >= 1 && f > 1) {
      const GainBiasModel m1 = GainBiasModelAdapter::Compose(tone_changes[i - 1].gain_bias(), m0);
      AddDifferenceTerm({identity, m0, m1}, {1, -2, 1}, f, weights.second_difference());
    }
    if (weights.third_difference() > 0 && i > 1 && f > 2) {
      const GainBiasModel m1 = GainBiasModelAdapter::Compose(tone_changes[i - 1].gain_bias(), m0);
      const GainBiasModel m2 = GainBiasModelAdapter::Compose(tone_changes[i - 2].gain_bias(), m1);
      AddDifferenceTerm({identity, m0, m1, m2}, {1, -3, 3, -1}, f, weights.third_difference());
    }
  }

  const auto status = solver_->Solve();
  if (status != optimization::MPResultStatus::OPTIMAL &&
      status != optimization::MPResultStatus::FEASIBLE) {
    solution->assign(num_changes, GainBiasModel());
    return false;
  }
  solution->clear();
  for (int i = 0; i < num_changes; ++i) {
    GainBiasModelAdapter::Parameters parameters;
    for (int k = 0; k < kNumParams; ++k) {
      parameters[k] = variables_[k][num_constraints + i]->SolutionValue();
    }
    solution->push_back(GainBiasModelAdapter::FromParameters(parameters));
  }
  return true;
}

void ToneStabilization::AddDifferenceTerm(const std::vector<GainBiasModel>& models,
                                          const std::vector<float>& coefficients, int frame,
                                          float weight) {
  const int num_frames = variables_[0].size();
  const int num_models = models.size();
  CHECK_WITH_TEXT(frame >= 0, "frame_idx >= 0");
  CHECK_WITH_TEXT(frame < num_frames, "frame_idx < num_frames");
  CHECK_WITH_TEXT(num_models <= frame + 1, "num_models <= frame_idx + 1");
  CHECK_WITH_TEXT(num_models == static_cast<int>(coefficients.size()),
                  "num_models == matrices.size()");
  // P o D is linear in P: per channel, gain = D.gain P.gain and bias = D.bias P.gain + P.bias.
  for (int r = 0; r < kNumParams; ++r) {
    Variable* slack = NewSlack(Format("dx%d_f%d_r%d", num_models, frame, r), weight);
    MPSolverConstraint* lower = solver_->NewUnnamedRowConstraint(0, kInfinity);
    MPSolverConstraint* upper = solver_->NewUnnamedRowConstraint(-kInfinity, 0);
    lower->SetVariableCoefficient(slack, 1);
    upper->SetVariableCoefficient(slack, -1);
    const int channel = r / 2;
    for (int j = 0; j < num_models; ++j) {
      const int f = frame - j;
      const float w = coefficients[j];
      const float gain_or_bias =
          GainBiasModelAdapter::GetParameter(models[j], r);  // D.gain for a gain row, else D.bias.
      // A gain row depends on the gain; a bias row on the gain (times D.bias) and on the bias. The
      // term's matrix is scaled by its coefficient in single precision.
      std::vector<std::pair<Variable*, double>> entries = {
          {variables_[2 * channel][f], w * gain_or_bias}};
      if (r % 2 == 1) entries.emplace_back(variables_[2 * channel + 1][f], w);
      for (const auto& [variable, coefficient] : entries) {
        if (coefficient == 0) continue;
        lower->SetVariableCoefficient(variable, coefficient);
        upper->SetVariableCoefficient(variable, coefficient);
      }
    }
  }
}

}  // namespace video::stabilization
