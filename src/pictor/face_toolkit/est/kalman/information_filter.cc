#include "pictor/face_toolkit/est/kalman/information_filter.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/linear/triangular.h"

namespace pictor {
namespace {

// The inverse of the lower Cholesky factor. The texts are those of its two failures.
ets_FloatMat whitenerOf(const ets_FloatMat& cov, const char* notDecomposable,
                        const char* notInvertible) {
  bool ok = true;
  const ets_FloatMat factor = ets_choleskyDecompose(cov, &ok);
  if (!ok) throw ert_Error("void est_KalmanSRIF::%s", notDecomposable);
  const ets_FloatMat whitener = ets_lowerTriangularInverse(factor, &ok);
  if (!ok) throw ert_Error("void est_KalmanSRIF::%s", notInvertible);
  return whitener;
}

// Adds the rows [left | right | last] to the equations.
void appendEquations(ets_FloatMat& equations, const ets_FloatMat& left, const ets_FloatMat& right,
                     const ets_FloatVec& last) {
  for (int32_t r = 0; r < last.size(); ++r) {
    ets_FloatVec& row = equations.append(left[r]);
    if (!right.empty()) row.append(right[r]);
    row.append(last[r]);
  }
}

// Clears the first `count` columns below the diagonal.
void triangularize(ets_FloatMat& equations, int32_t count) {
  ets_FloatMat v, w;
  for (int32_t c = 0; c < count; ++c) ets_householderZeroRowLeftOf(equations, c, c, v, w);
}

// Takes the square block at (first, first) and the right-hand sides of its rows.
void extract(const ets_FloatMat& equations, int32_t first, ets_FloatMat& root,
             ets_FloatVec& information) {
  for (int32_t r = 0; r < root.height(); ++r) {
    root[r] = equations[first + r].subVec(root.height(), first);
    information[r] = equations[first + r].back();
  }
}

bool isUpperTriangular(const ets_FloatMat& mat) {
  for (int32_t r = 1; r < mat.height(); ++r) {
    for (int32_t c = 0; c < r && c < mat.width(); ++c) {
      if (mat[r][c] != 0) return false;
    }
  }
  return true;
}

}  // namespace

EBS_DEFINE_VALUE_CLASS(est_KalmanSRIF);

void est_KalmanSRIF::describe(ebs_Schema<Self>& s) {
  s.version(100, ebs_VersionForm::kLabelled);
  s.beforeRead([](Self& self) { self = Self(); });
}

void est_KalmanSRIF::init() {
  convertInitStateNoiseCov();
  convertMexNoiseCov();
  informationE = rootE * runE.x;
}

// Before init the root and the information vector are empty: a time update would do nothing, and a
// measurement update would solve for an empty state and lose the estimate.
void est_KalmanSRIF::requireInit() const {
  if (informationE.empty() || informationE.size() != stateSize()) {
    throw ert_Error("est_KalmanSRIF : the filter is not initialized");
  }
}

void est_KalmanSRIF::convertInitStateNoiseCov() {
  rootE = whitenerOf(
      systemE.initStateCov,
      "convertInitStateNoiseCov() : initial state covariance matrix is not decomposable",
      "convertInitStateNoiseCov() : decomposed initial state covariance matrix is not invertible");
}

void est_KalmanSRIF::convertMexNoiseCov() {
  mexWhitenerE = whitenerOf(
      systemE.mexNoiseCov,
      "convertMexNoiseCov() : measurement covariance matrix is not decomposable",
      "convertMexNoiseCov() : decomposed measurement covariance matrix is not invertible");
  runE.mexNoiseChanged = false;
}

void est_KalmanSRIF::convertProcNoiseCov() {
  const char* failure =
      "timeUpdate( float ) : something went wrong computing the process noise data equation";
  // A failure must be met again at the next step.
  runE.discretizationStale = true;
  procWhitenerE = whitenerOf(runE.procNoiseCov, failure, failure);
  runE.discretizationStale = false;
}

// A system's own transition, the discretised one, is upper triangular in the usual models of
// position and its derivatives, and is inverted as such. Another one is inverted whole: the
// triangular inverse would read only its upper triangle and run the filter on another transition
// than the system's. Without a transition of their own, systems step by the identity.
ets_FloatMat est_KalmanSRIF::invertTrans() const {
  bool ok = true;
  const ets_FloatMat inverse = hasTransition() && isUpperTriangular(runE.transition)
                                   ? ets_upperTriangularInverse(runE.transition, &ok)
                                   : runE.transition.inverse(&ok);
  if (ok) return inverse;
  throw ert_Error(
      "void est_KalmanSRIF::invertTrans() : something went wrong inverting the transition "
      "function");
}

// The unknowns are the process noise and the new state; eliminating the first leaves the second.
void est_KalmanSRIF::timeUpdate(float step) {
  requireInit();
  if (lastWasTimeUpdateE) {
    ert_printMessage(
        "void est_KalmanSRIF::timeUpdate( float ) : time/mex updates must alternate, trying "
        "automatic repair by running the skipped operation now!");
    mexsUpdate();
  }
  if (discretize(step)) convertProcNoiseCov();

  const int32_t n = stateSize();
  const ets_FloatMat carried = rootE * invertTrans();
  ets_FloatMat equations;
  appendEquations(equations, procWhitenerE, ets_FloatMat(n, n), ets_FloatVec(n));
  appendEquations(equations, carried * -1.0f, carried, rootE * runE.x);
  triangularize(equations, n);
  extract(equations, n, rootE, informationE);
  lastWasTimeUpdateE = true;
}

bool est_KalmanSRIF::mexsUpdate() {
  requireInit();
  if (runE.mexNoiseChanged) convertMexNoiseCov();

  ets_FloatMat equations;
  appendEquations(equations, rootE, {}, informationE);
  if (const int32_t count = pendingCount(); count > 0) {
    // The whitener is lower triangular, so its leading block whitens the leading measurements.
    ets_FloatMat whitener(0, count);
    for (int32_t r = 0; r < count; ++r) whitener[r] = mexWhitenerE.at(r).subVec(count);
    // Classes 2 and 3 measure deviations from a predicted measurement. Nothing here predicts
    // one, so none is subtracted: the deviation is the measured value itself.
    const bool measuresDeviations = systemE.systemClass == 2 || systemE.systemClass == 3;
    const ets_FloatVec values =
        measuresDeviations ? runE.values + runE.jacobians * runE.x : runE.values;
    appendEquations(equations, whitener * runE.jacobians, {}, whitener * values);
  }
  triangularize(equations, stateSize());
  extract(equations, 0, rootE, informationE);
  runE.x = ets_upperTriangularSolve(rootE, informationE);
  lastWasTimeUpdateE = false;
  dropPending();
  return true;
}

}  // namespace pictor
