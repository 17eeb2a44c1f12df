#include "procyra/pipeline/RadarDataFilter_2DFFT.h"

#include "commora/DbgOutput.h"

#include <algorithm>
#include <bit>
#include <climits>

static_assert(std::endian::native == std::endian::little, "frame payloads are written in host order");

namespace {

// What the members differ in besides their fields.
struct tagMAP_MEMBER {
  int cacheLimit;      // bytes per lane cache
  int rxFallback;      // RX bits when the record enables no receive channel
  int tailLogLevel;    // level of "tailer tag invalid"
  bool perTransmitter;  // completion per transmitter and receive channel
};

constexpr tagMAP_MEMBER kMembers[] = {
    /* kGarnet  */ {20520, 3, 2, false},
    /* kQuartzB */ {16392, 15, 2, true},
    /* kQuartzC */ {81960, 15, 2, true},
    /* kOnyxV   */ {81960, 3, 4, true},
};

// The loops below run over fixed-size chunks (and the copy over unaliased
// pointers) so that the compiler turns them into vector code at -O2.
constexpr int kChunk = 16;

// 16-bit wrapping sum of n big-endian words.
uint16_t SumBe16(const unsigned char* words, size_t n) {
  uint16_t sum = 0;
  size_t k = 0;
  for (; k + 2 * kChunk <= n; k += 2 * kChunk) {
    uint16_t part = 0;
    for (int m = 0; m < 2 * kChunk; ++m) part = static_cast<uint16_t>(part + RadarPacket_Be16(words + 2 * (k + m)));
    sum = static_cast<uint16_t>(sum + part);
  }
  for (; k < n; ++k) sum = static_cast<uint16_t>(sum + RadarPacket_Be16(words + 2 * k));
  return sum;
}

// n cells (big-endian I, Q) into two lanes. Kept out of line: inlined, the
// compiler forgets that the pointers do not alias.
[[gnu::noinline]] void CopyCells(const unsigned char* __restrict cells, int16_t* __restrict outI, int16_t* __restrict outQ, int n) {
  int j = 0;
  for (; j + kChunk <= n; j += kChunk)
    for (int m = 0; m < kChunk; ++m) {
      const unsigned char* cell = cells + 4 * (j + m);
      outI[j + m] = static_cast<int16_t>(RadarPacket_Be16(cell));
      outQ[j + m] = static_cast<int16_t>(RadarPacket_Be16(cell + 2));
    }
  for (; j < n; ++j) {
    outI[j] = static_cast<int16_t>(RadarPacket_Be16(cells + 4 * j));
    outQ[j] = static_cast<int16_t>(RadarPacket_Be16(cells + 4 * j + 2));
  }
}

}  // namespace

CRadarDataFilter_2DFFT::CRadarDataFilter_2DFFT(eMember member) : m_member(member) {}

void CRadarDataFilter_2DFFT::ReleaseRunState() {
  CRadarMapDataFilter::ReleaseRunState();
  m_window.Release();
  m_order.Release();
  std::vector<CRadarSendOrder>().swap(m_laneOrders);
  std::vector<int>().swap(m_mapMarks);
  std::vector<int>().swap(m_partMarks);
  std::vector<const int16_t*>().swap(m_frameMaps);
  std::vector<int>().swap(m_laneOfChannel);
}

