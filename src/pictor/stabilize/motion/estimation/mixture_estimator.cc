#include "pictor/stabilize/motion/estimation/mixture_estimator.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/logging.h"
#include "pictor/stabilize/motion/estimation/inlier_coverage.h"
#include "pictor/stabilize/motion/estimation/model_estimators.h"
#include "pictor/stabilize/motion/estimation/stability.h"
#include "pictor/stabilize/motion/models/camera_motion.h"
#include "pictor/stabilize/motion/support/stacked_least_squares.h"
#include "pictor/stabilize/motion/support/statistics.h"

namespace video::stabilization {
namespace {

constexpr int kNumParameters = HomographyAdapter::NumParameters();
constexpr int kFirstPerspectiveParameter = 6;

// The perspective terms have to agree much more closely between bands than the others.
constexpr float kPerspectiveStiffness = 100;

MixtureHomography::MixtureVariation VariationOf(MotionEstimationOptions::MixtureModelMode mode) {
  switch (mode) {
    case MotionEstimationOptions::FULL_MIXTURE:
      return MixtureHomography::VARY_ALL;
    case MotionEstimationOptions::TRANSLATION_MIXTURE:
      return MixtureHomography::VARY_TRANSLATION;
    case MotionEstimationOptions::SIMILARITY_MIXTURE:
      return MixtureHomography::VARY_TRANSLATION_SKEW_ROTATION;
  }
  LOG(FATAL) << "Unknown MixtureModelMode specified.";
}

// One equation of a single homography: the coefficient of each parameter id, and the target.
struct HomographyEquation {
  std::array<float, kNumParameters> coefficients;
  float target;
};

// The unknowns of a mixture: first the parameters that all bands share, in parameter order, then
// for each band the parameters that vary, in parameter order, except that a band of skew, rotation
// and translation holds h01 h10 h02 h12: its linear terms before its translation.
class Unknowns {
 public:
  Unknowns(MixtureHomography::MixtureVariation variation, int num_bands)
      : variation_(variation), num_bands_(num_bands) {
    std::array<int, kNumParameters> band_order = {0, 1, 2, 3, 4, 5, 6, 7};
    if (variation == MixtureHomography::VARY_TRANSLATION_SKEW_ROTATION) {
      band_order = {0, 1, 3, 4, 2, 5, 6, 7};
    }
    for (int id = 0; id < kNumParameters; ++id) {
      varies_[id] = MixtureHomographyAdapter::Varies(variation, id);
      if (!varies_[id]) rank_[id] = num_shared_++;
    }
    for (const int id : band_order) {
      if (varies_[id]) rank_[id] = num_varying_++;
    }
  }

  int count() const { return num_shared_ + num_varying_ * num_bands_; }
  // One for each varying parameter and each pair of neighbouring bands.
  int num_constraints() const { return num_varying_ * (num_bands_ - 1); }

  // Writes an equation into a row, each varying parameter's coefficient weighted by each band's.
  void SetRow(const HomographyEquation& equation, const float* band_weights, float* row) const {
    for (int id = 0; id < kNumParameters; ++id) {
      const float coefficient = equation.coefficients[id];
      if (!varies_[id]) {
        row[Column(id, 0)] = coefficient;
        continue;
      }
      for (int band = 0; band < num_bands_; ++band) {
        row[Column(id, band)] = coefficient * band_weights[band];
      }
    }
  }

  // Pulls the parameters of neighbouring bands towards each other, band by band, from `first_row`.
  void SetSmoothnessRows(float regularizer, int first_row, StackedLeastSquares* system) const {
    int r = first_row;
    for (int band = 0; band + 1 < num_bands_; ++band) {
      for (const int id : VaryingInColumnOrder()) {
        const float pull =
            regularizer * (id >= kFirstPerspectiveParameter ? kPerspectiveStiffness : 1);
        float* const row = system->Row(r++);
        row[Column(id, band)] = pull;
        row[Column(id, band + 1)] = -pull;
      }
    }
  }

  // The varying parameters, in the order of their columns within a band.
  std::vector<int> VaryingInColumnOrder() const {
    std::vector<int> ids(num_varying_);
    for (int id = 0; id < kNumParameters; ++id) {
      if (varies_[id]) ids[rank_[id]] = id;
    }
    return ids;
  }

