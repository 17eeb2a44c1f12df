// The layer shared by the Quartz B, Onyx V and Quartz C chirp filters.
//
// These chips name neither the transmit channel nor the row of a chirp
// packet: a filter takes the chirp's position in the frame (a packet count
// or the chirp index of the header) and derives from it, by the record's
// wave combine mode, the wave of a multi-wave configuration, the transmit
// slot (the enabled transmit channel, mapped to its physical index by a
// walk over the chips' TX bits) and the row. A receive channel's positions
// must advance by one within a frame counter; a new frame counter starts
// a new frame at position 0.
//
// A frame waits for every enabled transmit row and enabled receive channel;
// every row and lane is emitted.
//
// A frame counter is not covered by the packet's checksum. Where packets
// arrive in the board's send order (RadarSendOrder.h), a counter that
// reads as another frame's is found by the packets around it: the channels
// that began the frame in doubt start it again, their completions of it
// dropped. A channel with more packets under one counter than a frame has
// drops its completion of that frame (one of them read a wrong counter)
// where other channels show the order or the frame began in doubt; else
// the surplus came after the frame.
// Where nothing else shows it (one enabled receive channel, or lanes that
// arrive side by side), a channel whose frame began while its last one
// lacked its end (that end may be the packet that began it, read as the
// next frame's) completes it only when its next packet shows a new
// counter; on lanes side by side, also once another channel whose start
// is sound completed the same frame where it did (a channel that began a
// packet early completes a packet before the others). Packets that would
// land outside the frame (a remapped receive channel or a physical
// transmit channel beyond the tables, a row past the buffers) are dropped
// with a line at most once a second.
//
// Threads: as the chirp filter base.
#pragma once

#include "procyra/pipeline/RadarChirpDataFilter.h"
#include "procyra/pipeline/RadarSendOrder.h"

#include <vector>

class CRadarQuartzChirpDataFilter : public CRadarChirpDataFilter {
protected:
  CRadarQuartzChirpDataFilter();

  // The sizes of one wave record.
  struct tagWAVE_ROWS {
    int chirps = 1;
    int samples = 1;
    int startRow = 0;
    int rows = 1;
  };
  // Where a packet's samples go and what its checksum line names.
  struct tagCHIRP_PLACE {
    int tx = 0;        // physical transmit row
    int rx = 0;        // receive channel before remapping
    int startRow = 0;  // g, the wave's first output row
    int row = 0;       // n, counted from the start row
    int rows = 1;      // h, the wave's output rows
    int wave = 0;
    int fc = 0;        // the tail's frame counter
    int chipBits = 0;  // the tail's chip bits
    int counter = 0;   // the header's chirp counter
    int index = 0;     // the chirp's position
  };

  void ReleaseRunState() override;
  // After ReadChipLayout: WaveCount (1..4, refused otherwise), the waves'
  // sizes, combine mode, enabled TX, the TX walk, TX and RX bits (RX bits
  // all defaultRxBits when no receive channel is enabled), the channels a
  // frame waits for and the counter check tables. False after the refusal
  // line.
  bool ReadWaveLayout(const tagRADARPARAMETER& p, int defaultRxBits);

  // Whether a packet kind (0, 1 raw, 2 range FFT, 3 2-D data) belongs to
  // the record's data type.
  bool AcceptsPacketKind(int kind) const;
  // Whether a frame waits for receive channel rx (after remapping) in some row.
  bool IsRequiredAnywhere(int rx) const {
    for (int r = 0; r < m_txCount && rx >= 0; ++r)
      if (IsRequired(r, rx)) return true;
    return false;
  }
  // Logs and returns false for a receive channel beyond the tables.
  bool CheckRxIndex(int rx);

