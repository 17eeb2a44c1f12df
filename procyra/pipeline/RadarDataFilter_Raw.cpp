/*
 * Cuts a stream of raw ADC bytes into chirp blocks and gathers their samples into frames of one
 * row per transmitter and lane. The shared base reads the run configuration at start, caches
 * incoming bytes and hands the cache to the derived class's Scan, which finds block markers and
 * calls PlaceBlock. PlaceBlock works out where each lane's words lie, StoreLanes copies them into
 * the frame array, and NextAfterBlock sends the frame on after its last chirp. One scanner reads
 * the chirp index from the block head, the other counts chirps from a frame marker. Nothing is
 * parsed unless OnStart accepted the configuration.
 */
#include "procyra/pipeline/RadarDataFilter_Raw.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"
#include "procyra/parameter/RadarChipTraits.h"
#include "procyra/pipeline/ParallelDataSeperator.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>

static_assert(std::endian::native == std::endian::little, "frame payloads are written in host order");

namespace {

constexpr unsigned char kRawMarker[16] = {0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F,
                                          0x01, 0x80, 0x01, 0x80, 0x01, 0x80, 0x01, 0x80};
// Samples start after these 40 bytes, and the chirp index is the little-endian 16-bit word at byte
// 32 of them.
constexpr int kRawHeadBytes = 40;
constexpr int kRawChirpIndexAt = 32;
constexpr unsigned char kFrameMarker[4] = {0xFF, 0x7F, 0xFF, 0x7F};
constexpr unsigned char kChirpMarker[4] = {0x00, 0x80, 0x00, 0x80};
constexpr int kOnyxVHeadBytes = 4;
// The cache is reserved for one chirp stride, but not beyond this.
constexpr int kMaxCacheReserve = 1 << 22;

// ADC samples per microsecond of a chip: the chip samples on its timing clock.
double SamplesPerMicrosecond(int chip) { return RadarChipTraits(chip).timingClockMHz; }

// Lanes one chirp block can fill: an I and a Q lane per receive channel.
constexpr int kMaxSources = 2 * RADAR_MAX_CHIP_COUNT * RADAR_MAX_CHANNEL_COUNT;

// Stores times sample times, step bytes apart from at on, sample time by
// sample time (the block is read in order): for each of count lanes the
// little-endian word at its offset, made a kKind value (0 as read, 1 with
// bit 11 setting bits 12 to 15, 2 the Onyx V 12-bit value), less the
// running background with kBg, at out[i][n].
template <int kKind, bool kBg>
void StoreSampleTimes(int16_t* const* out, int16_t* const* bg, const int* offset, int count, int times,
                      const unsigned char* at, size_t step, int bgCount) {
  for (int n = 0; n < times; ++n, at += step)
    for (int i = 0; i < count; ++i) {
      const uint16_t raw = RadarPacket_Le16(at + offset[i]);
      int16_t v;
      // The kind is fixed at compile time, so the loop over samples does not branch on it. In the
      // last form bits 12 to 15 of the input are ignored: 0x0801 has bit 11 set and becomes
      // 0xF801, or -2047, while 0xF123 has it clear and becomes 0x0123, or 291.
      if constexpr (kKind == 0)
        v = static_cast<int16_t>(raw);
      else if constexpr (kKind == 1)
        v = RadarDataFilter_SignExtend12(raw);
      else
        v = static_cast<int16_t>((raw & 0x800) ? (raw | 0xF000) : (raw & 0x7FF));
      if constexpr (kBg) v = RadarDataFilter_RemoveBackground(&bg[i][n], v, bgCount);
      out[i][n] = v;
    }
}

// A stride for the refusal line (NaN and infinities as 0 and the limits).
long long StrideValue(double v) {
  // Converting NaN or an out-of-range double to an integer is undefined, hence this test and the
  // clamp. The upper limit is 9.2e18 because LLONG_MAX rounds up to 2^63 as a double, which no
  // longer fits.
  if (std::isnan(v)) return 0;
  return static_cast<long long>(std::clamp(v, static_cast<double>(LLONG_MIN), 9.2e18));
}

}  // namespace

// ------------------------------------------------------------------ shared

CRadarRawDataFilter::~CRadarRawDataFilter() { ReleaseRunState(); }

int CRadarRawDataFilter::IsProcessing() { return m_busy.load(); }

