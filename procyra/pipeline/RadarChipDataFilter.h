// What the chip data filters share: the filters that find the board's
// packets in per-chip or per-channel streams through a channel separator
// and turn them into frames.
//
// CRadarChipDataFilter owns the separator and runs the parse pass of an
// item (ProcessData), keeps the busy flag and the recorder and remap
// options of a run, and refuses a record it cannot run: the start names
// the field in one level-3 line
// ("<name>: cannot run this configuration, <field> = <value>") and the
// filter parses nothing until the next start. Beside it: the separator
// layouts of the boards, the enabled-channel bits with their fallbacks,
// the head-byte search and the once-a-second message gate.
//
// Threads: as the data filters (OnStart/OnStop while the pipeline starts
// or stops, ProcessData and the separator callbacks on the pushing
// thread); IsProcessing may be read from any thread.
#pragma once

#include "procyra/pipeline/ParallelDataSeperator.h"
#include "procyra/pipeline/RadarDataFilter.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The most the frame buffers or maps of one run may take.
constexpr int64_t RADAR_CHIP_FILTER_MAX_RUN_BYTES = int64_t{1} << 31;

// Lets a kind of message through at most once per 1000 ms (always the
// first one after Reset).
class CRadarLogGate {
public:
  bool Allow();
  void Reset() { m_logged = false; }

private:
  uint32_t m_tick = 0;
  bool m_logged = false;
};

class CRadarChipDataFilter : public CRadarDataFilter, public IParalleDataChannelDataCallback {
public:
  // Returns busy: 1 while ProcessData runs.
  int IsProcessing() override;
  // Routes the item's bytes into the separator and runs the parser passes,
  // tells the parse-result listeners, then trims the caches; a null item
  // runs the passes over what is buffered. Nothing while not runnable.
  void ProcessData(tagDATA_FOLLOW_BUFFER* item, int reset) override;

  // Whether the last start found a record the filter can run.
  bool IsRunnable() const { return m_runnable; }
  // The separator (for inspection).
  const CParallelDataSeperator& GetSeparator() const { return m_separator; }

protected:
  // Logs the refusal line (level 3) and returns false.
  bool RefuseRunConfig(const char* field, long long value);

  // Reads the recorder and remap options of a run: the replay flag and
  // [CALIBRATIONINFO] RxNeedRemap and RemapRxIndex.
  void ReadChannelOptions(const tagRADARPARAMETER& p);
  // Hands a whole packet of receive channel rx to the recorder unless replaying.
  void SaveChannelPacket(int rx, const unsigned char* packet, int length);

  // The stream the separator hands the parser (OnChannelData's port and
  // channel), looked up again only when another one is parsed (and at
  // every item: a start sets the separator up anew).
  void NoteParsedStream(int port, int channel) {
    m_parsePort = port;
    m_parseChannel = channel;
  }
  // The stream being parsed, numbered port by port (rxPerChip streams
  // each) as the per-channel streams are.
  int ParsedStreamIndex(int rxPerChip) const { return m_parsePort * rxPerChip + m_parseChannel; }
  // Where byte `offset` of the lane cache being parsed lies among the bytes
  // of that lane since the start.
  int64_t LanePosition(const CBaseBuffer* cache, int offset) {
    const CParalleChannelData* stream = ParsedStream();
    return stream ? stream->GetLaneBytes() - cache->GetAvailSize() + offset : -1;
  }
  // Whether the stream being parsed has one lane. Packets of such streams
  // are parsed in the order they arrive (each item feeds one stream, parsed
  // to its end), a frame going out before the next packet; interleaved
  // lanes are parsed by where their packets end.
  bool ParsingOneLane() {
    const CParalleChannelData* stream = ParsedStream();
    return stream && stream->GetLaneCount() == 1;
  }

  // Where every receive channel has a stream of its own (the MCU wrapper's
  // items, routed by the channel the wrapper names), whether a packet of
  // receive channel rx came in another channel's stream: its channel field
  // is not what it says. Streams are chips x rxPerChip channels; until a
  // packet comes in a stream other than the first, the feed may be one
  // stream of every channel and nothing is told.
  bool InOtherChannelsStream(int rx, int rxPerChip);

  // Causes of dropped frames a user can act on.
  enum eDropCause {
    kDropSendOrder,  // packets not in the board's send order
    kDropLaneAhead,  // a lane runs too far ahead of the others
    kDropCauses
  };
  // Says once per run (level 4) why frames are dropped, so that a run that
  // shows nothing says why.
  void NoteDropCause(eDropCause cause);
  // Forgets what was said: called by the filters' starts.
  void ResetDropCauses() {
    std::fill(std::begin(m_dropCauseNoted), std::end(m_dropCauseNoted), false);
    m_channelStreams = false;
    m_streamLog.Reset();
  }
  // The receive channel offset + rx, or offset + RemapRxIndex[rx] when
  // remapping is on and the entry is not negative; -1 when a remapped
  // channel reaches channels (logged through gate).
  int RemapChannel(int rx, int offset, int channels, CRadarLogGate& gate);
  // The same without a line.
  int RemappedChannel(int rx, int offset, int channels) const;

