#include "procyra/pipeline/RadarDataFilter_Garnet_1DFFT.h"

#include "commora/DbgOutput.h"

#include <algorithm>
#include <climits>
#include <iterator>

CRadarDataFilter_Garnet_1DFFT::CRadarDataFilter_Garnet_1DFFT() = default;

CRadarDataFilter_Garnet_1DFFT::~CRadarDataFilter_Garnet_1DFFT() = default;

void CRadarDataFilter_Garnet_1DFFT::ReleaseRunState() {
  m_streamOrder.Release();
  m_entryState.clear();
  m_channel.clear();
  m_heldBytes.clear();
  m_heldPackets = 0;
  std::fill(std::begin(m_located), std::end(m_located), Located{});
  CRadarChirpDataFilter::ReleaseRunState();
}

bool CRadarDataFilter_Garnet_1DFFT::StartRun(const tagRADARPARAMETER& p) {
  const tagRADAR_CHIP_CONFIG_INFO& chip = p.CHIPCONFIGINFO;
  const tagRADAR_WAVE_INFO& w0 = p.MULTI_WAVE_INFO.WaveInfo[0];
  if (!ReadChipLayout(p)) return false;
  if (w0.ChirpsPerFrame < 1) return RefuseRunConfig("ChirpsPerFrame", w0.ChirpsPerFrame);
  if (w0.SamplesPerChirp < 1) return RefuseRunConfig("SamplesPerChirp", w0.SamplesPerChirp);
  if (!AllocateFrames(w0.ChirpsPerFrame, w0.SamplesPerChirp)) return false;

  m_chirps = w0.ChirpsPerFrame;
  m_samples = w0.SamplesPerChirp;
  m_startRow = std::clamp(w0._1DFFTOutputStartRow, 0, m_chirps - 1);
  m_rowCount = std::clamp(w0._1DFFTOutputRows, 1, m_chirps);
  if (m_startRow + m_rowCount > m_chirps) m_rowCount = m_chirps - m_startRow;
  m_packetLength = 4 * m_samples + 8;
  m_dsRate = std::max(chip.MCUDSRate, 1);
  m_groupSize = static_cast<int>(std::min<int64_t>(int64_t{m_dsRate} * m_txCount, INT_MAX / 4));
  m_newFormat = chip.NewDataFormat;
  m_lastGroup = (m_startRow + m_rowCount) / m_groupSize - 1;
  m_followFrames = m_newFormat == 0 && m_lastGroup >= 1;
  // Only there does a packet that begins a channel's frame also end it.
  m_checkSendOrder = m_newFormat != 0 && m_lastGroup <= 0;
  if (m_followFrames) SetMarkRange(kFollowedFrameRange);
  // Without frame counters or frame numbers every frame carries mark 0.
  SetMarksRepeat(m_newFormat == 0 && !m_followFrames);

  // Receive channels that must complete a frame, in every transmit row.
  int rxBits[RADAR_MAX_CHIP_COUNT];
  RadarChannelBits_Rx(p, m_chipCount, m_rxPerChip, 3, rxBits);
  int parts = 0;
  for (int r = 0; r < m_txCount; ++r)
    for (int x = 0; x < m_rxTotal; ++x) {
      SetRequired(r, x, RadarChannelBits_IsSet(rxBits, x, m_rxPerChip));
      parts += IsRequired(r, x);
    }

  m_rowsShareAGroup = m_newFormat != 0 && m_lastGroup <= 0 && m_txCount > 1;
  // The 9-bit chirp counter wraps in a frame of more chirps.
  m_channelChirpsRise = m_newFormat != 0 && m_lastGroup >= 1 && m_chirps <= 512;
  m_entryState.assign(static_cast<size_t>(m_txCount) * m_rxTotal, EntryState{});
  m_channel.assign(static_cast<size_t>(m_rxTotal), ChannelState{});
  m_streamOrder.Start(m_txCount, m_rxTotal, kFrameCounterRange);
  m_forgotDoubted = CRadarFrameWindow::kNone;
  // Five packets per lane.
  RadarSeparator_SetupGarnet(m_separator, p, m_chipCount, m_rxPerChip, (m_samples + 2) * 20);
  const CParalleChannelData* stream = m_separator.GetChannel(0, 0);
  const bool lanes = stream && stream->GetLaneCount() > 1;
  m_lanesByChannel = m_sourceType == RADAR_SOURCE_TALON2 && lanes;
  // Otherwise one stream per chip and receive channel, numbered as the channels.
  m_streamsByChannel = m_sourceType != RADAR_SOURCE_TALON2 && m_txCount != m_rxTotal;
  // Two lanes per chip, its receive channels in tag order.
  for (int lane = 0; lane < PARALLEL_MAX_LANES; ++lane)
    m_laneChannel[lane] = MapChannelTag(std::min(lane / 2, m_chipCount - 1), lane % 2 ? 6 : 2);
  m_lanePackets = m_followFrames && lanes;
  // The order of a chirp's channels is learned from the stream.
  ConfirmsFirstFrame(m_newFormat != 0 && !m_checkSendOrder && !lanes && parts >= 2);
  if (m_followFrames) m_follower.Start(m_rxTotal, m_chirps, m_txCount, m_groupSize, m_packetLength, lanes, &m_lanesBeside);
  if (m_followFrames) m_heldBytes.assign(static_cast<size_t>(m_rxTotal) * m_packetLength, 0);
  return true;
}