bool CRadarDataFilter_2DFFT::ReadRunConfig(const tagRADARPARAMETER& p) {
  const tagRADAR_CHIP_CONFIG_INFO& chip = p.CHIPCONFIGINFO;
  const tagRADAR_WAVE_INFO& w0 = p.MULTI_WAVE_INFO.WaveInfo[0];
  const tagTOURMALINE_CONFIG_INFO& tm = p.TOURMALINE_CONFIG_INFO;
  if (chip.ChipCount < 1 || chip.ChipCount > RADAR_MAX_CHIP_COUNT) return RefuseRunConfig("ChipCount", chip.ChipCount);
  if (tm.UseTourmaline && (tm.TourmalineCount < 1 || tm.TourmalineCount > RADAR_MAX_TOURMALINE_COUNT))
    return RefuseRunConfig("TourmalineCount", tm.TourmalineCount);
  if (w0._2DFFTCalcSize < 1) return RefuseRunConfig("2DFFTCalcSize", w0._2DFFTCalcSize);
  if (w0.SamplesPerChirp < 1) return RefuseRunConfig("SamplesPerChirp", w0.SamplesPerChirp);
  if (w0._2DFFTOutputRows < 1) return RefuseRunConfig("2DFFTOutputRows", w0._2DFFTOutputRows);
  if (w0._2DFFTOutputCols < 1) return RefuseRunConfig("2DFFTOutputCols", w0._2DFFTOutputCols);
  const int64_t window = int64_t{w0._2DFFTOutputRows} * w0._2DFFTOutputCols;
  if (window > (INT_MAX - 8) / 4) return RefuseRunConfig("2DFFTOutputCols x 2DFFTOutputRows", window);

  m_rows = w0._2DFFTCalcSize;
  m_columns = w0.SamplesPerChirp;
  m_startRow = w0._2DFFTOutputStartRow;
  m_startCol = w0._2DFFTOutputStartCol;
  m_windowRows = w0._2DFFTOutputRows;
  m_windowCols = w0._2DFFTOutputCols;
  m_windowCells = static_cast<int>(window);
  m_packetLength = 4 * m_windowCells + 8;
  m_chipCount = chip.ChipCount;
  m_chipType = chip.ChipType;
  m_newFormat = chip.NewDataFormat;
  m_txPerChip = RadarParameter_GetChipTypeTxChannels(m_chipType);
  m_txCount = tm.UseTourmaline ? tm.TourmalineCount * TOURMALINE_CHANNEL_COUNT : m_chipCount * m_txPerChip;
  m_rxPerChip = RadarParameter_GetChipTypeRxChannels(m_chipType);
  m_rxTotal = m_chipCount * m_rxPerChip;
  RadarChannelBits_Tx(p, m_txCount, m_txPerChip, m_txBits);
  RadarChannelBits_Rx(p, m_chipCount, m_rxPerChip, kMembers[m_member].rxFallback, m_rxBits);
  ReadChannelOptions(p);
  // A map per frame the window keeps for each channel.
  return AllocateMaps(2 * m_rxTotal, m_rows, m_columns, m_txCount, "2DFFTCalcSize x SamplesPerChirp",
                      CRadarFrameWindow::kFrames);
}

bool CRadarDataFilter_2DFFT::SetupSeparator(const tagRADARPARAMETER& p) {
  const int limit = kMembers[m_member].cacheLimit;
  m_laneOfChannel.assign(static_cast<size_t>(m_rxTotal), -1);
  switch (m_member) {
    case kGarnet: RadarSeparator_SetupGarnet(m_separator, p, m_chipCount, m_rxPerChip, limit); break;
    case kQuartzB:
      if (p.CHIPCONFIGINFO.DspOutputType == RADAR_DSP_OUTPUT_ADC_LVDS) {
        RadarSeparator_SetupInterleaved(m_separator, RadarParameter_GetRxChannelCount(&p), 4, limit);
        RadarChannelBits_Lanes(m_rxBits, m_rxTotal, m_rxPerChip, &m_laneOfChannel);
      } else {
        RadarSeparator_SetupStreams(m_separator, m_chipCount, m_rxPerChip, 4, limit);
      }
      break;
    case kQuartzC:
      if (const char* field = RadarSeparator_SetupQuartzC(m_separator, p, m_chipCount, limit))
        return RefuseRunConfig(field, 0);
      break;
    case kOnyxV: RadarSeparator_SetupStreams(m_separator, m_chipCount, m_rxPerChip, 4, limit); break;
  }
  return true;
}

