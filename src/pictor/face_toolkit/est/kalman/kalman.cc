#include "pictor/face_toolkit/est/kalman/kalman.h"

#include <algorithm>
#include <cmath>

#include "base/strings.h"
#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

constexpr double kStepTolerance = 1e-6;

std::string coefficientLabel(const char* name, int32_t index, int32_t side) {
  return ert_format("%s[%i][%i] = ", name, index / side, index % side);
}

void writeElements(esm_OutStream& out, const char* name, int32_t side,
                   const ets_FloatVecArr& elements) {
  for (int32_t i = 0; i < side * side; ++i) {
    out.field(coefficientLabel(name, i, side), elements.at(i));
  }
}

void readElements(esm_InStream& in, const char* name, int32_t side, ets_FloatVecArr& elements) {
  in.checkCount(int64_t{side} * side);
  elements.size(side * side);
  for (int32_t i = 0; i < side * side; ++i) in.field(coefficientLabel(name, i, side), elements[i]);
}

// Throws when an element has fewer coefficients than the order says, rather than reading past
// them.
ets_FloatMat evaluate(const ets_FloatVecArr& polynomials, int32_t order, int32_t side, float step) {
  ets_FloatMat mat(side, side);
  for (int32_t i = 0; i < side * side; ++i) {
    float power = 1;
    for (int32_t k = 0; k < order; ++k, power *= step) {
      mat[i / side][i % side] += polynomials.at(i).at(k) * power;
    }
  }
  return mat;
}

ets_FloatVec cutOrPadded(const ets_FloatVec& vec, int32_t size) {
  ets_FloatVec result(size);
  std::copy_n(vec.begin(), std::min(size, vec.size()), result.begin());
  return result;
}

ets_FloatMat leadingBlock(const ets_FloatMat& mat, int32_t side) {
  ets_FloatMat block(side, side);
  for (int32_t r = 0; r < std::min(side, mat.height()); ++r) block[r] = cutOrPadded(mat[r], side);
  return block;
}

}  // namespace

EBS_DEFINE_ABSTRACT_VALUE_CLASS(est_Kalman);

void est_Kalman::describe(ebs_Schema<Self>& s) {
  const auto field = [&s](const char* label, auto member) {
    // The blanks before "=" differ from file to file.
    const std::string_view name = base::WithoutOuterWhitespace(
        std::string_view(label).substr(0, std::string_view(label).find('=')));
    s.custom(
        [=](const Self& self, esm_OutStream& out) { out.field(label, self.systemE.*member); },
        [=](Self& self, esm_InStream& in) { in.label(name).field("=", self.systemE.*member); });
  };
  s.version(100, ebs_VersionForm::kLabelled);
  field("system class   =", &System::systemClass);
  field("init state cov =", &System::initStateCov);
  field("mex noise cov  =", &System::mexNoiseCov);
  field("control input  =", &System::controlInput);
  s.custom(&Self::writeCoefficients, &Self::readCoefficients);
  field("dTE =                    ", &System::step);
  field("trans coeff order =      ", &System::transCoeffOrder);
  field("proc noise coeff order = ", &System::procNoiseCoeffOrder);
  field("state pred coeff order = ", &System::statePredCoeffOrder);
  s.beforeRead(&Self::reset);
  s.afterRead(&Self::startRun);
  s.tightConvertText();
}

void est_Kalman::writeCoefficients(esm_OutStream& out) const {
  writeElements(out, "transCoeff", stateSize(), systemE.transCoeff);
  writeElements(out, "procNoiseCovCoeff", stateSize(), systemE.procNoiseCovCoeff);
}

void est_Kalman::readCoefficients(esm_InStream& in) {
  readElements(in, "transCoeff", stateSize(), systemE.transCoeff);
  readElements(in, "procNoiseCovCoeff", stateSize(), systemE.procNoiseCovCoeff);
}

void est_Kalman::reset() {
  systemE = {};
  runE = {};
}

