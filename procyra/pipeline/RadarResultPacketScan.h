// The packet scan shared by the on-board result filters (target lists,
// vital signs, presence, gestures).
//
// A result filter appends every block it receives to an accumulator and
// runs one pass over it per block and per end-of-batch flush. A pass walks
// the accumulator from its start: where no packet starts it moves one byte
// on; where a packet starts whose end has not arrived yet it stops and
// keeps the bytes from there; every whole packet is handed to the filter,
// counted, and offered to the parse-result listeners. A pass takes every
// whole packet it holds, so a backlog never builds up; a listener's skip
// answer only decides whether the packet is kept (sent downstream and
// paced). At the end of a pass the parse-result listeners get the bytes
// the pass consumed, and the accumulator keeps only the rest.
//
// Packets are read in place in the accumulator; the pointers handed to a
// handler are valid only during the call.
//
// Threads: Reset runs while the owning filter starts (never during a
// pass); Pass runs on the thread that pushes into the filter; IsPending
// may be read from any thread.
#pragma once

#include "commora/BaseBuffer.h"
#include "procyra/flow/DataFollowBuffer.h"

#include <atomic>
#include <cstdint>

class CRadarDataFilter;

// How packets of one format are recognised.
class IResultPacketFormat {
public:
  enum { kNoPacket = 0, kIncomplete = -1 };
  virtual ~IResultPacketFormat() = default;
  // The fewest bytes a packet of the format occupies: a pass tests a
  // position only while at least this many bytes remain from it.
  virtual int GetMinPacketSize() const = 0;
  // Looks at the bytes from a position (avail >= GetMinPacketSize()).
  // Returns the packet's length when a whole packet with correct framing
  // starts here, kNoPacket when none does, kIncomplete when a packet's
  // header starts here but its end lies beyond avail.
  virtual int MatchPacket(const unsigned char* at, int avail) const = 0;
};

// A packet framed by up to two header bytes at its start and up to two
// tail bytes at its end. Its length is fixed, or given by a function of
// its first GetMinPacketSize() bytes (0 or less: not a packet).
class CResultPacketLayout : public IResultPacketFormat {
public:
  using LengthFn = int (*)(const unsigned char* at);
  // header/tail: headerCount/tailCount bytes (0 to 2). length null: every
  // packet is minSize bytes long.
  CResultPacketLayout(const unsigned char* header, int headerCount, const unsigned char* tail, int tailCount,
                      int minSize, LengthFn length = nullptr);
  int GetMinPacketSize() const override { return m_minSize; }
  int MatchPacket(const unsigned char* at, int avail) const override;

private:
  unsigned char m_header[2] = {};
  int m_headerCount = 0;
  unsigned char m_tail[2] = {};
  int m_tailCount = 0;
  int m_minSize = 1;
  LengthFn m_length = nullptr;
};

// What a result filter does with the packets of a pass.
class IResultPacketHandler {
public:
  virtual ~IResultPacketHandler() = default;
  // A whole packet; frame is the number of packets counted before it
  // (0 for the first packet after a start).
  virtual void OnResultPacket(const unsigned char* packet, int length, uint64_t frame) = 0;
  // The packet no parse-result listener asked to skip; count is its number
  // from 1. Returns non-zero when the packet went downstream, which tells
  // the owner's replay pacing about it. The default sends nothing
  // downstream and returns 1 (the pacing is told once per packet).
  virtual int OnResultPacketKept(const unsigned char* packet, int length, uint64_t count);
};

class CResultPacketScan {
public:
  // owner: the filter whose parse-result listeners and pacing the scan
  // uses; not owned, must outlive the scan.
  explicit CResultPacketScan(CRadarDataFilter* owner) : m_owner(owner) {}
  CResultPacketScan(const CResultPacketScan&) = delete;
  CResultPacketScan& operator=(const CResultPacketScan&) = delete;

  // Per-run reset: frees the buffered bytes, count 0, not pending.
  void Reset();
  // One pass: appends item's bytes (null: the end-of-batch flush, only
  // what is buffered), then takes every whole packet. Returns the number
  // of packets taken in this pass.
  int Pass(const tagDATA_FOLLOW_BUFFER* item, const IResultPacketFormat& format, IResultPacketHandler& handler);

  // 1 while a pass runs. Between passes nothing that could be parsed is
  // left (what stays buffered waits for more bytes), so 0.
  int IsPending() const { return m_pending.load(); }
  // Packets counted since the last Reset.
  uint64_t GetPacketCount() const { return m_count; }
  // Bytes kept for the next pass.
  int GetBufferedSize() const { return m_buffer.GetAvailSize(); }

private:
  CRadarDataFilter* m_owner;
  CBaseBuffer m_buffer;            // bytes not consumed yet; used by the pushing thread only
  std::atomic<int> m_pending{0};   // 1 while a pass runs
  uint64_t m_count = 0;            // packets since Reset; pushing thread only
};
