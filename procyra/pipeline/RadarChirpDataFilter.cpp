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
  m_parts.clear();
  m_window.Release();
  for (CBaseBuffer* b : m_fill) delete b;
  for (CBaseBuffer* b : m_slots) delete b;
  m_fill.clear();
  m_slots.clear();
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
  m_markStep = 1;
  m_hold.Start(false, kFrameCounterRange);
  m_backTo = CRadarFrameWindow::kNone;
  m_confirmFirst = false;
  m_firstReady = CRadarFrameWindow::kNone;
  m_lastCompleted = 0;
  if (StartRun(*GetParameterRecord()))
    m_runnable = true;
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
  // The fill buffers and the windows' slots, per transmit row and lane.
  if (frameBytes * m_txCount * m_lanes * (1 + CRadarFrameWindow::kFrames) > RADAR_CHIP_FILTER_MAX_RUN_BYTES)
    return RefuseRunConfig("ChirpsPerFrame x SamplesPerChirp", frameBytes / 2);
  m_frameValues = rows * samples;

  const size_t cells = static_cast<size_t>(m_txCount) * m_rxTotal;
  m_window.Start(cells, m_markRange);
  m_parts.assign(cells, Part{});
  m_partPackets = 0;
  m_backgroundValues = samples;
  if (m_bgEnable) m_background.assign(static_cast<size_t>(m_txCount) * m_lanes * samples, 0);
  const size_t lanes = static_cast<size_t>(m_txCount) * m_lanes;
  m_fill.reserve(lanes);
  for (size_t i = 0; i < lanes; ++i) m_fill.push_back(RadarDataFilter_NewZeroBuffer(m_frameValues * 2));
  m_slots.reserve(cells * CRadarFrameWindow::kFrames * 2);
  for (size_t i = 0; i < cells * CRadarFrameWindow::kFrames * 2; ++i)
    m_slots.push_back(RadarDataFilter_NewZeroBuffer(m_frameValues * 2));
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

void CRadarChirpDataFilter::PacketTaken(int counter, int rx) {
  size_t entry = 0;
  int mark = CRadarFrameWindow::kNone;
  if (m_hold.PacketTaken(counter, rx, &entry, &mark)) m_window.Drop(entry, mark);
  if (m_hold.Confirmed()) EmitFrame();
}

bool CRadarChirpDataFilter::CompleteChannel(int row, int rx, int mark, int64_t order) {
  const size_t entry = Entry(row, rx);
  bool dirty = false;
  // A lane more than three frames ahead of the others gives up its oldest.
  if (m_window.Full(entry) && !m_window.Holds(entry, mark) && !ParsingOneLane()) NoteDropCause(kDropLaneAhead);
  if (m_backTo != CRadarFrameWindow::kNone) {
    // The stream went on in turn from where it went back: the frames it
    // read as further on were read from damaged counters.
    const int after = (mark - m_backTo + m_markRange) % m_markRange;
    if (m_window.ReadsOlder(mark) && after < CRadarFrameWindow::kFrames * m_markStep) m_window.ForgetTakenFrom(mark);
    // Until a completion reaches the frame under way: one further behind
    // (a disabled channel's true counter) has not caught up either.
    if (!m_window.ReadsBehind(mark)) m_backTo = CRadarFrameWindow::kNone;
  }
  int slot = m_window.Complete(entry, mark, order, &dirty);
  if (slot == CRadarFrameWindow::kHoldsAlready) {
    if (m_confirmFirst && m_firstInDoubt) {
      // A channel that reads a mark again while the first frame is in doubt
      // read its frames from that one on as the next ones: none may pair.
      // Its rows interleave chirp by chirp, so the rows still to read the
      // mark again hold it from before as well.
      for (size_t e = 0; e < m_window.Size(); ++e) {
        if (!SameChannel(e, entry)) continue;
        for (int s = 0; s < CRadarFrameWindow::kFrames; ++s) {
          const int held = m_window.MarkAt(e, s);
          if (held != CRadarFrameWindow::kNone && (held != mark || e != entry) &&
              !m_window.IsNewer(m_firstReady, held) && !m_window.IsNewer(held, mark))
            m_window.Drop(e, held);
        }
      }
    } else if (!m_window.MarksRepeat() && m_window.HeldSequence(entry, mark) == CRadarFrameWindow::kFollowsPrevious) {
      return false;
    }
    m_window.Drop(entry, mark);
    slot = m_window.Complete(entry, mark, order, &dirty);
  }
  if (slot < 0) return false;
  if (m_window.Required(entry)) m_hold.Completed(entry, mark);
  if (m_confirmFirst) {
    Part& part = m_parts[entry];
    part.completed = m_partPackets;
    part.slotCompleted[static_cast<size_t>(slot)] = m_partPackets;
    m_lastCompleted = entry;
  }
  CBaseBuffer*& fillI = m_fill[static_cast<size_t>(row * m_lanes + 2 * rx)];
  CBaseBuffer*& fillQ = m_fill[static_cast<size_t>(row * m_lanes + 2 * rx + 1)];
  std::swap(fillI, SlotLane(entry, slot, 0));
  std::swap(fillQ, SlotLane(entry, slot, 1));
  // The slot held a frame that never went out: none of it may stay in
  // the rows the next frame does not write.
  if (dirty)
    for (CBaseBuffer* fill : {fillI, fillQ})
      if (fill->GetBufferSize() > 0) std::memset(fill->GetBuffer(), 0, static_cast<size_t>(fill->GetBufferSize()));
  return true;
}

