#include "procyra/pipeline/RadarDataFilter_Garnet_1DFFT.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "frame payloads are written in host order");

namespace {


// Message groups: each is written at most once per second.
enum LogGroup {
  kGroupIndex = 0,    // an index from a packet or the record out of range
  kGroupFraming = 1,  // head, tail, tail counter, channel tag
  kGroupFrame = 2,    // frame counter jumps
  kGroupCounter = 3,  // chirp counter out of range or sequence
  kGroupCount = 4,    // sample count
  kGroupCrc = 5,      // checksum
};

bool IsRawKind(int dataType) {
  return dataType == RADAR_DATA_IO_RAW || dataType == RADAR_DATA_DS_RAW || dataType == RADAR_DATA_HAS_RAW;
}

}  // namespace

CRadarDataFilter_Garnet_1DFFT::CRadarDataFilter_Garnet_1DFFT() = default;

CRadarDataFilter_Garnet_1DFFT::~CRadarDataFilter_Garnet_1DFFT() {
  // The delivery thread may still hold the base's queue; the buffers below
  // are ours alone (queued frames own their payloads).
  ReleaseRunState();
}

CBaseBuffer* CRadarDataFilter_Garnet_1DFFT::NewFrameBuffer() const {
  auto* buffer = new CBaseBuffer(m_frameValues * 2);
  if (buffer->GetBufferSize() > 0) std::memset(buffer->GetBuffer(), 0, static_cast<size_t>(m_frameValues) * 2);
  buffer->SetAvailSize(m_frameValues * 2);
  return buffer;
}

void CRadarDataFilter_Garnet_1DFFT::ReleaseRunState() {
  m_separator.Release();
  m_lastCounter.clear();
  m_lastChirp.clear();
  m_background.clear();
  m_complete.clear();
  for (CBaseBuffer* b : m_fill) delete b;
  for (CBaseBuffer* b : m_ready) delete b;
  m_fill.clear();
  m_ready.clear();
  m_runnable = false;
}

void CRadarDataFilter_Garnet_1DFFT::OnStop() { ReleaseRunState(); }

bool CRadarDataFilter_Garnet_1DFFT::ReadRunConfig(const tagRADARPARAMETER& p) {
  const tagRADAR_CHIP_CONFIG_INFO& chip = p.CHIPCONFIGINFO;
  const tagRADAR_WAVE_INFO& w0 = p.MULTI_WAVE_INFO.WaveInfo[0];
  const tagTOURMALINE_CONFIG_INFO& tm = p.TOURMALINE_CONFIG_INFO;
  auto refuse = [&](const char* field, long long value) { return RefuseRunConfig(field, value); };
  if (chip.ChipCount < 1 || chip.ChipCount > RADAR_MAX_CHIP_COUNT) return refuse("ChipCount", chip.ChipCount);
  if (tm.UseTourmaline && (tm.TourmalineCount < 1 || tm.TourmalineCount > RADAR_MAX_TOURMALINE_COUNT))
    return refuse("TourmalineCount", tm.TourmalineCount);
  if (w0.ChirpsPerFrame < 1) return refuse("ChirpsPerFrame", w0.ChirpsPerFrame);
  if (w0.SamplesPerChirp < 1) return refuse("SamplesPerChirp", w0.SamplesPerChirp);

  m_chirps = w0.ChirpsPerFrame;
  m_samples = w0.SamplesPerChirp;
  m_startRow = std::clamp(w0._1DFFTOutputStartRow, 0, m_chirps - 1);
  m_rowCount = std::clamp(w0._1DFFTOutputRows, 1, m_chirps);
  if (m_startRow + m_rowCount > m_chirps) m_rowCount = m_chirps - m_startRow;
  m_chipCount = chip.ChipCount;
  m_chipType = chip.ChipType;
  int tx = tm.UseTourmaline ? tm.TourmalineCount * TOURMALINE_CHANNEL_COUNT
                            : m_chipCount * RadarParameter_GetChipTypeTxChannels(m_chipType);
  if (tx < 1) return refuse("TX count", tx);
  m_txCount = std::min(tx, kMaxTx);
  m_rxPerChip = RadarParameter_GetChipTypeRxChannels(m_chipType);
  m_rxTotal = m_rxPerChip * m_chipCount;
  m_lanes = 2 * m_rxTotal;
  const int64_t frameBytes = int64_t{m_chirps} * m_samples * 2;
  if (frameBytes > INT_MAX) return refuse("ChirpsPerFrame x SamplesPerChirp", frameBytes / 2);
  if (m_samples > INT_MAX / 20 - 2) return refuse("SamplesPerChirp", m_samples);
  // Two sets of frame buffers, one per transmit row and lane.
  if (frameBytes * m_txCount * m_lanes * 2 > RADAR_CHIP_FILTER_MAX_RUN_BYTES)
    return refuse("ChirpsPerFrame x SamplesPerChirp", frameBytes / 2);
  m_frameValues = m_chirps * m_samples;
  m_packetLength = 4 * m_samples + 8;
  m_dsRate = std::max(chip.MCUDSRate, 1);
  m_groupSize = static_cast<int>(std::min<int64_t>(int64_t{m_dsRate} * m_txCount, INT_MAX / 4));

  RadarChannelBits_Rx(p, m_chipCount, m_rxPerChip, 3, m_rxBits);

  m_newFormat = chip.NewDataFormat;
  m_sourceType = chip.SourceType;
  m_rawKind = IsRawKind(chip.DataType);
  m_replaying = p.ReplayFlag != 0;
  m_rxNeedRemap = p.CALIBRATIONINFO.RxNeedRemap;
  std::copy(std::begin(p.CALIBRATIONINFO.RemapRxIndex), std::end(p.CALIBRATIONINFO.RemapRxIndex), m_remap);
  m_bgEnable = p.BGREMOVE.BGAccRemoveEnable != 0;
  m_bgCount = std::max(p.BGREMOVE.BGAccAvgCount, 1);
  return true;
}