void CRadarDataFilter_2DFFT::OnStart() {
  BeginStart();
  const tagRADARPARAMETER& p = *GetParameterRecord();
  if (!ReadRunConfig(p)) return;
  const bool perTransmitter = kMembers[m_member].perTransmitter;
  m_entryRows = perTransmitter ? m_txCount : 1;
  const size_t entries = size_t(m_entryRows) * m_rxTotal;
  // The marks' own widths: 8 bits (Quartz B, Onyx V), 4 (Quartz C), the
  // Garnet header counter's 9 bits or, in the old layout, 16.
  const int markRange = m_member == kQuartzC ? 16 : m_member != kGarnet ? 256 : m_newFormat != 0 ? 512 : 65536;
  m_window.Start(entries, markRange);
  m_order.Start(m_entryRows, m_rxTotal, markRange);
  m_laneOrders.resize(PARALLEL_MAX_COUNTERS);
  for (CRadarSendOrder& order : m_laneOrders) order.Start(m_entryRows, m_rxTotal, markRange);
  int requiredParts = 0;
  for (size_t i = 0; i < entries; ++i) {
    const int t = static_cast<int>(i) / m_rxTotal;
    const int x = static_cast<int>(i) % m_rxTotal;
    m_window.SetRequired(i, (!perTransmitter || RadarChannelBits_IsSet(m_txBits, t, m_txPerChip)) &&
                                RadarChannelBits_IsSet(m_rxBits, x, m_rxPerChip));
    requiredParts += m_window.Required(i);
  }
  // One tail byte holds Quartz C's mark and receive channel: a packet of a
  // channel the frame does not wait for, damaged there, reads as the one
  // part of a frame of another mark.
  m_hold.Start(m_member == kQuartzC && requiredParts == 1, markRange);
  m_mapMarks.assign(static_cast<size_t>(m_rxTotal) * CRadarFrameWindow::kFrames, CRadarFrameWindow::kNone);
  m_frameMaps.assign(static_cast<size_t>(m_lanes), nullptr);
  m_emittedInPass = false;
  m_previous = {};
  m_partMarks.assign(entries, CRadarFrameWindow::kNone);
  if (!SetupSeparator(p)) {
    ReleaseRunState();
    return;
  }
  m_runnable = true;
}

bool CRadarDataFilter_2DFFT::CountMatches(const unsigned char* packet) const {
  if (m_member != kGarnet) return (((packet[2] & 0xF) << 8) | packet[3]) == m_windowCells - 1;
  if (m_newFormat == 0) return m_windowCells == 1024;
  return static_cast<int>(RadarPacket_Be24(packet + 1) & 0x7FF) == m_windowCells + 1;
}

bool CRadarDataFilter_2DFFT::TailMatches(const unsigned char* packet) const {
  const int L = m_packetLength;
  if (packet[L - 1] != RADAR_PACKET_TAIL) return false;
  return m_member != kGarnet || m_newFormat != 0 || packet[L - 2] == RADAR_PACKET_TAIL;
}

bool CRadarDataFilter_2DFFT::NextPacket(const CBaseBuffer* cache, int* pos) {
  const unsigned char* buf = cache->GetBuffer();
  const int length = cache->GetAvailSize();
  const int L = m_packetLength;
  while (length - *pos >= L) {
    const unsigned char* packet = buf + *pos;
    if (packet[0] != RADAR_PACKET_HEAD) {
      if (AllowLog()) DbgOutputA(4, "invalid DATA HEADER\r\n");
      if (!RadarPacket_NextHead(buf, length, L, pos)) return false;
      continue;
    }
    if (!CountMatches(packet)) {
      ++*pos;
      continue;
    }
    if (!TailMatches(packet)) {
      if (AllowLog()) DbgOutputA(kMembers[m_member].tailLogLevel, "tailer tag invalid\r\n");
      ++*pos;
      continue;
    }
    return true;
  }
  return false;
}

int CRadarDataFilter_2DFFT::OnChannelData(int port, int channel, int, int index, int* consumed, CBaseBuffer* cache,
                                          int) {
  if (!m_runnable || !cache || !consumed) return 0;
  NoteParsedStream(port, channel);
  int pos = std::clamp(*consumed, 0, cache->GetAvailSize());
  if (NextPacket(cache, &pos)) {
    if (TakePacket(cache->GetBuffer() + pos, index) == kWait) {
      // Left for a later pass, once the others' lanes caught up.
      *consumed = pos;
      return 0;
    }
    pos += m_packetLength;
  }
  *consumed = pos;
  return cache->GetAvailSize() - pos >= m_packetLength ? 1 : 0;
}