// Runs at start, at stop and on destruction. Clearing m_runnable makes ProcessData return at once,
// so the emptied arrays are not written to. The byte cache is left alone here; OnStart empties it.
void CRadarRawDataFilter::ReleaseRunState() {
  m_frame.clear();
  m_frame.shrink_to_fit();
  m_background.clear();
  m_background.shrink_to_fit();
  m_rank.clear();
  m_label.clear();
  m_runnable = false;
}

void CRadarRawDataFilter::OnStop() { ReleaseRunState(); }

// The order matters: m_run must be filled first because all later steps read it, and
// m_streamChannels must be counted before ReadLayout, which may size a block by it. The first
// refused field ends the run configuration with false.
bool CRadarRawDataFilter::ReadRunConfig(const tagRADARPARAMETER& p) {
  const char* name = GetName();
  // The frame arrays, and as many background arrays when removal is on.
  if (!RadarDataFilter_ReadRun(name, p, p.BGREMOVE.BGAccRemoveEnable ? 2 : 1, &m_run)) return false;
  const tagRADAR_WAVE_INFO& w0 = p.MULTI_WAVE_INFO.WaveInfo[0];
  if (w0.RawSampleSize < 1) return RadarDataFilter_RefuseRunConfig(name, "RawSampleSize", w0.RawSampleSize);
  // The copy length is bounded by both the block and the row. With 300 raw samples and rows of
  // 256, 256 are copied; with 200, the last 56 values of each chirp stay zero.
  m_placed = std::min(w0.RawSampleSize, m_run.samples);

  // A receive channel's values sit at its rank among the channels in the stream.
  m_rank.assign(static_cast<size_t>(m_run.rxTotal), -1);
  // Each call takes the count so far and returns the new one, so ranks run on from chip to chip. A
  // rank of -1 means the channel has no place in the stream, and PlaceBlock passes over it.
  m_streamChannels = 0;
  for (int chip = 0; chip < m_run.chipCount; ++chip)
    m_streamChannels = RadarDataFilter_StreamRanks(p, chip, m_run.rxPerChip, m_streamChannels,
                                                   &m_rank[static_cast<size_t>(chip * m_run.rxPerChip)]);

  tagRAW_LAYOUT layout;
  if (!ReadLayout(p, &layout)) return false;
  // A block spans rate x RawSampleSize + offset sample times, so with a rate of at least 1 and an
  // offset of at least 0 the last read, at offset + (m_placed - 1) x rate, stays inside it. The
  // length is held in 64 bits until it is known to fit an int.
  if (layout.rate < 1) return RadarDataFilter_RefuseRunConfig(name, "RawSampleRate", layout.rate);
  if (layout.offset < 0) return RadarDataFilter_RefuseRunConfig(name, "RawSampleOffset", layout.offset);
  if (layout.blockLength > INT_MAX) return RadarDataFilter_RefuseRunConfig(name, "RawSampleSize", w0.RawSampleSize);
  m_rate = layout.rate;
  m_offset = layout.offset;
  m_blockLength = static_cast<int>(layout.blockLength);

  // The expected distance between chirp blocks, from the chirp timing.
  const double T = w0.ChirpStartTimeUS + w0.ChirpUpTimeUS + w0.ChirpDownTimeUS + w0.ChirpStopTimeUS;
  // T is the time from one chirp to the next within a frame; Tf adds the frame's extra times,
  // which gives the longest distance between two blocks.
  const double Tf = T + w0.FramePreTimeUS + w0.FrameNOPTimeUS;
  const double K = SamplesPerMicrosecond(m_run.chipType);
  double A = T * K;
  double B = Tf * K;
  if (layout.strideDividesByRate) {
    // RawSampleRate is tested again because a layout may set its own rate to 1 without looking at
    // this field, and a zero would be divided by below.
    if (w0.RawSampleRate < 1) return RadarDataFilter_RefuseRunConfig(name, "RawSampleRate", w0.RawSampleRate);
    A /= w0.RawSampleRate;
    B /= w0.RawSampleRate;
  }
  // The bounds leave a tenth of a chirp on either side. With A = 1000, B = 1500 and 16 bytes per
  // sample time, lower is 900 x 16 = 14400 and upper is 1600 x 16 = 25600.
  const double lower = (A - 0.1 * A) * layout.bytesPerSampleTime;
  const double upper = (B + 0.1 * A) * layout.bytesPerSampleTime;
  // A stride below one byte would parse the same block for ever.
  if (!(lower >= 1) || !(lower <= INT_MAX)) return RadarDataFilter_RefuseRunConfig(name, "chirp stride", StrideValue(lower));
  // The negated comparison also refuses NaN, for which a plain upper > INT_MAX would be false.
  if (!(upper <= INT_MAX)) return RadarDataFilter_RefuseRunConfig(name, "chirp stride", StrideValue(upper));
  m_lowerStride = static_cast<int>(lower);
  m_upperStride = static_cast<int>(upper);

  // Items carry the remapped receive channel; a channel remapped beyond
  // the receive channels has no lane to go to.
  m_label.assign(static_cast<size_t>(m_run.lanes), -1);
  for (int rx = 0; rx < m_run.rxTotal; ++rx) {
    // Samples are stored under the original channel and only the label sent with them changes.
    // With channel 0 remapped to 3, lanes 0 and 1 go out as 6 and 7. Lanes whose label stays -1
    // are not sent.
    const int to = m_run.RemapRx(rx);
    if (to < 0) {
      DbgOutputA(3, "%s: RemapRxIndex[%d] = %d is beyond %d receive channels, its lanes are left out\r\n", name, rx,
                 m_run.remap[rx], m_run.rxTotal);
      continue;
    }
    m_label[static_cast<size_t>(2 * rx)] = 2 * to;
    m_label[static_cast<size_t>(2 * rx + 1)] = 2 * to + 1;
  }
  return true;
}

