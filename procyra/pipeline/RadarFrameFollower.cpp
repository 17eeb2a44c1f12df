#include "procyra/pipeline/RadarFrameFollower.h"

#include <algorithm>

void CRadarFrameFollower::Start(int channels, int chirps, int txRows, int groupSize, int packetBytes, bool lanes,
                                LanesBeside* beside) {
  m_lanes = lanes;
  m_beside = lanes ? beside : nullptr;
  m_chirps = std::max(chirps, 1);
  m_txRows = std::max(txRows, 1);
  m_groupSize = std::max(groupSize, m_txRows);
  m_packetBytes = std::max(packetBytes, 1);
  m_packetsPerFrame = static_cast<int>(Slot(m_chirps - 1) + 1);
  m_frameBytes = int64_t{m_packetsPerFrame} * m_packetBytes;
  // Every lane expects the first frame's first packet at its start.
  m_channels.assign(static_cast<size_t>(std::max(channels, 0)), Channel{});
  // The board sends one chirp of each down-sampling window, the same one
  // in every window: the next slot's is the next row's, or the first
  // row's of the next group (of the next frame after the last group).
  m_followingChirp.assign(static_cast<size_t>(m_chirps), 0);
  for (int k = 0; k < m_chirps; ++k) {
    const int row = k % m_txRows;
    int next = row + 1 < m_txRows ? k + 1 : k - row + m_groupSize;
    if (next >= m_chirps) next = k % m_groupSize - row;
    m_followingChirp[static_cast<size_t>(k)] = next;
  }
  m_frame = 0;
  m_lastChirp = -1;
  m_lastChannel = -1;
  m_ranked = 0;
  m_firstChirp = -1;
  m_beginner = -1;
  m_beginnerInDoubt = false;
}

CRadarFrameFollower::Placement CRadarFrameFollower::PlaceAnew(int channel, int chirp, int64_t position,
                                                              bool chirpInDoubt) {
  if (channel < 0 || static_cast<size_t>(channel) >= m_channels.size() || chirp < 0 || chirp >= m_chirps) return {};
  if (m_lanes) return PlaceInLane(channel, chirp, position, chirpInDoubt);
  return PlaceInStream(channel, chirp, chirpInDoubt);
}

CRadarFrameFollower::Placement CRadarFrameFollower::PlaceInStream(int channel, int chirp, bool chirpInDoubt) {
  Channel& c = m_channels[static_cast<size_t>(channel)];
  Placement p;
  p.frame = m_frame;
  // The channel's held packet, where this one reads its chirp index or a
  // lower one, was out of place (this one's frame, the next, goes on from
  // the packets between them) and belongs to no frame.
  const int64_t heldFrame = c.heldFrame;
  bool held = heldFrame >= 0;
  c.heldFrame = -1;
  if (held && (chirpInDoubt || chirp <= c.heldChirp)) {
    held = false;
    if (m_frame == heldFrame) c.lastChirp = c.rank = -1;
  }
  if (chirpInDoubt) return p;
  // A chirp's channels come in the board's order, the same in every chirp.
  const bool orderTurned = chirp == m_lastChirp && c.rank >= 0 &&
                           m_channels[static_cast<size_t>(m_lastChannel)].rank > c.rank;
  bool begins = chirp < m_lastChirp || chirp <= c.lastChirp || orderTurned;
  if (channel == m_beginner && m_beginnerInDoubt) {
    if (!begins && c.rank == 0) {
      m_beginnerInDoubt = false;
    } else if (begins && c.rank == 0 && chirp == c.lastChirp && chirp == m_firstChirp && chirp == m_lastChirp &&
               m_lastChannel != channel) {
      // It began this frame and reads its chirp index again right after the
      // others read it: the board sends them first, and its begin, like the
      // two that made it the one that begins, was out of place. This one
      // goes on with the frame.
      begins = false;
      c.lastChirp = c.rank = -1;
      m_beginnerInDoubt = false;
      for (size_t k = 0; k < m_channels.size(); ++k)
        if (m_channels[k].rank == 1) m_beginner = static_cast<int>(k);
    }
  }
  // Else it stands where this one goes on with its frame.
  if (held && !begins && m_frame == heldFrame) {
    p.settled = m_frame;
    m_beginner = channel;
    // Until it goes on with a frame it began: the held begin and the
    // packet that settled it may both have read damaged chirp indices.
    m_beginnerInDoubt = true;
  }
  if (begins) {
    ++m_frame;
    for (Channel& other : m_channels) other.lastChirp = other.rank = -1;
    m_ranked = 0;
    m_firstChirp = chirp;
    p.frame = m_frame;
    // Frames begin with one channel's packet. Another channel's may have
    // read the next frame's first chirp index: it is held until its
    // channel's next packet, and the next frame's packets of that chirp
    // after it are the next frame's again if it was out of place.
    if (m_beginner >= 0 && channel != m_beginner && m_packetsPerFrame > 1) {
      c.heldFrame = m_frame;
      c.heldChirp = chirp;
      p.unconfirmed = true;
    } else {
      m_beginner = channel;
    }
  }
  if (m_firstChirp < 0) {
    m_firstChirp = chirp;
    m_beginner = channel;
  }
  // Ranked by the frame's first chirp only: a channel that lost it comes
  // later in the next one than the board's order has it.
  if (chirp == m_firstChirp) c.rank = m_ranked++;
  c.lastChirp = chirp;
  m_lastChirp = chirp;
  m_lastChannel = channel;
  return p;
}

