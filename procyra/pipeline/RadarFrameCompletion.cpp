/*
 * Keeps a waiting mark and at most one held mark for each entry and decides from them when a frame
 * is whole. Complete fills the waiting place, or the held one behind a different mark. TakeFrame
 * drops waiting marks older than the frame under way and clears them all when the frame goes out,
 * but moves no held mark up: the caller does that with ReleaseHeld, which sets m_changed and so
 * calls for another test.
 */
#include "procyra/pipeline/RadarFrameCompletion.h"

#include <algorithm>

void CRadarFrameCompletion::Start(size_t entries, int range) {
  m_entries.assign(entries, Entry{});
  m_tally.clear();
  // Each entry adds at most its waiting and its held mark, so counting never reallocates.
  m_tally.reserve(2 * entries);
  m_range = std::max(range, 1);
  m_requiredCount = 0;
  m_heldCount = 0;
  m_changed = true;
}

void CRadarFrameCompletion::Release() {
  std::vector<Entry>().swap(m_entries);
  std::vector<Tally>().swap(m_tally);
  m_requiredCount = 0;
  m_heldCount = 0;
  m_changed = true;
}

void CRadarFrameCompletion::SetRequired(size_t entry, bool required) {
  Entry& e = m_entries[entry];
  // Counted only on a flip, so repeating a call leaves the count right.
  if (e.required != required) m_requiredCount += required ? 1 : -1;
  e.required = required;
  m_changed = true;
}

bool CRadarFrameCompletion::IsNewer(int a, int b) const {
  // The second modulo lifts a negative remainder: with range 16, 0 against 15 gives -15, then 1,
  // so 0 is newer. Marks exactly 8 apart are newer neither way.
  const int ahead = ((a - b) % m_range + m_range) % m_range;
  return ahead > 0 && 2 * ahead < m_range;
}

CRadarFrameCompletion::eTake CRadarFrameCompletion::Complete(size_t entry, int mark, int64_t order) {
  Entry& e = m_entries[entry];
  m_changed = true;
  if (e.mark != kNone && e.mark != mark) {
    // A later completion overwrites the held one, so the count grows only when the place was
    // empty.
    if (e.held == kNone) ++m_heldCount;
    e.held = mark;
    e.heldOrder = order;
    return kHeld;
  }
  e.mark = mark;
  e.order = order;
  return kTaken;
}

void CRadarFrameCompletion::Set(size_t entry, int mark) {
  Entry& e = m_entries[entry];
  e.mark = mark;
  e.order = -1;
  m_changed = true;
}

void CRadarFrameCompletion::DropEntry(size_t entry, int mark) {
  Entry& e = m_entries[entry];
  if (mark == kNone) return;
  if (e.mark == mark) {
    e.mark = kNone;
    e.order = -1;
    m_changed = true;
  }
  if (e.held == mark) {
    e.held = kNone;
    --m_heldCount;
    m_changed = true;
  }
}

void CRadarFrameCompletion::ForgetTakenAfter(int mark) {
  for (Entry& e : m_entries)
    if (e.taken != kNone && IsNewer(e.taken, mark)) e.taken = kNone;
}

void CRadarFrameCompletion::DropLeftBehind(size_t entry, int mark) {
  const int waiting = m_entries[entry].mark;
  // The modulo keeps the frame just before across the wrap: waiting 15 stays when 0 begins.
  if (waiting == kNone || mark == waiting || mark == (waiting + 1) % m_range) return;
  DropMark(waiting);
}

void CRadarFrameCompletion::MoveHeld(Entry& e) {
  e.mark = e.held;
  e.order = e.heldOrder;
  e.held = kNone;
  e.heldOrder = -1;
  --m_heldCount;
  m_changed = true;
}

void CRadarFrameCompletion::Count(int mark) {
  if (mark == kNone) return;
  for (Tally& t : m_tally)
    if (t.mark == mark) {
      ++t.count;
      return;
    }
  m_tally.push_back({mark, 1});
}

int CRadarFrameCompletion::FrameUnderWay() {
  m_tally.clear();
  for (const Entry& e : m_entries)
    if (e.required) {
      Count(e.mark);
      Count(e.held);
    }
  // A mark of one entry alone may be a damaged counter: it is passed over.
  const int needed = std::min(m_requiredCount, 2);
  int underWay = kNone;
  for (const Tally& t : m_tally) {
    if (t.count < needed) continue;
    bool newest = true;
    // Marks below the needed count have no veto: with 4, 3, 3 the lone 4 is ignored and 3 is under
    // way.
    for (const Tally& other : m_tally) newest &= other.count < needed || !IsNewer(other.mark, t.mark);
    if (newest) {
      underWay = t.mark;
      break;
    }
  }
  return underWay;
}

int CRadarFrameCompletion::CompletedByAll() const {
  int common = kNone;
  for (const Entry& e : m_entries) {
    if (!e.required) continue;
    if (e.mark == kNone || (common != kNone && e.mark != common)) return kNone;
    common = e.mark;
  }
  return common;
}

bool CRadarFrameCompletion::TakeFrame() {
  m_changed = false;
  if (m_requiredCount == 0) {
    for (Entry& e : m_entries) e.mark = kNone;
    return true;
  }
  // A frame every required entry completed goes out, though some already
  // hold the next: how many completions a test finds must not decide it.
  int underWay = CompletedByAll();
  // With three entries at 3 and two holding 4, the tally alone would choose 4 and drop the whole
  // frame 3.
  if (underWay == kNone) underWay = FrameUnderWay();
  if (underWay == kNone) return false;
  bool complete = true;
  for (Entry& e : m_entries) {
    if (e.mark != kNone && IsNewer(underWay, e.mark)) {
      e.mark = kNone;
      e.order = -1;
    }
    complete &= !e.required || e.mark == underWay;
  }
  if (!complete) return false;
  for (Entry& e : m_entries) {
    // An entry that waited with nothing records kNone, so WentOut denies it this frame.
    e.taken = e.mark;
    e.mark = kNone;
    e.order = -1;
  }
  return true;
}
