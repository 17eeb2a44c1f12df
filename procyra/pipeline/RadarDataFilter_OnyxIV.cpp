/*
 * Cuts a byte stream into packets that begin with a sync pattern, places their values in one set
 * of lane maps per transmit row, and sends a frame when the rows agree on a frame number.
 * OnChannelData passes the cache to ParsePacket, which finds one packet's bounds; TakePacket
 * checks its counters and picks the placing method for the mode set by OnStart. Maps are written
 * in m_fill and swapped into m_ready when a row is complete, and m_complete records for which
 * frame. EmitFrame compares those numbers and hands over m_ready. In pass-through mode none of
 * this runs and items go straight out.
 */
#include "procyra/pipeline/RadarDataFilter_OnyxIV.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "frame payloads are written in host order");

namespace {

constexpr unsigned char kSync[6] = {0xAA, 0x55, 0xBB, 0x66, 0xCC, 0x77};
constexpr unsigned char kMarker[4] = {0xEE, 0x99, 0xFF, 0xAA};
// Six sync bytes, two that are not read here, the packet count at 8, the frame number at 9 and the
// big-endian chirp index at 10.
constexpr int kHeadBytes = 12;
constexpr int kEntryBytes = 16;
constexpr int kEntryChannels = 3;  // receive channels of one entry or raw sample

// The first sync at from or later that starts before limit; -1 when none.
int FindSync(const unsigned char* buf, int from, int limit) {
  // The limit bounds where a sync starts, not where it ends: the comparison reads up to five bytes
  // past it, so the caller must have those cached.
  while (from < limit) {
    const void* found = std::memchr(buf + from, kSync[0], static_cast<size_t>(limit - from));
    if (!found) return -1;
    from = static_cast<int>(static_cast<const unsigned char*>(found) - buf);
    if (std::memcmp(buf + from, kSync, sizeof kSync) == 0) return from;
    // Moves on by one byte, so in AA AA 55 the second AA is still tried.
    ++from;
  }
  return -1;
}

// Whether a sync may start at at, given the bytes cached up to length:
// 1 it does, 0 it does not, -1 the bytes that tell are yet to come.
int SyncStartsAt(const unsigned char* buf, int at, int length) {
  // Needs at < length. With AA 55 as the last cached bytes the answer is -1, with AA 13 it is 0.
  const int have = std::min(length - at, static_cast<int>(sizeof kSync));
  if (std::memcmp(buf + at, kSync, static_cast<size_t>(have)) != 0) return 0;
  return have == static_cast<int>(sizeof kSync) ? 1 : -1;
}

// Writes the I and Q values of entries whose range index less start lies
// below S at that position of out, less the running background with kBg.
// Returns the entries out of range; *bad is the first such position.
template <bool kBg>
int PlaceRangeEntries(const unsigned char* data, int entries, uint16_t start, int S, int16_t* const out[6],
                      int16_t* const bg[6], int bgCount, int* bad) {
  int invalid = 0;
  for (int e = 0; e < entries; ++e, data += kEntryBytes) {
    // The 16-bit wrap lets one test catch both sides: with start 10, index 8 becomes 65534, which
    // is as far out of range as an index past the end.
    const uint16_t p = static_cast<uint16_t>(RadarPacket_Be16(data + 14) - start);
    if (p >= S) {
      if (!invalid++) *bad = p;
      continue;
    }
    for (int lane = 0; lane < 2 * kEntryChannels; ++lane) {
      int16_t v = static_cast<int16_t>(RadarPacket_Be16(data + 2 * lane));
      // Decided at compile time, so the loop over every value carries no test for it.
      if constexpr (kBg) v = RadarDataFilter_RemoveBackground(&bg[lane][p], v, bgCount);
      out[lane][p] = v;
    }
  }
  return invalid;
}

// The standard FFT shift along the chirp axis: row ceil(chirps / 2) comes first.
void ShiftChirps(int16_t* values, int chirps, int samples) {
  const size_t row = static_cast<size_t>(samples);
  // With 5 chirps the rows 0 1 2 3 4 become 3 4 0 1 2; with 4 they become 2 3 0 1.
  std::rotate(values, values + static_cast<size_t>((chirps + 1) / 2) * row, values + static_cast<size_t>(chirps) * row);
}

}  // namespace

