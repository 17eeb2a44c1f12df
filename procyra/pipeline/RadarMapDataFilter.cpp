#include "procyra/pipeline/RadarMapDataFilter.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"

#include <algorithm>
#include <new>

CRadarMapDataFilter::CRadarMapDataFilter() = default;

CRadarMapDataFilter::~CRadarMapDataFilter() { CRadarMapDataFilter::ReleaseRunState(); }

void CRadarMapDataFilter::OnStop() { ReleaseRunState(); }

void CRadarMapDataFilter::ReleaseRunState() {
  m_separator.Release();
  std::vector<int16_t>().swap(m_maps);
  m_mapCells = 0;
  m_runnable = false;
}

void CRadarMapDataFilter::BeginStart() {
  ReleaseRunState();
  m_log.Reset();
  ResetDropCauses();
  m_busy = 0;
  m_frameCounter = 0;
}

bool CRadarMapDataFilter::AllocateMaps(int lanes, int rows, int columns, int rowCount, const char* field) {
  const int64_t cells = int64_t{rows} * columns;
  // The maps themselves and the copies one frame queues.
  if (cells * 2 * lanes * (int64_t{rowCount} + 1) > RADAR_CHIP_FILTER_MAX_RUN_BYTES)
    return RefuseRunConfig(field, cells);
  try {
    m_maps.assign(static_cast<size_t>(cells * lanes), 0);
  } catch (const std::bad_alloc&) {
    return RefuseRunConfig(field, cells);
  }
  m_lanes = lanes;
  m_mapCells = static_cast<int>(cells);
  return true;
}

void CRadarMapDataFilter::ClearChannel(int x) {
  std::fill_n(LaneMap(2 * x), static_cast<size_t>(m_mapCells) * 2, int16_t{0});
}

int CRadarMapDataFilter::EmitMaps(int rowCount) {
  ++m_frameCounter;
  if (NotifyFrameDataParseReady(m_frameCounter)) return 1;
  const uint64_t now = MS_GetTime();
  CDataFollowBufferList frame;
  for (int r = 0; r < rowCount; ++r)
    for (int l = 0; l < m_lanes; ++l) {
      tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Create(m_frameCounter, r, l, LaneMap(l), m_mapCells * 2);
      item->time = now;
      frame.AddTail(item);
    }
  QueueFrame(m_frameCounter, &frame);
  frame.Clear();
  return 1;
}
