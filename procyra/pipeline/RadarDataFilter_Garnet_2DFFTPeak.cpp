/*
 * Turns each chip's peak list into sparse lane maps and lets a frame go once no chip is
 * outstanding. OnStart checks the record, sizes the maps and sets up the separator; after that
 * OnChannelData finds one whole packet per call and passes it to TakePacket, which fills the
 * lanes. The vector m_delivered joins parsing to output: TakePacket marks a chip in it, and
 * EmitFrame waits for the full set of marks and resets them. Both data entry points do nothing
 * until OnStart has set m_runnable.
 */
#include "procyra/pipeline/RadarDataFilter_Garnet_2DFFTPeak.h"

#include "commora/DbgOutput.h"
#include "procyra/parameter/RadarChipTraits.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int kMinCacheLimit = 580;

// sqrt(value / 2) truncated; a value beyond the 16-bit range stays at its top.
int16_t PeakCell(uint32_t value) {
  // The cap comes before the cast because converting a double outside the int16_t range is
  // undefined; 0xFFFFFFFF would give about 46340. Halving in double keeps the half of an odd
  // value.
  return static_cast<int16_t>(std::min(std::sqrt(value * 0.5), double{INT16_MAX}));
}

}  // namespace

CRadarDataFilter_Garnet_2DFFTPeak::CRadarDataFilter_Garnet_2DFFTPeak() = default;

int CRadarDataFilter_Garnet_2DFFTPeak::CacheLimit(int chipType) {
  // Header count fields: 11 bits of 2d + 1, or 6 bits of 3d + 1.
  const int longest = RadarChip_IsGarnetEDesign(chipType) ? (0x7FF - 1) / 2 * 8 + 8 : (0x3F - 1) / 3 * 12 + 8;
  // Garnet E and EH: 1023 entries make 8192 bytes, so the limit is 16384. Other chips: 20 entries
  // make 248 bytes, and 496 is raised to 580.
  return std::max(kMinCacheLimit, 2 * longest);
}

void CRadarDataFilter_Garnet_2DFFTPeak::ReleaseRunState() {
  CRadarMapDataFilter::ReleaseRunState();
  // Swapping with an empty temporary gives the memory back, which clear() alone would not do.
  std::vector<int>().swap(m_delivered);
}

bool CRadarDataFilter_Garnet_2DFFTPeak::ReadRunConfig(const tagRADARPARAMETER& p) {
  const tagRADAR_CHIP_CONFIG_INFO& chip = p.CHIPCONFIGINFO;
  const tagRADAR_WAVE_INFO& w0 = p.MULTI_WAVE_INFO.WaveInfo[0];
  if (chip.ChipCount < 1 || chip.ChipCount > RADAR_MAX_CHIP_COUNT) return RefuseRunConfig("ChipCount", chip.ChipCount);
  if (w0._2DFFTCalcSize < 1) return RefuseRunConfig("2DFFTCalcSize", w0._2DFFTCalcSize);
  // Summed in 64 bits so that two large int fields cannot overflow before the range test. A
  // negative start is allowed while the sum stays positive: -2 + 6 gives 4 columns.
  const int64_t width = int64_t{w0._2DFFTOutputStartCol} + w0._2DFFTOutputCols;
  if (width < 1 || width > INT_MAX)
    return RefuseRunConfig("2DFFTOutputStartCol + 2DFFTOutputCols", static_cast<long long>(width));

  m_rows = w0._2DFFTCalcSize;
  m_width = static_cast<int>(width);
  m_startCol = w0._2DFFTOutputStartCol;
  m_chipCount = chip.ChipCount;
  m_shortEntries = RadarChip_IsGarnetEDesign(chip.ChipType);
  ReadChannelOptions(p);
  // Two receive channels per chip, an I and a Q lane each.
  return AllocateMaps(4 * m_chipCount, m_rows, m_width, m_chipCount, "2DFFTCalcSize x map columns");
}

void CRadarDataFilter_Garnet_2DFFTPeak::OnStart() {
  BeginStart();
  const tagRADARPARAMETER& p = *GetParameterRecord();
  // A refused record returns before m_runnable is set below.
  if (!ReadRunConfig(p)) return;
  m_delivered.assign(static_cast<size_t>(m_chipCount), 0);
  const int limit = CacheLimit(p.CHIPCONFIGINFO.ChipType);
  // A Talon2 source gets one port whatever the chip count, so lists of several chips arrive in one
  // stream and only their chip field tells them apart.
  if (p.CHIPCONFIGINFO.SourceType == RADAR_SOURCE_TALON2)
    RadarSeparator_SetupInterleaved(m_separator, 1, 1, limit);
  else
    RadarSeparator_SetupStreams(m_separator, m_chipCount, 1, 4, limit);
  m_runnable = true;
}

int CRadarDataFilter_Garnet_2DFFTPeak::EntryCount(const unsigned char* packet) const {
  const uint32_t header = RadarPacket_Be24(packet + 1);
  const int field = static_cast<int>(m_shortEntries ? header & 0x7FF : header & 0x3F);
  // The division drops a remainder: field 7 names 3 short entries or 2 long ones.
  if (field == 0) return -1;
  return (field - 1) / (m_shortEntries ? 2 : 3);
}