bool CRadarDataFilter_Garnet_1DFFT::Framed(const unsigned char* packet) {
  const uint32_t header = RadarPacket_Be24(packet + 1);
  const int count = static_cast<int>(header & 0x7FF) - 1;
  const int compared = m_rawKind ? count : (count & 0x1FF);
  if (compared != m_samples) {
    if (AllowLog(kGroupCount)) DbgOutputA(4, "sample count invalid, actual %d, expect %d\r\n", compared, m_samples);
    return false;
  }
  if (packet[m_packetLength - 1] != RADAR_PACKET_TAIL) {
    if (AllowLog(kGroupFraming)) DbgOutputA(4, "tailer tag invalid\r\n");
    return false;
  }
  return true;
}

bool CRadarDataFilter_Garnet_1DFFT::PacketAt(const CBaseBuffer* cache, int pos) const {
  if (pos < 0 || pos + m_packetLength > cache->GetAvailSize()) return false;
  const unsigned char* packet = cache->GetBuffer() + pos;
  if (packet[0] != RADAR_PACKET_HEAD || packet[m_packetLength - 1] != RADAR_PACKET_TAIL) return false;
  const int count = static_cast<int>(RadarPacket_Be24(packet + 1) & 0x7FF) - 1;
  return (m_rawKind ? count : (count & 0x1FF)) == m_samples;
}

int CRadarDataFilter_Garnet_1DFFT::FindChirpPacket(CBaseBuffer* cache, int* consumed) {
  Located& located = m_located[LocatedSlot(cache)];
  // Most often the cache starts with a whole packet.
  if (PacketAt(cache, *consumed)) {
    located = {cache, *consumed};
    return *consumed + m_packetLength - 1;
  }
  if (!FindFramedPacket(cache, m_packetLength, consumed, [this](const unsigned char* p) { return Framed(p); }))
    return -1;
  located = {cache, *consumed};
  // Taking a packet needs no byte beyond its last.
  return *consumed + m_packetLength - 1;
}

