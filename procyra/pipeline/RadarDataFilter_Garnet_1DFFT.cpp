#include "procyra/pipeline/RadarDataFilter_Garnet_1DFFT.h"

#include "commora/DbgOutput.h"

#include <algorithm>
#include <climits>

CRadarDataFilter_Garnet_1DFFT::CRadarDataFilter_Garnet_1DFFT() = default;

CRadarDataFilter_Garnet_1DFFT::~CRadarDataFilter_Garnet_1DFFT() = default;

void CRadarDataFilter_Garnet_1DFFT::ReleaseRunState() {
  m_lastCounter.clear();
  m_lastChirp.clear();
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

  // Receive channels that must complete a frame, in every transmit row.
  int rxBits[RADAR_MAX_CHIP_COUNT];
  RadarChannelBits_Rx(p, m_chipCount, m_rxPerChip, 3, rxBits);
  for (int r = 0; r < m_txCount; ++r)
    for (int x = 0; x < m_rxTotal; ++x) SetRequired(r, x, RadarChannelBits_IsSet(rxBits, x, m_rxPerChip));

  const size_t cells = static_cast<size_t>(m_txCount) * m_rxTotal;
  m_lastCounter.assign(cells, -1);
  m_lastChirp.assign(cells, -1);
  // Five packets per lane.
  RadarSeparator_SetupGarnet(m_separator, p, m_chipCount, m_rxPerChip, (m_samples + 2) * 20);
  if (m_followFrames) {
    const CParalleChannelData* stream = m_separator.GetChannel(0, 0);
    m_follower.Start(m_rxTotal, m_chirps, m_txCount, m_groupSize, m_packetLength,
                     stream && stream->GetLaneCount() > 1);
    m_markRange = kFollowedFrameRange;
  }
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
  // Most often the cache starts with a whole packet.
  if (PacketAt(cache, *consumed)) return *consumed + m_packetLength - 1;
  bool found = false;
  int more = 0;
  // A scan that finds no head stops at the last place a packet could
  // start: that place is looked at too.
  do {
    ScanChirpPackets(cache, m_packetLength, consumed, &more, [&](const unsigned char* packet, bool* end) {
      if (!Framed(packet)) return 1;
      found = *end = true;
      return 0;
    });
  } while (!found && more);
  // Taking a packet needs no byte beyond its last.
  return found ? *consumed + m_packetLength - 1 : -1;
}

