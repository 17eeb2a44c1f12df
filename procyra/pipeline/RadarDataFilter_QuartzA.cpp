#include "procyra/pipeline/RadarDataFilter_QuartzA.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "frame payloads are written in host order");

namespace {

constexpr unsigned char kHead = 0xFF;
constexpr unsigned char kTail = 0xAA;

}  // namespace

CRadarDataFilter_QuartzA::CRadarDataFilter_QuartzA() = default;

CRadarDataFilter_QuartzA::~CRadarDataFilter_QuartzA() { ReleaseRunState(); }

void CRadarDataFilter_QuartzA::ReleaseRunState() {
  m_separator.Release();
  m_counter.clear();
  m_laneValues.clear();
  m_background.clear();
  m_completion.Release();
  m_lastGroup.clear();
  m_restarted.clear();
  m_order.Release();
  m_output.clear();
  m_runnable = false;
}

void CRadarDataFilter_QuartzA::OnStop() { ReleaseRunState(); }

bool CRadarDataFilter_QuartzA::ReadRunConfig(const tagRADARPARAMETER& p) {
  // The lane arrays and the output buffers: two sets of frames.
  if (!RadarDataFilter_ReadRun(GetName(), p, 2, &m_run)) return false;
  // Without an enabled receive channel every pass would complete a frame.
  if (m_run.EnabledRxCount() == 0) return RefuseRunConfig("RxChannelBit", 0);
  if (m_run.samples > (INT_MAX - 8) / 4) return RefuseRunConfig("SamplesPerChirp", m_run.samples);
  m_packetLength = 4 * m_run.samples + 8;
  return true;
}

void CRadarDataFilter_QuartzA::OnStart() {
  ReleaseRunState();
  for (CRadarLogGate& gate : m_log) gate.Reset();
  ResetDropCauses();
  m_busy = 0;
  m_frameCounter = 0;
  const tagRADARPARAMETER& p = *GetParameterRecord();
  const tagRADAR_CHIP_CONFIG_INFO& chip = p.CHIPCONFIGINFO;
  m_littleHalves = chip.DspOutputType == RADAR_DSP_OUTPUT_ADC_IO;
  switch (chip.DataType) {
    case RADAR_DATA_DS_RAW:
    case RADAR_DATA_HAS_RAW: m_mode = kRaw; break;
    case RADAR_DATA_HAS_FFT: m_mode = kRangeFFT; break;
    default: m_mode = kPassThrough; break;
  }
  if (m_mode == kPassThrough) {
    m_runnable = true;
    return;
  }
  if (!ReadRunConfig(p)) return;

  const size_t cells = static_cast<size_t>(m_run.txCount) * m_run.rxTotal;
  const size_t laneCount = static_cast<size_t>(m_run.txCount) * m_run.lanes;
  m_counter.assign(cells, tagRADAR_CHIRP_COUNTER{});
  // The frame counter byte of the packets wraps at 256.
  m_completion.Start(cells, 256);
  for (size_t cell = 0; cell < cells; ++cell)
    m_completion.SetRequired(cell, m_run.IsRxEnabled(static_cast<int>(cell) % m_run.rxTotal));
  m_lastGroup.assign(cells, -1);
  m_restarted.assign(cells, 0);
  m_order.Start(m_run.txCount, m_run.rxTotal, 256);
  m_laneValues.assign(laneCount * m_run.frameValues, 0);
  if (m_run.bgEnable) m_background.assign(laneCount * m_run.samples, 0);
  // Until a channel completes, its lanes carry zeros: one buffer serves all.
  m_output.assign(laneCount, CSmartPtr<CBaseBuffer>(RadarDataFilter_NewZeroBuffer(m_run.frameValues * 2)));
  // One packet per cache: a cache holding more after a pass had nothing to parse.
  RadarSeparator_SetupStreams(m_separator, m_run.chipCount, m_run.rxPerChip, 4, m_packetLength);
  m_runnable = true;
}

void CRadarDataFilter_QuartzA::ProcessData(tagDATA_FOLLOW_BUFFER* item, int reset) {
  if (m_runnable && m_mode == kPassThrough)
    PushOutputBuffer(item);
  else
    CRadarChipDataFilter::ProcessData(item, reset);
}

int CRadarDataFilter_QuartzA::OnChannelData(int port, int channel, int, int, int* consumed, CBaseBuffer* cache,
                                            int) {
  if (!m_runnable || !cache || !consumed) return 0;
  NoteParsedStream(port, channel);
  int more = 0;
  ParsePacket(cache, consumed, &more);
  return more;
}

int CRadarDataFilter_QuartzA::OnChannelDataEnd(int) { return m_runnable ? EmitFrame() : 0; }

