/*
 * Turns the range-Doppler maps of one frame into reported targets. Setup derives the channel count
 * and map sizes and allocates the buffers; DetectFrame refuses input that does not match them,
 * then runs power, optional noise suppression, energy profile, angles and energy areas in that
 * order, because each step reads what the earlier ones left in the members. The result goes to the
 * data-process listeners first and then, by detect type, through ReportTracks or
 * ReportStrongestCell to the object listeners. Reset empties the buffers, after which DetectFrame
 * does nothing until the next Setup.
 */
#include "procyra/processing/ObjectDetect.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kHalfPi = 1.5707963267948966;

// Row-major access without a bounds check, so callers must have matched the map's size beforehand.
// The size_t cast keeps the product out of int arithmetic.
inline tagComplex& At(CComplexMat& m, int r, int c) { return m.GetData()[size_t(r) * m.GetCols() + c]; }

// Both ends are inclusive, and first > last clears nothing, which is how an empty gate passes
// through.
void ZeroColumns(CComplexMat* m, int first, int last) {
  for (int r = 0; r < m->GetRows(); ++r)
    for (int c = first; c <= last; ++c) At(*m, r, c) = tagComplex{0.0, 0.0};
}

}  // namespace

// Either output may be null. The clamp keeps the virtual channel count, the product of both,
// between 1 and 256.
void RadarProcess_GetChannelSlots(const tagRADARPARAMETER* param, int* txMax, int* rxMax) {
  if (txMax) *txMax = std::clamp(RadarParameter_GetMaxTxChannelCount(param), 1, 16);
  if (rxMax) *rxMax = std::clamp(RadarParameter_GetMaxRxChannelCount(param), 1, 16);
}

CObjectDetect::CObjectDetect() { gRadarParameter.MULTI_WAVE_INFO.GetMaxSamplesWaveInfo(&m_refWave); }

CObjectDetect::~CObjectDetect() { Reset(); }

// The areas and the lines must share one range scale. The velocity resolution serves only the
// strongest-cell report, since tracks bring their own speed.
void CObjectDetect::SetResolutions(double rangeResolution, double velocityResolution) {
  m_rangeResolution = rangeResolution;
  m_velocityResolution = velocityResolution;
  m_areas.SetRangeScale(rangeResolution);
  m_lines.SetRangeScale(rangeResolution);
}

// Read from the global parameters at each call, so its sizes can differ from m_rows and m_bins,
// which were fixed at Setup. A negative selection falls back to the reference wave, and one past
// the table uses the last entry.
const tagRADAR_WAVE_INFO& CObjectDetect::WorkingWave() const {
  const int index = RadarParameter_GetSelectWaveIndex(&gRadarParameter);
  if (index < 0) return m_refWave;
  return gRadarParameter.MULTI_WAVE_INFO.WaveInfo[std::min(index, RADAR_MAX_WAVE_COUNT - 1)];
}

int CObjectDetect::GetHorzMask(int row, int col) const {
  if (row < 0 || row >= m_bins || col < -m_bins || col >= m_bins || m_horzMask.empty()) return 0;
  // Lateral columns are shifted by m_bins to start at 0: with 64 bins, row 2 and col -64 give
  // index 256, and col 0 gives 320.
  return m_horzMask[size_t(row) * 2 * m_bins + size_t(col + m_bins)];
}

