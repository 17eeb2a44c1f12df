// Data and SNR collectors.
#include "procyra/dsp/RadarCollectors.h"

#include "procyra/dsp/IIRFilter.h"
#include "procyra/dsp/MatrixSelection.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// ---------------------------------------------------------------- data collector

CRadarDataCollector::CRadarDataCollector() = default;
// The members copied here are plain vectors, so the copy owns its arrays and collects
// independently of the source.
CRadarDataCollector::CRadarDataCollector(const CRadarDataCollector& other) = default;
CRadarDataCollector& CRadarDataCollector::operator=(const CRadarDataCollector& other) = default;
CRadarDataCollector::~CRadarDataCollector() { StopCollection(); }

// The extremes start at the opposite ends of the double range, so the first value of a period
// replaces both.
void CRadarDataCollector::ResetCurrent() {
  std::fill(m_curCount.begin(), m_curCount.end(), 0);
  std::fill(m_curIns.begin(), m_curIns.end(), 0.0);
  std::fill(m_curSum.begin(), m_curSum.end(), 0.0);
  std::fill(m_curMin.begin(), m_curMin.end(), DBL_MAX);
  std::fill(m_curMax.begin(), m_curMax.end(), -DBL_MAX);
}

// An entry that gets no value keeps DBL_MAX and -DBL_MAX as its extremes, and the result getters
// hand these out unchanged. Callers check the count first.
void CRadarDataCollector::ResetResult() {
  std::fill(m_resCount.begin(), m_resCount.end(), 0);
  std::fill(m_resIns.begin(), m_resIns.end(), 0.0);
  std::fill(m_resAvg.begin(), m_resAvg.end(), 0.0);
  std::fill(m_resMin.begin(), m_resMin.end(), DBL_MAX);
  std::fill(m_resMax.begin(), m_resMax.end(), -DBL_MAX);
}

// A running collection is discarded first. A count of zero or less therefore leaves the collector
// stopped.
void CRadarDataCollector::StartCollection(int count) {
  StopCollection();
  if (count <= 0) return;
  m_count = count;
  const size_t n = static_cast<size_t>(count);
  m_curCount.assign(n, 0);
  m_resCount.assign(n, 0);
  // The arrays need their size before the two resets, since std::fill touches only elements that
  // exist.
  for (auto* v : {&m_curIns, &m_curSum, &m_curMin, &m_curMax, &m_resIns, &m_resAvg, &m_resMin, &m_resMax}) v->assign(n, 0.0);
  ResetCurrent();
  ResetResult();
  m_collecting = 1;
}

// Swapping with an empty vector gives the memory back, which clear would not do. Pointers from the
// result getters become invalid.
void CRadarDataCollector::StopCollection() {
  m_collecting = 0;
  for (auto* v : {&m_curCount, &m_resCount}) std::vector<int>().swap(*v);
  for (auto* v : {&m_curIns, &m_curSum, &m_curMin, &m_curMax, &m_resIns, &m_resAvg, &m_resMin, &m_resMax})
    std::vector<double>().swap(*v);
}

void CRadarDataCollector::ResetCollection() {
  if (!m_collecting) return;
  ResetCurrent();
  ResetResult();
}

int CRadarDataCollector::GetCollectionArrayCount() { return m_count; }

// After 2, 5 and 3 an entry holds last value 3, sum 10, minimum 2, maximum 5 and count 3. A NaN
// fails both comparisons and leaves the extremes alone, but makes the sum NaN until the next
// reset.
void CRadarDataCollector::UpdateValue(int index, double value) {
  if (!Valid(index)) return;
  m_curIns[index] = value;
  m_curSum[index] += value;
  if (value < m_curMin[index]) m_curMin[index] = value;
  if (value > m_curMax[index]) m_curMax[index] = value;
  ++m_curCount[index];
}

// Closes a period: the running figures become the result and collection starts over, so each
// result covers only the values since the previous call. An entry with no values gets average 0
// instead of a division by zero.
void CRadarDataCollector::UpdateResultValue() {
  if (!m_collecting) return;
  for (int i = 0; i < m_count; ++i) {
    m_resCount[i] = m_curCount[i];
    m_resIns[i] = m_curIns[i];
    m_resMin[i] = m_curMin[i];
    m_resMax[i] = m_curMax[i];
    m_resAvg[i] = m_curCount[i] ? m_curSum[i] / m_curCount[i] : 0.0;
  }
  ResetCurrent();
}

