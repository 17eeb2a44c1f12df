#include "procyra/pipeline/RadarQuartzChirpDataFilter.h"

#include "commora/DbgOutput.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

CRadarQuartzChirpDataFilter::CRadarQuartzChirpDataFilter() = default;

void CRadarQuartzChirpDataFilter::ReleaseRunState() {
  m_checkCounter.clear();
  m_checkChirp.clear();
  m_enabledPhysical.clear();
  m_rankOf.clear();
  m_order.Release();
  m_startInDoubt.clear();
  m_hasBegun.clear();
  m_rowsDone.clear();
  m_awaitsCounter.clear();
  m_awaitingCounter = 0;
  m_untilWhole.clear();
  m_doneMark.clear();
  m_doneEnd.clear();
  m_packetEnd = -1;
  CRadarChirpDataFilter::ReleaseRunState();
}

bool CRadarQuartzChirpDataFilter::ReadWaveLayout(const tagRADARPARAMETER& p, int defaultRxBits) {
  const tagRADAR_MULTI_WAVE_INFO& mw = p.MULTI_WAVE_INFO;
  if (mw.WaveCount < 1 || mw.WaveCount > RADAR_MAX_WAVE_COUNT) return RefuseRunConfig("WaveCount", mw.WaveCount);
  m_waveCount = mw.WaveCount;
  m_mode = mw.WaveCombineMode;
  for (int w = 0; w < RADAR_MAX_WAVE_COUNT; ++w) {
    const tagRADAR_WAVE_INFO& wave = mw.WaveInfo[w];
    m_waves[w] = {wave.ChirpsPerFrame, wave.SamplesPerChirp, wave._1DFFTOutputStartRow, wave._1DFFTOutputRows};
  }

  m_txPerChip = RadarParameter_GetChipTypeTxChannels(m_chipType);
  m_enabledTx = std::max(RadarParameter_GetTxChannelCount(&p), 1);
  int txBits[RADAR_MAX_CHIP_COUNT];
  RadarChannelBits_Tx(p, m_txCount, m_txPerChip, txBits);
  int rxBits[RADAR_MAX_CHIP_COUNT];
  RadarChannelBits_Rx(p, m_chipCount, m_rxPerChip, defaultRxBits, rxBits);

  // The walk: chips in order, each chip's TX channels in order.
  const int physical = m_chipCount * m_txPerChip;
  m_rankOf.assign(static_cast<size_t>(physical), -1);
  for (int t = 0; t < physical; ++t)
    if (RadarChannelBits_IsSet(txBits, t, m_txPerChip)) {
      m_rankOf[static_cast<size_t>(t)] = static_cast<int>(m_enabledPhysical.size());
      m_enabledPhysical.push_back(t);
    }

  m_requiredParts = 0;
  for (int r = 0; r < m_txCount; ++r)
    for (int x = 0; x < m_rxTotal; ++x) {
      SetRequired(r, x, RadarChannelBits_IsSet(txBits, r, m_txPerChip) && RadarChannelBits_IsSet(rxBits, x, m_rxPerChip));
      m_requiredParts += IsRequired(r, x);
    }
  // In WaveCombineMode 2 every frame is one transmitter's.
  if (m_mode == 2) RequireOneRowPerFrame();
  m_enabledRx = 0;
  for (int x = 0; x < m_rxTotal; ++x) m_enabledRx += RadarChannelBits_IsSet(rxBits, x, m_rxPerChip);
  m_checkCounter.assign(static_cast<size_t>(m_rxTotal), -1);
  m_checkChirp.assign(static_cast<size_t>(m_rxTotal), -1);
  m_order.Start(1, m_rxTotal, m_markRange);
  m_startInDoubt.assign(static_cast<size_t>(m_rxTotal), 0);
  m_hasBegun.assign(static_cast<size_t>(m_rxTotal), 0);
  m_rowsDone.assign(static_cast<size_t>(m_rxTotal), 0);
  m_awaitsCounter.assign(static_cast<size_t>(m_rxTotal), 0);
  m_awaitingCounter = 0;
  m_untilWhole.assign(static_cast<size_t>(m_rxTotal), tagCOMPLETION{});
  m_doneMark.assign(static_cast<size_t>(m_rxTotal), -1);
  m_doneEnd.assign(static_cast<size_t>(m_rxTotal), -1);
  return true;
}