void CRadarDataFilter_Garnet_1DFFT::ParseChirpPacket(int lane, CBaseBuffer* cache, int* consumed, int* more) {
  // The lane of the USB board's stream, else the stream (a chip's receive channel's).
  const int where = m_sourceType == RADAR_SOURCE_TALON2 ? lane : m_streamsByChannel ? ParsedStreamIndex(m_rxPerChip) : 0;
  auto take = [&](const unsigned char* packet) {
    const int64_t position = m_followFrames ? LanePosition(cache, static_cast<int>(packet - cache->GetBuffer())) : 0;
    TakePacket(packet, RadarPacket_Be24(packet + 1), where, position);
  };
  // The packet FindChirpPacket found there is whole.
  Located& located = m_located[LocatedSlot(cache)];
  const bool found = located.cache == cache && located.offset == *consumed;
  located.cache = nullptr;
  if (found || PacketAt(cache, *consumed)) {
    take(cache->GetBuffer() + *consumed);
    *consumed += m_packetLength;
    *more = *consumed + m_packetLength <= cache->GetAvailSize() ? 1 : 0;
    return;
  }
  bool taken = false;
  // As FindChirpPacket, taking the packet it finds.
  do {
    ScanChirpPackets(cache, m_packetLength, consumed, more, [&](const unsigned char* packet, bool* end) {
      if (!Framed(packet)) return 1;
      take(packet);
      taken = *end = true;
      return m_packetLength;
    });
  } while (!taken && *more);
}

int CRadarDataFilter_Garnet_1DFFT::MapChannelTag(int chip, int tag) const {
  if (chip == 0) {
    if (tag == 4 || tag == 5 || tag == 8 || tag == 9) tag -= 2;
  } else if (chip == 1) {
    if (tag == 2 || tag == 3 || tag == 6 || tag == 7) tag += 2;
  }
  int rx = -1;
  if (m_txCount == m_rxTotal) {
    if (tag == 2 || tag == 3 || tag == 6 || tag == 7) rx = 0;
    if (tag == 4 || tag == 5 || tag == 8 || tag == 9) rx = 1;
  } else {
    if (tag == 2 || tag == 3) rx = 0;
    if (tag == 6 || tag == 7) rx = 1;
    if (tag == 4 || tag == 5) rx = 2;
    if (tag == 8 || tag == 9) rx = 3;
  }
  return rx >= 0 && rx < m_rxTotal ? rx : -1;
}

int CRadarDataFilter_Garnet_1DFFT::PacketsBeside(int rx, int64_t position, CRadarFrameFollower::BesidePacket* out,
                                                int max) {
  const CParalleChannelData* stream = m_separator.GetChannel(0, 0);
  if (!stream) return 0;
  int n = 0;
  // Every lane holds the bytes beside the packet being parsed, not yet trimmed.
  for (int lane = 0; lane < stream->GetLaneCount() && n < max; ++lane) {
    const CBaseBuffer* cache = stream->GetLaneCache(lane);
    const int64_t at = position - (stream->GetLaneBytes() - cache->GetAvailSize());
    if (at < 0 || at > INT_MAX || !PacketAt(cache, static_cast<int>(at))) continue;
    const unsigned char* packet = cache->GetBuffer() + at;
    const uint32_t header = RadarPacket_Be24(packet + 1);
    const int counter = static_cast<int>((header >> 11) & 0x1FF);
    const int tail = packet[m_packetLength - 2];
    if (counter >= m_chirps || (m_chipType == RADAR_CHIP_GARNET_D && (tail & 0xF) != (counter & 0xF))) continue;
    int other = MapChannelTag(std::min(lane / 2, m_chipCount - 1), static_cast<int>((header >> 20) & 0xF));
    if (other != m_laneChannel[lane]) continue;
    other = RemapRx(other);
    if (other >= 0 && other != rx) out[n++] = {other, counter};
  }
  return n;
}

void CRadarDataFilter_Garnet_1DFFT::RestartChannel(int rx) {
  for (int r = 0; r < m_txCount; ++r) {
    EntryState& e = State(r, rx);
    // A frame given up part-way: where the row began it (perhaps from a
    // damaged counter) tells nothing of the board's order.
    if (m_newFormat != 0 && e.lastChirp != -1 && ParsingOneLane())
      m_streamOrder.ForgetKeptBegin(r, rx, e.lastCounter);
    e.lastCounter = -1;
    e.fillingFrame = -1;
    e.lastChirp = -1;
  }
}

