/*
 * Keeps a running sum of the last 100 power maps per cell and reduces each gate column to one
 * noise floor. Update swaps the oldest map for the newest in the sums, and CalcFloor divides them
 * by the number of maps seen before it averages the middle values. Setup has to come first, since
 * with sizes of 0 GateRange makes both return at once.
 */
#include "procyra/processing/RadarGateNoise.h"

#include <algorithm>

void CRadarGateNoise::Setup(int rows, int gates, double coef) {
  m_rows = std::max(rows, 0);
  m_gates = std::max(gates, 0);
  m_coef = coef;
  m_count = 0;
  m_history.clear();
  m_sum.assign(static_cast<size_t>(m_rows) * m_gates, 0.0);
  m_work.assign(static_cast<size_t>(m_rows), 0.0);
  m_floor.Init(m_gates > 0 ? 1 : 0, m_gates, 1);
}

// With 4 gates, 6 .. 9 is pulled in to 3 .. 3, while 2 .. 1 stays empty and gives false.
bool CRadarGateNoise::GateRange(int* first, int* last) const {
  if (m_gates <= 0 || m_rows <= 0) return false;
  if (*first < 0) {
    *first = 0;
    *last = m_gates - 1;
  }
  *first = std::min(*first, m_gates - 1);
  *last = std::clamp(*last, 0, m_gates - 1);
  return *first <= *last;
}

void CRadarGateNoise::Update(const CComplexMat& meanPower, int first, int last) {
  if (!GateRange(&first, &last)) return;
  const size_t cells = static_cast<size_t>(m_rows) * m_gates;
  if (m_history.empty()) m_history.assign(kHistoryLength, std::vector<double>(cells, 0.0));
  // The oldest slot leaves the sums and becomes the newest.
  std::vector<double>& oldest = m_history.front();
  for (int r = 0; r < m_rows; ++r)
    for (int c = first; c <= last; ++c) m_sum[size_t(r) * m_gates + c] -= oldest[size_t(r) * m_gates + c];
  std::rotate(m_history.begin(), m_history.begin() + 1, m_history.end());
  std::vector<double>& newest = m_history.back();
  // The slot still holds the map just subtracted, so it is cleared for the cells that meanPower
  // lacks.
  std::fill(newest.begin(), newest.end(), 0.0);
  const int rows = std::min(m_rows, meanPower.GetRows());
  const int cols = std::min(last + 1, meanPower.GetCols());
  const tagComplex* data = meanPower.GetData();
  for (int r = 0; r < rows; ++r)
    for (int c = first; c < cols; ++c) newest[size_t(r) * m_gates + c] = data[size_t(r) * meanPower.GetCols() + c].re;
  for (int r = 0; r < m_rows; ++r)
    for (int c = first; c <= last; ++c) m_sum[size_t(r) * m_gates + c] += newest[size_t(r) * m_gates + c];
  if (m_count < kHistoryLength) ++m_count;
}

double CRadarGateNoise::MiddleThirdMean(double* values, int count) {
  if (count <= 0) return 0.0;
  if (count == 1) return values[0];
  const int third = std::max(1, count / 3);
  double sum = 0.0;
  // Only a count of 2 takes this branch: third is 1, which leaves a single value outside it.
  if (count - third < 2) {
    for (int i = 0; i < count; ++i) sum += values[i];
    return sum / count;
  }
  std::sort(values, values + count);
  // Six values give third = 2 and start = 2, so sorted elements 2 and 3 are averaged.
  const int start = (count - third) / 2;
  for (int i = start; i < start + third; ++i) sum += values[i];
  return sum / third;
}

void CRadarGateNoise::CalcFloor(int first, int last) {
  if (m_count == 0 || !GateRange(&first, &last)) return;
  tagComplex* floor = m_floor.GetData();
  for (int c = first; c <= last; ++c) {
    // Copied to m_work because MiddleThirdMean sorts in place and m_sum must keep its row order.
    for (int r = 0; r < m_rows; ++r) m_work[size_t(r)] = m_sum[size_t(r) * m_gates + c] / m_count;
    floor[c].re = m_coef * m_coef * MiddleThirdMean(m_work.data(), m_rows);
    floor[c].im = 0.0;
  }
}
