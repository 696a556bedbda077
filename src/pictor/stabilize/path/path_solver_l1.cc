#include "pictor/stabilize/path/path_solver_l1.h"

#include <cmath>
#include <limits>
#include <map>

#include "base/logging.h"
#include "pictor/stabilize/motion/support/measure_time.h"

namespace video::stabilization {

namespace {

using optimization::MPSolver;
using optimization::MPSolverConstraint;
using optimization::MPSolverVariable;

constexpr double kInfinity = MPSolver::kInfinity;
// Matrix and point coefficients at or below this are left out of the program.
constexpr double kMinCoefficient = 1e-6;
constexpr float kShapeRegularizationWeight = 0.1f;
constexpr float kCenterRotationBound = 0.005f;

// Decimal concatenation without separators.
template <typename... Parts>
std::string Name(const Parts&... parts) {
  std::string name;
  ((name +=
    [](const auto& part) {
      if constexpr (std::is_arithmetic_v<std::decay_t<decltype(part)>>) {
        return std::to_string(part);
      } else {
        return std::string(part);
      }
    }(parts)),
   ...);
  return name;
}

std::string Joined(const std::vector<int>& values) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += "_";
    text += std::to_string(values[i]);
  }
  return text;
}

double BoundOrInfinity(double bound, double infinity) {
  return std::isfinite(bound) ? bound : infinity;
}

}  // namespace

PathSolverL1::PathSolverL1(int num_frames, int num_params,
                           const std::vector<std::pair<double, double>>& param_bounds,
                           const PathSolverOptions& options)
    : num_frames_(num_frames), num_params_(num_params) {
  if (options.GetExtension(PathSolverL1Options::ext).lp_solver() != PathSolverL1Options::TRELP) {
    LOG(ERROR) << "Only TRELP solver is supported on mobile. "
               << "Switching requested solver to TRELP";
  }
  solver_ = std::make_unique<MPSolver>("PathSolverL1", MPSolver::TRELP_LP);
  solver_parameters_ = std::make_unique<optimization::MPSolveParameters>();
  auto& trelp = solver_parameters_->trelp_parameters;
  trelp.set_initial_basis(optimization::trelp::TrelpParameters::BIXBY);
  trelp.set_solution_check_tolerance(0.001);
  trelp.set_move_values_within_bounds(false);
  CHECK_WITH_TEXT(num_params_ == 2 || num_params_ == 4 || num_params_ == 6,
                  "num_params_ == ModelAdapter<OptimizedModel>::NumParameters()");
  CHECK_WITH_TEXT(num_params_ == static_cast<int>(param_bounds.size()),
                  "num_params_ == param_bounds.size()");
  solver_->Objective().SetDirection(false);

  variables_.assign(num_params_, std::vector<MPSolverVariable*>(num_frames_));
  for (int f = 0; f < num_frames_; ++f) {
    for (int j = 0; j < num_params_; ++j) {
      const double lower_bound = BoundOrInfinity(param_bounds[j].first, -kInfinity);
      const double upper_bound = BoundOrInfinity(param_bounds[j].second, kInfinity);
      CHECK_LT(lower_bound, upper_bound);
      variables_[j][f] =
          solver_->NewContinuousVariable(lower_bound, upper_bound, Name("p", j, "f", f));
    }
  }
}

PathSolverL1::~PathSolverL1() {
  residual_terms_.clear();
  variables_.clear();
  solver_parameters_.reset();
  solver_.reset();
}

MPSolverVariable* PathSolverL1::Variable(int param, int frame) const {
  return variables_[param][frame];
}

MPSolverVariable* PathSolverL1::NewSlack(const std::string& name, double weight) {
  MPSolverVariable* slack = solver_->NewContinuousVariable(0, kInfinity, name);
  solver_->Objective().SetVariableCoefficient(slack, weight);
  return slack;
}

void PathSolverL1::FixParameter(int param, int frame, float value, float epsilon) {
  CHECK_GT(epsilon, 0.0f);
  solver_->NewRowConstraint(value - epsilon, value + epsilon, Name("fc", frame, "p", param))
      ->SetVariableCoefficient(Variable(param, frame), 1);
}

