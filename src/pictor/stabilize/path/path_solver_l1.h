// One linear program whose variables are the parameters of a path model at every frame of a clip,
// minimised in the L1 sense: every cost is a non-negative slack bounded below by an absolute value
// through two rows, with the cost's weight as the slack's objective coefficient.
//
// The path model is a translation (2 parameters: dx, dy), a linear similarity (4: dx, dy, a, b with
// x' = a x - b y + dx, y' = b x + a y + dy) or an affine model (6: dx, dy, a, b, c, d with
// x' = a x + b y + dx, y' = c x + d y + dy). Variables and rows carry names unique in the program;
// an operation called twice with the same naming arguments is fatal. Preconditions are fatal.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pictor/lp/mp_solver.h"
#include "pictor/stabilize/motion/support/vector2.h"
#include "pictor/stabilize/schemas/motion_models.pb.h"
#include "pictor/stabilize/schemas/path_solver.pb.h"
#include "pictor/stabilize/schemas/region_flow.pb.h"

namespace video::stabilization {

class PathSolverL1 {
 public:
  // One (lower, upper) pair per parameter; a bound that is not finite is none. `num_params` must
  // be 2, 4 or 6, the parameter count of the path model.
  PathSolverL1(int num_frames, int num_params,
               const std::vector<std::pair<double, double>>& param_bounds,
               const PathSolverOptions& options);
  ~PathSolverL1();
  PathSolverL1(const PathSolverL1&) = delete;
  PathSolverL1& operator=(const PathSolverL1&) = delete;

  int num_frames() const { return num_frames_; }
  int num_params() const { return num_params_; }

  // value - epsilon <= p <= value + epsilon; epsilon must be positive.
  void FixParameter(int param, int frame, float value, float epsilon);

  // Either bound may be absent, not both. With a weight, leaving the range costs that much per
  // unit; without, the range is hard.
  void AddParameterBounds(int param, int frame, const float* left_bound, const float* right_bound,
                          const float* weight);
  // The same over sum_k weights[k] * p(param_indices[k], frame_indices[k]).
  void AddGeneralConstraint(const std::vector<int>& param_indices,
                            const std::vector<float>& weights,
                            const std::vector<int>& frame_indices, const float* left_bound,
                            const float* right_bound, const float* weight);

  // center - bound <= coeff1 p(param1, frame1) + coeff2 p(param2, frame2) <= center + bound.
  void AddPairConstraint(int param1, int frame1, int param2, int frame2, float coeff1, float coeff2,
                         float center, float bound);

  // lower <= p <= upper, softly, at `weight` per unit.
  void AddSoftParameterBounds(int frame, int param, float lower, float upper, float weight);

  // The variable's hard bounds become soft ones at `objective` per unit, and [lower, upper] (each
  // possibly absent) become its hard bounds.
  void SoftenParameterBounds(int param, int frame, float objective, const float* lower,
                             const float* upper);

  void SetParameterObjective(int param, int frame, float coefficient);

  // For every row i: a slack >= |sum_j (matrices[j] p(frame_indices[j]))_i + offsets[i]| at the
  // row's weight. Each matrix holds rows x num_params entries, row-major.
  void AddResidualTerms(const std::vector<int>& frame_indices,
                        const std::vector<std::vector<float>>& matrices,
                        const std::vector<float>& offsets,
                        const std::vector<float>& row_objective_weights);

  // Pulls the transformed frame centre towards the frame centre.
  void AddCenterObjective(int frame, float width, float height, float weight);

  // Penalises scale changes and skew; epsilon must be positive.
  void AddShapeRegularization(int frame, float epsilon);

  // Corners top-left, bottom-left, bottom-right, top-right: each may move inwards by at most dx
  // horizontally and dy vertically.
  void AddFrameCoverageConstraints(int frame, const std::vector<Vector2f>& corners, float dx,
                                   float dy);

  // Every corner, through the path and then `model` (or the other way round), stays inside the
  // frame less the margins. A null model is the identity.
  void AddCornerConstraintsPathThenModel(int frame, const std::vector<Vector2f>& corners,
                                         const AffineModel* model, float width, float height,
                                         float margin_x, float margin_y);
  void AddCornerConstraintsModelThenPath(int frame, const std::vector<Vector2f>& corners,
                                         const AffineModel* model, float width, float height,
                                         float margin_x, float margin_y);

  // Keeps a salient point inside (or left or right of) the centred crop window.
  void AddSalientPoint(int frame, int point_index, const SalientPoint& point, float frame_width,
                       float frame_height, float crop_width, float crop_height);
  // Pulls the transformed frame centre into the point's box.
  void AddSalientPointCentering(int frame, int point_index, const SalientPoint& point, float width,
                                float height);

  // Whether a solution (optimal or feasible) was found.
  bool ComputeSolution();
  float GetParameter(int param, int frame) const;
  // The weighted mean of the first two slacks of every residual term.
  double MeanResidual() const;

  // The program as stated so far.
  const optimization::MPSolver& solver() const { return *solver_; }

 private:
  // A coordinate of T(x, y) at one frame: sum of coefficients times parameters, plus a constant.
  struct LinearCoordinate {
    double coefficients[6] = {0, 0, 0, 0, 0, 0};
    double constant = 0;
  };
  struct LinearPoint {
    LinearCoordinate x, y;
  };

  LinearPoint TransformAt(Vector2f point) const;
  void AddCornerRows(int frame, const std::vector<Vector2f>& corners, const LinearPoint* points,
                     float width, float height, float margin_x, float margin_y,
                     double min_coefficient);
  // Adds lower <= coordinate <= upper as a named row.
  optimization::MPSolverConstraint* AddRow(const LinearCoordinate& coordinate, int frame,
                                           double lower, double upper, const std::string& name,
                                           double min_coefficient = 0);
  optimization::MPSolverVariable* NewSlack(const std::string& name, double weight);
  // Rows lhs: term + s >= left, rhs: term - s <= right (without a weight no slack), for a term
  // given as (variable, coefficient) pairs.
  void AddBoundedTerm(const std::vector<std::pair<optimization::MPSolverVariable*, double>>& term,
                      const std::string& name, const float* left_bound, const float* right_bound,
                      const float* weight);
  optimization::MPSolverVariable* Variable(int param, int frame) const;
  // The base name, or, when it was taken before, the base name with the count of its uses, so
  // that two restrictions of one frame and parameter both apply.
  std::string UniqueName(const std::string& base);

  int num_frames_;
  int num_params_;
  std::unique_ptr<optimization::MPSolver> solver_;
  std::unique_ptr<optimization::MPSolveParameters> solver_parameters_;
  std::vector<std::vector<optimization::MPSolverVariable*>> variables_;
  std::vector<std::pair<optimization::MPSolverVariable*, float>> residual_terms_;
  std::unordered_map<std::string, int> name_uses_;
};

}  // namespace video::stabilization
