// The layer shared by the chip data filters that collect chirp packets
// into frames (Garnet, Quartz B, Onyx V, Quartz C).
//
// A run keeps, per transmit row and lane (lane 2x the I and 2x + 1 the Q
// values of receive channel x), a fill buffer sized for the whole frame,
// and per transmit row and receive channel (an entry) a window of
// completed frames (RadarFrameWindow.h): a filter writes each packet into
// the fill buffers; when a receive channel of a transmit row has its last
// row, its two buffers move into a slot of the entry's window under the
// frame's mark (the packets' frame counter, or a frame number the filter
// counts). After every pass of the separator each frame that every entry
// it requires holds goes out, in mark order: one item per transmit row
// and lane, carrying the slot's buffers (a new zeroed one takes their
// place), zeros for an entry that does not hold the frame.
//
// Threads: as the chip data filters; frames go out on the filter's own
// "<name>_Write" thread.
#pragma once

#include "commora/DbgOutput.h"
#include "procyra/pipeline/RadarChipDataFilter.h"
#include "procyra/pipeline/RadarFrameWindow.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

class CRadarChirpDataFilter : public CRadarChipDataFilter {
public:
  ~CRadarChirpDataFilter() override;

  // Frees the previous run, opens the message gates, clears the busy
  // flag and the frame counter, then lets the derived filter read the
  // record; runnable when it could.
  void OnStart() final;
  // Frees the run state.
  void OnStop() override;
  // Runs the derived filter's packet parser on one lane's cache.
  int OnChannelData(int port, int channel, int lane, int index, int* consumed, CBaseBuffer* cache,
                    int reserved) final;
  // End of a separator pass: emits the frame when it is complete; 1 then
  // (also when a listener skipped it).
  int OnChannelDataEnd(int reserved) final;
  // Finds the derived filter's next packet in one lane's cache without
  // taking it, where it can (the separator then takes interleaved lanes'
  // packets in stream order).
  int FindChannelPacket(int port, int channel, int lane, int index, int* consumed, CBaseBuffer* cache) final;

  // Frames completed since the last start (emitted or skipped).
  uint64_t GetFrameCounter() const { return m_frameCounter; }

protected:
  CRadarChirpDataFilter();

  // Message groups: each is written at most once per 1000 ms.
  enum LogGroup {
    kGroupIndex = 0,    // an index from a packet or the record out of range
    kGroupFraming = 1,  // head, tail, tail counter, channel tag
    kGroupFrame = 2,    // frame counter jumps
    kGroupCounter = 3,  // chirp counter or receive channel out of range or sequence
    kGroupCount = 4,    // sample count
    kGroupCrc = 5,      // checksum
    kLogGroups = 6
  };
  static constexpr int kMaxTx = 16;
  // The packets' frame counters have 4 bits.
  static constexpr int kFrameCounterRange = 16;

  bool AllowLog(int group) { return m_log[group].Allow(); }

  // Reads the record, sizes the run state and sets up the separator.
  // False (after the refusal line) for a record that cannot be run.
  virtual bool StartRun(const tagRADARPARAMETER& p) = 0;
  // Frees the separator, the tables and both buffer sets; derived filters
  // free their own tables and call this.
  virtual void ReleaseRunState();
  // The chip layout and the options every chirp filter reads: chip count
  // (1..4), TX count (front-end channels or chips x TX per chip, 1..16),
  // receive channels, lanes, data type, replay flag, source type, receive
  // remapping, background removal. False (after the refusal line) for a
  // record that cannot be run.
  bool ReadChipLayout(const tagRADARPARAMETER& p);
  // Sizes the fill buffers and the windows' slots for rows x samples
  // values per lane, the window (nothing required yet; marks 0 ..
  // m_markRange - 1) and, with background removal, samples values per row
  // and lane. False (after the refusal line) when they would be too large.
  bool AllocateFrames(int rows, int samples);

  // The receive channel after remapping, or -1 (logged) when the record
  // names one beyond the receive channels.
  int RemapRx(int rx) { return RemapChannel(rx, 0, m_rxTotal, m_log[kGroupIndex]); }
  // The same without a line.
  int MappedRx(int rx) const { return RemappedChannel(rx, 0, m_rxTotal); }

