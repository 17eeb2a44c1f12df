// The map data filters of DataType "2dfft": the chip computes the
// range-Doppler transform itself and the board sends, per frame, one map
// packet per receive channel (and transmitter).
//
// Packet (multi-byte fields big-endian; N = 2DFFTOutputCols x
// 2DFFTOutputRows, L = 4N + 8):
//   0xAA, three header bytes, N cells (the window row by row; a cell is
//   signed 16-bit I then Q), the 16-bit wrapping sum of the 2N values, a
//   tail info byte, 0x55.
// The window's cells land in the maps at (row + 2DFFTOutputStartRow,
// column + 2DFFTOutputStartCol); cells off the map on either side are
// dropped but still summed.
//
// The members differ in their header and tail fields, completion and
// stream layout:
//   Quartz B, Onyx V: count byte 2 bits 3..0 and byte 3 = N - 1; receive
//     channel in the chip byte 1 bits 7..6; transmitter tail bits 3..2;
//     chip tail bits 1..0; completion mark byte 1 bits 3..0 and byte 2
//     bits 7..4.
//   Quartz C: count as Quartz B; receive channel tail bits 3..2;
//     transmitter byte 2 bits 5..4; chip tail bits 1..0; mark tail bits 7..4.
//   Garnet: with NewDataFormat set, header bits 10..0 = N + 1, channel tag
//     from bits 23 and 22 and a counter from bits 19..11, chip tail bits
//     1..0; with NewDataFormat 0 no count field (N must be 1024), a second
//     0x55 before the tail, the tag in byte 1's high nibble and the counter
//     in bytes 2..3. The tag names the receive channel; there is no
//     transmitter field. On Garnet D (new layout) the tail's high nibble
//     repeats the counter's low nibble.
// A frame completes when every enabled (transmitter, receive channel) has
// delivered a packet with its mark (Garnet: every enabled receive channel).
// Each channel keeps up to four maps, one per frame under way, keyed by
// mark (RadarFrameWindow.h): a packet writes its window into its
// channel's map of its mark, so both rows of two transmitters carry the map
// of whichever packet of the frame came last for each channel, and a
// channel the frame does not wait for gives its map of that mark, else
// zeros. A lost packet costs its frame; a channel, or a lane of an
// interleaved stream, that runs up to three frames ahead of the others
// keeps its frames until they catch up, and a lane further ahead waits for
// the others (its bytes stay in its cache). A mark is not covered by the
// checksum: where packets arrive in the board's send order
// (RadarSendOrder.h), a mark that reads as another frame's, or a second
// packet of one frame for a channel (a repeat or a damaged channel field),
// puts the deliveries in doubt: they are dropped, so a frame goes out once
// and never with another frame's or channel's map. Only where the first of
// the two came in the place of another part and the second right after it
// does the second hold (the first was that part's, damaged). Quartz C keeps
// mark and channel in one tail byte: where one part makes a frame, a frame
// it completes out of the order waits for the next packet
// (CRadarCompletionHold). There the stream, not the window, says which
// frame is under way: a mark that reads as older (the stream went back, or
// lost half the marks or more in one place) moves it, and only the frame
// that went out last is refused. Interleaved lanes show no order across
// channels, only each lane's own: a mark older than the newest its lane
// showed drops the frame that newest began on the lane; a mark older than
// the frame under way is refused, and lanes that all moved on by half the
// marks go on from there. On Quartz B's "adc_lvds" lanes each lane carries
// one enabled receive channel: a packet naming another enabled channel is
// dropped (its channel field is damaged).
//
// Bad input never stops the stream: a missing head, a wrong count field or
// a bad tail moves the search on by one byte; a bad tag, or a transmitter,
// receive channel or remap entry outside the run's channels, drops the
// packet; a checksum error keeps the data. A record the filter cannot run
// (ChipCount outside 1..4, TourmalineCount outside 1..2 with front-ends
// in use, map or window sizes below 1, maps too large) is refused at start.
//
// Threads: as CRadarChipDataFilter.
#pragma once

#include "procyra/pipeline/RadarFrameWindow.h"
#include "procyra/pipeline/RadarMapDataFilter.h"
#include "procyra/pipeline/RadarSendOrder.h"

#include <cstdint>
#include <vector>

class CRadarDataFilter_2DFFT : public CRadarMapDataFilter {
public:
  enum eMember { kGarnet, kQuartzB, kQuartzC, kOnyxV };

  void OnStart() override;
  int OnChannelData(int port, int channel, int lane, int index, int* consumed, CBaseBuffer* cache,
                    int reserved) override;
  int OnChannelDataEnd(int reserved) override;

  eMember GetMember() const { return m_member; }

protected:
  explicit CRadarDataFilter_2DFFT(eMember member);

private:
  void ReleaseRunState() override;
  bool ReadRunConfig(const tagRADARPARAMETER& p);
  // False (after the refusal line) when no stream would carry the data.
  bool SetupSeparator(const tagRADARPARAMETER& p);
  bool CountMatches(const unsigned char* packet) const;
  bool TailMatches(const unsigned char* packet) const;
  // Moves *pos to the next framed packet of the cache (true) or to where the
  // next search starts (false), logging what frames none.
  bool NextPacket(const CBaseBuffer* cache, int* pos);

