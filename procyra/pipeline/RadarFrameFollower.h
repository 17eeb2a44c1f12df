// Tells which radar frame a chirp packet belongs to where the packets carry
// no frame counter (the Garnet chips' old layout), so that a frame is only
// ever put together from packets of one radar frame.
//
// The filter hands over every packet it could read, in the order it takes
// them: its receive channel, its chirp index and where its head lies (in
// the bytes of its lane). Place answers with the packet's frame number,
// counted from 0 at Start. The filter fills a channel's frame only from
// packets of one number and completes frames with it, so a channel that
// lost the end of a frame or the start of the next never hands a mixed
// frame to the others, and a frame goes out only when every enabled
// channel completed the same number (an older completion is dropped: its
// frame lost a packet somewhere).
//
// One stream (the serial and network sources, and the USB board with one
// lane): the board sends a frame chirp by chirp, each chirp's packets of
// all channels before the next chirp's. A packet begins a new frame when
// its chirp index is below the previous packet's (of any channel), or its
// channel already had this chirp index or a later one in the frame, or
// it follows a packet of the same chirp index whose channel came after
// its own in the frame's first chirp (each chirp's channels come in the
// board's order, so a stream sent channel by channel, whatever it lost in
// one place, never reads as one frame). Only where every channel loses a
// frame's worth of packets or more in one place can the frames on both
// sides look like one. A frame begun by another channel than the one that
// began the last frame begun at once (more than one packet per channel and
// frame) may have been begun by a packet that read the next frame's chirp
// index: such a packet is unconfirmed, and its channel's next packet
// settles it. Read with its chirp index or a lower one, that packet shows
// it out of place: it belongs to no frame, and that packet and those
// between them (of its chirp, so of the frame that packet is in) go on
// with the frame as if it had not been there, so the next frame keeps its
// first chirp. Else it stands where that packet goes on with its frame,
// and its channel then begins frames; it belongs to no frame where that
// packet begins another. Both may have read damaged chirp indices: until
// that channel goes on with a frame it began, one it begins and reads the
// same chirp index again right after the others did was begun out of
// place, that packet goes on with the frame, and the channel after it in
// the frame's first chirp begins frames. Every other placement stands at
// once.
//
// Lanes (the USB board, one lane per channel, packets back to back, the
// lanes' bytes side by side): where a packet lies in its lane tells its
// frame once the lane's offset (bytes lost less bytes gained) is known.
// A lane expects its next packet back to back with its last one. Found
// later with the chirp index expected, by other than whole frames, the
// lane gained the bytes before it (read as lost, they would be nearly a
// frame's worth, which takes a frame's worth of packets), unless a lane
// beside it holds a packet with that chirp index at the same place that
// it places as the lane losing them would be placed (the lanes lost them
// alike, and this lane's packet before was damaged). Otherwise the lane
// lost the fewest bytes (less than a frame's) that put the chirp index
// where the packet lies; whole frames of bytes read as zeroed packets
// (bytes kept), as whole frames added cannot be told from them. A
// placement that asks for a new offset is unconfirmed: the lane's next
// packet settles it, and the new offset stands only where that packet
// agrees with it; else the placement is withdrawn and its packet belongs
// to no frame, so a damaged chirp index costs at most its frame. A chirp
// index in doubt (the packet contradicts it) moves nothing: the packet is
// placed by where it lies. Where damaged chirp indices in a row made new
// offsets stand, a packet that agrees with the last offset that stood for
// a frame's packets or more asks for that one back. A lane that loses a frame's worth of packets or more in one
// place runs a whole frame ahead of the others, or one behind, and cannot
// be told from them.
//
// Frame numbers never go back for a channel, but for an unconfirmed
// placement that its channel's next packet withdraws, and where a lane is
// taken back to its offset before.
//
// Threads: used by the one thread that pushes into the filter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CRadarFrameFollower {
public:
  struct Placement {
    int64_t frame = -1;        // -1: a channel or chirp out of range
    // The frame the channel's unconfirmed placement before this one takes;
    // -1: withdrawn, or there was none.
    int64_t settled = -1;
    bool unconfirmed = false;  // the channel's next packet settles it
    // Lanes: the lane's offset changed with this placement (its packets
    // before and after it are not to be joined in one frame, and GivenUp
    // tells which frames placed before it are not theirs), giving up one
    // it took from its packets less than kYoungFrames frames' packets
    // before (abandoned: those packets' damaged chirp indices agreed with
    // one another).
    bool moved = false;
    bool abandoned = false;
  };
  // How long a run of one lane's damaged chirp indices may agree with
  // itself and still be told from bytes lost, in frames' packets: as far
  // as the others' frames wait for the lane's.
  static constexpr int kYoungFrames = 3;
  // A whole packet of a lane beside: its channel and chirp index.
  struct BesidePacket {
    int channel = 0;
    int chirp = 0;
  };
  // What the lanes hold beside a channel's lane, asked for only where a
  // packet reads as bytes its lane gained.
  class LanesBeside {
  public:
    virtual ~LanesBeside() = default;
    // The whole packets (at most max) whose heads lie at position of the
    // lanes other than channel's; returns their count.
    virtual int PacketsAt(int channel, int64_t position, BesidePacket* out, int max) = 0;
  };

  // Forgets everything. channels: receive channels (indices 0..channels-1).
  // chirps: chirp indices per frame (0..chirps-1), txRows and groupSize
  // (DS rate x TX rows) tell how many packets a channel sends per frame
  // (one per chirp group and TX row); packetBytes: a packet's length.
  // lanes: one lane per channel, else one stream; beside (lanes, may be
  // null) must outlive the run.
  void Start(int channels, int chirps, int txRows, int groupSize, int packetBytes, bool lanes,
             LanesBeside* beside = nullptr);

  // The frame of a packet of a channel with a chirp index whose head byte
  // is at `position` of its lane. A chirp index in doubt (the packet
  // contradicts it) moves nothing: on lanes such a packet's place alone
  // tells its frame, on one stream it belongs to the frame under way.
  Placement Place(int channel, int chirp, int64_t position, bool chirpInDoubt = false) {
    if (m_lanes && !chirpInDoubt && channel >= 0 && static_cast<size_t>(channel) < m_channels.size()) {
      Channel& c = m_channels[static_cast<size_t>(channel)];
      // The packet after the last one: nothing lost or gained between them.
      if (!c.unconfirmed && position == c.next.position && chirp == c.next.chirp) {
        Placement p;
        p.frame = c.next.frame;
        c.last = c.next;
        c.next = After(chirp, p.frame, position);
        return p;
      }
    }
    return PlaceAnew(channel, chirp, position, chirpInDoubt);
  }

  // Lanes: the channel's lane gained bytes right after its last packet (a
  // copy of it the filter dropped): later packets are placed as if they
  // were not there.
  void Gained(int channel, int64_t bytes) {
    if (!m_lanes || channel < 0 || static_cast<size_t>(channel) >= m_channels.size()) return;
    Channel& c = m_channels[static_cast<size_t>(channel)];
    c.offset -= bytes;
    c.before -= bytes;
    c.proposed -= bytes;
    c.next.position += bytes;
  }

  // Packets of one channel in one frame.
  int PacketsPerFrame() const { return m_packetsPerFrame; }
  // Lanes: the frames placed under the channel's offset given up last
  // that hold other frames' packets (from..to, none where to < from): all
  // an abandoned one placed, else those the new offset numbers again.
  void GivenUp(int channel, int64_t* from, int64_t* to) const {
    const Channel& c = m_channels[static_cast<size_t>(channel)];
    *from = c.givenUpFrom;
    *to = c.givenUpTo;
  }