void CObjectDetect::Setup(const std::vector<tagMOD_ANGLE_PAIR>& horzPairs,
                          const std::vector<tagMOD_ANGLE_PAIR>& vertPairs, const CPtrCtrl* horzBounds,
                          const CPtrCtrl* vertBounds) {
  const tagRADARPARAMETER& p = gRadarParameter;
  m_horzPairs = horzPairs;
  m_vertPairs = vertPairs;
  RadarProcess_GetChannelSlots(&p, &m_txMax, &m_rxMax);
  const int v = m_txMax * m_rxMax;

  // Beam-forming channel lists: the valid channels of the pairs in order.
  auto buildDbf = [v](const std::vector<tagMOD_ANGLE_PAIR>& pairs, std::vector<int>* list, CCalcDbfPhase* dbf) {
    list->clear();
    double scale = 1.0;
    for (const tagMOD_ANGLE_PAIR& pair : pairs) {
      bool appended = false;
      for (int ch : {pair.channelA, pair.channelB})
        if (ch >= 0 && ch < v) {
          list->push_back(ch);
          appended = true;
        }
      if (appended) scale = pair.coefficient;
    }
    dbf->Init(static_cast<int>(list->size()), 0.0, scale, -kHalfPi, kHalfPi);
  };
  buildDbf(m_horzPairs, &m_horzDbfChannels, &m_horzDbf);
  buildDbf(m_vertPairs, &m_vertDbfChannels, &m_vertDbf);

  // At least 1, because the receive index is divided by it below.
  const int perChip = std::max(RadarParameter_GetChipTypeRxChannels(p.CHIPCONFIGINFO.ChipType), 1);
  m_enabled.assign(size_t(v), 0);
  for (int tx = 0; tx < m_txMax; ++tx)
    for (int rx = 0; rx < m_rxMax; ++rx) {
      const int chip = rx / perChip;
      // With 4 receivers per chip, rx 6 is bit 2 of chip 1. The same receive bits apply to every
      // transmitter, and channels of chips past the table stay disabled.
      if (chip < RADAR_MAX_CHIP_COUNT) m_enabled[size_t(tx * m_rxMax + rx)] = (p.CHIPCONFIGINFO.RxChannelBit[chip] >> (rx % perChip)) & 1;
    }
  m_pairedChannel.assign(size_t(v), 0);
  for (const auto* pairs : {&m_horzPairs, &m_vertPairs})
    for (const tagMOD_ANGLE_PAIR& pair : *pairs)
      for (int ch : {pair.channelA, pair.channelB})
        if (ch >= 0 && ch < v && m_enabled[size_t(ch)]) m_pairedChannel[size_t(ch)] = 1;

  p.MULTI_WAVE_INFO.GetMaxSamplesWaveInfo(&m_refWave);
  // A negative size would turn huge in the size_t casts below; a size of 0 makes DetectFrame
  // return early.
  m_rows = std::max(m_refWave._2DFFTCalcSize, 0);
  m_bins = std::max(m_refWave._1DFFTOutputCols, 0);
  m_power.assign(size_t(v), CRealMap());
  m_db.assign(size_t(v), CComplexMat());
  for (int i = 0; i < v; ++i) {
    m_power[size_t(i)].Init(m_rows, m_bins);
    m_db[size_t(i)].Init(m_rows, m_bins, 1);
  }
  m_meanPower.Init(m_rows, m_bins, 1);
  m_maxPower.Init(m_rows, m_bins);
  m_profile.Init(1, m_bins, 1);
  m_horzAngle.Init(1, m_bins, 1);
  m_vertAngle.Init(1, m_bins, 1);
  // The origin column m_bins has to agree with the shift in GetHorzMask.
  DetectMaps_BuildBoundMask(horzBounds, m_bins, 2 * m_bins, m_bins, 1, &m_horzMask);
  DetectMaps_BuildBoundMask(vertBounds, m_bins, 2 * m_bins, m_bins, 1, &m_vertMask);

  const tagRADAR_OBJECT_DETECT_INFO& od = p.OBJECTDETECT;
  m_areas.Init(m_rows, m_bins, od.RangeGateMin, od.RangeGateMax, od.MOD_ObjectAreaRadius);
  m_noiseMask.assign(size_t(m_rows) * m_bins, 0);
  if (m_rows > 0 && m_bins > 0) m_gateNoise.Setup(m_rows, m_bins, p.BGREMOVE.NoiseCoef);
  m_lines.Setup(m_refWave.FrameTimeUS, od.MultiObjectTrack, od.MOD_TrackMaxDistance);
  m_gesture.Setup(p.GESTURE.MoveWinLen, p.GESTURE.UD_SpeedMin);
  // Room for a frame's report and a display id per line.
  m_reportTargets.reserve(CLineManager::kMaxTargets + 1);
  m_reportRecords.reserve(CLineManager::kMaxTargets + 1);
  m_reportList.Reserve(CLineManager::kMaxTargets + 1);
  m_displayIds.reserve(CLineManager::kTypicalLines);
}

