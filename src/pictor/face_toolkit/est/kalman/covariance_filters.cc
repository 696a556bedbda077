#include "pictor/face_toolkit/est/kalman/covariance_filters.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

constexpr double kMinInnovationVariance = 1e-20;

ets_FloatMat outerProduct(const ets_FloatVec& column, const ets_FloatVec& row) {
  return ets_FloatMat{column}.transpose() * ets_FloatMat{row};
}

// A 1 x 1 covariance goes through the same elimination as a larger one: its single step multiplies
// 1 by the reciprocal, so the result is 1 / S exactly.
ets_FloatMat invertInnovationCov(const ets_FloatMat& cov) {
  bool invertible = cov.height() > 1 || std::abs(cov[0][0]) > kMinInnovationVariance;
  if (invertible) {
    const ets_FloatMat inverse = cov.inverse(&invertible);
    if (invertible) return inverse;
  } else {
    ert_printMessage(
        "est_KalmanReg::mexsUpdate() : the denominator of the kalman gain is poorly conditioned");
  }
  throw ert_Error("Kalman: mexsUpdate: gain comp.: non-invertible!");
}

template <class Filter>
void describeFilter(ebs_Schema<Filter>& s) {
  s.version(100, ebs_VersionForm::kLabelled);
  s.tightConvertText();
}

}  // namespace

void est_CovarianceKalman::timeUpdate(float step) {
  discretize(step);
  const ets_FloatMat& transition = runE.transition;
  runE.x = transition * runE.x + systemE.controlInput * runE.control;
  runE.p = transition * runE.p * transition.transpose() + runE.procNoiseCov;
}

EBS_DEFINE_VALUE_CLASS(est_KalmanReg);

void est_KalmanReg::describe(ebs_Schema<Self>& s) { describeFilter(s); }

bool est_KalmanReg::mexsUpdate() {
  if (pendingCount() == 0) return true;
  const ets_FloatMat& h = runE.jacobians;
  const ets_FloatMat hTransposed = h.transpose();
  const ets_FloatMat innovationCov = h * runE.p * hTransposed + pendingNoiseCov();
  runE.gain = runE.p * (hTransposed * invertInnovationCov(innovationCov));
  runE.x += runE.gain * runE.residuals;
  runE.p = runE.p - runE.gain * h * runE.p;
  dropPending();
  return true;
}

EBS_DEFINE_VALUE_CLASS(est_KalmanSeq);

void est_KalmanSeq::describe(ebs_Schema<Self>& s) { describeFilter(s); }

bool est_KalmanSeq::mexsUpdate() {
  const ets_FloatMat noise = pendingNoiseCov();
  for (int32_t k = 0; k < pendingCount(); ++k) {
    const ets_FloatVec& h = runE.jacobians[k];
    const ets_FloatVec spread = runE.p * h;
    const ets_FloatVec gain = spread * (1 / (h * spread + noise[k][k]));
    // The residual against the state as it now stands. It is not kept: the pending residuals go
    // with the measurements at the end of the update, and nothing reads them before.
    runE.x += (runE.values[k] - h * runE.x) * gain;

    // The Joseph form, which keeps the covariance positive in spite of rounding.
    const ets_FloatMat reduced = runE.p - outerProduct(gain, spread);
    runE.p = reduced - outerProduct(reduced * h, gain) + outerProduct(gain * noise[k][k], gain);
  }
  dropPending();
  return true;
}

void est_KalmanSeq::setR(int32_t row, int32_t column, float value) {
  if (row == column) return Base::setR(row, column, value);
  ert_printMessage(
      "est_KalmanSeq::setR( * ) : addressing an off-diagonal element in the measurement covariance "
      "matrix");
}

}  // namespace pictor