bool CRadarQuartzChirpDataFilter::AcceptsPacketKind(int kind) const {
  switch (kind) {
    case 0:
    case 1: return m_rawKind;
    case 2: return m_dataType == RADAR_DATA_1DFFT || m_dataType == RADAR_DATA_HAS_FFT;
    default:
      return m_dataType == RADAR_DATA_2DFFT || m_dataType == RADAR_DATA_2DFFT_PEAK || m_dataType == RADAR_DATA_HAS_RDM;
  }
}

bool CRadarQuartzChirpDataFilter::CheckRxIndex(int rx) {
  if (rx < m_rxTotal) return true;
  if (AllowLog(kGroupCounter)) DbgOutputA(4, "rxchannel index %d invalid\r\n", rx);
  return false;
}

int CRadarQuartzChirpDataFilter::Divisor(int selectedWave, int txFactor) const {
  const int64_t waves = m_waveCount > 1 && selectedWave != -1 ? m_waveCount : 1;
  const int64_t tx = int64_t{m_enabledTx} * std::max(txFactor, 1);
  int64_t dv;
  switch (m_mode) {
    case 0:
    case 1: dv = tx * waves; break;
    case 2: dv = waves; break;
    default: dv = tx; break;
  }
  return static_cast<int>(std::min<int64_t>(dv, INT_MAX));
}

void CRadarQuartzChirpDataFilter::RowRange(const tagWAVE_ROWS& wave, int divisor, int* start, int* count) const {
  const int f = std::max(wave.chirps / divisor, 1);
  const int g = std::clamp(m_rawKind ? 0 : wave.startRow / divisor, 0, f - 1);
  int h = std::clamp((m_rawKind ? wave.chirps : wave.rows) / divisor, 1, f);
  if (g + h > f) h = f - g;
  *start = g;
  *count = h;
}

int CRadarQuartzChirpDataFilter::WaveOf(int position, int64_t frames, bool byPosition) const {
  const int W = m_waveCount;
  if (m_mode == 3) return static_cast<int>((frames % W + W) % W);
  if (byPosition) return position % W;
  return (position / (m_mode == 0 ? m_enabledTx : 1)) % W;
}

int CRadarQuartzChirpDataFilter::TxSlot(int position, int64_t frames) const {
  const int M = m_enabledTx;
  if (m_mode == 1) return (position / m_waveCount) % M;
  if (m_mode == 2) return static_cast<int>((frames % M + M) % M);
  return position % M;
}

void CRadarQuartzChirpDataFilter::PhysicalTx(int slot, int* tx, int* rank) const {
  const int t = slot >= 0 && slot < static_cast<int>(m_enabledPhysical.size())
                    ? m_enabledPhysical[static_cast<size_t>(slot)]
                    : slot;
  *tx = t;
  *rank = t >= 0 && t < static_cast<int>(m_rankOf.size()) && m_rankOf[static_cast<size_t>(t)] >= 0
              ? m_rankOf[static_cast<size_t>(t)]
              : t;
}

int CRadarQuartzChirpDataFilter::RowOf(int position, int wave, int rank) const {
  const int W = m_waveCount;
  const int M = m_enabledTx;
  if (m_mode == 1 && W > 1) return wave + (W * (position / W - rank)) / M;
  if (m_mode == 2) return (position / W) * W + wave;
  return position / M;
}

