#include "procyra/pipeline/RadarDataFilter_Garnet_1DFFT.h"

#include "commora/DbgOutput.h"

#include <algorithm>
#include <climits>
#include <iterator>

CRadarDataFilter_Garnet_1DFFT::CRadarDataFilter_Garnet_1DFFT() = default;

CRadarDataFilter_Garnet_1DFFT::~CRadarDataFilter_Garnet_1DFFT() = default;

void CRadarDataFilter_Garnet_1DFFT::ReleaseRunState() {
  m_lastCounter.clear();
  m_sendOrder.clear();
  m_streamOrder.Release();
  m_channelLast.clear();
  m_unrequiredReady.clear();
  m_fillingFrame.clear();
  m_lastChirp.clear();
  m_held.clear();
  m_lanePrints.clear();
  m_heldBytes.clear();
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

  // Receive channels that must complete a frame, in every transmit row.
  int rxBits[RADAR_MAX_CHIP_COUNT];
  RadarChannelBits_Rx(p, m_chipCount, m_rxPerChip, 3, rxBits);
  int required = 0;
  for (int r = 0; r < m_txCount; ++r)
    for (int x = 0; x < m_rxTotal; ++x) {
      SetRequired(r, x, RadarChannelBits_IsSet(rxBits, x, m_rxPerChip));
      required += IsRequired(r, x);
    }
  m_someUnrequired = required < m_txCount * m_rxTotal;

  const size_t cells = static_cast<size_t>(m_txCount) * m_rxTotal;
  m_lastCounter.assign(cells, -1);
  m_sendOrder.assign(cells, SendOrderEntry{});
  m_channelLast.assign(m_newFormat != 0 && m_lastGroup <= 0 && m_txCount > 1 ? static_cast<size_t>(m_rxTotal) : 0,
                       ChannelLast{});
  m_unrequiredReady.assign(cells, UnrequiredReady{});
  m_streamOrder.Start(0, 0, kFrameCounterRange);
  m_fillingFrame.assign(cells, -1);
  m_lastChirp.assign(cells, -1);
  // Five packets per lane.
  RadarSeparator_SetupGarnet(m_separator, p, m_chipCount, m_rxPerChip, (m_samples + 2) * 20);
  const CParalleChannelData* stream = m_separator.GetChannel(0, 0);
  m_lanesByChannel = m_sourceType == RADAR_SOURCE_TALON2 && stream && stream->GetLaneCount() > 1;
  // Otherwise one stream per chip and receive channel, numbered as the channels.
  m_streamsByChannel = m_sourceType != RADAR_SOURCE_TALON2 && m_txCount != m_rxTotal;
  // Two lanes per chip, its receive channels in tag order.
  for (int lane = 0; lane < PARALLEL_MAX_LANES; ++lane)
    m_laneChannel[lane] = MapChannelTag(std::min(lane / 2, m_chipCount - 1), lane % 2 ? 6 : 2);
  if (m_followFrames) {
    const bool lanes = stream && stream->GetLaneCount() > 1;
    m_follower.Start(m_rxTotal, m_chirps, m_txCount, m_groupSize, m_packetLength, lanes, &m_lanesBeside);
    m_markRange = kFollowedFrameRange;
    m_heldPackets = 0;
    if (lanes) {
      m_held.assign(static_cast<size_t>(m_rxTotal), HeldPacket{});
      m_lanePrints.assign(static_cast<size_t>(m_rxTotal), LanePrint{});
      m_heldBytes.assign(static_cast<size_t>(m_rxTotal) * m_packetLength, 0);
    }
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
  Located& located = m_located[LocatedSlot(cache)];
  // Most often the cache starts with a whole packet.
  if (PacketAt(cache, *consumed)) {
    located = {cache, *consumed};
    return *consumed + m_packetLength - 1;
  }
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
  if (!found) return -1;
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
    LastCounter(r, rx) = -1;
    FillingFrame(r, rx) = -1;
    LastChirp(r, rx) = -1;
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
  int& last = LastChirp(r, rx);
  // A packet of another frame: what the channel holds of the last one is lost.
  if (m_followFrames && frame != FillingFrame(r, rx)) {
    DropLeftBehind(r, rx, frame);
    FillingFrame(r, rx) = frame;
    last = -1;
  }
  // No frame counter to tell frames apart: where a channel cannot follow
  // its frames, a new frame makes its completion still waiting stale.
  auto startFrame = [&] {
    last = chirp;
    if (!m_followFrames) DropWaitingCompletion(r, rx);
    return true;
  };
  if (last == -1) return chirp < D ? startFrame() : false;
  if (chirp >= last + 1 && chirp <= last + D) {
    last = chirp;
    return true;
  }
  // A first-group chirp out of sequence is the next frame's start (this
  // frame lost its end): taking it loses this frame only, not that one too.
  LogOutOfSequence(r, rx, chirp, last);
  return chirp < D ? startFrame() : false;
}

bool CRadarDataFilter_Garnet_1DFFT::CheckNewLayoutChirp(int r, int rx, int chirp, int fc, int64_t order) {
  const int D = m_groupSize;
  int& last = LastChirp(r, rx);
  int& lc = LastCounter(r, rx);
  auto startFrame = [&] {
    if (chirp >= m_startRow + D) return false;
    if (order >= 0) {
      // A channel that sends before it in every frame has not begun this
      // one: this packet's counter, or that channel's lost packet, puts the
      // frame in doubt (one packet per channel: see TakePacket).
      if (m_checkSendOrder)
        DropSentLater(fc, order);
      else if (SenderMissing(r, rx, fc))
        return false;
      Begin(r, rx, fc, order);
    }
    lc = fc;
    last = chirp;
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
  if (last == -1) {
    // Where one packet makes a channel's frame, a second one under the
    // counter it completed with (sent twice, another channel's with its
    // channel field damaged, or a counter damaged to read as that one)
    // cannot be told from the first: neither is kept.
    if (m_lastGroup <= 0 && lc == fc) {
      DropEntryCompletion(r, rx, fc);
      return false;
    }
    return startFrame();
  }
  if (chirp < last) chirp += (last + D) / 512 * 512;
  if (chirp >= last + 1 && chirp <= last + D) {
    lc = fc;
    last = chirp;
    return true;
  }
  LogOutOfSequence(r, rx, chirp, last);
  return false;
}

void CRadarDataFilter_Garnet_1DFFT::DropLeftBehind(int r, int rx, int fc) {
  const int waiting = Complete(r, rx);
  if (waiting == -1 || fc == waiting || fc == (waiting + 1) % m_markRange) return;
  // Another channel could still complete the frame it waits in only while
  // this one is less than a frame ahead of it.
  DropCompletions(waiting);
  if (!ParsingOneLane()) NoteDropCause(kDropLaneAhead);
}

void CRadarDataFilter_Garnet_1DFFT::DropSentLater(int fc, int64_t order) {
  bool dropped = false;
  DropCompletionsIf(fc, [order, &dropped](int64_t sent) {
    const bool later = sent > order;
    dropped |= later;
    return later;
  });
  for (int r = 0; r < m_txCount; ++r)
    for (int x = 0; x < m_rxTotal; ++x) {
      const int completed = LastCounter(r, x);
      if (LastChirp(r, x) != -1 || completed < 0) continue;
      // A completion of a later frame came before this frame's packet: the
      // board sends frame after frame, so one of the two counters is damaged.
      const bool laterFrame = completed != fc && (completed - fc + kFrameCounterRange) % kFrameCounterRange <
                                                     kFrameCounterRange / 2;
      if (laterFrame) DropEntryCompletion(r, x, completed);
      // A channel whose completion went begins that frame with its next packet.
      if (laterFrame || (completed == fc && Sent(r, x).order > order)) {
        LastCounter(r, x) = -1;
        dropped = true;
      }
    }
  if (dropped) NoteDropCause(kDropSendOrder);
}

void CRadarDataFilter_Garnet_1DFFT::Begin(int r, int rx, int fc, int64_t order) {
  SendOrderEntry& e = Sent(r, rx);
  if (e.begun != fc) {
    e.begunBefore = e.begun;
    e.begun = fc;
  }
  e.order = order;
}

bool CRadarDataFilter_Garnet_1DFFT::SenderMissing(int r, int rx, int fc) const {
  const int previous = (fc + kFrameCounterRange - 1) % kFrameCounterRange;
  const int beforeThat = (fc + kFrameCounterRange - 2) % kFrameCounterRange;
  // The channels before it in its row send before it, chirp by chirp or
  // channel by channel. One no frame waits for tells nothing: its packets
  // may be another channel's with a damaged channel field.
  for (int x = 0; x < rx; ++x) {
    if (!IsRequired(r, x)) continue;
    const SendOrderEntry& e = m_sendOrder[static_cast<size_t>(r * m_rxTotal + x)];
    // It sends in every frame: it began the two before.
    if (e.order >= 0 && e.begun == previous && e.begunBefore == beforeThat) return true;
  }
  return false;
}

void CRadarDataFilter_Garnet_1DFFT::DropOtherFramesUnrequired(int mark) {
  for (int r = 0; r < m_txCount; ++r)
    for (int x = 0; x < m_rxTotal; ++x) {
      UnrequiredReady& ready = m_unrequiredReady[static_cast<size_t>(r * m_rxTotal + x)];
      // Still in the ready set: no frame went out since it came.
      if (IsRequired(r, x) || ready.mark == -1 || ready.frames != m_frameCounter || ready.mark == mark) continue;
      const int stale = ready.mark;
      ready.mark = -1;
      int16_t* outI = FillLane(r, 2 * x);
      int16_t* outQ = FillLane(r, 2 * x + 1);
      if (!outI || !outQ) continue;
      // Zeroed lanes take the ready ones' place; the completion goes.
      std::fill(outI, outI + m_frameValues, int16_t{0});
      std::fill(outQ, outQ + m_frameValues, int16_t{0});
      CompleteChannel(r, x, stale);
      DropEntryCompletion(r, x, stale);
      RestartChannel(x);
    }
}

inline void CRadarDataFilter_Garnet_1DFFT::FillChannel(const unsigned char* packet, int r, int rx, int chirp, int tag,
                                               int counter, int mark, int64_t order) {
  const bool accepted =
      m_newFormat != 0 ? CheckNewLayoutChirp(r, rx, chirp, mark, order) : CheckOldLayoutChirp(r, rx, chirp, mark);
  if (!accepted) {
    RestartChannel(rx);
    return;
  }
  const int L = m_packetLength;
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
               chirp, tag, counter);

  if (g >= m_lastGroup) {
    if (m_someUnrequired) {
      if (IsRequired(r, rx)) DropOtherFramesUnrequired(mark);
      CompleteChannel(r, rx, mark, order);
      // Taken into the ready set, not held behind another completion.
      if (!IsRequired(r, rx) && Complete(r, rx) == mark)
        m_unrequiredReady[static_cast<size_t>(r * m_rxTotal + rx)] = {mark, m_frameCounter};
    } else {
      CompleteChannel(r, rx, mark, order);
    }
    LastChirp(r, rx) = -1;
  }
}

void CRadarDataFilter_Garnet_1DFFT::TakePacket(const unsigned char* packet, uint32_t header, int lane,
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
  else if (m_sourceType == RADAR_SOURCE_TALON2)
    chip = lane / 2;
  else
    chip = (tag == 4 || tag == 5 || tag == 8 || tag == 9) ? 1 : 0;
  chip = std::clamp(chip, 0, m_chipCount - 1);

  // The old layout's tail repeats the counter's low nibble on Garnet D.
  const bool counterInDoubt = m_newFormat == 0 && m_chipType == RADAR_CHIP_GARNET_D && (tail & 0xF) != (counter & 0xF);
  if (counterInDoubt && AllowLog(kGroupFraming))
    DbgOutputA(4, "tailer nCounter invalid, nChannel=%d, Header nCounter = %d, Tailer nCounter = %d\r\n", tag,
               counter, tail & 0xF);

  int rx = MapChannelTag(chip, tag);
  // A lane of the USB board, or a stream of the MCU wrapper other than the
  // first (which a single stream is too), carries one receive channel: a
  // tag that names another is damaged.
  const bool otherChannel = m_lanesByChannel ? lane < PARALLEL_MAX_LANES && rx != m_laneChannel[lane]
                                             : m_streamsByChannel && lane > 0 && rx != lane;
  if (rx < 0 || otherChannel) {
    if (AllowLog(kGroupFraming)) DbgOutputA(4, "RxIndex invalid\r\n");
    return;
  }
  SaveChannelPacket(rx, packet, L);

  const int chirpIndex = counter % m_chirps;
  const int r = chirpIndex % m_txCount;
  // New layout in send order: where the packet lies in its frame's order.
  const int64_t order = m_newFormat != 0 && ParsingOneLane() ? int64_t{chirpIndex} * m_rxTotal + rx : -1;
  rx = RemapRx(rx);
  if (rx < 0) return;
  if (counter >= m_chirps) {
    if (AllowLog(kGroupCounter)) DbgOutputA(4, "Chirp Index(%d) > nChirpsPerFrame(%d)\r\n", counter, m_chirps);
    return;
  }
  int mark = 0;
  if (m_newFormat != 0) {
    mark = tail >> 4;
    if (order >= 0) {
      // The board sends frame after frame: a counter older than the newest
      // the stream showed is damaged, or the packets that began that newest
      // frame read as a later frame's. That frame is dropped, and so is this
      // packet where a channel sent before it in its row began that frame;
      // the stream goes on from this counter.
      const int newest = m_streamOrder.Seen(mark);
      if (newest != CRadarSendOrder::kNone) {
        NoteDropCause(kDropSendOrder);
        bool late = false;
        for (int x = 0; x < rx; ++x) late |= LastCounter(r, x) == newest;
        for (int y = 0; y < m_txCount; ++y)
          for (int x = 0; x < m_rxTotal; ++x)
            if (LastCounter(y, x) == newest) {
              DropEntryCompletion(y, x, newest);
              LastCounter(y, x) = -1;
              LastChirp(y, x) = -1;
            }
        if (late) {
          RestartChannel(rx);
          return;
        }
      }
    }
    if (!m_channelLast.empty()) {
      // One chirp group of several transmit rows: a channel's packets of one
      // frame, chirp after chirp, carry one counter. One that differs from
      // the one before is in doubt, and so is its frame on this channel.
      ChannelLast& last = m_channelLast[static_cast<size_t>(rx)];
      const bool inDoubt = last.chirp >= 0 && chirpIndex > last.chirp && mark != last.counter;
      last = {chirpIndex, mark};
      if (inDoubt) {
        RestartChannel(rx);
        return;
      }
    }
  } else if (m_followFrames) {
    if (!m_lanePrints.empty()) {
      // A lane's packet back to back with an identical one was sent twice:
      // the copy is bytes the lane gained, which its later packets' places
      // must not count (copies of a frame's worth would read as a frame).
      LanePrint& last = m_lanePrints[static_cast<size_t>(rx)];
      const uint64_t print = uint64_t{header} << 32 | uint64_t{RadarPacket_Be16(packet + L - 4)} << 8 | tail;
      if (position == last.next && print == last.print) {
        last.next += L;
        m_follower.Gained(rx, L);
        return;
      }
      last = {print, position + L};
    }
    // Without frame counters the follower's frame number stands in for one.
    const CRadarFrameFollower::Placement place = m_follower.Place(rx, chirpIndex, position, counterInDoubt);
    if ((place.unconfirmed || m_heldPackets > 0) && !SettleHeld(place, packet, rx, chirpIndex, tag, counter)) return;
    mark = static_cast<int>(place.frame & (kFollowedFrameRange - 1));
  }
  FillChannel(packet, r, rx, chirpIndex, tag, counter, mark, order);
}

bool CRadarDataFilter_Garnet_1DFFT::SettleHeld(const CRadarFrameFollower::Placement& place,
                                              const unsigned char* packet, int rx, int chirp, int tag, int counter) {
  HeldPacket& held = m_held[static_cast<size_t>(rx)];
  unsigned char* bytes = m_heldBytes.data() + static_cast<size_t>(rx) * m_packetLength;
  if (held.held) {
    held.held = false;
    --m_heldPackets;
    if (place.settled >= 0)
      FillChannel(bytes, held.chirp % m_txCount, rx, held.chirp, held.tag, held.counter,
                  static_cast<int>(place.settled & (kFollowedFrameRange - 1)), -1);
  }
  if (!place.unconfirmed) return true;
  held = {true, chirp, tag, counter};
  ++m_heldPackets;
  std::copy(packet, packet + m_packetLength, bytes);
  return false;
}