// Display ids start again at 0. m_rows and m_bins keep their values, which is why GetHorzMask also
// tests for an empty mask.
void CObjectDetect::Reset() {
  m_displayIds.clear();
  m_nextDisplayId = 0;
  m_lines.Clear();
  m_gesture.Reset();
  m_enabled.clear();
  m_pairedChannel.clear();
  m_horzDbfChannels.clear();
  m_vertDbfChannels.clear();
  m_horzMask.clear();
  m_vertMask.clear();
  m_noiseMask.clear();
  m_power.clear();
  m_db.clear();
}

CObjectDetect::Gate CObjectDetect::GetGate() const {
  const int last = m_bins - 1;
  const tagRADAR_OBJECT_DETECT_INFO& od = gRadarParameter.OBJECTDETECT;
  // The inner max keeps the clamp bounds ordered when there are no bins. With 64 bins, limits 5
  // and -1 give 5..63, while 20 and 10 give an empty gate.
  Gate g{std::clamp(od.RangeGateMin, 0, std::max(last, 0)), od.RangeGateMax};
  if (g.last < 0 || g.last > last) g.last = last;
  return g;
}

// The mean power over the channels decides for all of them: a cell below its column's floor is
// zeroed in every channel, and a cell equal to the floor is kept.
void CObjectDetect::SuppressNoise(CComplexMat* maps, const Gate& g) {
  m_gateNoise.Update(m_meanPower, g.first, g.last);
  m_gateNoise.CalcFloor(g.first, g.last);
  // Only gate columns are set again below, so cells outside the gate stay 0 and are suppressed
  // too.
  std::fill(m_noiseMask.begin(), m_noiseMask.end(), 0);
  for (int r = 0; r < m_rows; ++r)
    for (int c = g.first; c <= g.last; ++c)
      m_noiseMask[size_t(r) * m_bins + c] = m_gateNoise.GetFloorAt(c) <= At(m_meanPower, r, c).re ? 1 : 0;
  const tagRADAR_WAVE_INFO& w = WorkingWave();
  // The working wave may be larger than the maps of the run, so its sizes are limited to them. The
  // mask keeps its stride of m_bins either way.
  const int rows = std::clamp(w._2DFFTCalcSize, 0, m_rows);
  const int cols = std::clamp(w._1DFFTOutputCols, 0, m_bins);
  for (size_t ch = 0; ch < m_power.size(); ++ch)
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        if (!m_noiseMask[size_t(r) * m_bins + c]) {
          m_power[ch].At(r, c) = 0.0;
          // The maps are zeroed along with the power because the angle methods take phases from
          // the maps and thresholds from m_power.
          At(maps[ch], r, c) = tagComplex{0.0, 0.0};
        }
}

// Each call refills the same mutable buffer, so an earlier result is overwritten.
const CComplexMat& CObjectDetect::GetMaxDbMap() const {
  m_maxDb.Init(m_maxPower.GetRows(), m_maxPower.GetCols(), 1);
  for (int r = 0; r < m_maxPower.GetRows(); ++r)
    for (int c = 0; c < m_maxPower.GetCols(); ++c) {
      const double p = m_maxPower.At(r, c);
      // Power below 1 becomes 0 dB, which avoids negative values and the logarithm of 0; a power
      // of 1000 gives 30 dB.
      At(m_maxDb, r, c).re = p >= 1.0 ? 10.0 * std::log10(p) : 0.0;
    }
  return m_maxDb;
}

