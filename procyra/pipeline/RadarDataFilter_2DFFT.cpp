#include "procyra/pipeline/RadarDataFilter_2DFFT.h"

#include "commora/DbgOutput.h"

#include <algorithm>
#include <bit>
#include <climits>

static_assert(std::endian::native == std::endian::little, "frame payloads are written in host order");

namespace {

// What the members differ in besides their fields.
struct tagMAP_MEMBER {
  int cacheLimit;      // bytes per lane cache
  int rxFallback;      // RX bits when the record enables no receive channel
  int tailLogLevel;    // level of "tailer tag invalid"
  bool perTransmitter;  // completion per transmitter and receive channel
};

constexpr tagMAP_MEMBER kMembers[] = {
    /* kGarnet  */ {20520, 3, 2, false},
    /* kQuartzB */ {16392, 15, 2, true},
    /* kQuartzC */ {81960, 15, 2, true},
    /* kOnyxV   */ {81960, 3, 4, true},
};

// The loops below run over fixed-size chunks (and the copy over unaliased
// pointers) so that the compiler turns them into vector code at -O2.
constexpr int kChunk = 16;

// 16-bit wrapping sum of n big-endian words.
uint16_t SumBe16(const unsigned char* words, size_t n) {
  uint16_t sum = 0;
  size_t k = 0;
  for (; k + 2 * kChunk <= n; k += 2 * kChunk) {
    uint16_t part = 0;
    for (int m = 0; m < 2 * kChunk; ++m) part = static_cast<uint16_t>(part + RadarPacket_Be16(words + 2 * (k + m)));
    sum = static_cast<uint16_t>(sum + part);
  }
  for (; k < n; ++k) sum = static_cast<uint16_t>(sum + RadarPacket_Be16(words + 2 * k));
  return sum;
}

// n cells (big-endian I, Q) into two lanes. Kept out of line: inlined, the
// compiler forgets that the pointers do not alias.
[[gnu::noinline]] void CopyCells(const unsigned char* __restrict cells, int16_t* __restrict outI, int16_t* __restrict outQ, int n) {
  int j = 0;
  for (; j + kChunk <= n; j += kChunk)
    for (int m = 0; m < kChunk; ++m) {
      const unsigned char* cell = cells + 4 * (j + m);
      outI[j + m] = static_cast<int16_t>(RadarPacket_Be16(cell));
      outQ[j + m] = static_cast<int16_t>(RadarPacket_Be16(cell + 2));
    }
  for (; j < n; ++j) {
    outI[j] = static_cast<int16_t>(RadarPacket_Be16(cells + 4 * j));
    outQ[j] = static_cast<int16_t>(RadarPacket_Be16(cells + 4 * j + 2));
  }
}

}  // namespace

CRadarDataFilter_2DFFT::CRadarDataFilter_2DFFT(eMember member) : m_member(member) {}

void CRadarDataFilter_2DFFT::ReleaseRunState() {
  CRadarMapDataFilter::ReleaseRunState();
  m_completion.Release();
  m_order.Release();
}