private:
  // Lanes: a packet's place, chirp index and frame.
  struct Packet {
    int64_t position = 0;
    int chirp = 0;
    int64_t frame = 0;
  };
  struct Channel {
    int lastChirp = -1;  // one stream: its last chirp in the current frame
    int rank = -1;       // one stream: its place in the current frame's first chirp, -1: none
    // One stream: its packet that began a frame in the place of the channel
    // that begins them, unconfirmed (frame -1: none), and its chirp index.
    int64_t heldFrame = -1;
    int heldChirp = -1;
    // Lanes: the offset of the placements that stand, and the packet
    // expected after the last of them (the first frame's first at the start).
    int64_t offset = 0;
    int64_t before = 0;  // the offset that stood before it for a frame's packets or more
    int64_t stood = 0;   // packets placed since the offset last changed
    Packet next;
    Packet last{-1, -1, -1};  // lanes: the last placement, frame -1: none
    // Lanes: the last placement asks for the offset proposed.
    bool unconfirmed = false;
    int64_t proposed = 0;
    // Lanes: an offset taken from chirp indices is young before this
    // position, and the first frame placed under it; the frames placed
    // under the last one given up that are not its own.
    int64_t youngUntil = 0;
    int64_t youngFrom = 0;
    int64_t givenUpFrom = 0;
    int64_t givenUpTo = -1;
  };

  Placement PlaceAnew(int channel, int chirp, int64_t position, bool chirpInDoubt);
  Placement PlaceInStream(int channel, int chirp, bool chirpInDoubt);
  Placement PlaceInLane(int channel, int chirp, int64_t position, bool chirpInDoubt);
  // Where the packet lies later than the one the lane expects, with its
  // chirp index: whether a lane beside holds that chirp index there, placed
  // (or to be placed) in lostFrame.
  bool LossShownBeside(int channel, int chirp, int64_t position, int64_t lostFrame);
  // Whether the packet is the one the lane expects next, found later by
  // other than whole frames.
  bool FoundLater(const Packet& next, int chirp, int64_t position) const {
    const int64_t gap = position - next.position;
    return chirp == next.chirp && gap > 0 && gap % m_frameBytes != 0;
  }
  // The frame a lane's packet takes as Place would give it now.
  int64_t FrameOf(const Channel& c, int chirp, int64_t position) const;
  // The lane's offset becomes offset.
  void Replace(Channel& c, int64_t offset);
  // The fewest bytes a lane lost since the placements that stand that put
  // the chirp index where the packet lies (less than a frame's).
  int64_t Lost(const Channel& c, int chirp, int64_t position) const {
    const int64_t at = Slot(chirp) * m_packetBytes;
    return c.offset + ((at - position - c.offset) % m_frameBytes + m_frameBytes) % m_frameBytes;
  }
  int64_t FrameAt(int chirp, int64_t position, int64_t offset) const {
    return (position + offset - Slot(chirp) * m_packetBytes) / m_frameBytes;
  }
  // Whether the packet lies where a lane with offset puts its chirp index.
  bool Agrees(int chirp, int64_t position, int64_t offset) const {
    return (position + offset - Slot(chirp) * m_packetBytes) % m_frameBytes == 0;
  }
  // The packet after one of chirp in frame at position.
  Packet After(int chirp, int64_t frame, int64_t position) const {
    const int following = m_followingChirp[static_cast<size_t>(chirp)];
    return {position + m_packetBytes, following, following <= chirp ? frame + 1 : frame};
  }
  // The packet's place among its channel's packets of one frame.
  int64_t Slot(int chirp) const { return int64_t{chirp / m_groupSize} * m_txRows + chirp % m_txRows; }

  bool m_lanes = false;
  LanesBeside* m_beside = nullptr;
  int m_chirps = 1;
  int m_txRows = 1;
  int m_groupSize = 1;
  int m_packetBytes = 1;
  int m_packetsPerFrame = 1;
  int64_t m_frameBytes = 1;  // lanes: a frame's packets of one lane
  std::vector<Channel> m_channels;
  std::vector<int> m_followingChirp;  // lanes: per chirp the chirp the board sends next (the next frame's after the last)
  // One stream: the current frame and the last packet's chirp index.
  int64_t m_frame = 0;
  int m_lastChirp = -1;
  int m_lastChannel = -1;
  int m_ranked = 0;        // channels ranked in the current frame
  int m_firstChirp = -1;  // the current frame's first chirp index
  int m_beginner = -1;    // the channel that begins frames, as the last one begun that stood shows it; -1: none yet
  bool m_beginnerInDoubt = false;  // it stood by a held begin and has not gone on with a frame it began since
};
