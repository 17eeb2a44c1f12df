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

namespace {

constexpr int kNone = CRadarFrameWindow::kNone;

// Frees a vector's storage, not only its elements.
template <class T>
void FreeVector(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

// A lane buffer of bytes whose values are written before they are read.
CBaseBuffer* NewLane(int bytes) {
  auto* buffer = new CBaseBuffer(bytes);
  buffer->SetAvailSize(bytes);
  return buffer;
}

}  // namespace

void CRadarDataFilter_QuartzA::ReleaseRunState() {
  m_separator.Release();
  FreeVector(m_counter);
  FreeVector(m_laneValues);
  FreeVector(m_background);
  m_window.Release();
  FreeVector(m_slots);
  FreeVector(m_lastMark);
  FreeVector(m_completed);
  m_zeros = CSmartPtr<CBaseBuffer>();
  FreeVector(m_lastGroup);
  FreeVector(m_restarted);
  FreeVector(m_order);
  FreeVector(m_begun);
  m_runnable = false;
}

void CRadarDataFilter_QuartzA::OnStop() { ReleaseRunState(); }

bool CRadarDataFilter_QuartzA::ReadRunConfig(const tagRADARPARAMETER& p) {
  // The frames being collected and every channel's slots.
  if (!RadarDataFilter_ReadRun(GetName(), p, 1 + CRadarFrameWindow::kFrames, &m_run)) return false;
  // Without an enabled receive channel every pass would complete a frame.
  if (m_run.EnabledRxCount() == 0) return RefuseRunConfig("RxChannelBit", 0);
  if (m_run.samples > (INT_MAX - 8) / 4) return RefuseRunConfig("SamplesPerChirp", m_run.samples);
  m_packetLength = 4 * m_run.samples + 8;
  return true;
}

bool CRadarDataFilter_QuartzA::AllocateSlots() {
  const size_t cells = m_window.Size();
  const int bytes = m_run.frameValues * 2;
  m_slots.resize(cells * CRadarFrameWindow::kFrames * 2);
  for (size_t cell = 0; cell < cells; ++cell) {
    // A channel that is not enabled keeps one frame: its last.
    const int slots = m_window.Required(cell) ? CRadarFrameWindow::kFrames : 1;
    for (int k = 0; k < slots; ++k)
      for (int q = 0; q < 2; ++q) {
        Slot(cell, k, q).reset(NewLane(bytes));
        if (Slot(cell, k, q)->GetBufferSize() < bytes) return false;
      }
  }
  m_zeros = CSmartPtr<CBaseBuffer>(RadarDataFilter_NewZeroBuffer(bytes));
  return m_zeros->GetBufferSize() >= bytes;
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
  m_window.Start(cells, 256);
  for (size_t cell = 0; cell < cells; ++cell)
    m_window.SetRequired(cell, m_run.IsRxEnabled(static_cast<int>(cell) % m_run.rxTotal));
  if (!AllocateSlots()) {
    ReleaseRunState();
    RefuseRunConfig("ChirpsPerFrame x SamplesPerChirp", m_run.frameValues);
    return;
  }
  m_lastMark.assign(cells, kNone);
  m_completed.assign(cells, kNone);
  m_cellPackets = (m_run.chirps + m_run.txCount - 1) / m_run.txCount;
  m_lastGroup.assign(cells, -1);
  m_restarted.assign(cells, 0);
  // A stream per receive channel at most.
  m_order.resize(static_cast<size_t>(m_run.rxTotal));
  for (CRadarSendOrder& order : m_order) order.Start(m_run.txCount, m_run.rxTotal, 256);
  m_begun.assign(cells, tagBEGUN{});
  m_otherStreams = false;
  m_backTo = kNone;
  m_laneValues.assign(laneCount * m_run.frameValues, 0);
  if (m_run.bgEnable) m_background.assign(laneCount * m_run.samples, 0);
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

int CRadarDataFilter_QuartzA::OnChannelDataEnd(int) {
  // Nothing completed or dropped since the last test: the answer is the same.
  return m_runnable && m_window.Changed() ? EmitFrame() : 0;
}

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
  // The send order goes by the channels as the board sends them, the
  // window by the channels the data goes to.
  const int sent = rx;
  rx = mapped;
  const auto restartSent = [&](int row, int y, int doubt) {
    const int y2 = m_run.RemapRx(y);
    if (y2 >= 0) RestartInDoubt(row, y2, doubt);
  };
  // The send order holds within a stream: where each receive channel has
  // a stream of its own, one may run frames ahead of the others.
  const int stream = ParsedStreamIndex(m_run.rxPerChip);
  CRadarSendOrder* order = nullptr;
  if (ParsingOneLane() && stream >= 0 && stream < static_cast<int>(m_order.size()))
    order = &m_order[static_cast<size_t>(stream)];
  if (order && order->Seen(fc, restartSent)) WentBackTo(fc);
  if (stream != 0) m_otherStreams = true;
  if (order && m_otherStreams) SeenInStream(stream, fc);

  const int D = m_run.groupSize;
  tagRADAR_CHIRP_COUNTER& counter = Counter(r, rx);
  const size_t cell = Cell(r, rx);
  const bool goesOn = GoesOnUnderAnotherCounter(cell, fc, b);
  if (m_restarted[cell]) {
    // A channel that starts a frame in doubt again takes any frame counter
    // as a new frame's.
    m_restarted[cell] = 0;
    counter.frame = (counter.frame & ~int64_t{0xFF}) | ((fc - 1) & 0xFF);
  }
  const long long expected = counter.chirp + D;
  bool frameJump;
  const eRADAR_CHIRP_CHECK check = RadarDataFilter_CheckChirpCounter(&counter, fc, b, D, m_run.chirps, &frameJump);
  NoteShown(cell, fc, b, check, goesOn);
  if (check == RADAR_CHIRP_JUMP && m_log[kLogChannel].Allow())
    DbgOutputA(2, "Channel[T%d]: frame[%d] chirp index jump[%lld->%d]\r\n", r, fc, expected, b);
  // A packet of a frame the channel completed already: one of them is not
  // what it says.
  if (check == RADAR_CHIRP_JUMP && HoldsFrame(cell, fc)) DropInDoubt(r, rx, fc);
  if (check == RADAR_CHIRP_JUMP || check == RADAR_CHIRP_BAD_START) {
    for (int i = 0; i < m_run.txCount; ++i) Counter(i, rx).chirp = 0;
    m_lastGroup[cell] = -1;
    m_completed[cell] = kNone;
    return;
  }

  if (check == RADAR_CHIRP_NEW_FRAME) {
    m_completed[cell] = kNone;
    if (order && !BeginFrame(r, rx, sent, stream, fc)) {
      m_lastGroup[cell] = -1;
      return;
    }
  }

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
    m_completed[cell] = kNone;
    return;
  }
  lastGroup = g;