bool CRadarChirpDataFilter::FirstFrameInDoubt(int mark) const {
  const Part& last = m_parts[m_lastCompleted];
  if (last.earliest == CRadarFrameWindow::kNone || !m_window.IsNewer(mark, last.earliest)) return false;
  // A channel's rows interleave chirp by chirp: it began the frame with
  // the first of them.
  int64_t begun = last.begun;
  for (size_t e = 0; e < m_window.Size(); ++e)
    if (SameChannel(e, m_lastCompleted) && m_window.Holds(e, mark)) begun = std::min(begun, m_parts[e].begun);
  // With one channel there is no other to pair with.
  bool others = false;
  for (size_t e = 0; e < m_window.Size(); ++e) {
    if (SameChannel(e, m_lastCompleted) || !m_window.Required(e)) continue;
    if (m_window.Holds(e, mark) && m_parts[e].completed > begun) return false;
    others = true;
  }
  return others;
}

int CRadarChirpDataFilter::NextFrameFollows(int mark) const {
  for (size_t e = 0; e < m_window.Size(); ++e) {
    if (!m_window.Required(e) || !m_window.Holds(e, mark)) continue;
    // The frames after it the part holds must be the next ones, a few
    // frames on at most (one further is an older frame left over).
    for (int next = 1; next <= kConfirmingFrames; ++next) {
      int nearest = CRadarFrameWindow::kFrames + 1;
      for (int s = 0; s < CRadarFrameWindow::kFrames; ++s) {
        const int held = m_window.MarkAt(e, s);
        const int on = (held - mark + m_markRange) % m_markRange;
        if (held != CRadarFrameWindow::kNone && on >= next) nearest = std::min(nearest, on);
      }
      if (nearest > CRadarFrameWindow::kFrames) return 0;
      if (nearest != next) return -1;
    }
  }
  // A board keeps its order: the part in doubt completes them last too.
  const auto completedAt = [this](size_t e, int mark) {
    return m_parts[e].slotCompleted[static_cast<size_t>(m_window.SlotOf(e, mark))];
  };
  for (int next = 1; next <= kConfirmingFrames; ++next) {
    const int on = (mark + next) % m_markRange;
    for (size_t e = 0; e < m_window.Size(); ++e)
      if (!SameChannel(e, m_doubtPart) && m_window.Required(e) && m_window.Holds(e, on) &&
          completedAt(e, on) > completedAt(m_doubtPart, on))
        return -1;
  }
  return 1;
}

int CRadarChirpDataFilter::EmitFrame() {
  int emitted = 0;
  int mark = CRadarFrameWindow::kNone;
  // The stream's next packet may put the part just completed in doubt.
  if (m_hold.Waits() || FramesWait()) return 0;
  // Nothing completed, dropped or taken since the last test: the answer is
  // the same.
  while (m_window.Changed()) {
    if (!m_window.Ready(&mark)) continue;
    if (m_confirmFirst) {
      if (mark != m_firstReady) {
        m_firstReady = mark;
        m_firstInDoubt = FirstFrameInDoubt(mark);
        m_doubtPart = m_lastCompleted;
      }
      const int follows = m_firstInDoubt ? NextFrameFollows(mark) : 1;
      if (follows < 0) m_window.DropMark(mark);
      if (follows <= 0) continue;
      m_confirmFirst = false;
    }
    ++m_frameCounter;
    emitted = 1;
    if (NotifyFrameDataParseReady(m_frameCounter)) {
      // Skipped: its data never went out.
      m_window.DropMark(mark);
      m_window.Taken(mark);
      continue;
    }
    CDataFollowBufferList frame;
    const uint64_t now = MS_GetTime();
    const int bytes = m_frameValues * 2;
    for (int r = 0; r < m_txCount; ++r)
      for (int l = 0; l < m_lanes; ++l) {
        const size_t entry = Entry(r, l / 2);
        const int slot = m_window.SlotOf(entry, mark);
        CBaseBuffer* payload = RadarDataFilter_NewZeroBuffer(bytes);
        if (slot >= 0) std::swap(payload, SlotLane(entry, slot, l % 2));
        auto* item = new tagDATA_FOLLOW_BUFFER;
        item->time = now;
        item->id = m_frameCounter;
        item->row = r;
        item->channel = l;
        item->payload = CSmartPtr<CBaseBuffer>(payload);
        frame.AddTail(item);
      }
    m_window.Taken(mark);
    QueueFrame(m_frameCounter, &frame);
    frame.Clear();
  }
  return emitted;
}
