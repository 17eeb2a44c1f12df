/*
 * Keeps, per row and channel, the frames an entry began, and answers whether a mark went backwards
 * or two entries changed places. Start must size the tables first; the forgetting calls blank a
 * mark instead of shifting the history.
 */
#include "procyra/pipeline/RadarSendOrder.h"

#include "procyra/pipeline/RadarFrameWindow.h"

#include <algorithm>

void CRadarSendOrder::Start(int rows, int channels, int range) {
  m_rows = std::max(rows, 0);
  m_channels = std::max(channels, 0);
  m_range = std::max(range, 1);
  m_newest = kNone;
  m_begun.assign(static_cast<size_t>(m_rows) * static_cast<size_t>(m_channels), kNone);
  m_kept.assign(m_begun.size(), Kept{});
  m_begins = 0;
}

void CRadarSendOrder::Release() {
  // Swapping frees the memory, and zero rows and channels make the range checks turn away later
  // begins.
  std::vector<int>().swap(m_begun);
  std::vector<Kept>().swap(m_kept);
  m_rows = m_channels = 0;
  m_newest = kNone;
}

int CRadarSendOrder::Seen(int mark) {
  const int newest = m_newest;
  // Stored even when older: after 5 and then 3 the answer is 5, and a following 4 counts as
  // progress.
  m_newest = mark;
  return newest != kNone && RadarMark_IsNewer(newest, mark, m_range) ? newest : kNone;
}

bool CRadarSendOrder::Between(int began, int mark, int newest) const {
  return began == newest || (RadarMark_IsNewer(began, mark, m_range) && RadarMark_IsNewer(newest, began, m_range));
}

void CRadarSendOrder::ForgetKeptBegin(int row, int channel, int mark) {
  if (row < 0 || row >= m_rows || channel < 0 || channel >= m_channels) return;
  Kept& y = m_kept[static_cast<size_t>(row * m_channels + channel)];
  for (int& m : y.mark)
    if (m == mark) m = kNone;
}

void CRadarSendOrder::ForgetKeptFrame(int mark) {
  for (Kept& y : m_kept)
    for (int& m : y.mark)
      if (m == mark) m = kNone;
}

void CRadarSendOrder::ConfirmKeptBegin(int row, int channel, int mark) {
  if (row < 0 || row >= m_rows || channel < 0 || channel >= m_channels) return;
  Kept& y = m_kept[static_cast<size_t>(row * m_channels + channel)];
  for (int i = 0; i < kKept; ++i)
    if (y.mark[i] == mark) y.confirmed[i] = true;
}

// Times start at 1, so 0 can mean no shared frame. Both begins must be confirmed, and the largest
// time in a picks the newest.
void CRadarSendOrder::LastShared(const Kept& a, const Kept& b, int mark, int64_t* atA, int64_t* atB) {
  *atA = *atB = 0;
  for (int i = 0; i < kKept; ++i) {
    if (a.mark[i] == kNone || a.mark[i] == mark || !a.confirmed[i]) continue;
    for (int j = 0; j < kKept; ++j)
      if (b.mark[j] == a.mark[i] && b.confirmed[j] && a.at[i] > *atA) {
        *atA = a.at[i];
        *atB = b.at[j];
      }
  }
}
