#include "procyra/pipeline/RadarDataFilter_QuartzB_1DFFT.h"

#include "commora/DbgOutput.h"

#include <algorithm>

// The table of differences.
CRadarDataFilter_QuartzB_1DFFT::CRadarDataFilter_QuartzB_1DFFT()
    : m_variant{.dsRateDivides = 0, .waveByPosition = 0, .defaultRxBits = 15, .lvdsOneChannel = 1} {}

CRadarDataFilter_QuartzB_1DFFT::CRadarDataFilter_QuartzB_1DFFT(const tagVARIANT& variant) : m_variant(variant) {}

CRadarDataFilter_QuartzB_1DFFT::~CRadarDataFilter_QuartzB_1DFFT() = default;

CRadarDataFilter_OnyxV_1DFFT::CRadarDataFilter_OnyxV_1DFFT()
    : CRadarDataFilter_QuartzB_1DFFT(
          {.dsRateDivides = 1, .waveByPosition = 1, .defaultRxBits = 3, .lvdsOneChannel = 0}) {}

CRadarDataFilter_OnyxV_1DFFT::~CRadarDataFilter_OnyxV_1DFFT() = default;

void CRadarDataFilter_QuartzB_1DFFT::ReleaseRunState() {
  m_seenCounter.clear();
  m_position.clear();
  m_placeLost.clear();
  m_sharedIndex.clear();
  m_laneOfChannel.clear();
  CRadarQuartzChirpDataFilter::ReleaseRunState();
}

bool CRadarDataFilter_QuartzB_1DFFT::StartRun(const tagRADARPARAMETER& p) {
  const tagRADAR_WAVE_INFO& w0 = p.MULTI_WAVE_INFO.WaveInfo[0];
  if (!ReadChipLayout(p)) return false;
  if (w0.ChirpsPerFrame < 1) return RefuseRunConfig("ChirpsPerFrame", w0.ChirpsPerFrame);
  if (w0.SamplesPerChirp < 1) return RefuseRunConfig("SamplesPerChirp", w0.SamplesPerChirp);
  if (!AllocateFrames(w0.ChirpsPerFrame, w0.SamplesPerChirp)) return false;
  m_framesShareCounters = p.CHIPCONFIGINFO.LowPowerLevel == 4;
  if (m_framesShareCounters) SetMarkRange(kFrameCounterRange * kMarksPerCounter);
  if (!ReadWaveLayout(p, m_variant.defaultRxBits)) return false;
  m_chirps = w0.ChirpsPerFrame;
  m_samples = w0.SamplesPerChirp;
  m_packetLength = (m_rawKind ? 2 : 4) * m_samples + 8;
  m_dsRate = std::max(p.CHIPCONFIGINFO.MCUDSRate, 1);
  // Where the rate divides the rows the MCU sends one chirp in m_dsRate.
  m_framePackets = m_variant.dsRateDivides && m_mode != 2 ? std::max(m_chirps / m_dsRate, 1) : m_chirps;
  m_seenCounter.assign(static_cast<size_t>(m_rxTotal), 0);
  m_position.assign(static_cast<size_t>(m_rxTotal), -1);
  m_placeLost.assign(static_cast<size_t>(m_rxTotal), 0);
  m_sharedIndex.assign(static_cast<size_t>(m_rxTotal), 0);
  m_leftCounter.assign(static_cast<size_t>(m_rxTotal), -1);
  m_underCounter.assign(static_cast<size_t>(m_rxTotal), 0);

  // Five packets per lane.
  const int cacheLimit = (m_samples + 2) * 20;
  const tagRADAR_CHIP_CONFIG_INFO& chip = p.CHIPCONFIGINFO;
  m_laneOfChannel.assign(static_cast<size_t>(m_rxTotal), -1);
  m_interleaved = false;
  if (m_variant.lvdsOneChannel && chip.DspOutputType == RADAR_DSP_OUTPUT_ADC_LVDS &&
      chip.SourceType != RADAR_SOURCE_SIMULATOR) {
    RadarSeparator_SetupInterleaved(m_separator, RadarParameter_GetRxChannelCount(&p), 4, cacheLimit);
    m_interleaved = true;
    SetLanePacketLength(m_packetLength);
    int rxBits[RADAR_MAX_CHIP_COUNT];
    RadarChannelBits_Rx(p, m_chipCount, m_rxPerChip, m_variant.defaultRxBits, rxBits);
    RadarChannelBits_Lanes(rxBits, m_rxTotal, m_rxPerChip, &m_laneOfChannel);
  } else {
    RadarSeparator_SetupStreams(m_separator, m_chipCount, m_rxPerChip, 4, cacheLimit);
  }
  return true;
}