std::string PathSolverL1::UniqueName(const std::string& base) {
  const int uses = ++name_uses_[base];
  return uses == 1 ? base : Name(base, "_", uses);
}

void PathSolverL1::AddBoundedTerm(const std::vector<std::pair<MPSolverVariable*, double>>& term,
                                  const std::string& name, const float* left_bound,
                                  const float* right_bound, const float* weight) {
  CHECK(left_bound != nullptr || right_bound != nullptr) << "At least one bound is required.";
  MPSolverVariable* slack = weight ? NewSlack(name, *weight) : nullptr;
  auto add_row = [&](double lower, double upper, const char* suffix, double slack_sign) {
    MPSolverConstraint* row = solver_->NewRowConstraint(lower, upper, name + suffix);
    for (const auto& [variable, coefficient] : term) {
      row->SetVariableCoefficient(variable, coefficient);
    }
    if (slack) row->SetVariableCoefficient(slack, slack_sign);
  };
  if (right_bound) add_row(-kInfinity, *right_bound, "rhs", -1);
  if (left_bound) add_row(*left_bound, kInfinity, "lhs", 1);
}

void PathSolverL1::AddParameterBounds(int param, int frame, const float* left_bound,
                                      const float* right_bound, const float* weight) {
  AddBoundedTerm({{Variable(param, frame), 1}}, UniqueName(Name("gfc", frame, "p", param)),
                 left_bound, right_bound, weight);
}

void PathSolverL1::AddGeneralConstraint(const std::vector<int>& param_indices,
                                        const std::vector<float>& weights,
                                        const std::vector<int>& frame_indices,
                                        const float* left_bound, const float* right_bound,
                                        const float* weight) {
  CHECK_EQ(param_indices.size(), weights.size());
  CHECK_EQ(param_indices.size(), frame_indices.size());
  // Two entries on one variable add up.
  std::map<MPSolverVariable*, double> sums;
  std::vector<MPSolverVariable*> order;
  for (size_t k = 0; k < param_indices.size(); ++k) {
    MPSolverVariable* variable = Variable(param_indices[k], frame_indices[k]);
    if (!sums.count(variable)) order.push_back(variable);
    sums[variable] += weights[k];
  }
  std::vector<std::pair<MPSolverVariable*, double>> term;
  for (MPSolverVariable* variable : order) term.emplace_back(variable, sums[variable]);
  AddBoundedTerm(term, UniqueName(Name("gc", Joined(frame_indices), "p", Joined(param_indices))),
                 left_bound, right_bound, weight);
}

void PathSolverL1::AddPairConstraint(int param1, int frame1, int param2, int frame2, float coeff1,
                                     float coeff2, float center, float bound) {
  CHECK_GT(bound, 0.0f);
  MPSolverConstraint* row = solver_->NewRowConstraint(
      center - bound, center + bound, Name("pc", frame1, "_", frame2, "p", param1, "_", param2));
  row->SetVariableCoefficient(Variable(param1, frame1), coeff1);
  row->SetVariableCoefficient(Variable(param2, frame2), coeff2);
}

void PathSolverL1::AddSoftParameterBounds(int frame, int param, float lower, float upper,
                                          float weight) {
  const std::string name = Name("sb", frame, "p", param);
  MPSolverVariable* slack = NewSlack(name, weight);
  MPSolverConstraint* upper_row = solver_->NewRowConstraint(-kInfinity, upper, name + "lhs");
  upper_row->SetVariableCoefficient(Variable(param, frame), 1);
  upper_row->SetVariableCoefficient(slack, -1);
  MPSolverConstraint* lower_row = solver_->NewRowConstraint(lower, kInfinity, name + "rhs");
  lower_row->SetVariableCoefficient(Variable(param, frame), 1);
  lower_row->SetVariableCoefficient(slack, 1);
}