void CRadarRawDataFilter::OnStart() {
  ReleaseRunState();
  m_log.Reset();
  m_cache.SetAvailSize(0);
  m_busy = 0;
  m_lastChirp = -1;
  m_synced = false;
  m_skip = 0;
  m_frameCounter = 0;
  m_bytesConsumed = 0;
  // A refused configuration returns with m_runnable still false from ReleaseRunState, so incoming
  // data is ignored until a later start succeeds.
  if (!ReadRunConfig(*GetParameterRecord())) return;
  const size_t values = static_cast<size_t>(m_run.txCount) * m_run.lanes * m_run.frameValues;
  m_frame.assign(values, 0);
  if (m_run.bgEnable) m_background.assign(values, 0);
  // The cache buffer is never made smaller, and the reserve asked for here stops at 4194304 bytes
  // however long the stride is.
  m_cache.SetBufferSize(std::max(m_cache.GetBufferSize(), std::min(m_upperStride, kMaxCacheReserve)));
  m_runnable = true;
}

void CRadarRawDataFilter::ProcessData(tagDATA_FOLLOW_BUFFER* item, int) {
  if (!m_runnable) return;
  m_busy = 1;
  if (DataFollowBuffer_GetSize(item) > 0 &&
      !m_cache.AppendBuffer(DataFollowBuffer_GetData(item), DataFollowBuffer_GetSize(item)) && AllowLog())
    DbgOutputA(2, "%s: cache cannot take %d more bytes, block dropped\r\n", GetName(), DataFollowBuffer_GetSize(item));
  const unsigned char* buf = m_cache.GetBuffer();
  const int end = m_cache.GetAvailSize();
  // Pays off a skip that ran past the end of earlier data. With 100 bytes still to skip and 60 in
  // the cache, all 60 are consumed, 40 remain owed and no scan takes place.
  int p = static_cast<int>(std::min<int64_t>(m_skip, end));
  m_skip -= p;
  int frames = 0;
  if (m_skip == 0) Scan(buf, end, &p, &frames);
  m_busy = 0;
  if (p > 0) {
    const int consumed = std::min(p, end);
    // The listener gets a pointer into the cache, so it must be called before the bytes are
    // removed. Bytes from p on stay cached and are scanned again with the next delivery.
    NotifyRawDataParseResult(buf, consumed, frames);
    ParallelData_RemoveFront(&m_cache, consumed);
    m_bytesConsumed += static_cast<uint64_t>(consumed);
  }
}

