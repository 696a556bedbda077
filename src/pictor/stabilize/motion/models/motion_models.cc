#include "pictor/stabilize/motion/models/motion_models.h"

#include <cmath>
#include <opencv2/core.hpp>

#include "base/strings.h"

namespace video::stabilization {
namespace {

constexpr float kMinDeterminant = 1e-10f;
constexpr char kDegenerateHomography[] = "Degenerate homography. See proto.";

template <typename T>
cv::Matx<T, 3, 3> ToMatrix(const Homography& h) {
  return {h.h_00(), h.h_01(), h.h_02(), h.h_10(), h.h_11(), h.h_12(), h.h_20(), h.h_21(), 1};
}

// The bottom-right entry must not be 0.
template <typename T>
Homography FromMatrix(const cv::Matx<T, 3, 3>& matrix) {
  HomographyAdapter::Parameters values;
  for (size_t i = 0; i < values.size(); ++i) values[i] = matrix.val[i] / matrix(2, 2);
  return HomographyAdapter::FromFloatPointer(values.data(), false);
}

}  // namespace

std::string internal::ParametersToString(const float* values, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += base::FormatToString(i ? " %7f" : "%7f", values[i]);
  return text;
}

float internal::ReplaceDegenerateDivisor(float z) {
  LOG(ERROR) << "Point mapped to infinity. " << kDegenerateHomography;
  return z < 0 ? -HomographyAdapter::kMinDivisor : HomographyAdapter::kMinDivisor;
}

TranslationModel TranslationAdapter::Compose(const TranslationModel& lhs,
                                             const TranslationModel& rhs) {
  return FromParameters(lhs.dx() + rhs.dx(), lhs.dy() + rhs.dy());
}

std::optional<TranslationModel> TranslationAdapter::TryInvert(const TranslationModel& model) {
  return FromParameters(-model.dx(), -model.dy());
}

SimilarityModel SimilarityAdapter::From(const LinearSimilarityModel& model) {
  const double a = model.a();
  const double b = model.b();
  return FromParameters(model.dx(), model.dy(), std::hypot(a, b), std::atan2(b, a));
}

SimilarityModel SimilarityAdapter::Compose(const SimilarityModel&, const SimilarityModel&) {
  LOG(FATAL) << "Unsupported!";
}

std::optional<SimilarityModel> SimilarityAdapter::TryInvert(const SimilarityModel&) {
  LOG(FATAL) << "Unsupported!";
}

LinearSimilarityModel LinearSimilarityAdapter::From(const TranslationModel& model) {
  return FromParameters(model.dx(), model.dy(), 1, 0);
}

LinearSimilarityModel LinearSimilarityAdapter::From(const SimilarityModel& model) {
  return FromParameters(model.dx(), model.dy(), model.scale() * std::cos(model.rotation()),
                        model.scale() * std::sin(model.rotation()));
}

LinearSimilarityModel LinearSimilarityAdapter::From(const AffineModel& model) {
  return FromParameters(model.dx(), model.dy(), model.a(), -model.b());
}

LinearSimilarityModel LinearSimilarityAdapter::ScaleByDiagonal(float width, float height) {
  return FromParameters(0, 0, 1 / std::hypot(width, height), 0);
}

LinearSimilarityModel LinearSimilarityAdapter::Compose(const LinearSimilarityModel& lhs,
                                                       const LinearSimilarityModel& rhs) {
  const Vector2f shift = TransformPoint(lhs, {rhs.dx(), rhs.dy()});
  return FromParameters(shift.x, shift.y, lhs.a() * rhs.a() - lhs.b() * rhs.b(),
                        lhs.b() * rhs.a() + lhs.a() * rhs.b());
}

std::optional<LinearSimilarityModel> LinearSimilarityAdapter::TryInvert(
    const LinearSimilarityModel& model) {
  const float determinant = model.a() * model.a() + model.b() * model.b();
  if (determinant < kMinDeterminant) return std::nullopt;
  const float a = model.a() / determinant;
  const float b = -model.b() / determinant;
  return FromParameters(-(a * model.dx() - b * model.dy()), -(a * model.dy() + b * model.dx()), a,
                        b);
}

AffineModel AffineAdapter::From(const TranslationModel& model) {
  return FromParameters(model.dx(), model.dy(), 1, 0, 0, 1);
}

AffineModel AffineAdapter::From(const LinearSimilarityModel& model) {
  return FromParameters(model.dx(), model.dy(), model.a(), -model.b(), model.b(), model.a());
}

AffineModel AffineAdapter::FromHomography(const Homography& h) {
  return FromParameters(h.h_02(), h.h_12(), h.h_00(), h.h_01(), h.h_10(), h.h_11());
}

AffineModel AffineAdapter::ScaleByDiagonal(float width, float height) {
  return From(LinearSimilarityAdapter::ScaleByDiagonal(width, height));
}

AffineModel AffineAdapter::Compose(const AffineModel& lhs, const AffineModel& rhs) {
  const Vector2f shift = TransformPoint(lhs, {rhs.dx(), rhs.dy()});
  return FromParameters(shift.x, shift.y, lhs.a() * rhs.a() + lhs.b() * rhs.c(),
                        lhs.a() * rhs.b() + lhs.b() * rhs.d(),
                        lhs.c() * rhs.a() + lhs.d() * rhs.c(),
                        lhs.c() * rhs.b() + lhs.d() * rhs.d());
}

std::optional<AffineModel> AffineAdapter::TryInvert(const AffineModel& model) {
  const float determinant = model.a() * model.d() - model.b() * model.c();
  if (std::abs(determinant) < kMinDeterminant) return std::nullopt;
  const float a = model.d() / determinant;
  const float b = -model.b() / determinant;
  const float c = -model.c() / determinant;
  const float d = model.a() / determinant;
  return FromParameters(-(a * model.dx() + b * model.dy()), -(c * model.dx() + d * model.dy()), a,
                        b, c, d);
}

double HomographyAdapter::Determinant(const Homography& model) {
  const cv::Matx33d m = ToMatrix<double>(model);
  return m(0, 0) * (m(1, 1) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) - m(1, 2) * m(2, 0)) +
         m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

Homography HomographyAdapter::Compose(const Homography& lhs, const Homography& rhs) {
  const cv::Matx33f product = ToMatrix<float>(lhs) * ToMatrix<float>(rhs);
  const float z = product(2, 2);
  CHECK_NE(z, 0) << kDegenerateHomography;
  return FromMatrix(product);
}

std::optional<Homography> HomographyAdapter::TryInvert(const Homography& model) {
  // Negative determinants fail as well, and so does a NaN one: a homography that holds NaN has no
  // inverse to report as found.
  if (!(Determinant(model) >= kMinDeterminant)) return std::nullopt;
  const cv::Matx33d inverse = ToMatrix<double>(model).inv();
  if (inverse(2, 2) == 0) {
    LOG(ERROR) << kDegenerateHomography;
    return std::nullopt;
  }
  return FromMatrix(inverse);
}

}  // namespace video::stabilization