void PathSolverL1::SoftenParameterBounds(int param, int frame, float objective, const float* lower,
                                         const float* upper) {
  CHECK_GT(objective, 0.0f);
  MPSolverVariable* variable = Variable(param, frame);
  const std::string left_name = Name("htsb_l_p", param, "f", frame);
  const std::string right_name = Name("htsb_r_p", param, "f", frame);
  MPSolverVariable* left = NewSlack(left_name, objective);
  MPSolverVariable* right = NewSlack(right_name, objective);
  const double old_lower = static_cast<float>(variable->lower_bound());
  const double old_upper = static_cast<float>(variable->upper_bound());
  MPSolverConstraint* left_row = solver_->NewRowConstraint(old_lower, kInfinity, left_name + "cl");
  left_row->SetVariableCoefficient(variable, 1);
  left_row->SetVariableCoefficient(left, 1);
  MPSolverConstraint* right_row =
      solver_->NewRowConstraint(-kInfinity, old_upper, right_name + "cr");
  right_row->SetVariableCoefficient(variable, 1);
  right_row->SetVariableCoefficient(right, -1);
  variable->SetBounds(lower ? *lower : -kInfinity, upper ? *upper : kInfinity);
}

void PathSolverL1::SetParameterObjective(int param, int frame, float coefficient) {
  solver_->Objective().SetVariableCoefficient(Variable(param, frame), coefficient);
}

void PathSolverL1::AddResidualTerms(const std::vector<int>& frame_indices,
                                    const std::vector<std::vector<float>>& matrices,
                                    const std::vector<float>& offsets,
                                    const std::vector<float>& row_objective_weights) {
  const int num_constraints = offsets.size();
  const int num_terms = matrices.size();
  CHECK_WITH_TEXT(num_constraints == static_cast<int>(row_objective_weights.size()),
                  "num_constraints == row_objective_weights.size()");
  CHECK_GT(num_terms, 0);
  CHECK_WITH_TEXT(num_terms == static_cast<int>(frame_indices.size()),
                  "num_terms == frame_indices.size()");
  for (int i = 0; i < num_constraints; ++i) {
    const std::string name = Name("dx", num_terms, "v", frame_indices[0], "c", i);
    MPSolverVariable* slack = NewSlack(name, row_objective_weights[i]);
    if (i <= 1) residual_terms_.emplace_back(slack, row_objective_weights[i]);
    // Entries on the same variable (a loop shorter than the term) add up.
    std::map<MPSolverVariable*, double> sums;
    std::vector<MPSolverVariable*> order;
    for (int j = 0; j < num_terms; ++j) {
      for (int k = 0; k < num_params_; ++k) {
        const float entry = matrices[j][i * num_params_ + k];
        if (std::abs(entry) <= kMinCoefficient) continue;
        MPSolverVariable* variable = Variable(k, frame_indices[j]);
        if (!sums.count(variable)) order.push_back(variable);
        sums[variable] += entry;
      }
    }
    MPSolverConstraint* lower_row = solver_->NewRowConstraint(-offsets[i], kInfinity, name + "lhs");
    MPSolverConstraint* upper_row =
        solver_->NewRowConstraint(-kInfinity, -offsets[i], name + "rhs");
    for (MPSolverVariable* variable : order) {
      lower_row->SetVariableCoefficient(variable, sums[variable]);
      upper_row->SetVariableCoefficient(variable, sums[variable]);
    }
    lower_row->SetVariableCoefficient(slack, 1);
    upper_row->SetVariableCoefficient(slack, -1);
  }
}

void PathSolverL1::AddCenterObjective(int frame, float width, float height, float weight) {
  const std::string x_name = Name("cfo", frame, "x");
  const std::string y_name = Name("cfo", frame, "y");
  MPSolverVariable* sx = NewSlack(x_name, weight);
  MPSolverVariable* sy = NewSlack(y_name, weight);
  // |p0 + h (p2 - 1)| for models with a scale parameter, |p0| for translations.
  auto add_pair = [&](MPSolverVariable* slack, const std::string& name, int translation,
                      double half) {
    const double target = num_params_ > 2 ? half : 0;
    MPSolverConstraint* lower_row = solver_->NewRowConstraint(target, kInfinity, name + "lhs");
    MPSolverConstraint* upper_row = solver_->NewRowConstraint(-kInfinity, target, name + "rhs");
    for (MPSolverConstraint* row : {lower_row, upper_row}) {
      row->SetVariableCoefficient(Variable(translation, frame), 1);
      if (num_params_ > 2) row->SetVariableCoefficient(Variable(2, frame), half);
    }
    lower_row->SetVariableCoefficient(slack, 1);
    upper_row->SetVariableCoefficient(slack, -1);
  };
  add_pair(sx, x_name, 0, width * 0.5f);
  add_pair(sy, y_name, 1, height * 0.5f);
  for (int param : {3, 4}) {
    if (num_params_ <= param) continue;
    solver_
        ->NewRowConstraint(-kCenterRotationBound, kCenterRotationBound,
                           Name("cfo", frame, "v", param))
        ->SetVariableCoefficient(Variable(param, frame), 1);
  }
}