CRadarDataFilter_OnyxIV::CRadarDataFilter_OnyxIV() = default;

CRadarDataFilter_OnyxIV::~CRadarDataFilter_OnyxIV() { ReleaseRunState(); }

// Frees the buffers, which m_fill and m_ready own as raw pointers. Start, stop and the destructor
// all come through here, so it has to bear being called twice: the emptied vectors leave nothing
// to delete again.
void CRadarDataFilter_OnyxIV::ReleaseRunState() {
  m_separator.Release();
  m_chirpCount.clear();
  m_counter.clear();
  m_background.clear();
  m_complete.clear();
  m_rxMap.clear();
  m_scratch.clear();
  for (CBaseBuffer* b : m_fill) delete b;
  for (CBaseBuffer* b : m_ready) delete b;
  m_fill.clear();
  m_ready.clear();
  m_runnable = false;
}

void CRadarDataFilter_OnyxIV::OnStop() { ReleaseRunState(); }

bool CRadarDataFilter_OnyxIV::ReadRunConfig(const tagRADARPARAMETER& p) {
  // The fill and ready sets.
  if (!RadarDataFilter_ReadRun(GetName(), p, 2, &m_run)) return false;
  const tagRADAR_WAVE_INFO& w0 = p.MULTI_WAVE_INFO.WaveInfo[0];
  // The start positions are cut to 16 bits to match the wrapping 16-bit subtraction made for each
  // entry.
  m_rangeStart = static_cast<uint16_t>(w0._1DFFTOutputStartCol);
  m_mapRowStart = static_cast<uint16_t>(w0._2DFFTOutputStartRow);
  m_mapColStart = static_cast<uint16_t>(w0._2DFFTOutputStartCol);
  return true;
}

void CRadarDataFilter_OnyxIV::OnStart() {
  ReleaseRunState();
  for (CRadarLogGate& gate : m_log) gate.Reset();
  m_busy = 0;
  m_frameCounter = 0;
  const tagRADARPARAMETER& p = *GetParameterRecord();
  switch (p.CHIPCONFIGINFO.DataType) {
    case RADAR_DATA_DS_RAW:
    case RADAR_DATA_HAS_RAW: m_mode = kRaw; break;
    case RADAR_DATA_HAS_FFT: m_mode = kRangeFFT; break;
    case RADAR_DATA_HAS_RDM: m_mode = kRangeDoppler; break;
    default: m_mode = kPassThrough; break;
  }
  // Pass-through needs neither maps nor a separator, so it is runnable before the record's sizes
  // are looked at.
  if (m_mode == kPassThrough) {
    m_runnable = true;
    return;
  }
  if (!ReadRunConfig(p)) return;
  // Five packets per cache; a range-Doppler packet may hold a whole map,
  // so that cache holds two of the largest.
  int64_t cacheLimit = (int64_t{m_run.samples} + 2) * 20;
  // The 16 bytes are the packet head and the marker. A map of 32768 values then needs 2 * (16 +
  // 524288) = 1048608 bytes.
  if (m_mode == kRangeDoppler)
    cacheLimit = std::max(cacheLimit, 2 * (16 + int64_t{kEntryBytes} * m_run.frameValues));
  // The separator takes an int; computing in 64 bits makes a limit that is too large visible here
  // instead of wrapping.
  if (cacheLimit > INT_MAX) {
    RefuseRunConfig("ChirpsPerFrame x SamplesPerChirp", m_run.frameValues);
    return;
  }

  const int tx = m_run.txCount;
  m_chirpCount.assign(static_cast<size_t>(tx), 0);
  m_counter.assign(static_cast<size_t>(tx), tagRADAR_CHIRP_COUNTER{});
  // A frame number is one byte, 0 to 255, so -1 cannot be mistaken for one.
  m_complete.assign(static_cast<size_t>(tx), -1);
  if (m_run.bgEnable) m_background.assign(static_cast<size_t>(tx) * m_run.lanes * m_run.samples, 0);
  m_rxMap.resize(static_cast<size_t>(m_run.rxTotal));
  for (int k = 0; k < m_run.rxTotal; ++k) {
    // Worked out once per run. A negative result marks a channel to drop, and the warning is given
    // here once instead of with every packet.
    m_rxMap[static_cast<size_t>(k)] = m_run.RemapRx(k);
    if (m_rxMap[static_cast<size_t>(k)] < 0)
      DbgOutputA(3, "%s: RemapRxIndex[%d] = %d is beyond %d receive channels, its data is dropped\r\n", GetName(), k,
                 m_run.remap[k], m_run.rxTotal);
  }
  // Takes the values of dropped channels. It is as large as a map because EntryLanes applies the
  // same row offset to it.
  m_scratch.assign(static_cast<size_t>(m_run.frameValues), 0);
  const int buffers = tx * m_run.lanes;
  // Lane maps are stored at r * lanes + lane in both sets, two bytes to a value. The sets must
  // match in size because their elements are swapped.
  for (int i = 0; i < buffers; ++i) {
    m_fill.push_back(RadarDataFilter_NewZeroBuffer(m_run.frameValues * 2));
    m_ready.push_back(RadarDataFilter_NewZeroBuffer(m_run.frameValues * 2));
  }
  RadarSeparator_SetupStreams(m_separator, m_run.chipCount, m_run.rxPerChip, 4, static_cast<int>(cacheLimit));
  m_runnable = true;
}