  const unsigned char* words = packet + 4;
  if (m_mode == kRaw)
    m_littleHalves ? PlaceSamples<true, true>(words, r, rx, g) : PlaceSamples<true, false>(words, r, rx, g);
  else
    m_littleHalves ? PlaceSamples<false, true>(words, r, rx, g) : PlaceSamples<false, false>(words, r, rx, g);

  if (g >= m_run.chirps / D - 1) CompleteFrame(r, rx, fc);
}

bool CRadarDataFilter_QuartzA::GoesOnUnderAnotherCounter(size_t cell, int fc, int b) const {
  const tagBEGUN& e = m_begun[cell];
  const int D = m_run.groupSize;
  return b >= D && e.lastChirp >= 0 && b == e.lastChirp + D && fc != e.seen;
}

void CRadarDataFilter_QuartzA::NoteShown(size_t cell, int fc, int b, eRADAR_CHIRP_CHECK check, bool goesOn) {
  tagBEGUN& e = m_begun[cell];
  e.lastChirp = b;
  ++e.packets;
  // A packet that goes on with the channel's frame under another counter
  // reads as another frame's: it shows nothing of the stream's counters.
  // Nor do packets refused under the counter a channel starts with, which
  // no packet showed, before it took one.
  if (!goesOn && (check != RADAR_CHIRP_JUMP || e.taken)) {
    if (fc != e.seen) {
      e.seenBefore = e.seen;
      e.seen = fc;
      e.run = 0;
    }
    // More packets under one counter than a frame has: packets sent twice,
    // or the next frame's read as this one's.
    if (++e.run > m_cellPackets) e.extra = true;
  }
  if (check == RADAR_CHIRP_NEXT || check == RADAR_CHIRP_NEW_FRAME) e.taken = true;
}

bool CRadarDataFilter_QuartzA::SkippedBefore(size_t cell, bool unknown) const {
  const tagBEGUN& e = m_begun[cell];
  return e.previous == kNone ? unknown : e.previous != (e.mark + 255) % 256;
}