void CRadarDataFilter_Garnet_1DFFT::LogOutOfSequence(int r, int rx, int chirp, int last) {
  const int D = m_groupSize;
  if (AllowLog(kGroupCounter))
    DbgOutputA(4, "Frame%lld, Tx%d, Rx%d counter expect:%d, actual:%d, last counter:%d\r\n",
               static_cast<long long>(m_frameCounter), r, rx, (last + D) % ((m_chirps + D - 1) / D * D), chirp, last);
}

inline bool CRadarDataFilter_Garnet_1DFFT::CheckOldLayoutChirp(int r, int rx, int chirp, int frame) {
  const int D = m_groupSize;
  EntryState& e = State(r, rx);
  // A packet of another frame: what the channel holds of the last one is lost.
  if (m_followFrames && frame != e.fillingFrame) {
    e.fillingFrame = frame;
    e.lastChirp = -1;
  }
  // No frame number to tell frames apart: where a channel cannot follow
  // its frames, a new frame makes its completion still waiting stale.
  auto startFrame = [&] {
    e.lastChirp = chirp;
    if (!m_followFrames) DropEntryFrame(r, rx, 0);
    return true;
  };
  if (e.lastChirp == -1) return chirp < D ? startFrame() : false;
  if (chirp >= e.lastChirp + 1 && chirp <= e.lastChirp + D) {
    e.lastChirp = chirp;
    return true;
  }
  // A first-group chirp out of sequence is the next frame's start (this
  // frame lost its end): taking it loses this frame only, not that one too.
  LogOutOfSequence(r, rx, chirp, e.lastChirp);
  return chirp < D ? startFrame() : false;
}

bool CRadarDataFilter_Garnet_1DFFT::CheckNewLayoutChirp(int r, int rx, int chirp, int fc, int64_t order) {
  const int D = m_groupSize;
  EntryState& e = State(r, rx);
  auto startFrame = [&] {
    if (chirp >= m_startRow + D) return false;
    if (order >= 0) {
      // One packet per channel makes the frame: a completion of it sent
      // after this one, or one of a later frame, is in doubt.
      DropSentLater(fc, order);
      e.beganAt = order;
    }
    if (ParsingOneLane()) {
      // With more packets per channel the board's order of channels is its
      // own, kept frame after frame; a begin past the entry's first chirp
      // sent (that one lost or read as another's) shows nothing of it. The
      // board sends one chirp of each MCUDSRate window: the entry's chirp
      // in the first group is its first.
      const int first = m_startRow + ((r - m_startRow) % m_txCount + m_txCount) % m_txCount;
      const bool firstSent = chirp >= first && (chirp - first) % m_txCount == 0;
      // Nor does the first frame while it waits in doubt, nor the frames
      // after it until it goes out.
      const int doubted = FirstFrameDoubted();
      if (doubted != CRadarFrameWindow::kNone && doubted != m_forgotDoubted) {
        m_streamOrder.ForgetKeptFrame(doubted);
        m_forgotDoubted = doubted;
      }
      if (order < 0 && firstSent)
        m_streamOrder.BeginInKeptOrder(r, rx, fc, [&](int row, int x) {
          NoteDropCause(kDropSendOrder);
          DropEntryFrame(row, x, fc);
          EntryState& other = State(row, x);
          if (other.lastCounter == fc) other.lastCounter = other.lastChirp = -1;
        });
      m_streamOrder.Begin(r, rx, fc, nullptr);
    }
    e.lastCounter = fc;
    e.lastChirp = chirp;
    return true;
  };
  if (fc != e.lastCounter % kFrameCounterRange) {
    if (fc != (e.lastCounter + 1) % kFrameCounterRange && AllowLog(kGroupFrame))
      DbgOutputA(4, "Channel[T%d_R%d] Invalid: frame index jump[%d->%d]\r\n", r, rx, e.lastCounter, fc);
    if (e.lastChirp != -1 && e.lastChirp / D >= 0 && e.lastChirp / D < m_lastGroup && AllowLog(kGroupFrame))
      DbgOutputA(4, "Last Frame[%lld] Chirp NOT complete[%d]\r\n", static_cast<long long>(e.lastCounter), e.lastChirp);
    return startFrame();
  }
  if (e.lastChirp == -1) {
    // In send order, a second packet under the counter a channel completed
    // with (sent twice, or another channel's with its channel field
    // damaged) cannot be told from the first: neither is kept.
    if (order >= 0 && e.lastCounter == fc) {
      DropEntryFrame(r, rx, fc);
      return false;
    }
    return startFrame();
  }
  if (chirp < e.lastChirp) chirp += (e.lastChirp + D) / 512 * 512;
  if (chirp >= e.lastChirp + 1 && chirp <= e.lastChirp + D) {
    e.lastChirp = chirp;
    return true;
  }
  LogOutOfSequence(r, rx, chirp, e.lastChirp);
  return false;
}

