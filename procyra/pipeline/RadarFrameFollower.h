// Tells which radar frame a chirp packet belongs to where the packets carry
// no frame counter (the Garnet chips' old layout), so that a frame is only
// ever put together from packets of one radar frame.
//
// The filter hands over every packet it could read, in the order it takes
// them: its receive channel, its chirp index and where its head lies (in
// the bytes of its lane). Place answers with the packet's frame number,
// counted from 0 at Start and never going back for a channel. The filter
// fills a channel's frame only from packets of one number and completes
// frames with it, so a channel that lost the end of a frame or the start
// of the next never hands a mixed frame to the others, and a frame goes
// out only when every enabled channel completed the same number (an older
// completion is dropped: its frame lost a packet somewhere).
//
// One stream (the serial and network sources, and the USB board with one
// lane): the board sends a frame chirp by chirp, each chirp's packets of
// all channels before the next chirp's. A packet begins a new frame when
// its chirp index is below the previous packet's (of any channel), or its
// channel already had this chirp index or a later one in the frame. Only
// where every channel loses a frame's worth of packets or more in one
// place can the frames on both sides look like one.
//
// Lanes (the USB board, one lane per channel, packets back to back): a
// lane only loses bytes, so where a packet lies in its lane tells its
// frame once the bytes the lane lost are known. Each lane keeps that
// count; a packet that needs more (the lane lost packets since) gives its
// frame by the new count at once, and the count is kept when the lane's
// next packet agrees, so a damaged chirp index moves nothing (nor does one
// the packet itself contradicts, however many come in a row). A lane that
// loses a frame's worth of packets or more in one place runs a whole
// frame ahead of the others and cannot be told from them.
//
// Threads: used by the one thread that pushes into the filter.
#pragma once

#include <cstdint>
#include <vector>

class CRadarFrameFollower {
public:
  // Forgets everything. channels: receive channels (indices 0..channels-1).
  // chirps: chirp indices per frame (0..chirps-1), txRows and groupSize
  // (DS rate x TX rows) tell how many packets a channel sends per frame
  // (one per chirp group and TX row); packetBytes: a packet's length.
  // lanes: one lane per channel, else one stream.
  void Start(int channels, int chirps, int txRows, int groupSize, int packetBytes, bool lanes);

  // The frame of a packet of a channel with a chirp index whose head byte
  // is at `position` of its lane; -1 for a channel or chirp out of range.
  // A chirp index in doubt (the packet contradicts it) moves nothing: on
  // lanes such a packet's place alone tells its frame, on one stream it
  // belongs to the frame under way.
  int64_t Place(int channel, int chirp, int64_t position, bool chirpInDoubt = false);

  // Packets of one channel in one frame.
  int PacketsPerFrame() const { return m_packetsPerFrame; }

private:
  struct Channel {
    int lastChirp = -1;     // one stream: its last chirp in the current frame
    int64_t lost = 0;       // lanes: bytes the lane lost before the last packet
    int64_t proposed = -1;  // lanes: the count its last packet asked for, -1: none
    // Lanes: the packet that follows the last one back to back.
    int64_t nextPosition = -1;
    int nextChirp = -1;
    int64_t nextFrame = 0;
  };

  int64_t PlaceInStream(Channel& c, int chirp);
  int64_t PlaceInLane(Channel& c, int chirp, int64_t position, bool chirpInDoubt);
  // The packet's place among its channel's packets of one frame.
  int64_t Slot(int chirp) const { return int64_t{chirp / m_groupSize} * m_txRows + chirp % m_txRows; }

  bool m_lanes = false;
  int m_chirps = 1;
  int m_txRows = 1;
  int m_groupSize = 1;
  int m_packetBytes = 1;
  int m_packetsPerFrame = 1;
  std::vector<Channel> m_channels;
  std::vector<int> m_followingChirp;  // lanes: per chirp the chirp of the next slot, -1 after the last
  // One stream: the current frame and the last packet's chirp index.
  int64_t m_frame = 0;
  int m_lastChirp = -1;
};