void PathSolverL1::AddShapeRegularization(int frame, float epsilon) {
  CHECK_GT(epsilon, 0.0f);
  auto add = [&](const char* letter, int param, bool change) {
    const std::string name = Name("zrcs", frame, letter);
    MPSolverVariable* slack = NewSlack(name, kShapeRegularizationWeight);
    MPSolverConstraint* upper_row = solver_->NewRowConstraint(-kInfinity, 0, name + "lhs");
    MPSolverConstraint* lower_row = solver_->NewRowConstraint(0, kInfinity, name + "rhs");
    for (MPSolverConstraint* row : {upper_row, lower_row}) {
      row->SetVariableCoefficient(Variable(param, frame), 1);
      if (change) row->SetVariableCoefficient(Variable(param, frame - 1), -1);
    }
    upper_row->SetVariableCoefficient(slack, -1);
    lower_row->SetVariableCoefficient(slack, 1);
  };
  if (num_params_ > 2 && frame > 0) add("a", 2, true);
  if (num_params_ > 3) add("b", 3, false);
  if (num_params_ > 4) add("c", 4, false);
  if (num_params_ > 5 && frame > 0) add("d", 5, true);
}

PathSolverL1::LinearPoint PathSolverL1::TransformAt(Vector2f point) const {
  LinearPoint t;
  const double x = point.x;
  const double y = point.y;
  t.x.coefficients[0] = 1;
  t.y.coefficients[1] = 1;
  switch (num_params_) {
    case 2:
      t.x.constant = x;
      t.y.constant = y;
      break;
    case 4:
      t.x.coefficients[2] = x;
      t.x.coefficients[3] = -y;
      t.y.coefficients[2] = y;
      t.y.coefficients[3] = x;
      break;
    case 6:
      t.x.coefficients[2] = x;
      t.x.coefficients[3] = y;
      t.y.coefficients[4] = x;
      t.y.coefficients[5] = y;
      break;
  }
  return t;
}

MPSolverConstraint* PathSolverL1::AddRow(const LinearCoordinate& coordinate, int frame,
                                         double lower, double upper, const std::string& name,
                                         double min_coefficient) {
  MPSolverConstraint* row =
      solver_->NewRowConstraint(lower - coordinate.constant, upper - coordinate.constant, name);
  for (int k = 0; k < num_params_; ++k) {
    const double coefficient = coordinate.coefficients[k];
    if (coefficient == 0 || std::abs(coefficient) <= min_coefficient) continue;
    row->SetVariableCoefficient(Variable(k, frame), coefficient);
  }
  return row;
}

void PathSolverL1::AddFrameCoverageConstraints(int frame, const std::vector<Vector2f>& corners,
                                               float dx, float dy) {
  // The eight rows name the four corners; fewer would be read past the list.
  CHECK_EQ(corners.size(), 4u);
  const Vector2f tl = corners[0], bl = corners[1], br = corners[2], tr = corners[3];
  const std::string base = Name("fcc", frame);
  const LinearPoint t_tl = TransformAt(tl), t_bl = TransformAt(bl), t_br = TransformAt(br),
                    t_tr = TransformAt(tr);
  AddRow(t_tl.x, frame, -kInfinity, tl.x + dx, base + "tlx");
  AddRow(t_tl.y, frame, -kInfinity, tl.y + dy, base + "tly");
  AddRow(t_bl.x, frame, -kInfinity, bl.x + dx, base + "blx");
  AddRow(t_bl.y, frame, bl.y - dy, kInfinity, base + "bly");
  AddRow(t_br.x, frame, br.x - dx, kInfinity, base + "brx");
  AddRow(t_br.y, frame, br.y - dy, kInfinity, base + "bry");
  AddRow(t_tr.x, frame, tr.x - dx, kInfinity, base + "trx");
  AddRow(t_tr.y, frame, -kInfinity, tr.y + dy, base + "try");
}