void CObjectDetect::AngleByAverage(const std::vector<tagMOD_ANGLE_PAIR>& pairs, CComplexMat* maps, const Gate& g,
                                   double linearThreshold, CComplexMat* out) const {
  const int v = static_cast<int>(m_power.size());
  ZeroColumns(out, g.first, g.last);
  for (const tagMOD_ANGLE_PAIR& pair : pairs) {
    // An invalid first channel falls back to channel 0 and an invalid second one to the first, so
    // the indexes stay in range; DetectFrame has ensured there is at least one channel.
    const int a = pair.channelA >= 0 && pair.channelA < v ? pair.channelA : 0;
    const int b = pair.channelB >= 0 && pair.channelB < v ? pair.channelB : a;
    for (int c = g.first; c <= g.last; ++c) {
      tagComplex& cell = At(*out, 0, c);
      for (int r = 0; r < m_rows; ++r) {
        const double mean = (m_power[size_t(a)].At(r, c) + m_power[size_t(b)].At(r, c)) / 2.0;
        // Written as a negation so that a NaN mean is skipped as well.
        if (!(mean >= linearThreshold)) continue;
        cell.im += 1.0;
        cell.re += DetectMaps_AngleOfPhase(DetectMaps_PairPhase(At(maps[a], r, c), At(maps[b], r, c), pair.invert),
                                           pair.coefficient);
      }
      if (cell.im > 0.0) cell.re /= cell.im;
    }
  }
}

// Each listed channel contributes the sample of its own strongest cell in the range column, so the
// samples of one column may come from different Doppler rows.
void CObjectDetect::AngleByBeamForming(CCalcDbfPhase* estimator, const std::vector<int>& channels,
                                       CComplexMat* maps, const Gate& g, double linearThreshold, CComplexMat* out) {
  ZeroColumns(out, g.first, g.last);
  const int count = static_cast<int>(channels.size());
  // At least one element, so that data() points at storage even with no channels; the estimator is
  // still given the true count.
  std::vector<tagComplex> samples(size_t(std::max(count, 1)));
  for (int c = g.first; c <= g.last; ++c) {
    for (int i = 0; i < count; ++i) {
      // In range without a check, because Setup listed only channels below the channel count that
      // sizes m_power.
      const int ch = channels[size_t(i)];
      double best = 0.0;
      int row = -1;
      for (int r = 0; r < m_rows; ++r) {
        const double p = m_power[size_t(ch)].At(r, c);
        // The strict comparison keeps the lowest row among equal powers. A channel with no cell at
        // the threshold supplies a zero sample.
        if (p >= linearThreshold && p > best) {
          best = p;
          row = r;
        }
      }
      samples[size_t(i)] = row >= 0 ? At(maps[ch], row, c) : tagComplex{0.0, 0.0};
    }
    At(*out, 0, c).re = estimator->CalcAngle(samples.data(), count);
  }
}