  // The values of a fill buffer; null when its allocation failed.
  int16_t* FillLane(int row, int lane) {
    CBaseBuffer* buffer = m_fill[static_cast<size_t>(row * m_lanes + lane)];
    return buffer->GetBufferSize() < m_frameValues * 2 ? nullptr : reinterpret_cast<int16_t*>(buffer->GetBuffer());
  }
  // The running background of a row and lane (with background removal).
  int16_t* BackgroundLane(int row, int lane) {
    return m_background.data() + (static_cast<size_t>(row) * m_lanes + lane) * m_backgroundValues;
  }
  // Moves both fill lanes of receive channel rx of a row into the entry's
  // window under mark. An entry that holds mark already keeps the part
  // that followed its frame before (a repeat, or a counter read as the
  // previous frame's, comes second); any other gives way (a counter read
  // as a later frame's comes first, after a gap or as the entry's first).
  // With marks that repeat, the second replaces the first. order: where the completing packet was sent, for
  // DropFrameIf; -1 when unknown. False when nothing was stored.
  bool CompleteChannel(int row, int rx, int mark, int64_t order = -1);
  // Drops the frame of mark on every entry (it cannot complete).
  void DropFrame(int mark) { m_window.DropMark(mark); }
  // Drops the parts of the frame of mark whose order (as given to
  // CompleteChannel) inDoubt(order) names.
  template <class InDoubt>
  void DropFrameIf(int mark, InDoubt&& inDoubt) {
    m_window.DropMarkIf(mark, inDoubt);
  }
  // Drops a channel's part of the frame of mark in a row as in doubt.
  void DropEntryFrame(int row, int rx, int mark) { m_window.Drop(Entry(row, rx), mark); }
  // Whether a channel of a row holds its part of the frame of mark.
  bool HoldsFrame(int row, int rx, int mark) const { return m_window.Holds(Entry(row, rx), mark); }
  // Whether every channel the frame of mark waits for completed it.
  bool FrameComplete(int mark) const { return m_window.Whole(mark); }
  // Whether a completion of mark would be refused: its frame went out or
  // was passed.
  bool FrameGone(int mark) const { return m_window.ReadsOlder(mark); }
  // The stream went back to the frame of mark (see RadarFrameWindow.h).
  // Where it went back further than the frames just out, the frames after
  // that mark that complete in turn take the window back (CompleteChannel).
  void ForgetTakenFrom(int mark) {
    m_window.ForgetTakenFrom(mark);
    m_backTo = mark;
  }
  // Whether the frame waits for a receive channel of a row.
  void SetRequired(int row, int rx, bool required) { m_window.SetRequired(Entry(row, rx), required); }
  bool IsRequired(int row, int rx) const { return m_window.Required(Entry(row, rx)); }
  // The transmit rows a frame waits for of receive channel rx, one bit each.
  uint32_t RequiredRows(int rx) const {
    uint32_t rows = 0;
    for (int k = 0; k < m_txCount; ++k)
      if (IsRequired(k, rx)) rows |= uint32_t{1} << k;
    return rows;
  }
  // Each frame requires one transmit row, the one its packets filled
  // (SetRowOfMark before they complete it); the other rows go out empty.
  void RequireOneRowPerFrame() {
    for (int r = 0; r < m_txCount; ++r)
      for (int x = 0; x < m_rxTotal; ++x) m_window.SetGroup(Entry(r, x), r);
    m_window.SetMarkGroups([](int) { return 0; });
  }
  void SetRowOfMark(int mark, int row) { m_window.SetMarkGroup(mark, row); }
  // Marks that complete frames come every step marks (a wave selected out
  // of several, picked by the counter): the window's frames span kFrames x
  // step marks.
  void SetMarkStep(int step) { m_markStep = step > 0 ? step : 1; }
  // Where the marks wrap, set before the first completion (the frame
  // counter's range unless the filter counts frames itself).
  void SetMarkRange(int range) {
    m_markRange = range;
    m_window.SetRange(range);
  }
  // A completion by one part alone may wait for the stream's next packet
  // (CRadarCompletionHold): HoldsForNextPacket at start; PacketTaken with
  // its counter and receive channel as sent for every packet taken, before
  // its completion; OtherChannelsPacket for one of a channel no frame waits
  // for.
  void HoldsForNextPacket(bool holds) { m_hold.Start(holds, kFrameCounterRange); }
  void PacketTaken(int counter, int rx);
  void OtherChannelsPacket() { m_hold.OtherChannelsPacket(); }
  // Marks that several frames in a row carry: the filter tells them apart.
  void SetMarksRepeat(bool repeat) { m_window.SetMarksRepeat(repeat); }
  // Where the stream shows the board's order only as it goes, a first
  // frame completed last by a part that read an earlier mark and began
  // this frame only after the others had completed it goes out once each
  // of its parts has completed the frames after it, that part last again:
  // until then a channel whose first frames read the counters before or
  // after theirs is a board that sends its channels in another order,
  // begun mid-frame. PartPacket for every packet taken, with the part and
  // its frame's mark.
  void ConfirmsFirstFrame(bool confirms) { m_confirmFirst = confirms; }
  void PartPacket(int row, int rx, int mark) {
    if (!m_confirmFirst) return;
    Part& part = m_parts[Entry(row, rx)];
    ++m_partPackets;
    if (part.earliest == CRadarFrameWindow::kNone || m_window.IsNewer(part.earliest, mark)) part.earliest = mark;
    // A packet of the frame it completed already begins that frame again.
    if (part.mark != mark || part.completed > part.begun) part.begun = m_partPackets;
    part.mark = mark;
  }
  // The first frame while it waits in doubt (kNone otherwise): how its
  // parts were sent tells nothing of the board's order until it goes out.
  int FirstFrameDoubted() const {
    return m_confirmFirst && m_firstInDoubt ? m_firstReady : CRadarFrameWindow::kNone;
  }
  size_t Entry(int row, int rx) const { return static_cast<size_t>(row * m_rxTotal + rx); }
  bool SameChannel(size_t a, size_t b) const {
    return a % static_cast<size_t>(m_rxTotal) == b % static_cast<size_t>(m_rxTotal);
  }