void CRadarDataFilter_Garnet_1DFFT::DropSentLater(int fc, int64_t order) {
  bool dropped = false;
  DropFrameIf(fc, [order, &dropped](int64_t sent) {
    const bool later = sent > order;
    dropped |= later;
    return later;
  });
  for (int r = 0; r < m_txCount; ++r)
    for (int x = 0; x < m_rxTotal; ++x) {
      EntryState& e = State(r, x);
      const int completed = e.lastCounter;
      if (e.lastChirp != -1 || completed < 0) continue;
      // A completion of a later frame came before this frame's packet: the
      // board sends frame after frame, so one of the two counters is damaged.
      const bool laterFrame = RadarMark_IsNewer(completed, fc, kFrameCounterRange);
      if (laterFrame) DropEntryFrame(r, x, completed);
      // A channel whose completion went begins that frame with its next packet.
      if (laterFrame || (completed == fc && e.beganAt > order)) {
        e.lastCounter = -1;
        dropped = true;
      }
    }
  if (dropped) NoteDropCause(kDropSendOrder);
}

inline void CRadarDataFilter_Garnet_1DFFT::FillChannel(const unsigned char* packet, int r, int rx, int chirp, int tag,
                                                       int counter, int mark, int64_t order) {
  const bool accepted =
      m_newFormat != 0 ? CheckNewLayoutChirp(r, rx, chirp, mark, order) : CheckOldLayoutChirp(r, rx, chirp, mark);
  if (!accepted) {
    RestartChannel(rx);
    return;
  }
  if (m_channelChirpsRise) {
    ChannelState& c = ChannelOf(rx);
    c.lastChirp = chirp;
    c.lastCounter = mark;
  }
  const int L = m_packetLength;
  const int D = m_groupSize;
  int& lastChirp = State(r, rx).lastChirp;
  const int g = lastChirp / D;
  if (int64_t{g} * m_samples + m_samples > m_frameValues) {
    // A counter stretched past the frame (by the 512 wrap) has no row to go to.
    if (AllowLog(kGroupIndex))
      DbgOutputA(4, "%s: chirp group %d beyond %d chirps, packet dropped\r\n", GetName(), g, m_chirps);
    RestartChannel(rx);
    return;
  }
  int16_t* outI = FillLane(r, 2 * rx);
  int16_t* outQ = FillLane(r, 2 * rx + 1);
  if (!outI || !outQ) return;
  int16_t* bgI = m_bgEnable ? BackgroundLane(r, 2 * rx) : nullptr;
  int16_t* bgQ = m_bgEnable ? BackgroundLane(r, 2 * rx + 1) : nullptr;
  const size_t at = static_cast<size_t>(g) * m_samples;
  const uint16_t sum = RadarChirp_StoreSamples(packet + 4, m_samples, outI + at, outQ + at, bgI, bgQ, m_bgCount);
  if (sum != RadarPacket_Be16(packet + L - 4) && AllowLog(kGroupCrc))
    DbgOutputA(3, "CRC INVALID: nTxIndex=%d, nRxIndex=%d, nChirpIndex=%d, nChannelTag=%d, nCounter=%d\r\n", r, rx,
               chirp, tag, counter);
  if (g >= m_lastGroup) {
    if (m_newFormat != 0 && order < 0 && ParsingOneLane()) ConfirmWhenWhole(r, rx, mark);
    CompleteChannel(r, rx, mark, order);
    lastChirp = -1;
  }
}

