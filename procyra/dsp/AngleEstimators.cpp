// Arrival-angle estimators by digital beam forming across receive channels.
#include "procyra/dsp/AngleEstimators.h"

#include "procyra/dsp/MatrixStatistics.h"
#include "procyra/dsp/WindowFunctions.h"

#include <cmath>
#include <utility>

CCalcDbfPhase::CCalcDbfPhase() = default;
CCalcDbfPhase::~CCalcDbfPhase() = default;

void CCalcDbfPhase::Init(int channelCount, double scale, double minAngle, double maxAngle) {
  m_channelCount = channelCount;
  m_fftSize = 256;
  m_scale = scale;
  if (minAngle > maxAngle) std::swap(minAngle, maxAngle);
  m_minAngle = minAngle;
  m_maxAngle = maxAngle;
  // Both rows must have their final size before the plan is made, since the plan is tied to their
  // storage.
  m_input.Init(1, m_fftSize, 1, 0.0, 0.0);
  m_output.Init(1, m_fftSize, 1, 0.0, 0.0);
  m_plan.InitRowPlan(m_input, m_output, -1, 0);
  m_input.ZeroValue();  // measuring overwrote it
}

void CCalcDbfPhase::Init(int channelCount, double, double scale, double minAngle, double maxAngle) {
  Init(channelCount, scale, minAngle, maxAngle);
}

double CCalcDbfPhase::CalcAngle(const tagComplex* samples, int count) {
  if (!samples || count != m_channelCount || count < 1 || count > m_input.cols || !m_plan.HasPlan()) return 0.0;
  tagMATRIX_OPERATOR_RANGE head{0, count - 1, 1};
  // Overwrites only the first count elements; the zeros behind them pad the row to the full
  // transform length.
  m_input.FillDataArray(samples, nullptr, &head);
  m_plan.ExecutePlan();
  const tagComplex* x = m_output.GetData();
  const int n = m_output.cols;
  int bin = 0;
  double best = 0.0;
  for (int k = 0; k < n; ++k) {
    const double p = x[k].re * x[k].re + x[k].im * x[k].im;
    // The strict comparison keeps the first of equal peaks and leaves bin 0, hence angle 0 before
    // limiting, for an all-zero input.
    if (p > best) {
      best = p;
      bin = k;
    }
  }
  // Upper-half bins stand for negative frequencies, and the sign is flipped: bin 246 gives 10, bin
  // 10 gives -10.
  const int v = bin >= n / 2 ? n - bin : -bin;
  const double angle = std::asin(v * m_scale / n);
  // Written as a negation so that a not-a-number angle, for which every ordered comparison is
  // false, also ends at the minimum.
  if (!(angle >= m_minAngle)) return m_minAngle;
  return angle < m_maxAngle ? angle : m_maxAngle;
}

CCalc8ChannelPhase::CCalc8ChannelPhase() = default;

CCalc8ChannelPhase::~CCalc8ChannelPhase() { FreeWin(m_window); }

void CCalc8ChannelPhase::Prepare() {
  m_input.Init(1, 64, 1, 0.0, 0.0);
  m_output.Init(1, 64, 1, 0.0, 0.0);
  m_plan.InitRowPlan(m_input, m_output, -1, 0);
  m_input.ZeroValue();
}

double CCalc8ChannelPhase::CalcAngle(const tagComplex samples[8]) {
  const int n = m_output.cols;
  if (!samples || n < 1 || m_input.cols < 8 || !m_plan.HasPlan()) return 0.0;
  tagMATRIX_OPERATOR_RANGE head{0, 7, 1};
  m_input.FillDataArray(samples, nullptr, &head);
  m_plan.ExecutePlan();
  // Moves bin 0 to column 32, so that p - n / 2 below is a signed bin.
  RowShiftComplexArray(m_output.GetData(), m_output.rows, n, nullptr, nullptr);
  m_power.Init(m_output.rows, n);
  m_output.AbsSquareTo(m_power);
  int position[2] = {0, 0};
  m_power.StatisticsAll(MATRIX_STATISTICS_MAX, StatisticsAll_Max_R, position);
  const int p = position[1];
  // Column 40 gives 8 / 64 * -1.818 = -0.227, an angle of about -0.229. The offset is at most half
  // of n, so the argument stays within 0.91 and the arcsine is defined.
  return std::asin(static_cast<double>(p - n / 2) / n * -1.8181818181818181);
}