void CRadarDataFilter_Garnet_1DFFT::OnStart() {
  ReleaseRunState();
  for (CRadarLogGate& gate : m_log) gate.Reset();
  m_busy = 0;
  m_frameCounter = 0;
  const tagRADARPARAMETER& p = *GetParameterRecord();
  if (!ReadRunConfig(p)) return;

  const size_t cells = static_cast<size_t>(m_txCount) * m_rxTotal;
  m_lastCounter.assign(cells, -1);
  m_lastChirp.assign(cells, -1);
  m_complete.assign(cells, -1);
  if (m_bgEnable) m_background.assign(static_cast<size_t>(m_txCount) * m_lanes * m_samples, 0);
  const int buffers = m_txCount * m_lanes;
  for (int i = 0; i < buffers; ++i) {
    m_fill.push_back(NewFrameBuffer());
    m_ready.push_back(NewFrameBuffer());
  }

  // Five packets per lane.
  RadarSeparator_SetupGarnet(m_separator, p, m_chipCount, m_rxPerChip, (m_samples + 2) * 20);
  m_runnable = true;
}

int CRadarDataFilter_Garnet_1DFFT::OnChannelData(int, int, int lane, int, int* consumed, CBaseBuffer* cache, int) {
  if (!m_runnable || !cache || !consumed) return 0;
  int more = 0;
  ParseChirpPacket(m_sourceType == RADAR_SOURCE_TALON2 ? lane / 2 : -1, cache, consumed, &more);
  return more;
}

int CRadarDataFilter_Garnet_1DFFT::OnChannelDataEnd(int) { return m_runnable ? EmitFrame() : 0; }

