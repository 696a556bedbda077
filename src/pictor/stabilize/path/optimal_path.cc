#include "pictor/stabilize/path/optimal_path.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "base/logging.h"
#include "pictor/stabilize/motion/models/model_geometry.h"
#include "pictor/stabilize/motion/support/image_ops.h"
#include "pictor/stabilize/schemas/camera_motion.pb.h"

namespace video::stabilization {

namespace {

constexpr float kShapeRegularization = 0.005f;
constexpr float kSoftScaleLower = 0.8f;
constexpr float kSoftScaleUpper = 1.25f;
constexpr float kGradualStartWeightFactor = 0.05f;
constexpr float kFrameContractionSigma = 5;
constexpr float kBlockEndTolerance = 1e-4f;

}  // namespace

int WrapFrameIndex(int frame, int k, int num_frames) {
  if (frame >= k) return frame - k;
  if (k < num_frames) return frame + num_frames - k;
  return -1;
}

template <>
LinearComposition LinearizeComposition<TranslationModel>(const LinearSimilarityModel& m,
                                                         bool camera_after) {
  if (camera_after) return {{m.a(), -m.b(), m.b(), m.a()}, {m.dx(), m.dy()}};
  return {{1, 0, 0, 1}, {m.dx(), m.dy()}};
}

template <>
LinearComposition LinearizeComposition<LinearSimilarityModel>(const LinearSimilarityModel& m,
                                                              bool camera_after) {
  const float a = m.a(), b = m.b(), dx = m.dx(), dy = m.dy();
  if (camera_after) {
    return {{a, -b, 0, 0,  //
             b, a, 0, 0,   //
             0, 0, a, -b,  //
             0, 0, b, a},
            {dx, dy, 0, 0}};
  }
  return {{1, 0, dx, -dy,  //
           0, 1, dy, dx,   //
           0, 0, a, -b,    //
           0, 0, b, a},
          {0, 0, 0, 0}};
}

template <>
LinearComposition LinearizeComposition<AffineModel>(const AffineModel& m, bool camera_after) {
  const float a = m.a(), b = m.b(), c = m.c(), d = m.d(), dx = m.dx(), dy = m.dy();
  if (camera_after) {
    return {{a, b, 0, 0, 0, 0,  //
             c, d, 0, 0, 0, 0,  //
             0, 0, a, 0, b, 0,  //
             0, 0, 0, a, 0, b,  //
             0, 0, c, 0, d, 0,  //
             0, 0, 0, c, 0, d},
            {dx, dy, 0, 0, 0, 0}};
  }
  return {{1, 0, dx, dy, 0,  0,   //
           0, 1, 0,  0,  dx, dy,  //
           0, 0, a,  c,  0,  0,   //
           0, 0, b,  d,  0,  0,   //
           0, 0, 0,  0,  a,  c,   //
           0, 0, 0,  0,  b,  d},
          {0, 0, 0, 0, 0, 0}};
}

template <typename PathModel>
void ComputeTermMatrices(
    const std::vector<typename PathModelTraits<PathModel>::CameraModel>& models,
    const std::vector<float>& coefficients, float weight, bool camera_after,
    std::vector<std::vector<float>>* matrices, std::vector<float>* offsets,
    std::vector<float>* row_weights) {
  constexpr int P = PathModelTraits<PathModel>::kNumParams;
  const size_t num_weights = coefficients.size();
  CHECK_EQ(num_weights, models.size());
  matrices->clear();
  offsets->assign(P, 0);
  row_weights->assign(P, weight);
  for (size_t i = 0; i < models.size(); ++i) {
    LinearComposition composition = LinearizeComposition<PathModel>(models[i], camera_after);
    for (float& entry : composition.matrix) entry *= coefficients[i];
    matrices->push_back(std::move(composition.matrix));
    for (int k = 0; k < P; ++k) (*offsets)[k] += coefficients[i] * composition.offset[k];
  }
}

namespace {

template <typename PathModel>
class OptimalSpaceTimePath {
  using Traits = PathModelTraits<PathModel>;
  using CameraModel = typename Traits::CameraModel;
  using Camera = ModelAdapter<CameraModel>;
  using Path = ModelAdapter<PathModel>;
  using Params = OptimalPathParams<PathModel>;
  static constexpr int kNumParams = Traits::kNumParams;
  static constexpr bool kHasScale = kNumParams > 2;

 public:
  OptimalSpaceTimePath(const OptimalSpaceTimePathOptions& options, float frame_width,
                       float frame_height, float crop_fraction_x, float crop_fraction_y,
                       bool retargeting)
      : options_(options),
        frame_width_(frame_width),
        frame_height_(frame_height),
        crop_width_(frame_width * crop_fraction_x),
        crop_height_(frame_height * crop_fraction_y),
        retargeting_mode_(retargeting) {}