void CRadarDataFilter_QuartzB_1DFFT::RestartChannel(int rx) {
  m_position[static_cast<size_t>(rx)] = -1;
  // Several frames under one counter are told apart by their packets'
  // count alone: a channel that starts again in the middle of them has no
  // place among them until the counter changes.
  if (m_framesShareCounters) m_placeLost[static_cast<size_t>(rx)] = 1;
}

void CRadarDataFilter_QuartzB_1DFFT::SpoilFrame(int rx, int mark) {
  NoteDropCause(kDropSendOrder);
  DropChannelFrame(rx, mark);
  // Several frames under one counter: it has no place among them until the
  // counter changes.
  if (m_framesShareCounters)
    m_placeLost[static_cast<size_t>(rx)] = 1;
  else
    m_position[static_cast<size_t>(rx)] = m_chirps;
}

bool CRadarDataFilter_QuartzB_1DFFT::OthersWholeUnder(int rx, int fc) const {
  for (int y = 0; y < m_rxTotal; ++y)
    if (y != rx && m_seenCounter[static_cast<size_t>(y)] == fc && m_position[static_cast<size_t>(y)] >= 0 &&
        m_position[static_cast<size_t>(y)] != m_framePackets - 1)
      return false;
  return true;
}

void CRadarDataFilter_QuartzB_1DFFT::ParseChirpPacket(int lane, CBaseBuffer* cache, int* consumed, int* more) {
  m_lane = lane;
  const int selected = RadarParameter_GetSelectWaveIndex(GetParameterRecord());
  SelectWave(selected);
  int startRow = 0;
  int rowCount = 1;
  RowRange(m_waves[0], Divisor(selected, m_variant.dsRateDivides ? m_dsRate : 1), &startRow, &rowCount);
  const int L = m_packetLength;
  ScanChirpPackets(cache, L, consumed, more, [&](const unsigned char* packet, bool* end) {
    if (!Framed(packet)) return 1;
    PacketEndsAt(m_interleaved ? LanePosition(cache, static_cast<int>(packet - cache->GetBuffer()) + L) : -1);
    *end = TakePacket(packet, RadarPacket_Be24(packet + 1), selected, startRow, rowCount);
    return L;
  });
}

bool CRadarDataFilter_QuartzB_1DFFT::Framed(const unsigned char* packet) {
  const uint32_t header = RadarPacket_Be24(packet + 1);
  const int words = static_cast<int>(header & 0xFFF) + 1;
  const int count = m_rawKind ? 2 * words : words;
  if (count != m_samples) {
    if (AllowLog(kGroupCount)) DbgOutputA(4, "sample count invalid, actual %d, expect %d\r\n", count, m_samples);
    return false;
  }
  if (!AcceptsPacketKind(static_cast<int>((header >> 20) & 3))) return false;
  if (packet[m_packetLength - 1] != RADAR_PACKET_TAIL) {
    if (AllowLog(kGroupFraming)) DbgOutputA(4, "tailer tag invalid\r\n");
    return false;
  }
  return true;
}

int CRadarDataFilter_QuartzB_1DFFT::FindChirpPacket(CBaseBuffer* cache, int* consumed) {
  // Taking a packet needs no byte beyond its last.
  return FindFramedPacket(cache, m_packetLength, consumed, [this](const unsigned char* p) { return Framed(p); })
             ? *consumed + m_packetLength - 1
             : -1;
}