void CRadarDataFilter_QuartzA::SeenInStream(int stream, int mark) {
  // A channel in another stream that began a newer frame may just run
  // ahead; where its packets skipped this one, those that began the newer
  // frame may be this frame's read as a later one's: in the board's order
  // no packet of an older frame follows, so the newer frame is in doubt.
  bool doubt = false;
  for (int r = 0; r < m_run.txCount; ++r)
    for (int y = 0; y < m_run.rxTotal; ++y) {
      const size_t cell = Cell(r, y);
      const tagBEGUN& e = m_begun[cell];
      if (e.mark == kNone || e.stream == stream || !m_window.IsNewer(e.mark, mark)) continue;
      if (e.previous != kNone) {
        const int skipped = (e.mark - e.previous + 256) % 256;
        const int at = (mark - e.previous + 256) % 256;
        if (at == 0 || at >= skipped) continue;
      }
      const int began = e.mark;
      m_order[static_cast<size_t>(e.stream)].Forget(r, e.sent);
      RestartInDoubt(r, y, began);
      doubt = true;
    }
  if (doubt) WentBackTo(mark);
}

void CRadarDataFilter_QuartzA::WentBackTo(int mark) {
  // A replay that starts over shows its first frame again; so may a
  // damaged counter: the window goes back only once every channel
  // completes a frame there (TakeBack).
  m_backTo = mark;
}

bool CRadarDataFilter_QuartzA::BeginsOutOfOrder(int r, int sent, int stream, int mark) const {
  for (int row = 0; row < m_run.txCount; ++row)
    for (int y = 0; y < m_run.rxTotal; ++y) {
      const tagBEGUN& e = m_begun[Cell(row, y)];
      if (e.mark == kNone || e.stream == stream) continue;
      // No channel begins a later frame first; none later in the order
      // (chirp by chirp or channel by channel) begins this one first.
      if (m_window.IsNewer(e.mark, mark) || (e.mark == mark && row >= r && e.sent >= sent)) return true;
    }
  return false;
}

bool CRadarDataFilter_QuartzA::BeginFrame(int r, int rx, int sent, int stream, int mark) {
  tagBEGUN& begun = m_begun[Cell(r, rx)];
  const bool extra = begun.extra;
  begun.extra = false;
  // Its stream showed more packets than a frame has, or a frame of it went
  // in doubt, and it begins this frame out of the board's order: its
  // packets may read one frame early, and this frame would pair the
  // others' with its next. (A channel that merely runs behind shows no
  // extra packets.)
  if (extra && m_otherStreams && BeginsOutOfOrder(r, sent, stream, mark)) return false;
  m_order[static_cast<size_t>(stream)].Begin(r, sent, mark, [&](int row, int y) {
    const int y2 = m_run.RemapRx(y);
    if (y2 >= 0) RestartInDoubt(row, y2, mark);
  });
  // A channel later in the order, in a stream of its own, that began this
  // frame already may just run ahead; its packet that began it may also be
  // one of the frame before, read as this one's. Only in that case did it
  // skip the frame before (where it showed none before, and this channel
  // showed packets, it missed a frame), and only then is the frame in doubt.
  const bool hadFrames = begun.packets > 1;
  const auto check = [&](int row, int y) {
    const tagBEGUN& e = m_begun[Cell(row, y)];
    if (e.stream == stream || e.mark != mark || !SkippedBefore(Cell(row, y), hadFrames)) return;
    m_order[static_cast<size_t>(e.stream)].Forget(row, e.sent);
    RestartInDoubt(row, y, mark);
  };
  for (int ySent = sent + 1; ySent < m_run.rxTotal; ++ySent)
    if (const int y = m_run.RemapRx(ySent); y >= 0) check(r, y);
  for (int row = r + 1; row < m_run.txCount; ++row) check(row, rx);
  begun.previous = begun.seenBefore;
  begun.mark = mark;
  begun.stream = stream;
  begun.sent = sent;
  return true;
}

void CRadarDataFilter_QuartzA::CompleteFrame(int r, int rx, int mark) {
  const size_t cell = Cell(r, rx);
  if (!m_window.Required(cell)) {
    m_lastMark[cell] = mark;
    StoreFrame(r, rx, 0, mark);
    return;
  }
  const int outBefore = m_window.LastOut();
  int slot = m_window.Complete(cell, mark);
  if (slot == CRadarFrameWindow::kHoldsAlready) {
    if (m_completed[cell] != mark) {
      // A second frame under one counter: one of them is not what it says.
      DropInDoubt(r, rx, mark);
      m_lastGroup[cell] = -1;
      return;
    }
    // Groups of the same frame after its last (a frame of more chirps
    // than groups): its completion takes them.
    slot = m_window.SlotOf(cell, mark);
  }
  if (slot >= 0) {
    StoreFrame(r, rx, slot, mark);
    return;
  }
  // Refused: its frame went out, or every channel passed it; or the stream
  // started over, or went on after a long gap (the window went on from
  // this frame).
  m_completed[cell] = mark;
  TakeBack(mark, outBefore != mark && m_window.LastOut() == mark);
}

