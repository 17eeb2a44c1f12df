// The data filter of the Garnet chirp packets (range-FFT or raw samples),
// the default data filter of the chain.
//
// Packet (multi-byte fields big-endian, S = SamplesPerChirp, L = 4S + 8):
//   0xAA, a 24-bit header word, S sample words (two signed 16-bit values:
//   I then Q), the 16-bit wrapping sum of the 2S values, a tail info byte,
//   0x55.
// Header bits 10..0 hold the sample count plus one. With NewDataFormat 0
// bits 23..20 are the channel tag and bits 19..11 the chirp counter, and
// the tail info byte's low nibble repeats the counter's low nibble; with
// NewDataFormat set, bit 23 and bits 22..20 code the tag, bits 19..12 and
// bit 11 the counter, and the tail info byte carries a 4-bit frame counter
// (high nibble) and the chip index (bits 1..0).
//
// Every packet lands in the fill buffers of its transmit row and receive
// channel at its chirp group. When a channel has delivered the last chirp
// group of the output rows, its buffers move to the ready set; when every
// enabled receive channel of every transmit row is ready with one frame
// counter, one frame is emitted in the data filter convention (one item
// per row and lane).
//
// Without frame counters (NewDataFormat 0) a frame follower
// (RadarFrameFollower.h) numbers the frames from the packets' chirp
// indices and their order in the stream (on the USB board: where they lie
// in their lanes), and those numbers stand in for the frame counter: a
// channel fills a frame from packets of one number only, and a frame goes
// out when every enabled channel completed the same number. So a lost or
// damaged packet costs its own frame only, also on the USB board, where
// the separator hands over the lanes' packets in the order in which they
// end in the stream, a pass taking those the lanes carried side by side,
// so the frames never depend on where the stream was cut.
//
// Where one packet per channel both starts and ends the frame (one chirp
// group: one chirp, or one output row) a channel cannot tell a late start
// of the waiting frame from the next frame's: there a channel that starts a
// frame drops its own completion still waiting for the others, which pairs
// the right frames only where an order between channels holds. Outside the
// USB board all channels share one lane, in whatever order the board sends
// them; on the USB board a lane that lost a packet runs a packet, here a
// whole frame, ahead of the others. There one lost packet can pair
// channels of neighbouring radar frames in every later frame until the
// next start.
//
// With frame counters a board sends a frame chirp by chirp and each
// chirp's packets by receive channel (chip 0's, then chip 1's), on one
// stream or wrapped into one stream per channel: a frame's completion by a
// packet sent after one that begins that frame on another channel cannot
// be that frame's, so where one packet per channel makes a frame, a
// counter damaged to read as the next frame's does not pair channels of
// two radar frames. (The USB board's interleaved lanes do not keep that
// order.)
//
// Bad input never stops the stream: a missing head or tail byte or a wrong
// sample count moves the search on by one byte, a bad tag, an out-of-range
// counter or index drops the packet, a counter out of sequence drops it
// and restarts that channel (in the old layout a chirp of the first group,
// index below DS rate x TX count, starts the channel's frame again: the
// frame before lost its end), a checksum error keeps the data. Each kind of message is written at most
// once per 1000 ms.
//
// A record that cannot be run (ChipCount outside 1..4, TourmalineCount
// outside 1..2 with front-ends in use, ChirpsPerFrame or SamplesPerChirp
// below 1, a frame too large to allocate) is named in a level-3 line at
// start and the filter parses nothing until the next start.
//
// Threads: as the chirp filter base (RadarChirpDataFilter.h).
#pragma once

#include "procyra/pipeline/RadarChirpDataFilter.h"
#include "procyra/pipeline/RadarFrameFollower.h"

class CRadarDataFilter_Garnet_1DFFT : public CRadarChirpDataFilter {
public:
  CRadarDataFilter_Garnet_1DFFT();
  ~CRadarDataFilter_Garnet_1DFFT() override;

private:
  void ReleaseRunState() override;
  bool StartRun(const tagRADARPARAMETER& p) override;
  // The chip hint is the lane's chip on the USB board (two lanes per chip).
  void ParseChirpPacket(int lane, CBaseBuffer* cache, int* consumed, int* more) override;
  int FindChirpPacket(CBaseBuffer* cache, int* consumed) override;
  // Whether the bytes from a head byte on frame a packet (sample count,
  // tail byte); logs what does not.
  bool Framed(const unsigned char* packet);
  // Whether a whole packet starts at byte pos of the cache (no message).
  bool PacketAt(const CBaseBuffer* cache, int pos) const;
  // position: where the packet's head lies in its lane (old layout).
  void TakePacket(const unsigned char* packet, uint32_t header, int chipHint, int64_t position);
  int MapChannelTag(int chip, int tag) const;
  // order: where the packet lies in its frame's send order (new layout,
  // one-lane streams), else -1.
  bool CheckChirpCounter(int r, int rx, int chirp, int fc, int64_t order);
  void RestartChannel(int rx);
  // A channel of a row begins frame fc two or more frames past the
  // completion it still waits with: that frame is dropped on every channel
  // (with 4-bit counters an old completion could read as newer).
  void DropLeftBehind(int r, int rx, int fc);
  // A channel begins frame fc with a packet sent at order: a completion of
  // fc by a packet sent later came before its frame began, so its counter
  // or this one is damaged; it is dropped.
  void DropSentLater(int fc, int64_t order);

  int& LastCounter(int r, int rx) { return m_lastCounter[static_cast<size_t>(r * m_rxTotal + rx)]; }
  int& LastChirp(int r, int rx) { return m_lastChirp[static_cast<size_t>(r * m_rxTotal + rx)]; }

  // Per-run state: written by OnStart/OnStop, used by the pushing thread.
  int m_chirps = 32;
  int m_samples = 64;
  int m_startRow = 0;
  int m_rowCount = 32;
  int m_dsRate = 1;
  int m_groupSize = 1;  // D = DS rate x TX count
  int m_packetLength = 4 * 64 + 8;
  int m_newFormat = 0;
  int m_lastGroup = 0;          // the chirp group that completes a channel
  // Frame numbers of the follower stand in for frame counters, wrapping here.
  static constexpr int kFollowedFrameRange = 1 << 30;
  bool m_followFrames = false;  // old layout, two chirp groups or more
  CRadarFrameFollower m_follower;
  std::vector<int> m_lastCounter;  // [TX][RX total]
  std::vector<int> m_lastChirp;    // [TX][RX total]
};