int64_t CRadarFrameFollower::FrameOf(const Channel& c, int chirp, int64_t position) const {
  if (c.last.frame >= 0 && c.last.position == position && c.last.chirp == chirp) return c.last.frame;
  if (FoundLater(c.next, chirp, position)) return c.next.frame;
  return FrameAt(chirp, position, Lost(c, chirp, position));
}

bool CRadarFrameFollower::LossShownBeside(int channel, int chirp, int64_t position, int64_t lostFrame) {
  if (!m_beside) return false;
  BesidePacket beside[16];
  const int n = m_beside->PacketsAt(channel, position, beside, 16);
  for (int i = 0; i < n; ++i) {
    const BesidePacket& b = beside[i];
    if (b.channel == channel || b.chirp != chirp || b.channel < 0 ||
        static_cast<size_t>(b.channel) >= m_channels.size())
      continue;
    if (FrameOf(m_channels[static_cast<size_t>(b.channel)], chirp, position) == lostFrame) return true;
  }
  return false;
}

CRadarFrameFollower::Placement CRadarFrameFollower::PlaceInLane(int channel, int chirp, int64_t position,
                                                                bool chirpInDoubt) {
  Channel& c = m_channels[static_cast<size_t>(channel)];
  Placement p;
  const Packet& next = c.next;
  // An unconfirmed placement stands only where this packet agrees with it.
  const bool proposal = c.unconfirmed;
  c.unconfirmed = false;
  if (chirpInDoubt) {
    p.frame = std::max<int64_t>(position + c.offset, 0) / m_frameBytes;
    return p;
  }
  const int64_t lost = Lost(c, chirp, position);
  p.frame = FrameAt(chirp, position, lost);
  if (proposal && Agrees(chirp, position, c.proposed)) {
    p.settled = c.last.frame;
    p.moved = true;
    p.abandoned = position < c.youngUntil;
    const int64_t youngFrom = c.youngFrom;
    // Back to the offset that stood before the young one: it stands again.
    // Else a run of damaged indices begun at the packet that proposed it
    // (c.last) shows itself by the packet after the one that ends it.
    c.youngUntil = p.abandoned && c.proposed == c.before
                       ? 0
                       : c.last.position + (kYoungFrames * m_frameBytes + 2 * m_packetBytes);
    Replace(c, c.proposed);
    p.frame = FrameAt(chirp, position, c.offset);
    c.youngFrom = p.settled >= 0 ? std::min(p.settled, p.frame) : p.frame;
    // Frames the offset given up placed that are not theirs: all an
    // abandoned young one placed, else those the new offset numbers again
    // (a lane taken back after a long run of damaged indices).
    c.givenUpFrom = p.abandoned ? youngFrom : c.youngFrom;
    c.givenUpTo = c.next.frame;
  } else {
    // Under a young offset, a packet that lies where the offset before it
    // puts its chirp index shows that offset still the lane's: the young
    // one came of damaged chirp indices, and no bytes were gained.
    const bool before = position < c.youngUntil && c.before != c.offset && Agrees(chirp, position, c.before);
    if (!before && FoundLater(next, chirp, position) && !LossShownBeside(channel, chirp, position, p.frame)) {
      // The packet the lane expects, later: it gained the bytes before it.
      Replace(c, c.offset - (position - next.position));
      p.frame = next.frame;
    } else if (lost != c.offset) {
      // Chirp indices damaged in a row can make a wrong offset stand: a
      // packet that agrees with the one before takes the lane back to it.
      c.proposed = c.before != c.offset && Agrees(chirp, position, c.before) ? c.before : lost;
      c.unconfirmed = p.unconfirmed = true;
      p.frame = FrameAt(chirp, position, c.proposed);
    }
  }
  if (!p.unconfirmed) {
    c.next = After(chirp, p.frame, position);
    ++c.stood;
  }
  c.last = {position, chirp, p.frame};
  return p;
}

void CRadarFrameFollower::Replace(Channel& c, int64_t offset) {
  // An offset that stood for less than a frame's packets came of damaged
  // chirp indices in a row: the one before it is still the lane's.
  if (c.stood >= m_packetsPerFrame) c.before = c.offset;
  c.offset = offset;
  c.stood = 0;
}