void CObjectDetect::DetectFrame(uint64_t frame, CComplexMat* maps, int count) {
  const int v = static_cast<int>(m_power.size());
  if (!maps || count != v || count <= 0 || m_rows <= 0 || m_bins <= 0) return;
  // The helpers index without checks, so one map of another size rejects the whole frame before
  // anything is changed.
  for (int i = 0; i < count; ++i)
    if (maps[i].GetRows() != m_rows || maps[i].GetCols() != m_bins) return;
  const Gate g = GetGate();  // may be empty: the frame is still reported
  const tagRADARPARAMETER& p = gRadarParameter;
  const int detectType = p.OBJECTDETECT.ObjectDetectType;

  if (p.BGREMOVE.NoiseRemoveEnable) {
    // The mean power only feeds the noise floor.
    DetectMaps_Power(maps, m_enabled.data(), v, g, m_power.data(), &m_meanPower);
    // Suppression has to come between power and profile, or cells below the floor would still
    // count in the profile and the maximum.
    SuppressNoise(maps, g);
    DetectMaps_Profile(m_power.data(), m_pairedChannel.data(), v, g, &m_maxPower, &m_profile, &m_profileSums);
  } else {
    DetectMaps_PowerAndProfile(maps, m_enabled.data(), m_pairedChannel.data(), v, g, m_power.data(), &m_maxPower,
                               &m_profile, &m_profileSums);
  }
  const double threshold = detectType != 0 ? p.OBJECTDETECT.ObjectMinEnergy : 1e-5;
  // Converts dB to linear power: 25 dB gives about 316. The 1e-5 dB of type 0 gives just above 1,
  // so nearly every cell of power 1 or more takes part in the angles.
  const double linear = std::pow(10.0, threshold * 0.1);
  switch (p.OBJECTDETECT.AngleCalcType) {
    case 0:
      DetectMaps_AngleByStrongestCell(m_horzPairs, m_power.data(), maps, v, g, linear, &m_horzAngle, &m_angleScratch);
      DetectMaps_AngleByStrongestCell(m_vertPairs, m_power.data(), maps, v, g, linear, &m_vertAngle, &m_angleScratch);
      break;
    case 1:
      AngleByAverage(m_horzPairs, maps, g, linear, &m_horzAngle);
      AngleByAverage(m_vertPairs, maps, g, linear, &m_vertAngle);
      break;
    case 2:
      AngleByBeamForming(&m_horzDbf, m_horzDbfChannels, maps, g, linear, &m_horzAngle);
      AngleByBeamForming(&m_vertDbf, m_vertDbfChannels, maps, g, linear, &m_vertAngle);
      break;
    default:
      break;
  }
  // The areas use ObjectMinEnergy in every detect type, unlike the angle threshold above.
  m_areas.Update(m_horzAngle, m_profile, p.OBJECTDETECT.ObjectMinEnergy, m_vertAngle, m_horzMask.data(),
                 m_vertMask.data());
  // Other detect types still refresh the angles and areas, but call no listener and feed no
  // gesture data.
  if (detectType != 0 && detectType != 1) return;
  // The per-channel dB maps only serve data-process listeners.
  if (m_processListeners.GetCount() > 0) DetectMaps_Db(m_power.data(), m_pairedChannel.data(), v, g, m_db.data());
  m_processListeners.ForEach([&](IRadarDataProcessListener* l, uint64_t ctx) {
    l->OnRadarDataEnergyInfo(frame, m_txMax, m_rxMax, m_db.data(), m_areas.GetAreaList(), ctx);
  });
  if (detectType == 1)
    ReportTracks(frame);
  else
    ReportStrongestCell(frame, g, threshold);
}

// Without object listeners this returns before the gesture update too. ReportTracks has no such
// exit, since its lines must advance every frame.
void CObjectDetect::ReportStrongestCell(uint64_t frame, const Gate& g, double threshold) {
  if (m_objectListeners.GetCount() == 0) return;
  // The dB value of a cell grows with its power, so only a new largest
  // power can give a new best value.
  double best = 0.0, bestPower = 0.0;
  int bestRow = -1, bestCol = -1;
  for (int c = g.first; c <= g.last; ++c)
    for (int r = 0; r < m_rows; ++r) {
      const double p = m_maxPower.At(r, c);
      if (p < 1.0 || p <= bestPower) continue;
      const double value = 10.0 * std::log10(p);
      if (value > threshold && value > best) {
        best = value;
        bestPower = p;
        bestRow = r;
        bestCol = c;
      }
    }
  tagRADAR_OBJECT_DISPLAY_INFO record{};
  CPtrCtrl& list = m_reportList;
  list.DeleteAll();
  if (bestRow >= 0) {
    const tagRADAR_WAVE_INFO& w = WorkingWave();
    record.id = 0;
    // Columns count from the first one the FFT output keeps: column 10 with a start column of 4 is
    // range bin 14.
    record.rangeIndex = bestCol + w._1DFFTOutputStartCol;
    record.range = record.rangeIndex * m_rangeResolution;
    // Signed, with zero Doppler in the middle row: of 64 rows, row 40 is 8 bins and row 24 is -8
    // bins.
    record.velocity = (bestRow - w._2DFFTCalcSize / 2) * m_velocityResolution;
    record.horzAngle = At(m_horzAngle, 0, bestCol).re * kDegreesPerRadian;
    record.vertAngle = At(m_vertAngle, 0, bestCol).re * kDegreesPerRadian;
    record.power = best;
    record.kind = 0;
    list.AddData(&record);
    // Takes the angle in radians, not the degrees of the record, and is skipped when no cell
    // qualified.
    m_gesture.Update(frame, record.range, At(m_horzAngle, 0, bestCol).re);
  }
  // Called with an empty list too, so that listeners see frames without a target.
  m_objectListeners.ForEach([&](IRadarObjectDetectListener* l, uint64_t ctx) {
    l->OnRadarObjectDisplayInfoList(frame, &list, ctx);
  });
  list.DeleteAll();  // the record was the frame's
}

