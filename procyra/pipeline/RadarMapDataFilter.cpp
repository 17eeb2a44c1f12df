/*
 * Keeps the map memory of a run and turns finished maps into queued frames. BeginStart clears what
 * the last run left, AllocateMaps sizes m_maps and points m_setMaps into it, and EmitMaps copies
 * the maps into one item per row and lane. Those pointers hold only until m_maps is freed or
 * assigned again, so ReleaseRunState drops both vectors together.
 */
#include "procyra/pipeline/RadarMapDataFilter.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"

#include <algorithm>
#include <cstring>
#include <new>

CRadarMapDataFilter::CRadarMapDataFilter() = default;

CRadarMapDataFilter::~CRadarMapDataFilter() { CRadarMapDataFilter::ReleaseRunState(); }

void CRadarMapDataFilter::OnStop() { ReleaseRunState(); }

void CRadarMapDataFilter::ReleaseRunState() {
  m_separator.Release();
  // Swapping with an empty temporary gives the memory back, where clear() would keep the capacity.
  std::vector<int16_t>().swap(m_maps);
  std::vector<const int16_t*>().swap(m_setMaps);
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

bool CRadarMapDataFilter::AllocateMaps(int lanes, int rows, int columns, int rowCount, const char* field, int sets) {
  // Widened first, so the product is not formed in int: 128 x 256 cells on 8 lanes with 2 rows and
  // 1 set need 32768 x 2 x 8 x 3 = 1572864 bytes.
  const int64_t cells = int64_t{rows} * columns;
  // The maps themselves and the copies one frame queues.
  if (cells * 2 * lanes * (int64_t{rowCount} + sets) > RADAR_CHIP_FILTER_MAX_RUN_BYTES)
    return RefuseRunConfig(field, cells);
  try {
    m_maps.assign(static_cast<size_t>(cells * lanes * sets), 0);
  } catch (const std::bad_alloc&) {
    return RefuseRunConfig(field, cells);
  }
  m_lanes = lanes;
  m_mapCells = static_cast<int>(cells);
  m_setMaps.resize(static_cast<size_t>(lanes));
  for (int l = 0; l < lanes; ++l) m_setMaps[static_cast<size_t>(l)] = LaneMap(l);
  return true;
}

void CRadarMapDataFilter::ClearChannel(int x, int set) {
  // Lanes 2x and 2x + 1 are adjacent, so one fill covers both: channel 3 clears lanes 6 and 7.
  std::fill_n(LaneMap(2 * x, set), static_cast<size_t>(m_mapCells) * 2, int16_t{0});
}

int CRadarMapDataFilter::EmitMaps(int rowCount) { return EmitMaps(rowCount, m_setMaps.data()); }

int CRadarMapDataFilter::EmitMaps(int rowCount, const int16_t* const* laneMaps) {
  ++m_frameCounter;
  // A skipped frame has already used its number, so the ids of queued frames may have gaps.
  if (NotifyFrameDataParseReady(m_frameCounter)) return 1;
  const uint64_t now = MS_GetTime();
  const int bytes = m_mapCells * 2;
  CDataFollowBufferList frame;
  for (int r = 0; r < rowCount; ++r)
    for (int l = 0; l < m_lanes; ++l) {
      tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Create(m_frameCounter, r, l, laneMaps[l], bytes);
      if (!laneMaps[l] && bytes > 0 && item->payload->SetBufferSize(bytes)) {
        std::memset(item->payload->GetBuffer(), 0, static_cast<size_t>(bytes));
        item->payload->SetAvailSize(bytes);
      }
      item->time = now;
      frame.AddTail(item);
    }
  QueueFrame(m_frameCounter, &frame);
  frame.Clear();
  return 1;
}