CRadarDataFilter_2DFFT::tagFIELDS CRadarDataFilter_2DFFT::ReadFields(const unsigned char* packet) const {
  tagFIELDS f;
  const unsigned char tail = packet[m_packetLength - 2];
  if (m_member != kGarnet) {
    if (m_member == kQuartzC) {
      f.channel = (tail >> 2) & 3;
      f.t = (packet[2] >> 4) & 3;
      f.mark = tail >> 4;
    } else {
      f.channel = packet[1] >> 6;
      f.t = (tail >> 2) & 3;
      f.mark = ((packet[1] & 0xF) << 4) | (packet[2] >> 4);
    }
    f.chip = std::min(tail & 3, m_chipCount - 1);
    // Onyx V's two-bit field can name channels 2 and 3 of a chip with two,
    // which would land in the next chip's channels or beyond the last.
    if (f.channel < m_rxPerChip && f.t < m_txCount) f.x = f.channel + f.chip * m_rxPerChip;
    return f;
  }
  const uint32_t header = RadarPacket_Be24(packet + 1);
  int tag;
  if (m_newFormat != 0) {
    tag = !(header & (1u << 22)) ? 0 : (header & (1u << 23)) ? 7 : 3;
    f.mark = static_cast<int>(((header >> 12) & 0xFF) | (((header >> 11) & 1) << 8));
    f.chip = std::min(tail & 3, m_chipCount - 1);
    f.tailCounterDiffers = m_chipType == RADAR_CHIP_GARNET_D && (tail >> 4) != (f.mark & 0xF);
  } else {
    const int nibble = packet[1] >> 4;
    tag = nibble == 11 ? 3 : nibble == 15 ? 7 : nibble == 7 ? 1 : 0;
    f.mark = RadarPacket_Be16(packet + 2);
  }
  f.tag = tag;
  if (f.chip == 1) tag = tag == 3 ? 0 : tag == 7 ? 1 : tag;
  int x;
  if (m_txCount == m_rxTotal)
    x = (tag == 0 || tag == 3) ? 0 : (tag == 1 || tag == 7) ? 1 : -1;
  else
    x = tag == 3 ? 0 : tag == 7 ? 1 : tag == 0 ? 2 : tag == 1 ? 3 : -1;
  f.x = x < m_rxTotal ? x : -1;
  return f;
}

