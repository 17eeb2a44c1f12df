#include "procyra/pipeline/RadarChirpDataFilter.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"
#include "procyra/parameter/RadarChipTraits.h"
#include "procyra/pipeline/RadarDataFilterCommon.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "frame payloads are written in host order");

namespace {

template <bool kPairs, bool kBackground>
uint16_t StoreSamples(const unsigned char* src, int count, int16_t* outI, int16_t* outQ, int16_t* bgI, int16_t* bgQ,
                      int n) {
  uint16_t sum = 0;
  constexpr int step = kPairs ? 4 : 2;
  for (int k = 0; k < count; ++k, src += step) {
    auto a = static_cast<int16_t>(RadarPacket_Be16(src));
    sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(a));
    if constexpr (kBackground) a = RadarDataFilter_RemoveBackground(&bgI[k], a, n);
    outI[k] = a;
    if constexpr (kPairs) {
      auto b = static_cast<int16_t>(RadarPacket_Be16(src + 2));
      sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(b));
      if constexpr (kBackground) b = RadarDataFilter_RemoveBackground(&bgQ[k], b, n);
      outQ[k] = b;
    }
  }
  return sum;
}

}  // namespace

uint16_t RadarChirp_StoreSamples(const unsigned char* src, int count, int16_t* outI, int16_t* outQ, int16_t* bgI,
                                 int16_t* bgQ, int bgCount) {
  if (outQ) {
    return bgI ? StoreSamples<true, true>(src, count, outI, outQ, bgI, bgQ, bgCount)
               : StoreSamples<true, false>(src, count, outI, outQ, nullptr, nullptr, 1);
  }
  return bgI ? StoreSamples<false, true>(src, count, outI, nullptr, bgI, nullptr, bgCount)
             : StoreSamples<false, false>(src, count, outI, nullptr, nullptr, nullptr, 1);
}

CRadarChirpDataFilter::CRadarChirpDataFilter() = default;

CRadarChirpDataFilter::~CRadarChirpDataFilter() {
  // The delivery thread may still hold the base's queue; the buffers below
  // are ours alone (queued frames own their payloads).
  ReleaseRunState();
}

void CRadarChirpDataFilter::ReleaseRunState() {
  m_separator.Release();
  m_background.clear();
  m_completion.Release();
  for (CBaseBuffer* b : m_fill) delete b;
  for (CBaseBuffer* b : m_ready) delete b;
  m_fill.clear();
  m_ready.clear();
  m_runnable = false;
}

void CRadarChirpDataFilter::OnStop() { ReleaseRunState(); }

void CRadarChirpDataFilter::OnStart() {
  ReleaseRunState();
  for (CRadarLogGate& gate : m_log) gate.Reset();
  ResetDropCauses();
  m_busy = 0;
  m_frameCounter = 0;
  m_markRange = kFrameCounterRange;
  if (StartRun(*GetParameterRecord())) {
    m_completion.SetRange(m_markRange);
    m_runnable = true;
  }
  else
    ReleaseRunState();
}

bool CRadarChirpDataFilter::ReadChipLayout(const tagRADARPARAMETER& p) {
  const tagRADAR_CHIP_CONFIG_INFO& chip = p.CHIPCONFIGINFO;
  const tagTOURMALINE_CONFIG_INFO& tm = p.TOURMALINE_CONFIG_INFO;
  if (chip.ChipCount < 1 || chip.ChipCount > RADAR_MAX_CHIP_COUNT) return RefuseRunConfig("ChipCount", chip.ChipCount);
  if (tm.UseTourmaline && (tm.TourmalineCount < 1 || tm.TourmalineCount > RADAR_MAX_TOURMALINE_COUNT))
    return RefuseRunConfig("TourmalineCount", tm.TourmalineCount);
  m_chipCount = chip.ChipCount;
  m_chipType = chip.ChipType;
  const int tx = tm.UseTourmaline ? tm.TourmalineCount * TOURMALINE_CHANNEL_COUNT
                                  : m_chipCount * RadarParameter_GetChipTypeTxChannels(m_chipType);
  if (tx < 1) return RefuseRunConfig("TX count", tx);
  m_txCount = std::min(tx, kMaxTx);
  m_rxPerChip = RadarParameter_GetChipTypeRxChannels(m_chipType);
  m_rxTotal = m_rxPerChip * m_chipCount;
  m_lanes = 2 * m_rxTotal;

  m_sourceType = chip.SourceType;
  m_dataType = chip.DataType;
  m_rawKind = RadarDataKind_IsRaw(chip.DataType);
  ReadChannelOptions(p);
  m_bgEnable = p.BGREMOVE.BGAccRemoveEnable != 0;
  m_bgCount = std::max(p.BGREMOVE.BGAccAvgCount, 1);
  return true;
}

