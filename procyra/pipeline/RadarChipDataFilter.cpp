/*
 * Feeds each item through the channel separator, whose callbacks parse packets on the same thread
 * and use the helpers here to pick the receive channel, spot packets in the wrong stream, record
 * them and limit log lines. A start reads the run's options and lays out the separator before
 * items arrive; the per-run state is plain members, and only the busy flag is atomic. The free
 * functions keep no state: they search buffers, translate the parameter record into ports, streams
 * and lanes, and answer which channels are enabled.
 */
#include "procyra/pipeline/RadarChipDataFilter.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr uint32_t kLogIntervalMs = 1000;
}

int CRadarChipDataFilter::IsProcessing() { return m_busy.load(); }

void CRadarChipDataFilter::ProcessData(tagDATA_FOLLOW_BUFFER* item, int) {
  if (!m_runnable) return;
  m_busy = 1;
  m_stream = nullptr;
  // One consumed count per stream, filled during the pass. The cached bytes are given up only in
  // TrimCache after it, so offsets into a cache stay valid while its packets are parsed.
  int consumed[PARALLEL_MAX_COUNTERS] = {};
  int frames = m_separator.SeparateData(item, consumed, this);
  if (item) NotifyRawDataParseResult(DataFollowBuffer_GetData(item), DataFollowBuffer_GetSize(item), frames);
  m_busy = 0;
  m_separator.TrimCache(consumed);
}

bool CRadarChipDataFilter::RefuseRunConfig(const char* field, long long value) {
  return RadarDataFilter_RefuseRunConfig(GetName(), field, value);
}

bool RadarDataFilter_RefuseRunConfig(const char* name, const char* field, long long value) {
  DbgOutputA(3, "%s: cannot run this configuration, %s = %lld\r\n", name, field, value);
  return false;
}

void CRadarChipDataFilter::ReadChannelOptions(const tagRADARPARAMETER& p) {
  m_replaying = p.ReplayFlag != 0;
  m_rxNeedRemap = p.CALIBRATIONINFO.RxNeedRemap;
  std::copy(std::begin(p.CALIBRATIONINFO.RemapRxIndex), std::end(p.CALIBRATIONINFO.RemapRxIndex), m_remap);
}

void CRadarChipDataFilter::SaveChannelPacket(int rx, const unsigned char* packet, int length) {
  if (m_replaying) return;
  if (IRadarChannelDataSaver* saver = GetChannelDataSaver()) saver->SaveChannelData(rx, packet, length);
}

// kWhy is indexed by the cause, so its texts must stay in the order of eDropCause.
void CRadarChipDataFilter::NoteDropCause(eDropCause cause) {
  if (m_dropCauseNoted[cause]) return;
  m_dropCauseNoted[cause] = true;
  static const char* const kWhy[kDropCauses] = {
      "packets arrive out of the board's send order (frame after frame, each chirp's packets in receive channel "
      "order): frames in doubt are dropped",
      "a lane runs more than three frames ahead of the others: its oldest frames are dropped",
  };
  DbgOutputA(4, "%s: discontinuous stream data, %s\r\n", GetName(), kWhy[cause]);
}

// With 4 channels per chip, port 1 channel 2 is stream 6, so a packet naming channel 5 there is
// refused. m_channelStreams stays set until ResetDropCauses, and the result is true even when the
// gate holds back the line.
bool CRadarChipDataFilter::InOtherChannelsStream(int rx, int rxPerChip) {
  if (!ParsingOneLane()) return false;
  const int stream = ParsedStreamIndex(rxPerChip);
  if (stream != 0) m_channelStreams = true;
  if (!m_channelStreams || stream == rx) return false;
  if (m_streamLog.Allow())
    DbgOutputA(4, "%s: a packet of receive channel %d came in the stream of channel %d, dropped\r\n", GetName(), rx,
               stream);
  return true;
}

// With offset 4 and 8 channels, an entry of 3 gives channel 7 and an entry of 5 gives -1. The
// unmapped result offset + rx is not checked against channels.
int CRadarChipDataFilter::RemappedChannel(int rx, int offset, int channels) const {
  if (!m_rxNeedRemap || rx < 0 || rx >= RADAR_MAX_VIRTUAL_CHANNEL_COUNT || m_remap[rx] < 0) return offset + rx;
  return offset + m_remap[rx] < channels ? offset + m_remap[rx] : -1;
}