CRadarDataFilter_2DFFT::eTake CRadarDataFilter_2DFFT::TakePacket(const unsigned char* packet, int lane) {
  const tagFIELDS f = ReadFields(packet);
  const int row = kMembers[m_member].perTransmitter ? f.t : 0;
  // Packets of one stream are taken in the order they arrive; lanes each
  // run at their own packets' pace.
  const bool ordered = ParsingOneLane();
  // An enabled channel's packet in another's lane had its channel field
  // damaged. Taken as that channel's, it would also make its lane wait for
  // its own channel to catch up, which nothing else moves.
  if (!ordered && f.x >= 0) {
    const int ownLane = m_laneOfChannel[static_cast<size_t>(f.x)];
    if (ownLane >= 0 && ownLane != lane) {
      if (AllowLog()) DbgOutputA(4, "%s: a packet of receive channel %d in lane %d, dropped\r\n", GetName(), f.x, lane);
      return kTaken;
    }
    const int y = RemappedChannel(f.x, 0, m_rxTotal);
    if (y >= 0 && MustWait(Entry(row, y), y, f.mark)) return kWait;
  }
  if (m_member == kGarnet) {
    if (f.tailCounterDiffers && AllowLog())
      DbgOutputA(2, "tailer nCounter invalid, nChannel=%d, Header nCounter = %d, Tailer nCounter = %d\r\n", f.tag,
                 f.mark, packet[m_packetLength - 2] >> 4);
    if (f.x < 0) {
      if (AllowLog()) DbgOutputA(2, "nChannelTag invalid\r\n");
      return kTaken;
    }
  } else if (f.x < 0) {
    if (AllowLog())
      DbgOutputA(4, "%s: transmitter %d, receive channel %d of chip %d beyond %d transmitters, %d receive "
                 "channels per chip, packet dropped\r\n", GetName(), f.t, f.channel, f.chip, m_txCount, m_rxPerChip);
    return kTaken;
  }
  // The send order goes by the channels as the board sends them, the
  // window by the channels the data goes to.
  const int sent = f.x;
  const int mark = f.mark;
  if (m_member != kQuartzC && InOtherChannelsStream(sent, m_rxPerChip)) return kTaken;
  SaveChannelPacket(sent, packet, m_packetLength);
  const int x = Remap(sent, 0, m_rxTotal);
  size_t heldEntry = 0;
  int heldMark = CRadarFrameWindow::kNone;
  if (m_hold.PacketTaken(mark, static_cast<int>(Entry(row, sent)), &heldEntry, &heldMark))
    DropInDoubt(static_cast<int>(heldEntry) / m_rxTotal, static_cast<int>(heldEntry) % m_rxTotal, heldMark);
  if (m_hold.Confirmed()) EmitReady();
  if (ordered && (x < 0 || !ChannelRequired(x))) m_hold.OtherChannelsPacket();
  if (x < 0) return kTaken;
  const auto dropSent = [&](int r, int y, int doubt) {
    const int mapped = RemappedChannel(y, 0, m_rxTotal);
    if (mapped >= 0) DropInDoubt(r, mapped, doubt);
  };

  const size_t entry = Entry(row, x);
  const tagPLACE previous = m_previous;
  if (ordered) {
    m_previous = {row, sent, mark, FollowsInOrder(previous, row, sent, mark)};
    m_partMarks[static_cast<size_t>(row * m_rxTotal + sent)] = mark;
    m_order.Seen(mark, dropSent);
    // One stream in the board's send order shows where its frames are: a
    // mark that reads as older than the frame under way is that of a frame
    // the stream went back to, or one after a loss of half the marks or
    // more. Only the frame that went out last never goes again; frames
    // complete go out first, then the window goes on from this one.
    if (mark != m_window.LastOut() && m_window.ReadsOlder(mark)) EmitReady();
    if (mark != m_window.LastOut() && m_window.ReadsOlder(mark)) {
      const int before = (mark + m_window.Range() - 1) % m_window.Range();
      if (m_window.IsNewer(m_window.LastOut(), before))
        m_window.ForgetTakenFrom(mark);
      else
        m_window.Taken(before);
    }
    if (m_window.ReadsOlder(mark)) return kTaken;
  } else {
    // Each lane carries its packets frame after frame: a mark older than
    // the newest the lane showed puts the frame that newest began on the
    // lane in doubt (its mark read as a later frame's, or this one as an
    // earlier frame's).
    CRadarSendOrder& laneOrder = m_laneOrders[static_cast<size_t>(lane)];
    laneOrder.Seen(mark, dropSent);
    laneOrder.Begin(row, sent, mark, nullptr);
  }
  if (!ordered && m_window.ReadsOlder(mark)) {
    // Its frame went out or was passed. Refused all the same: lanes that
    // moved on by more than half the marks go on from there.
    m_window.Complete(entry, mark);
    return kTaken;
  }
  const auto inDoubt = [&](int r, int y) { dropSent(r, y, mark); };
  if (!(ordered ? m_order.Begin(row, sent, mark, inDoubt) : m_order.Begin(row, sent, mark, nullptr))) {
    // A second packet of the frame for this channel: one of the two is not
    // what it says. Where the first came in the place of a part before it
    // in the board's order and the second right after, the first was that
    // part's, damaged: the second holds.
    if (ordered && !previous.inOrder && previous.row == row && previous.sent == sent && previous.mark == mark &&
        m_window.Holds(entry, mark)) {
      const int set = MapOf(x, mark);
      if (set >= 0) PlaceWindow(packet + 4, x, set);
      return kTaken;
    }
    DropInDoubt(row, x, mark);
    return kTaken;
  }
  // The send order remembers the last frame each part began, the window
  // keeps several: a part later in the order that holds this frame already
  // completed it before its turn (a mark read as a later frame's). A lane
  // keeps only its channel's transmitters in order.
  for (int r = row + 1; r < m_entryRows; ++r)
    if (m_window.Holds(Entry(r, x), mark)) DropInDoubt(r, x, mark);
  for (int ySent = sent + 1; ordered && ySent < m_rxTotal; ++ySent) {
    const int y = RemappedChannel(ySent, 0, m_rxTotal);
    if (y >= 0 && m_window.Holds(Entry(row, y), mark)) DropInDoubt(row, y, mark);
  }
  // An entry that keeps kFrames frames gives up its oldest: frames complete
  // go out first.
  bool full = true;
  for (int k = 0; k < CRadarFrameWindow::kFrames; ++k) full &= m_window.MarkAt(entry, k) != CRadarFrameWindow::kNone;
  if (full) EmitReady();
  const int slot = m_window.Complete(entry, mark);
  if (slot == CRadarFrameWindow::kHoldsAlready) {
    DropInDoubt(row, x, mark);
    return kTaken;
  }
  if (slot < 0) return kTaken;
  if (m_window.Required(entry)) m_hold.Completed(entry, mark);
  const int set = TakeMap(row, x, mark);
  if (set >= 0) PlaceWindow(packet + 4, x, set);
  return kTaken;
}