CRadarDataFilter_Garnet_1DFFT::Fields CRadarDataFilter_Garnet_1DFFT::ReadFields(const unsigned char* packet,
                                                                                uint32_t header, int lane) {
  const unsigned char tail = packet[m_packetLength - 2];
  Fields f;
  if (m_newFormat == 0) {
    f.tag = static_cast<int>((header >> 20) & 0xF);
    f.counter = static_cast<int>((header >> 11) & 0x1FF);
  } else {
    const int flag = static_cast<int>((header >> 23) & 1);
    const int code = static_cast<int>((header >> 20) & 7);
    f.tag = code == 2 ? (flag ? 6 : 2) : code == 3 ? (flag ? 7 : 3) : 0;
    f.counter = static_cast<int>(((header >> 12) & 0xFF) | (((header >> 11) & 1) << 8));
  }
  int chip;
  if (m_newFormat != 0)
    chip = tail & 3;
  else if (m_sourceType == RADAR_SOURCE_TALON2)
    chip = lane / 2;
  else
    chip = (f.tag == 4 || f.tag == 5 || f.tag == 8 || f.tag == 9) ? 1 : 0;
  chip = std::clamp(chip, 0, m_chipCount - 1);

  // The old layout's tail repeats the counter's low nibble on Garnet D.
  f.counterInDoubt = m_newFormat == 0 && m_chipType == RADAR_CHIP_GARNET_D && (tail & 0xF) != (f.counter & 0xF);
  if (f.counterInDoubt && AllowLog(kGroupFraming))
    DbgOutputA(4, "tailer nCounter invalid, nChannel=%d, Header nCounter = %d, Tailer nCounter = %d\r\n", f.tag,
               f.counter, tail & 0xF);
  f.rx = MapChannelTag(chip, f.tag);
  // A lane of the USB board, or a stream of the MCU wrapper other than the
  // first (which a single stream is too), carries one receive channel: a
  // tag that names another is damaged.
  const bool otherChannel = m_lanesByChannel ? lane < PARALLEL_MAX_LANES && f.rx != m_laneChannel[lane]
                                             : m_streamsByChannel && lane > 0 && f.rx != lane;
  if (otherChannel) f.rx = -1;
  return f;
}

void CRadarDataFilter_Garnet_1DFFT::ConfirmWhenWhole(int r, int rx, int mark) {
  if (FirstFrameDoubted() != CRadarFrameWindow::kNone) return;
  ChannelState& c = ChannelOf(rx);
  if (c.confirmMark != mark) {
    c.confirmMark = mark;
    c.rowsDone = 0;
  }
  c.rowsDone |= uint32_t{1} << r;
  const uint32_t required = RequiredRows(rx);
  if ((c.rowsDone & required) != required) return;
  for (int k = 0; k < m_txCount; ++k)
    if (c.rowsDone >> k & 1) m_streamOrder.ConfirmKeptBegin(k, rx, mark);
}