// Moves on by a distance that may reach past the cached data. With p = 80, end = 100 and 50 bytes
// to pass, p becomes 100, m_skip keeps the other 30 and false ends the scan. Reaching end exactly
// also returns false, with nothing owed.
bool CRadarRawDataFilter::PassOver(int64_t bytes, int end, int* p) {
  if (bytes >= end - *p) {
    // Must be computed before p is moved to end, since it needs the old position.
    m_skip = *p + bytes - end;
    *p = end;
    return false;
  }
  *p += static_cast<int>(bytes);
  return true;
}

// Returns true only if scanning can go on with a whole block's worth of bytes. A frame that is not
// taken ends the scan before the skip.
bool CRadarRawDataFilter::NextAfterBlock(bool completesFrame, int end, int* p, int* frames) {
  if (completesFrame && !CompleteFrame(frames)) return false;
  // A block that ends exactly at end is whole: parsed now, not after the next delivery.
  return SkipBlock(end, p) && *p <= end - m_blockLength;
}

void CRadarRawDataFilter::StoreLanes(int r, int pos, const tagLANE_SOURCE* sources, int count,
                                     const unsigned char* at, size_t step, ValueKind kind) {
  int16_t* out[kMaxSources];
  int16_t* bg[kMaxSources];
  int offset[kMaxSources];
  count = std::min(count, kMaxSources);
  for (int i = 0; i < count; ++i) {
    // Frame and background arrays share one layout: rows of lanes of frameValues. With 8 lanes of
    // 1024 values, row 1, lane 2 and position 256 give (8 + 2) x 1024 + 256 = 10496.
    const size_t first = static_cast<size_t>(r * m_run.lanes + sources[i].lane) * m_run.frameValues + pos;
    out[i] = m_frame.data() + first;
    bg[i] = m_run.bgEnable ? m_background.data() + first : nullptr;
    offset[i] = sources[i].byteOffset;
  }
  // Turns the run-time kind and background switch into template arguments once per block.
  // StoreSampleTimes compares the kind with literal numbers, so the ValueKind enumerators must
  // keep matching them.
  auto store = [&](auto kindTag, auto bgTag) {
    StoreSampleTimes<decltype(kindTag)::value, decltype(bgTag)::value>(out, bg, offset, count, m_placed, at, step,
                                                                       m_run.bgCount);
  };
  const auto withBg = [&](auto kindTag) {
    m_run.bgEnable ? store(kindTag, std::true_type{}) : store(kindTag, std::false_type{});
  };
  switch (kind) {
    case kAsRead: withBg(std::integral_constant<int, kAsRead>{}); break;
    case kSign: withBg(std::integral_constant<int, kSign>{}); break;
    case kOnyxV: withBg(std::integral_constant<int, kOnyxV>{}); break;
  }
}

// The first frame is number 1. The frame array is not cleared between frames: both scanners get
// here only after chirps 0 to the last have been placed in order, so each of those chirps has
// overwritten its old samples.
bool CRadarRawDataFilter::CompleteFrame(int* frames) {
  ++*frames;
  ++m_frameCounter;
  // A nonzero answer means the listener has dealt with the frame: no items are built and the scan
  // carries on.
  if (NotifyFrameDataParseReady(m_frameCounter)) return true;
  // Taken once so that all items of a frame carry the same time.
  const uint64_t now = MS_GetTime();
  CDataFollowBufferList frame;
  for (int r = 0; r < m_run.txCount; ++r)
    for (int lane = 0; lane < m_run.lanes; ++lane) {
      const int label = m_label[static_cast<size_t>(lane)];
      if (label < 0) continue;
      tagDATA_FOLLOW_BUFFER* item =
          DataFollowBuffer_Create(m_frameCounter, r, label, LaneValues(r, lane), m_run.frameValues * 2);
      item->time = now;
      frame.AddTail(item);
    }
  const bool taken = QueueFrame(m_frameCounter, &frame) != 0;
  frame.Clear();
  return taken;
}

// ------------------------------------------------------------------ raw

