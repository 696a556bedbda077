#include "pictor/face_toolkit/est/kernels.h"

#include <array>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

constexpr int kStepsPerUnit = 8;

// exp(-k / 8), to the six significant digits that models were trained with.
const auto kGaussianTable = [] {
  std::array<float, 80> table;
  for (size_t k = 0; k < table.size(); ++k) {
    const double exact = std::exp(-static_cast<double>(k) / kStepsPerUnit);
    const double digits = std::pow(10, 5 - std::floor(std::log10(exact)));
    table[k] = std::round(exact * digits) / digits;
  }
  return table;
}();

}  // namespace

EBS_DEFINE_VALUE_CLASS(est_IdentityKernel);

void est_IdentityKernel::describe(ebs_Schema<Self>& s) { s.version(100); }

EBS_DEFINE_VALUE_CLASS(est_GaussianKernel);

void est_GaussianKernel::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("sigma = ", &Self::sigmaE);
}

float est_GaussianKernel::relation(const ets_FloatVec& a, const ets_FloatVec& b) const {
  // A second vector shorter than the first would be read past its end; it is refused instead.
  if (b.size() < a.size()) ert_throwIndexError(b.size(), b.size());
  float squaredDistance = 0;
  for (int32_t i = 0; i < a.size(); ++i) squaredDistance += (a[i] - b[i]) * (a[i] - b[i]);

  // The inverse square is taken here from sigma, in float as a stored cache of it would hold it;
  // with no cache, nothing can leave it behind a changed sigma.
  const float position = kStepsPerUnit * (squaredDistance * (1 / (sigmaE * sigmaE)));
  const float step = std::rint(position - 0.49999f);
  // Written to be false for NaN too (a NaN or infinite sigma or vector), which no table entry fits.
  if (!(step >= 0 && step < kGaussianTable.size() - 1)) return 0;
  const float fraction = position - step;
  const int k = step;
  return kGaussianTable[k] * (1.0 - fraction) + kGaussianTable[k + 1] * fraction;
}

EBS_DEFINE_VALUE_CLASS(est_FermiKernel);

void est_FermiKernel::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("threshold = ", &Self::thresholdE);
  s.field("factor =    ", &Self::factorE);
}

float est_FermiKernel::relation(const ets_FloatVec& a, const ets_FloatVec& b) const {
  const double activation = factorE * (a * b - thresholdE);
  return 1 / (1 + std::exp(-activation));
}

}  // namespace pictor