  // Rows are divided by this: the enabled TX (scaled by the caller's
  // factor) and, with one wave selected out of several, the wave count.
  int Divisor(int selectedWave, int txFactor) const;
  // The start row and row count of a wave under a divisor.
  void RowRange(const tagWAVE_ROWS& wave, int divisor, int* start, int* count) const;
  // The wave of a position (frames: the receive channel's frame count,
  // used in mode 3); byPosition: position mod W in every mode but 3.
  int WaveOf(int position, int64_t frames, bool byPosition) const;
  // The transmit slot of a position (frames: used in mode 2).
  int TxSlot(int position, int64_t frames) const;
  // Physical TX t of enabled slot s (s itself when there is none) and its
  // rank q among the enabled ones (t itself when t is not enabled).
  void PhysicalTx(int slot, int* tx, int* rank) const;
  // The row of a position before any wave selection.
  int RowOf(int position, int wave, int rank) const;

  // Whether position is the next of receive channel rx under frame
  // counter fc (wrap: positions wrap at positions, else they must grow).
  bool CheckChirpCounter(int position, int fc, int rx, int positions, bool wrap);
  // The per-channel tables below are indexed by the receive channel a packet
  // names, the frame's entries by the channel after remapping.
  //
  // A packet of receive channel rx with frame counter fc is taken: where
  // the stream keeps the board's order, a counter that goes back puts the
  // frame the stream went on to in doubt (not where the packet is of a
  // channel no frame waits for that never began one: the board may not
  // send it, and the packet is another's, damaged; nor where every channel
  // that frame waits for completed it, one channel only begun in sequence).
  void SeenCounter(int fc, int rx);
  // Receive channel rx begins the frame of fc: the channel's completion of a
  // frame left far behind is dropped, and where the stream keeps the
  // board's order, channels later in it that began the frame are in doubt.
  void BeginFrame(int rx, int fc);
  // The frame of mark is in doubt on receive channel rx: the channel starts
  // it again (RestartChannel) and its completions of it are dropped.
  void RestartInDoubt(int rx, int mark);
  // Drops rx's completions of the frame of mark, waiting ones too.
  void DropChannelFrame(int rx, int mark);
  // What a derived filter forgets of a channel that starts a frame again.
  virtual void RestartChannel(int /*rx*/) {}
  // Receive channel rx goes on to a new frame counter. The frames that
  // waited for this packet are confirmed; the new frame's start is in doubt
  // when the channel took packets under the last counter but not the end of
  // its frame (some row of a transmitter the frame waits for, or, shortOfEnd,
  // its last packet: a frame of a wave not selected writes no row).
  void NewCounter(int rx, bool shortOfEnd = false);
  // Places a packet at position of its receive channel (at: rx, fc and
  // wave filled in): its transmit row and row, the counter check (a
  // refusal restarts the channel) and the selected wave (rows compressed
  // by the wave count outside mode 3).
  enum ePlace { kPlaceRefused, kPlaceOtherWave, kPlaceTaken };
  ePlace PlaceChirp(int position, int64_t frames, int positions, bool wrap, int selectedWave, tagCHIRP_PLACE* at);
  // The wave selected (-1: none), each time packets are parsed. Where a
  // wave is selected, a channel's rows complete only once it counted its
  // frame's last packet (FrameWhole): a channel that lost its place in the
  // frame would complete the selected wave's rows from another wave's
  // packets. NewCounter and a restart in doubt drop what waits. In
  // WaveCombineMode 3 the frame picks the wave: only every W-th counter
  // completes a frame.
  void SelectWave(int selected) {
    m_completeWhenWhole = selected != -1;
    SetMarkStep(m_mode == 3 && selected != -1 ? m_waveCount : 1);
  }
  void FrameWhole(int rx);
  // Remaps the receive channel, stores count samples of the packet at
  // row (start + row) of a frame with rowValues values per row, checks the
  // checksum and completes the channel at its last row.
  void WriteChirp(const unsigned char* packet, int count, int rowValues, const tagCHIRP_PLACE& at);

