// The data filter of the chip's built-in self-test capture
// ("RadarDataFilter_Bist"): raw ADC words without any framing, cut into
// frames of a fixed size.
//
// A frame block holds need = ChirpsPerFrame x RawSampleSize sample words
// for each receive channel of chip 0 in the stream (the enabled ones, or
// both of a Garnet chip on the USB board or one SPI channel), channel by
// channel in channel order. A word is two little-endian 16-bit halves (I,
// then Q), or one half (I) in single mode: Onyx IV or Onyx V with
// DspOutputType "adc_io". Values are 12-bit two's complement.
//
// A frame is one item per I/Q lane of chip 0's receive channels, row 0,
// each of need values in stream order; lanes of channels that are not
// enabled, and Q lanes in single mode, are zero. Every item of a call
// carries the tick at the start of that call.
//
// A block is cut only while more than one block is cached; each call cuts
// every block it can. A frame the outputs refuse (the filter is stopping)
// leaves its block in the cache. The filter writes no message of its own;
// a record that gives blocks of no bytes is named in a level-3 line at
// start and nothing is parsed until the next start.
//
// Threads: OnStart runs while the pipeline starts; ProcessData on the
// pushing thread; frames go out on the filter's own "<name>_Write" thread.
// IsProcessing may be read from any thread.
#pragma once

#include "commora/BaseBuffer.h"
#include "commora/SmartPtr.h"
#include "procyra/parameter/RadarParameter.h"
#include "procyra/pipeline/RadarDataFilter.h"

#include <atomic>
#include <cstdint>

class CRadarDataFilter_Bist : public CRadarDataFilter {
public:
  CRadarDataFilter_Bist();
  ~CRadarDataFilter_Bist() override;

  int IsProcessing() override;
  void OnStart() override;
  void ProcessData(tagDATA_FOLLOW_BUFFER* item, int reset) override;

  uint64_t GetFrameCounter() const { return m_frameCounter; }
  bool IsRunnable() const { return m_runnable; }
  int GetBlockLength() const { return m_blockLength; }
  int GetCachedBytes() const { return m_cache.GetAvailSize(); }

private:
  bool ReadRunConfig(const tagRADARPARAMETER& p);
  // The frame cut from block, queued unless skipped. false when the
  // outputs refused it.
  bool EmitFrame(const unsigned char* block, uint64_t now);

  // Per-run state: written by OnStart, used by the pushing thread.
  CBaseBuffer m_cache;                   // unparsed bytes
  std::atomic<int> m_busy{0};            // 1 while ProcessData runs
  bool m_runnable = false;
  int m_rxPerChip = 2;
  int m_rank[RADAR_MAX_CHANNEL_COUNT] = {};  // enabled channel's place in a block, -1 = its lanes stay zero
  bool m_single = false;                 // 2-byte words, I only
  int m_need = 0;                        // sample words per channel
  int m_blockLength = 0;
  CSmartPtr<CBaseBuffer> m_zero;         // the payload of lanes without data
  uint64_t m_frameCounter = 0;
};
