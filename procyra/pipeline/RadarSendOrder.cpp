#include "procyra/pipeline/RadarSendOrder.h"

#include <algorithm>

void CRadarSendOrder::Start(int rows, int channels, int range) {
  m_rows = std::max(rows, 0);
  m_channels = std::max(channels, 0);
  m_range = std::max(range, 1);
  m_newest = kNone;
  m_begun.assign(static_cast<size_t>(m_rows) * static_cast<size_t>(m_channels), kNone);
}

void CRadarSendOrder::Release() {
  std::vector<int>().swap(m_begun);
  m_rows = m_channels = 0;
  m_newest = kNone;
}

bool CRadarSendOrder::IsNewer(int a, int b) const {
  const int ahead = ((a - b) % m_range + m_range) % m_range;
  return ahead > 0 && 2 * ahead < m_range;
}

int CRadarSendOrder::Seen(int mark) {
  const int newest = m_newest;
  m_newest = mark;
  return newest != kNone && IsNewer(newest, mark) ? newest : kNone;
}
