#include "pictor/stabilize/motion/estimation/model_estimators.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/logging.h"
#include "pictor/stabilize/motion/estimation/inlier_coverage.h"
#include "pictor/stabilize/motion/models/camera_motion.h"
#include "pictor/stabilize/motion/support/stacked_least_squares.h"

namespace video::stabilization {
namespace {

using Features = std::vector<FlowFeature>;

bool MarkSingular(CameraMotion* motion) {
  SetFlag(CameraMotion::FLAG_SINGULAR_ESTIMATION, motion);
  return false;
}

IrlsReweighting StandardReweighting(const EstimationContext& context, const IrlsRun& run,
                                    ClipFrame* frame) {
  return {context, run, context.MotionScale(frame->motion.average_magnitude()), frame};
}

// In the functions below, T is the precision of the sums.

template <typename T>
Vector2f MeanFlow(const Features& features) {
  Vector2<T> sum;
  T total_weight = 0;
  for (const FlowFeature& feature : features) {
    sum += Vector2<T>{feature.flow.x, feature.flow.y} * feature.weight;
    total_weight += feature.weight;
  }
  if (total_weight == 0) return {};
  return {float(sum.x / total_weight), float(sum.y / total_weight)};
}

// The unknowns are the model's deviations from the identity: dx, dy, a - 1 and b. Each feature adds
// w (Jx^T Jx + Jy^T Jy) and w (dx Jx + dy Jy), its two rows summed before the weight scales them.
template <typename T>
std::optional<LinearSimilarityModel> FitSimilarity(const Features& features) {
  NormalEquations<T> system(4);
  for (const FlowFeature& feature : features) {
    const T x = feature.position.x;
    const T y = feature.position.y;
    const T x_row[] = {1, 0, x, -y};
    const T y_row[] = {0, 1, y, x};
    system.AddRowPair(x_row, feature.flow.x, y_row, feature.flow.y, feature.weight);
  }
  // The scale is 1 plus its solved deviation, added in the sums' precision and rounded once.
  std::vector<T> u;
  if (!system.SolveInPrecision(&u)) return std::nullopt;
  return LinearSimilarityAdapter::FromParameters(float(u[0]), float(u[1]), float(1 + u[2]),
                                                 float(u[3]));
}

// `row_weight(feature)` is the weight of the feature's squared residuals. Each feature adds
// h (rx^T rx + ry^T ry) and h (x' rx + y' ry), its two rows summed before the weight scales them.
template <typename T, typename RowWeight>
NormalEquations<T> HomographySystem(const Features& features, float regularizer,
                                    RowWeight row_weight) {
  using Term = typename NormalEquations<T>::Term;
  NormalEquations<T> system(8);
  for (const FlowFeature& feature : features) {
    const T weight = row_weight(feature);
    const T x = feature.position.x;
    const T y = feature.position.y;
    const T x_target = feature.Match().x;
    const T y_target = feature.Match().y;
    const T x_row[] = {x, y, 1, 0, 0, 0, -x * x_target, -y * x_target};
    const T y_row[] = {0, 0, 0, x, y, 1, -x * y_target, -y * y_target};
    system.AddRowPair(x_row, x_target, y_row, y_target, weight);
  }
  if (regularizer > 0) {
    const Term perspective[] = {{6, regularizer}, {7, regularizer}};
    system.AddRow(perspective, 0, 1);
  }
  return system;
}

// The rows themselves, each scaled by its feature's weight, in single precision: the x and the y
// equation of every feature, then, with a regulariser, one row that pulls both perspective terms
// to 0.
template <typename RowWeight>
bool SolveStackedHomography(const Features& features, float regularizer, RowWeight row_weight,
                            std::vector<float>* solution) {
  const int feature_rows = 2 * static_cast<int>(features.size());
  StackedLeastSquares system(feature_rows + (regularizer != 0 ? 1 : 0), 8);
  int r = 0;
  for (const FlowFeature& feature : features) {
    const auto w = static_cast<float>(row_weight(feature));
    const float x = feature.position.x;
    const float y = feature.position.y;
    const Vector2f match = feature.Match();
    for (const auto& [first_id, target] : {std::pair{0, match.x}, std::pair{3, match.y}}) {
      float* const row = system.Row(r);
      row[first_id] = w * x;
      row[first_id + 1] = w * y;
      row[first_id + 2] = w;
      row[6] = w * (-x * target);
      row[7] = w * (-y * target);
      system.Target(r++) = w * target;
    }
  }
  if (regularizer > 0) {
    float* const row = system.Row(feature_rows);
    row[6] = regularizer;
    row[7] = regularizer;
  }
  return system.Solve(solution);
}

}  // namespace

double ProjectiveRowWeight(const Homography& previous, const FlowFeature& feature,
                           bool stacked_rows) {
  const float x_term = previous.h_20() * feature.position.x;
  const float y_term = previous.h_21() * feature.position.y;
  if (stacked_rows) {
    const double denominator = x_term + y_term + 1.0;
    return feature.weight * (std::abs(denominator) > 1e-5 ? 1 / denominator : 0);
  }
  const float denominator = x_term + y_term + 1;
  return feature.weight * (std::abs(denominator) > 1e-5f ? 1 / denominator : 0);
}

namespace {

std::optional<Homography> FitHomography(const MotionEstimationOptions& options,
                                        const FlowFrame& frame, const Homography& previous) {
  // Dividing by the previous denominator undoes the distortion of having multiplied it out.
  const bool projective = options.homography_projective_reweighting();
  const bool stacked = options.homography_exact_solve();
  const auto weight = [&](const FlowFeature& f) -> double {
    return projective ? ProjectiveRowWeight(previous, f, stacked) : f.weight;
  };
  const float regularizer = options.homography_perspective_regularizer();

  std::vector<float> solution;
  bool solved;
  if (stacked) {
    solved = frame.SumWeights() <= kMaxWeightSum &&
             SolveStackedHomography(frame.features, regularizer, weight, &solution);
  } else if (options.homography_double_precision()) {
    solved = HomographySystem<double>(frame.features, regularizer, weight).Solve(&solution);
  } else {
    solved = HomographySystem<float>(frame.features, regularizer, weight).Solve(&solution);
  }
  if (!solved) return std::nullopt;
  return HomographyAdapter::FromFloatPointer(solution.data(), false);
}

int CountSimilarityInliers(const FlowFrame& frame, float min_weight) {
  return std::count_if(frame.features.begin(), frame.features.end(),
                       [&](const FlowFeature& feature) { return feature.weight >= min_weight; });
}

void ComputeSimilarityStatistics(const EstimationContext& context, ClipFrame* frame) {
  const auto& bounds = context.options.similarity_bounds();
  const float threshold =
      std::max(bounds.inlier_threshold(), bounds.frac_inlier_threshold() * context.diagonal);
  const float strict_threshold = bounds.strict_inlier_threshold();
  CHECK_GT(threshold, 0);
  CHECK_GT(strict_threshold, 0);

  const auto share_from = [&flow = frame->flow](float min_weight) {
    return flow.size() > 0 ? float(CountSimilarityInliers(flow, min_weight)) / flow.size() : 1;
  };
  frame->motion.set_similarity_inlier_ratio(share_from(
      context.options.irls_inverse_residual_weights() ? 1 / threshold : std::sqrt(1 / threshold)));
  frame->motion.set_similarity_strict_inlier_ratio(share_from(1 / strict_threshold));
}

void ComputeHomographyStatistics(const EstimationContext& context, ClipFrame* frame) {
  const bool inverse_residual = context.options.irls_inverse_residual_weights();
  float error_sum = 0;
  int count = 0;
  for (const FlowFeature& feature : frame->flow.features) {
    if (feature.weight <= 1e-6f) continue;
    error_sum += 1 / (inverse_residual ? feature.weight : feature.weight * feature.weight);
    ++count;
  }
  CameraMotion& motion = frame->motion;
  motion.set_average_homography_error(count > 0 ? error_sum / count : 0);

  const CoverageGrid grid(context, frame->flow);
  motion.set_homography_inlier_coverage(grid.GridCoverage(HomographyInlierWeight(context, false)));
  motion.set_homography_strict_inlier_coverage(
      grid.GridCoverage(HomographyInlierWeight(context, true)));
}

}  // namespace

void EstimateAverageMagnitude(const EstimationContext& context, ClipFrame* frame) {
  std::vector<float> magnitudes;
  for (const FlowFeature& feature : frame->flow.features) {
    magnitudes.push_back(std::hypot(feature.flow.x, feature.flow.y));
  }
  std::sort(magnitudes.begin(), magnitudes.end());
  const int begin = magnitudes.size() / 10;
  const int end = 9 * magnitudes.size() / 10;
  if (begin >= end) return;
  const float sum = std::accumulate(magnitudes.begin() + begin, magnitudes.begin() + end, 0.0f);
  frame->motion.set_average_magnitude(context.ToPixels(sum / (end - begin)));
}

void EstimateTranslationIRLS(const EstimationContext& context, const IrlsRun& run,
                             ClipFrame* frame) {
  const auto fit =
      context.options.homography_double_precision() ? MeanFlow<double> : MeanFlow<float>;
  const IrlsReweighting reweighting = StandardReweighting(context, run, frame);
  Vector2f mean;
  for (int i = 0; i < run.iterations; ++i) {
    mean = fit(frame->flow.features);
    reweighting.Update(i, [mean](const FlowFeature& feature) { return feature.flow - mean; });
  }

  CameraMotion& motion = frame->motion;
  const Vector2f shift = context.ToPixels(mean);
  *motion.mutable_translation() = TranslationAdapter::FromParameters(shift.x, shift.y);
  if (run.compute_statistics) {
    motion.set_translation_variance(
        TranslationVariance(context, frame->flow, motion.translation()));
  }
}

float TranslationVariance(const EstimationContext& context, const FlowFrame& frame,
                          const TranslationModel& translation) {
  const Vector2f shift{translation.dx(), translation.dy()};
  double sum = 0;
  for (const FlowFeature& feature : frame.features) {
    sum += feature.weight * (context.ToPixels(feature.flow) - shift).Norm2();
  }
  const double total_weight = frame.SumWeights();
  return total_weight != 0 ? sum / total_weight : 0;
}

bool EstimateLinearSimilarityIRLS(const EstimationContext& context, const IrlsRun& run,
                                  ClipFrame* frame) {
  const auto fit =
      context.options.homography_double_precision() ? FitSimilarity<double> : FitSimilarity<float>;
  const IrlsReweighting reweighting = StandardReweighting(context, run, frame);
  LinearSimilarityModel model;
  for (int i = 0; i < run.iterations; ++i) {
    const std::optional<LinearSimilarityModel> fitted = fit(frame->flow.features);
    if (!fitted) {
      frame->motion.mutable_linear_similarity()->Clear();
      return MarkSingular(&frame->motion);
    }
    model = *fitted;
    reweighting.UpdateWithModel(i, model);
  }
  *frame->motion.mutable_linear_similarity() = context.ModelToPixels(model);
  if (run.compute_statistics) ComputeSimilarityStatistics(context, frame);
  return true;
}

std::optional<LinearSimilarityModel> SimilarityThrough(const FlowFeature& a, const FlowFeature& b) {
  return FitSimilarity<float>({{a.position, a.flow}, {b.position, b.flow}});
}

bool EstimateAffineIRLS(const EstimationContext& context, int iterations, ClipFrame* frame) {
  // The sums are never cleared: each iteration adds its rows to those of the earlier ones. The
  // rows and targets are scaled by the weight before they are multiplied, J^T J and J^T t, so the
  // weight enters squared.
  using System = NormalEquations<double>;
  System system(6);
  std::vector<float> solution;
  for (int i = 0; i < iterations; ++i) {
    for (const FlowFeature& feature : frame->flow.features) {
      const double w = feature.weight;
      const double x = w * feature.position.x;
      const double y = w * feature.position.y;
      const System::Term x_row[] = {{0, w}, {2, x}, {3, y}};
      const System::Term y_row[] = {{1, w}, {4, x}, {5, y}};
      system.AddRow(x_row, w * feature.Match().x, 1);
      system.AddRow(y_row, w * feature.Match().y, 1);
    }
    if (!system.Solve(&solution)) return MarkSingular(&frame->motion);

    // Each solution goes to the motion in pixels at once, so that a later iteration that fails
    // leaves the motion with a model in its own units, not one of the normalised domain.
    const AffineModel model = AffineAdapter::FromFloatPointer(solution.data(), false);
    *frame->motion.mutable_affine() = context.ModelToPixels(model);
    for (FlowFeature& feature : frame->flow.features) {
      if (feature.weight == 0) continue;
      const Vector2f miss =
          AffineAdapter::TransformPoint(model, feature.position) - feature.Match();
      feature.weight = std::sqrt(1 / (context.IrlsLength(miss) + kIrlsEpsilon));
    }
  }
  return true;
}

bool EstimateHomographyIRLS(const EstimationContext& context, const IrlsRun& run,
                            ClipFrame* frame) {
  const IrlsReweighting reweighting = StandardReweighting(context, run, frame);
  frame->motion.mutable_homography()->Clear();
  const Features& features = frame->flow.features;
  const auto counts = [](const FlowFeature& feature) { return feature.weight > kOutlierWeight; };
  if (std::count_if(features.begin(), features.end(), counts) <= 8) {
    return MarkSingular(&frame->motion);
  }

  Homography model;
  for (int i = 0; i < run.iterations; ++i) {
    const std::optional<Homography> fitted = FitHomography(context.options, frame->flow, model);
    if (!fitted) return MarkSingular(&frame->motion);
    model = *fitted;
    reweighting.UpdateWithMappedPoints(i, [&model](const FlowFeature& feature) {
      return HomographyAdapter::TransformPoint(model, feature.position);
    });
  }
  *frame->motion.mutable_homography() = context.ModelToPixels(model);
  if (run.compute_statistics) ComputeHomographyStatistics(context, frame);
  return true;
}

float HomographyInlierWeight(const EstimationContext& context, bool strict) {
  const float pixels =
      context.options.homography_bounds().frac_inlier_threshold() * context.diagonal;
  return (strict ? context.options.strict_coverage_scale() : 1) / pixels;
}

}  // namespace video::stabilization