bool CRadarDataFilter_Garnet_1DFFT::CounterFits(int r, int rx, int chirpIndex, int fc, int64_t order) {
  // The board sends frame after frame, in whatever order of channels.
  if (ParsingOneLane()) {
    bool late = false;
    const bool inDoubt = m_streamOrder.Seen(fc, [&](int row, int x, int newest) {
      // Where the order of channels is read, this packet comes too late
      // when a channel sent before it in its row began that frame (the
      // order is the channels' as sent, before any remapping).
      late |= order >= 0 && row == r && State(row, x).beganAt >= 0 && State(row, x).beganAt < order;
      // The frame is in doubt: where the entry began it tells nothing of
      // the board's order either.
      DropEntryFrame(row, x, newest);
      m_streamOrder.ForgetKeptBegin(row, x, newest);
      EntryState& e = State(row, x);
      if (e.lastCounter == newest) e.lastCounter = e.lastChirp = -1;
    });
    if (inDoubt) {
      NoteDropCause(kDropSendOrder);
      // The frames after this one that went out may have gone out under a
      // damaged counter: theirs may come again.
      ForgetTakenFrom(fc);
    }
    if (late) {
      RestartChannel(rx);
      return false;
    }
  }
  if (m_channelChirpsRise) {
    // An index read as another row's keeps each row's sequence: only the
    // channel's shows it, and its rows' begins would teach a turned order.
    // A channel that completed the frame begins it again (a repeat, or a
    // counter read as the previous frame's): its rows tell that apart.
    ChannelState& c = ChannelOf(rx);
    if (fc != c.lastCounter) return true;
    // The board sends the same chirp of every MCUDSRate window.
    const int T = m_txCount;
    const int D = m_groupSize;
    if (chirpIndex > c.lastChirp && chirpIndex % D / T == c.lastChirp % D / T) return true;
    bool underWay = false;
    for (int k = 0; k < m_txCount; ++k) underWay |= State(k, rx).lastChirp != -1 && State(k, rx).lastCounter == fc;
    if (!underWay) return true;
    c.lastChirp = c.lastCounter = -1;
    RestartChannel(rx);
    return false;
  }
  if (!m_rowsShareAGroup) return true;
  ChannelState& c = ChannelOf(rx);
  // An index that falls under the counter is out of sequence itself: the
  // channel's next packet is read against the one before it.
  if (fc == c.lastCounter && chirpIndex < c.lastChirp) return true;
  // A row that completed the last counter's frame already begins the next
  // one (the index before it was damaged, or read lower).
  const EntryState& e = State(r, rx);
  const bool rowDone = e.lastCounter == c.lastCounter && e.lastChirp == -1;
  const bool inDoubt = c.lastChirp >= 0 && chirpIndex > c.lastChirp && fc != c.lastCounter && !rowDone;
  c.lastChirp = chirpIndex;
  c.lastCounter = fc;
  if (inDoubt) RestartChannel(rx);
  return !inDoubt;
}

bool CRadarDataFilter_Garnet_1DFFT::FollowFrame(const unsigned char* packet, uint32_t header, int rx, int chirpIndex,
                                                const Fields& f, int64_t position, int* frame) {
  const int L = m_packetLength;
  if (m_lanePackets) {
    // A lane's packet back to back with an identical one was sent twice:
    // the copy is bytes the lane gained, which its later packets' places
    // must not count (copies of a frame's worth would read as a frame).
    ChannelState& c = ChannelOf(rx);
    const uint64_t print = uint64_t{header} << 32 | uint64_t{RadarPacket_Be16(packet + L - 4)} << 8 | packet[L - 2];
    if (position == c.printNext && print == c.print) {
      c.printNext += L;
      m_follower.Gained(rx, L);
      return false;
    }
    c.print = print;
    c.printNext = position + L;
  }
  const CRadarFrameFollower::Placement place = m_follower.Place(rx, chirpIndex, position, f.counterInDoubt);
  if (place.moved) OffsetMoved(rx);
  if ((place.unconfirmed || m_heldPackets > 0) && !SettleHeld(place, packet, rx, chirpIndex, f.tag, f.counter))
    return false;
  *frame = static_cast<int>(place.frame & (kFollowedFrameRange - 1));
  return true;
}