void PathSolverL1::AddCornerRows(int frame, const std::vector<Vector2f>& corners,
                                 const LinearPoint* points, float width, float height,
                                 float margin_x, float margin_y, double min_coefficient) {
  for (size_t i = 0; i < corners.size(); ++i) {
    AddRow(points[i].x, frame, margin_x, width - margin_x, Name("cpc", frame, "c", i, "x"),
           min_coefficient);
    AddRow(points[i].y, frame, margin_y, height - margin_y, Name("cpc", frame, "c", i, "y"),
           min_coefficient);
  }
}

void PathSolverL1::AddCornerConstraintsPathThenModel(int frame,
                                                     const std::vector<Vector2f>& corners,
                                                     const AffineModel* model, float width,
                                                     float height, float margin_x, float margin_y) {
  std::vector<LinearPoint> points;
  for (const Vector2f& corner : corners) {
    const LinearPoint t = TransformAt(corner);
    if (!model) {
      points.push_back(t);
      continue;
    }
    // A(T(c)): A's linear part times T's rows, A's translation added.
    const AffineModel& a = *model;
    LinearPoint composed;
    for (int k = 0; k < 6; ++k) {
      composed.x.coefficients[k] = a.a() * t.x.coefficients[k] + a.b() * t.y.coefficients[k];
      composed.y.coefficients[k] = a.c() * t.x.coefficients[k] + a.d() * t.y.coefficients[k];
    }
    composed.x.constant = a.a() * t.x.constant + a.b() * t.y.constant + a.dx();
    composed.y.constant = a.c() * t.x.constant + a.d() * t.y.constant + a.dy();
    points.push_back(composed);
  }
  // Only a corner carried through the fixed model drops its negligible coefficients; without one
  // the corner's own coordinates are the coefficients, however small.
  AddCornerRows(frame, corners, points.data(), width, height, margin_x, margin_y,
                model ? kMinCoefficient : 0);
}

void PathSolverL1::AddCornerConstraintsModelThenPath(int frame,
                                                     const std::vector<Vector2f>& corners,
                                                     const AffineModel* model, float width,
                                                     float height, float margin_x, float margin_y) {
  std::vector<LinearPoint> points;
  for (const Vector2f& corner : corners) {
    Vector2f moved = corner;
    if (model) {
      const AffineModel& a = *model;
      moved = {a.a() * corner.x + a.b() * corner.y + a.dx(),
               a.c() * corner.x + a.d() * corner.y + a.dy()};
    }
    points.push_back(TransformAt(moved));
  }
  AddCornerRows(frame, corners, points.data(), width, height, margin_x, margin_y,
                model ? kMinCoefficient : 0);
}

