// What the board's send order tells about damaged frame counters.
//
// A frame counter (or a map's completion mark) is not covered by its
// packet's checksum: one flipped bit makes a packet of one frame read as
// another's, and a filter that believed it would pair two radar frames.
// Where packets are parsed in the order they were sent (one serial,
// network or file stream, or the MCU wrapper's per-channel streams, whose
// items are parsed as they arrive), the board's order shows such packets.
// A board sends frame after frame; inside a frame the entries (a transmit
// row's receive channel) begin their frames with each row's channels in
// channel order and each channel's rows in row order, whether it sends
// chirp by chirp or channel by channel. So:
//  - the stream's frame counter never goes back: a packet older than the
//    newest the stream showed means that the packets that began that newest
//    frame (or any frame between) read as a later frame's, or this one as
//    an earlier's: the frames they began are in doubt;
//  - an entry begins a frame after the entries before it: one later in
//    the order that began the frame already read a later frame's counter;
//  - an entry with one packet per frame begins each frame once: a second
//    begin of the frame it began last is a repeat or a damaged counter or
//    channel field.
// Where a board may send its channels in an order of its own, that order
// is still the same frame after frame: an entry that began a frame before
// another channel's entry did, though in the last frame both began it
// began after it, read a later frame's counter (or the other an earlier
// one's). A channel's rows go in the order of their chirps: where they
// began tells nothing of the board's order (and, read from damaged chirp
// indices, would turn it).
//
// Threads: used by the one thread that pushes into the filter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

class CRadarSendOrder {
public:
  static constexpr int kNone = -1;

  // rows x channels entries, nothing seen; marks 0..range-1.
  void Start(int rows, int channels, int range);
  void Release();

  // A packet of the stream with mark: the newest mark the stream showed
  // when this one is older (the frame that mark began is in doubt), else
  // kNone. The stream goes on from this packet's mark.
  int Seen(int mark);
  // The same, where the frames in doubt are dropped: every entry that
  // began that newest frame or one between it and mark is handed to
  // inDoubt(row, channel, frame it began) and forgotten, and the answer is
  // true.
  template <class InDoubt>
  bool Seen(int mark, InDoubt&& inDoubt);
  // Entry (row, channel) begins the frame of mark: every entry later in the
  // order that began it already is handed to inDoubt(row, channel) and
  // forgotten (nothing is, with nullptr: where the order is not kept). False
  // when the entry began that frame last itself.
  template <class InDoubt>
  bool Begin(int row, int channel, int mark, InDoubt&& inDoubt);
  // Every entry that began the frame of mark: inDoubt(row, channel), forgotten.
  template <class InDoubt>
  void ForgetFrame(int mark, InDoubt&& inDoubt);
  // The entry starts again: what it began is forgotten.
  void Forget(int row, int channel) { Begun(row, channel) = kNone; }
  // Entry (row, channel) begins the frame of mark, in an order of the
  // board's own: every entry of another channel that began that frame
  // already though it began the last frame both began after this one is
  // handed to inDoubt(row, channel), and its begin forgotten.
  template <class InDoubt>
  void BeginInKeptOrder(int row, int channel, int mark, InDoubt&& inDoubt);
  // The entry's frame of mark showed damage: where it began tells nothing
  // of the board's order.
  void ForgetKeptBegin(int row, int channel, int mark);
  // The same for every entry's begin of the frame of mark.
  void ForgetKeptFrame(int mark);
  // The entry completed its frame of mark in sequence: where it began
  // tells the board's order to the frames after it (a begin of a frame
  // that never completed may have been read from a damaged chirp index).
  void ConfirmKeptBegin(int row, int channel, int mark);

private:
  // Whether began lies after mark, up to newest.
  bool Between(int began, int mark, int newest) const;
  int& Begun(int row, int channel) { return m_begun[static_cast<size_t>(row * m_channels + channel)]; }
  // The last frames an entry began, newest first, and when (in begins of
  // the stream).
  static constexpr int kKept = 4;
  struct Kept {
    int mark[kKept] = {kNone, kNone, kNone, kNone};
    int64_t at[kKept] = {};
    bool confirmed[kKept] = {};
  };
  // When both entries began the newest frame they both began but mark; 0s
  // when they share none.
  static void LastShared(const Kept& a, const Kept& b, int mark, int64_t* atA, int64_t* atB);

  int m_rows = 0;
  int m_channels = 0;
  int m_range = 16;
  int m_newest = kNone;      // the stream's newest mark
  std::vector<int> m_begun;  // [row][channel]: the frame it began last
  std::vector<Kept> m_kept;  // [row][channel], BeginInKeptOrder
  int64_t m_begins = 0;
};

template <class InDoubt>
void CRadarSendOrder::BeginInKeptOrder(int row, int channel, int mark, InDoubt&& inDoubt) {
  if (row < 0 || row >= m_rows || channel < 0 || channel >= m_channels) return;
  Kept& y = m_kept[static_cast<size_t>(row * m_channels + channel)];
  if (y.mark[0] == mark) return;
  for (int k = kKept - 1; k > 0; --k) {
    y.mark[k] = y.mark[k - 1];
    y.at[k] = y.at[k - 1];
    y.confirmed[k] = y.confirmed[k - 1];
  }
  y.mark[0] = mark;
  y.at[0] = ++m_begins;
  y.confirmed[0] = false;
  for (size_t i = 0; i < m_kept.size(); ++i) {
    Kept& z = m_kept[i];
    if (static_cast<int>(i) % m_channels == channel || z.mark[0] != mark) continue;
    int64_t atY = 0;
    int64_t atZ = 0;
    LastShared(y, z, mark, &atY, &atZ);
    if (atY == 0 || atY > atZ) continue;
    z.mark[0] = kNone;
    inDoubt(static_cast<int>(i) / m_channels, static_cast<int>(i) % m_channels);
  }
}

template <class InDoubt>
bool CRadarSendOrder::Begin(int row, int channel, int mark, InDoubt&& inDoubt) {
  if (row < 0 || row >= m_rows || channel < 0 || channel >= m_channels) return true;
  if constexpr (!std::is_null_pointer_v<std::remove_cvref_t<InDoubt>>) {
    for (int y = channel + 1; y < m_channels; ++y)
      if (Begun(row, y) == mark) {
        Begun(row, y) = kNone;
        inDoubt(row, y);
      }
    for (int r = row + 1; r < m_rows; ++r)
      if (Begun(r, channel) == mark) {
        Begun(r, channel) = kNone;
        inDoubt(r, channel);
      }
  }
  const bool first = Begun(row, channel) != mark;
  Begun(row, channel) = mark;
  return first;
}

template <class InDoubt>
bool CRadarSendOrder::Seen(int mark, InDoubt&& inDoubt) {
  const int newest = Seen(mark);
  if (newest == kNone) return false;
  for (int r = 0; r < m_rows; ++r)
    for (int x = 0; x < m_channels; ++x)
      if (const int began = Begun(r, x); began != kNone && Between(began, mark, newest)) {
        Begun(r, x) = kNone;
        inDoubt(r, x, began);
      }
  return true;
}

template <class InDoubt>
void CRadarSendOrder::ForgetFrame(int mark, InDoubt&& inDoubt) {
  for (int r = 0; r < m_rows; ++r)
    for (int x = 0; x < m_channels; ++x)
      if (Begun(r, x) == mark) {
        Begun(r, x) = kNone;
        inDoubt(r, x);
      }
}
