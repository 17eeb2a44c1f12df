// The raw ADC data filters: chirp blocks of raw samples, decimated by
// RawSampleRate from RawSampleOffset on, collected into per-lane frame
// arrays and emitted as a copy after the last chirp of a frame.
//
// CRadarDataFilter_Raw ("RadarDataFilter_Raw"), the chain's fallback raw
// filter. Chirp block (little-endian): the 16-byte marker FF 7F FF 7F FF
// 7F FF 7F 01 80 01 80 01 80 01 80, 16 bytes, the chirp index, 6 bytes,
// then (rate x RawSampleSize + offset) sample times of `words` 16-bit
// values: an I and a Q value per receive channel in the stream, or one
// value for Quartz B, Onyx IV, Quartz C and Onyx V (whose rate and offset
// are forced to 1 and 0; Garnet E and EH take offset / rate and rate 1,
// and those four chips a 12-bit sign). A receive channel's values sit at
// its rank among the channels in the stream. Chirps must run 0, 1, ..
// chirps - 1 for a frame to complete (a chirp 0 always starts one); blocks
// out of sequence are still placed.
//
// CRadarDataFilter_OnyxV_Raw ("RadarDataFilter_OnyxV_Raw"): frame marker
// FF 7F FF 7F (the next chirp is chirp 0) and chirp marker 00 80 00 80;
// chirps are counted. A chirp block holds sample times of 2 x RX total
// bytes: one 12-bit value per enabled receive channel, packed from the
// start. Only I lanes are filled; chirp group = chirp / (TX x DS rate).
// Chirp markers before the first frame marker are skipped.
//
// Both keep one byte cache. From a block on, the next one is looked for a
// lower chirp stride further on (90% of the chirp time in bytes), also
// when that lies beyond the bytes at hand; a block is parsed as soon as
// its last byte is there, so a stream gives the same frames however it is
// cut into deliveries. Each
// call emits every frame its cache completes; a frame the outputs refuse
// (the filter is stopping) leaves its last block in the cache. The frame
// arrays are never cleared: a frame carries old values where it wrote
// none. A chirp writes min(RawSampleSize, SamplesPerChirp) values. Items
// are labelled with the remapped receive channel; the lanes of a channel
// remapped beyond the receive channels are left out (logged at start).
// Messages: one group, at most once per 1000 ms, level 2 (Onyx V raw 4).
//
// A record that cannot run (see RadarDataFilter_ReadRun; no receive
// channel in the stream; RawSampleRate below 1 where it divides;
// RawSampleSize below 1; an offset below 0; a chirp stride below 1 byte or
// beyond int) is named in a level-3 line at start, and nothing is parsed
// until the next start.
//
// Threads: OnStart/OnStop run while the pipeline starts or stops;
// ProcessData on the pushing thread; frames go out on the filter's own
// "<name>_Write" thread. IsProcessing may be read from any thread.
#pragma once

#include "commora/BaseBuffer.h"
#include "procyra/pipeline/RadarChipDataFilter.h"
#include "procyra/pipeline/RadarDataFilter.h"
#include "procyra/pipeline/RadarDataFilterCommon.h"

#include <atomic>
#include <cstdint>
#include <vector>

// What the two raw filters share: the cache, the run, the frame arrays,
// the strides, the pass over the cache and the emission.
class CRadarRawDataFilter : public CRadarDataFilter {
public:
  ~CRadarRawDataFilter() override;

  int IsProcessing() override;
  void OnStart() override;
  void OnStop() override;
  // Appends item's bytes (null: none) and parses the cache.
  void ProcessData(tagDATA_FOLLOW_BUFFER* item, int reset) override;

  uint64_t GetFrameCounter() const { return m_frameCounter; }
  bool IsRunnable() const { return m_runnable; }
  // Bytes removed from the cache since the last start.
  uint64_t GetBytesConsumed() const { return m_bytesConsumed; }
  // Bytes waiting in the cache.
  int GetCachedBytes() const { return m_cache.GetAvailSize(); }
  int GetLowerStride() const { return m_lowerStride; }
  int GetUpperStride() const { return m_upperStride; }
  int GetBlockLength() const { return m_blockLength; }

protected:
  // What differs between the two filters, read at start.
  struct tagRAW_LAYOUT {
    int rate = 1;
    int offset = 0;
    int bytesPerSampleTime = 0;  // W of the strides
    bool strideDividesByRate = false;
    int64_t blockLength = 0;
  };