void CRadarDataFilter_OnyxIV::ProcessData(tagDATA_FOLLOW_BUFFER* item, int reset) {
  // A filter that is not runnable takes the base class path even in this mode, so nothing is
  // passed on after a stop.
  if (m_runnable && m_mode == kPassThrough)
    PushOutputBuffer(item);
  else
    CRadarChipDataFilter::ProcessData(item, reset);
}

int CRadarDataFilter_OnyxIV::OnChannelData(int, int, int, int, int* consumed, CBaseBuffer* cache, int) {
  if (!m_runnable || !cache || !consumed) return 0;
  int more = 0;
  ParsePacket(cache, consumed, &more);
  // Nonzero after a packet was taken, which asks for another call on what is left in the cache.
  return more;
}

int CRadarDataFilter_OnyxIV::OnChannelDataEnd(int) { return m_runnable ? EmitFrame() : 0; }

// Gives null when the buffer is smaller than a map, so callers test for it. The pointer belongs to
// the current fill buffer and must not be kept past the swap that completes the row.
int16_t* CRadarDataFilter_OnyxIV::FillValues(int r, int lane) {
  CBaseBuffer* b = m_fill[static_cast<size_t>(r * m_run.lanes + lane)];
  return b->GetBufferSize() >= m_run.frameValues * 2 ? reinterpret_cast<int16_t*>(b->GetBuffer()) : nullptr;
}

void CRadarDataFilter_OnyxIV::ParsePacket(CBaseBuffer* cache, int* consumed, int* more) {
  *more = 0;
  const unsigned char* buf = cache->GetBuffer();
  const int length = cache->GetAvailSize();
  // A raw packet of S samples is whole at 12 + 6S bytes: it is parsed then,
  // so that a recording's last packet does not wait for a sync that never
  // comes. It ends earlier at a sync that starts inside those bytes, also
  // one that runs past them (a short packet), so when they end in the first
  // bytes of a sync the packet waits for the bytes that tell. Only cached
  // bytes decide, wherever the stream was cut and however often flushed.
  const int64_t rawBytes = int64_t{kHeadBytes} + int64_t{2 * kEntryChannels} * m_run.samples;
  // The exception matters for one sample per chirp, where a whole raw packet is 12 + 6 = 18 bytes
  // and would otherwise never pass the length test.
  if (length <= 20 && !(m_mode == kRaw && length >= rawBytes)) return;
  const int i = FindSync(buf, std::clamp(*consumed, 0, length), length - 8);
  if (i < 0) return;
  int j;
  // With 4 samples and the sync at 0, whole is 36 and last is 30. FindSync tries starts 12 to 30,
  // and the loop tries 31 to 35, where a sync would run past the packet. If bytes 34 and 35 are AA
  // 55 and nothing follows yet, the packet waits.
  if (m_mode == kRaw && i + rawBytes <= length) {
    const int whole = static_cast<int>(i + rawBytes);
    const int last = whole - static_cast<int>(sizeof kSync);  // the last start wholly inside
    j = FindSync(buf, i + kHeadBytes, last + 1);
    // The sync's bytes all differ: at most one start past last can match.
    for (int at = std::max(last + 1, i + kHeadBytes); j < 0 && at < whole; ++at) {
      const int starts = SyncStartsAt(buf, at, length);
      if (starts < 0) {
        *consumed = i;
        return;
      }
      if (starts > 0) j = at;
    }
    if (j < 0) j = whole;
  } else {
    // Here the next sync alone tells where the packet ends: other modes have no fixed length, and
    // a raw packet that is still short may have been cut off by a new one.
    j = FindSync(buf, i + kHeadBytes, length - 8);
  }
  // No end yet: *consumed drops the bytes before the sync and keeps the packet's start for the
  // next call.
  if (j < 0) {
    *consumed = i;
    return;
  }
  // Searches for the end begin 12 bytes after the start, so TakePacket can count on a complete
  // head.
  TakePacket(buf + i, j - i);
  *consumed = j;
  *more = 1;
}

