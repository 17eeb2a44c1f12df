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
// so the frames never depend on where the stream was cut. A packet the
// follower places unconfirmed is held (a copy) until its channel's next
// packet confirms it (then both are taken, in order) or withdraws it (then
// it is dropped): until then it neither fills a frame nor drops one.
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
// stream or wrapped into one stream per channel. Where one packet per
// channel makes a frame (one chirp per transmit row) that order is read
// to keep damaged counters from pairing: a frame's completion by a packet
// sent after one that begins that frame on another channel, or one of a
// later frame, cannot be that frame's and is dropped, and a stream in
// another order gives no frames. With more chirps a damaged counter
// breaks its channel's chirp sequence, and every order of a chirp's
// channels, and a stream sent channel by channel, gives every frame; the
// board keeps its order frame after frame, so a channel that begins a
// frame before another it followed in the frame before read a later
// frame's counter (or the other an earlier one's: whole frames of a
// channel read as another's), and its part of that frame is dropped. A
// channel's packets of one frame in one chirp group carry one counter. A
// channel sends its chirps of a frame in order, the same chirp of every
// MCUDSRate window: an index not above its last one under the same
// counter, or of another chirp of its window, while a row of that frame is
// under way (one read as another row's keeps each row's sequence) restarts
// the channel, so its rows' begins teach no order. On
// the USB board (whose lanes keep no order between channels) a lane, and
// in the MCU wrapper's streams a stream, carries one receive channel: a
// packet whose tag names another is dropped. Each channel keeps up to
// four completed frames while it waits for the others (RadarFrameWindow.h),
// so a lane that runs up to three frames ahead of or behind the others
// costs no frame. Drops for a send order other than the board's, and a
// lane's oldest frames given up when it runs further off, are named once
// per run (level 4).
//
// Bad input never stops the stream: a missing head or tail byte or a wrong
// sample count moves the search on by one byte, a bad tag, an out-of-range
// counter or index drops the packet, a counter out of sequence drops it
// and restarts that channel (in the old layout a chirp of the first group,
// index below DS rate x TX count, starts the channel's frame again: the
// frame before lost its end), a checksum error keeps the data. Each kind
// of message is written at most once per 1000 ms.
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
#include "procyra/pipeline/RadarSendOrder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CRadarDataFilter_Garnet_1DFFT : public CRadarChirpDataFilter {
public:
  CRadarDataFilter_Garnet_1DFFT();
  ~CRadarDataFilter_Garnet_1DFFT() override;