void CRadarDataFilter_QuartzA::ParsePacket(CBaseBuffer* cache, int* consumed, int* more) {
  const unsigned char* buf = cache->GetBuffer();
  const int length = cache->GetAvailSize();
  const int L = m_packetLength;
  int pos = std::clamp(*consumed, 0, length);
  while (pos + L <= length) {
    const uint32_t header = RadarPacket_Be24(buf + pos + 1);
    if (buf[pos] != kHead || static_cast<int>(header >> 22) >= m_run.rxTotal) {
      if (m_log[kLogFraming].Allow()) DbgOutputA(2, "invalid DATA HEADER\r\n");
      if (!RadarPacket_NextHead(buf, length, L, &pos, kHead)) break;
      continue;
    }
    if (buf[pos + L - 1] != kTail) {
      if (m_log[kLogFraming].Allow()) DbgOutputA(2, "tailer tag invalid!\r\n");
      ++pos;
      continue;
    }
    TakePacket(buf + pos, header);
    pos += L;
    break;
  }
  *consumed = pos;
  *more = pos + L <= length ? 1 : 0;
}

void CRadarDataFilter_QuartzA::TakePacket(const unsigned char* packet, uint32_t header) {
  const int chip = std::min(static_cast<int>((header >> 20) & 3), m_run.chipCount - 1);
  int rx = static_cast<int>(header >> 22) + chip * m_run.rxPerChip;
  const int b = static_cast<int>((header >> 8) & 0x3FF);
  const int fc = static_cast<int>(header & 0xFF);
  const int r = b % m_run.txCount;
  // A record of chips with fewer receive channels than the packet's field
  // can name: nothing may be written for such a channel.
  if (rx >= m_run.rxTotal) {
    if (m_log[kLogChannel].Allow()) DbgOutputA(2, "channel index %d invalid\r\n", rx);
    return;
  }
  if (InOtherChannelsStream(rx, m_run.rxPerChip)) return;
  if (!m_run.replaying)
    if (IRadarChannelDataSaver* saver = GetChannelDataSaver()) saver->SaveChannelData(rx, packet, m_packetLength);

  const int mapped = m_run.RemapRx(rx);
  if (mapped < 0) {
    // Remapped beyond the receive channels: no table may be touched.
    if (m_log[kLogChannel].Allow()) DbgOutputA(2, "channel index %d invalid\r\n", m_run.remap[rx]);
    return;
  }
  rx = mapped;
  const bool ordered = ParsingOneLane();
  if (ordered && m_order.Seen(fc, [&](int row, int y, int doubt) { RestartInDoubt(row, y, doubt); }))
    m_completion.ForgetTakenAfter(fc);

  const int D = m_run.groupSize;
  tagRADAR_CHIRP_COUNTER& counter = Counter(r, rx);
  const size_t cell = static_cast<size_t>(r * m_run.rxTotal + rx);
  if (m_restarted[cell]) {
    // A channel that starts a frame in doubt again takes any frame counter
    // as a new frame's.
    m_restarted[cell] = 0;
    counter.frame = (counter.frame & ~int64_t{0xFF}) | ((fc - 1) & 0xFF);
  }
  const long long expected = counter.chirp + D;
  bool frameJump;
  const eRADAR_CHIRP_CHECK check = RadarDataFilter_CheckChirpCounter(&counter, fc, b, D, m_run.chirps, &frameJump);
  if (check == RADAR_CHIRP_JUMP && m_log[kLogChannel].Allow())
    DbgOutputA(2, "Channel[T%d]: frame[%d] chirp index jump[%lld->%d]\r\n", r, fc, expected, b);
  // A packet of a frame the channel completed already: one of them is not
  // what it says.
  if (check == RADAR_CHIRP_JUMP && m_completion.Mark(cell) == fc) DropInDoubt(r, rx, fc);
  if (check == RADAR_CHIRP_JUMP || check == RADAR_CHIRP_BAD_START) {
    for (int i = 0; i < m_run.txCount; ++i) Counter(i, rx).chirp = 0;
    m_lastGroup[cell] = -1;
    return;
  }

  if (check == RADAR_CHIRP_NEW_FRAME && ordered)
    m_order.Begin(r, rx, fc, [&](int row, int y) { RestartInDoubt(row, y, fc); });

  const int64_t t = counter.chirp;
  if (t >= m_run.chirps) {
    if (m_log[kLogChannel].Allow())
      DbgOutputA(2, "RxIndex = %d, ChirpIndex=%d Invalid\r\n", rx, static_cast<int>(t));
    return;
  }
  const int g = static_cast<int>(t / D);
  int& lastGroup = m_lastGroup[cell];
  // A new frame counter starts the group sequence again, also for a channel
  // whose last frame never went out (another channel lost a packet of it).
  if (check == RADAR_CHIRP_NEW_FRAME) lastGroup = -1;
  if (lastGroup != g && lastGroup != g - 1) {
    lastGroup = -1;
    return;
  }
  lastGroup = g;

  const unsigned char* words = packet + 4;
  if (m_mode == kRaw)
    m_littleHalves ? PlaceSamples<true, true>(words, r, rx, g) : PlaceSamples<true, false>(words, r, rx, g);
  else
    m_littleHalves ? PlaceSamples<false, true>(words, r, rx, g) : PlaceSamples<false, false>(words, r, rx, g);

  // A frame goes out once.
  if (g >= m_run.chirps / D - 1 && !m_completion.WentOut(cell, fc)) {
    for (int lane = 2 * rx; lane <= 2 * rx + 1; ++lane) {
      auto* copy = new CBaseBuffer;
      copy->SetBuffer(LaneValues(r, lane), m_run.frameValues * 2);
      m_output[static_cast<size_t>(r * m_run.lanes + lane)] = CSmartPtr<CBaseBuffer>(copy);
    }
    m_completion.Set(cell, fc);
  }
}

