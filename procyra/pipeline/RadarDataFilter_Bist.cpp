/*
 * Cuts an unframed byte stream into equal blocks and turns each into a frame of I/Q lanes. OnStart
 * derives the block length and each channel's place in a block from the record; ProcessData
 * appends to m_cache, cuts by that length, and has EmitFrame build and queue the frame. Nothing in
 * the stream marks a block's start, so the cut stays right only while the cache begins on a block
 * boundary.
 */
#include "procyra/pipeline/RadarDataFilter_Bist.h"

#include "commora/BaseTime.h"
#include "procyra/parameter/RadarChipTraits.h"
#include "procyra/pipeline/ParallelDataSeperator.h"
#include "procyra/pipeline/RadarDataFilterCommon.h"

#include <algorithm>
#include <bit>
#include <climits>

static_assert(std::endian::native == std::endian::little, "frame payloads are written in host order");

namespace {

// The cache is reserved for about one frame, but not beyond this.
constexpr int64_t kMaxCacheReserve = int64_t{1} << 22;

}  // namespace

CRadarDataFilter_Bist::CRadarDataFilter_Bist() = default;

CRadarDataFilter_Bist::~CRadarDataFilter_Bist() = default;

int CRadarDataFilter_Bist::IsProcessing() { return m_busy.load(); }

bool CRadarDataFilter_Bist::ReadRunConfig(const tagRADARPARAMETER& p) {
  const char* name = GetName();
  const tagRADAR_CHIP_CONFIG_INFO& chip = p.CHIPCONFIGINFO;
  const tagRADAR_WAVE_INFO& w0 = p.MULTI_WAVE_INFO.WaveInfo[0];
  m_rxPerChip = RadarParameter_GetChipTypeRxChannels(chip.ChipType);
  const int activeRx = RadarDataFilter_StreamRanks(p, 0, m_rxPerChip, 0, m_rank);
  // A channel may be in the stream without being enabled. activeRx still counts its words in the
  // block length, while rank -1 makes EmitFrame pass over them and send zeros.
  for (int i = 0; i < m_rxPerChip; ++i)
    if (!((chip.RxChannelBit[0] >> i) & 1)) m_rank[i] = -1;
  m_single = RadarChip_IsFamily(chip.ChipType, eRadarChipFamily::Onyx) && chip.DspOutputType == RADAR_DSP_OUTPUT_ADC_IO;

  // A block of no bytes would be cut for ever.
  if (w0.ChirpsPerFrame < 1) return RadarDataFilter_RefuseRunConfig(name, "ChirpsPerFrame", w0.ChirpsPerFrame);
  if (w0.RawSampleSize < 1) return RadarDataFilter_RefuseRunConfig(name, "RawSampleSize", w0.RawSampleSize);
  if (activeRx < 1) return RadarDataFilter_RefuseRunConfig(name, "RxChannelBit", chip.RxChannelBit[0]);
  const int64_t need = int64_t{w0.ChirpsPerFrame} * w0.RawSampleSize;
  // Two chirps of 2 samples on one channel give 4 words: 16 bytes in dual mode, 8 in single mode.
  // The limit below also bounds a lane's m_need * 2 bytes, which never exceed the block.
  const int64_t block = need * activeRx * (m_single ? 2 : 4);
  if (block > INT_MAX / 2) return RadarDataFilter_RefuseRunConfig(name, "ChirpsPerFrame x RawSampleSize", need);
  m_need = static_cast<int>(need);
  m_blockLength = static_cast<int>(block);

  // About one frame of the device's data.
  int64_t frameBytes = 0;
  for (int c = 0; c < RadarParameter_GetUsedChipCount(&p); ++c)
    frameBytes += VRX_Interface_RadarParameter_CalcChipTotalBytesPerFrame(&p, c);
  const int64_t sampleBytes = int64_t{4} * w0.RawSampleSize;
  // With 64 chirps, 1000 raw samples and 300000 frame bytes this is 300000 - 63 * 3600 + 400 =
  // 73600. Many chirps with few frame bytes make it negative, hence the clamp at 0 before
  // narrowing to int.
  const int64_t reserve = frameBytes < sampleBytes - 400
                              ? sampleBytes + 400
                              : frameBytes - (int64_t{w0.ChirpsPerFrame} - 1) * (sampleBytes - 400) + 400;
  m_cache.SetBufferSize(static_cast<int>(std::clamp<int64_t>(reserve, 0, kMaxCacheReserve)));
  return true;
}

