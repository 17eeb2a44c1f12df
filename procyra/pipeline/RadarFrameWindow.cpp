#include "procyra/pipeline/RadarFrameWindow.h"

#include <algorithm>

void CRadarFrameWindow::Start(size_t entries, int range) {
  m_entries.assign(entries, Entry{});
  m_groupOfMark.clear();
  m_firstRequired.clear();
  m_firstRequired.reserve(entries);
  m_range = std::max(range, 1);
  m_lastOut = kNone;
  m_reference = 0;
  m_referenced = false;
  m_wholeReferenced = false;
  m_requiredCount = 0;
  m_marksRepeat = false;
  m_farHeld = false;
  m_firstDirty = true;
  m_changed = true;
}

void CRadarFrameWindow::Release() {
  std::vector<Entry>().swap(m_entries);
  std::vector<int>().swap(m_groupOfMark);
  std::vector<size_t>().swap(m_firstRequired);
  m_requiredCount = 0;
  m_lastOut = kNone;
  m_referenced = m_wholeReferenced = false;
  m_changed = true;
}

void CRadarFrameWindow::SetRequired(size_t entry, bool required) {
  Entry& e = m_entries[entry];
  if (e.required != required) m_requiredCount += required ? 1 : -1;
  e.required = required;
  m_firstDirty = m_changed = true;
}

void CRadarFrameWindow::SetGroup(size_t entry, int group) {
  m_entries[entry].group = group;
  m_firstDirty = m_changed = true;
}

void CRadarFrameWindow::FindFirstRequired() {
  m_firstRequired.clear();
  for (size_t i = 0; i < m_entries.size(); ++i) {
    const Entry& e = m_entries[i];
    if (!e.required) continue;
    bool first = true;
    for (size_t j : m_firstRequired) first &= m_entries[j].group != e.group;
    if (first) m_firstRequired.push_back(i);
  }
  m_firstDirty = false;
}

void CRadarFrameWindow::Free(Slot& s) {
  if (s.mark == kNone) return;
  s.mark = kNone;
  s.order = -1;
  m_changed = true;
}

int CRadarFrameWindow::SlotOf(size_t entry, int mark) const {
  if (mark == kNone) return kNone;
  const Entry& e = m_entries[entry];
  for (int k = 0; k < kFrames; ++k)
    if (e.slots[k].mark == mark) return k;
  return kNone;
}

int CRadarFrameWindow::LongGapFrame() const {
  for (size_t first : m_firstRequired) {
    const Entry& e = m_entries[first];
    for (const Slot& s : e.slots)
      if (s.mark != kNone && Older(s.mark) && RequiredFor(e, s.mark) && CompleteFor(s.mark)) return s.mark;
  }
  return kNone;
}

int CRadarFrameWindow::Complete(size_t entry, int mark, int64_t order, bool* dirty) {
  Entry& e = m_entries[entry];
  if (mark < 0 || mark >= m_range) return kRefused;
  // A completion at the frame under way, or just before it, shows the
  // stream is still there: frames that read as older were damaged marks,
  // not a long gap.
  if (m_farHeld && (!Older(mark) || Stale(mark))) {
    for (Entry& other : m_entries)
      for (Slot& s : other.slots)
        if (s.mark != kNone && Older(s.mark)) Free(s);
    m_farHeld = false;
  }
  if (ReadsOlder(mark)) return kRefused;
  if (!m_referenced) {
    // Before the first frame out, marks up to half a range before the
    // first one sort before it.
    m_reference = Ahead(mark, m_range / 2 - 1);
    m_referenced = true;
  }
  Slot* free = nullptr;
  Slot* gone = nullptr;  // the one to give up when the entry is full
  for (Slot& s : e.slots) {
    if (s.mark == mark) return kHoldsAlready;
    if (s.mark == kNone) {
      if (!free) free = &s;
    } else if (!gone || (Older(s.mark) && !Older(gone->mark)) ||
               (Older(s.mark) == Older(gone->mark) && Key(s.mark) < Key(gone->mark))) {
      gone = &s;
    }
  }
  if (!free && m_lastOut == kNone && e.last != kNone) {
    // Before the first frame out the marks sort from a guess (the first
    // frame whole, or the first mark completed), the entry's own last
    // completion tells better: a frame it holds that reads as ahead of that
    // one was left before the stream wrapped past it (after a gap) and goes
    // first; else the one furthest behind it, unless this one is further
    // still. Where this one is half a range or more past it, that frame goes
    // alone: passing to it would make this mark read as older on every
    // entry that completed it already.
    Slot* left = nullptr;
    Slot* behind = nullptr;
    for (Slot& s : e.slots)
      if (RadarMark_IsNewer(s.mark, e.last, m_range))
        left = &s;
      else if (!behind || Ahead(e.last, s.mark) > Ahead(e.last, behind->mark))
        behind = &s;
    if (!left && !RadarMark_IsNewer(mark, e.last, m_range) && Ahead(e.last, mark) > Ahead(e.last, behind->mark))
      return kRefused;
    free = left ? left : behind;
    if (!e.required)
      Free(*free);
    else if (left)
      DropMark(left->mark);
    else if (2 * Ahead(mark, (behind->mark + 1) % m_range) >= m_range)
      DropMark(behind->mark);
    else
      PassTo(behind->mark);
  }
  if (!free) {
    if (Older(gone->mark)) {
      // A frame that reads as older gives way first: only a long gap would
      // have made it go out.
      Free(*gone);
    } else {
      // The entry runs kFrames ahead of its oldest frame, which a frame of
      // the entries behind it would have to match: that one goes, and the
      // frame under way moves past it (of an entry not required, it goes
      // on that entry alone).
      if (!Older(mark) && Key(mark) < Key(gone->mark)) return kRefused;
      if (e.required)
        PassTo(gone->mark);
      else
        Free(*gone);
    }
    free = gone;
  }
  if (dirty) *dirty = free->used;
  m_farHeld |= Older(mark);
  free->mark = mark;
  free->order = order;
  free->used = true;
  free->sequence = e.last == kNone ? kFirstOfEntry : Ahead(mark, e.last) == 1 ? kFollowsPrevious : kAfterGap;
  e.last = mark;
  m_changed = true;
  // The first mark completed may be a part left of a frame whose rest was
  // lost: the first frame whole sorts the ones after it better.
  if (m_lastOut == kNone && !m_wholeReferenced && RequiredFor(e, mark) && CompleteFor(mark)) ReferenceFrom(mark);
  return static_cast<int>(free - e.slots);
}