int CRadarDataCollector::GetCurrentCollectCount(int index) { return Valid(index) ? m_curCount[index] : 0; }

// This getter and the three after it return 0 for an entry with no values, which hides the DBL_MAX
// start values.
double CRadarDataCollector::GetCurrentInsValue(int index) {
  return Valid(index) && m_curCount[index] ? m_curIns[index] : 0.0;
}

double CRadarDataCollector::GetCurrentMinValue(int index) {
  return Valid(index) && m_curCount[index] ? m_curMin[index] : 0.0;
}

double CRadarDataCollector::GetCurrentMaxValue(int index) {
  return Valid(index) && m_curCount[index] ? m_curMax[index] : 0.0;
}

double CRadarDataCollector::GetCurrentAvgValue(int index) {
  return Valid(index) && m_curCount[index] ? m_curSum[index] / m_curCount[index] : 0.0;
}

// The result getters return the collector's own arrays, one element per index. The next
// UpdateResultValue overwrites them in place, and StartCollection or StopCollection invalidates
// them.
int* CRadarDataCollector::GetResultCollectCount() { return m_collecting ? m_resCount.data() : nullptr; }
double* CRadarDataCollector::GetResultInsValue() { return m_collecting ? m_resIns.data() : nullptr; }
double* CRadarDataCollector::GetResultAvgValue() { return m_collecting ? m_resAvg.data() : nullptr; }
double* CRadarDataCollector::GetResultMinValue() { return m_collecting ? m_resMin.data() : nullptr; }
double* CRadarDataCollector::GetResultMaxValue() { return m_collecting ? m_resMax.data() : nullptr; }

// ---------------------------------------------------------------- SNR collector

CRadarSNRCollector::CRadarSNRCollector() = default;

CRadarSNRCollector::CRadarSNRCollector(const CRadarSNRCollector& other) { CopyFrom(other); }

