// The algebra of the motion models. ModelAdapter<Model> holds the operations of one model as static
// functions, under the same names for all models, so that generic code can be written once.
//
// Compose(lhs, rhs) applies rhs first. From() converts a model of another kind: exactly when going
// up the hierarchy, and by dropping parameters when going down (model_geometry.h has the
// projections that respect the frame).
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "base/logging.h"
#include "pictor/stabilize/motion/support/vector2.h"
#include "pictor/stabilize/schemas/motion_models.pb.h"

namespace video::stabilization {

template <typename Model>
class ModelAdapter;

namespace internal {

template <typename Model>
struct Parameter {
  float (Model::*get)() const;
  void (Model::*set)(float);
};

// A model's parameters in the order of their ids.
template <typename Model>
struct ParameterTable;

#define MODEL_PARAMETER(name) \
  Parameter<M> { &M::name, &M::set_##name }

template <>
struct ParameterTable<TranslationModel> {
  using M = TranslationModel;
  static constexpr std::array kRows{MODEL_PARAMETER(dx), MODEL_PARAMETER(dy)};
};

template <>
struct ParameterTable<SimilarityModel> {
  using M = SimilarityModel;
  static constexpr std::array kRows{MODEL_PARAMETER(dx), MODEL_PARAMETER(dy),
                                    MODEL_PARAMETER(scale), MODEL_PARAMETER(rotation)};
};

template <>
struct ParameterTable<LinearSimilarityModel> {
  using M = LinearSimilarityModel;
  static constexpr std::array kRows{MODEL_PARAMETER(dx), MODEL_PARAMETER(dy), MODEL_PARAMETER(a),
                                    MODEL_PARAMETER(b)};
};

template <>
struct ParameterTable<AffineModel> {
  using M = AffineModel;
  static constexpr std::array kRows{MODEL_PARAMETER(dx), MODEL_PARAMETER(dy), MODEL_PARAMETER(a),
                                    MODEL_PARAMETER(b),  MODEL_PARAMETER(c),  MODEL_PARAMETER(d)};
};

template <>
struct ParameterTable<Homography> {
  using M = Homography;
  static constexpr std::array kRows{
      MODEL_PARAMETER(h_00), MODEL_PARAMETER(h_01), MODEL_PARAMETER(h_02), MODEL_PARAMETER(h_10),
      MODEL_PARAMETER(h_11), MODEL_PARAMETER(h_12), MODEL_PARAMETER(h_20), MODEL_PARAMETER(h_21)};
};

#undef MODEL_PARAMETER

std::string ParametersToString(const float* values, int count);

// Logs the degenerate divisor of a homography and returns a usable one.
float ReplaceDegenerateDivisor(float z);

}  // namespace internal

// What all models have in common, derived from their parameter tables and from the adapter's
// Compose and TryInvert.
template <typename Model>
class ModelAdapterBase {
  static constexpr auto& kTable = internal::ParameterTable<Model>::kRows;

 public:
  using Parameters = std::array<float, kTable.size()>;

  static constexpr int NumParameters() { return kTable.size(); }

  // An id out of range is fatal.
  static float GetParameter(const Model& model, int id) {
    LOG_IF(FATAL, id < 0 || id >= NumParameters()) << "Parameter id is out of bounds";
    return (model.*kTable[id].get)();
  }

  static Parameters GetParameters(const Model& model) {
    Parameters values;
    for (int id = 0; id < NumParameters(); ++id) values[id] = (model.*kTable[id].get)();
    return values;
  }

  // Takes all parameters, in the order of their ids.
  template <typename... Values>
  static Model FromParameters(Values... values) {
    static_assert(sizeof...(values) == NumParameters());
    const Parameters parameters{static_cast<float>(values)...};
    return FromFloatPointer(parameters.data(), false);
  }