bool CRadarDataFilter_OnyxIV::CheckCounter(int r, int fc, int k) {
  const int D = m_run.groupSize;
  tagRADAR_CHIRP_COUNTER& counter = m_counter[static_cast<size_t>(r)];
  // Copied first because the check updates the counter, while the messages below need the values
  // from before.
  const tagRADAR_CHIRP_COUNTER before = counter;
  bool frameJump;
  const eRADAR_CHIRP_CHECK check = RadarDataFilter_CheckChirpCounter(&counter, fc, k, D, m_run.chirps, &frameJump);
  if (frameJump && m_log[kLogFrame].Allow())
    DbgOutputA(2, "Channel[T%d]: frame index jump[%lld->%d]\r\n", r, static_cast<long long>(before.frame), fc);
  if (check == RADAR_CHIRP_JUMP && m_log[kLogChirp].Allow())
    DbgOutputA(2, "Channel[T%d]: frame[%d] chirp index jump[%lld->%d]\r\n", r, fc,
               static_cast<long long>(before.chirp + D), k);
  if (check == RADAR_CHIRP_BAD_START && m_log[kLogChirp].Allow())
    DbgOutputA(2, "Channel[T%d]: new frame chirp index should be 0~%d\r\n", r, D);
  // A jump or a bad start makes the caller drop the packet; a jump of the frame number alone is
  // just logged.
  return check == RADAR_CHIRP_NEXT || check == RADAR_CHIRP_NEW_FRAME;
}

void CRadarDataFilter_OnyxIV::TakePacket(const unsigned char* packet, int length) {
  const int countByte = packet[8];
  const int fc = packet[9];
  const int k = RadarPacket_Be16(packet + 10);
  const int r = k % m_run.txCount;
  const int D = m_run.groupSize;
  int& chirpCount = m_chirpCount[static_cast<size_t>(r)];
  // The count is one byte and wraps: after 254 with groups of 3 the next is 1. A mismatch is
  // logged and the packet is still used.
  if (countByte != (chirpCount + D) % 256)
    DbgOutputA(2, "ChirpCount Invalid: except=%d, actual=%d\r\n", chirpCount + D, countByte);
  // The received count is taken over even after a mismatch, so a single gap gives a single
  // message.
  chirpCount = countByte;

  // After a break in the sequence the chirp counters of all transmit rows go back to 0, and this
  // row is marked incomplete so that EmitFrame cannot send it. Range-Doppler packets are not
  // checked.
  if (m_mode != kRangeDoppler && !CheckCounter(r, fc, k)) {
    for (tagRADAR_CHIRP_COUNTER& c : m_counter) c.chirp = 0;
    m_complete[static_cast<size_t>(r)] = -1;
    return;
  }
  // Saving comes after the counter check and before the marker check: a packet out of sequence is
  // not recorded, one without its marker is. Replayed data is not saved again.
  if (!m_run.replaying)
    if (IRadarChannelDataSaver* saver = GetChannelDataSaver()) saver->SaveChannelData(0, packet, length);

  const unsigned char* data = packet + kHeadBytes;
  int bytes = length - kHeadBytes;
  if (m_mode != kRaw) {
    if (bytes < static_cast<int>(sizeof kMarker) || std::memcmp(data, kMarker, sizeof kMarker) != 0) return;
    data += sizeof kMarker;
    bytes -= static_cast<int>(sizeof kMarker);
  }

  // The group is the map row for this transmit. With 3 transmits in groups of 3, chirp 7 belongs
  // to transmit 1 and map row 2.
  const int g = k / D;
  if (m_mode == kRangeDoppler) {
    // A map packet completes its row at once (decided: the map goes to the
    // packet's own transmit row, which also shifts and completes).
    PlaceRangeDoppler(data, bytes, r);
    // The shift must come before the swap, while the map is still in the fill set. Swapping
    // pointers moves a whole map without copying.
    for (int lane = 0; lane < m_run.lanes; ++lane) {
      const size_t index = static_cast<size_t>(r * m_run.lanes + lane);
      if (int16_t* values = FillValues(r, lane)) ShiftChirps(values, m_run.chirps, m_run.samples);
      std::swap(m_fill[index], m_ready[index]);
    }
    m_complete[static_cast<size_t>(r)] = fc;
    return;
  }
  if (m_mode == kRaw)
    PlaceRaw(data, bytes, r, g);
  else
    PlaceRangeFFT(data, bytes, r, g);
  // Tested after the values are placed, so the last chirp is part of the map handed on. With 12
  // chirps in groups of 3, group 3 (chirps 9 to 11) completes the row.
  if (g >= m_run.chirps / D - 1) {
    for (int lane = 0; lane < m_run.lanes; ++lane) {
      const size_t index = static_cast<size_t>(r * m_run.lanes + lane);
      std::swap(m_fill[index], m_ready[index]);
    }
    m_complete[static_cast<size_t>(r)] = fc;
  }
}