int CRadarChipDataFilter::RemapChannel(int rx, int offset, int channels, CRadarLogGate& gate) {
  const int mapped = RemappedChannel(rx, offset, channels);
  // Past this test rx is a valid index into m_remap and the failure came from the remap entry, so
  // the line below can quote it.
  if (mapped >= 0 || !m_rxNeedRemap || rx < 0 || rx >= RADAR_MAX_VIRTUAL_CHANNEL_COUNT) return mapped;
  if (gate.Allow())
    DbgOutputA(4, "%s: RemapRxIndex[%d] = %d is beyond %d receive channels, packet dropped\r\n", GetName(), rx,
               m_remap[rx], channels - offset);
  return -1;
}

bool CRadarLogGate::Allow() {
  uint32_t now = MS_GetTime();
  // The unsigned difference stays right when the tick wraps: from 0xFFFFFF00 to 0x100 is 512 ms.
  // m_logged lets the first message through whatever the tick reads.
  if (m_logged && now - m_tick <= kLogIntervalMs) return false;
  m_logged = true;
  m_tick = now;
  return true;
}

bool RadarPacket_NextHead(const unsigned char* buf, int length, int minLength, int* pos, unsigned char head) {
  ++*pos;
  if (*pos + minLength > length) return false;
  // With length 100, minLength 10 and *pos now 21, this searches bytes 21 to 89. If none matches,
  // *pos becomes 90, a byte not yet examined that may still start a packet.
  const void* found = std::memchr(buf + *pos, head, static_cast<size_t>(length - *pos - minLength));
  if (!found) {
    *pos = length - minLength;
    return false;
  }
  *pos = static_cast<int>(static_cast<const unsigned char*>(found) - buf);
  return true;
}

void RadarSeparator_SetupStreams(CParallelDataSeperator& separator, int ports, const int channels[PARALLEL_MAX_PORTS],
                                 int unitBytes, int cacheLimit) {
  // Streams beyond a port's channel count keep zero lanes.
  int lanes[PARALLEL_MAX_PORTS][PARALLEL_MAX_LANES] = {};
  for (int port = 0; port < ports && port < PARALLEL_MAX_PORTS; ++port)
    for (int c = 0; c < channels[port] && c < PARALLEL_MAX_LANES; ++c) lanes[port][c] = 1;
  separator.SetupChannels(ports, channels, lanes, unitBytes, cacheLimit);
}

void RadarSeparator_SetupStreams(CParallelDataSeperator& separator, int ports, int channelsPerPort, int unitBytes,
                                 int cacheLimit) {
  int channels[PARALLEL_MAX_PORTS] = {};
  std::fill(std::begin(channels), std::end(channels), channelsPerPort);
  RadarSeparator_SetupStreams(separator, ports, channels, unitBytes, cacheLimit);
}

void RadarSeparator_SetupInterleaved(CParallelDataSeperator& separator, int lanes, int unitBytes, int cacheLimit) {
  int channels[PARALLEL_MAX_PORTS] = {1};
  int laneCounts[PARALLEL_MAX_PORTS][PARALLEL_MAX_LANES] = {};
  laneCounts[0][0] = lanes;
  separator.SetupChannels(1, channels, laneCounts, unitBytes, cacheLimit);
}

void RadarSeparator_SetupGarnet(CParallelDataSeperator& separator, const tagRADARPARAMETER& p, int chipCount,
                                int rxPerChip, int cacheLimit) {
  // The interleaved layout takes its lane count from the enabled channels, so disabling one
  // changes which lane each byte belongs to.
  if (p.CHIPCONFIGINFO.SourceType == RADAR_SOURCE_TALON2)
    RadarSeparator_SetupInterleaved(separator, RadarParameter_GetRxChannelCount(&p), 1, cacheLimit);
  else
    RadarSeparator_SetupStreams(separator, chipCount, rxPerChip, 4, cacheLimit);
}

