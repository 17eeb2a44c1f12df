// Frames gathered in a window per entry.
//
// A chip filter puts a frame together from entries (the receive channels of
// each transmit row, or the receive channels alone), each completing its
// part of frame after frame with a mark: the packets' frame counter or
// completion mark, wrapping at a range, or a frame number the filter counts
// itself. As a reordering buffer tells packets by sequence number, every
// entry keeps up to kFrames completed frames, each in a slot of its own
// (where the filter keeps that part's data), keyed by mark:
//  - a frame goes out, in mark order and once, when every entry it requires
//    holds its mark; entries it does not require give their part where they
//    hold that mark;
//  - when a frame goes out, every older mark goes on every entry, and a frame
//    under way that every entry it requires has passed (each holds a newer
//    one) goes: entries complete their frames in order, so it can never
//    complete (it was damaged);
//  - an entry that runs up to kFrames - 1 frames ahead of the others keeps
//    its frames until they catch up; beyond that its oldest goes, and with it
//    that frame on every entry, so frames come out again within kFrames
//    frames of any damage that leaves marks readable. (An entry that stays
//    further off, a lane that lost or gained more than that many frames of
//    bytes for good, meets no frame of the others.)
// Marks are ordered from the frame under way (the one after the last frame
// out): less than half the range ahead of it is newer; the rest (exactly
// half too) reads as older. A completion of one of the kFrames marks just
// before the frame under way is refused: its frame went out or was passed.
// One further back is held, behind the frames ahead: it never goes out
// before them, and goes when a frame goes out or a completion at or just
// before the frame under way shows the stream still there; only where every
// entry the frame needs holds it has the stream moved on by more than half
// the range (a long gap), and the window goes on from that frame (one
// damaged counter among others moves nothing). A completion without a mark is refused.
// Where an entry completes a mark it holds already, the filter decides
// (kHoldsAlready).
//
// A frame may require its own entries: where a frame's mark picks the
// transmit row (WaveCombineMode 2), entries carry the group (row) they
// belong to and each mark the group it requires; the other entries' parts
// go out empty.
//
// Every table is made at Start; nothing is allocated while frames go by.
//
// Threads: used by the one thread that pushes into the filter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Whether mark a is newer than b, marks wrapping at range: a is ahead of b
// by less than half the range (exactly half reads as older).
inline bool RadarMark_IsNewer(int a, int b, int range) {
  const int ahead = ((a - b) % range + range) % range;
  return ahead > 0 && 2 * ahead < range;
}

class CRadarFrameWindow {
public:
  // Frames one entry keeps: the frame under way and up to three ahead.
  static constexpr int kFrames = 4;
  static constexpr int kNone = -1;

  // entries entries, none required, all in group 0, nothing held; marks
  // 0..range-1.
  void Start(size_t entries, int range);
  // Frees the tables.
  void Release();

  size_t Size() const { return m_entries.size(); }
  int Range() const { return m_range; }
  // Sets the range before the first completion (groups of marks after it).
  void SetRange(int range) { m_range = range > 0 ? range : 1; }
  void SetRequired(size_t entry, bool required);
  bool Required(size_t entry) const { return m_entries[entry].required; }
  // Marks that several frames in a row may carry (LowPowerLevel 4): no
  // completion is refused as older, the filter tells the frames apart.
  void SetMarksRepeat(bool repeat) { m_marksRepeat = repeat; }
  bool MarksRepeat() const { return m_marksRepeat; }
  // Groups: entry belongs to group; a frame of mark requires only the
  // required entries of groupOfMark(mark). Without groups every frame
  // requires every required entry.
  void SetGroup(size_t entry, int group);
  template <class GroupOf>
  void SetMarkGroups(GroupOf&& groupOfMark);
  // The group a mark requires from now on (after SetMarkGroups).
  void SetMarkGroup(int mark, int group) {
    if (mark >= 0 && static_cast<size_t>(mark) < m_groupOfMark.size() && m_groupOfMark[static_cast<size_t>(mark)] != group) {
      m_groupOfMark[static_cast<size_t>(mark)] = group;
      m_changed = true;
    }
  }

  // Whether mark a is newer than b: ahead of it by less than half the range.
  bool IsNewer(int a, int b) const { return RadarMark_IsNewer(a, b, m_range); }

  // What Complete answers besides a slot.
  enum : int {
    kRefused = -1,       // no mark, or its frame went out or was passed
    kHoldsAlready = -2,  // the entry holds that mark: nothing changed
  };
  // Entry completes the frame of mark. Returns the slot (0..kFrames-1) that
  // now holds it, where the filter keeps the data; *dirty (when not null)
  // tells whether the slot's data before was dropped rather than taken out
  // (to be cleared before it is filled again). order: where its packet was
  // sent, for DropMarkIf (-1: unknown). A full entry gives up a frame that
  // reads as older, or else its oldest (a required entry: that frame on
  // every entry).
  int Complete(size_t entry, int mark, int64_t order = -1, bool* dirty = nullptr);

