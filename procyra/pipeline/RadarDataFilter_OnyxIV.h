// The data filter of the Onyx IV chip: raw ADC packets (DataType "ds_raw",
// "has_raw"), range-FFT packets ("has_fft") and range-Doppler map packets
// ("has_rdm"). For every other data kind the device's blocks pass to the
// outputs unchanged.
//
// A packet has no length: it runs from its sync AA 55 BB 66 CC 77 to the
// next sync. A raw packet of S samples is also whole at 12 + 6S bytes and
// is parsed as soon as that many are cached, unless they end in the first
// bytes of a sync (AA, AA 55, .. AA 55 BB 66 CC): a packet up to 5 bytes
// short ends at a sync that runs past that mark, so the packet waits for
// the bytes that tell, and a stream's last raw packet that ends so stays
// held. A range-FFT or range-Doppler packet holds any number of entries,
// so it is parsed once the next packet's sync has arrived, and the last
// one of a stream stays held. Head
// (big-endian): sync, 2 bytes, the chirp-count byte (advances by D = TX
// count x DS rate per packet of a transmit row), the frame counter byte,
// the 16-bit chirp index (transmit row = chirp index mod TX count, chirp
// group = chirp index / D). Raw payload: per sample one signed 16-bit
// value for each of the three receive channels (I lanes only). Range-FFT
// and range-Doppler payload: the marker EE 99 FF AA, then 16-byte entries
// of I and Q for the three receive channels, a velocity index and a range
// index, placed at range index - "1DFFTOutputStartCol" of the chirp group,
// or at (velocity index - "2DFFTOutputStartRow", range index -
// "2DFFTOutputStartCol") of the map (16-bit unsigned differences).
//
// Raw and range-FFT rows complete with their last chirp group; a
// range-Doppler packet completes its row at once, its map shifted along
// the chirp axis so that velocity 0 lies in the middle. A frame goes out
// when every transmit row completed with the same frame counter byte.
// Receive channel k lands in the lanes of RemapRxIndex[k] when remapping
// is on; a channel remapped beyond the receive channels is dropped (logged
// at start).
//
// Bad input never stops the stream: a packet whose counters do not follow
// is dropped and restarts every row's chirps; entries out of range are
// skipped. Messages are written at level 2, at most once per 1000 ms per
// group, except three that are written every time ("ChirpCount Invalid",
// "Chirp %d: Invalid Data Count", "2DFFT: Invalid Data Count").
//
// A record that cannot be parsed (see RadarDataFilter_ReadRun) is named in
// a level-3 line at start and the filter parses nothing until the next
// start.
//
// Threads: OnStart/OnStop run while the pipeline starts or stops;
// ProcessData and the separator callbacks on the pushing thread; frames
// go out on the filter's own "<name>_Write" thread. IsProcessing may be
// read from any thread.
#pragma once

#include "procyra/pipeline/RadarChipDataFilter.h"
#include "procyra/pipeline/RadarDataFilterCommon.h"

#include <cstdint>
#include <vector>

class CRadarDataFilter_OnyxIV : public CRadarChipDataFilter {
public:
  CRadarDataFilter_OnyxIV();
  ~CRadarDataFilter_OnyxIV() override;

  void OnStart() override;
  void OnStop() override;
  void ProcessData(tagDATA_FOLLOW_BUFFER* item, int reset) override;

  int OnChannelData(int port, int channel, int lane, int index, int* consumed, CBaseBuffer* cache,
                    int reserved) override;
  int OnChannelDataEnd(int reserved) override;

  // Frames completed since the last start (emitted or skipped).
  uint64_t GetFrameCounter() const { return m_frameCounter; }

private:
  enum Mode { kPassThrough = -1, kRaw = 0, kRangeFFT = 1, kRangeDoppler = 2 };
  // Message groups, each written at most once per second.
  enum { kLogFrame = 0, kLogChirp, kLogRange, kLogGroups };

  void ReleaseRunState();
  bool ReadRunConfig(const tagRADARPARAMETER& p);
  void ParsePacket(CBaseBuffer* cache, int* consumed, int* more);
  void TakePacket(const unsigned char* packet, int length);
  bool CheckCounter(int r, int fc, int k);
  void PlaceRaw(const unsigned char* data, int bytes, int r, int g);
  void PlaceRangeFFT(const unsigned char* data, int bytes, int r, int g);
  void PlaceRangeDoppler(const unsigned char* data, int bytes, int r);
  int EmitFrame();
  // The fill buffer of a row and lane; null when it could not be allocated.
  int16_t* FillValues(int r, int lane);
  // Where the I and Q values of an entry's three receive channels go in
  // row r from offset on (the scratch lane for a channel that is dropped),
  // and their backgrounds (null without background removal).
  void EntryLanes(int r, size_t offset, int16_t* out[6], int16_t* bg[6]);

  // Per-run state: written by OnStart/OnStop, used by the pushing thread.
  CRadarLogGate m_log[kLogGroups];       // frame jumps; chirp and velocity indexes; range indexes
  int m_mode = kPassThrough;
  tagRADAR_DATA_FILTER_RUN m_run;
  uint16_t m_rangeStart = 0;             // 1DFFTOutputStartCol
  uint16_t m_mapRowStart = 0;            // 2DFFTOutputStartRow
  uint16_t m_mapColStart = 0;            // 2DFFTOutputStartCol
  std::vector<int> m_chirpCount;         // [TX], the last chirp-count byte
  std::vector<tagRADAR_CHIRP_COUNTER> m_counter;  // [TX]
  std::vector<int16_t> m_background;     // [TX][lanes][S], only with background removal
  std::vector<int> m_complete;           // [TX], -1 = not finished, else the frame counter byte
  std::vector<int> m_rxMap;              // [RX total], receive channel whose lanes take it, -1 = dropped
  std::vector<CBaseBuffer*> m_fill;      // [TX][lanes], owned
  std::vector<CBaseBuffer*> m_ready;     // [TX][lanes], owned
  std::vector<int16_t> m_scratch;        // [chirps x S], takes the values of dropped channels
  uint64_t m_frameCounter = 0;
};
