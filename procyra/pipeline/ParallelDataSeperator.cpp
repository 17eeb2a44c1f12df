#include "procyra/pipeline/ParallelDataSeperator.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"
#include "procyra/dsp/SimdHelpers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t kTooLargeLogIntervalMs = 1000;

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Makes room for extra more bytes after the used ones, growing by doubling
// so that appending stays linear. Returns the write position or null.
unsigned char* GrowUsed(CBaseBuffer* buffer, int extra) {
  int used = buffer->GetAvailSize();
  int64_t need = int64_t{used} + extra;
  if (need > INT32_MAX) return nullptr;
  if (need > buffer->GetBufferSize()) {
    int64_t grown = std::max<int64_t>(need, int64_t{buffer->GetBufferSize()} * 2);
    if (grown > INT32_MAX) grown = need;
    if (!buffer->SetBufferSize(static_cast<int>(grown))) return nullptr;
  }
  buffer->SetAvailSize(static_cast<int>(need));
  return buffer->GetBuffer() + used;
}

}  // namespace

void ParallelData_RemoveFront(CBaseBuffer* buffer, int n) {
  if (!buffer || n <= 0) return;
  int used = buffer->GetAvailSize();
  if (n >= used) {
    buffer->SetAvailSize(0);
    return;
  }
  std::memmove(buffer->GetBuffer(), buffer->GetBuffer() + n, static_cast<size_t>(used - n));
  buffer->SetAvailSize(used - n);
}

// ------------------------------------------------------------ one stream

CParalleChannelData::CParalleChannelData(int lanes, int unitBytes)
    : m_lanes(Clamp(lanes, 0, PARALLEL_MAX_LANES)),
      m_unit(unitBytes == 1 || unitBytes == 2 || unitBytes == 4 ? unitBytes : 4),
      m_write(static_cast<size_t>(m_lanes), nullptr) {
  for (int i = 0; i < m_lanes; ++i) m_caches.AddData(new CBaseBuffer);
}

CParalleChannelData::~CParalleChannelData() {
  for (int i = 0; i < m_caches.GetCount(); ++i) delete static_cast<CBaseBuffer*>(m_caches.GetAt(i));
  m_caches.DeleteAll();
}

CBaseBuffer* CParalleChannelData::GetLaneCache(int lane) const {
  return static_cast<CBaseBuffer*>(m_caches.GetAt(lane));
}

void CParalleChannelData::Append(const unsigned char* data, int length) {
  if (!data || length <= 0 || m_lanes == 0) return;
  if (m_lanes == 1) {
    if (GetLaneCache(0)->AppendBuffer(data, length)) m_laneBytes += length;
    return;
  }
  if (!m_staging.AppendBuffer(data, length)) return;
  const int groupBytes = m_lanes * m_unit;
  const int groups = m_staging.GetAvailSize() / groupBytes;
  if (groups == 0) return;
  for (int i = 0; i < m_lanes; ++i) {
    m_write[static_cast<size_t>(i)] = GrowUsed(GetLaneCache(i), groups * m_unit);
    if (!m_write[static_cast<size_t>(i)]) {
      // Out of memory: the staged bytes cannot be placed; drop them whole
      // rather than split a group unevenly.
      for (int j = 0; j < i; ++j) GetLaneCache(j)->SetAvailSize(GetLaneCache(j)->GetAvailSize() - groups * m_unit);
      m_staging.SetAvailSize(0);
      return;
    }
  }
  Split(m_staging.GetBuffer(), groups);
  ParallelData_RemoveFront(&m_staging, groups * groupBytes);
  m_laneBytes += int64_t{groups} * m_unit;
}

int64_t CParalleChannelData::StreamPosition(int lane, int offset) const {
  const CBaseBuffer* cache = GetLaneCache(lane);
  return cache ? StreamPosition(lane, cache, offset) : -1;
}