void est_Kalman::startRun() {
  // The filter takes its sizes from these matrices' widths; a stored covariance that is not square
  // would have the updates index past its rows, so it is refused and the filter left empty.
  for (const ets_FloatMat* cov : {&systemE.initStateCov, &systemE.mexNoiseCov}) {
    if (cov->width() == cov->height()) continue;
    reset();
    throw ert_Error(
        "esm_InStream& est_Kalman::read( esm_InStream& inA ): a covariance is not square");
  }
  runE.maxMeasurements = systemE.mexNoiseCov.width();
  runE.x = ets_FloatVec(stateSize());
  runE.control = ets_FloatVec(systemE.controlInput.width());
  runE.p = systemE.initStateCov;
  runE.gain = ets_FloatMat(runE.maxMeasurements, stateSize());
}

void est_Kalman::setAbsMex(float value, ets_FloatVec jacobian) {
  if (pendingCount() >= runE.maxMeasurements) return;
  if (jacobian.size() != stateSize()) {
    ert_printMessage(
        "void %s::setAbsMex( float absA, ets_FloatVec cA ): jacobian of measurement equation has "
        "wrong size",
        nameInWarnings());
    // The measurement is still taken; cutting or padding the row to the state size keeps the
    // residual and the update from reading past the row or the state.
    jacobian = cutOrPadded(jacobian, stateSize());
  }
  runE.values.append(value);
  runE.residuals.append(value - jacobian * runE.x);
  runE.jacobians.append(std::move(jacobian));
}

void est_Kalman::setAbsMex(const ets_FloatVec& values, const ets_FloatMat& jacobians) {
  if (values.size() > runE.maxMeasurements) {
    ert_printMessage(
        "void est_KalmanReg::setAbsMex( const ets_FloatVec& absA, const ets_FloatMat& cA ) : "
        "ignoring all measurements that exceed the max number %d",
        runE.maxMeasurements);
  }
  // Fewer jacobians than values throw rather than read past the last row.
  for (int32_t i = 0; i < std::min(values.size(), runE.maxMeasurements); ++i) {
    setAbsMex(values[i], jacobians.at(i));
  }
}

void est_Kalman::setR(int32_t row, int32_t column, float value) {
  // An element outside the matrix throws rather than write past it.
  systemE.mexNoiseCov.at(row).at(column) = value;
  runE.mexNoiseChanged = true;
}

void est_Kalman::resizeMexNoiseCov(int32_t size) {
  if (size > runE.maxMeasurements) {
    throw ert_Error(
        "void est_Kalman::resizeMexNoiseCov( int32 ) : can't blow up the measurement matrix to a "
        "size greater than the intial size.");
  }
  systemE.mexNoiseCov = leadingBlock(systemE.mexNoiseCov, size);
  runE.mexNoiseChanged = true;
}

bool est_Kalman::discretize(float step) {
  if (!runE.discretizationStale && !(std::abs(systemE.step - step) > kStepTolerance)) return false;
  // One matrix serves as the discretised transition of classes 0 and 2 and as the square-root
  // filter's transition of classes 1 and 3, the identity. Those classes neither predict the state
  // nor the covariance through the discretised one, so it is not formed for them.
  if (hasTransition()) {
    runE.transition = evaluate(systemE.transCoeff, systemE.transCoeffOrder, stateSize(), step);
  } else {
    runE.transition.setIdentity(stateSize());
  }
  runE.procNoiseCov =
      evaluate(systemE.procNoiseCovCoeff, systemE.procNoiseCoeffOrder, stateSize(), step);
  systemE.step = step;
  runE.discretizationStale = false;
  return true;
}

ets_FloatMat est_Kalman::pendingNoiseCov() const {
  return leadingBlock(systemE.mexNoiseCov, pendingCount());
}

void est_Kalman::dropPending() {
  runE.values.size(0);
  runE.residuals.size(0);
  runE.jacobians.size(0);
}

}  // namespace pictor