void CRadarDataFilter_Garnet_1DFFT::TakePacket(const unsigned char* packet, uint32_t header, int lane,
                                              int64_t position) {
  const Fields f = ReadFields(packet, header, lane);
  if (f.rx < 0) {
    if (AllowLog(kGroupFraming)) DbgOutputA(4, "RxIndex invalid\r\n");
    return;
  }
  SaveChannelPacket(f.rx, packet, m_packetLength);

  const int chirpIndex = f.counter % m_chirps;
  const int r = chirpIndex % m_txCount;
  // One packet per channel makes a frame: where the packet lies in its
  // frame's send order.
  const int64_t order = m_checkSendOrder && ParsingOneLane() ? int64_t{chirpIndex} * m_rxTotal + f.rx : -1;
  const int rx = RemapRx(f.rx);
  if (rx < 0) return;
  if (f.counter >= m_chirps) {
    if (AllowLog(kGroupCounter)) DbgOutputA(4, "Chirp Index(%d) > nChirpsPerFrame(%d)\r\n", f.counter, m_chirps);
    return;
  }
  int mark = 0;
  if (m_newFormat != 0) {
    mark = packet[m_packetLength - 2] >> 4;
    if (!CounterFits(r, rx, chirpIndex, mark, order)) return;
  } else if (m_followFrames) {
    // Without frame counters the follower's frame number stands in for one.
    if (!FollowFrame(packet, header, rx, chirpIndex, f, position, &mark)) return;
    // The tail contradicts the chirp index and reads one the frame has:
    // either may be the damaged one, so neither the row nor the place in
    // the channel's frame is known. (A tail beyond the frame is damaged.)
    if (f.counterInDoubt && (packet[m_packetLength - 2] & 0xF) < m_chirps) {
      RestartChannel(rx);
      return;
    }
  }
  PartPacket(r, rx, mark);
  FillChannel(packet, r, rx, chirpIndex, f.tag, f.counter, mark, order);
}

void CRadarDataFilter_Garnet_1DFFT::OffsetMoved(int rx) {
  // A young offset came of damaged chirp indices, and a lane taken back
  // numbers frames again: what the channel completed under the offset
  // given up and has not gone out may hold other frames' packets.
  int64_t from = 0;
  int64_t to = -1;
  m_follower.GivenUp(rx, &from, &to);
  for (int64_t frame = std::max(from, to - CRadarFrameWindow::kFrames + 1); frame <= to; ++frame)
    for (int r = 0; r < m_txCount; ++r) DropEntryFrame(r, rx, static_cast<int>(frame & (kFollowedFrameRange - 1)));
  RestartChannel(rx);
}

bool CRadarDataFilter_Garnet_1DFFT::SettleHeld(const CRadarFrameFollower::Placement& place,
                                              const unsigned char* packet, int rx, int chirp, int tag, int counter) {
  ChannelState& c = ChannelOf(rx);
  unsigned char* bytes = m_heldBytes.data() + static_cast<size_t>(rx) * m_packetLength;
  if (c.held) {
    c.held = false;
    --m_heldPackets;
    if (place.settled >= 0)
      FillChannel(bytes, c.heldChirp % m_txCount, rx, c.heldChirp, c.heldTag, c.heldCounter,
                  static_cast<int>(place.settled & (kFollowedFrameRange - 1)), -1);
  }
  if (!place.unconfirmed) return true;
  c.held = true;
  c.heldChirp = chirp;
  c.heldTag = tag;
  c.heldCounter = counter;
  ++m_heldPackets;
  std::copy(packet, packet + m_packetLength, bytes);
  return false;
}