void CRadarDataFilter_OnyxIV::PlaceRaw(const unsigned char* data, int bytes, int r, int g) {
  if (g >= m_run.chirps) {
    if (m_log[kLogChirp].Allow()) DbgOutputA(2, "Invalid Chirp Index=%d, >= %d\r\n", g, m_run.chirps);
    return;
  }
  const int S = m_run.samples;
  // A short packet fills just the samples it brought: 20 bytes make 3 samples, and the rest of the
  // map row is left as it was. Anything beyond S is ignored.
  const int count = std::min(bytes / (2 * kEntryChannels), S);
  for (int k = 0; k < kEntryChannels && k < m_run.rxTotal; ++k) {
    const int rx = m_rxMap[static_cast<size_t>(k)];
    int16_t* out = rx < 0 ? nullptr : FillValues(r, 2 * rx);
    if (!out) continue;
    out += static_cast<size_t>(g) * S;
    // The background has S values per lane and no chirp dimension, so all chirps of a lane share
    // it.
    int16_t* bg = m_run.bgEnable ? m_background.data() + static_cast<size_t>(r * m_run.lanes + 2 * rx) * S : nullptr;
    // Channels are interleaved by sample: channel k is at bytes 2k, 2k + 6, 2k + 12 and so on.
    const unsigned char* value = data + 2 * k;
    for (int n = 0; n < count; ++n, value += 2 * kEntryChannels) {
      int16_t v = static_cast<int16_t>(RadarPacket_Be16(value));
      if (bg) v = RadarDataFilter_RemoveBackground(&bg[n], v, m_run.bgCount);
      out[n] = v;
    }
  }
}

// Gives each of the six lanes somewhere to write, with m_scratch in place of a dropped or unusable
// one, so the loops over entries need no null test. The offset picks the map row and applies to
// out alone, since the background is kept per range position.
void CRadarDataFilter_OnyxIV::EntryLanes(int r, size_t offset, int16_t* out[6], int16_t* bg[6]) {
  for (int j = 0; j < kEntryChannels; ++j) {
    const int rx = j < m_run.rxTotal ? m_rxMap[static_cast<size_t>(j)] : -1;
    for (int q = 0; q < 2; ++q) {
      int16_t* values = rx < 0 ? nullptr : FillValues(r, 2 * rx + q);
      out[2 * j + q] = (values ? values : m_scratch.data()) + offset;
      bg[2 * j + q] = m_run.bgEnable && values
                          ? m_background.data() + static_cast<size_t>(r * m_run.lanes + 2 * rx + q) * m_run.samples
                          : m_scratch.data();
    }
  }
}