CRadarFrameWindow::eSequence CRadarFrameWindow::HeldSequence(size_t entry, int mark) const {
  const int slot = SlotOf(entry, mark);
  return slot == kNone ? kFirstOfEntry : m_entries[entry].slots[slot].sequence;
}

void CRadarFrameWindow::Drop(size_t entry, int mark) {
  if (mark == kNone) return;
  for (Slot& s : m_entries[entry].slots)
    if (s.mark == mark) Free(s);
}

void CRadarFrameWindow::DropEntry(size_t entry) {
  for (Slot& s : m_entries[entry].slots) Free(s);
}

void CRadarFrameWindow::ForgetTakenFrom(int mark) {
  if (m_lastOut == kNone || mark == kNone) return;
  // A stream that goes back further than the frames a window holds went
  // back on a damaged counter of its own.
  const int back = Ahead(m_lastOut, mark);
  if (back >= kFrames || 2 * back >= m_range) return;
  m_lastOut = (mark + m_range - 1) % m_range;
  m_reference = mark;
  m_changed = true;
}

void CRadarFrameWindow::ReferenceFrom(int mark) {
  m_reference = Ahead(mark, m_range / 2 - 1);
  m_referenced = m_wholeReferenced = true;
}

void CRadarFrameWindow::PassTo(int mark) {
  m_lastOut = mark;
  m_reference = (mark + 1) % m_range;
  m_referenced = true;
  for (Entry& e : m_entries)
    for (Slot& s : e.slots)
      if (s.mark != kNone && Older(s.mark)) Free(s);
  m_changed = true;
}

bool CRadarFrameWindow::CompleteFor(int mark) const {
  for (const Entry& e : m_entries) {
    if (!RequiredFor(e, mark)) continue;
    bool holds = false;
    for (const Slot& s : e.slots) holds |= s.mark == mark;
    if (!holds) return false;
  }
  return true;
}

bool CRadarFrameWindow::Whole(int mark) const {
  if (mark < 0 || mark >= m_range) return false;
  bool any = false;
  for (const Entry& e : m_entries) any |= RequiredFor(e, mark);
  return any && CompleteFor(mark);
}

bool CRadarFrameWindow::UnderWayPassed() const {
  const int underWay = m_reference;
  if (CompleteFor(underWay)) return false;
  bool any = false;
  for (const Entry& e : m_entries) {
    if (!RequiredFor(e, underWay)) continue;
    bool newer = false;
    for (const Slot& s : e.slots) newer |= s.mark != kNone && s.mark != underWay && 2 * Key(s.mark) < m_range;
    if (!newer) return false;
    any = true;
  }
  return any;
}

bool CRadarFrameWindow::Ready(int* mark) {
  if (!m_changed) return false;
  m_changed = false;
  if (m_requiredCount == 0) {
    *mark = kNone;
    return true;
  }
  // Frames every entry has passed go, so that the marks that come next
  // never read as older than a frame that cannot complete.
  for (int n = 0; m_lastOut != kNone && n < m_range && UnderWayPassed(); ++n) PassTo(m_reference);
  if (m_firstDirty) FindFirstRequired();
  // A frame that reads as older, held by every entry it needs, comes after
  // a long gap: the window goes on from it.
  const int gap = LongGapFrame();
  if (gap != kNone) PassTo((gap + m_range - 1) % m_range);
  // A frame every required entry holds is held by the first one of its group.
  int best = kNone;
  for (size_t first : m_firstRequired) {
    const Entry& e = m_entries[first];
    for (const Slot& s : e.slots) {
      const int c = s.mark;
      if (c == kNone || Older(c) || (best != kNone && Key(c) >= Key(best)) || !RequiredFor(e, c)) continue;
      if (CompleteFor(c)) best = c;
    }
  }
  if (best == kNone) return false;
  if (m_lastOut == kNone && !m_wholeReferenced) ReferenceFrom(best);
  *mark = best;
  return true;
}

void CRadarFrameWindow::Taken(int mark) {
  if (mark != kNone) {
    for (Entry& e : m_entries)
      for (Slot& s : e.slots)
        if (s.mark == mark) {
          s.used = false;
          Free(s);
        }
    // What reads older than the next frame goes; a newer frame may be
    // complete too.
    PassTo(mark);
  } else {
    // Nothing required: the frame is one of no parts, and what the entries
    // hold goes.
    for (Entry& e : m_entries)
      for (Slot& s : e.slots) Free(s);
    m_changed = false;
  }
}
