// The frame of the on-board result filters with fixed-size packets
// (vital signs, gestures, presence): the shared packet scan over the
// blocks the source pushes, and every kept packet queued downstream as a
// frame of its own.
//
// A kept packet (one no parse-result listener asked to skip) becomes one
// item: id = its number from 1 after each start, row 0, channel -1, a copy
// of its bytes, time = the tick when it is queued (or, for filters made
// with stampAtPassStart, the tick when the pass began). Queuing it tells
// the replay pacing, so a replay is paced per packet.
//
// Base is CRadarDataFilter or a layer derived from it. The derived filter
// implements OnResultPacket and, when it overrides OnStart, calls this
// OnStart first.
//
// Threads: as CResultPacketScan (OnStart while the pipeline starts,
// ProcessData on the thread that pushes into the filter).
#pragma once

#include "commora/BaseTime.h"
#include "procyra/pipeline/RadarDataFilter.h"
#include "procyra/pipeline/RadarResultPacketScan.h"

#include <cstdint>

template <class Base>
class CRadarResultFilter : public Base, protected IResultPacketHandler {
public:
  // 1 while a pass runs (nothing that could be parsed stays behind).
  int IsProcessing() override { return m_scan.IsPending(); }
  // Per-run reset of the scan: buffered bytes and packet count.
  void OnStart() override { m_scan.Reset(); }
  void ProcessData(tagDATA_FOLLOW_BUFFER* item, int) override {
    if (m_stampAtPassStart) m_passTick = MS_GetTime();
    m_scan.Pass(item, m_format, *this);
  }

  // Packets taken since the last start, and bytes kept for the next pass.
  uint64_t GetPacketCount() const { return m_scan.GetPacketCount(); }
  int GetBufferedSize() const { return m_scan.GetBufferedSize(); }

protected:
  // format: not owned, must outlive the filter.
  explicit CRadarResultFilter(const IResultPacketFormat& format, bool stampAtPassStart = false)
      : m_format(format), m_stampAtPassStart(stampAtPassStart) {}

  int OnResultPacketKept(const unsigned char* packet, int length, uint64_t count) override {
    CDataFollowBufferList frame;
    // Without outputs nothing is copied; the frame is still announced.
    if (this->GetOutputCount() > 0) {
      tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Create(count, 0, -1, packet, length);
      if (m_stampAtPassStart) item->time = m_passTick;
      frame.AddTail(item);
    }
    return this->PushOutputBufferList(count, &frame);
  }

  CResultPacketScan m_scan{this};  // pushing thread; Reset by OnStart

private:
  const IResultPacketFormat& m_format;
  const bool m_stampAtPassStart;
  uint64_t m_passTick = 0;  // pushing thread
};
