// The channel separator of the chip data filters.
//
// A board may deliver several parallel streams: one per chip (port), per
// receive channel of a chip (channel) and, inside one stream, several
// lanes interleaved unit by unit (1-, 2- or 4-byte units). The separator
// keeps one byte cache per lane, routes every source item to its stream,
// splits interleaved lanes into their caches and then drives the filter's
// packet parser lane by lane in passes until no lane makes progress.
//
// Lanes are numbered in the order port, channel, lane; that running
// number is the index of the lane's consumed counter. Only the first
// PARALLEL_MAX_COUNTERS lanes are handed to the parser (the callers'
// counter arrays have that many entries); caches of further lanes only
// fill up to the cache limit and are then emptied.
//
// When the separator holds one interleaved stream and the parser can find
// a packet without taking it, the lanes' packets are taken one at a time
// in the order in which they end in the stream, and a pass takes those
// that end in one group (the packets the lanes carried side by side):
// lanes are split from whole groups only, so every lane cache ends at the
// same place of the stream, and a packet a lane cannot decide yet lies
// beyond every packet taken and every group whose pass ended. What the
// parser sees then depends on the bytes only, never on where the stream
// was cut. Otherwise every lane gets one call per pass, in lane order.
//
// Threads: SetupChannels runs while the owning filter starts (OnStart);
// SeparateData, TrimCache and every callback run on the one thread that
// pushes into the filter. There is no lock: the owner guarantees the two
// never overlap.
#pragma once

#include "commora/BaseBuffer.h"
#include "commora/PtrCtrl.h"
#include "procyra/flow/DataFollowBuffer.h"

#include <cstdint>
#include <vector>

constexpr int PARALLEL_MAX_PORTS = 4;
constexpr int PARALLEL_MAX_CHANNELS = 16;
constexpr int PARALLEL_MAX_LANES = 16;
constexpr int PARALLEL_MAX_COUNTERS = 64;

// What FindChannelPacket answers for a parser that takes its packets in passes.
constexpr int PARALLEL_FIND_UNSUPPORTED = -2;

// The packet parser a separator drives.
class IParalleDataChannelDataCallback {
public:
  virtual ~IParalleDataChannelDataCallback() = default;
  // Parses from one lane's cache starting at *consumed bytes and advances
  // *consumed by what it used. 1 asks to be called again in the next
  // pass, 0 when nothing more can be parsed now. cache is null for a
  // channel without a stream object. reserved is always 0.
  virtual int OnChannelData(int port, int channel, int lane, int index, int* consumed, CBaseBuffer* cache,
                            int reserved) = 0;
  // End of one pass over all lanes: 1 when a frame was completed.
  virtual int OnChannelDataEnd(int reserved) = 0;
  // Finds the next whole packet in one lane's cache from *consumed on
  // without taking it: moves *consumed past the bytes that start none and
  // returns the cache offset of the byte that decides the packet (its
  // last, when taking it needs no byte beyond it), -1 when the cache does
  // not decide one yet. OnChannelData from *consumed then takes exactly
  // that packet. Parsers that do not find packets get their lanes in passes.
  virtual int FindChannelPacket(int /*port*/, int /*channel*/, int /*lane*/, int /*index*/, int* /*consumed*/,
                                CBaseBuffer* /*cache*/) {
    return PARALLEL_FIND_UNSUPPORTED;
  }
};

// One stream: its lane caches and the interleaved bytes not yet split.
// Owns its caches.
class CParalleChannelData {
public:
  // lanes 0..16 (clamped), unitBytes 1, 2 or 4 (anything else is taken as 4).
  CParalleChannelData(int lanes, int unitBytes);
  virtual ~CParalleChannelData();
  CParalleChannelData(const CParalleChannelData&) = delete;
  CParalleChannelData& operator=(const CParalleChannelData&) = delete;

  // Appends stream bytes: with one lane straight to its cache, with more
  // lanes every complete group of (lanes x unit) bytes is split into the
  // caches and the rest stays staged for the next call. Nothing for null
  // or empty input or 0 lanes.
  void Append(const unsigned char* data, int length);