void CParalleChannelData::Split(const unsigned char* src, int groups) {
  unsigned char** w = m_write.data();
  if (sse_avx2support()) {
    switch (m_unit * 100 + m_lanes) {
      case 102: sse_unpack_2b(src, w[0], w[1], groups); return;
      case 104: sse_unpack_4b(src, w[0], w[1], w[2], w[3], groups); return;
      case 202: sse_unpack_2w(src, w[0], w[1], groups); return;
      case 204: sse_unpack_4w(src, w[0], w[1], w[2], w[3], groups); return;
      case 402: sse_unpack_2i(src, w[0], w[1], groups); return;
      case 404: sse_unpack_4i(src, w[0], w[1], w[2], w[3], groups); return;
      case 408: sse_unpack_8i(src, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], groups); return;
      default: break;
    }
  }
  const int unit = m_unit;
  const int lanes = m_lanes;
  for (int k = 0; k < groups; ++k) {
    const unsigned char* group = src + static_cast<size_t>(k) * lanes * unit;
    for (int i = 0; i < lanes; ++i) std::memcpy(w[i] + static_cast<size_t>(k) * unit, group + i * unit, unit);
  }
}

// -------------------------------------------------------------- separator

CParallelDataSeperator::CParallelDataSeperator() = default;

CParallelDataSeperator::~CParallelDataSeperator() { Release(); }

void CParallelDataSeperator::Release() {
  for (auto& port : m_ports) {
    for (int i = 0; i < port.GetCount(); ++i) delete static_cast<CParalleChannelData*>(port.GetAt(i));
    port.DeleteAll();
  }
  m_portCount = 0;
  std::fill(std::begin(m_channels), std::end(m_channels), 0);
}

void CParallelDataSeperator::SetupChannels(int portCount, const int channelsPerPort[PARALLEL_MAX_PORTS],
                                           int lanes[PARALLEL_MAX_PORTS][PARALLEL_MAX_LANES], int unitBytes,
                                           int cacheLimit) {
  Release();
  m_portCount = Clamp(portCount, 0, PARALLEL_MAX_PORTS);
  for (int p = 0; p < m_portCount; ++p) {
    m_channels[p] = channelsPerPort ? Clamp(channelsPerPort[p], 0, PARALLEL_MAX_CHANNELS) : 0;
    for (int c = 0; c < m_channels[p]; ++c) {
      int n = 0;
      if (lanes) {
        lanes[p][c] = Clamp(lanes[p][c], 0, PARALLEL_MAX_LANES);
        n = lanes[p][c];
      }
      m_ports[p].AddData(new CParalleChannelData(n, unitBytes));
    }
  }
  m_cacheLimit = cacheLimit;
  m_logTick = 0;
  m_logged = false;
}

int CParallelDataSeperator::GetChannelCount(int port) const {
  return port >= 0 && port < m_portCount ? m_channels[port] : 0;
}

CParalleChannelData* CParallelDataSeperator::GetChannel(int port, int channel) const {
  if (port < 0 || port >= m_portCount) return nullptr;
  return static_cast<CParalleChannelData*>(m_ports[port].GetAt(channel));
}

CParalleChannelData* CParallelDataSeperator::Route(int itemChannel) const {
  unsigned c = static_cast<unsigned>(itemChannel);
  // A whole source block (channel -1 read unsigned) goes where channel 0
  // goes: to the first port that has channels, as a port without any (a
  // chip with no enabled receive channel) would lose the whole stream.
  if (c > 254) c = 0;
  unsigned before = 0;
  for (int p = 0; p < m_portCount; ++p) {
    if (m_channels[p] == 0) continue;
    if (c < before + static_cast<unsigned>(m_channels[p])) return GetChannel(p, static_cast<int>(c - before));
    before += static_cast<unsigned>(m_channels[p]);
  }
  return nullptr;
}

int CParallelDataSeperator::SeparateData(const tagDATA_FOLLOW_BUFFER* item, int consumed[PARALLEL_MAX_COUNTERS],
                                         IParalleDataChannelDataCallback* callback) {
  if (!callback || !consumed) return 0;
  // A null item (the end-of-batch flush) brings nothing but still runs the
  // passes: a packet completed by the last bytes of a stream must not wait
  // for bytes that never come.
  if (item)
    if (CParalleChannelData* stream = Route(item->channel))
      stream->Append(DataFollowBuffer_GetData(item), DataFollowBuffer_GetSize(item));

  std::fill(consumed, consumed + PARALLEL_MAX_COUNTERS, 0);
  const int ordered = SeparateInStreamOrder(consumed, callback);
  if (ordered >= 0) return ordered;
  int frames = 0;
  for (;;) {
    bool progress = false;
    int index = 0;
    for (int p = 0; p < m_portCount; ++p)
      for (int c = 0; c < m_channels[p]; ++c) {
        CParalleChannelData* stream = GetChannel(p, c);
        const int lanes = stream ? stream->GetLaneCount() : 1;
        for (int l = 0; l < lanes; ++l, ++index) {
          if (index >= PARALLEL_MAX_COUNTERS) continue;
          CBaseBuffer* cache = stream ? stream->GetLaneCache(l) : nullptr;
          if (callback->OnChannelData(p, c, l, index, &consumed[index], cache, 0)) progress = true;
        }
      }
    if (callback->OnChannelDataEnd(0)) ++frames;
    if (!progress) return frames;
  }
}