bool CRadarDataFilter_2DFFT::FollowsInOrder(const tagPLACE& before, int row, int sent, int mark) const {
  if (before.mark == CRadarFrameWindow::kNone) return true;
  // Rows and channels each go in order; which of two parts that differ in
  // both comes first the stream does not say. A part that must come
  // between the two and that every frame waits for, or that the frame
  // before showed, was skipped.
  const int range = m_window.Range();
  const int previousFrame = (before.mark + range - 1) % range;
  const auto required = [&](int r, int ySent) {
    const int shown = m_partMarks[static_cast<size_t>(r * m_rxTotal + ySent)];
    if (shown == before.mark || shown == previousFrame) return true;
    const int y = RemappedChannel(ySent, 0, m_rxTotal);
    return y >= 0 && m_window.Required(Entry(r, y));
  };
  if (mark == before.mark) {
    if (row < before.row || sent < before.sent || (row == before.row && sent == before.sent)) return false;
    for (int r = before.row; r <= row; ++r)
      for (int y = before.sent; y <= sent; ++y)
        if ((r != before.row || y != before.sent) && (r != row || y != sent) && required(r, y)) return false;
    return true;
  }
  if (mark != (before.mark + 1) % range) return false;
  for (int r = 0; r < m_entryRows; ++r)
    for (int y = 0; y < m_rxTotal; ++y) {
      const bool afterBefore = r >= before.row && y >= before.sent && (r != before.row || y != before.sent);
      const bool beforeThis = r <= row && y <= sent && (r != row || y != sent);
      if ((afterBefore || beforeThis) && required(r, y)) return false;
    }
  return true;
}

bool CRadarDataFilter_2DFFT::ChannelRequired(int x) const {
  for (int r = 0; r < m_entryRows; ++r)
    if (m_window.Required(Entry(r, x))) return true;
  return false;
}

bool CRadarDataFilter_2DFFT::ChannelHolds(int x, int mark) const {
  for (int r = 0; r < m_entryRows; ++r)
    if (m_window.Holds(Entry(r, x), mark)) return true;
  return false;
}

int CRadarDataFilter_2DFFT::MapOf(int x, int mark) const {
  const int* marks = &m_mapMarks[static_cast<size_t>(x) * CRadarFrameWindow::kFrames];
  for (int k = 0; k < CRadarFrameWindow::kFrames; ++k)
    if (marks[k] == mark) return k;
  return -1;
}

int CRadarDataFilter_2DFFT::TakeMap(int row, int x, int mark) {
  int* marks = &m_mapMarks[static_cast<size_t>(x) * CRadarFrameWindow::kFrames];
  // A map is only ever written in the window's cells, every packet all of
  // them: a map taken for another frame needs no clearing.
  const int held = MapOf(x, mark);
  if (held >= 0) return held;
  int set = -1;
  for (int k = 0; k < CRadarFrameWindow::kFrames && set < 0; ++k)
    if (marks[k] == CRadarFrameWindow::kNone || !ChannelHolds(x, marks[k])) set = k;
  if (set < 0) {
    // Transmitters of the channel hold more frames between them than it
    // keeps maps: its oldest frame goes.
    int oldest = 0;
    for (int k = 1; k < CRadarFrameWindow::kFrames; ++k)
      if (m_window.IsNewer(marks[oldest], marks[k])) oldest = k;
    if (m_window.IsNewer(marks[oldest], mark)) {
      m_window.Drop(Entry(row, x), mark);
      return -1;
    }
    for (int r = 0; r < m_entryRows; ++r) m_window.Drop(Entry(r, x), marks[oldest]);
    set = oldest;
  }
  marks[set] = mark;
  return set;
}