CRadarSNRCollector& CRadarSNRCollector::operator=(const CRadarSNRCollector& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

CRadarSNRCollector::~CRadarSNRCollector() { StopCollection(); }

// Deep copy: matrices share storage when copied, so each is copied by value.
void CRadarSNRCollector::CopyFrom(const CRadarSNRCollector& other) {
  m_collecting = other.m_collecting;
  m_energyMax = other.m_energyMax;
  m_energyResult = other.m_energyResult;
  // Copying the vector directly would leave both collectors on the same matrix storage, and a
  // history update in one could then show in the other.
  auto deep = [](const std::vector<CComplexMat>& from) {
    std::vector<CComplexMat> to;
    to.reserve(from.size());
    for (const CComplexMat& m : from) to.push_back(m.Copy());
    return to;
  };
  m_mean = deep(other.m_mean);
  m_deviation = deep(other.m_deviation);
  m_history = deep(other.m_history);
  m_rowCount = other.m_rowCount;
  m_scratchRows = other.m_scratchRows;
  m_scratchBins = other.m_scratchBins;
  m_noiseResult = other.m_noiseResult;
  m_channelCount = other.m_channelCount;
  m_historyRows = other.m_historyRows;
  m_binCount = other.m_binCount;
  m_averageCount = other.m_averageCount;
}

// Without a channel or a bin the collector stays stopped. A negative history length becomes 0, and
// the average count is at least 1 because UpdateNoiseInfo divides by it.
void CRadarSNRCollector::StartCollection(int channelCount, int historyRows, int binCount, int averageCount) {
  StopCollection();
  if (channelCount <= 0 || binCount <= 0) return;
  m_channelCount = channelCount;
  m_historyRows = historyRows > 0 ? historyRows : 0;
  m_binCount = binCount;
  m_averageCount = averageCount >= 1 ? averageCount : 1;
  const size_t cells = static_cast<size_t>(channelCount) * binCount;
  m_energyMax.assign(cells, 0.0);
  m_energyResult.assign(cells, 0.0);
  // The matrices start empty; the first UpdateNoiseInfo of a channel gives them their size.
  m_mean.assign(channelCount, CComplexMat());
  m_deviation.assign(channelCount, CComplexMat());
  m_history.assign(channelCount, CComplexMat());
  m_rowCount.assign(channelCount, 0);
  m_scratchRows.assign(m_historyRows, 0.0);
  m_scratchBins.assign(binCount, 0.0);
  m_noiseResult.assign(channelCount, 0.0);
  m_collecting = 1;
}

void CRadarSNRCollector::StopCollection() {
  m_collecting = 0;
  std::vector<double>().swap(m_energyMax);
  std::vector<double>().swap(m_energyResult);
  std::vector<CComplexMat>().swap(m_mean);
  std::vector<CComplexMat>().swap(m_deviation);
  std::vector<CComplexMat>().swap(m_history);
  std::vector<int>().swap(m_rowCount);
  std::vector<double>().swap(m_scratchRows);
  std::vector<double>().swap(m_scratchBins);
  std::vector<double>().swap(m_noiseResult);
  m_channelCount = 0;
  m_binCount = 0;
}

// Clears the data but, unlike StopCollection, keeps the channel and bin counts and goes on
// collecting.
void CRadarSNRCollector::ResetCollection() {
  if (!m_collecting) return;
  std::fill(m_energyMax.begin(), m_energyMax.end(), 0.0);
  std::fill(m_energyResult.begin(), m_energyResult.end(), 0.0);
  std::fill(m_rowCount.begin(), m_rowCount.end(), 0);
  std::fill(m_noiseResult.begin(), m_noiseResult.end(), 0.0);
  for (auto* list : {&m_mean, &m_deviation, &m_history})
    for (CComplexMat& m : *list) m.Free();
}

int CRadarSNRCollector::GetChannelCount() { return m_channelCount; }

// Holds the largest real part seen in each bin since the last reset. The maxima start at 0, so
// negative values never show, and columns beyond the bin count are ignored.
void CRadarSNRCollector::UpdateEnergyInfo(int channel, const CComplexMat& m, tagMATRIX_OPERATOR_RANGE* rowRange) {
  if (!Valid(channel)) return;
  const dsp_detail::Selection r = dsp_detail::Select(rowRange, m.rows);
  const int cols = std::min(m.cols, m_binCount);
  // Channels lie one after another: with 128 bins, channel 2 starts at element 256.
  double* maxima = m_energyMax.data() + static_cast<size_t>(channel) * m_binCount;
  const tagComplex* data = m.GetData();
  for (int i = 0; i < r.count; ++i)
    for (int j = 0; j < cols; ++j) {
      const double v = data[r.At(i) * m.cols + j].re;
      if (v > maxima[j]) maxima[j] = v;
    }
  // Publishes the maxima of all channels, not only the one just updated.
  m_energyResult = m_energyMax;
}

// Tracks a running mean of the selected rows and feeds the magnitude of each frame's deviation
// from it into the channel's history, from which UpdateNoiseResult later derives the noise level.
void CRadarSNRCollector::UpdateNoiseInfo(int channel, const CComplexMat& m, tagMATRIX_OPERATOR_RANGE* rowRange,
                                         int* ready) {
  // Cleared before the checks, so every early return reports not ready.
  if (ready) *ready = 0;
  if (!Valid(channel)) return;
  const dsp_detail::Selection r = dsp_detail::Select(rowRange, m.rows);
  const int nr = r.count;
  const int nc = std::min(m.cols, m_binCount);
  if (nr <= 0 || nc <= 0) return;
  // Rebuilt from the selection with its last index as the end: start 4, step 2 and three rows give
  // 4 to 8.
  tagMATRIX_OPERATOR_RANGE rows{r.start, r.start + (nr - 1) * r.step, r.step};
  tagMATRIX_OPERATOR_RANGE cols{0, nc - 1, 1};
  const CComplexMat selected = m.Copy(&rows, &cols);
  CComplexMat& mean = m_mean[channel];
  // The first frame, or one of another size, becomes the mean itself. It adds nothing to the
  // history, as there is no earlier mean to deviate from.
  if (mean.rows != nr || mean.cols != nc) {
    mean = selected;
    m_deviation[channel] = CComplexMat(nr, nc, 1, 0.0, 0.0);
    m_history[channel] = CComplexMat(m_historyRows, nc, 1, 0.0, 0.0);
    m_rowCount[channel] = 0;  // a new geometry starts a new history
    return;
  }
  const double n = m_averageCount;
  // With an average count of 4, a mean of 10 and a new value of 14 give (30 + 14) / 4 = 11. The
  // deviation is taken from this updated mean, so it is 3 and not 4; with a count of 1 it is zero.
  mean = (mean * (n - 1.0) + selected) / n;
  m_deviation[channel] = selected - mean;
  m_history[channel].UpdateData(m_deviation[channel].Abs(), nullptr, nullptr, 0);
  // The call that fills the history does not yet report ready; the next one does. With 100 history
  // rows and 32 rows a frame, the count goes 32, 64, 96, 128 and the following call sets the flag.
  // The count then stops growing.
  if (m_rowCount[channel] < m_historyRows)
    m_rowCount[channel] += nr;
  else if (ready)
    *ready = 1;
}

// Clears the running maxima only. The published energies stay readable until the next
// UpdateEnergyInfo replaces them.
void CRadarSNRCollector::ResetEnergyResult() {
  if (m_collecting) std::fill(m_energyMax.begin(), m_energyMax.end(), 0.0);
}

// Until the channel's history is full this returns at once and the previous noise result stands.
void CRadarSNRCollector::UpdateNoiseResult(int channel, int firstBin, int lastBin, int mode, double floor) {
  if (!Valid(channel) || m_rowCount[channel] < m_historyRows) return;
  const CComplexMat& history = m_history[channel];
  if (history.Size() <= 0) return;
  double e = 0.0;
  // Passing -1 for both bins estimates over the whole width. Any other pair takes the plain mean
  // of the history in those bins, and mode and floor are not used.
  if (firstBin == -1 && lastBin == -1) {
    // The threshold never drops below 1, the amplitude that corresponds to 0 dB.
    const double t = std::max(floor, 1.0);
    // Thins out wide histories: 256 bins are read with a step of 4, while 100 bins still give a
    // step of 1 and are all read.
    const int step = m_binCount <= 64 ? 1 : m_binCount / 64;
    const tagComplex* data = history.GetData();
    int kept = 0;
    for (int b = 0; b < history.cols; b += step) {
      int n = 0;
      for (int row = 0; row < history.rows; ++row) {
        const double v = data[row * history.cols + b].re;
        if (v > t) m_scratchRows[n++] = v;
      }
      // For nine values the trimmed average gets the bounds 3 and 6.
      const double level = mode == 1 ? CalcAverageValue(m_scratchRows.data(), n)
                                     : CalcTrimmedAverageValue(m_scratchRows.data(), n, n / 3, 2 * n / 3);
      // Bins whose level does not exceed the threshold are left out of the final average.
      if (level > t) m_scratchBins[kept++] = level;
    }
    // The multiplication comes before the division, so 64 kept bins give the bounds 16 and 32, and
    // 3 give 0 and 1.
    e = CalcTrimmedAverageValue(m_scratchBins.data(), kept, kept / 4, 2 * kept / 4);
  } else {
    tagMATRIX_OPERATOR_RANGE bins{firstBin, lastBin, 1};
    e = history.StatisticsAll(MATRIX_STATISTICS_MEAN, nullptr, nullptr, nullptr, &bins).re;
  }
  // Converts an amplitude to decibels, so 10 becomes 20. Values up to 1, and a NaN, give 0, which
  // keeps the logarithm away from zero.
  m_noiseResult[channel] = e > 1.0 ? 20.0 * std::log10(e) : 0.0;
}

// Points at the channel's bin-count values inside the shared table; StartCollection and
// StopCollection invalidate it.
double* CRadarSNRCollector::GetEnergyResult(int channel) {
  return Valid(channel) ? m_energyResult.data() + static_cast<size_t>(channel) * m_binCount : nullptr;
}

double CRadarSNRCollector::GetNoiseResult(int channel) { return Valid(channel) ? m_noiseResult[channel] : 0.0; }