  // What a packet's header and tail say.
  struct tagFIELDS {
    int x = -1;        // receive channel before remapping; -1: a bad tag, or beyond the run's channels
    int t = 0;         // transmitter (0 on Garnet)
    int mark = 0;      // completion mark
    int channel = 0;   // channel in the chip (not Garnet)
    int chip = 0;
    int tag = 0;       // Garnet's channel tag
    bool tailCounterDiffers = false;  // Garnet D: the tail's counter nibble
  };
  tagFIELDS ReadFields(const unsigned char* packet) const;
  // The place in the board's send order of the packet taken before.
  struct tagPLACE {
    int row = -1;
    int sent = -1;  // receive channel as sent
    int mark = CRadarFrameWindow::kNone;
    bool inOrder = true;  // it followed the packet before it in the board's order
  };
  // Whether the packet (row, sent, mark) follows before in the board's
  // order with no part that every frame waits for between them.
  bool FollowsInOrder(const tagPLACE& before, int row, int sent, int mark) const;
  enum eTake { kTaken, kWait };
  // Takes the packet of lane (the separator's running lane number), or
  // leaves it where a lane must wait for the others.
  eTake TakePacket(const unsigned char* packet, int lane);

  size_t Entry(int row, int x) const { return static_cast<size_t>(row * m_rxTotal + x); }
  // Whether a frame waits for any transmitter's part of channel x.
  bool ChannelRequired(int x) const;
  // Whether any transmitter's part of channel x holds the frame of mark.
  bool ChannelHolds(int x, int mark) const;
  // The map (set) channel x keeps the frame of mark in, -1 for none.
  int MapOf(int x, int mark) const;
  // The map the packet of (row, x) and mark writes into, -1 when the frame
  // is older than every map the channel keeps (its part then goes).
  int TakeMap(int row, int x, int mark);
  // Where the entry keeps kFrames frames and taking mark would give up its
  // oldest while a lane of another channel may still complete that frame.
  bool MustWait(size_t entry, int x, int mark);
  // The delivery of transmitter row r (0 without transmitters) and receive
  // channel x of the frame of mark is in doubt: dropped, and what it wrote
  // into the channel's map of that frame zeroed.
  void DropInDoubt(int r, int x, int mark);
  void PlaceWindow(const unsigned char* cells, int x, int set);
  // Emits every frame the window lets out; how many.
  int EmitReady();

  const eMember m_member;
  // Per-run state: written by OnStart/OnStop, used by the pushing thread.
  int m_rows = 0;        // 2DFFTCalcSize
  int m_columns = 0;     // SamplesPerChirp
  int m_startRow = 0;
  int m_startCol = 0;
  int m_windowRows = 0;
  int m_windowCols = 0;
  int m_windowCells = 0;  // N
  int m_packetLength = 0;  // L
  int m_chipCount = 0;
  int m_chipType = 0;
  int m_newFormat = 0;
  int m_txCount = 0;
  int m_txPerChip = 1;
  int m_rxPerChip = 2;
  int m_rxTotal = 0;
  int m_txBits[RADAR_MAX_CHIP_COUNT] = {};
  int m_rxBits[RADAR_MAX_CHIP_COUNT] = {};
  int m_entryRows = 1;   // TX count, 1 on Garnet
  // Entries: Garnet [RX total], else [TX][RX total].
  CRadarFrameWindow m_window;
  CRadarSendOrder m_order;  // Garnet one row, else one per transmitter
  std::vector<CRadarSendOrder> m_laneOrders;  // [lane] of interleaved lanes
  CRadarCompletionHold m_hold;
  tagPLACE m_previous;
  std::vector<int> m_partMarks;  // [row][channel as sent]: the mark its last packet showed
  std::vector<int> m_mapMarks;  // [RX total][kFrames]: the mark a map was taken for, kNone never
  std::vector<const int16_t*> m_frameMaps;  // [lanes]: scratch of the frame going out
  std::vector<int> m_laneOfChannel;  // [RX total], Quartz B "adc_lvds": the lane an enabled channel comes in, else -1
  bool m_emittedInPass = false;  // a frame went out since the last end of a pass
};

class CRadarDataFilter_Garnet_2DFFT final : public CRadarDataFilter_2DFFT {
public:
  CRadarDataFilter_Garnet_2DFFT() : CRadarDataFilter_2DFFT(kGarnet) {}
};

class CRadarDataFilter_QuartzB_2DFFT final : public CRadarDataFilter_2DFFT {
public:
  CRadarDataFilter_QuartzB_2DFFT() : CRadarDataFilter_2DFFT(kQuartzB) {}
};

class CRadarDataFilter_QuartzC_2DFFT final : public CRadarDataFilter_2DFFT {
public:
  CRadarDataFilter_QuartzC_2DFFT() : CRadarDataFilter_2DFFT(kQuartzC) {}
};

class CRadarDataFilter_OnyxV_2DFFT final : public CRadarDataFilter_2DFFT {
public:
  CRadarDataFilter_OnyxV_2DFFT() : CRadarDataFilter_2DFFT(kOnyxV) {}
};
