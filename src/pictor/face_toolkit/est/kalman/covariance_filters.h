// The Kalman filters that keep the covariance of the state.
#pragma once

#include "pictor/face_toolkit/est/kalman/kalman.h"

namespace pictor {

class est_CovarianceKalman : public est_Kalman {
 public:
  void timeUpdate(float step) override;
};

// Takes all pending measurements at once. When their covariance is singular it throws, and changes
// nothing.
class est_KalmanReg : public est_CovarianceKalman {
  EBS_VALUE_CLASS(est_KalmanReg, est_Kalman);

 public:
  EBS_ASSIGNS_THROUGH(est_Kalman);

  bool mexsUpdate() override;
};

// Takes the pending measurements one by one, and so knows only the diagonal of their noise.
class est_KalmanSeq : public est_CovarianceKalman {
  EBS_VALUE_CLASS(est_KalmanSeq, est_Kalman);

 public:
  EBS_ASSIGNS_THROUGH(est_Kalman);

  bool mexsUpdate() override;

  // Only warns about an element off the diagonal.
  void setR(int32_t row, int32_t column, float value) override;

 private:
  const char* nameInWarnings() const override { return "est_KalmanSeq"; }
};

}  // namespace pictor