bool CRadarChirpDataFilter::AllocateFrames(int rows, int samples) {
  const int64_t frameBytes = int64_t{rows} * samples * 2;
  if (frameBytes > INT_MAX) return RefuseRunConfig("ChirpsPerFrame x SamplesPerChirp", frameBytes / 2);
  // The separators' cache limits are a few packets of this many samples.
  if (samples > INT_MAX / 20 - 2) return RefuseRunConfig("SamplesPerChirp", samples);
  // Two sets of frame buffers, one per transmit row and lane.
  if (frameBytes * m_txCount * m_lanes * 2 > RADAR_CHIP_FILTER_MAX_RUN_BYTES)
    return RefuseRunConfig("ChirpsPerFrame x SamplesPerChirp", frameBytes / 2);
  m_frameValues = rows * samples;

  const size_t cells = static_cast<size_t>(m_txCount) * m_rxTotal;
  m_completion.Start(cells, m_markRange);
  m_backgroundValues = samples;
  if (m_bgEnable) m_background.assign(static_cast<size_t>(m_txCount) * m_lanes * samples, 0);
  const int buffers = m_txCount * m_lanes;
  for (int i = 0; i < buffers; ++i) {
    m_fill.push_back(RadarDataFilter_NewZeroBuffer(m_frameValues * 2));
    m_ready.push_back(RadarDataFilter_NewZeroBuffer(m_frameValues * 2));
  }
  return true;
}

int CRadarChirpDataFilter::OnChannelData(int port, int channel, int lane, int, int* consumed, CBaseBuffer* cache,
                                         int) {
  if (!m_runnable || !cache || !consumed) return 0;
  NoteParsedStream(port, channel);
  int more = 0;
  ParseChirpPacket(lane, cache, consumed, &more);
  return more;
}

int CRadarChirpDataFilter::FindChannelPacket(int, int, int, int, int* consumed, CBaseBuffer* cache) {
  if (!m_runnable || !cache || !consumed) return -1;
  return FindChirpPacket(cache, consumed);
}

int CRadarChirpDataFilter::OnChannelDataEnd(int) {
  if (!m_runnable) return 0;
  return EmitFrame();
}

int16_t* CRadarChirpDataFilter::FillLane(int row, int lane) {
  if (m_completion.AnyHeld()) ReleaseBeforeFill(row, lane);
  CBaseBuffer* buffer = m_fill[static_cast<size_t>(row * m_lanes + lane)];
  // A replacement buffer whose allocation failed has no room.
  if (buffer->GetBufferSize() < m_frameValues * 2) return nullptr;
  return reinterpret_cast<int16_t*>(buffer->GetBuffer());
}

void CRadarChirpDataFilter::CompleteChannel(int row, int rx, int mark, int64_t order) {
  // A channel ahead of the others (a lane that lost packets) completes its
  // next frame while its last one still waits for theirs: the new one stays
  // in the fill set until the frame it waits behind goes out or is dropped.
  const size_t entry = Entry(row, rx);
  if (m_completion.Complete(entry, mark, order) == CRadarFrameCompletion::kTaken) SwapIntoReady(entry);
}

void CRadarChirpDataFilter::DropEntryCompletion(int row, int rx, int mark) {
  const size_t entry = Entry(row, rx);
  if (mark != CRadarFrameCompletion::kNone && m_completion.Mark(entry) == mark)
    for (int lane = 2 * rx; lane <= 2 * rx + 1; ++lane) {
      CBaseBuffer* ready = m_ready[static_cast<size_t>(row * m_lanes + lane)];
      if (ready->GetBufferSize() > 0) std::memset(ready->GetBuffer(), 0, static_cast<size_t>(ready->GetBufferSize()));
    }
  m_completion.DropEntry(entry, mark);
}

void CRadarChirpDataFilter::SwapIntoReady(size_t entry) {
  const size_t i = entry / static_cast<size_t>(m_rxTotal) * static_cast<size_t>(m_lanes) +
                   2 * (entry % static_cast<size_t>(m_rxTotal));
  std::swap(m_fill[i], m_ready[i]);
  std::swap(m_fill[i + 1], m_ready[i + 1]);
}

void CRadarChirpDataFilter::ReleaseBeforeFill(int row, int lane) {
  // The channel's next frame begins while its held completion still
  // waits: the completion it waits behind is given up.
  m_completion.TakeHeld(Entry(row, lane / 2), [&](size_t entry) { SwapIntoReady(entry); });
}

int CRadarChirpDataFilter::EmitFrame() {
  int emitted = 0;
  // Nothing completed, dropped or released since the last test: the
  // answer is the same.
  while (m_completion.Changed()) {
    if (m_completion.TakeFrame()) {
      ++m_frameCounter;
      emitted = 1;
      if (!NotifyFrameDataParseReady(m_frameCounter)) {
        CDataFollowBufferList frame;
        RadarDataFilter_HandOverFrame(&m_ready, m_txCount, m_lanes, m_frameValues * 2, MS_GetTime(),
                                      m_frameCounter, &frame);
        QueueFrame(m_frameCounter, &frame);
        frame.Clear();
      }
    }
    // Held completions whose frame went out or was dropped take their place,
    // and may complete the next frame.
    m_completion.ReleaseHeld([&](size_t entry) { SwapIntoReady(entry); });
  }
  return emitted;
}