  // With `identity_parametrization` the values are deviations from the identity.
  static Model FromFloatPointer(const float* values, bool identity_parametrization) {
    Model model;
    for (int id = 0; id < NumParameters(); ++id) {
      const float identity = (model.*kTable[id].get)();
      (model.*kTable[id].set)(identity_parametrization ? values[id] + identity : values[id]);
    }
    return model;
  }

  static Model Compose3(const Model& a, const Model& b, const Model& c) {
    return ModelAdapter<Model>::Compose(a, ModelAdapter<Model>::Compose(b, c));
  }

  // Both give the identity for a model that has no inverse; only Invert logs an error then.
  static Model InvertChecked(const Model& model, bool* success) {
    const std::optional<Model> inverse = ModelAdapter<Model>::TryInvert(model);
    *success = inverse.has_value();
    return inverse.value_or(Model());
  }

  static Model Invert(const Model& model) {
    bool success;
    const Model inverse = InvertChecked(model, &success);
    LOG_IF(ERROR, !success) << "Model not invertible. Returning identity.";
    return inverse;
  }

  // The next four work parameter by parameter.
  static Model Blend(const Model& lhs, const Model& rhs, float alpha) {
    return Combine(lhs, rhs, [alpha](float l, float r) { return r * alpha + l * (1 - alpha); });
  }

  static Model MultiplyParameters(const Model& model, float factor) {
    return Combine(model, model, [factor](float value, float) { return value * factor; });
  }

  static Model AddIdentity(const Model& model) {
    return FromFloatPointer(GetParameters(model).data(), true);
  }

  static Model ElementwiseMax(const Model& lhs, const Model& rhs) {
    return Combine(lhs, rhs, [](float l, float r) { return std::max(l, r); });
  }

  static std::string ToString(const Model& model) {
    return internal::ParametersToString(GetParameters(model).data(), NumParameters());
  }

 private:
  template <typename Operation>
  static Model Combine(const Model& lhs, const Model& rhs, Operation operation) {
    Parameters values = GetParameters(lhs);
    std::transform(values.begin(), values.end(), GetParameters(rhs).begin(), values.begin(),
                   operation);
    return FromFloatPointer(values.data(), false);
  }
};

template <>
class ModelAdapter<TranslationModel> : public ModelAdapterBase<TranslationModel> {
 public:
  template <typename Model>
  static TranslationModel From(const Model& model) {
    return FromParameters(model.dx(), model.dy());
  }

  static TranslationModel Compose(const TranslationModel& lhs, const TranslationModel& rhs);
  static std::optional<TranslationModel> TryInvert(const TranslationModel& model);

  static Vector2f TransformPoint(const TranslationModel& m, Vector2f p) {
    return {p.x + m.dx(), p.y + m.dy()};
  }
};

// A similarity only describes: to compose or invert one is fatal. Convert it to a linear one.
template <>
class ModelAdapter<SimilarityModel> : public ModelAdapterBase<SimilarityModel> {
 public:
  static SimilarityModel From(const LinearSimilarityModel& model);

  static SimilarityModel Compose(const SimilarityModel& lhs, const SimilarityModel& rhs);
  static std::optional<SimilarityModel> TryInvert(const SimilarityModel& model);
};

template <>
class ModelAdapter<LinearSimilarityModel> : public ModelAdapterBase<LinearSimilarityModel> {
 public:
  static LinearSimilarityModel From(const TranslationModel& model);
  static LinearSimilarityModel From(const SimilarityModel& model);
  static LinearSimilarityModel From(const LinearSimilarityModel& model) { return model; }
  static LinearSimilarityModel From(const AffineModel& model);

  // Scales a frame about the origin to a diagonal of length 1.
  static LinearSimilarityModel ScaleByDiagonal(float width, float height);

  static LinearSimilarityModel Compose(const LinearSimilarityModel& lhs,
                                       const LinearSimilarityModel& rhs);
  static std::optional<LinearSimilarityModel> TryInvert(const LinearSimilarityModel& model);