void CRadarDataFilter_Garnet_1DFFT::ParseChirpPacket(int chipHint, CBaseBuffer* cache, int* consumed, int* more) {
  const unsigned char* buf = cache->GetBuffer();
  const int length = cache->GetAvailSize();
  const int L = m_packetLength;
  int pos = std::clamp(*consumed, 0, length);
  while (pos + L <= length) {
    if (buf[pos] != RADAR_PACKET_HEAD) {
      if (AllowLog(kGroupFraming)) DbgOutputA(4, "invalid DATA HEADER\r\n");
      if (!RadarPacket_NextHead(buf, length, L, &pos)) break;
      continue;
    }
    const uint32_t header = RadarPacket_Be24(buf + pos + 1);
    const int count = static_cast<int>(header & 0x7FF) - 1;
    const int compared = m_rawKind ? count : (count & 0x1FF);
    if (compared != m_samples) {
      if (AllowLog(kGroupCount)) DbgOutputA(4, "sample count invalid, actual %d, expect %d\r\n", compared, m_samples);
      ++pos;
      continue;
    }
    if (buf[pos + L - 1] != RADAR_PACKET_TAIL) {
      if (AllowLog(kGroupFraming)) DbgOutputA(4, "tailer tag invalid\r\n");
      ++pos;
      continue;
    }
    TakePacket(buf + pos, header, chipHint);
    pos += L;
    break;
  }
  *consumed = pos;
  *more = pos + L <= length ? 1 : 0;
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

bool CRadarDataFilter_Garnet_1DFFT::CheckChirpCounter(int r, int rx, int chirp, int fc) {
  const int D = m_groupSize;
  const int period = (m_chirps + D - 1) / D * D;
  int& last = LastChirp(r, rx);
  int& lc = LastCounter(r, rx);
  const int lastGroup = (m_startRow + m_rowCount) / D - 1;
  auto refuseOutOfSequence = [&] {
    if (AllowLog(kGroupCounter))
      DbgOutputA(4, "Frame%lld, Tx%d, Rx%d counter expect:%d, actual:%d, last counter:%d\r\n",
                 static_cast<long long>(m_frameCounter), r, rx, (last + D) % period, chirp, last);
    return false;
  };

  if (m_newFormat == 0) {
    if (last == -1) {
      if (chirp >= D) return false;
      last = chirp;
      return true;
    }
    if (chirp >= last + 1 && chirp <= last + D) {
      last = chirp;
      return true;
    }
    return refuseOutOfSequence();
  }

  auto startFrame = [&] {
    if (chirp >= m_startRow + D) return false;
    lc = fc;
    last = chirp;
    return true;
  };
  if (fc != lc % 16) {
    if (fc != (lc + 1) % 16 && AllowLog(kGroupFrame))
      DbgOutputA(4, "Channel[T%d_R%d] Invalid: frame index jump[%d->%d]\r\n", r, rx, lc, fc);
    if (last != -1 && last / D >= 0 && last / D < lastGroup && AllowLog(kGroupFrame))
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
  return refuseOutOfSequence();
}

void CRadarDataFilter_Garnet_1DFFT::TakePacket(const unsigned char* packet, uint32_t header, int chipHint) {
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

  if (m_newFormat == 0 && m_chipType == RADAR_CHIP_GARNET_D && (tail & 0xF) != (counter & 0xF) &&
      AllowLog(kGroupFraming))
    DbgOutputA(4, "tailer nCounter invalid, nChannel=%d, Header nCounter = %d, Tailer nCounter = %d\r\n", tag,
               counter, tail & 0xF);

  int rx = MapChannelTag(chip, tag);
  if (rx < 0) {
    if (AllowLog(kGroupFraming)) DbgOutputA(4, "RxIndex invalid\r\n");
    return;
  }
  if (!m_replaying)
    if (IRadarChannelDataSaver* saver = GetChannelDataSaver()) saver->SaveChannelData(rx, packet, L);

  const int chirpIndex = counter % m_chirps;
  const int r = chirpIndex % m_txCount;
  if (m_rxNeedRemap && m_remap[rx] >= 0) {
    if (m_remap[rx] >= m_rxTotal) {
      if (AllowLog(kGroupIndex))
        DbgOutputA(4, "%s: RemapRxIndex[%d] = %d is beyond %d receive channels, packet dropped\r\n", GetName(), rx,
                   m_remap[rx], m_rxTotal);
      return;
    }
    rx = m_remap[rx];
  }
  if (counter >= m_chirps) {
    if (AllowLog(kGroupCounter)) DbgOutputA(4, "Chirp Index(%d) > nChirpsPerFrame(%d)\r\n", counter, m_chirps);
    return;
  }
  const int fc = tail >> 4;
  if (!CheckChirpCounter(r, rx, chirpIndex, fc)) {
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
  const int iIndex = r * m_lanes + 2 * rx;
  if (m_fill[static_cast<size_t>(iIndex)]->GetBufferSize() < m_frameValues * 2 ||
      m_fill[static_cast<size_t>(iIndex + 1)]->GetBufferSize() < m_frameValues * 2)
    return;  // a replacement buffer could not be allocated
  auto* outI = reinterpret_cast<int16_t*>(m_fill[static_cast<size_t>(iIndex)]->GetBuffer()) + g * m_samples;
  auto* outQ = reinterpret_cast<int16_t*>(m_fill[static_cast<size_t>(iIndex + 1)]->GetBuffer()) + g * m_samples;
  int16_t* bgI = nullptr;
  int16_t* bgQ = nullptr;
  if (m_bgEnable) {
    bgI = m_background.data() + static_cast<size_t>(iIndex) * m_samples;
    bgQ = bgI + m_samples;
  }
  uint16_t sum = 0;
  const unsigned char* word = packet + 4;
  for (int k = 0; k < m_samples; ++k, word += 4) {
    int16_t a = static_cast<int16_t>(RadarPacket_Be16(word));
    int16_t b = static_cast<int16_t>(RadarPacket_Be16(word + 2));
    sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(a) + static_cast<uint16_t>(b));
    if (bgI) {
      const int n = m_bgCount;
      bgI[k] = static_cast<int16_t>((int32_t{bgI[k]} * (n - 1) + a) / n);
      bgQ[k] = static_cast<int16_t>((int32_t{bgQ[k]} * (n - 1) + b) / n);
      a = static_cast<int16_t>(static_cast<uint16_t>(a) - static_cast<uint16_t>(bgI[k]));
      b = static_cast<int16_t>(static_cast<uint16_t>(b) - static_cast<uint16_t>(bgQ[k]));
    }
    outI[k] = a;
    outQ[k] = b;
  }
  if (sum != RadarPacket_Be16(packet + L - 4) && AllowLog(kGroupCrc))
    DbgOutputA(3, "CRC INVALID: nTxIndex=%d, nRxIndex=%d, nChirpIndex=%d, nChannelTag=%d, nCounter=%d\r\n", r, rx,
               chirpIndex, tag, counter);

  if (g >= (m_startRow + m_rowCount) / D - 1) {
    std::swap(m_fill[static_cast<size_t>(iIndex)], m_ready[static_cast<size_t>(iIndex)]);
    std::swap(m_fill[static_cast<size_t>(iIndex + 1)], m_ready[static_cast<size_t>(iIndex + 1)]);
    LastChirp(r, rx) = -1;
    m_complete[static_cast<size_t>(r * m_rxTotal + rx)] = m_newFormat != 0 ? fc : 0;
  }
}

int CRadarDataFilter_Garnet_1DFFT::EmitFrame() {
  for (int r = 0; r < m_txCount; ++r)
    for (int x = 0; x < m_rxTotal; ++x)
      if (RadarChannelBits_IsSet(m_rxBits, x, m_rxPerChip) && m_complete[static_cast<size_t>(r * m_rxTotal + x)] == -1)
        return 0;
  std::fill(m_complete.begin(), m_complete.end(), -1);
  ++m_frameCounter;
  if (NotifyFrameDataParseReady(m_frameCounter)) return 1;

  const uint64_t now = MS_GetTime();
  CDataFollowBufferList frame;
  for (int r = 0; r < m_txCount; ++r)
    for (int l = 0; l < m_lanes; ++l) {
      const size_t index = static_cast<size_t>(r * m_lanes + l);
      auto* item = new tagDATA_FOLLOW_BUFFER;
      item->time = now;
      item->id = m_frameCounter;
      item->row = r;
      item->channel = l;
      item->payload = CSmartPtr<CBaseBuffer>(m_ready[index]);
      m_ready[index] = NewFrameBuffer();
      frame.AddTail(item);
    }
  QueueFrame(m_frameCounter, &frame);
  frame.Clear();
  return 1;
}
