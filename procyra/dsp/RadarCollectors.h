// Figures gathered over many frames for programs that link the library.
// A collector has no lock: one thread at a time. Copies are deep: a copy
// owns its own arrays and matrices.
#pragma once

#include "procyra/ProcyraExport.h"
#include "procyra/dsp/ComplexMat.h"

#include <vector>

// Per index: last value, count, sum, minimum and maximum of a stream of
// values; UpdateResultValue publishes one period and starts the next.
class VRX_EXPORT CRadarDataCollector {
public:
  CRadarDataCollector();
  CRadarDataCollector(const CRadarDataCollector& other);
  CRadarDataCollector& operator=(const CRadarDataCollector& other);
  virtual ~CRadarDataCollector();

  // Stops, then with count > 0 allocates every array at its start value and
  // starts collecting; count <= 0 leaves it stopped.
  void StartCollection(int count);
  // Stops and frees the arrays (the array count keeps its value).
  void StopCollection();
  // While collecting: every current and result array back to its start value.
  void ResetCollection();
  int GetCollectionArrayCount();
  // Ignored unless collecting and 0 <= index < count.
  void UpdateValue(int index, double value);
  // Copies count, last, minimum and maximum into the results with the
  // average sum / count (0 for no values); then restarts the current arrays.
  void UpdateResultValue();
  // 0 for an invalid index, when not collecting or (values) before any value.
  int GetCurrentCollectCount(int index);
  double GetCurrentInsValue(int index);
  double GetCurrentMinValue(int index);
  double GetCurrentMaxValue(int index);
  double GetCurrentAvgValue(int index);
  // The result arrays (count elements); null when not collecting. Valid
  // until the next Start/StopCollection.
  int* GetResultCollectCount();
  double* GetResultInsValue();
  double* GetResultAvgValue();
  double* GetResultMinValue();
  double* GetResultMaxValue();

private:
  bool Valid(int index) const { return m_collecting && index >= 0 && index < m_count; }
  void ResetCurrent();
  void ResetResult();

  // All members: used by one thread at a time (no lock).
  int m_count = 0;
  int m_collecting = 0;
  std::vector<int> m_curCount;
  std::vector<double> m_curIns, m_curSum, m_curMin, m_curMax;
  std::vector<int> m_resCount;
  std::vector<double> m_resIns, m_resAvg, m_resMin, m_resMax;
};

// Per channel: the peak energy of every bin (matrix column) and a noise
// level from the bin-wise fluctuation of the signal about its running mean,
// reported in dB. Matrices passed in are read over at most binCount columns.
class VRX_EXPORT CRadarSNRCollector {
public:
  CRadarSNRCollector();
  CRadarSNRCollector(const CRadarSNRCollector& other);
  CRadarSNRCollector& operator=(const CRadarSNRCollector& other);
  virtual ~CRadarSNRCollector();

  // Stops, then with channelCount > 0 and binCount > 0 allocates everything
  // zeroed and starts collecting. An averageCount below 1 counts as 1.
  void StartCollection(int channelCount, int historyRows, int binCount, int averageCount);
  void StopCollection();
  // While collecting: zero energies, row counts and noise results; the next
  // UpdateNoiseInfo of each channel starts over.
  void ResetCollection();
  int GetChannelCount();
  // Raises the channel's per-bin energy maxima to the real parts of the
  // selected rows of m, then copies all maxima into the energy result.
  void UpdateEnergyInfo(int channel, const CComplexMat& m, tagMATRIX_OPERATOR_RANGE* rowRange);
  // Adds the selected rows of m to the channel's noise history; *ready (when
  // given) becomes 1 once the history was full before this call.
  void UpdateNoiseInfo(int channel, const CComplexMat& m, tagMATRIX_OPERATOR_RANGE* rowRange, int* ready);
  // While collecting: zero the energy maxima (the result keeps its copy).
  void ResetEnergyResult();
  // Once the channel's history is full: the noise level in dB, from bins
  // firstBin .. lastBin, or chosen automatically when both are -1 (mode 1:
  // plain means, otherwise trimmed means; levels at or below max(floor, 1)
  // are ignored).
  void UpdateNoiseResult(int channel, int firstBin, int lastBin, int mode, double floor);
  // The channel's binCount energy results; null when not collecting or for a
  // channel outside 0 .. channelCount - 1.
  double* GetEnergyResult(int channel);
  // The channel's noise in dB; 0 when not collecting or for a channel outside
  // 0 .. channelCount - 1.
  double GetNoiseResult(int channel);

private:
  bool Valid(int channel) const { return m_collecting && channel >= 0 && channel < m_channelCount; }
  void CopyFrom(const CRadarSNRCollector& other);

  // All members: used by one thread at a time (no lock).
  int m_collecting = 0;
  std::vector<double> m_energyMax;      // channelCount x binCount
  std::vector<double> m_energyResult;   // channelCount x binCount
  std::vector<CComplexMat> m_mean;      // per channel, running mean
  std::vector<CComplexMat> m_deviation; // per channel
  std::vector<CComplexMat> m_history;   // per channel, historyRows x columns
  std::vector<int> m_rowCount;          // per channel, noise rows gathered
  std::vector<double> m_scratchRows;    // historyRows
  std::vector<double> m_scratchBins;    // binCount
  std::vector<double> m_noiseResult;    // per channel, dB
  int m_channelCount = 0;
  int m_historyRows = 0;
  int m_binCount = 0;
  int m_averageCount = 1;
};