void PathSolverL1::AddSalientPoint(int frame, int point_index, const SalientPoint& point,
                                   float frame_width, float frame_height, float crop_width,
                                   float crop_height) {
  if (point.weight() < 1e-6f) {
    LOG(WARNING) << "Attempting to add zero weight salient point. "
                 << "Ignoring.";
    return;
  }
  if (point.type() == SalientPoint::TYPE_BOX) {
    CHECK(point.left() + point.right() < 1.0f) << "Bound must be less than 50%.";
    CHECK(point.top() + point.bottom() < 1.0f) << "Bound must be less than 50%.";
  }
  const float diff_x = (frame_width - crop_width) * 0.5f;
  const float diff_y = (frame_height - crop_height) * 0.5f;
  const float left = diff_x + crop_width * point.left();
  const float top = diff_y + crop_height * point.top();
  const float right = diff_x + crop_width * (1 - point.right());
  const float bottom = diff_y + crop_height * (1 - point.bottom());
  CHECK_GE(left, diff_x);
  CHECK_GE(top, diff_y);
  CHECK_LE(right, frame_width - diff_x);
  CHECK_LE(bottom, frame_height - diff_y);

  const LinearPoint t =
      TransformAt({point.norm_point_x() * frame_width, point.norm_point_y() * frame_height});
  const std::string suffix = Name(frame, "pt", point_index);
  auto slack_row = [&](const LinearCoordinate& coordinate, double lower, double upper,
                       const std::string& name, MPSolverVariable* slack, double sign) {
    AddRow(coordinate, frame, lower, upper, name)->SetVariableCoefficient(slack, sign);
  };
  switch (point.type()) {
    case SalientPoint::TYPE_BOX: {
      MPSolverVariable* sx = NewSlack("sio_x_" + suffix, point.weight());
      MPSolverVariable* sy = NewSlack("sio_y_" + suffix, point.weight());
      slack_row(t.x, left, kInfinity, "sio_cl_" + suffix, sx, 1);
      slack_row(t.x, -kInfinity, right, "sio_cr_" + suffix, sx, -1);
      slack_row(t.y, top, kInfinity, "sio_ct_" + suffix, sy, 1);
      slack_row(t.y, -kInfinity, bottom, "sio_cb_" + suffix, sy, -1);
      break;
    }
    case SalientPoint::TYPE_MAX_BOUND: {
      MPSolverVariable* s = NewSlack("sio_" + suffix, point.weight());
      slack_row(t.x, -kInfinity, left, "sio_c_" + suffix, s, -1);
      break;
    }
    case SalientPoint::TYPE_MIN_BOUND: {
      MPSolverVariable* s = NewSlack("sio_" + suffix, point.weight());
      slack_row(t.x, right, kInfinity, "sio_c_" + suffix, s, 1);
      break;
    }
    default:
      LOG(FATAL) << "Unsupported type.";
  }
}

void PathSolverL1::AddSalientPointCentering(int frame, int point_index, const SalientPoint& point,
                                            float width, float height) {
  const float px = width * point.norm_point_x();
  const float py = height * point.norm_point_y();
  const LinearPoint t = TransformAt({width * 0.5f, height * 0.5f});
  const std::string suffix = Name(frame, "pt", point_index);
  MPSolverVariable* sx = NewSlack("sdo_x_" + suffix, point.weight());
  MPSolverVariable* sy = NewSlack("sdo_y_" + suffix, point.weight());
  AddRow(t.x, frame, px - width * point.left(), kInfinity, "sdo_cxl_" + suffix)
      ->SetVariableCoefficient(sx, 1);
  AddRow(t.x, frame, -kInfinity, px + width * point.right(), "sdo_cxr_" + suffix)
      ->SetVariableCoefficient(sx, -1);
  AddRow(t.y, frame, py - height * point.top(), kInfinity, "sdo_cyl_" + suffix)
      ->SetVariableCoefficient(sy, 1);
  AddRow(t.y, frame, -kInfinity, py + height * point.bottom(), "sdo_cyr_" + suffix)
      ->SetVariableCoefficient(sy, -1);
}

bool PathSolverL1::ComputeSolution() {
  MEASURE_TIME("PathSolverL1::ComputeSolution (NUM_FRAMES: " << num_frames_ << ")");
  const auto status = solver_->Solve(*solver_parameters_);
  if (status == optimization::MPResultStatus::OPTIMAL ||
      status == optimization::MPResultStatus::FEASIBLE) {
    return true;
  }
  LOG(WARNING) << "MPSolver failed with status: " << static_cast<int>(status);
  return false;
}

float PathSolverL1::GetParameter(int param, int frame) const {
  return static_cast<float>(Variable(param, frame)->SolutionValue());
}

double PathSolverL1::MeanResidual() const {
  double weighted = 0;
  double weights = 0;
  for (const auto& [slack, weight] : residual_terms_) {
    weighted += weight * slack->SolutionValue();
    weights += weight;
  }
  return weights <= 1e-10 ? 0 : weighted / weights;
}

}  // namespace video::stabilization