  // How the completion an entry holds of mark came: as its first, right
  // after its completion of the frame before, or after a gap (a frame it
  // skipped). A completion that followed the frame before stands against a
  // second one of its mark (a repeat, or a counter read as the previous
  // frame's); one that came after a gap may be a counter read as a later
  // frame's, which the second one's own frame shows.
  enum eSequence { kFirstOfEntry, kFollowsPrevious, kAfterGap };
  eSequence HeldSequence(size_t entry, int mark) const;

  // The slot an entry holds mark in, kNone when it does not.
  int SlotOf(size_t entry, int mark) const;
  bool Holds(size_t entry, int mark) const { return SlotOf(entry, mark) != kNone; }
  // Whether every slot of an entry holds a frame: its next completion
  // gives up its oldest.
  bool Full(size_t entry) const {
    for (const Slot& s : m_entries[entry].slots)
      if (s.mark == kNone) return false;
    return true;
  }
  int64_t Order(size_t entry, int slot) const { return m_entries[entry].slots[slot].order; }
  // The marks an entry holds (kNone for a free slot).
  int MarkAt(size_t entry, int slot) const { return m_entries[entry].slots[slot].mark; }

  // Drops an entry's frame of mark.
  void Drop(size_t entry, int mark);
  // Drops the frame of mark on every entry.
  void DropMark(int mark) {
    DropMarkIf(mark, [](int64_t) { return true; });
  }
  // Drops the parts of the frame of mark whose order inDoubt(order) names.
  template <class InDoubt>
  void DropMarkIf(int mark, InDoubt&& inDoubt);
  // Drops everything an entry holds.
  void DropEntry(size_t entry);

  // The stream went back to the frame of mark: that frame and the ones
  // after it that went out may have gone out under damaged marks, and
  // theirs may come again (where it went back less than kFrames frames:
  // further back, the mark it went back to is the damaged one).
  void ForgetTakenFrom(int mark);
  // The mark of the last frame out (kNone before the first).
  int LastOut() const { return m_lastOut; }
  // Whether a completion of mark would be refused: its frame went out or
  // was passed.
  bool ReadsOlder(int mark) const { return mark == kNone || Stale(mark); }
  // Whether mark reads as older than the frame under way, however far.
  bool ReadsBehind(int mark) const { return mark == kNone || Older(mark); }

  // Whether every entry the frame of mark requires holds it, one at least.
  bool Whole(int mark) const;
  // Whether a completion came, went or was dropped since the last test:
  // otherwise a test would answer as the last one did.
  bool Changed() const { return m_changed; }
  // The frame to go out next: true with *mark the oldest mark that every
  // entry it requires holds (kNone, every time something changed, when no
  // entry is required). The filter takes the parts (SlotOf), then Taken.
  bool Ready(int* mark);
  // The frame of mark went out (the filter took its parts' data): every
  // slot holding it is free, and every older mark goes.
  void Taken(int mark);

private:
  struct Slot {
    int mark = kNone;
    int64_t order = -1;
    eSequence sequence = kFirstOfEntry;
    bool used = false;  // holds data that was not taken out
  };
  struct Entry {
    Slot slots[kFrames];
    int group = 0;
    int last = kNone;  // the mark of its last completion stored
    bool required = false;
  };

  int Ahead(int a, int b) const { return ((a - b) % m_range + m_range) % m_range; }
  // Where a mark sorts from the frame under way (before the first frame
  // out: from half a range before the first frame whole, or, until one
  // is, the first mark completed).
  int Key(int mark) const { return Ahead(mark, m_reference); }
  // Whether mark reads as older than the frame under way (half a range
  // ahead of it and more); nothing does before the first frame out.
  bool Older(int mark) const { return !m_marksRepeat && m_lastOut != kNone && 2 * Key(mark) >= m_range; }
  // Whether mark is one of the kFrames before the frame under way.
  bool Stale(int mark) const { return !m_marksRepeat && m_lastOut != kNone && Key(mark) >= m_range - kFrames; }
  bool RequiredFor(const Entry& e, int mark) const {
    return e.required && (m_groupOfMark.empty() || e.group == m_groupOfMark[static_cast<size_t>(mark)]);
  }
  bool CompleteFor(int mark) const;
  // Before the first frame out: marks up to half a range before mark sort
  // before it.
  void ReferenceFrom(int mark);
  // Moves the frame under way to the one after mark: what reads as older goes.
  void PassTo(int mark);
  // Whether every entry the frame under way requires holds a newer frame
  // while that one is not complete: its frame was damaged.
  bool UnderWayPassed() const;
  void FindFirstRequired();
  // A frame that reads as older and that every entry it needs holds: the
  // stream moved on by a long gap. kNone when there is none.
  int LongGapFrame() const;
  void Free(Slot& s);