void CRadarDataFilter_Garnet_1DFFT::ParseChirpPacket(int lane, CBaseBuffer* cache, int* consumed, int* more) {
  const int chipHint = m_sourceType == RADAR_SOURCE_TALON2 ? lane / 2 : -1;
  auto take = [&](const unsigned char* packet) {
    const int64_t position = m_followFrames ? LanePosition(cache, static_cast<int>(packet - cache->GetBuffer())) : 0;
    TakePacket(packet, RadarPacket_Be24(packet + 1), chipHint, position);
  };
  if (PacketAt(cache, *consumed)) {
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

void CRadarDataFilter_Garnet_1DFFT::RestartChannel(int rx) {
  for (int r = 0; r < m_txCount; ++r) {
    LastCounter(r, rx) = -1;
    LastChirp(r, rx) = -1;
  }
}

bool CRadarDataFilter_Garnet_1DFFT::CheckChirpCounter(int r, int rx, int chirp, int fc, int64_t order) {
  const int D = m_groupSize;
  const int period = (m_chirps + D - 1) / D * D;
  int& last = LastChirp(r, rx);
  int& lc = LastCounter(r, rx);
  auto logOutOfSequence = [&] {
    if (AllowLog(kGroupCounter))
      DbgOutputA(4, "Frame%lld, Tx%d, Rx%d counter expect:%d, actual:%d, last counter:%d\r\n",
                 static_cast<long long>(m_frameCounter), r, rx, (last + D) % period, chirp, last);
  };

  if (m_newFormat == 0) {
    // A packet of another frame: what the channel holds of the last one is lost.
    if (m_followFrames && fc != lc) {
      DropLeftBehind(r, rx, fc);
      lc = fc;
      last = -1;
    }
    // No frame counter to tell frames apart: where a channel cannot follow
    // its frames, a new frame makes its completion still waiting stale.
    auto startOldFrame = [&] {
      last = chirp;
      if (!m_followFrames) DropWaitingCompletion(r, rx);
      return true;
    };
    if (last == -1) return chirp < D ? startOldFrame() : false;
    if (chirp >= last + 1 && chirp <= last + D) {
      last = chirp;
      return true;
    }
    // A first-group chirp out of sequence is the next frame's start (this
    // frame lost its end): taking it loses this frame only, not that one too.
    logOutOfSequence();
    return chirp < D ? startOldFrame() : false;
  }

  auto startFrame = [&] {
    if (chirp >= m_startRow + D) return false;
    lc = fc;
    last = chirp;
    if (order >= 0) DropSentLater(fc, order);
    return true;
  };
  if (fc != lc % 16) {
    DropLeftBehind(r, rx, fc);
    if (fc != (lc + 1) % 16 && AllowLog(kGroupFrame))
      DbgOutputA(4, "Channel[T%d_R%d] Invalid: frame index jump[%d->%d]\r\n", r, rx, lc, fc);
    if (last != -1 && last / D >= 0 && last / D < m_lastGroup && AllowLog(kGroupFrame))
      DbgOutputA(4, "Last Frame[%lld] Chirp NOT complete[%d]\r\n", static_cast<long long>(lc), last);
    return startFrame();
  }
  if (last == -1) return startFrame();
  if (chirp < last) chirp += (last + D) / 512 * 512;
  if (chirp >= last + 1 && chirp <= last + D) {
    lc = fc;
    last = chirp;
    return true;
  }
  logOutOfSequence();
  return false;
}

void CRadarDataFilter_Garnet_1DFFT::DropLeftBehind(int r, int rx, int fc) {
  const int waiting = Complete(r, rx);
  if (waiting == -1 || fc == waiting || fc == (waiting + 1) % m_markRange) return;
  // Another channel could still complete the frame it waits in only while
  // this one is less than a frame ahead of it.
  DropCompletions(waiting);
}

void CRadarDataFilter_Garnet_1DFFT::DropSentLater(int fc, int64_t order) {
  DropCompletionsIf(fc, [order](int64_t sent) { return sent > order; });
}

void CRadarDataFilter_Garnet_1DFFT::TakePacket(const unsigned char* packet, uint32_t header, int chipHint,
                                              int64_t position) {
  const int L = m_packetLength;
  const unsigned char tail = packet[L - 2];
  int tag;
  int counter;
  if (m_newFormat == 0) {
    tag = static_cast<int>((header >> 20) & 0xF);
    counter = static_cast<int>((header >> 11) & 0x1FF);
  } else {
    const int flag = static_cast<int>((header >> 23) & 1);
    const int code = static_cast<int>((header >> 20) & 7);
    tag = code == 2 ? (flag ? 6 : 2) : code == 3 ? (flag ? 7 : 3) : 0;
    counter = static_cast<int>(((header >> 12) & 0xFF) | (((header >> 11) & 1) << 8));
  }

  int chip;
  if (m_newFormat != 0)
    chip = tail & 3;
  else if (chipHint != -1)
    chip = chipHint;
  else
    chip = (tag == 4 || tag == 5 || tag == 8 || tag == 9) ? 1 : 0;
  chip = std::clamp(chip, 0, m_chipCount - 1);

  // The old layout's tail repeats the counter's low nibble on Garnet D.
  const bool counterInDoubt = m_newFormat == 0 && m_chipType == RADAR_CHIP_GARNET_D && (tail & 0xF) != (counter & 0xF);
  if (counterInDoubt && AllowLog(kGroupFraming))
    DbgOutputA(4, "tailer nCounter invalid, nChannel=%d, Header nCounter = %d, Tailer nCounter = %d\r\n", tag,
               counter, tail & 0xF);

  int rx = MapChannelTag(chip, tag);
  if (rx < 0) {
    if (AllowLog(kGroupFraming)) DbgOutputA(4, "RxIndex invalid\r\n");
    return;
  }
  SaveChannelPacket(rx, packet, L);

  const int chirpIndex = counter % m_chirps;
  const int r = chirpIndex % m_txCount;
  const int sentRx = rx;
  rx = RemapRx(rx);
  if (rx < 0) return;
  if (counter >= m_chirps) {
    if (AllowLog(kGroupCounter)) DbgOutputA(4, "Chirp Index(%d) > nChirpsPerFrame(%d)\r\n", counter, m_chirps);
    return;
  }
  // Without frame counters the follower's frame number stands in for one.
  const int fc = m_followFrames ? static_cast<int>(m_follower.Place(rx, chirpIndex, position, counterInDoubt) %
                                                   kFollowedFrameRange)
                                : tail >> 4;
  // Where the packet lies in its frame's send order.
  const int64_t order =
      m_newFormat != 0 && ParsingOneLane() ? int64_t{chirpIndex} * m_rxTotal + sentRx : int64_t{-1};
  if (!CheckChirpCounter(r, rx, chirpIndex, fc, order)) {
    RestartChannel(rx);
    return;
  }

  const int D = m_groupSize;
  const int g = LastChirp(r, rx) / D;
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
               chirpIndex, tag, counter);

  if (g >= m_lastGroup) {
    CompleteChannel(r, rx, m_newFormat != 0 || m_followFrames ? fc : 0, order);
    LastChirp(r, rx) = -1;
  }
}
