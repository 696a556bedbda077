// Estimates mixtures of homographies, which describe frames whose rows moved differently. It runs
// once per level of regularisation, from the weakest up; the results form the motion's spectrum,
// and the first is its mixture.
#pragma once

#include <optional>

#include "pictor/stabilize/motion/estimation/irls.h"
#include "pictor/stabilize/motion/models/mixture_models.h"

namespace video::stabilization {

// How much a feature counts in the fit, by the spread of its patch's colour (negative when
// unknown): features in flat areas count for somewhat less, down to 0.7.
float MixtureTextureFactor(float color_stdev);

class MixtureEstimator {
 public:
  // The context must outlive the object.
  explicit MixtureEstimator(const EstimationContext& context);

  // Also measures the coverage of each band (first level) and guesses the strength of the rolling
  // shutter (analysis level). The result goes to the spectrum at the level's index, the levels that
  // the spectrum lacks below it becoming empty mixtures. On failure the motion gets
  // FLAG_SINGULAR_ESTIMATION and its spectrum is left as it was, for the caller to clear. Different
  // frames may be estimated at the same time.
  bool EstimateMixtureHomographyIRLS(const IrlsRun& run, const EstimateModelOptions& model_options,
                                     ClipFrame* frame) const;

 private:
  bool HasRowSupport(const FlowFrame& frame) const;

  // In pixels.
  std::optional<MixtureHomography> SolveMixtureHomography(const IrlsRun& run, float regularizer,
                                                          ClipFrame* frame) const;

  // One weighted fit, in the normalised domain.
  std::optional<MixtureHomography> Fit(const FlowFrame& frame, float regularizer) const;

  bool IsInvertibleAtEveryRow(const MixtureHomography& mixture) const;
  int RollingShutterAnalysisLevel() const;
  std::vector<float> BandCoverage(const FlowFrame& frame, bool use_texturedness) const;
  void GuessRollingShutter(ClipFrame* frame) const;

  const EstimationContext& context_;
  MixtureRowWeights row_weights_;
};

}  // namespace video::stabilization