  CParallelDataSeperator m_separator;  // set up by OnStart, used by the pushing thread
  bool m_runnable = false;             // written by OnStart/OnStop only
  std::atomic<int> m_busy{0};
  // Per-run options, written by OnStart.
  bool m_replaying = false;
  int m_rxNeedRemap = 0;
  int m_remap[RADAR_MAX_VIRTUAL_CHANNEL_COUNT] = {};

private:
  const CParalleChannelData* ParsedStream() {
    if (!m_stream || m_streamPort != m_parsePort || m_streamChannel != m_parseChannel) {
      m_stream = m_separator.GetChannel(m_parsePort, m_parseChannel);
      m_streamPort = m_parsePort;
      m_streamChannel = m_parseChannel;
    }
    return m_stream;
  }

  bool m_dropCauseNoted[kDropCauses] = {};
  bool m_channelStreams = false;  // a packet came in a stream other than the first
  CRadarLogGate m_streamLog;
  int m_parsePort = 0;  // the stream OnChannelData is parsing
  int m_parseChannel = 0;
  // The stream looked up last, and where.
  const CParalleChannelData* m_stream = nullptr;
  int m_streamPort = 0;
  int m_streamChannel = 0;
};

// The refusal line of a filter named name (level 3); returns false.
bool RadarDataFilter_RefuseRunConfig(const char* name, const char* field, long long value);

inline uint16_t RadarPacket_Be16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t RadarPacket_Be24(const unsigned char* p) {
  return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}
inline uint32_t RadarPacket_Be32(const unsigned char* p) { return (uint32_t{p[0]} << 24) | RadarPacket_Be24(p + 1); }
inline uint16_t RadarPacket_Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The head byte every chip packet starts with, and the tail byte.
constexpr unsigned char RADAR_PACKET_HEAD = 0xAA;
constexpr unsigned char RADAR_PACKET_TAIL = 0x55;

// From a position that does not start a packet, moves *pos on to the next
// head byte that leaves minLength bytes before the end of buf. true: *pos
// is that byte. false: there is none yet and *pos is where the next search
// starts (the bytes before it can never start a packet).
bool RadarPacket_NextHead(const unsigned char* buf, int length, int minLength, int* pos,
                          unsigned char head = RADAR_PACKET_HEAD);

// Separator layouts. Every stream gets one lane unless said otherwise.
// ports ports of channels[p] streams in unit-byte units.
void RadarSeparator_SetupStreams(CParallelDataSeperator& separator, int ports, const int channels[PARALLEL_MAX_PORTS],
                                 int unitBytes, int cacheLimit);
// ports ports of the same number of streams.
void RadarSeparator_SetupStreams(CParallelDataSeperator& separator, int ports, int channelsPerPort, int unitBytes,
                                 int cacheLimit);
// One stream whose lanes arrive interleaved unit by unit.
void RadarSeparator_SetupInterleaved(CParallelDataSeperator& separator, int lanes, int unitBytes, int cacheLimit);
// Garnet chips: per chip rxPerChip streams in 4-byte units; behind the
// Talon2 USB board one stream of all enabled receive channels interleaved
// byte by byte.
void RadarSeparator_SetupGarnet(CParallelDataSeperator& separator, const tagRADARPARAMETER& p, int chipCount,
                                int rxPerChip, int cacheLimit);
// Quartz C: a chip with enabled receive channels gets SPIChannels streams
// on "dsp_spi", LVDSChannels on "adc_lvds", else one; any other chip
// none; 4-byte units. Returns the record field that leaves every chip
// without a stream (the run must be refused), null when some chip has one.
const char* RadarSeparator_SetupQuartzC(CParallelDataSeperator& separator, const tagRADARPARAMETER& p, int chipCount,
                                        int cacheLimit);

// The receive channels that must deliver before a frame completes:
// RxChannelBit of chips 0..3, or fallback in all four when the record
// enables none among the channels of its first chipCount chips (with
// none enabled every pass would complete a frame of nothing).
void RadarChannelBits_Rx(const tagRADARPARAMETER& p, int chipCount, int rxPerChip, int fallback,
                         int bits[RADAR_MAX_CHIP_COUNT]);
// The transmit rows likewise: TxChannelBit of chips 0..3, chip 0 set to 1
// when none of rows 0..txCount-1 is enabled.
void RadarChannelBits_Tx(const tagRADARPARAMETER& p, int txCount, int txPerChip, int bits[RADAR_MAX_CHIP_COUNT]);
// Whether bit (index mod perChip) of bits[index / perChip] is set (false
// beyond the four chips).
bool RadarChannelBits_IsSet(const int bits[RADAR_MAX_CHIP_COUNT], int index, int perChip);
// The "adc_lvds" lanes: each carries one enabled receive channel, in
// channel order. Per channel of rxTotal its lane, -1 where not enabled.
void RadarChannelBits_Lanes(const int bits[RADAR_MAX_CHIP_COUNT], int rxTotal, int perChip, std::vector<int>* laneOf);