  CRadarRawDataFilter() = default;
  // Fills layout from p and the run; false refuses the record (logged).
  virtual bool ReadLayout(const tagRADARPARAMETER& p, tagRAW_LAYOUT* layout) = 0;
  // Parses from *p up to end; frames counts the frames completed.
  virtual void Scan(const unsigned char* buf, int end, int* p, int* frames) = 0;

  // Moves *p on by bytes; what lies beyond end is passed over at the
  // start of the next call, so the scan does not depend on where the
  // stream was cut. false (at end): the pass is over.
  bool PassOver(int64_t bytes, int end, int* p);
  // Past a block at *p that is not placed: *p moves on a lower stride.
  // false: the pass is over.
  bool SkipBlock(int end, int* p) { return PassOver(m_lowerStride, end, p); }
  // Past a block at *p that was placed: the frame it completes goes out
  // (counted in frames) unless a listener skips it, then *p moves on as
  // SkipBlock does. false: the pass is over (no whole block is left); a
  // frame the outputs refused leaves *p at the block.
  bool NextAfterBlock(bool completesFrame, int end, int* p, int* frames);
  // How a stored value is made from the 16-bit word read: kAsRead as it
  // is, kSign with bit 11 also setting bits 12 to 15, kOnyxV 12-bit (bits
  // 11 to 15 cleared when bit 11 is clear).
  enum ValueKind { kAsRead, kSign, kOnyxV };
  // A lane a chirp block fills and the byte of a sample time it reads.
  struct tagLANE_SOURCE {
    int lane;
    int byteOffset;
  };
  // Stores m_placed sample times, step bytes apart from at on: for each
  // of the count sources the little-endian word at its offset, made a
  // kind value (less the background), at positions pos.. of its lane of
  // row r.
  void StoreLanes(int r, int pos, const tagLANE_SOURCE* sources, int count, const unsigned char* at, size_t step,
                  ValueKind kind);
  bool AllowLog() { return m_log.Allow(); }
  int16_t* LaneValues(int r, int lane) {
    return m_frame.data() + static_cast<size_t>(r * m_run.lanes + lane) * m_run.frameValues;
  }

  tagRADAR_DATA_FILTER_RUN m_run;
  int m_placed = 0;                // values per chirp: min(RawSampleSize, SamplesPerChirp)
  int m_rate = 1;
  int m_offset = 0;
  int m_blockLength = 0;           // G
  int m_lowerStride = 0;
  int m_upperStride = 0;
  std::vector<int> m_rank;         // [RX total], position of the channel's values in a sample time, -1 = none
  int m_streamChannels = 0;        // receive channels in the stream
  std::vector<int> m_label;        // [lanes], item channel of a lane, -1 = left out
  int m_lastChirp = -1;
  bool m_synced = false;

private:
  void ReleaseRunState();
  bool ReadRunConfig(const tagRADARPARAMETER& p);
  // Counts a complete frame and queues it unless skipped. false when the
  // outputs refused it.
  bool CompleteFrame(int* frames);

  CRadarLogGate m_log;             // the one message group
  std::atomic<int> m_busy{0};      // 1 while ProcessData runs
  bool m_runnable = false;
  CBaseBuffer m_cache;             // unparsed bytes
  int64_t m_skip = 0;              // bytes of the stream still to pass over before the next search
  std::vector<int16_t> m_frame;      // [TX][lanes][chirps x S]
  std::vector<int16_t> m_background; // [TX][lanes][chirps x S], only with background removal
  uint64_t m_frameCounter = 0;
  uint64_t m_bytesConsumed = 0;
};

class CRadarDataFilter_Raw : public CRadarRawDataFilter {
public:
  CRadarDataFilter_Raw() = default;

protected:
  bool ReadLayout(const tagRADARPARAMETER& p, tagRAW_LAYOUT* layout) override;
  void Scan(const unsigned char* buf, int end, int* p, int* frames) override;

private:
  void PlaceBlock(const unsigned char* block, int chirp);

  int m_words = 0;            // 16-bit values per sample time
  bool m_oneWord = false;     // one value per channel, 12-bit sign, odd lanes skipped
};

class CRadarDataFilter_OnyxV_Raw : public CRadarRawDataFilter {
public:
  CRadarDataFilter_OnyxV_Raw() = default;

protected:
  bool ReadLayout(const tagRADARPARAMETER& p, tagRAW_LAYOUT* layout) override;
  void Scan(const unsigned char* buf, int end, int* p, int* frames) override;

private:
  void PlaceBlock(const unsigned char* block, int chirp);
};