  static Vector2f TransformPoint(const LinearSimilarityModel& m, Vector2f p) {
    return {m.a() * p.x - m.b() * p.y + m.dx(), m.b() * p.x + m.a() * p.y + m.dy()};
  }
};

template <>
class ModelAdapter<AffineModel> : public ModelAdapterBase<AffineModel> {
 public:
  static AffineModel From(const TranslationModel& model);
  static AffineModel From(const LinearSimilarityModel& model);
  static AffineModel From(const AffineModel& model) { return model; }
  static AffineModel FromHomography(const Homography& model);

  static AffineModel ScaleByDiagonal(float width, float height);

  static AffineModel Compose(const AffineModel& lhs, const AffineModel& rhs);
  static std::optional<AffineModel> TryInvert(const AffineModel& model);

  static Vector2f TransformPoint(const AffineModel& m, Vector2f p) {
    return {m.a() * p.x + m.b() * p.y + m.dx(), m.c() * p.x + m.d() * p.y + m.dy()};
  }
};

template <>
class ModelAdapter<Homography> : public ModelAdapterBase<Homography> {
 public:
  // From a translation, a linear similarity or an affine model.
  template <typename Model>
  static Homography From(const Model& model) {
    const AffineModel m = ModelAdapter<AffineModel>::From(model);
    return FromParameters(m.a(), m.b(), m.dx(), m.c(), m.d(), m.dy(), 0, 0);
  }
  static Homography From(const Homography& model) { return model; }

  static bool IsAffine(const Homography& model) { return model.h_20() == 0 && model.h_21() == 0; }
  static double Determinant(const Homography& model);

  // A product whose bottom-right entry is 0 is fatal.
  static Homography Compose(const Homography& lhs, const Homography& rhs);

  // A homography that mirrors counts as having no inverse.
  static std::optional<Homography> TryInvert(const Homography& model);

  // A point that maps to infinity logs an error and lands very far away.
  static Vector2f TransformPoint(const Homography& m, Vector2f p) {
    float z = m.h_20() * p.x + m.h_21() * p.y + 1;
    if (std::abs(z) < kMinDivisor) z = internal::ReplaceDegenerateDivisor(z);
    return {(m.h_00() * p.x + m.h_01() * p.y + m.h_02()) / z,
            (m.h_10() * p.x + m.h_11() * p.y + m.h_12()) / z};
  }

  static constexpr float kMinDivisor = 1e-12f;
};

using TranslationAdapter = ModelAdapter<TranslationModel>;
using SimilarityAdapter = ModelAdapter<SimilarityModel>;
using LinearSimilarityAdapter = ModelAdapter<LinearSimilarityModel>;
using AffineAdapter = ModelAdapter<AffineModel>;
using HomographyAdapter = ModelAdapter<Homography>;

// The same motion in other coordinates: change * model * change^-1.
template <typename Model>
Model Conjugate(const Model& model, const LinearSimilarityModel& change) {
  using Adapter = ModelAdapter<Model>;
  return Adapter::Compose3(Adapter::From(change), model,
                           Adapter::From(LinearSimilarityAdapter::Invert(change)));
}

// Whether b * a^-1 differs from the identity by at most `bounds` in every parameter. The first
// parameter that does not is logged as a warning.
template <typename Model>
bool ModelDiffWithinBounds(const Model& a, const Model& b, const Model& bounds) {
  using Adapter = ModelAdapter<Model>;
  const Model difference = Adapter::Compose(b, Adapter::Invert(a));
  for (int id = 0; id < Adapter::NumParameters(); ++id) {
    const float deviation =
        std::abs(Adapter::GetParameter(difference, id) - Adapter::GetParameter(Model(), id));
    const float bound = Adapter::GetParameter(bounds, id);
    if (deviation > bound) {
      LOG(WARNING) << "Param diff " << id << " out of bounds: " << deviation << " > " << bound
                   << " bound";
      return false;
    }
  }
  return true;
}

}  // namespace video::stabilization
