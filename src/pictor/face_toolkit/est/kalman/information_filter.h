// The Kalman filter in square-root information form. In place of the covariance it keeps a root R
// of its inverse, and each update makes stacked equations of the form R x = z triangular.
#pragma once

#include "pictor/face_toolkit/est/kalman/kalman.h"

namespace pictor {

// The state changes in measurement updates only, and the control input is not used. A covariance
// that is not positive definite, or a singular transition, throws.
class est_KalmanSRIF : public est_Kalman {
  EBS_VALUE_CLASS(est_KalmanSRIF, est_Kalman);

 public:
  EBS_ASSIGNS_THROUGH(est_Kalman);

  // Call it once the filter has been read.
  void init() override;

  // After another time update, it warns and runs the measurement update that is missing.
  void timeUpdate(float step) override;
  bool mexsUpdate() override;

  const ets_FloatMat& informationRoot() const { return rootE; }

 private:
  void convertInitStateNoiseCov();
  void convertMexNoiseCov();
  void convertProcNoiseCov();
  ets_FloatMat invertTrans() const;
  void requireInit() const;

  ets_FloatMat rootE;
  ets_FloatVec informationE;  // The root times the state.

  // These turn noise into noise of variance 1.
  ets_FloatMat procWhitenerE;
  ets_FloatMat mexWhitenerE;

  bool lastWasTimeUpdateE = false;
};

}  // namespace pictor