bool CRadarDataFilter_2DFFT::MustWait(size_t entry, int x, int mark) {
  if (!m_window.Required(entry) || m_window.ReadsOlder(mark)) return false;
  int oldest = CRadarFrameWindow::kNone;
  for (;;) {
    oldest = CRadarFrameWindow::kNone;
    for (int k = 0; k < CRadarFrameWindow::kFrames; ++k) {
      const int held = m_window.MarkAt(entry, k);
      // Room, or a second packet of a frame it holds (dropped as in doubt).
      if (held == CRadarFrameWindow::kNone || held == mark) return false;
      if (oldest == CRadarFrameWindow::kNone || m_window.IsNewer(oldest, held)) oldest = held;
    }
    // Older than every frame it keeps: refused anyway.
    if (m_window.IsNewer(oldest, mark)) return false;
    // Frames complete go out and make room.
    if (EmitReady() == 0) break;
  }
  // A lane that runs ahead of the others by more than the window keeps
  // would give up its frames one by one just before the others complete
  // them; it waits while a channel on another lane has not reached its
  // oldest frame.
  for (int r = 0; r < m_entryRows; ++r)
    for (int y = 0; y < m_rxTotal; ++y) {
      const size_t other = Entry(r, y);
      if (y == x || !m_window.Required(other)) continue;
      int newest = CRadarFrameWindow::kNone;
      for (int k = 0; k < CRadarFrameWindow::kFrames; ++k) {
        const int held = m_window.MarkAt(other, k);
        if (held != CRadarFrameWindow::kNone && (newest == CRadarFrameWindow::kNone || m_window.IsNewer(held, newest)))
          newest = held;
      }
      if (newest == CRadarFrameWindow::kNone || m_window.IsNewer(oldest, newest)) return true;
    }
  return false;
}

void CRadarDataFilter_2DFFT::DropInDoubt(int r, int x, int mark) {
  NoteDropCause(kDropSendOrder);
  m_window.Drop(Entry(r, x), mark);
  // Another transmitter's part of the frame keeps the map: what the packet
  // in doubt wrote there goes.
  const int set = MapOf(x, mark);
  if (set >= 0 && ChannelHolds(x, mark)) ClearChannel(x, set);
}

void CRadarDataFilter_2DFFT::PlaceWindow(const unsigned char* cells, int x, int set) {
  const unsigned char* end = cells + 4 * static_cast<size_t>(m_windowCells);
  if (SumBe16(cells, 2 * static_cast<size_t>(m_windowCells)) != RadarPacket_Be16(end) && AllowLog())
    DbgOutputA(3, "CRC INVALID\r\n");

  // The window rows and columns that land on the map (a start may be negative).
  const int i0 = static_cast<int>(std::clamp<int64_t>(-int64_t{m_startRow}, 0, m_windowRows));
  const int i1 = static_cast<int>(std::clamp<int64_t>(int64_t{m_rows} - m_startRow, i0, m_windowRows));
  const int j0 = static_cast<int>(std::clamp<int64_t>(-int64_t{m_startCol}, 0, m_windowCols));
  const int j1 = static_cast<int>(std::clamp<int64_t>(int64_t{m_columns} - m_startCol, j0, m_windowCols));
  if (i0 == i1 || j0 == j1) return;
  int16_t* mapI = LaneMap(2 * x, set);
  int16_t* mapQ = LaneMap(2 * x + 1, set);
  for (int i = i0; i < i1; ++i) {
    const size_t at = static_cast<size_t>(i + m_startRow) * m_columns + static_cast<size_t>(j0 + m_startCol);
    CopyCells(cells + 4 * (static_cast<size_t>(i) * m_windowCols + j0), mapI + at, mapQ + at, j1 - j0);
  }
}

int CRadarDataFilter_2DFFT::OnChannelDataEnd(int) {
  if (!m_runnable) return 0;
  EmitReady();
  const bool emitted = m_emittedInPass;
  m_emittedInPass = false;
  return emitted ? 1 : 0;
}

int CRadarDataFilter_2DFFT::EmitReady() {
  // The stream's next packet may put the part just completed in doubt.
  if (m_hold.Waits()) return 0;
  int emitted = 0;
  int mark = CRadarFrameWindow::kNone;
  while (m_window.Ready(&mark)) {
    if (mark != CRadarFrameWindow::kNone) {
      // Every row carries each channel's map of the frame, zeros where the
      // channel holds none.
      for (int x = 0; x < m_rxTotal; ++x) {
        const int set = ChannelHolds(x, mark) ? MapOf(x, mark) : -1;
        m_frameMaps[static_cast<size_t>(2 * x)] = set >= 0 ? LaneMap(2 * x, set) : nullptr;
        m_frameMaps[static_cast<size_t>(2 * x + 1)] = set >= 0 ? LaneMap(2 * x + 1, set) : nullptr;
      }
      EmitMaps(m_txCount, m_frameMaps.data());
      ++emitted;
    }
    m_window.Taken(mark);
  }
  if (emitted) m_emittedInPass = true;
  return emitted;
}
