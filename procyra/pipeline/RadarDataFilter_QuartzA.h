// The data filter of the Quartz A chip: chirp packets of raw ADC samples
// (DataType "ds_raw", "has_raw") or range-FFT I/Q pairs ("has_fft"). For
// every other data kind the device's blocks pass to the outputs unchanged.
//
// Packet (S = SamplesPerChirp, L = 4S + 8): 0xFF, a 24-bit big-endian
// header (bits 23..22 receive channel within the chip, 21..20 chip, 17..8
// chirp counter, 7..0 frame counter), S sample words, three bytes not
// read, 0xAA. A sample word is two 16-bit halves, big-endian, or
// little-endian with DspOutputType "adc_io". Raw: the sample is the second
// half (the first with "adc_io"), a 12-bit two's complement value, and Q
// stays 0. Range FFT: I is the first half, Q the second.
//
// Per transmit row and receive channel the 8-bit frame counter is
// extended and the chirp counter must advance by D = DS rate x TX count;
// the chirp groups of a frame must arrive in order from group 0 (a new
// frame counter starts them again). A channel
// that delivers its last group is copied into its output buffer, which
// keeps it until the channel completes again. When every enabled receive
// channel of every transmit row is complete with one frame counter (a
// completion older than another's is dropped: its frame lost a packet
// elsewhere), one frame of every output buffer goes out: channels that are
// not enabled carry their last completed data, or zeros, and consecutive
// frames may share a payload.
//
// Bad input never stops the stream: a missing head or tail byte moves the
// search on by one byte; a receive channel at or beyond the record's
// receive channels drops the packet; a counter out of sequence drops it and
// restarts the channel's chirps; a group that neither repeats nor follows
// the last one drops the packet. A receive channel remapped beyond the
// receive channels drops its packets. Every message is written at level 2,
// each group at most once per 1000 ms.
//
// A record that cannot be parsed (see RadarDataFilter_ReadRun, or no
// enabled receive channel) is named in a level-3 line at start and the
// filter parses nothing until the next start.
//
// Threads: OnStart/OnStop run while the pipeline starts or stops;
// ProcessData and the separator callbacks on the pushing thread; frames
// go out on the filter's own "<name>_Write" thread. IsProcessing may be
// read from any thread.
#pragma once

#include "commora/SmartPtr.h"
#include "procyra/pipeline/RadarChipDataFilter.h"
#include "procyra/pipeline/RadarDataFilterCommon.h"
#include "procyra/pipeline/RadarFrameCompletion.h"
#include "procyra/pipeline/RadarSendOrder.h"

#include <cstdint>
#include <vector>

class CRadarDataFilter_QuartzA : public CRadarChipDataFilter {
public:
  CRadarDataFilter_QuartzA();
  ~CRadarDataFilter_QuartzA() override;

  void OnStart() override;
  void OnStop() override;
  void ProcessData(tagDATA_FOLLOW_BUFFER* item, int reset) override;

  int OnChannelData(int port, int channel, int lane, int index, int* consumed, CBaseBuffer* cache,
                    int reserved) override;
  int OnChannelDataEnd(int reserved) override;

  // Frames completed since the last start (emitted or skipped).
  uint64_t GetFrameCounter() const { return m_frameCounter; }

private:
  enum Mode { kPassThrough = -1, kRaw = 0, kRangeFFT = 1 };
  // Message groups, each written at most once per second.
  enum { kLogFraming = 0, kLogChannel, kLogGroups };

  void ReleaseRunState();
  bool ReadRunConfig(const tagRADARPARAMETER& p);
  void ParsePacket(CBaseBuffer* cache, int* consumed, int* more);
  void TakePacket(const unsigned char* packet, uint32_t header);
  // The frame of mark is in doubt on receive channel rx of row r: it starts
  // that frame again and its completion of it is dropped.
  void RestartInDoubt(int r, int rx, int mark);
  // Drops the channel's completion of the frame of mark as in doubt; the
  // data it left in the output buffers is zeroed.
  void DropInDoubt(int r, int rx, int mark);
  template <bool kRawMode, bool kLittle>
  void PlaceSamples(const unsigned char* words, int r, int rx, int g);
  int EmitFrame();

  tagRADAR_CHIRP_COUNTER& Counter(int r, int rx) { return m_counter[static_cast<size_t>(r * m_run.rxTotal + rx)]; }
  int16_t* LaneValues(int r, int lane) {
    return m_laneValues.data() + static_cast<size_t>(r * m_run.lanes + lane) * m_run.frameValues;
  }

  // Per-run state: written by OnStart/OnStop, used by the pushing thread.
  CRadarLogGate m_log[kLogGroups];       // framing; channel and counters
  int m_mode = kPassThrough;
  bool m_littleHalves = false;           // "adc_io"
  tagRADAR_DATA_FILTER_RUN m_run;
  int m_packetLength = 4 * 64 + 8;
  std::vector<tagRADAR_CHIRP_COUNTER> m_counter;  // [TX][RX total]
  std::vector<int16_t> m_laneValues;     // [TX][lanes][chirps x S], the frame being collected
  std::vector<int16_t> m_background;     // [TX][lanes][S], only with background removal
  CRadarFrameCompletion m_completion;    // [TX][RX total], marks: the frame counter byte
  std::vector<int> m_lastGroup;          // [TX][RX total], -1 = none
  CRadarSendOrder m_order;               // [TX][RX total]
  std::vector<char> m_restarted;         // [TX][RX total], 1: its next packet begins a frame
  std::vector<CSmartPtr<CBaseBuffer>> m_output;  // [TX][lanes], the last completed data
  uint64_t m_frameCounter = 0;
};