int CRadarDataFilter_Garnet_2DFFTPeak::OnChannelData(int, int, int, int, int* consumed, CBaseBuffer* cache, int) {
  if (!m_runnable || !cache || !consumed) return 0;
  const unsigned char* buf = cache->GetBuffer();
  const int length = cache->GetAvailSize();
  const int entrySize = m_shortEntries ? 8 : 12;
  int pos = std::clamp(*consumed, 0, length);
  // Head and header: a list is known from 4 bytes, looked at from 5.
  while (length - pos > 4) {
    const unsigned char* packet = buf + pos;
    const int entries = packet[0] == RADAR_PACKET_HEAD ? EntryCount(packet) : -1;
    if (entries < 0) {
      if (AllowLog()) DbgOutputA(4, "invalid DATA HEADER\r\n");
      if (!RadarPacket_NextHead(buf, length, 4, &pos)) break;
      continue;
    }
    const int L = entries * entrySize + 8;
    // Leaving with pos on the head makes *consumed keep the list's start, so the next call parses
    // it again from there.
    if (length - pos < L) break;  // the rest of the list is still on its way
    if (packet[L - 1] != RADAR_PACKET_TAIL) {
      if (AllowLog()) DbgOutputA(2, "tailer tag invalid\r\n");
      // The 0xAA may have been a data byte, and a real list may start inside the length it
      // claimed, so only one byte is skipped.
      ++pos;
      continue;
    }
    TakePacket(packet, entries);
    *consumed = pos + L;
    // Called again after every list taken: the next may be shorter than this one.
    return 1;
  }
  *consumed = pos;
  return 0;
}

// Expects a complete list whose head and tail OnChannelData has checked, with entries taken from
// its header.
void CRadarDataFilter_Garnet_2DFFTPeak::TakePacket(const unsigned char* packet, int entries) {
  const int entrySize = m_shortEntries ? 8 : 12;
  const int L = entries * entrySize + 8;
  const int chipField = m_shortEntries ? packet[L - 2] & 3 : packet[1] & 3;
  // The chip field can name 0 to 3; clamping keeps k inside m_delivered when fewer chips are
  // configured.
  const int k = std::min(chipField, m_chipCount - 1);
  SaveChannelPacket(0, packet, L);

  // The receive channels of the first and second peaks.
  const int first = Remap(0, 2 * k, 2 * m_chipCount);
  const int second = Remap(1, 2 * k, 2 * m_chipCount);
  // Returning before the mark leaves the chip outstanding, so a list dropped here cannot complete
  // a frame.
  if (first < 0 || second < 0) return;
  m_delivered[static_cast<size_t>(k)] = 1;
  ClearChannel(first);
  ClearChannel(second);
  int16_t* firstI = LaneMap(2 * first);
  int16_t* firstQ = LaneMap(2 * first + 1);
  int16_t* secondI = LaneMap(2 * second);
  int16_t* secondQ = LaneMap(2 * second + 1);

  uint16_t sum = 0;
  const unsigned char* e = packet + 4;
  for (int n = 0; n < entries; ++n, e += entrySize) {
    int row1, col1, row2, col2;
    uint32_t value1, value2;
    if (m_shortEntries) {
      row1 = row2 = e[1];
      col1 = col2 = e[3];
      value1 = value2 = RadarPacket_Be32(e + 4);
      // Entries (1, 1, 200), (3, 3, 2) and (4, 0, 50) add 202 + 8 + 54 = 264, the checksum 0x0108.
      sum = static_cast<uint16_t>(sum + e[1] + e[3] + RadarPacket_Be16(e + 4) + RadarPacket_Be16(e + 6));
    } else {
      row1 = e[0];
      col1 = e[1];
      row2 = e[2];
      col2 = e[3];
      value1 = RadarPacket_Be32(e + 4);
      value2 = RadarPacket_Be32(e + 8);
      for (int w = 0; w < 12; w += 2) sum = static_cast<uint16_t>(sum + RadarPacket_Be16(e + w));
    }
    // The column shift is 8-bit arithmetic.
    col1 = static_cast<int>((static_cast<unsigned>(col1) + static_cast<unsigned>(m_startCol)) & 0xFF);
    col2 = static_cast<int>((static_cast<unsigned>(col2) + static_cast<unsigned>(m_startCol)) & 0xFF);
    // Upper bounds are enough: rows are single bytes and columns are masked, so neither can be
    // negative.
    if (row1 >= m_rows || col1 >= m_width || row2 >= m_rows || col2 >= m_width) continue;
    const size_t at1 = static_cast<size_t>(row1) * m_width + col1;
    const size_t at2 = static_cast<size_t>(row2) * m_width + col2;
    firstI[at1] = firstQ[at1] = PeakCell(value1);
    secondI[at2] = secondQ[at2] = PeakCell(value2);
  }
  if (sum != RadarPacket_Be16(packet + L - 4) && AllowLog()) DbgOutputA(3, "CRC INVALID\r\n");
}

int CRadarDataFilter_Garnet_2DFFTPeak::OnChannelDataEnd(int) { return m_runnable ? EmitFrame() : 0; }

int CRadarDataFilter_Garnet_2DFFTPeak::EmitFrame() {
  // A chip that sends again while another is outstanding overwrites its own lanes, so the frame
  // carries its latest list.
  if (std::find(m_delivered.begin(), m_delivered.end(), 0) != m_delivered.end()) return 0;
  std::fill(m_delivered.begin(), m_delivered.end(), 0);
  return EmitMaps(m_chipCount);
}