private:
  // The lanes beside a packet's, as the follower asks for them.
  class LanesBeside : public CRadarFrameFollower::LanesBeside {
  public:
    explicit LanesBeside(CRadarDataFilter_Garnet_1DFFT& filter) : m_filter(filter) {}
    int PacketsAt(int channel, int64_t position, CRadarFrameFollower::BesidePacket* out, int max) override {
      return m_filter.PacketsBeside(channel, position, out, max);
    }

  private:
    CRadarDataFilter_Garnet_1DFFT& m_filter;
  };
  // A whole packet FindChirpPacket found at a cache's offset, which
  // ParseChirpPacket takes from there without looking again (the caches
  // do not change between the two). Slots by the cache's address; one
  // that another cache took only costs the second look.
  struct Located {
    const CBaseBuffer* cache = nullptr;
    int offset = 0;
  };
  static constexpr size_t kLocatedSlots = 16;
  static size_t LocatedSlot(const CBaseBuffer* cache) {
    return reinterpret_cast<uintptr_t>(cache) / alignof(std::max_align_t) % kLocatedSlots;
  }
  // What a packet's header and tail say.
  struct Fields {
    int tag = 0;
    int counter = 0;  // the header's chirp counter
    int rx = -1;      // the receive channel its tag names, -1: none
    bool counterInDoubt = false;  // old layout on Garnet D: the tail contradicts it
  };
  // Where a transmit row's receive channel (an entry) stands in its frame.
  struct EntryState {
    int lastCounter = -1;  // new layout: the frame counter of its last packet
    int lastChirp = -1;    // chirp index of its last packet, -1: at a frame's start
    int fillingFrame = -1; // old layout: the follower's number of the frame it fills
    int64_t beganAt = -1;  // new layout in send order: where its frame's first packet was sent
  };
  // What a receive channel keeps across its transmit rows.
  struct ChannelState {
    // New layout: its last packet's chirp index and counter (one chirp
    // group of several rows: its last packet's; else its last one taken).
    int lastChirp = -1;
    int lastCounter = -1;
    // Old layout: a packet the follower placed unconfirmed, held (its
    // bytes in m_heldBytes) until the channel's next packet.
    bool held = false;
    int heldChirp = 0;
    int heldTag = 0;
    int heldCounter = 0;
    // Old layout on lanes: its last packet's header, checksum and tail
    // info byte, and where the packet after it would lie.
    uint64_t print = 0;
    int64_t printNext = -1;
    // New layout in send order: the rows that completed frame confirmMark.
    int confirmMark = -1;
    uint32_t rowsDone = 0;
  };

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
  // lane: the separator's running lane (on the USB board a lane of the one
  // stream, else a chip's receive channel's stream); position: where the
  // packet's head lies in its lane (old layout).
  void TakePacket(const unsigned char* packet, uint32_t header, int lane, int64_t position);
  Fields ReadFields(const unsigned char* packet, uint32_t header, int lane);
  int MapChannelTag(int chip, int tag) const;
  // New layout: whether the packet's counter may be taken. Where packets
  // are parsed as sent, a counter older than the newest the stream showed
  // drops the frame that newest began (its packets read as a later frame's,
  // or this one as an earlier one's), and, where the order of channels is
  // read (order >= 0), this packet where a channel sent before it in its row
  // began that frame; where one chirp group spans several rows, a channel's
  // counter that changes within its frame puts that frame in doubt; with
  // several chirp groups, a channel's chirp index not above its last one
  // under the same counter, or of another chirp of its window, does while
  // a row of that frame is under way (in every order of channels a channel
  // sends its chirps of a frame in order, the same chirp of each window, so
  // one of the two is damaged).
  bool CounterFits(int r, int rx, int chirpIndex, int fc, int64_t order);
  // Old layout: the follower's frame number for the packet (*frame); false
  // when the packet is a lane's copy or held until its channel's next packet.
  bool FollowFrame(const unsigned char* packet, uint32_t header, int rx, int chirpIndex, const Fields& f,
                   int64_t position, int* frame);
  // Old layout on the USB board: the whole packets whose heads lie at
  // position of the other lanes than receive channel rx's (their chirp
  // indices not in doubt), as receive channel and chirp index.
  int PacketsBeside(int rx, int64_t position, CRadarFrameFollower::BesidePacket* out, int max);
  // Old layout on lanes, a placement that moved receive channel rx's lane
  // offset: the channel's frame under way restarts (its packets before and
  // after the move are placed by different offsets), and the frames it
  // completed under the offset given up that are not theirs go.
  [[gnu::noinline]] void OffsetMoved(int rx);
  // Old layout, a placement of receive channel rx's packet that
  // is unconfirmed or settles the channel's held packet: takes the held
  // packet where it stands; false when this one is held in turn.
  [[gnu::noinline]] bool SettleHeld(const CRadarFrameFollower::Placement& place, const unsigned char* packet, int rx,
                                    int chirp, int tag, int counter);
  // Checks the chirp sequence of a channel of a row, then writes the
  // packet's samples to its fill buffers and completes the channel with
  // mark at its last chirp group; a packet out of sequence restarts the
  // channel. order as for CheckNewLayoutChirp.
  [[gnu::always_inline]] inline void FillChannel(const unsigned char* packet, int r, int rx, int chirp, int tag,
                                                 int counter, int mark, int64_t order);
  // The old layout's rule: frame is the follower's frame number (0 where
  // frames are not followed).
  [[gnu::always_inline]] inline bool CheckOldLayoutChirp(int r, int rx, int chirp, int frame);
  // The new layout's rule, with the packet's frame counter fc. order: where
  // the packet lies in its frame's send order where that is checked, else -1.
  bool CheckNewLayoutChirp(int r, int rx, int chirp, int fc, int64_t order);
  void RestartChannel(int rx);
  // A chirp index that does not follow the channel's last one (message).
  void LogOutOfSequence(int r, int rx, int chirp, int last);
  // A channel begins frame fc with a packet sent at order: a completion of
  // fc by a packet sent later, or one of a later frame, came before its
  // frame began, so its counter or this one is damaged; it is dropped, and
  // its channel begins its frame again.
  void DropSentLater(int fc, int64_t order);

  EntryState& State(int r, int rx) { return m_entryState[static_cast<size_t>(r * m_rxTotal + rx)]; }
  ChannelState& ChannelOf(int rx) { return m_channel[static_cast<size_t>(rx)]; }
  // Row r of channel rx completed the frame of mark in sequence: once every
  // row the frame requires of the channel has, its begins show the board's
  // order (a row that lost its end shows the channel's packets damaged).
  void ConfirmWhenWhole(int r, int rx, int mark);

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
  bool m_followFrames = false;     // old layout, two chirp groups or more
  bool m_checkSendOrder = false;   // new layout, one chirp group
  bool m_rowsShareAGroup = false;  // new layout, one chirp group of several transmit rows
  bool m_channelChirpsRise = false; // new layout, several chirp groups, indices that do not wrap
  bool m_lanesByChannel = false;   // the USB board's lanes, one receive channel each
  bool m_streamsByChannel = false; // the MCU wrapper's streams, one receive channel each
  int m_laneChannel[PARALLEL_MAX_LANES] = {};  // the USB board: each lane's receive channel
  CRadarFrameFollower m_follower;
  LanesBeside m_lanesBeside{*this};
  CRadarSendOrder m_streamOrder;             // new layout in send order: the frames entries began
  int m_forgotDoubted = CRadarFrameWindow::kNone;  // the first frame in doubt whose begins it forgot
  std::vector<EntryState> m_entryState;      // [TX][RX total]
  std::vector<ChannelState> m_channel;       // [RX total]
  bool m_lanePackets = false;                // old layout on lanes: copies and unconfirmed packets checked
  int m_heldPackets = 0;                     // channels that hold a packet
  std::vector<unsigned char> m_heldBytes;    // [RX total][packet length], old layout

  Located m_located[kLocatedSlots];
};