bool CRadarDataFilter_2DFFT::ReadRunConfig(const tagRADARPARAMETER& p) {
  const tagRADAR_CHIP_CONFIG_INFO& chip = p.CHIPCONFIGINFO;
  const tagRADAR_WAVE_INFO& w0 = p.MULTI_WAVE_INFO.WaveInfo[0];
  const tagTOURMALINE_CONFIG_INFO& tm = p.TOURMALINE_CONFIG_INFO;
  if (chip.ChipCount < 1 || chip.ChipCount > RADAR_MAX_CHIP_COUNT) return RefuseRunConfig("ChipCount", chip.ChipCount);
  if (tm.UseTourmaline && (tm.TourmalineCount < 1 || tm.TourmalineCount > RADAR_MAX_TOURMALINE_COUNT))
    return RefuseRunConfig("TourmalineCount", tm.TourmalineCount);
  if (w0._2DFFTCalcSize < 1) return RefuseRunConfig("2DFFTCalcSize", w0._2DFFTCalcSize);
  if (w0.SamplesPerChirp < 1) return RefuseRunConfig("SamplesPerChirp", w0.SamplesPerChirp);
  if (w0._2DFFTOutputRows < 1) return RefuseRunConfig("2DFFTOutputRows", w0._2DFFTOutputRows);
  if (w0._2DFFTOutputCols < 1) return RefuseRunConfig("2DFFTOutputCols", w0._2DFFTOutputCols);
  const int64_t window = int64_t{w0._2DFFTOutputRows} * w0._2DFFTOutputCols;
  if (window > (INT_MAX - 8) / 4) return RefuseRunConfig("2DFFTOutputCols x 2DFFTOutputRows", window);

  m_rows = w0._2DFFTCalcSize;
  m_columns = w0.SamplesPerChirp;
  m_startRow = w0._2DFFTOutputStartRow;
  m_startCol = w0._2DFFTOutputStartCol;
  m_windowRows = w0._2DFFTOutputRows;
  m_windowCols = w0._2DFFTOutputCols;
  m_windowCells = static_cast<int>(window);
  m_packetLength = 4 * m_windowCells + 8;
  m_chipCount = chip.ChipCount;
  m_chipType = chip.ChipType;
  m_newFormat = chip.NewDataFormat;
  m_txPerChip = RadarParameter_GetChipTypeTxChannels(m_chipType);
  m_txCount = tm.UseTourmaline ? tm.TourmalineCount * TOURMALINE_CHANNEL_COUNT : m_chipCount * m_txPerChip;
  m_rxPerChip = RadarParameter_GetChipTypeRxChannels(m_chipType);
  m_rxTotal = m_chipCount * m_rxPerChip;
  RadarChannelBits_Tx(p, m_txCount, m_txPerChip, m_txBits);
  RadarChannelBits_Rx(p, m_chipCount, m_rxPerChip, kMembers[m_member].rxFallback, m_rxBits);
  ReadChannelOptions(p);
  return AllocateMaps(2 * m_rxTotal, m_rows, m_columns, m_txCount, "2DFFTCalcSize x SamplesPerChirp");
}

bool CRadarDataFilter_2DFFT::SetupSeparator(const tagRADARPARAMETER& p) {
  const int limit = kMembers[m_member].cacheLimit;
  switch (m_member) {
    case kGarnet: RadarSeparator_SetupGarnet(m_separator, p, m_chipCount, m_rxPerChip, limit); break;
    case kQuartzB:
      if (p.CHIPCONFIGINFO.DspOutputType == RADAR_DSP_OUTPUT_ADC_LVDS)
        RadarSeparator_SetupInterleaved(m_separator, RadarParameter_GetRxChannelCount(&p), 4, limit);
      else
        RadarSeparator_SetupStreams(m_separator, m_chipCount, m_rxPerChip, 4, limit);
      break;
    case kQuartzC:
      if (const char* field = RadarSeparator_SetupQuartzC(m_separator, p, m_chipCount, limit))
        return RefuseRunConfig(field, 0);
      break;
    case kOnyxV: RadarSeparator_SetupStreams(m_separator, m_chipCount, m_rxPerChip, 4, limit); break;
  }
  return true;
}

void CRadarDataFilter_2DFFT::OnStart() {
  BeginStart();
  const tagRADARPARAMETER& p = *GetParameterRecord();
  if (!ReadRunConfig(p)) return;
  const bool perTransmitter = kMembers[m_member].perTransmitter;
  const size_t entries = perTransmitter ? size_t(m_txCount) * m_rxTotal : size_t(m_rxTotal);
  // The marks' own widths: 8 bits (Quartz B, Onyx V), 4 (Quartz C), the
  // Garnet header counter's 9 bits or, in the old layout, 16.
  const int markRange = m_member == kQuartzC ? 16 : m_member != kGarnet ? 256 : m_newFormat != 0 ? 512 : 65536;
  m_completion.Start(entries, markRange);
  m_order.Start(perTransmitter ? m_txCount : 1, m_rxTotal, markRange);
  for (size_t i = 0; i < entries; ++i) {
    const int t = static_cast<int>(i) / m_rxTotal;
    const int x = static_cast<int>(i) % m_rxTotal;
    m_completion.SetRequired(i, (!perTransmitter || RadarChannelBits_IsSet(m_txBits, t, m_txPerChip)) &&
                                    RadarChannelBits_IsSet(m_rxBits, x, m_rxPerChip));
  }
  if (!SetupSeparator(p)) {
    ReleaseRunState();
    return;
  }
  m_runnable = true;
}

