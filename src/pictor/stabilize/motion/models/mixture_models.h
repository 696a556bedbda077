// Mixtures of homographies: one homography per band of rows, blended by weights that depend on the
// row. They describe frames whose rows were exposed at different times.
#pragma once

#include <vector>

#include "pictor/stabilize/motion/models/motion_models.h"

namespace video::stabilization {

// Selects spline weights instead of Gaussian ones for every MixtureRowWeights built afterwards.
extern bool catmull_rom_mixture_weights;

// The weight of every model of a mixture at every row. Read-only, and so free to share.
class MixtureRowWeights {
 public:
  // Covers `margin` further rows above and below the frame (Gaussian weights only). `sigma` is in
  // rows; `y_scale` turns the coordinates that will be looked up into rows.
  MixtureRowWeights(int num_rows, int margin, float sigma, float y_scale, int num_models);

  int NumModels() const { return num_models_; }
  float YScale() const { return y_scale_; }
  float Sigma() const { return sigma_; }

  // NumModels() weights that sum to 1. Rows beyond the table get those of its nearest row.
  const float* RowWeightsBoundChecked(float y) const;

  // A model's weight at a distance from its centre, given in multiples of the models' spacing.
  float WeightAtModelPosition(float distance) const;

 private:
  void FillGaussianWeights();
  void FillSplineWeights();

  int num_rows_;
  int margin_;
  float sigma_;
  float y_scale_;
  int num_models_;
  std::vector<int> mid_points_;
  std::vector<float> weights_;
};

// `weights` holds one value per model of the mixture, of which there must be at least one.
template <>
class ModelAdapter<MixtureHomography> {
 public:
  // Whether the homography parameter of this id differs between the models.
  static bool Varies(MixtureHomography::MixtureVariation variation, int id);

  // The parameters that vary are blended; the others are the first model's.
  static Homography ToBaseModel(const MixtureHomography& mixture, const float* weights);

  static Vector2f TransformPoint(const MixtureHomography& mixture, const float* weights,
                                 Vector2f point);
};

using MixtureHomographyAdapter = ModelAdapter<MixtureHomography>;

}  // namespace video::stabilization
