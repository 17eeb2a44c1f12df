// When a frame that a chip filter collects from several entries (the
// receive channels of each transmit row, or the receive channels alone)
// is complete.
//
// An entry completes its frames one after the other, each with a mark: the
// packets' frame counter, wrapping at a range, or a frame number the
// filter counts itself. The frame goes out when every required entry
// completed one mark. The frame under way is the newest mark that two
// required entries completed or hold (with one required entry, its mark):
// a completion older than that belongs to a frame some entry lost a packet
// of, and is dropped, so a frame never mixes two radar frames and a lost
// packet costs only its frame. A newer mark of one entry alone waits and
// drops nothing: its counter may be a damaged one.
//
// An entry that completes another frame while its last completion still
// waits for the others keeps the new one held (its data stays where the
// filter filled it) until the one it waits behind goes out or is dropped.
// A completion may carry where its packet was sent in its frame (its
// order), for the filters' rules on packets that come out of order.
//
// Threads: used by the one thread that pushes into the filter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CRadarFrameCompletion {
public:
  static constexpr int kNone = -1;

  // entries entries, none required, none completed; marks 0..range-1.
  void Start(size_t entries, int range);
  // Frees the tables.
  void Release();

  size_t Size() const { return m_entries.size(); }
  int Range() const { return m_range; }
  void SetRange(int range) { m_range = range > 0 ? range : 1; }
  void SetRequired(size_t entry, bool required);
  bool Required(size_t entry) const { return m_entries[entry].required; }

  // The mark an entry waits with (kNone: none), and its packet's order.
  int Mark(size_t entry) const { return m_entries[entry].mark; }
  int64_t Order(size_t entry) const { return m_entries[entry].order; }
  // The mark of the completion it holds, kNone for none.
  int HeldMark(size_t entry) const { return m_entries[entry].held; }

  // Whether mark a is newer than b: ahead of it by less than half the range.
  bool IsNewer(int a, int b) const;

  // An entry completes a frame with mark. kTaken: it waits with that mark
  // (the filter moves the frame's data to where frames are taken from).
  // kHeld: it still waits with another mark; the new one is held.
  enum eTake { kTaken, kHeld };
  eTake Complete(size_t entry, int mark, int64_t order = -1);
  // Sets an entry's mark without the hold; kNone drops its completion.
  void Set(size_t entry, int mark);
  // Drops every completion and hold of mark.
  void DropMark(int mark) {
    DropMarkIf(mark, [](int64_t) { return true; });
  }
  // Drops an entry's completion and hold of mark.
  void DropEntry(size_t entry, int mark);
  // Drops the completions and holds of mark whose order inDoubt(order) names.
  template <class InDoubt>
  void DropMarkIf(int mark, InDoubt&& inDoubt);
  // An entry begins the frame of mark: while it waits with a frame two or
  // more before that, no other entry can complete the waiting one with it
  // (it is less than a frame ahead of the others only while it waits with
  // the frame just before), so that frame is dropped on every entry. With
  // marks that wrap an old completion could otherwise read as newer.
  void DropLeftBehind(size_t entry, int mark);

  // Whether any entry holds a completion.
  bool AnyHeld() const { return m_heldCount > 0; }
  // Gives up an entry's waiting completion for the one it holds, if any:
  // moved(entry) lets the filter move the held data in first.
  template <class Moved>
  bool TakeHeld(size_t entry, Moved&& moved);
  // Every held completion whose entry waits with nothing takes its place
  // (moved(entry) first); returns whether any did.
  template <class Moved>
  bool ReleaseHeld(Moved&& moved);

  // Whether the entry went out last in the frame of mark: another completion
  // of it is a packet that is not what it says (a frame goes out once).
  bool WentOut(size_t entry, int mark) const { return mark != kNone && m_entries[entry].taken == mark; }
  // The stream went back to the frame of mark: frames newer than that which
  // went out may have gone out under a damaged counter, and theirs may come
  // again.
  void ForgetTakenAfter(int mark);

  // Whether a completion came, went or was released since the last test:
  // otherwise a test would answer as the last one did.
  bool Changed() const { return m_changed; }
  // Tests the frame. Completions older than the frame under way (one that
  // every required entry completed, else the newest that two entries
  // completed or hold) are dropped. When every required entry completed
  // one mark (always, with none required), every entry's completion is
  // forgotten and the answer is true: the filter takes the frame.
  bool TakeFrame();

private:
  struct Entry {
    int mark = kNone;
    int held = kNone;
    int64_t order = -1;
    int64_t heldOrder = -1;
    int taken = kNone;  // the mark it went out with last
    bool required = false;
  };
  struct Tally {
    int mark;
    int count;
  };

  // The mark every required entry completed, kNone when they differ.
  int CompletedByAll() const;
  // The frame under way, kNone when no mark has enough entries.
  int FrameUnderWay();
  void Count(int mark);
  void MoveHeld(Entry& e);

  std::vector<Entry> m_entries;
  std::vector<Tally> m_tally;  // scratch of FrameUnderWay
  int m_range = 16;
  int m_requiredCount = 0;
  int m_heldCount = 0;
  bool m_changed = true;
};

template <class InDoubt>
void CRadarFrameCompletion::DropMarkIf(int mark, InDoubt&& inDoubt) {
  if (mark == kNone) return;
  for (Entry& e : m_entries) {
    if (e.mark == mark && inDoubt(e.order)) {
      e.mark = kNone;
      e.order = -1;
      m_changed = true;
    }
    if (e.held == mark && inDoubt(e.heldOrder)) {
      e.held = kNone;
      --m_heldCount;
      m_changed = true;
    }
  }
}

template <class Moved>
bool CRadarFrameCompletion::TakeHeld(size_t entry, Moved&& moved) {
  Entry& e = m_entries[entry];
  if (e.held == kNone) return false;
  moved(entry);
  MoveHeld(e);
  return true;
}

template <class Moved>
bool CRadarFrameCompletion::ReleaseHeld(Moved&& moved) {
  bool released = false;
  for (size_t i = 0; m_heldCount > 0 && i < m_entries.size(); ++i)
    if (m_entries[i].held != kNone && m_entries[i].mark == kNone) released |= TakeHeld(i, moved);
  return released;
}