bool CRadarDataFilter_Raw::ReadLayout(const tagRADARPARAMETER& p, tagRAW_LAYOUT* layout) {
  const tagRADAR_WAVE_INFO& w0 = p.MULTI_WAVE_INFO.WaveInfo[0];
  const int chip = m_run.chipType;
  m_oneWord = RadarChip_SendsRawOneWord(chip);
  m_words = m_oneWord ? m_streamChannels : 2 * m_streamChannels;
  // No channel in the stream: blocks of no samples, a stride of 0.
  if (m_words == 0) return RadarDataFilter_RefuseRunConfig(GetName(), "RxChannelBit", 0);
  if (m_oneWord) {
    layout->rate = 1;
    layout->offset = 0;
  } else if (RadarChip_IsGarnetEDesign(chip)) {
    if (w0.RawSampleRate < 1) return RadarDataFilter_RefuseRunConfig(GetName(), "RawSampleRate", w0.RawSampleRate);
    layout->rate = 1;
    // Here the offset is converted to sample times of the stream by integer division, so an offset
    // of 10 at rate 4 becomes 2.
    layout->offset = w0.RawSampleOffset / w0.RawSampleRate;
  } else {
    layout->rate = w0.RawSampleRate;
    layout->offset = w0.RawSampleOffset;
  }
  layout->strideDividesByRate = m_oneWord || RadarChip_IsGarnetEDesign(chip);
  layout->bytesPerSampleTime = 2 * m_words;
  // With rate 2, 256 samples, offset 8 and 8 words this is (512 + 8) x 16 + 40 = 8360 bytes.
  // Starting from int64_t keeps the product from overflowing before the caller checks it.
  layout->blockLength =
      (int64_t{layout->rate} * w0.RawSampleSize + layout->offset) * m_words * 2 + kRawHeadBytes;
  return true;
}

void CRadarDataFilter_Raw::Scan(const unsigned char* buf, int end, int* pp, int* frames) {
  const int G = m_blockLength;
  const int chirps = m_run.chirps;
  const int level = 2;
  int p = *pp;
  while (p <= end - G) {
    // The next marker with a whole block behind it.
    int q = p;
    bool found = false;
    while (end - q >= static_cast<int>(sizeof kRawMarker)) {
      // Searching 15 bytes short of the end ensures that a hit has all 16 marker bytes in the
      // cache for the memcmp.
      const void* f = std::memchr(buf + q, kRawMarker[0], static_cast<size_t>(end - q - 15));
      if (!f) {
        // The last 15 bytes may be the start of a marker whose rest is yet to arrive, so they are
        // kept.
        q = end - 15;
        break;
      }
      q = static_cast<int>(static_cast<const unsigned char*>(f) - buf);
      if (std::memcmp(buf + q, kRawMarker, sizeof kRawMarker) == 0) {
        found = true;
        break;
      }
      ++q;
    }
    // Bytes before the marker are given up even when its block is incomplete; p then rests on the
    // marker until more data comes.
    p = std::max(p, q);
    if (!found || end - p < G) break;

    const int ci = RadarPacket_Le16(buf + p + kRawChirpIndexAt);
    // An index out of range skips the block and leaves m_lastChirp as it was, so the sequence can
    // continue with the next good block.
    if (ci >= chirps) {
      if (AllowLog()) DbgOutputA(level, "ChirpIndex(%d) >= nChirpsPerFrame(%d)\r\n", ci, chirps);
      if (!SkipBlock(end, &p)) break;
      continue;
    }
    // With 4 chirps, 0 is expected after 3. If 0, 1, 3 arrive, the 3 sets m_lastChirp to -1 and
    // the frame is not completed; blocks are still placed, but counting resumes only at the next
    // chirp 0.
    const int expected = m_lastChirp == -1 ? 0 : (m_lastChirp + 1) % chirps;
    if (ci == expected) {
      m_lastChirp = ci;
    } else {
      if (AllowLog()) {
        if (m_lastChirp == -1)
          DbgOutputA(level, "start index NOT match, index: %d\r\n", ci);
        else
          DbgOutputA(level, "ChirpIndex changed:%d -> %d\r\n", m_lastChirp + 1, ci);
      }
      // A chirp 0 out of sequence starts the next frame: a lost block costs its own frame only.
      m_lastChirp = ci == 0 ? 0 : -1;
    }
    PlaceBlock(buf + p, ci);
    if (!NextAfterBlock(m_lastChirp == chirps - 1, end, &p, frames)) break;
  }
  *pp = p;
}

