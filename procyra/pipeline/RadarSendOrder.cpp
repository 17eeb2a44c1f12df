#include "procyra/pipeline/RadarSendOrder.h"

#include "procyra/pipeline/RadarFrameWindow.h"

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

int CRadarSendOrder::Seen(int mark) {
  const int newest = m_newest;
  m_newest = mark;
  return newest != kNone && RadarMark_IsNewer(newest, mark, m_range) ? newest : kNone;
}