  std::vector<Entry> m_entries;
  std::vector<int> m_groupOfMark;  // [range], empty without groups
  // Per group the first required entry: every frame it requires holds
  // the mark, so its slots name the candidates. Sized at Start.
  std::vector<size_t> m_firstRequired;
  bool m_firstDirty = true;
  int m_range = 16;
  int m_lastOut = kNone;
  int m_reference = 0;      // the frame under way's mark
  bool m_referenced = false;
  bool m_wholeReferenced = false;  // before the first frame out, from the first frame whole
  int m_requiredCount = 0;
  bool m_marksRepeat = false;
  bool m_farHeld = false;   // a slot may hold a frame that reads as older
  bool m_changed = true;
};

template <class GroupOf>
void CRadarFrameWindow::SetMarkGroups(GroupOf&& groupOfMark) {
  m_groupOfMark.assign(static_cast<size_t>(m_range), 0);
  for (int m = 0; m < m_range; ++m) m_groupOfMark[static_cast<size_t>(m)] = groupOfMark(m);
  m_changed = true;
}

template <class InDoubt>
void CRadarFrameWindow::DropMarkIf(int mark, InDoubt&& inDoubt) {
  if (mark == kNone) return;
  for (Entry& e : m_entries)
    for (Slot& s : e.slots)
      if (s.mark == mark && inDoubt(s.order)) Free(s);
}

// Where one part makes a frame and the stream carries other channels'
// packets between its frames (two or more in an interval: one alone may be
// a damaged packet), a packet of another channel damaged to read as that
// part's would go out at once. Such a packet sits where another channel's
// belongs: it does not follow the packet before it in the board's order
// (the same counter, an earlier place in the frame). A frame it completes
// waits for the stream's next packet, which follows it in that order only
// where the completion was the part's: any other drops the completion.
//
// Threads: as CRadarFrameWindow.
class CRadarCompletionHold {
public:
  // range: where counters wrap.
  void Start(bool holds, int range) {
    *this = CRadarCompletionHold{};
    m_holds = holds;
    m_range = std::max(range, 1);
  }
  // A packet of counter taken, at position in its frame's send order,
  // before its completion; true where it shows the completion held (*entry,
  // *mark) was not that part's. The frame's next part confirms it, and so
  // does the next frame's where the completion's counter itself followed
  // the packet's before: one read from another part's damaged packet is
  // followed by a part of the frame before or by that counter's own.
  bool PacketTaken(int counter, int position, size_t* entry, int* mark) {
    ++m_packetsTaken;
    m_before = m_last;
    m_last = {counter, position};
    const bool runsOn =
        m_held.counter == (m_heldAfter.counter + 1) % m_range && counter == (m_held.counter + 1) % m_range;
    const bool waited = Waits(m_packetsTaken - 1);
    m_confirmed = waited && ((counter == m_held.counter && position > m_held.position) || runsOn);
    if (!waited || m_confirmed) return false;
    *entry = m_heldEntry;
    *mark = m_heldMark;
    return true;
  }
  // A packet of a channel no frame waits for.
  void OtherChannelsPacket() { ++m_othersSent; }
  // The packet taken last completed the required entry's frame of mark.
  void Completed(size_t entry, int mark) {
    if (!m_holds) return;
    const bool inOrder = m_before.counter == m_last.counter && m_before.position < m_last.position;
    m_holding = (m_othersSent >= 2 || m_othersBefore >= 2) && !inOrder;
    m_othersBefore = m_othersSent;
    m_othersSent = 0;
    m_heldAt = m_packetsTaken;
    m_held = m_last;
    m_heldAfter = m_before;
    m_heldEntry = entry;
    m_heldMark = mark;
  }
  // Whether frames wait for the stream's next packet.
  bool Waits() const { return Waits(m_packetsTaken); }
  // Whether the last packet taken confirmed the completion held: its frame
  // may go out before that packet's own completion holds the next.
  bool Confirmed() const { return m_confirmed; }

private:
  struct Place {
    int counter = -1;
    int position = 0;
  };
  bool Waits(uint64_t taken) const { return m_holding && m_heldAt == taken; }

  bool m_holds = false;
  int m_range = 16;
  bool m_holding = false;  // the completion held did not follow in order
  bool m_confirmed = false;
  int m_othersSent = 0;    // other channels' packets since the last completion
  int m_othersBefore = 0;  // between the two completions before
  uint64_t m_packetsTaken = 0;
  Place m_last;    // the packet taken last
  Place m_before;  // the one before it
  uint64_t m_heldAt = ~uint64_t{0};
  Place m_held;
  Place m_heldAfter;  // the packet before the one held
  size_t m_heldEntry = 0;
  int m_heldMark = -1;
};
