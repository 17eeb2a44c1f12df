// Kalman filters of the tracking code.
//
// The position filter runs per track per frame, so its step works on
// fixed-size arrays instead of temporary matrices. It keeps the order of
// the matrix formulation exactly (each product summed in increasing k from
// 0.0, sums formed left to right, the 2 x 2 inverse by InvertRealMatrix),
// so its results equal that formulation bit for bit.
#include "procyra/dsp/KalmanFilter.h"

namespace {

constexpr double kDt = 0.128;
constexpr double kHalfDt2 = 0.008192;

// c (r x m) = a (r x n) b (n x m), row-major, each sum from 0.0 in increasing k.
template <int R, int N, int M>
void Mul(const double* a, const double* b, double* c) {
  for (int i = 0; i < R; ++i)
    for (int j = 0; j < M; ++j) {
      double s = 0.0;
      for (int k = 0; k < N; ++k) s += a[i * N + k] * b[k * M + j];
      c[i * M + j] = s;
    }
}

template <int R, int C>
void Transpose(const double* a, double* t) {
  for (int i = 0; i < R; ++i)
    for (int j = 0; j < C; ++j) t[j * R + i] = a[i * C + j];
}

void Read(const CComplexMat& m, double* out) { m.FetchRDataArray(out); }
void Write(CComplexMat& m, const double* in) { m.FillRDataArray(in); }

void Scaled(CComplexMat& m, int n, double value) {
  m.Init(n, n, 1, 0.0, 0.0);
  m.EyeR();
  m.MulValue(value, value);
}

}  // namespace

CKalmanPositionFilter::CKalmanPositionFilter() = default;
CKalmanPositionFilter::~CKalmanPositionFilter() = default;

void CKalmanPositionFilter::Init(double x, double y) {
  const double state[6] = {x, y, 0, 0, 0, 0};
  m_corrected.Init(6, 1, 1, 0.0, 0.0);
  Write(m_corrected, state);
  const double f[36] = {1, 0, kDt, 0, kHalfDt2, 0,   //
                        0, 1, 0, kDt, 0, kHalfDt2,   //
                        0, 0, 1, 0, kDt, 0,          //
                        0, 0, 0, 1, 0, kDt,          //
                        0, 0, 0, 0, 1, 0,            //
                        0, 0, 0, 0, 0, 1};
  m_F.Init(6, 6, 1, 0.0, 0.0);
  Write(m_F, f);
  Scaled(m_P, 6, 0.1);
  const double h[12] = {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  m_H.Init(2, 6, 1, 0.0, 0.0);
  Write(m_H, h);
  Scaled(m_R, 2, 0.05);
  Scaled(m_Q, 6, 0.02);
  double predicted[6];
  Mul<6, 6, 1>(f, state, predicted);
  for (double& v : predicted) v = v + 0.0;
  m_predicted.Init(6, 1, 1, 0.0, 0.0);
  Write(m_predicted, predicted);
}

void CKalmanPositionFilter::Update(double x, double y) {
  if (m_F.Size() != 36 || m_P.Size() != 36 || m_H.Size() != 12 || m_R.Size() != 4 || m_Q.Size() != 36 ||
      m_corrected.Size() != 6 || m_predicted.Size() != 6)
    return;
  double F[36], Ft[36], P[36], H[12], Ht[12], R[4], Q[36], X[6];
  Read(m_F, F);
  Read(m_P, P);
  Read(m_H, H);
  Read(m_R, R);
  Read(m_Q, Q);
  Read(m_corrected, X);
  Transpose<6, 6>(F, Ft);
  Transpose<2, 6>(H, Ht);

  // 1. Prediction: x- = F x + 0; P- = F P F' + Q.
  double Xp[6], FP[36], Pm[36];
  Mul<6, 6, 1>(F, X, Xp);
  for (double& v : Xp) v = v + 0.0;
  Mul<6, 6, 6>(F, P, FP);
  Mul<6, 6, 6>(FP, Ft, Pm);
  for (int i = 0; i < 36; ++i) Pm[i] = Pm[i] + Q[i];

  // 2. Innovation z - H x-.
  double HX[2];
  Mul<2, 6, 1>(H, Xp, HX);
  const double innovation[2] = {x - HX[0], y - HX[1]};

  // 3. S = H P- H' + R and its inverse.
  double HP[12], S[4];
  Mul<2, 6, 6>(H, Pm, HP);
  Mul<2, 6, 2>(HP, Ht, S);
  for (int i = 0; i < 4; ++i) S[i] = S[i] + R[i];
  if (!InvertRealMatrix(2, S)) return;  // cannot happen: R keeps S invertible

  // 4. K = P- H' S^-1.
  double PHt[12], K[12];
  Mul<6, 6, 2>(Pm, Ht, PHt);
  Mul<6, 2, 2>(PHt, S, K);

  // 5. x = x- + K innovation.
  double Ky[6], Xc[6];
  Mul<6, 2, 1>(K, innovation, Ky);
  for (int i = 0; i < 6; ++i) Xc[i] = Xp[i] + Ky[i];

  // 6. P = (I - K H) P-.
  double KH[36], IKH[36], Pn[36];
  Mul<6, 2, 6>(K, H, KH);
  for (int i = 0; i < 36; ++i) IKH[i] = (i / 6 == i % 6 ? 1.0 : 0.0) - KH[i];
  Mul<6, 6, 6>(IKH, Pm, Pn);

  // 7. Store.
  Write(m_predicted, Xp);
  Write(m_P, Pn);
  Write(m_corrected, Xc);
}

CKalmanFilter::~CKalmanFilter() = default;

double CKalmanFilter::Update(double z) {
  const double k = covariance / (covariance + measureNoise);
  estimate = estimate + (z - estimate) * k;
  lastValue = estimate;
  covariance = covariance - covariance * k + processNoise;
  lastCovariance = covariance;
  return estimate;
}