bool CRadarQuartzChirpDataFilter::CheckChirpCounter(int position, int fc, int rx, int positions, bool wrap) {
  int& prev = m_checkCounter[static_cast<size_t>(rx)];
  int& last = m_checkChirp[static_cast<size_t>(rx)];
  auto startFrame = [&] {
    if (position != 0) return false;
    BeginFrame(rx, fc);
    prev = fc;
    last = position;
    return true;
  };
  if (fc != prev) {
    // Frame counters as the packets carry them.
    const int per = m_framesShareCounters ? kMarksPerCounter : 1;
    const int counter = fc / per;
    const int before = prev < 0 ? prev : prev / per;
    if (counter != before && counter != (before + 1) % kFrameCounterRange && AllowLog(kGroupFrame))
      DbgOutputA(4, "Channel[R%d] Invalid: frame index jump[%d->%d]\r\n", rx, before, counter);
    if (last >= 0 && last < positions - 1 && AllowLog(kGroupFrame))
      DbgOutputA(4, "Last Frame[%lld] Chirp NOT complete[%d]\r\n", static_cast<long long>(prev), last);
    return startFrame();
  }
  if (last == -1) return startFrame();
  // Named chirps (Quartz C): chirp 0 again under the counter the channel
  // began with begins that frame anew. The packet that began it before took
  // another's place (a channel or counter field damaged in one tail byte),
  // or this one is sent twice.
  if (!wrap && position == 0) {
    // After the channel's whole frame it is the next frame's chirp 0 with
    // its counter damaged, or the frame sent again: the whole one stands.
    if (positions > 1 && last == positions - 1) return false;
    RestartInDoubt(rx, fc);
    return startFrame();
  }
  const int expect = wrap ? (last + 1) % positions : last + 1;
  if (position == expect) {
    last = position;
    return true;
  }
  if (AllowLog(kGroupCounter))
    DbgOutputA(4, "Frame%lld, Rx%d counter expect:%d, actual:%d, last counter:%d\r\n", static_cast<long long>(fc), rx,
               expect, position, last);
  return false;
}

CRadarQuartzChirpDataFilter::ePlace CRadarQuartzChirpDataFilter::PlaceChirp(int position, int64_t frames,
                                                                            int positions, bool wrap,
                                                                            int selectedWave, tagCHIRP_PLACE* at) {
  int rank = 0;
  PhysicalTx(TxSlot(position, frames), &at->tx, &rank);
  at->row = RowOf(position, at->wave, rank);
  if (!CheckChirpCounter(position, at->fc, at->rx, positions, wrap)) {
    m_checkChirp[static_cast<size_t>(at->rx)] = -1;
    return kPlaceRefused;
  }
  if (selectedWave != -1) {
    if (at->wave != selectedWave) return kPlaceOtherWave;
    if (m_mode != 3) at->row /= m_waveCount;
  }
  return kPlaceTaken;
}

void CRadarQuartzChirpDataFilter::WriteChirp(const unsigned char* packet, int count, int rowValues,
                                             const tagCHIRP_PLACE& at) {
  const int rx = RemapRx(at.rx);
  if (rx < 0) return;
  if (at.tx < 0 || at.tx >= m_txCount) {
    if (AllowLog(kGroupIndex))
      DbgOutputA(4, "%s: transmit channel %d beyond %d transmit rows, packet dropped\r\n", GetName(), at.tx,
                 m_txCount);
    return;
  }
  const int row = at.startRow + at.row;
  const int64_t first = int64_t{row} * rowValues;
  if (row < 0 || first + count > m_frameValues) {
    // Surplus packets of a frame whose rows start late have no row left.
    if (AllowLog(kGroupIndex))
      DbgOutputA(4, "%s: row %d beyond %d rows, packet dropped\r\n", GetName(), row, m_frameValues / rowValues);
    return;
  }
  m_rowsDone[static_cast<size_t>(at.rx)] |= kWritten;
  int16_t* outI = FillLane(at.tx, 2 * rx);
  int16_t* outQ = m_rawKind ? nullptr : FillLane(at.tx, 2 * rx + 1);
  if (!outI || (!m_rawKind && !outQ)) return;
  int16_t* bgI = m_bgEnable ? BackgroundLane(at.tx, 2 * rx) : nullptr;
  int16_t* bgQ = m_bgEnable && !m_rawKind ? BackgroundLane(at.tx, 2 * rx + 1) : nullptr;
  const size_t offset = static_cast<size_t>(first);
  const uint16_t sum =
      RadarChirp_StoreSamples(packet + 4, count, outI + offset, outQ ? outQ + offset : nullptr, bgI, bgQ, m_bgCount);
  const int length = (m_rawKind ? 2 : 4) * count + 8;
  if (sum != RadarPacket_Be16(packet + length - 4) && AllowLog(kGroupCrc))
    DbgOutputA(3,
               "CRC INVALID: ChipIndex=%d, RxIndex=%d, TxIndex=%d, ChirpCounter=%d, GlobalChirpIndex=%d, "
               "ChirpIndex=%d, WaveIndex=%d, FrameCounter=%d\r\n",
               at.chipBits, rx, at.tx, at.counter, at.index, at.row, at.wave, at.fc);

  if (at.row >= at.rows - 1) CompleteFrame(at.tx, at.rx, at.fc);
}