  // The chirp packet parser of the derived filter: at most one packet
  // taken per call (lane: the separator's running lane number).
  virtual void ParseChirpPacket(int lane, CBaseBuffer* cache, int* consumed, int* more) = 0;
  // The derived filter's search for its next whole packet, as the
  // separator's FindChannelPacket; filters without one get their lanes in
  // passes.
  virtual int FindChirpPacket(CBaseBuffer* /*cache*/, int* /*consumed*/) { return PARALLEL_FIND_UNSUPPORTED; }
  // Whether the frames completed wait (the filter cannot yet tell them
  // from frames in doubt); they go out at the first pass after it can.
  virtual bool FramesWait() const { return false; }
  // The scan of a parser over one lane's cache, from *consumed while
  // minLength bytes (the longest packet) are left: a byte other than the
  // head is logged and the scan moves on to the next head byte; at a head
  // byte, examine(packet, &end) returns how far to move (1 past a byte
  // that starts no packet, the packet's length past a taken one) and sets
  // end when the call is over. *more: whether another call may take more.
  template <class Examine>
  void ScanChirpPackets(CBaseBuffer* cache, int minLength, int* consumed, int* more, Examine&& examine);
  // Moves *consumed to the first packet of length bytes that framed(packet)
  // accepts, without taking it; false when the cache holds none.
  template <class Framed>
  bool FindFramedPacket(CBaseBuffer* cache, int length, int* consumed, Framed&& framed);

  // Per-run state: written by OnStart/OnStop, used by the pushing thread.
  CRadarLogGate m_log[kLogGroups];  // one gate per message group
  int m_chipCount = 1;
  int m_chipType = 0;
  int m_txCount = 1;
  int m_rxPerChip = 2;
  int m_rxTotal = 2;
  int m_lanes = 4;
  int m_frameValues = 32 * 64;  // values per lane and frame
  int m_sourceType = 0;
  int m_dataType = 0;
  bool m_rawKind = false;  // io_raw, ds_raw, has_raw
  bool m_bgEnable = false;
  int m_bgCount = 16;
  uint64_t m_frameCounter = 0;
  // Where completion marks wrap (the frame counter's range unless the
  // derived filter counts frames itself).
  int m_markRange = kFrameCounterRange;
  int m_markStep = 1;

private:
  // Emits every frame that is ready.
  int EmitFrame();
  // A channel damaged from the stream's start on shows it only when it
  // reads a mark again or out of the board's order, up to two frames on:
  // the first frame in doubt waits for the two frames after it.
  static constexpr int kConfirmingFrames = 2;
  // Whether each part of the frame of mark completed the frames after it
  // that confirm it, the part in doubt last again (1), another one or in
  // another order (-1: the frame is in doubt), or not yet (0).
  int NextFrameFollows(int mark) const;
  // Whether the part that completed the first frame of mark last may be
  // one a board sends after the others, begun mid-frame.
  bool FirstFrameInDoubt(int mark) const;
  CBaseBuffer*& SlotLane(size_t entry, int slot, int iq) {
    return m_slots[(entry * CRadarFrameWindow::kFrames + static_cast<size_t>(slot)) * 2 + static_cast<size_t>(iq)];
  }

