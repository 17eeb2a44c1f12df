/*
 * Checks the position filter against hand-computed values and against a second implementation
 * built from matrix operators, and the scalar filter against worked steps. The matrix version
 * starts from copies of an initialised filter, then both receive the same random measurements and
 * must agree exactly after each step. Other cases cover a zero innovation, independence of the two
 * axes and an update before Init.
 */
#include "procyra/dsp/KalmanFilter.h"

#include "procyra/dsp/DspTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using namespace dsp_test;

namespace {

// The filter step written with matrix operations, in the order the filter
// documents; the fixed-size implementation must match it bit for bit.
struct MatrixKalman {
  CComplexMat xp, F, P, H, R, Q, x;
  // Matrices share storage when copied, so each is taken with Copy to keep the reference
  // independent of the filter it is compared with.
  explicit MatrixKalman(const CKalmanPositionFilter& k)
      : xp(k.m_predicted.Copy()), F(k.m_F.Copy()), P(k.m_P.Copy()), H(k.m_H.Copy()), R(k.m_R.Copy()),
        Q(k.m_Q.Copy()), x(k.m_corrected.Copy()) {}
  void Update(double mx, double my) {
    CComplexMat zero(6, 1, 1, 0.0, 0.0);
    xp = F.CrossMul(x) + zero;
    CComplexMat Pm = F.CrossMul(P).CrossMul(F.Trans()) + Q;
    CComplexMat z(2, 1, 1, 0.0, 0.0);
    z.SetOneValue(0, 0, mx, 0);
    z.SetOneValue(1, 0, my, 0);
    CComplexMat y = z - H.CrossMul(xp);
    CComplexMat S = H.CrossMul(Pm).CrossMul(H.Trans()) + R;
    CComplexMat K = Pm.CrossMul(H.Trans()).CrossMul(S.InvR());
    x = xp + K.CrossMul(y);
    CComplexMat I(6, 6, 1, 0.0, 0.0);
    I.EyeR();
    P = (I - K.CrossMul(H)).CrossMul(Pm);
  }
};

TEST(KalmanPositionFilter, FirstStepFromRest) {
  CKalmanPositionFilter k;
  k.Init(0, 0);
  k.Update(1, 0);
  // The predicted variance is 0.1 * (1 + 0.128^2 + 0.008192^2) + 0.02 = 0.1216451. Adding the
  // noise 0.05 gives 0.1716451, so the gain is 0.7087013, which the innovation of 1 passes
  // straight into x.
  ExpectNear(AllRe(k.m_corrected), {0.7087013, 0, 0.0751834, 0, 0.0047726, 0}, 5e-7);
  EXPECT_NEAR(k.m_P.GetOneValue(0, 0).re, 0.1216451 * (1 - 0.1216451 / 0.1716451), 1e-6);
}

TEST(KalmanPositionFilter, ZeroInnovationKeepsTheStateAndAxesStayApart) {
  CKalmanPositionFilter k;
  k.Init(1, 2);
  EXPECT_EQ(AllRe(k.m_predicted), (std::vector<double>{1, 2, 0, 0, 0, 0}));
  k.Update(1, 2);
  EXPECT_EQ(AllRe(k.m_corrected), (std::vector<double>{1, 2, 0, 0, 0, 0}));
  // Only x moves, from 1 to 3.7. The y innovation stays exactly zero and the matrices never couple
  // the axes, hence the exact comparisons below.
  for (int i = 0; i < 10; ++i) k.Update(1 + 0.3 * i, 2);
  EXPECT_EQ(k.m_corrected.GetOneValue(1, 0).re, 2.0);
  EXPECT_EQ(k.m_corrected.GetOneValue(3, 0).re, 0.0);
  EXPECT_EQ(k.m_corrected.GetOneValue(5, 0).re, 0.0);
  EXPECT_GT(k.m_corrected.GetOneValue(2, 0).re, 0.0);
}

TEST(KalmanPositionFilter, MatchesTheMatrixFormulationExactly) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> d(-5, 5);
  CKalmanPositionFilter k;
  k.Init(d(rng), d(rng));
  MatrixKalman ref(k);
  for (int step = 0; step < 200; ++step) {
    const double mx = d(rng), my = d(rng);
    k.Update(mx, my);
    ref.Update(mx, my);
    ASSERT_EQ(AllRe(k.m_corrected), AllRe(ref.x)) << "step " << step;
    ASSERT_EQ(AllRe(k.m_P), AllRe(ref.P)) << "step " << step;
    ASSERT_EQ(AllRe(k.m_predicted), AllRe(ref.xp)) << "step " << step;
  }
}

TEST(KalmanPositionFilter, UpdateBeforeInitDoesNothing) {
  CKalmanPositionFilter k;
  k.Update(1, 1);
  EXPECT_EQ(k.m_corrected.Size(), 0);
}

TEST(KalmanFilter, ScalarSteps) {
  CKalmanFilter f;
  f.processNoise = 0.0001;
  f.measureNoise = 0.0005;
  f.covariance = 1;
  f.estimate = 0.0001;
  // The gain is 1 / 1.0005 = 0.9995, so one step nearly reaches 2.0 and the covariance falls to
  // 0.0004998 + 0.0001.
  EXPECT_NEAR(f.Update(2.0), 1.99900, 5e-6);
  EXPECT_NEAR(f.covariance, 0.0005998, 1e-7);
  EXPECT_EQ(f.lastValue, f.estimate);
  EXPECT_EQ(f.lastCovariance, f.covariance);
  for (int i = 0; i < 200; ++i) f.Update(3.0);
  EXPECT_NEAR(f.estimate, 3.0, 1e-6);
}

}  // namespace