  bool ComputeOptimalPath(Params* params);

 private:
  struct Program {
    std::vector<CameraModel> models;  // The fixed frames' motions first.
    std::vector<int> model_type;
    std::vector<PathModel> constraint_crops;
    std::vector<CameraModel> constraint_motions;
    std::deque<SalientPointFrame> saliency_points;
    std::vector<AffineModel> pre_transforms;
    std::vector<int> centered_frames;
  };

  void Downsample(int f, Program* program) const;
  std::vector<CameraModel> MotionBounds(const std::vector<CameraModel>& models, int radius) const;
  void CreateSolver(int num_frames, int constraint_offset, bool gradual_start_zoom,
                    float scale_change_bound);
  void AddCenterObjectiveOnce(int frame);
  void FixConstraintFrames(const Program& program);
  void AddCropConstraints(const Program& program, int n, int num_frames);
  void AddRotationBounds(const std::vector<CameraModel>& bounds, int n, int num_frames);
  void AddSalientPoints(const std::deque<SalientPointFrame>& saliency, int n);
  std::array<float, 3> SmoothnessWeights(int f) const;
  void AddRestrictions(const std::vector<CameraModel>& models,
                       const std::vector<PathRestrictions>& restrictions, int constraint_offset);
  void AddRetargetingLimits(int num_frames);
  void AddFrameContraction(int frame, int param, float weight);
  void AddFrameContractions(const std::deque<SalientPointFrame>& saliency, int n, int num_frames);
  void AddFrameTerms(const Program& program, int n, int frame, const float weights[3],
                     float frame_weight);
  void AddDifferenceTerm(const std::vector<CameraModel>& models, const std::vector<int>& frames,
                         const std::vector<float>& coefficients, float weight);
  std::vector<PathModel> Expand(const Program& program, const std::vector<PathModel>& reduced,
                                const std::vector<CameraModel>& full_models, int f) const;
  // The parameter range at creation, by the form's bounds.
  std::pair<double, double> ParameterRange(int param) const;
  float LimitOf(const OptimalSpaceTimePathOptions::RetargetingVelocityLimits& limits,
                int param) const;

