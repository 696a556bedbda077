// What the camera path needs to know of its three path models: which camera model goes with each,
// which parameters scale and which rotate, and how a composition with a known camera model is
// linear in the path's parameters. Also the frame-rate reduction of model sequences.
#pragma once

#include <array>
#include <deque>
#include <vector>

#include "base/logging.h"
#include "pictor/stabilize/motion/models/motion_models.h"

namespace video::stabilization {

template <typename PathModel>
struct PathModelTraits;

template <>
struct PathModelTraits<TranslationModel> {
  using CameraModel = LinearSimilarityModel;
  static constexpr int kNumParams = 2;
  static constexpr std::array<int, 0> kScaleParams{};
  static constexpr std::array<int, 0> kRotationParams{};
};

template <>
struct PathModelTraits<LinearSimilarityModel> {
  using CameraModel = LinearSimilarityModel;
  static constexpr int kNumParams = 4;
  static constexpr std::array<int, 1> kScaleParams{2};
  static constexpr std::array<int, 1> kRotationParams{3};
};

template <>
struct PathModelTraits<AffineModel> {
  using CameraModel = AffineModel;
  static constexpr int kNumParams = 6;
  static constexpr std::array<int, 2> kScaleParams{2, 5};
  static constexpr std::array<int, 2> kRotationParams{3, 4};
};

// params(compose) = J(M) params(X) + c(M), for the path transform X and a camera model M, composed
// M o X (the camera after the path, `camera_after`) or X o M. J is row-major.
struct LinearComposition {
  std::vector<float> matrix;
  std::vector<float> offset;
};

template <typename PathModel>
LinearComposition LinearizeComposition(const typename PathModelTraits<PathModel>::CameraModel& m,
                                       bool camera_after);

// The path model as a camera model, and a camera model as the path model (dropping what it lacks).
template <typename PathModel>
typename PathModelTraits<PathModel>::CameraModel PathToCamera(const PathModel& model) {
  return ModelAdapter<typename PathModelTraits<PathModel>::CameraModel>::From(model);
}

template <typename PathModel>
PathModel CameraToPath(const typename PathModelTraits<PathModel>::CameraModel& model) {
  return ModelAdapter<PathModel>::From(model);
}

// Keeps elements f - 1, 2f - 1, ... and, when the length is not a multiple of f, the last one.
template <typename Sequence>
void SubsampleModels(const Sequence& input, int f, Sequence* output) {
  CHECK(output);
  output->clear();
  if (input.empty()) return;
  for (size_t i = f - 1; i < input.size(); i += f) output->push_back(input[i]);
  if (input.size() % f != 0) output->push_back(input.back());
}

// One model per block of f: their composition, the first applied last; and the worst type of the
// block, at least 0.
template <typename Model>
void DownsampleModels(const std::vector<Model>& models, const std::vector<int>* model_type, int f,
                      std::vector<Model>* downsampled_models, std::vector<int>* downsampled_types) {
  if (model_type) {
    CHECK_EQ(models.size(), model_type->size());
    CHECK(downsampled_models) << "Expecting output models.";
  } else {
    CHECK(downsampled_models);
  }
  downsampled_models->clear();
  if (downsampled_types) downsampled_types->clear();
  for (size_t d = 0; d < models.size(); d += f) {
    const size_t e = std::min(d + f, models.size());
    if (model_type && downsampled_types) {
      int type = 0;
      for (size_t i = d; i < e; ++i) type = std::max(type, (*model_type)[i]);
      downsampled_types->push_back(type);
    }
    Model block = models[e - 1];
    for (size_t i = e - 1; i-- > d;) block = ModelAdapter<Model>::Compose(models[i], block);
    downsampled_models->push_back(block);
  }
}

}  // namespace video::stabilization