void CRadarDataFilter_OnyxIV::PlaceRangeFFT(const unsigned char* data, int bytes, int r, int g) {
  if (g >= m_run.chirps) {
    if (m_log[kLogChirp].Allow()) DbgOutputA(2, "Invalid Chirp Index=%d, >= %d\r\n", g, m_run.chirps);
    return;
  }
  const int S = m_run.samples;
  int16_t* out[2 * kEntryChannels];
  int16_t* bg[2 * kEntryChannels];
  EntryLanes(r, static_cast<size_t>(g) * S, out, bg);
  int bad = 0;
  // The division leaves out an incomplete entry at the end.
  const int entries = bytes / kEntryBytes;
  const int invalid =
      m_run.bgEnable ? PlaceRangeEntries<true>(data, entries, m_rangeStart, S, out, bg, m_run.bgCount, &bad)
                     : PlaceRangeEntries<false>(data, entries, m_rangeStart, S, out, bg, m_run.bgCount, &bad);
  if (invalid) {
    // The gated message shows the first bad position; the one after it gives the number of entries
    // left out.
    if (m_log[kLogRange].Allow()) DbgOutputA(2, "Invalid Range Index=%d, >= %d\r\n", bad, S);
    DbgOutputA(2, "Chirp %d: Invalid Data Count=%d\r\n", g, invalid);
  }
}

// Writes a whole map from one packet, where entries carry their own row and column. EntryLanes is
// called with offset 0 for that reason, and the background pointers it also fills are not used.
void CRadarDataFilter_OnyxIV::PlaceRangeDoppler(const unsigned char* data, int bytes, int r) {
  const int S = m_run.samples;
  int16_t* out[2 * kEntryChannels];
  int16_t* bg[2 * kEntryChannels];
  EntryLanes(r, 0, out, bg);
  int invalid = 0;
  const int entries = bytes / kEntryBytes;
  for (int e = 0; e < entries; ++e, data += kEntryBytes) {
    // Rows and columns wrap like range indexes do, so a position before the start becomes a large
    // number and fails the upper bound.
    const uint16_t v = static_cast<uint16_t>(RadarPacket_Be16(data + 12) - m_mapRowStart);
    const uint16_t p = static_cast<uint16_t>(RadarPacket_Be16(data + 14) - m_mapColStart);
    const bool badVelocity = v >= m_run.chirps;
    const bool badRange = p >= S;
    if (badVelocity && m_log[kLogChirp].Allow())
      DbgOutputA(2, "Invalid Velocity Index=%d, >= %d\r\n", v, m_run.chirps);
    if (badRange && m_log[kLogRange].Allow()) DbgOutputA(2, "Invalid Range Index=%d, >= %d\r\n", p, S);
    // An entry with both positions out of range is logged for each of them but counted once.
    if (badVelocity || badRange) {
      ++invalid;
      continue;
    }
    const size_t cell = static_cast<size_t>(v) * S + p;
    for (int lane = 0; lane < 2 * kEntryChannels; ++lane)
      out[lane][cell] = static_cast<int16_t>(RadarPacket_Be16(data + 2 * lane));
  }
  if (invalid) DbgOutputA(2, "2DFFT: Invalid Data Count=%d\r\n", invalid);
}

int CRadarDataFilter_OnyxIV::EmitFrame() {
  const int first = m_complete[0];
  // Sends a frame only when the rows were completed for the same frame number. Rows at 7 and 8
  // wait until the first reaches 8 as well; a row that is still open holds -1.
  if (first == -1) return 0;
  for (int c : m_complete)
    if (c != first) return 0;
  // Reopens the rows first, so the same maps cannot be sent again at the next call.
  std::fill(m_complete.begin(), m_complete.end(), -1);
  ++m_frameCounter;
  // When this call returns true the maps are neither handed over nor queued, but the frame has
  // been counted and 1 is still returned.
  if (NotifyFrameDataParseReady(m_frameCounter)) return 1;

  CDataFollowBufferList frame;
  RadarDataFilter_HandOverFrame(&m_ready, m_run.txCount, m_run.lanes, m_run.frameValues * 2, MS_GetTime(),
                                m_frameCounter, &frame);
  QueueFrame(m_frameCounter, &frame);
  frame.Clear();
  return 1;
}