void CRadarQuartzChirpDataFilter::CompleteFrame(int tx, int rx, int mark) {
  tagCOMPLETION done;
  done.mark = mark;
  done.rows = uint32_t{1} << tx;
  done.everyRow = m_mode == 2;
  m_rowsDone[static_cast<size_t>(rx)] |= done.everyRow ? ~kWritten : done.rows;
  if (m_completeWhenWhole) {
    tagCOMPLETION& pending = m_untilWhole[static_cast<size_t>(rx)];
    if (pending.mark != mark) pending = tagCOMPLETION{};
    pending.mark = mark;
    pending.rows |= done.rows;
    pending.everyRow |= done.everyRow;
    return;
  }
  Deliver(rx, done);
}

void CRadarQuartzChirpDataFilter::FrameWhole(int rx) {
  tagCOMPLETION& pending = m_untilWhole[static_cast<size_t>(rx)];
  if (pending.mark == -1) return;
  const tagCOMPLETION done = pending;
  pending = tagCOMPLETION{};
  Deliver(rx, done);
}

void CRadarQuartzChirpDataFilter::Deliver(int rx, const tagCOMPLETION& done) {
  CompleteRows(rx, done);
  // Where the stream keeps the board's order and other channels show where
  // frames begin, a damaged counter is found before this. Else the window
  // keeps the channel's frames (several under one counter at LowPowerLevel
  // 4); none goes out until its next counter confirms them. A channel no
  // frame waits for (a disabled one's, or a damaged channel field naming
  // it) holds none back: its next counter may never come.
  if (m_startInDoubt[static_cast<size_t>(rx)] && !OrderShows() && WaitedFor(rx) != 0) {
    char& waits = m_awaitsCounter[static_cast<size_t>(rx)];
    m_awaitingCounter += !waits;
    waits = 1;
  }
  CompletedAt(rx, done.mark);
}

void CRadarQuartzChirpDataFilter::CompletedAt(int rx, int mark) {
  // Only the packet that completes the channel's every row ends its frame.
  if (m_packetEnd < 0) return;
  const uint32_t waitedFor = WaitedFor(rx);
  if ((m_rowsDone[static_cast<size_t>(rx)] & waitedFor) != waitedFor) return;
  m_doneMark[static_cast<size_t>(rx)] = mark;
  m_doneEnd[static_cast<size_t>(rx)] = m_packetEnd;
  const bool sound = !m_startInDoubt[static_cast<size_t>(rx)];
  for (int y = 0; y < m_rxTotal; ++y) {
    if (y == rx || !SameEnd(rx, y)) continue;
    if (sound && m_awaitsCounter[static_cast<size_t>(y)]) {
      Confirm(y);
    } else if (!sound && !m_startInDoubt[static_cast<size_t>(y)]) {
      Confirm(rx);
      return;
    }
  }
}

bool CRadarQuartzChirpDataFilter::SameEnd(int x, int y) const {
  // Lanes interleave in units smaller than half a packet: a channel whose
  // count began a packet early ends its frame a packet before the others.
  const int64_t apart = m_doneEnd[static_cast<size_t>(x)] - m_doneEnd[static_cast<size_t>(y)];
  return m_doneMark[static_cast<size_t>(x)] == m_doneMark[static_cast<size_t>(y)] && m_doneEnd[static_cast<size_t>(y)] >= 0 &&
         2 * std::abs(apart) < m_laneStep;
}