bool CRadarDataFilter_QuartzA::StoreFrame(int r, int rx, int slot, int mark) {
  const size_t cell = Cell(r, rx);
  const int bytes = m_run.frameValues * 2;
  for (int q = 0; q < 2; ++q) {
    std::unique_ptr<CBaseBuffer>& lane = Slot(cell, slot, q);
    // A buffer that replaced one handed over may have failed to allocate.
    if (lane->GetBufferSize() < bytes && !lane->SetBufferSize(bytes)) {
      DropInDoubt(r, rx, mark);
      return false;
    }
    lane->SetAvailSize(bytes);
    std::memcpy(lane->GetBuffer(), LaneValues(r, 2 * rx + q), static_cast<size_t>(bytes));
  }
  m_completed[cell] = mark;
  return true;
}

void CRadarDataFilter_QuartzA::TakeBack(int mark, bool gap) {
  const bool wentBack = m_backTo != kNone && (mark - m_backTo + 256) % 256 < CRadarFrameWindow::kFrames;
  if (!wentBack && !gap) return;
  // Every enabled channel completed this frame since the stream went back
  // (one damaged counter is one channel's): the stream started over, and
  // the window goes back to it; so it does to the frame after a gap.
  const size_t cells = m_window.Size();
  for (size_t cell = 0; cell < cells; ++cell)
    if (m_window.Required(cell) && m_completed[cell] != mark) return;
  m_backTo = kNone;
  m_window.ForgetTakenFrom(mark);
  for (size_t cell = 0; cell < cells; ++cell) {
    if (!m_window.Required(cell) || m_window.Holds(cell, mark)) continue;
    const int slot = m_window.Complete(cell, mark);
    const int r = static_cast<int>(cell) / m_run.rxTotal;
    if (slot >= 0) StoreFrame(r, static_cast<int>(cell) % m_run.rxTotal, slot, mark);
  }
}

bool CRadarDataFilter_QuartzA::HoldsFrame(size_t cell, int mark) const {
  return m_window.Required(cell) ? m_window.Holds(cell, mark) : m_lastMark[cell] == mark;
}

void CRadarDataFilter_QuartzA::RestartInDoubt(int r, int rx, int mark) {
  NoteDropCause(kDropSendOrder);
  Counter(r, rx).chirp = 0;
  const size_t cell = Cell(r, rx);
  m_restarted[cell] = 1;
  m_lastGroup[cell] = -1;
  tagBEGUN& begun = m_begun[cell];
  begun.mark = kNone;
  begun.extra = true;
  // Its packets under that counter tell nothing of the counters it showed.
  if (begun.seen == mark) {
    begun.seen = begun.seenBefore;
    begun.seenBefore = kNone;
  }
  DropInDoubt(r, rx, mark);
}

void CRadarDataFilter_QuartzA::DropInDoubt(int r, int rx, int mark) {
  const size_t cell = Cell(r, rx);
  if (m_window.Required(cell))
    m_window.Drop(cell, mark);
  else if (m_lastMark[cell] == mark)
    m_lastMark[cell] = kNone;  // its lanes go out as zeros
  if (m_completed[cell] == mark) m_completed[cell] = kNone;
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
  int emitted = 0;
  int mark = kNone;
  while (m_window.Ready(&mark)) {
    emitted = 1;
    ++m_frameCounter;
    if (!NotifyFrameDataParseReady(m_frameCounter)) QueueFrameOf(mark);
    m_window.Taken(mark);
    m_backTo = kNone;
  }
  return emitted;
}

void CRadarDataFilter_QuartzA::QueueFrameOf(int mark) {
  const uint64_t now = MS_GetTime();
  const int bytes = m_run.frameValues * 2;
  CDataFollowBufferList frame;
  for (int r = 0; r < m_run.txCount; ++r)
    for (int l = 0; l < m_run.lanes; ++l) {
      const size_t cell = Cell(r, l / 2);
      const int slot = m_window.SlotOf(cell, mark);
      CSmartPtr<CBaseBuffer> payload = m_zeros;
      if (m_window.Required(cell) && slot >= 0) {
        // The slot's buffer goes out with the frame; a new one takes its place.
        std::unique_ptr<CBaseBuffer>& lane = Slot(cell, slot, l % 2);
        payload = CSmartPtr<CBaseBuffer>(lane.release());
        lane.reset(NewLane(bytes));
      } else if (!m_window.Required(cell) && m_lastMark[cell] != kNone) {
        auto* copy = new CBaseBuffer;
        copy->SetBuffer(Slot(cell, 0, l % 2)->GetBuffer(), bytes);
        payload = CSmartPtr<CBaseBuffer>(copy);
      }
      tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Wrap(m_frameCounter, r, l, payload);
      item->time = now;
      frame.AddTail(item);
    }
  QueueFrame(m_frameCounter, &frame);
  frame.Clear();
}