int CParallelDataSeperator::SeparateInStreamOrder(int consumed[PARALLEL_MAX_COUNTERS],
                                                  IParalleDataChannelDataCallback* callback) {
  if (m_portCount != 1 || m_channels[0] != 1) return -1;
  CParalleChannelData* stream = GetChannel(0, 0);
  if (!stream || stream->GetLaneCount() < 2) return -1;
  const int lanes = stream->GetLaneCount();
  // Per lane: where the byte that decides its next packet lies in the
  // stream, negative while it has none.
  int64_t next[PARALLEL_MAX_LANES];
  CBaseBuffer* caches[PARALLEL_MAX_LANES];
  for (int l = 0; l < lanes; ++l) caches[l] = stream->GetLaneCache(l);
  auto find = [&](int l) -> int64_t {
    const int at = callback->FindChannelPacket(0, 0, l, l, &consumed[l], caches[l]);
    return at < 0 ? at : stream->StreamPosition(l, caches[l], at);
  };
  for (int l = 0; l < lanes; ++l) {
    next[l] = find(l);
    if (next[l] == PARALLEL_FIND_UNSUPPORTED) return -1;
  }
  // A pass takes the packets that end in one group of the stream: those
  // the lanes carried side by side.
  const int64_t groupBytes = int64_t{lanes} * stream->GetUnitBytes();
  int64_t passEnd = -1;  // where the group of the pass ends, -1: nothing taken since the last pass ended
  bool took = false;
  int frames = 0;
  for (;;) {
    // A lane without a packet (negative) reads as beyond every one.
    int first = -1;
    uint64_t least = UINT64_MAX;
    for (int l = 0; l < lanes; ++l)
      if (static_cast<uint64_t>(next[l]) < least) {
        least = static_cast<uint64_t>(next[l]);
        first = l;
      }
    // Packets are taken in stream order, so a later group starts at or after passEnd.
    if (passEnd >= 0 && (first < 0 || next[first] >= passEnd)) {
      if (callback->OnChannelDataEnd(0)) ++frames;
      passEnd = -1;
    }
    if (first < 0) break;
    const int before = consumed[first];
    callback->OnChannelData(0, 0, first, first, &consumed[first], caches[first], 0);
    took = true;
    if (passEnd < 0) passEnd = (next[first] / groupBytes + 1) * groupBytes;
    // A parser that took nothing there would be asked forever.
    next[first] = consumed[first] > before ? find(first) : -1;
  }
  if (!took && callback->OnChannelDataEnd(0)) ++frames;
  return frames;
}

void CParallelDataSeperator::TrimCache(const int consumed[PARALLEL_MAX_COUNTERS]) {
  int index = 0;
  for (int p = 0; p < m_portCount; ++p)
    for (int c = 0; c < m_channels[p]; ++c) {
      CParalleChannelData* stream = GetChannel(p, c);
      const int lanes = stream ? stream->GetLaneCount() : 1;
      for (int l = 0; l < lanes; ++l, ++index) {
        CBaseBuffer* cache = stream ? stream->GetLaneCache(l) : nullptr;
        if (!cache) continue;
        if (consumed && index < PARALLEL_MAX_COUNTERS) ParallelData_RemoveFront(cache, consumed[index]);
        if (cache->GetAvailSize() <= m_cacheLimit) continue;
        uint32_t now = MS_GetTime();
        if (!m_logged || now - m_logTick > kTooLargeLogIntervalMs) {
          DbgOutputA(2, "Cache Buffer[Channel:%d, Parallel:%d] Size too large %ld\r\n", c, l,
                     static_cast<long>(cache->GetAvailSize()));
          m_logTick = now;
          m_logged = true;
        }
        cache->SetAvailSize(0);
      }
    }
}
