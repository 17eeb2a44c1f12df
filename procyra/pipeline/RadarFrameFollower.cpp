#include "procyra/pipeline/RadarFrameFollower.h"

#include <algorithm>

void CRadarFrameFollower::Start(int channels, int chirps, int txRows, int groupSize, int packetBytes, bool lanes) {
  m_lanes = lanes;
  m_chirps = std::max(chirps, 1);
  m_txRows = std::max(txRows, 1);
  m_groupSize = std::max(groupSize, m_txRows);
  m_packetBytes = std::max(packetBytes, 1);
  m_packetsPerFrame = static_cast<int>(Slot(m_chirps - 1) + 1);
  m_channels.assign(static_cast<size_t>(std::max(channels, 0)), Channel{});
  m_followingChirp.assign(static_cast<size_t>(m_chirps), -1);
  for (int k = 0; k < m_chirps; ++k)
    for (int next = k + 1; next < m_chirps; ++next)
      if (Slot(next) == Slot(k) + 1) {
        m_followingChirp[static_cast<size_t>(k)] = next;
        break;
      }
  m_frame = 0;
  m_lastChirp = -1;
}

int64_t CRadarFrameFollower::Place(int channel, int chirp, int64_t position, bool chirpInDoubt) {
  if (channel < 0 || static_cast<size_t>(channel) >= m_channels.size() || chirp < 0 || chirp >= m_chirps) return -1;
  Channel& c = m_channels[static_cast<size_t>(channel)];
  if (m_lanes) return PlaceInLane(c, chirp, position, chirpInDoubt);
  return chirpInDoubt ? m_frame : PlaceInStream(c, chirp);
}

int64_t CRadarFrameFollower::PlaceInStream(Channel& c, int chirp) {
  if (chirp < m_lastChirp || chirp <= c.lastChirp) {
    ++m_frame;
    for (Channel& other : m_channels) other.lastChirp = -1;
  }
  c.lastChirp = chirp;
  m_lastChirp = chirp;
  return m_frame;
}

int64_t CRadarFrameFollower::PlaceInLane(Channel& c, int chirp, int64_t position, bool chirpInDoubt) {
  const int64_t frameBytes = int64_t{m_packetsPerFrame} * m_packetBytes;
  if (chirpInDoubt) return std::max<int64_t>(position + c.lost, 0) / frameBytes;
  int64_t frame;
  if (position == c.nextPosition && chirp == c.nextChirp && c.proposed == -1) {
    // The packet after the last one: nothing lost between them.
    frame = c.nextFrame;
  } else {
    // position + lost = frame x frame bytes + slot x packet bytes, with the
    // fewest bytes lost since the last packet (less than a frame's).
    const int64_t at = Slot(chirp) * m_packetBytes;
    const int64_t lost = c.lost + (((at - position - c.lost) % frameBytes) + frameBytes) % frameBytes;
    if (lost == c.lost || lost == c.proposed) {
      c.lost = lost;
      c.proposed = -1;
    } else {
      c.proposed = lost;
    }
    frame = (position + lost - at) / frameBytes;
  }
  const int following = m_followingChirp[static_cast<size_t>(chirp)];
  c.nextPosition = position + m_packetBytes;
  c.nextChirp = following < 0 ? 0 : following;
  c.nextFrame = following < 0 ? frame + 1 : frame;
  return frame;
}