void CRadarDataFilter_QuartzA::RestartInDoubt(int r, int rx, int mark) {
  NoteDropCause(kDropSendOrder);
  Counter(r, rx).chirp = 0;
  const size_t cell = static_cast<size_t>(r * m_run.rxTotal + rx);
  m_restarted[cell] = 1;
  m_lastGroup[cell] = -1;
  DropInDoubt(r, rx, mark);
}

void CRadarDataFilter_QuartzA::DropInDoubt(int r, int rx, int mark) {
  const size_t cell = static_cast<size_t>(r * m_run.rxTotal + rx);
  // Its data went to the output buffers, which a channel the frame does not
  // wait for hands out as they stand.
  if (m_completion.Mark(cell) == mark)
    for (int lane = 2 * rx; lane <= 2 * rx + 1; ++lane)
      m_output[static_cast<size_t>(r * m_run.lanes + lane)] =
          CSmartPtr<CBaseBuffer>(RadarDataFilter_NewZeroBuffer(m_run.frameValues * 2));
  m_completion.DropEntry(cell, mark);
}

template <bool kRawMode, bool kLittle>
void CRadarDataFilter_QuartzA::PlaceSamples(const unsigned char* words, int r, int rx, int g) {
  const int S = m_run.samples;
  int16_t* outI = LaneValues(r, 2 * rx) + static_cast<size_t>(g) * S;
  int16_t* outQ = LaneValues(r, 2 * rx + 1) + static_cast<size_t>(g) * S;
  int16_t* bgI = nullptr;
  int16_t* bgQ = nullptr;
  if (m_run.bgEnable) {
    bgI = m_background.data() + static_cast<size_t>(r * m_run.lanes + 2 * rx) * S;
    bgQ = bgI + S;
  }
  const int n = m_run.bgCount;
  for (int k = 0; k < S; ++k, words += 4) {
    const uint16_t first = kLittle ? RadarPacket_Le16(words) : RadarPacket_Be16(words);
    const uint16_t second = kLittle ? RadarPacket_Le16(words + 2) : RadarPacket_Be16(words + 2);
    if constexpr (kRawMode) {
      int16_t v = RadarDataFilter_SignExtend12(kLittle ? first : second);
      if (bgI) v = RadarDataFilter_RemoveBackground(&bgI[k], v, n);
      outI[k] = v;
      outQ[k] = 0;
    } else {
      int16_t i = static_cast<int16_t>(first);
      int16_t q = static_cast<int16_t>(second);
      if (bgI) {
        i = RadarDataFilter_RemoveBackground(&bgI[k], i, n);
        q = RadarDataFilter_RemoveBackground(&bgQ[k], q, n);
      }
      outI[k] = i;
      outQ[k] = q;
    }
  }
}

int CRadarDataFilter_QuartzA::EmitFrame() {
  // Nothing completed since the last test: the answer is the same.
  if (!m_completion.Changed() || !m_completion.TakeFrame()) return 0;
  std::fill(m_lastGroup.begin(), m_lastGroup.end(), -1);
  ++m_frameCounter;
  if (NotifyFrameDataParseReady(m_frameCounter)) return 1;

  const uint64_t now = MS_GetTime();
  CDataFollowBufferList frame;
  for (int r = 0; r < m_run.txCount; ++r)
    for (int l = 0; l < m_run.lanes; ++l) {
      tagDATA_FOLLOW_BUFFER* item =
          DataFollowBuffer_Wrap(m_frameCounter, r, l, m_output[static_cast<size_t>(r * m_run.lanes + l)]);
      item->time = now;
      frame.AddTail(item);
    }
  QueueFrame(m_frameCounter, &frame);
  frame.Clear();
  return 1;
}