void CRadarQuartzChirpDataFilter::Confirm(int rx) {
  char& waits = m_awaitsCounter[static_cast<size_t>(rx)];
  m_awaitingCounter -= waits;
  waits = 0;
  m_startInDoubt[static_cast<size_t>(rx)] = 0;
}

void CRadarQuartzChirpDataFilter::CompleteRows(int sentRx, const tagCOMPLETION& done) {
  const int rx = MappedRx(sentRx);
  if (rx < 0) return;
  for (int k = 0; k < m_txCount; ++k) {
    if (!(done.rows >> k & 1)) continue;
    // A frame of one transmitter (WaveCombineMode 2) requires its row.
    if (done.everyRow) SetRowOfMark(done.mark, k);
    CompleteChannel(k, rx, done.mark);
  }
}

void CRadarQuartzChirpDataFilter::NewCounter(int rx, bool shortOfEnd) {
  // A frame that did not reach its last packet under its counter is not whole.
  m_untilWhole[static_cast<size_t>(rx)] = tagCOMPLETION{};
  char& waits = m_awaitsCounter[static_cast<size_t>(rx)];
  m_awaitingCounter -= waits;
  waits = 0;
  const uint32_t waitedFor = WaitedFor(rx);
  uint32_t& done = m_rowsDone[static_cast<size_t>(rx)];
  m_startInDoubt[static_cast<size_t>(rx)] = shortOfEnd || ((done & kWritten) && (done & waitedFor) != waitedFor);
  done = 0;
}

uint32_t CRadarQuartzChirpDataFilter::WaitedFor(int rx) const {
  const int mapped = MappedRx(rx);
  return mapped >= 0 ? RequiredRows(mapped) : 0;
}

void CRadarQuartzChirpDataFilter::SeenCounter(int fc, int rx) {
  if (!ParsingOneLane() || (!m_hasBegun[static_cast<size_t>(rx)] && !IsRequiredAnywhere(MappedRx(rx)))) return;
  // A frame every channel it waits for completed stands. With two channels
  // or more, one damage misreads one channel's counters: another one's
  // packets of that frame came before this one, and the board never goes
  // back, so this counter is the damaged one (or the stream skipped half
  // the range). One channel's frame begun in sequence (its first, or after
  // a whole one) is packets read alike in a row: damaged or not, they are
  // one radar frame's.
  const auto inDoubt = [&](int, int y, int doubt) {
    if (!FrameComplete(doubt) || (!OrderShows() && StartInDoubt(y))) RestartInDoubt(y, doubt);
  };
  if (m_order.Seen(fc, inDoubt)) ForgetTakenFrom(fc);
}

void CRadarQuartzChirpDataFilter::BeginFrame(int rx, int fc) {
  if (!ParsingOneLane()) return;
  // A channel no frame waits for that never began a frame before may be
  // one the board does not send: its packet is another's, damaged, and
  // tells nothing of the others' order.
  char& begun = m_hasBegun[static_cast<size_t>(rx)];
  if (!begun && !IsRequiredAnywhere(MappedRx(rx))) {
    begun = 1;
    m_order.Begin(0, rx, fc, nullptr);
    return;
  }
  begun = 1;
  m_order.Begin(0, rx, fc, [&](int, int y) { RestartInDoubt(y, fc); });
}

void CRadarQuartzChirpDataFilter::RestartInDoubt(int rx, int mark) {
  NoteDropCause(kDropSendOrder);
  m_untilWhole[static_cast<size_t>(rx)] = tagCOMPLETION{};
  m_order.Forget(0, rx);
  m_checkChirp[static_cast<size_t>(rx)] = -1;
  RestartChannel(rx);
  DropChannelFrame(rx, mark);
}

void CRadarQuartzChirpDataFilter::DropChannelFrame(int rx, int mark) {
  const int mapped = MappedRx(rx);
  for (int k = 0; k < m_txCount && mapped >= 0; ++k) DropEntryFrame(k, mapped, mark);
}