  OptimalSpaceTimePathOptions options_;
  float frame_width_;
  float frame_height_;
  float crop_width_;
  float crop_height_;
  bool retargeting_mode_;
  std::unique_ptr<PathSolverL1> solver_;
  std::set<int> centered_;
};

template <size_t N>
bool IsOneOf(const std::array<int, N>& params, int param) {
  return std::find(params.begin(), params.end(), param) != params.end();
}

template <typename PathModel>
std::pair<double, double> OptimalSpaceTimePath<PathModel>::ParameterRange(int param) const {
  constexpr double kNone = std::numeric_limits<double>::infinity();
  const auto range = [&](const auto& bounds) -> std::pair<double, double> {
    if (IsOneOf(Traits::kScaleParams, param)) return {bounds.min_scale(), bounds.max_scale()};
    if (IsOneOf(Traits::kRotationParams, param)) {
      return {bounds.min_rotation(), bounds.max_rotation()};
    }
    return {-kNone, kNone};
  };
  return retargeting_mode_ ? range(options_.retargeting_bounds())
                           : range(options_.stabilization_bounds());
}

template <typename PathModel>
float OptimalSpaceTimePath<PathModel>::LimitOf(
    const OptimalSpaceTimePathOptions::RetargetingVelocityLimits& limits, int param) const {
  if (param == 0) return limits.translation() * crop_width_;
  if (param == 1) return limits.translation() * crop_height_;
  if (IsOneOf(Traits::kScaleParams, param)) return limits.scale();
  return limits.rotation();
}

template <typename PathModel>
void OptimalSpaceTimePath<PathModel>::CreateSolver(int num_frames, int constraint_offset,
                                                   bool gradual_start_zoom,
                                                   float scale_change_bound) {
  std::vector<std::pair<double, double>> ranges;
  for (int k = 0; k < kNumParams; ++k) ranges.push_back(ParameterRange(k));
  solver_ = std::make_unique<PathSolverL1>(num_frames, kNumParams, ranges,
                                           options_.path_solver_options());
  for (int j = 0; j < num_frames; ++j) {
    if constexpr (kNumParams == 6) {
      solver_->AddPairConstraint(3, j, 4, j, 1, 1, 0, options_.affine_shear_bound());
      solver_->AddPairConstraint(2, j, 5, j, 1, -1, 0, options_.affine_aspect_bound());
    }
    if (retargeting_mode_) continue;
    for (int k : Traits::kScaleParams) {
      const bool ramp = gradual_start_zoom && std::max(constraint_offset, 1) <= j &&
                        j < options_.scale_startup_frames();
      const float weight =
          options_.scale_soft_bound_weight() * (ramp ? kGradualStartWeightFactor : 1.0f);
      const float lower = kSoftScaleLower * ranges[k].first;
      const float upper = kSoftScaleUpper * ranges[k].second;
      solver_->SoftenParameterBounds(k, j, weight, &lower, &upper);
      if (ramp) solver_->AddPairConstraint(k, j, k, j - 1, 1, -1, 0, scale_change_bound);
    }
  }
}

template <typename PathModel>
void OptimalSpaceTimePath<PathModel>::AddCenterObjectiveOnce(int frame) {
  // A listed centred frame that is also a frame without usable motion would otherwise get its
  // centre slacks and rows twice, under names that must be unique within the solver.
  if (!centered_.insert(frame).second) return;
  solver_->AddCenterObjective(frame, frame_width_, frame_height_, options_.centered_frame_weight());
}

template <typename PathModel>
void OptimalSpaceTimePath<PathModel>::Downsample(int f, Program* program) const {
  if (!program->constraint_crops.empty()) {
    std::vector<PathModel> crops;
    SubsampleModels(program->constraint_crops, f, &crops);
    std::vector<CameraModel> motions;
    DownsampleModels(program->constraint_motions, nullptr, f, &motions, nullptr);
    CHECK_WITH_TEXT(crops.size() == motions.size(),
                    "subsampled_constraints.size() == downsampled_constraint_models.size()");
    program->constraint_crops = crops;
    program->constraint_motions = motions;
  }
  std::vector<CameraModel> models;
  std::vector<int> types;
  DownsampleModels(program->models, &program->model_type, f, &models, &types);
  program->models = models;
  program->model_type = types;
  std::vector<AffineModel> pre_transforms;
  SubsampleModels(program->pre_transforms, f, &pre_transforms);
  program->pre_transforms = pre_transforms;
  std::deque<SalientPointFrame> saliency;
  SubsampleModels(program->saliency_points, f, &saliency);
  program->saliency_points = saliency;
  for (int& frame : program->centered_frames) frame /= f;
  std::sort(program->centered_frames.begin(), program->centered_frames.end());
  program->centered_frames.erase(
      std::unique(program->centered_frames.begin(), program->centered_frames.end()),
      program->centered_frames.end());
}

// How far the camera moves around each frame: the largest parameters of the accumulated motion,
// and of its inverse, over a window of frames.
template <typename PathModel>
std::vector<typename PathModelTraits<PathModel>::CameraModel>
OptimalSpaceTimePath<PathModel>::MotionBounds(const std::vector<CameraModel>& models,
                                              int radius) const {
  const int num_frames = models.size();
  std::vector<CameraModel> bounds(num_frames);
  for (int j = 0; j < num_frames; ++j) {
    CameraModel accumulated;
    for (int k = std::max(j - radius, 0); k <= std::min(j + radius, num_frames - 1); ++k) {
      accumulated = Camera::Compose(accumulated, models[k]);
      bool success;
      const CameraModel inverse = Camera::InvertChecked(accumulated, &success);
      bounds[j] = Camera::ElementwiseMax(bounds[j], Camera::ElementwiseMax(accumulated, inverse));
    }
  }
  return bounds;
}

template <typename PathModel>
void OptimalSpaceTimePath<PathModel>::AddRestrictions(
    const std::vector<CameraModel>& models, const std::vector<PathRestrictions>& restrictions,
    int constraint_offset) {
  CHECK(!options_.close_loop()) << "Loop closing not supported with restrictions.";
  const int num_frames = models.size();
  CHECK_WITH_TEXT(static_cast<int>(restrictions.size()) == num_frames - constraint_offset,
                  "restrictions.size() == num_frames - constraint_offset");
  for (int i = constraint_offset; i < num_frames; ++i) {
    for (const PathRestriction& r : restrictions[i - constraint_offset].restriction()) {
      // Only the translation parameters can be restricted. A negative index names no parameter
      // and would address a variable outside the frame's block, so it is skipped as well.
      const int p = r.parameter();
      if (p < 0 || p > 1) continue;
      const float lower_value = r.lower_bound();
      const float upper_value = r.upper_bound();
      const float weight_value = r.soft_weight();
      const float* lower = r.bound_type() == PathRestriction::UPPER_BOUND ? nullptr : &lower_value;
      const float* upper = r.bound_type() == PathRestriction::LOWER_BOUND ? nullptr : &upper_value;
      const float* weight = weight_value != 0 ? &weight_value : nullptr;
      switch (r.type()) {
        case PathRestriction::RESTRICT_VALUE:
          solver_->AddParameterBounds(p, i, lower, upper, weight);
          break;
        case PathRestriction::RESTRICT_VELOCITY:
          if (i - 1 < 0) {
            LOG(WARNING) << "Ignoring velocity constraint for frame " << i;
            break;
          }
          solver_->AddGeneralConstraint({p, p}, {1, -1}, {i, i - 1}, lower, upper, weight);
          break;
        case PathRestriction::RESTRICT_RESULT_VELOCITY: {
          if (i - 1 < 0) {
            LOG(WARNING) << "Ignoring result velocity constraint for frame " << i;
            break;
          }
          const CameraModel model = retargeting_mode_ ? Camera::Invert(models[i]) : models[i];
          std::vector<std::vector<float>> matrices;
          std::vector<float> offsets, row_weights;
          ComputeTermMatrices<PathModel>({model, CameraModel()}, {1, -1}, 1, !retargeting_mode_,
                                         &matrices, &offsets, &row_weights);
          CHECK_WITH_TEXT(matrices.size() == 2, "matrices.size() == 2");
          std::vector<int> params, frames;
          std::vector<float> coefficients;
          for (int j = 0; j < kNumParams; ++j) {
            for (int m = 0; m < 2; ++m) {
              const float entry = matrices[m][p * kNumParams + j];
              if (entry == 0) continue;
              params.push_back(j);
              coefficients.push_back(entry);
              frames.push_back(i - m);
            }
          }
          const float shifted_lower = lower_value - offsets[p];
          const float shifted_upper = upper_value - offsets[p];
          solver_->AddGeneralConstraint(params, coefficients, frames,
                                        lower ? &shifted_lower : nullptr,
                                        upper ? &shifted_upper : nullptr, weight);
          break;
        }
        default:
          LOG(FATAL) << "Unsupported RestrictionType.";
      }
    }
  }
}

template <typename PathModel>
void OptimalSpaceTimePath<PathModel>::AddRetargetingLimits(int num_frames) {
  for (int j = 1; j < num_frames; ++j) {
    for (int k = 0; k < kNumParams; ++k) {
      solver_->AddPairConstraint(k, j, k, j - 1, 1, -1, 0,
                                 LimitOf(options_.retargeting_velocity_limits(), k));
    }
  }
  const auto& acceleration = options_.retargeting_acceleration_limits();
  OptimalSpaceTimePathOptions::RetargetingVelocityLimits limits;
  limits.set_translation(acceleration.translation());
  limits.set_scale(acceleration.scale());
  limits.set_rotation(acceleration.rotation());
  for (int j = 2; j < num_frames; ++j) {
    for (int k = 0; k < kNumParams; ++k) {
      const float limit = LimitOf(limits, k);
      const float lower = -limit;
      solver_->AddGeneralConstraint({k, k, k}, {1, -2, 1}, {j, j - 1, j - 2}, &lower, &limit,
                                    nullptr);
    }
  }
}

template <typename PathModel>
void OptimalSpaceTimePath<PathModel>::AddFrameContraction(int frame, int param, float weight) {
  if (frame > 0 && options_.frame_contraction().on_differences()) {
    const float zero = 0;
    solver_->AddGeneralConstraint({param, param}, {1, -1}, {frame, frame - 1}, &zero, &zero,
                                  &weight);
  } else {
    solver_->SetParameterObjective(param, frame, weight);
  }
}

template <typename PathModel>
void OptimalSpaceTimePath<PathModel>::AddFrameContractions(
    const std::deque<SalientPointFrame>& saliency, int n, int num_frames) {
  const int num_new = num_frames - n;
  cvx::Mat salient(1, num_new, CV_32FC1, cvx::Scalar::all(0));
  for (int j = 0; j < num_new && j < static_cast<int>(saliency.size()); ++j) {
    float total = 0;
    for (const SalientPoint& point : saliency[j].point()) total += point.weight();
    salient.at<float>(0, j) = total > 0 ? 1 : 0;
  }
  cvx::Mat smoothed;
  smoothed.CreateLogged(1, num_new, CV_32FC1, false);
  cvx::gaussianBlur(salient, smoothed, cvx::Size(0, 0), kFrameContractionSigma,
                    kFrameContractionSigma, cv::BORDER_DEFAULT);
  const auto& contraction = options_.frame_contraction();
  const float sign = retargeting_mode_ ? -1 : 1;
  for (int j = n; j < num_frames; ++j) {
    const float c = smoothed.at<float>(0, j - n);
    const float preference = sign * ((1 - c) * contraction.non_salient_frame_weight() +
                                     c * contraction.salient_frame_weight());
    if (preference == 0) continue;
    for (int k : Traits::kScaleParams) AddFrameContraction(j, k, preference);
  }
}

template <typename PathModel>
void OptimalSpaceTimePath<PathModel>::AddDifferenceTerm(const std::vector<CameraModel>& models,
                                                        const std::vector<int>& frames,
                                                        const std::vector<float>& coefficients,
                                                        float weight) {
  CHECK_WITH_TEXT(coefficients.size() == models.size(), "num_weights == models.size()");
  CHECK_WITH_TEXT(coefficients.size() == frames.size(), "num_weights == frame_indices.size()");
  std::vector<std::vector<float>> matrices;
  std::vector<float> offsets, row_weights;
  ComputeTermMatrices<PathModel>(models, coefficients, weight, !retargeting_mode_, &matrices,
                                 &offsets, &row_weights);
  solver_->AddResidualTerms(frames, matrices, offsets, row_weights);
}

template <typename PathModel>
void OptimalSpaceTimePath<PathModel>::AddFrameTerms(const Program& program, int n, int a,
                                                    const float weights[3], float frame_weight) {
  const int num_frames = program.models.size();
  int previous[4] = {a, a - 1, a - 2, a - 3};
  if (options_.close_loop()) {
    for (int k = 1; k <= 3; ++k) previous[k] = WrapFrameIndex(a, k, num_frames);
  }
  const int a1 = previous[1], a2 = previous[2], a3 = previous[3];
  const std::vector<CameraModel>& m = program.models;
  const CameraModel identity;
  auto inverse = [](const CameraModel& model) { return Camera::Invert(model); };

  const int type = program.model_type[a - n];
  if (type == CameraMotion::INVALID) {
    // A frame without a usable motion only keeps close to its predecessor and to the centre.
    if (a1 >= 0) {
      const CameraModel first = retargeting_mode_ ? inverse(m[a]) : m[a];
      AddDifferenceTerm({first, identity}, {a, a1}, {1, -1}, options_.constraint_weight());
      AddCenterObjectiveOnce(a);
    }
    return;
  }
  if (type == CameraMotion::UNSTABLE) solver_->AddShapeRegularization(a, kShapeRegularization);

  float damping = 1;
  if (options_.motion_adaptive_weights()) {
    const float shift = std::abs(m[a].dx()) + std::abs(m[a].dy());
    const double slack = std::hypot(static_cast<double>(frame_width_ - crop_width_),
                                    static_cast<double>(frame_height_ - crop_height_)) *
                         0.5;
    if (slack > 1e-6 && slack < shift) damping = slack / shift;
  }
  damping *= frame_weight;
  const float w1 = weights[0] * damping;
  const float w2 = weights[1] * damping;
  const float w3 = weights[2] * damping;
  if (retargeting_mode_) {
    if (a1 >= 0 && w1 != 0) AddDifferenceTerm({inverse(m[a]), identity}, {a, a1}, {1, -1}, w1);
    if (a1 >= 0 && a2 >= 0 && w2 != 0) {
      AddDifferenceTerm({Camera::Compose(inverse(m[a]), inverse(m[a1])), inverse(m[a1]), identity},
                        {a, a1, a2}, {1, -2, 1}, w2);
    }
    if (a1 >= 0 && a2 >= 0 && a3 >= 0 && w3 != 0) {
      const CameraModel r12 = Camera::Compose(inverse(m[a1]), inverse(m[a2]));
      AddDifferenceTerm({Camera::Compose(inverse(m[a]), r12), r12, inverse(m[a2]), identity},
                        {a, a1, a2, a3}, {-1, 3, -3, 1}, w3);
    }
    return;
  }
  if (a1 >= 0 && w1 != 0) AddDifferenceTerm({m[a], identity}, {a, a1}, {1, -1}, w1);
  if (a1 >= 0 && a2 >= 0 && w2 != 0) {
    AddDifferenceTerm({m[a], Camera::AddIdentity(m[a1]), identity}, {a, a1, a2}, {1, -1, 1}, w2);
  }
  if (a1 >= 0 && a2 >= 0 && a3 >= 0 && w3 != 0) {
    AddDifferenceTerm({m[a], Camera::AddIdentity(Camera::MultiplyParameters(m[a1], 2)),
                       Camera::AddIdentity(Camera::AddIdentity(m[a2])), identity},
                      {a, a1, a2, a3}, {-1, 1, -1, 1}, w3);
  }
}

template <typename PathModel>
void OptimalSpaceTimePath<PathModel>::FixConstraintFrames(const Program& program) {
  for (size_t j = 0; j < program.constraint_crops.size(); ++j) {
    // In the retargeting form the variables hold inverse crops.
    const PathModel crop =
        retargeting_mode_ ? Path::Invert(program.constraint_crops[j]) : program.constraint_crops[j];
    for (int k = 0; k < kNumParams; ++k) {
      const float value = Path::GetParameter(crop, k);
      float epsilon = std::abs(value) * 0.001f;
      if (!(epsilon > 1e-6f)) epsilon = 1e-6f;
      solver_->FixParameter(k, j, value, epsilon);
    }
  }
}

// The fixed-size crop window stays inside the frame (stabilisation), or the moving window keeps
// covering it (retargeting).
template <typename PathModel>
void OptimalSpaceTimePath<PathModel>::AddCropConstraints(const Program& program, int n,
                                                         int num_frames) {
  const float margin = options_.frame_border_fraction();
  const float w = frame_width_;
  const float h = frame_height_;
  for (int i = n; i < num_frames; ++i) {
    if (retargeting_mode_) {
      if (!program.pre_transforms.empty()) {
        LOG(FATAL) << "Pre transforms not supported in retargeting mode.";
      }
      const float dx = std::max(0.0f, (w - crop_width_) / 2 - margin * w);
      const float dy = std::max(0.0f, (h - crop_height_) / 2 - margin * h);
      solver_->AddFrameCoverageConstraints(i, {{0, 0}, {0, h}, {w, h}, {w, 0}}, dx, dy);
      continue;
    }
    const float x0 = (w - crop_width_) / 2;
    const float x1 = (w + crop_width_) / 2;
    const float y0 = (h - crop_height_) / 2;
    const float y1 = (h + crop_height_) / 2;
    const AffineModel* pre_transform =
        program.pre_transforms.empty() ? nullptr : &program.pre_transforms[i - n];
    solver_->AddCornerConstraintsPathThenModel(i, {{x0, y0}, {x0, y1}, {x1, y0}, {x1, y1}},
                                               pre_transform, w, h, margin * w, margin * h);
  }
}

// Rotation and skew are kept, softly, within how much the camera itself turns around the frame.
template <typename PathModel>
void OptimalSpaceTimePath<PathModel>::AddRotationBounds(const std::vector<CameraModel>& bounds,
                                                        int n, int num_frames) {
  for (int j = n; j < num_frames; ++j) {
    for (int k : Traits::kRotationParams) {
      const float bound = Camera::GetParameter(bounds[j], k);
      CHECK_GE(bound, 0);
      solver_->AddSoftParameterBounds(j, k, -bound, bound, options_.rotation_soft_bound_weight());
    }
  }
}

template <typename PathModel>
void OptimalSpaceTimePath<PathModel>::AddSalientPoints(
    const std::deque<SalientPointFrame>& saliency, int n) {
  for (int j = 0; j < static_cast<int>(saliency.size()); ++j) {
    const SalientPointFrame& frame = saliency[j];
    const int count = frame.point_size();
    for (int q = 0; q < count; ++q) {
      const SalientPoint& point = frame.point(q);
      if (!retargeting_mode_) {
        solver_->AddSalientPointCentering(n + j, q, point, frame_width_, frame_height_);
        continue;
      }
      solver_->AddSalientPoint(n + j, q, point, frame_width_, frame_height_, crop_width_,
                               crop_height_);
      if (options_.salient_point_centering_weight() > 0) {
        // A copy with tight margins pulls the point towards the window's centre.
        SalientPoint centred = point;
        centred.set_left(0.49f);
        centred.set_bottom(0.49f);
        centred.set_right(0.49f);
        centred.set_top(0.49f);
        centred.set_weight(options_.salient_point_centering_weight());
        solver_->AddSalientPoint(n + j, q + count, centred, frame_width_, frame_height_,
                                 crop_width_, crop_height_);
      }
    }
  }
}

// The weights of the first, second and third differences, divided by the frame-rate reduction to
// its first, second and third power so that the costs per frame of the clip keep their balance.
template <typename PathModel>
std::array<float, 3> OptimalSpaceTimePath<PathModel>::SmoothnessWeights(int f) const {
  const auto weights_of = [](const auto& objective) {
    return std::array<float, 3>{objective.velocity_weight(), objective.acceleration_weight(),
                                objective.jerk_weight()};
  };
  std::array<float, 3> weights;
  if (!retargeting_mode_) {
    weights = weights_of(options_.stabilization_objective());
  } else if (options_.frame_contraction().enabled()) {
    weights = weights_of(options_.retargeting_contraction_objective());
  } else {
    weights = weights_of(options_.retargeting_objective());
  }
  if (f >= 2) {
    weights[0] /= f;
    weights[1] /= static_cast<float>(f * f);
    weights[2] /= static_cast<float>(f * f * f);
  }
  return weights;
}

template <typename PathModel>
bool OptimalSpaceTimePath<PathModel>::ComputeOptimalPath(Params* params) {
  CHECK(params);
  params->optimal_path.clear();
  Program program;
  program.models = params->models;
  program.model_type = params->model_type;
  program.constraint_crops = params->constraint_crops;
  program.constraint_motions = params->constraint_motions;
  program.saliency_points = params->saliency_points;
  program.pre_transforms = params->pre_transforms;
  program.centered_frames = params->centered_frames;

  const int f = options_.downsampling_factor();
  if (f > 1) Downsample(f, &program);

  // The program's frames: the fixed frames of the previous clip, then the new ones.
  const int n = program.constraint_crops.size();
  CHECK_WITH_TEXT(n == static_cast<int>(program.constraint_motions.size()),
                  "constraint_offset == constraint_models.size()");
  program.models.insert(program.models.begin(), program.constraint_motions.begin(),
                        program.constraint_motions.end());
  const int num_frames = program.models.size();
  if (n >= num_frames) {
    LOG(ERROR) << "No new models to stabilize. Nothing to do.";
    return true;
  }

  const int radius = options_.motion_window_radius() / f;
  std::vector<CameraModel> bounds;
  float scale_change_bound = options_.startup_scale_velocity();
  if constexpr (kHasScale) {
    bounds = MotionBounds(program.models, radius);
    if (params->gradual_start_zoom) {
      for (int j = 0; j < std::min(options_.scale_startup_frames() / f, num_frames); ++j) {
        scale_change_bound =
            std::max(scale_change_bound, (bounds[j].a() - 1) / static_cast<float>(2 * radius + 1));
      }
    }
  }
  CreateSolver(num_frames, n, params->gradual_start_zoom, scale_change_bound);

  if (!params->restrictions.empty()) {
    CHECK_WITH_TEXT(1 == f, "1 == downsample_factor") << "Downsampling not supported when "
                                                      << "restrictions are used.";
    AddRestrictions(program.models, params->restrictions, n);
  }
  if (!program.centered_frames.empty()) {
    CHECK(!retargeting_mode_) << "Unsupported.";
    for (int frame : program.centered_frames) AddCenterObjectiveOnce(frame);
  }
  FixConstraintFrames(program);
  AddCropConstraints(program, n, num_frames);
  if constexpr (kHasScale) {
    if (!retargeting_mode_) AddRotationBounds(bounds, n, num_frames);
  }
  AddSalientPoints(program.saliency_points, n);
  if (retargeting_mode_) AddRetargetingLimits(num_frames);
  const std::array<float, 3> weights = SmoothnessWeights(f);
  if constexpr (kHasScale) {
    if (options_.frame_contraction().enabled()) {
      AddFrameContractions(program.saliency_points, n, num_frames);
    }
  }
  CHECK_WITH_TEXT(!options_.close_loop() || n == 0,
                  "!options_.close_loop() || constraint_offset == 0")
      << "Loop closing with constraints not supported.";
  for (int a = n; a < num_frames; ++a) {
    const float frame_weight =
        params->restrictions.empty() ? 1.0f : params->restrictions[a - n].smoothness_weight();
    AddFrameTerms(program, n, a, weights.data(), frame_weight);
  }

  if (!solver_->ComputeSolution()) {
    params->optimal_path.assign(params->models.size(), PathModel());
    LOG(WARNING) << "Could not solve for optimal path";
    return false;
  }
  std::vector<PathModel> path;
  for (int j = n; j < num_frames; ++j) {
    float values[kNumParams];
    for (int k = 0; k < kNumParams; ++k) values[k] = solver_->GetParameter(k, j);
    const PathModel model = Path::FromFloatPointer(values, false);
    path.push_back(retargeting_mode_ ? Path::Invert(model) : model);
  }
  params->mean_residual = solver_->MeanResidual();
  params->optimal_path = f > 1 ? Expand(program, path, params->models, f) : path;
  return true;
}

// Interpolates a path solved at a reduced frame rate back to every frame: the stable chain (camera
// path times crop) is blended within each block and seen again from each frame's own camera.
template <typename PathModel>
std::vector<PathModel> OptimalSpaceTimePath<PathModel>::Expand(
    const Program& program, const std::vector<PathModel>& reduced,
    const std::vector<CameraModel>& full_models, int f) const {
  const int n = program.constraint_crops.size();
  const std::vector<CameraModel>& d = program.models;
  std::vector<CameraModel> camera_chain;
  std::vector<CameraModel> stable_chain;
  if (n == 0) {
    camera_chain.push_back(CameraModel());
    stable_chain.push_back(Camera::Compose(d[0], PathToCamera(reduced[0])));
  } else {
    camera_chain.push_back(d[n - 1]);
    stable_chain.push_back(
        Camera::Compose(camera_chain[0], PathToCamera(program.constraint_crops.back())));
  }
  for (size_t k = n; k < d.size(); ++k) {
    camera_chain.push_back(Camera::Compose(camera_chain.back(), d[k]));
    stable_chain.push_back(Camera::Compose(camera_chain.back(), PathToCamera(reduced[k - n])));
  }

  const int num_models = full_models.size();
  CameraModel camera = camera_chain[0];
  std::vector<PathModel> path;
  const CameraModel tolerance = Camera::FromFloatPointer(
      std::vector<float>(Camera::NumParameters(), kBlockEndTolerance).data(), false);
  for (int k = 0; k < num_models; ++k) {
    camera = Camera::Compose(camera, full_models[k]);
    const int l = k / f;
    CHECK_WITH_TEXT(l + 1 < static_cast<int>(stable_chain.size()),
                    "l + 1 < stable_path_downsampled.size()");
    CameraModel stable;
    if ((k + 1) % f != 0) {
      const int block = num_models < (l + 1) * f ? num_models - l * f : f;
      stable = Camera::Blend(stable_chain[l], stable_chain[l + 1],
                             static_cast<float>((k + 1) % f) / block);
    } else {
      stable = stable_chain[l + 1];
    }
    const CameraModel seen = Camera::Compose(Camera::Invert(camera), stable);
    // Only frames that close a whole block of f are checked against the solved path. The clip's
    // last frame also ends a short last block, but it is left unchecked: its blend factor is 1,
    // so it takes the solved stable model as it stands.
    if ((k + 1) % f == 0) {
      const CameraModel solved = PathToCamera(reduced[k / f]);
      if (!ModelDiffWithinBounds(seen, solved, tolerance)) {
        LOG(ERROR) << "Frame " << k << " failed:\n"
                   << Camera::ToString(seen) << "\nvs.\n"
                   << Camera::ToString(solved);
      }
    }
    if constexpr (std::is_same_v<PathModel, TranslationModel>) {
      path.push_back(ProjectToTranslation(seen, frame_width_, frame_height_));
    } else {
      path.push_back(CameraToPath<PathModel>(seen));
    }
  }
  return path;
}

template <typename PathModel>
void CheckParams(const OptimalPathParams<PathModel>& params) {
  const size_t num_models = params.models.size();
  CHECK_WITH_TEXT(num_models == params.model_type.size(), "num_models == model_type.size()");
  CHECK_WITH_TEXT(params.constraint_crops.size() == params.constraint_motions.size(),
                  "constraint_crops.size() == constraint_motions.size()");
  if (!params.saliency_points.empty())
    CHECK_WITH_TEXT(num_models == params.saliency_points.size(),
                    "num_models == saliency_points.size()");
  if (!params.restrictions.empty())
    CHECK_WITH_TEXT(num_models == params.restrictions.size(), "num_models == restrictions.size()");
  if (!params.pre_transforms.empty())
    CHECK_WITH_TEXT(num_models == params.pre_transforms.size(),
                    "num_models == pre_transforms.size()");
}

template <typename PathModel>
bool ComputePath(const OptimalSpaceTimePathOptions& options, float frame_width, float frame_height,
                 float crop_fraction_x, float crop_fraction_y, bool retargeting,
                 OptimalPathParams<PathModel>* params) {
  const auto norm = options.path_solver_options().solver_type();
  if (norm == PathSolverOptions::L2_LS) LOG(FATAL) << "L2_LS not supported on mobile.";
  if (norm != PathSolverOptions::L1_LP) return false;
  CHECK(params);
  CheckParams(*params);
  if (retargeting) {
    CHECK_EQ(1, options.downsampling_factor()) << "Downsampling to be implemented for retargeting.";
  }
  OptimalSpaceTimePath<PathModel> path(options, frame_width, frame_height, crop_fraction_x,
                                       crop_fraction_y, retargeting);
  return path.ComputeOptimalPath(params);
}

}  // namespace

template <typename PathModel>
bool ComputeOptimalSpaceTimePath(const OptimalSpaceTimePathOptions& options, float frame_width,
                                 float frame_height, float crop_fraction_x, float crop_fraction_y,
                                 OptimalPathParams<PathModel>* params) {
  return ComputePath(options, frame_width, frame_height, crop_fraction_x, crop_fraction_y, false,
                     params);
}

template <typename PathModel>
bool ComputeOptimalRetargetingPath(const OptimalSpaceTimePathOptions& options, float frame_width,
                                   float frame_height, float crop_fraction_x, float crop_fraction_y,
                                   OptimalPathParams<PathModel>* params) {
  return ComputePath(options, frame_width, frame_height, crop_fraction_x, crop_fraction_y, true,
                     params);
}

#define INSTANTIATE_PATH(Model)                                                                   \
  template bool ComputeOptimalSpaceTimePath<Model>(                                               \
      const OptimalSpaceTimePathOptions&, float, float, float, float, OptimalPathParams<Model>*); \
  template bool ComputeOptimalRetargetingPath<Model>(                                             \
      const OptimalSpaceTimePathOptions&, float, float, float, float, OptimalPathParams<Model>*); \
  template void ComputeTermMatrices<Model>(                                                       \
      const std::vector<PathModelTraits<Model>::CameraModel>&, const std::vector<float>&, float,  \
      bool, std::vector<std::vector<float>>*, std::vector<float>*, std::vector<float>*);

INSTANTIATE_PATH(TranslationModel)
INSTANTIATE_PATH(LinearSimilarityModel)
INSTANTIATE_PATH(AffineModel)

#undef INSTANTIATE_PATH

}  // namespace video::stabilization