bool CRadarDataFilter_2DFFT::CountMatches(const unsigned char* packet) const {
  if (m_member != kGarnet) return (((packet[2] & 0xF) << 8) | packet[3]) == m_windowCells - 1;
  if (m_newFormat == 0) return m_windowCells == 1024;
  return static_cast<int>(RadarPacket_Be24(packet + 1) & 0x7FF) == m_windowCells + 1;
}

bool CRadarDataFilter_2DFFT::TailMatches(const unsigned char* packet) const {
  const int L = m_packetLength;
  if (packet[L - 1] != RADAR_PACKET_TAIL) return false;
  return m_member != kGarnet || m_newFormat != 0 || packet[L - 2] == RADAR_PACKET_TAIL;
}

bool CRadarDataFilter_2DFFT::NextPacket(const CBaseBuffer* cache, int* pos) {
  const unsigned char* buf = cache->GetBuffer();
  const int length = cache->GetAvailSize();
  const int L = m_packetLength;
  while (length - *pos >= L) {
    const unsigned char* packet = buf + *pos;
    if (packet[0] != RADAR_PACKET_HEAD) {
      if (AllowLog()) DbgOutputA(4, "invalid DATA HEADER\r\n");
      if (!RadarPacket_NextHead(buf, length, L, pos)) return false;
      continue;
    }
    if (!CountMatches(packet)) {
      ++*pos;
      continue;
    }
    if (!TailMatches(packet)) {
      if (AllowLog()) DbgOutputA(kMembers[m_member].tailLogLevel, "tailer tag invalid\r\n");
      ++*pos;
      continue;
    }
    return true;
  }
  return false;
}

int CRadarDataFilter_2DFFT::OnChannelData(int port, int channel, int, int, int* consumed, CBaseBuffer* cache, int) {
  if (!m_runnable || !cache || !consumed) return 0;
  NoteParsedStream(port, channel);
  int pos = std::clamp(*consumed, 0, cache->GetAvailSize());
  if (NextPacket(cache, &pos)) {
    TakePacket(cache->GetBuffer() + pos);
    pos += m_packetLength;
  }
  *consumed = pos;
  return cache->GetAvailSize() - pos >= m_packetLength ? 1 : 0;
}

int CRadarDataFilter_2DFFT::GarnetChannel(const unsigned char* packet, int* counter) {
  const uint32_t header = RadarPacket_Be24(packet + 1);
  const unsigned char tail = packet[m_packetLength - 2];
  int tag;
  int chip = 0;
  if (m_newFormat != 0) {
    tag = !(header & (1u << 22)) ? 0 : (header & (1u << 23)) ? 7 : 3;
    *counter = static_cast<int>(((header >> 12) & 0xFF) | (((header >> 11) & 1) << 8));
    chip = std::min(tail & 3, m_chipCount - 1);
    if (m_chipType == RADAR_CHIP_GARNET_D && (tail >> 4) != (*counter & 0xF) && AllowLog())
      DbgOutputA(2, "tailer nCounter invalid, nChannel=%d, Header nCounter = %d, Tailer nCounter = %d\r\n", tag,
                 *counter, tail >> 4);
  } else {
    const int nibble = packet[1] >> 4;
    tag = nibble == 11 ? 3 : nibble == 15 ? 7 : nibble == 7 ? 1 : 0;
    *counter = RadarPacket_Be16(packet + 2);
  }
  if (chip == 1) tag = tag == 3 ? 0 : tag == 7 ? 1 : tag;
  int x = -1;
  if (m_txCount == m_rxTotal)
    x = (tag == 0 || tag == 3) ? 0 : (tag == 1 || tag == 7) ? 1 : -1;
  else
    x = tag == 3 ? 0 : tag == 7 ? 1 : tag == 0 ? 2 : tag == 1 ? 3 : -1;
  return x < m_rxTotal ? x : -1;
}

