// The base of the Kalman filters: a linear system whose transition and process noise are
// polynomials in the time step, its state estimate, and the measurements that wait for the next
// update.
//
// A filter is set up by reading it and calling init(). Then timeUpdate, some setAbsMex and
// mexsUpdate take turns.
#pragma once

#include "pictor/face_toolkit/ets/linear/matrices.h"

namespace pictor {

class est_Kalman : public ebs_Object {
  EBS_VALUE_CLASS(est_Kalman, ebs_Object);

 public:
  // Assignment through this type; each filter makes it its class-checked assignment
  // (EBS_ASSIGNS_THROUGH). This one copies the base's system and state, for the filters' copies.
  virtual est_Kalman& operator=(const est_Kalman&) = default;
  est_Kalman() = default;
  est_Kalman(const est_Kalman&) = default;

  virtual void init() {}
  virtual void timeUpdate(float step) = 0;

  // Uses up the pending measurements. Returns true; a failure throws.
  virtual bool mexsUpdate() = 0;

  // Adds the measurement value = jacobian * state, unless as many are pending as the measurement
  // noise has rows. A jacobian of the wrong size is cut or padded with zeros, after a warning.
  void setAbsMex(float value, ets_FloatVec jacobian);
  void setAbsMex(const ets_FloatVec& values, const ets_FloatMat& jacobians);

  // Sets an element of the measurement noise.
  virtual void setR(int32_t row, int32_t column, float value);

  // Keeps its leading block. Throws for a size above the one that was read.
  void resizeMexNoiseCov(int32_t size);

  void reset();

  const ets_FloatVec& state() const { return runE.x; }
  const ets_FloatMat& stateCov() const { return runE.p; }
  const ets_FloatMat& gain() const { return runE.gain; }
  ets_FloatVec& control() { return runE.control; }

 protected:
  // The stored description.
  struct System {
    // Odd classes keep their state from one step to the next. Classes 2 and 3 measure deviations.
    int32_t systemClass = 0;
    ets_FloatMat initStateCov;
    ets_FloatMat mexNoiseCov;
    ets_FloatMat controlInput;

    // The coefficients of each element of the two matrices, row by row.
    ets_FloatVecArr transCoeff;
    ets_FloatVecArr procNoiseCovCoeff;
    float step = 0;
    int32_t transCoeffOrder = 0;
    int32_t procNoiseCoeffOrder = 0;
    // Only read and written: no update predicts the state from coefficients, so none are kept.
    int32_t statePredCoeffOrder = 0;
  };

  // What changes while the filter runs.
  struct Run {
    int32_t maxMeasurements = 0;
    ets_FloatVec x;
    ets_FloatVec control;
    ets_FloatMat p;
    ets_FloatMat gain;

    // Over the last step.
    ets_FloatMat transition;
    ets_FloatMat procNoiseCov;
    bool discretizationStale = true;
    bool mexNoiseChanged = true;

    // The pending measurements. A residual is against the state when it was added.
    ets_FloatVec values;
    ets_FloatVec residuals;
    ets_FloatMat jacobians;
  };

  int32_t stateSize() const { return systemE.initStateCov.width(); }
  int32_t pendingCount() const { return runE.values.size(); }
  bool hasTransition() const { return systemE.systemClass == 0 || systemE.systemClass == 2; }

  // Brings the transition and the process noise to that step. False when they were there already.
  bool discretize(float step);

  // The measurement noise of the pending measurements: R's leading block, taken without resizing R.
  // Shrinking R to the pending count would lose the noise of the other measurements for every later
  // update with more of them, and for the filter as it is written out.
  ets_FloatMat pendingNoiseCov() const;
  void dropPending();

  // The class that the warning about a jacobian names.
  virtual const char* nameInWarnings() const { return "est_KalmanReg"; }

  System systemE;
  Run runE;

 private:
  void writeCoefficients(esm_OutStream& out) const;
  void readCoefficients(esm_InStream& in);
  void startRun();
};

}  // namespace pictor