bool CRadarDataFilter_QuartzB_1DFFT::TakePacket(const unsigned char* packet, uint32_t header, int selectedWave,
                                                int startRow, int rowCount) {
  const unsigned char tail = packet[m_packetLength - 2];
  const int chip = std::min(tail & 3, m_chipCount - 1);
  const int rx = static_cast<int>((header >> 22) & 3) + chip * m_rxPerChip;
  const int fc = tail >> 4;
  if (!CheckRxIndex(rx) || InOtherChannelsStream(rx, m_rxPerChip)) return true;
  // An enabled channel's packet in another's lane had its channel field damaged.
  const int ownLane = m_laneOfChannel[static_cast<size_t>(rx)];
  if (ownLane >= 0 && ownLane != m_lane) {
    if (AllowLog(kGroupFraming)) DbgOutputA(4, "a packet of receive channel %d in lane %d, dropped\r\n", rx, m_lane);
    return true;
  }
  SaveChannelPacket(rx, packet, m_packetLength);

  int& position = m_position[static_cast<size_t>(rx)];
  int& seen = m_seenCounter[static_cast<size_t>(rx)];
  int& index = m_sharedIndex[static_cast<size_t>(rx)];
  int& under = m_underCounter[static_cast<size_t>(rx)];
  // The frame's mark: its counter, with several frames under one counter
  // the counter and the frame's index under it.
  const auto markOf = [&](int i) { return m_framesShareCounters ? fc * kMarksPerCounter + i : fc; };
  const bool next = fc == seen && position + 1 >= m_framePackets;
  SeenCounter(markOf(fc != seen ? 0 : (index + next) % kMarksPerCounter), rx);

  if (fc != seen) {
    // A channel back under the counter it left after one packet under
    // another, or after packets under a counter that is not the next one
    // (no board goes there and back), lost its count there to those
    // packets: counting again from 0 would lay the rest of its frames over
    // the ones it completed.
    int& left = m_leftCounter[static_cast<size_t>(rx)];
    const bool onward = (seen - fc + kFrameCounterRange) % kFrameCounterRange == 1;
    const bool back = m_framesShareCounters && fc == left && (under == 1 || !onward);
    // Back after a run under the next counter: one of the two runs read a
    // wrong counter, and either way the channel's count under this one is
    // gone. Its frames here may still wait for it: no packet goes in them.
    // The next counter, seen again, is back too.
    const bool returned = m_framesShareCounters && fc == left;
    left = !back && under > 0 ? seen : -1;
    under = 1;
    NewCounter(rx, !m_framesShareCounters && position >= 0 && position + 1 < m_framePackets);
    position = -1;
    index = 0;
    m_placeLost[static_cast<size_t>(rx)] = returned;
    if (returned) {
      seen = fc;
      return true;
    }
  } else {
    ++under;
    if (m_placeLost[static_cast<size_t>(rx)]) return true;
  }
  ++position;
  seen = fc;
  // A frame has m_framePackets packets (fewer than chirps where the board
  // sends one of each MCUDSRate window).
  if (position >= m_framePackets) {
    if (!m_framesShareCounters) {
      // More packets under one counter than a frame has: one of them read
      // a wrong counter, named the wrong channel or came twice. Where the
      // frame began in doubt, the frame the channel completed is in doubt
      // too; so it is where other channels show the board's order and one
      // of them lacks a packet of the frame (its packet may have taken a
      // place in this channel's). Else the frame began after a whole one
      // and the surplus came after it: the next frame's first packet read
      // under this counter (or, on one channel, a repeat: nothing tells).
      if (StartInDoubt(rx) || (OrderShows() && !OthersWholeUnder(rx, fc))) DropChannelFrame(rx, fc);
      return true;
    }
    position = 0;
    index = (index + 1) % kMarksPerCounter;
  }
  const int mark = markOf(index);

  // A board sends each chirp's packets in channel order (or each channel's
  // packets of a frame after the last channel's): a later channel that
  // counts as many packets under this counter already has one too many,
  // and so has this channel where an earlier one counts fewer (or that one
  // lost some: the frame is lost either way). Several frames under one
  // counter (LowPowerLevel 4) count on across them; a channel that lost
  // its place among them has no count to compare.
  // A channel found with a packet too many mid-frame lost its place in the
  // frame: its packets under this counter go as surplus.
  const auto counted = [&](int y) {
    const size_t i = static_cast<size_t>(y);
    if (m_seenCounter[i] != fc || m_position[i] < 0 || m_placeLost[i]) return -1;
    return m_framesShareCounters ? m_sharedIndex[i] * m_framePackets + m_position[i] : m_position[i];
  };
  if (ParsingOneLane()) {
    const int place = counted(rx);
    for (int y = 0; y < rx; ++y) {
      const int earlier = counted(y);
      if (earlier >= 0 && earlier < place) {
        SpoilFrame(rx, mark);
        return true;
      }
    }
    for (int y = rx + 1; y < m_rxTotal; ++y) {
      const int later = counted(y);
      if (later >= place) {
        // At a frame's start the later channel began it too early (its real
        // start is yet to come), else it has a packet too many.
        if (place == 0)
          RestartInDoubt(y, mark);
        else
          SpoilFrame(y, mark);
      } else if (later >= 0 && later < place - 1 && (later + 1) % m_framePackets != 0 &&
                 IsRequiredAnywhere(MappedRx(y))) {
        // A later channel two packets behind mid-frame: this one has a
        // packet too many (one taken at the end of the chirp before looks
        // like this chirp's first), or that one lost one. Under several
        // frames per counter the count runs on into the next frame, so
        // nothing else shows it. Only a channel the board must send tells:
        // a disabled one's count may come from one damaged packet alone.
        SpoilFrame(rx, mark);
        return true;
      }
    }
  }

  const int K = position % m_chirps;
  tagCHIRP_PLACE at;
  at.rx = rx;
  at.fc = mark;
  at.chipBits = tail & 3;
  at.counter = static_cast<int>((header >> 12) & 0xFF);
  at.index = K;
  at.wave = WaveOf(K, seen, m_variant.waveByPosition);
  const ePlace place = PlaceChirp(K, seen, m_chirps, true, selectedWave, &at);
  if (place == kPlaceTaken) {
    at.startRow = startRow;
    at.rows = rowCount;
    WriteChirp(packet, m_samples, m_samples, at);
  }
  if (place != kPlaceRefused && K == m_framePackets - 1) FrameWhole(rx);
  return place != kPlaceOtherWave;
}