void CObjectDetect::ReportTracks(uint64_t frame) {
  const tagRADARPARAMETER& p = gRadarParameter;
  std::vector<tagRADAR_TRACK_TARGET>& targets = m_reportTargets;
  // Update appends to the vector, so the last frame's targets must go first.
  targets.clear();
  m_lines.Update(frame, m_areas.GetAreaList(), p.OBJECTDETECT.ObjectMinEnergy, &targets);
  if (!targets.empty()) {
    const tagRADAR_TRACK_TARGET& first = targets.front();
    // A new heaviest line is another target; restarting the window keeps the movement of two
    // targets from being joined into one gesture.
    if (first.lineId != m_gestureLineId) {
      m_gesture.RestartWindow();
      m_gestureLineId = first.lineId;
    }
    m_gesture.Update(frame, m_rangeResolution * first.rangeIndex, first.azimuth);
  } else {
    // Frames without a target still reach the recogniser, with a range of -1.
    m_gesture.Update(frame, -1.0, 0.0);
  }

  const tagRADAR_WAVE_INFO& w = WorkingWave();
  std::vector<tagRADAR_OBJECT_DISPLAY_INFO>& records = m_reportRecords;
  // Sized before the loop because the list stores addresses of the records; growing the vector
  // later could move them.
  records.resize(targets.size());
  CPtrCtrl& list = m_reportList;
  list.DeleteAll();
  for (size_t i = 0; i < targets.size(); ++i) {
    const tagRADAR_TRACK_TARGET& t = targets[i];
    auto entry = std::find_if(m_displayIds.begin(), m_displayIds.end(),
                              [&](const DisplayEntry& e) { return e.lineId == t.lineId; });
    int64_t displayId;
    if (entry != m_displayIds.end()) {
      displayId = entry->displayId;
    } else {
      displayId = m_nextDisplayId++;
      m_displayIds.push_back(DisplayEntry{displayId, t.lineId});
    }
    tagRADAR_OBJECT_DISPLAY_INFO& r = records[i];
    // Single-track mode shows 0 for whichever line leads, though the line still gets its entry.
    r.id = p.OBJECTDETECT.MultiObjectTrack ? displayId : 0;
    r.rangeIndex = t.rangeIndex + w._1DFFTOutputStartCol;
    r.range = r.rangeIndex * m_rangeResolution;
    // A magnitude, whereas the strongest-cell report gives a signed Doppler velocity.
    r.velocity = t.speed;
    r.horzAngle = t.azimuth * kDegreesPerRadian;
    r.vertAngle = t.elevation * kDegreesPerRadian;
    r.power = t.energy;
    r.kind = 0;
    list.AddData(&r);
  }
  m_objectListeners.ForEach([&](IRadarObjectDetectListener* l, uint64_t ctx) {
    l->OnRadarObjectDisplayInfoList(frame, &list, ctx);
  });
  list.DeleteAll();
  // Entries go only when their line has ended, so a target that drops out of the report for some
  // frames returns under the same number.
  m_displayIds.erase(std::remove_if(m_displayIds.begin(), m_displayIds.end(),
                                    [&](const DisplayEntry& e) { return !m_lines.HasLine(e.lineId); }),
                     m_displayIds.end());
}
