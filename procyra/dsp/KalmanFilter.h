// Kalman filters of the tracking code.
#pragma once

#include "commora/BaseString.h"
#include "procyra/dsp/ComplexMat.h"

// Six-state constant-acceleration filter of one 2-D position (state x, y,
// vx, vy, ax, ay; step 0.128 s). The matrices are real, held in the real
// parts of CComplexMat members (imaginary parts zero); they are public so
// the owner can read the corrected state. Init sizes them once; Update
// allocates nothing. Used by the one thread of its owner; no locks.
class CKalmanPositionFilter {
public:
  CKalmanPositionFilter();
  virtual ~CKalmanPositionFilter();

  // Corrected state (x, y, 0, 0, 0, 0); F, P = 0.1 I, H, R = 0.05 I,
  // Q = 0.02 I; predicted state F x.
  void Init(double x, double y);
  // One predict-and-correct step with the measured position. Does nothing
  // before Init.
  void Update(double x, double y);

  CComplexMat m_predicted;  // 6 x 1
  CComplexMat m_F;          // 6 x 6 transition
  CComplexMat m_P;          // 6 x 6 covariance
  CComplexMat m_H;          // 2 x 6 measurement
  CComplexMat m_R;          // 2 x 2 measurement noise
  CComplexMat m_Q;          // 6 x 6 process noise
  CComplexMat m_corrected;  // 6 x 1
  CBaseStringA m_name;      // set by the owner ("kalman%d")
};

// Scalar random-walk filter of one slowly varying value. The owner sets the
// fields before the first Update (for example q 0.0001, r 0.0005, p 1,
// estimate 0.0001) and may read or set them at any time.
class CKalmanFilter {
public:
  virtual ~CKalmanFilter();
  // k = p / (p + r); estimate += (z - estimate) k; p = p - p k + q.
  // Returns the new estimate.
  double Update(double z);

  double processNoise = 0.0;    // q
  double measureNoise = 0.0;    // r
  double lastCovariance = 0.0;  // p after the last update
  double lastValue = 0.0;       // estimate after the last update
  double covariance = 0.0;      // p
  double estimate = 0.0;        // e
};