  MixtureHomography ToMixture(const std::vector<float>& solution) const {
    MixtureHomography mixture;
    mixture.set_variation(variation_);
    for (int band = 0; band < num_bands_; ++band) {
      HomographyAdapter::Parameters parameters;
      for (int id = 0; id < kNumParameters; ++id) parameters[id] = solution[Column(id, band)];
      *mixture.add_model() = HomographyAdapter::FromFloatPointer(parameters.data(), false);
    }
    return mixture;
  }

 private:
  int Column(int id, int band) const {
    return varies_[id] ? num_shared_ + band * num_varying_ + rank_[id] : rank_[id];
  }

  MixtureHomography::MixtureVariation variation_;
  int num_bands_;
  int num_shared_ = 0;
  int num_varying_ = 0;
  std::array<bool, kNumParameters> varies_;
  std::array<int, kNumParameters> rank_;  // Among the shared or among the varying parameters.
};

// The two equations of a feature, scaled by its weight w, in single precision: the y equation
// negated, then the x equation. X and Y are the position times w; (x', y') is the match.
std::array<HomographyEquation, 2> WeightedEquations(const FlowFeature& feature, float w) {
  const float x_weighted = feature.position.x * w;
  const float y_weighted = feature.position.y * w;
  const Vector2f match = feature.Match();
  HomographyEquation y_equation = {{}, -match.y * w};
  y_equation.coefficients[3] = -x_weighted;
  y_equation.coefficients[4] = -y_weighted;
  y_equation.coefficients[5] = -w;
  y_equation.coefficients[6] = x_weighted * match.y;
  y_equation.coefficients[7] = y_weighted * match.y;
  HomographyEquation x_equation = {{}, match.x * w};
  x_equation.coefficients[0] = x_weighted;
  x_equation.coefficients[1] = y_weighted;
  x_equation.coefficients[2] = w;
  x_equation.coefficients[6] = -x_weighted * match.x;
  x_equation.coefficients[7] = -y_weighted * match.x;
  return {y_equation, x_equation};
}

}  // namespace

// The spread is scaled by 1 / 25.6, a power-of-two fraction, so that the product rounds once.
float MixtureTextureFactor(float color_stdev) {
  return color_stdev >= 0 ? 0.7f + 0.3f * std::min(color_stdev * 0.0390625f, 1.0f) : 1;
}

MixtureEstimator::MixtureEstimator(const EstimationContext& context)
    : context_(context),
      row_weights_(
          context.frame_height, 0, context.frame_height * context.options.mixture_row_sigma(),
          context.frame_height / context.normalized_domain.y, context.options.num_mixtures()) {}

bool MixtureEstimator::EstimateMixtureHomographyIRLS(const IrlsRun& run,
                                                     const EstimateModelOptions& model_options,
                                                     ClipFrame* frame) const {
  CameraMotion& motion = frame->motion;
  std::optional<MixtureHomography> mixture;
  if (HasRowSupport(frame->flow)) {
    mixture = SolveMixtureHomography(run, model_options.mixture_regularizer, frame);
  }
  // What is tested is the mixture in use, which from the second level on is the first level's.
  if (!mixture ||
      (run.compute_statistics && !IsInvertibleAtEveryRow(motion.mixture_homography()))) {
    SetFlag(CameraMotion::FLAG_SINGULAR_ESTIMATION, &motion);
    return false;
  }

  // Levels that are missing below this one are held by empty mixtures.
  const int level = model_options.mixture_level;
  auto& spectrum = *motion.mutable_mixture_homography_spectrum();
  while (spectrum.size() <= level) spectrum.Add();
  spectrum[level] = *mixture;

  if (level == 0) {
    *motion.mutable_mixture_homography() = *mixture;
    if (run.compute_statistics) {
      const std::vector<float> coverage = BandCoverage(frame->flow, /*use_texturedness=*/true);
      motion.mutable_mixture_inlier_coverage()->Assign(coverage.begin(), coverage.end());
    }
  }
  if (level == RollingShutterAnalysisLevel() && run.compute_statistics) GuessRollingShutter(frame);
  motion.set_mixture_row_sigma(context_.options.mixture_row_sigma());
  return true;
}

// Two of the frame's three thirds must each hold enough features for a homography.
bool MixtureEstimator::HasRowSupport(const FlowFrame& frame) const {
  std::vector<int> counts(3);
  for (const FlowFeature& feature : frame.features) {
    const int third = ClampedIndex(3 * feature.position.y / context_.normalized_domain.y, 3);
    counts[third] += feature.weight > 0;
  }
  return SelectMedian(&counts) > kNumParameters;
}

std::optional<MixtureHomography> MixtureEstimator::SolveMixtureHomography(const IrlsRun& run,
                                                                          float regularizer,
                                                                          ClipFrame* frame) const {
  const IrlsReweighting reweighting(context_, run, /*residual_scale=*/1, frame);
  std::optional<MixtureHomography> mixture;
  for (int i = 0; i < run.iterations; ++i) {
    mixture = Fit(frame->flow, regularizer);
    if (!mixture) return std::nullopt;
    reweighting.UpdateWithMappedPoints(i, [&](const FlowFeature& feature) {
      const float* const weights = row_weights_.RowWeightsBoundChecked(feature.position.y);
      return MixtureHomographyAdapter::TransformPoint(*mixture, weights, feature.position);
    });
  }
  if (mixture) {
    for (Homography& model : *mixture->mutable_model()) model = context_.ModelToPixels(model);
  }
  return mixture;
}

std::optional<MixtureHomography> MixtureEstimator::Fit(const FlowFrame& frame,
                                                       float regularizer) const {
  const double weight_sum = frame.SumWeights();
  if (weight_sum > kMaxWeightSum) return std::nullopt;

  const Unknowns unknowns(VariationOf(context_.options.mixture_model_mode()),
                          row_weights_.NumModels());
  const int feature_rows = 2 * static_cast<int>(frame.features.size());
  StackedLeastSquares system(feature_rows + unknowns.num_constraints(), unknowns.count());
  int r = 0;
  for (const FlowFeature& feature : frame.features) {
    // The weights sum to 1, so that the regulariser means the same in every frame.
    const auto w = static_cast<float>(MixtureTextureFactor(feature.color_stdev) * feature.weight /
                                      (weight_sum + 1e-6));
    const float* const band_weights = row_weights_.RowWeightsBoundChecked(feature.position.y);
    for (const HomographyEquation& equation : WeightedEquations(feature, w)) {
      unknowns.SetRow(equation, band_weights, system.Row(r));
      system.Target(r++) = equation.target;
    }
  }
  unknowns.SetSmoothnessRows(regularizer, feature_rows, &system);

  std::vector<float> solution;
  if (!system.Solve(&solution)) return std::nullopt;
  return unknowns.ToMixture(solution);
}

bool MixtureEstimator::IsInvertibleAtEveryRow(const MixtureHomography& mixture) const {
  constexpr float kStepInRows = 10;
  const float step = kStepInRows / context_.frame_height * context_.normalized_domain.y;
  for (float y = -step; y < context_.normalized_domain.y + step; y += step) {
    const float* const weights = row_weights_.RowWeightsBoundChecked(y);
    if (!HomographyAdapter::TryInvert(MixtureHomographyAdapter::ToBaseModel(mixture, weights))) {
      return false;
    }
  }
  return true;
}

int MixtureEstimator::RollingShutterAnalysisLevel() const {
  const float levels = context_.options.mixture_regularizer_levels();
  const int wanted = context_.options.mixture_rs_analysis_level();
  LOG_IF(WARNING, levels <= wanted) << "Resetting mixture_rs_analysis_level to " << levels - 1;
  return std::min(Truncate(levels - 1), wanted);
}

std::vector<float> MixtureEstimator::BandCoverage(const FlowFrame& frame,
                                                  bool use_texturedness) const {
  const float pixels =
      context_.options.mixture_homography_bounds().frac_inlier_threshold() * context_.diagonal;
  return MixtureInlierCoverage(context_, row_weights_, frame, 1 / pixels, use_texturedness);
}

// The more of the frame a mixture explains beyond the homography, the stronger the rolling shutter.
void MixtureEstimator::GuessRollingShutter(ClipFrame* frame) const {
  CameraMotion& motion = frame->motion;
  const std::vector<float> coverage = BandCoverage(frame->flow, /*use_texturedness=*/false);
  if (motion.mixture_inlier_coverage().empty()) {
    motion.mutable_mixture_inlier_coverage()->Assign(coverage.begin(), coverage.end());
  }

  const float min_coverage =
      1.5f * context_.options.mixture_homography_bounds().min_inlier_coverage();
  if (!IsStableMixture(context_, min_coverage, coverage)) {
    motion.set_rolling_shutter_guess(-1);
    return;
  }
  const float strict_coverage =
      CoverageGrid(context_, frame->flow).GridCoverage(HomographyInlierWeight(context_, true));
  motion.set_rolling_shutter_guess(strict_coverage /
                                   (motion.homography_strict_inlier_coverage() + 0.01f));
}

}  // namespace video::stabilization