  CRadarCompletionHold m_hold;
  int m_backTo = CRadarFrameWindow::kNone;  // where the stream went back, the window not yet
  bool m_confirmFirst = false;  // no frame out yet, and the first may wait for the next
  struct Part {
    int earliest = CRadarFrameWindow::kNone;  // the earliest mark its packets read
    int mark = CRadarFrameWindow::kNone;      // the frame of its last packet, begun at packet begun
    int64_t begun = 0;
    int64_t completed = 0;  // the packet its last completion came at
    std::array<int64_t, CRadarFrameWindow::kFrames> slotCompleted{};  // the same per slot held
  };
  std::vector<Part> m_parts;  // [TX][RX total], packets counted in m_partPackets
  int64_t m_partPackets = 0;
  size_t m_lastCompleted = 0;                   // the part that completed a frame last
  size_t m_doubtPart = 0;                       // the one that completed the first frame in doubt
  int m_firstReady = CRadarFrameWindow::kNone;  // the first frame all parts completed, and whether in doubt
  bool m_firstInDoubt = false;
  int m_backgroundValues = 0;         // per row and lane
  std::vector<int16_t> m_background;  // [TX][lanes][samples], only with background removal
  CRadarFrameWindow m_window;         // [TX][RX total]
  std::vector<CBaseBuffer*> m_fill;   // [TX][lanes], owned
  std::vector<CBaseBuffer*> m_slots;  // [TX][RX total][window slot][I, Q], owned
};

template <class Examine>
void CRadarChirpDataFilter::ScanChirpPackets(CBaseBuffer* cache, int minLength, int* consumed, int* more,
                                             Examine&& examine) {
  const unsigned char* buf = cache->GetBuffer();
  const int length = cache->GetAvailSize();
  int pos = *consumed < 0 ? 0 : (*consumed > length ? length : *consumed);
  while (pos + minLength <= length) {
    if (buf[pos] != RADAR_PACKET_HEAD) {
      if (AllowLog(kGroupFraming)) DbgOutputA(4, "invalid DATA HEADER\r\n");
      if (!RadarPacket_NextHead(buf, length, minLength, &pos)) break;
      continue;
    }
    bool end = false;
    pos += examine(buf + pos, &end);
    if (end) break;
  }
  *consumed = pos;
  *more = pos + minLength <= length ? 1 : 0;
}

// Stores count samples of a packet's payload (big-endian 16-bit values):
// with outQ pairs (I to outI, Q to outQ), without it single values to
// outI. With bgI (and bgQ for pairs) each value v is replaced by v - avg
// after avg = (avg x (N - 1) + v) / N, N = bgCount. Returns the 16-bit
// wrapping sum of the values as read.
uint16_t RadarChirp_StoreSamples(const unsigned char* src, int count, int16_t* outI, int16_t* outQ, int16_t* bgI,
                                 int16_t* bgQ, int bgCount);

template <class Framed>
bool CRadarChirpDataFilter::FindFramedPacket(CBaseBuffer* cache, int length, int* consumed, Framed&& framed) {
  bool found = false;
  int more = 0;
  // A scan that finds no head stops at the last place a packet could
  // start: that place is looked at too.
  do {
    ScanChirpPackets(cache, length, consumed, &more, [&](const unsigned char* packet, bool* end) {
      if (!framed(packet)) return 1;
      found = *end = true;
      return 0;
    });
  } while (!found && more);
  return found;
}