void CRadarDataFilter_2DFFT::TakePacket(const unsigned char* packet) {
  const unsigned char tail = packet[m_packetLength - 2];
  int x;
  int t = 0;
  int mark;
  if (m_member == kGarnet) {
    x = GarnetChannel(packet, &mark);
    if (x < 0) {
      if (AllowLog()) DbgOutputA(2, "nChannelTag invalid\r\n");
      return;
    }
  } else {
    int channel;
    if (m_member == kQuartzC) {
      channel = (tail >> 2) & 3;
      t = (packet[2] >> 4) & 3;
      mark = tail >> 4;
    } else {
      channel = packet[1] >> 6;
      t = (tail >> 2) & 3;
      mark = ((packet[1] & 0xF) << 4) | (packet[2] >> 4);
    }
    const int chip = std::min(tail & 3, m_chipCount - 1);
    // Onyx V's two-bit field can name channels 2 and 3 of a chip with two,
    // which would land in the next chip's channels or beyond the last.
    if (channel >= m_rxPerChip || t >= m_txCount) {
      if (AllowLog())
        DbgOutputA(4, "%s: transmitter %d, receive channel %d of chip %d beyond %d transmitters, %d receive "
                   "channels per chip, packet dropped\r\n", GetName(), t, channel, chip, m_txCount, m_rxPerChip);
      return;
    }
    x = channel + chip * m_rxPerChip;
  }
  if (m_member != kQuartzC && InOtherChannelsStream(x, m_rxPerChip)) return;
  SaveChannelPacket(x, packet, m_packetLength);
  x = Remap(x, 0, m_rxTotal);
  if (x < 0) return;

  const int row = kMembers[m_member].perTransmitter ? t : 0;
  const bool ordered = ParsingOneLane();
  if (ordered && m_order.Seen(mark, [&](int r, int y, int doubt) { DropInDoubt(r, y, doubt); }))
    m_completion.ForgetTakenAfter(mark);
  const size_t entry = static_cast<size_t>(row * m_rxTotal + x);
  // A frame goes out once.
  if (m_completion.WentOut(entry, mark)) return;
  const auto inDoubt = [&](int r, int y) { DropInDoubt(r, y, mark); };
  if (!(ordered ? m_order.Begin(row, x, mark, inDoubt) : m_order.Begin(row, x, mark, nullptr))) {
    // A second packet of the frame for this channel: one of the two is not
    // what it says.
    DropInDoubt(row, x, mark);
    return;
  }
  PlaceWindow(packet + 4, x);
  // With marks that wrap, a frame left far behind could read as newer.
  m_completion.DropLeftBehind(entry, mark);
  m_completion.Set(entry, mark);
}

void CRadarDataFilter_2DFFT::DropInDoubt(int r, int x, int mark) {
  NoteDropCause(kDropSendOrder);
  m_completion.DropEntry(static_cast<size_t>(r * m_rxTotal + x), mark);
  ClearChannel(x);
}

void CRadarDataFilter_2DFFT::PlaceWindow(const unsigned char* cells, int x) {
  const unsigned char* end = cells + 4 * static_cast<size_t>(m_windowCells);
  if (SumBe16(cells, 2 * static_cast<size_t>(m_windowCells)) != RadarPacket_Be16(end) && AllowLog())
    DbgOutputA(3, "CRC INVALID\r\n");

  ClearChannel(x);
  // The window rows and columns that land on the map (a start may be negative).
  const int i0 = static_cast<int>(std::clamp<int64_t>(-int64_t{m_startRow}, 0, m_windowRows));
  const int i1 = static_cast<int>(std::clamp<int64_t>(int64_t{m_rows} - m_startRow, i0, m_windowRows));
  const int j0 = static_cast<int>(std::clamp<int64_t>(-int64_t{m_startCol}, 0, m_windowCols));
  const int j1 = static_cast<int>(std::clamp<int64_t>(int64_t{m_columns} - m_startCol, j0, m_windowCols));
  if (i0 == i1 || j0 == j1) return;
  int16_t* mapI = LaneMap(2 * x);
  int16_t* mapQ = LaneMap(2 * x + 1);
  for (int i = i0; i < i1; ++i) {
    const size_t at = static_cast<size_t>(i + m_startRow) * m_columns + static_cast<size_t>(j0 + m_startCol);
    CopyCells(cells + 4 * (static_cast<size_t>(i) * m_windowCols + j0), mapI + at, mapQ + at, j1 - j0);
  }
}

int CRadarDataFilter_2DFFT::OnChannelDataEnd(int) { return m_runnable ? EmitFrame() : 0; }

int CRadarDataFilter_2DFFT::EmitFrame() {
  // Nothing delivered since the last test: the answer is the same.
  if (!m_completion.Changed() || !m_completion.TakeFrame()) return 0;
  return EmitMaps(m_txCount);
}