void CRadarDataFilter_Raw::PlaceBlock(const unsigned char* block, int chirp) {
  tagLANE_SOURCE sources[kMaxSources];
  int count = 0;
  for (int lane = 0; lane < m_run.lanes && count < kMaxSources; ++lane) {
    const int rx = lane / 2;
    if ((m_oneWord && (lane & 1)) || !m_run.IsRxEnabled(rx)) continue;
    const int rank = m_rank[static_cast<size_t>(rx)];
    if (rank < 0) continue;
    sources[count++] = {lane, 2 * (m_oneWord ? rank : 2 * rank + (lane & 1))};
  }
  const size_t bytesPerTime = static_cast<size_t>(m_words) * 2;
  // Chirps take the transmitters in turn. With 2 transmitters and 256 samples, chirp 5 goes to row
  // 1 at position 2 x 256 = 512.
  StoreLanes(chirp % m_run.txCount, chirp / m_run.txCount * m_run.samples, sources, count,
             block + kRawHeadBytes + m_offset * bytesPerTime, m_rate * bytesPerTime, m_oneWord ? kSign : kAsRead);
}

// ------------------------------------------------------------------ Onyx V raw

bool CRadarDataFilter_OnyxV_Raw::ReadLayout(const tagRADARPARAMETER& p, tagRAW_LAYOUT* layout) {
  const tagRADAR_WAVE_INFO& w0 = p.MULTI_WAVE_INFO.WaveInfo[0];
  layout->rate = w0.RawSampleRate;
  layout->offset = w0.RawSampleOffset;
  layout->strideDividesByRate = true;
  // The lane count serves as a byte count: a channel has two lanes but sends one two-byte word per
  // sample time.
  layout->bytesPerSampleTime = m_run.lanes;
  layout->blockLength = (int64_t{layout->rate} * w0.RawSampleSize + layout->offset) * m_run.lanes + kOnyxVHeadBytes;
  return true;
}

void CRadarDataFilter_OnyxV_Raw::Scan(const unsigned char* buf, int end, int* pp, int* frames) {
  const int G = m_blockLength;
  const int chirps = m_run.chirps;
  int p = *pp;
  while (end - p >= 4) {
    const unsigned char* at = buf + p;
    if (std::memcmp(at, kFrameMarker, 4) == 0) {
      // Stays set until the next start. Before the first frame marker a chirp could not be
      // numbered, so such chirps are passed over unread.
      m_synced = true;
      m_lastChirp = -1;
      // Moving by two bytes lets a longer run of the same pattern match again, which only repeats
      // the reset.
      p += 2;
      continue;
    }
    if (std::memcmp(at, kChirpMarker, 4) != 0) {
      ++p;
      continue;
    }
    if (!m_synced) {
      if (!PassOver(int64_t{m_lowerStride} + 1, end, &p)) break;
      continue;
    }
    // The chirp marker is here but its block is not whole, so p stays on it for the next delivery.
    if (end - p < G) break;
    // Blocks carry no index that is read here, so a chirp's number is its count since the frame
    // marker. Chirps beyond the configured number are skipped until the next frame marker resets
    // the count.
    const int ci = m_lastChirp + 1;
    if (ci >= chirps) {
      if (AllowLog()) DbgOutputA(4, "ChirpIndex(%d) >= nChirpsPerFrame(%d)\r\n", ci, chirps);
      if (!SkipBlock(end, &p)) break;
      continue;
    }
    PlaceBlock(at, ci);
    m_lastChirp = ci;
    if (!NextAfterBlock(ci == chirps - 1, end, &p, frames)) break;
  }
  *pp = p;
}

void CRadarDataFilter_OnyxV_Raw::PlaceBlock(const unsigned char* block, int chirp) {
  tagLANE_SOURCE sources[kMaxSources];
  int count = 0;
  for (int rx = 0; rx < m_run.rxTotal && count < kMaxSources; ++rx) {
    const int rank = m_rank[static_cast<size_t>(rx)];
    // Only the even lane of a channel is filled, as there is one word per channel; the odd lanes
    // keep their zeros.
    if (rank >= 0 && m_run.IsRxEnabled(rx)) sources[count++] = {2 * rx, 2 * rank};
  }
  const size_t bytesPerTime = static_cast<size_t>(m_run.lanes);
  StoreLanes(chirp % m_run.txCount, chirp / m_run.groupSize * m_run.samples, sources, count,
             block + kOnyxVHeadBytes + m_offset * bytesPerTime, m_rate * bytesPerTime, kOnyxV);
}