void CRadarDataFilter_Bist::OnStart() {
  // Bytes left from an earlier run would shift every cut of this one.
  m_cache.SetAvailSize(0);
  m_busy = 0;
  m_frameCounter = 0;
  m_runnable = ReadRunConfig(*GetParameterRecord());
  // Sized from m_need, so it has to follow ReadRunConfig. All lanes without data share this one
  // buffer.
  if (m_runnable) m_zero = CSmartPtr<CBaseBuffer>(RadarDataFilter_NewZeroBuffer(m_need * 2));
}

void CRadarDataFilter_Bist::ProcessData(tagDATA_FOLLOW_BUFFER* item, int) {
  if (!m_runnable) return;
  m_busy = 1;
  const uint64_t now = MS_GetTime();
  if (DataFollowBuffer_GetSize(item) > 0)
    m_cache.AppendBuffer(DataFollowBuffer_GetData(item), DataFollowBuffer_GetSize(item));
  const unsigned char* buf = m_cache.GetBuffer();
  const int end = m_cache.GetAvailSize();
  // p is the start of the next uncut block. With 16-byte blocks, 33 cached bytes give two frames
  // and leave 1 byte; 32 give one frame and leave 16.
  int p = 0;
  int frames = 0;
  // The last block waits until more data follows it.
  while (end - p > m_blockLength) {
    ++m_frameCounter;
    ++frames;
    // A skipped frame is never built but still uses up its block. A refused one stops the loop
    // before p moves.
    if (!NotifyFrameDataParseReady(m_frameCounter) && !EmitFrame(buf + p, now)) break;
    p += m_blockLength;
  }
  if (p > 0) {
    // buf points into the cache, so the listeners are told before the front is removed.
    NotifyRawDataParseResult(buf, p, frames);
    ParallelData_RemoveFront(&m_cache, p);
  }
  m_busy = 0;
}

bool CRadarDataFilter_Bist::EmitFrame(const unsigned char* block, uint64_t now) {
  const int wordBytes = m_single ? 2 : 4;
  const int filled = m_single ? 1 : 2;  // lanes a word fills: I, and Q in dual mode
  const int bytes = m_need * 2;
  CDataFollowBufferList frame;
  for (int i = 0; i < m_rxPerChip; ++i) {
    CSmartPtr<CBaseBuffer> lanes[2] = {m_zero, m_zero};
    if (m_rank[i] >= 0) {
      int16_t* out[2] = {};
      bool allocated = true;
      for (int q = 0; q < filled; ++q) {
        lanes[q] = CSmartPtr<CBaseBuffer>(new CBaseBuffer(bytes));
        lanes[q]->SetAvailSize(bytes);
        out[q] = reinterpret_cast<int16_t*>(lanes[q]->GetBuffer());
        // A short size means the buffer was not obtained; no sample is written unless every lane
        // of the channel has its full size.
        allocated &= lanes[q]->GetAvailSize() == bytes;
      }
      if (allocated) {
        // The channel's words in one pass, I and Q together.
        const unsigned char* word = block + static_cast<size_t>(m_rank[i]) * m_need * wordBytes;
        for (int k = 0; k < m_need; ++k, word += wordBytes) {
          // Only the low 12 bits carry the value: 0x0ABC becomes 2748 - 4096 = -1348.
          out[0][k] = RadarDataFilter_SignExtend12(RadarPacket_Le16(word));
          if (filled == 2) out[1][k] = RadarDataFilter_SignExtend12(RadarPacket_Le16(word + 2));
        }
      } else {
        // Memory is short: the channel's lanes go out empty (dropped) rather than unfilled.
        for (int q = 0; q < filled; ++q) lanes[q] = CSmartPtr<CBaseBuffer>(new CBaseBuffer);
      }
    }
    for (int q = 0; q < 2; ++q) {
      tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Wrap(m_frameCounter, 0, 2 * i + q, lanes[q]);
      item->time = now;
      frame.AddTail(item);
    }
  }
  const bool taken = QueueFrame(m_frameCounter, &frame) != 0;
  frame.Clear();
  return taken;
}