  // On lanes side by side (set at start, with the packets' length): where
  // in its lane the packet being taken ends (-1 elsewhere).
  void SetLanePacketLength(int length) { m_laneStep = length; }
  void PacketEndsAt(int64_t position) { m_packetEnd = position; }
  // Whether the board's order across several channels shows a damaged
  // counter (ParsingOneLane, two enabled receive channels or more).
  bool OrderShows() { return ParsingOneLane() && m_enabledRx >= 2; }
  // Whether receive channel rx began its frame under the current counter
  // after one that lacked its end.
  bool StartInDoubt(int rx) const { return m_startInDoubt[static_cast<size_t>(rx)] != 0; }

  bool m_completeWhenWhole = false;
  int m_enabledTx = 1;  // M
  int m_enabledRx = 0;  // receive channels a frame waits for
  int m_requiredParts = 0;  // transmit rows x receive channels a frame waits for
  // Several frames under one counter (LowPowerLevel 4): each channel tells
  // them apart by its packet count, and each carries a mark of its own
  // (counter x kMarksPerCounter + its index under the counter, wrapping),
  // so that a channel a frame ahead of another never stands in for it.
  bool m_framesShareCounters = false;
  static constexpr int kMarksPerCounter = 64;
  int m_txPerChip = 2;
  int m_waveCount = 1;  // W
  int m_mode = 0;       // WaveCombineMode
  tagWAVE_ROWS m_waves[RADAR_MAX_WAVE_COUNT];
  std::vector<int> m_checkCounter;  // [RX total], frame counter of the last accepted packet, -1 none
  std::vector<int> m_checkChirp;    // [RX total], position of the last accepted packet, -1 none

private:
  // A channel's completion of a frame.
  struct tagCOMPLETION {
    int mark = -1;
    uint32_t rows = 0;   // transmit rows completed
    bool everyRow = false;  // WaveCombineMode 2: the frame is its one row's
  };
  // Completes the frame of receive channel rx (as sent) in row tx.
  void CompleteFrame(int tx, int rx, int mark);
  // Hands a channel's completed rows on; where its start is in doubt, the
  // frames wait for the channel's next counter.
  void Deliver(int rx, const tagCOMPLETION& done);
  bool FramesWait() const override { return m_awaitingCounter > 0; }
  void CompleteRows(int rx, const tagCOMPLETION& done);
  // On lanes side by side: notes where receive channel rx completed the
  // frame of mark, and confirms a channel in doubt whose completion of it
  // ended where a sound one's did.
  void CompletedAt(int rx, int mark);
  bool SameEnd(int x, int y) const;
  // The transmit rows a frame waits for of receive channel rx (as sent).
  uint32_t WaitedFor(int rx) const;
  void Confirm(int rx);

  std::vector<int> m_enabledPhysical;  // physical index of each enabled TX, in walk order
  std::vector<int> m_rankOf;           // [physical TX], enabled index or -1
  CRadarSendOrder m_order;             // one row: a channel's rows follow from its packet count
  std::vector<char> m_startInDoubt;    // [RX total]
  std::vector<char> m_hasBegun;        // [RX total]: the channel began a frame
  // [RX total], under the channel's counter: transmit rows completed (bit
  // 31: a packet was written).
  std::vector<uint32_t> m_rowsDone;
  static constexpr uint32_t kWritten = uint32_t{1} << 31;
  std::vector<char> m_awaitsCounter;  // [RX total]: completed frames wait for its next counter
  int m_awaitingCounter = 0;          // channels that wait so
  std::vector<tagCOMPLETION> m_untilWhole;  // [RX total], completions waiting for the frame's last packet
  int64_t m_packetEnd = -1;
  int m_laneStep = 0;  // on lanes side by side: the packets' length
  std::vector<int> m_doneMark;           // [RX total], on lanes: the frame last completed
  std::vector<int64_t> m_doneEnd;        // [RX total], and where in its lane
};