const char* RadarSeparator_SetupQuartzC(CParallelDataSeperator& separator, const tagRADARPARAMETER& p, int chipCount,
                                        int cacheLimit) {
  const tagRADAR_CHIP_CONFIG_INFO& c = p.CHIPCONFIGINFO;
  int channels[PARALLEL_MAX_PORTS] = {};
  bool anyRx = false;
  bool anyStream = false;
  for (int chip = 0; chip < chipCount && chip < PARALLEL_MAX_PORTS; ++chip) {
    // A skipped chip keeps its port with zero streams, so the port number still equals the chip
    // index.
    if (RadarParameter_GetChipRxChannelCount(&p, chip) == 0) continue;
    anyRx = true;
    channels[chip] = c.DspOutputType == RADAR_DSP_OUTPUT_DSP_SPI    ? c.SPIChannels[chip]
                     : c.DspOutputType == RADAR_DSP_OUTPUT_ADC_LVDS ? c.LVDSChannels[chip]
                                                                    : 1;
    anyStream |= channels[chip] > 0;
  }
  RadarSeparator_SetupStreams(separator, chipCount, channels, 4, cacheLimit);
  if (anyStream) return nullptr;
  // RxChannelBit is named first, since without receive channels the stream counts were never
  // looked at. Other output types give an enabled chip one stream and cannot get here.
  if (!anyRx) return "RxChannelBit";
  return c.DspOutputType == RADAR_DSP_OUTPUT_DSP_SPI ? "SPIChannels" : "LVDSChannels";
}

void RadarChannelBits_Rx(const tagRADARPARAMETER& p, int chipCount, int rxPerChip, int fallback,
                         int bits[RADAR_MAX_CHIP_COUNT]) {
  // Bits above rxPerChip do not count as enabled: with 4 channels the mask is 0xF, so a chip set
  // to 0x10 counts as none. The bits are still copied unmasked.
  const int mask = (1 << rxPerChip) - 1;
  bool anyEnabled = false;
  for (int c = 0; c < chipCount && c < RADAR_MAX_CHIP_COUNT; ++c)
    anyEnabled |= (p.CHIPCONFIGINFO.RxChannelBit[c] & mask) != 0;
  const bool useFallback = RadarParameter_GetRxChannelCount(&p) == 0 || !anyEnabled;
  for (int c = 0; c < RADAR_MAX_CHIP_COUNT; ++c) bits[c] = useFallback ? fallback : p.CHIPCONFIGINFO.RxChannelBit[c];
}

void RadarChannelBits_Tx(const tagRADARPARAMETER& p, int txCount, int txPerChip, int bits[RADAR_MAX_CHIP_COUNT]) {
  std::copy(std::begin(p.CHIPCONFIGINFO.TxChannelBit), std::end(p.CHIPCONFIGINFO.TxChannelBit), bits);
  bool anyEnabled = false;
  for (int t = 0; t < txCount; ++t) anyEnabled |= RadarChannelBits_IsSet(bits, t, txPerChip);
  // Only chip 0 is replaced; the other chips keep their recorded bits.
  if (RadarParameter_GetTxChannelCount(&p) == 0 || !anyEnabled) bits[0] = 1;
}

bool RadarChannelBits_IsSet(const int bits[RADAR_MAX_CHIP_COUNT], int index, int perChip) {
  const int chip = index / perChip;
  // With 4 per chip, index 5 is bit 1 of chip 1.
  return chip < RADAR_MAX_CHIP_COUNT && ((bits[chip] >> (index % perChip)) & 1);
}

// Masks 0b0101 and 0b0010 with 4 per chip give channels 0, 2 and 5 the lanes 0, 1 and 2; disabled
// channels use up no lane.
void RadarChannelBits_Lanes(const int bits[RADAR_MAX_CHIP_COUNT], int rxTotal, int perChip, std::vector<int>* laneOf) {
  laneOf->assign(static_cast<size_t>(rxTotal), -1);
  int lane = 0;
  for (int x = 0; x < rxTotal; ++x)
    if (RadarChannelBits_IsSet(bits, x, perChip)) (*laneOf)[static_cast<size_t>(x)] = lane++;
}