  int GetLaneCount() const { return m_lanes; }
  int GetUnitBytes() const { return m_unit; }
  // Null for a lane outside 0..lanes-1.
  CBaseBuffer* GetLaneCache(int lane) const;
  // Bytes waiting for a complete group.
  int GetStagedBytes() const { return m_staging.GetAvailSize(); }
  // Where byte `offset` of a lane's cache lies in the stream appended
  // since the stream was made (the caches keep the ends of their lanes).
  int64_t StreamPosition(int lane, int offset) const;
  // The same for a cache known to be the lane's.
  int64_t StreamPosition(int lane, const CBaseBuffer* cache, int offset) const {
    const int64_t at = m_laneBytes - cache->GetAvailSize() + offset;
    if (m_unit == 1) return at * m_lanes + lane;
    return (at / m_unit * m_lanes + lane) * m_unit + at % m_unit;
  }
  // Bytes split into each lane since the stream was made (every lane has
  // as many): a lane cache's byte k lies at GetLaneBytes() - cache size + k
  // of its lane.
  int64_t GetLaneBytes() const { return m_laneBytes; }

private:
  void Split(const unsigned char* staged, int groups);

  int m_lanes;                           // 0..16
  int m_unit;                            // 1, 2 or 4
  CPtrListCtrl m_caches;                 // CBaseBuffer*, one per lane, owned
  CBaseBuffer m_staging;                 // interleaved bytes not yet split
  std::vector<unsigned char*> m_write;   // scratch: lane write positions of one split
  int64_t m_laneBytes = 0;               // bytes split into each lane so far
};

class CParallelDataSeperator {
public:
  CParallelDataSeperator();
  virtual ~CParallelDataSeperator();
  CParallelDataSeperator(const CParallelDataSeperator&) = delete;
  CParallelDataSeperator& operator=(const CParallelDataSeperator&) = delete;

  // Releases every stream, then builds portCount ports (clamped to 0..4),
  // channelsPerPort[p] channels each (clamped to 0..16; the caller's array
  // is not changed) and lanes[p][c] lanes per channel (clamped to 0..16
  // and written back), each with an empty cache per lane. A null array
  // gives 0 channels or 0 lanes.
  void SetupChannels(int portCount, const int channelsPerPort[PARALLEL_MAX_PORTS],
                     int lanes[PARALLEL_MAX_PORTS][PARALLEL_MAX_LANES], int unitBytes, int cacheLimit);
  // Releases every stream (0 ports).
  void Release();

  // Routes item's bytes to its stream (a whole-stream item, channel -1,
  // to the first port that has channels), then runs parser passes until
  // no lane reports progress (or takes the packets in stream order, see
  // above); a null item only runs the passes over what the caches hold.
  // consumed (PARALLEL_MAX_COUNTERS entries) is zeroed first and
  // accumulates over the passes; caches are not shortened here. Returns
  // the number of passes that completed a frame; 0 at once for a null
  // callback.
  int SeparateData(const tagDATA_FOLLOW_BUFFER* item, int consumed[PARALLEL_MAX_COUNTERS],
                   IParalleDataChannelDataCallback* callback);
  // Removes what the parser consumed from the front of every cache, then
  // empties any cache still above the cache limit, logging (level 2) at
  // most once per 1000 ms.
  void TrimCache(const int consumed[PARALLEL_MAX_COUNTERS]);

  int GetPortCount() const { return m_portCount; }
  int GetChannelCount(int port) const;
  // The stream of a port and channel, null when there is none.
  CParalleChannelData* GetChannel(int port, int channel) const;
  int GetCacheLimit() const { return m_cacheLimit; }

private:
  // The stream an item's channel number selects, null when none.
  CParalleChannelData* Route(int itemChannel) const;
  // Takes the packets of the one interleaved stream in stream order (see
  // above); -1 when there is no such stream or the parser cannot find packets.
  int SeparateInStreamOrder(int consumed[PARALLEL_MAX_COUNTERS], IParalleDataChannelDataCallback* callback);

  int m_portCount = 0;                                // 0..4
  int m_channels[PARALLEL_MAX_PORTS] = {};            // 0..16 each
  CPtrListCtrl m_ports[PARALLEL_MAX_PORTS];           // CParalleChannelData*, owned
  int m_cacheLimit = 0;                               // bytes per lane cache
  uint32_t m_logTick = 0;                             // tick of the last "too large" line
  bool m_logged = false;                              // a "too large" line was written since set-up
};

// Removes n bytes from the front of a buffer (all when it holds fewer).
void ParallelData_RemoveFront(CBaseBuffer* buffer, int n);
