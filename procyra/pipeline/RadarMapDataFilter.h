// The base of the map data filters: the filters that rebuild range-Doppler
// maps (Doppler rows by range columns of complex 16-bit cells) from the
// board's map or peak-list packets and emit them as frames.
//
// It holds sets of maps, each one map per I/Q lane (lane 2x the I values,
// 2x + 1 the Q values of receive channel x; cell (row, column) at row x
// columns + column): one set where a filter keeps the last map of each
// channel, several where it keeps a channel's maps of frames under way
// apart. A completed frame carries, in every row (one row per transmitter,
// or per chip for the peak lists), a copy of one map per lane.
// All messages of a filter share one gate: at most one line per 1000 ms.
//
// Threads: as CRadarChipDataFilter.
#pragma once

#include "procyra/pipeline/RadarChipDataFilter.h"

#include <cstdint>
#include <vector>

class CRadarMapDataFilter : public CRadarChipDataFilter {
public:
  ~CRadarMapDataFilter() override;

  void OnStop() override;

  // Frames completed since the last start (emitted or skipped).
  uint64_t GetFrameCounter() const { return m_frameCounter; }

protected:
  CRadarMapDataFilter();

  // Frees the run state (separator streams, maps and the members' own
  // tables); the filter is not runnable afterwards.
  virtual void ReleaseRunState();
  // Resets the message gate, busy flag and frame counter of a new start.
  void BeginStart();
  // Allocates sets sets of lanes zeroed maps of rows x columns cells; false
  // (refused, naming field) when the maps and the copies of one frame of
  // rowCount rows would be too large.
  bool AllocateMaps(int lanes, int rows, int columns, int rowCount, const char* field, int sets = 1);

  int16_t* LaneMap(int lane, int set = 0) {
    return m_maps.data() + (static_cast<size_t>(set) * m_lanes + static_cast<size_t>(lane)) * m_mapCells;
  }
  // Zeroes both lanes of receive channel x in a set.
  void ClearChannel(int x, int set = 0);
  // Whether a message may be written now.
  bool AllowLog() { return m_log.Allow(); }
  // RemapChannel through the filter's one message gate.
  int Remap(int x, int offset, int channels) { return RemapChannel(x, offset, channels, m_log); }
  // Counts a completed frame and, unless a parse-result listener skips it,
  // queues rowCount x lanes items, each a copy of its lane's map in set 0.
  // Returns 1.
  int EmitMaps(int rowCount);
  // The same with lane l's item a copy of laneMaps[l], zeros where null.
  int EmitMaps(int rowCount, const int16_t* const* laneMaps);

  int m_lanes = 0;

private:
  CRadarLogGate m_log;           // one gate for every message
  std::vector<int16_t> m_maps;   // [sets][lanes][rows x columns]
  std::vector<const int16_t*> m_setMaps;  // [lanes]: the maps of set 0
  int m_mapCells = 0;
  uint64_t m_frameCounter = 0;
};
