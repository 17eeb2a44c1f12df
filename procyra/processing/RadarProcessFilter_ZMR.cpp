#include "procyra/processing/RadarProcessFilter_ZMR.h"

#include "commora/DbgOutput.h"
#include "procyra/dsp/SimdHelpers.h"
#include "procyra/dsp/WindowFunctions.h"
#include "procyra/processing/ObjectDetect.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <tuple>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kHalfPi = 1.5707963267948966;
// Forward extent of the grid's side: u = ceil(cols x cos 30 degrees).
constexpr double kCos30 = 0.8660254037844386;
// Cells the range spectrum does not reach hold this value.
constexpr tagComplex kUnreached{0.0, 1.0};

tagComplex* Row(const CComplexMat& m, int r) { return m.GetData() + size_t(r) * m.GetCols(); }

// out (cols x rows, the first cols x rows cells) = in (rows x cols) transposed,
// in tiles that keep both sides' cache lines in use.
void TransposeBlocked(const tagComplex* in, int rows, int cols, tagComplex* out) {
  constexpr int kTile = 8;
  for (int r0 = 0; r0 < rows; r0 += kTile)
    for (int c0 = 0; c0 < cols; c0 += kTile) {
      const int r1 = std::min(r0 + kTile, rows), c1 = std::min(c0 + kTile, cols);
      for (int c = c0; c < c1; ++c)
        for (int r = r0; r < r1; ++r) out[size_t(c) * rows + r] = in[size_t(r) * cols + c];
    }
}

// Adds the time since the previous lap to one stage's total.
class StageClock {
public:
  explicit StageClock(double* totals) : m_totals(totals), m_last(Clock::now()) {}
  void Lap(int stage) {
    const Clock::time_point now = Clock::now();
    m_totals[stage] += std::chrono::duration<double>(now - m_last).count();
    m_last = now;
  }

private:
  using Clock = std::chrono::steady_clock;
  double* m_totals;
  Clock::time_point m_last;
};

}  // namespace

CRadarProcessFilter_ZMR::CRadarProcessFilter_ZMR() {
  for (tagComplex& f : m_calibration) f = tagComplex{1.0, 0.0};
}

CRadarProcessFilter_ZMR::~CRadarProcessFilter_ZMR() {
  OnStop();
  ClearDetectBound();
}

const tagRADAR_WAVE_INFO& CRadarProcessFilter_ZMR::Wave0() const { return gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0]; }

double CRadarProcessFilter_ZMR::GetStageSeconds(int stage) {
  CAutoBaseLock guard(FilterLock());
  return stage >= 0 && stage < kStageCount ? m_stageSeconds[stage] : 0.0;
}

// ---- detection bounds ----

void CRadarProcessFilter_ZMR::AddDetectBound(const void* points, int count) {
  CPtrListCtrl* polygon = DetectMaps_NewBoundPolygon(points, count);
  if (!polygon) return;
  CAutoBaseLock guard(FilterLock());
  m_detectBounds.AddData(polygon);
}

void CRadarProcessFilter_ZMR::ClearDetectBound() {
  CAutoBaseLock guard(FilterLock());
  DetectMaps_ClearBounds(&m_detectBounds);
}

int CRadarProcessFilter_ZMR::GetDetectBoundCount() {
  CAutoBaseLock guard(FilterLock());
  return m_detectBounds.GetCount();
}

// ---- queueing (upstream delivery thread) ----

int CRadarProcessFilter_ZMR::ExpectedElementBytes() const {
  return ProcessFrame_ElementBytes(gRadarParameter.CHIPCONFIGINFO.DataType, Wave0());
}

int CRadarProcessFilter_ZMR::LaneOf(const tagDATA_FOLLOW_BUFFER* item) {
  const int tx = m_txCount.load(), rx = m_rxCount.load();
  if (tx * rx != kChannels) return -1;
  // Rows past the transmitters have no frame waiting for them.
  return ProcessFrame_Lane(item, tx, rx);
}

void CRadarProcessFilter_ZMR::ProcessQueuedFrame(tagDATA_FOLLOW_BUFFER** items, int) { ProcessFrame(items); }

// ---- run set-up ----

void CRadarProcessFilter_ZMR::FreeRun() {
  m_ready = false;
  m_frontEnd.Free();
  for (auto* kind : {&m_raw, &m_block, &m_doppler, &m_mtiDoppler, &m_db}) kind->clear();
  for (auto* m : {&m_plainT, &m_mtiT, &m_dopplerT, &m_mtiDopplerT}) m->Free();
  m_power.clear();
  m_horzPairs.clear();
  m_vertPairs.clear();
  m_detectMask.clear();
  m_energyMask.clear();
  m_gridCells.clear();
  m_tracker.Reset(0, 0);
}

void CRadarProcessFilter_ZMR::OnStart() {
  CAutoBaseLock guard(FilterLock());
  FreeRun();
  const tagRADARPARAMETER& p = gRadarParameter;
  const tagRADAR_OBJECT_DETECT_INFO& od = p.OBJECTDETECT;
  int tx, rx;
  RadarProcess_GetChannelSlots(&p, &tx, &rx);
  m_txCount = tx;
  m_rxCount = rx;
  const int waveIndex = RadarParameter_GetSelectWaveIndex(&p);
  // A rate below 1 would divide by zero here and in the projection.
  m_rate = std::max(od.ZMR_InterpolationRate, 1);
  m_gridResolution = RadarParameter_GetRangeResolution(&p, waveIndex) / m_rate;
  m_velocityResolution = RadarParameter_GetVelocityResolution(&p, waveIndex);
  for (int i = 0; i < RADAR_MAX_ANGLE_PAIR_COUNT; ++i) {
    const tagRADAR_ANGLE_PAIR_INFO& h = od.HorzAngleInfo[i];
    if (h.ChannelA >= 0 && h.ChannelB >= 0)
      m_horzPairs.push_back(tagMOD_ANGLE_PAIR{h.ChannelA, h.ChannelB, h.PhaseInvert, h.Coefficient});
    const tagRADAR_ANGLE_PAIR_INFO& v = od.VertAngleInfo[i];
    if (v.ChannelA >= 0 && v.ChannelB >= 0)
      m_vertPairs.push_back(tagMOD_ANGLE_PAIR{v.ChannelA, v.ChannelB, v.PhaseInvert, v.Coefficient});
  }
  m_pairedChannel.assign(kChannels, 0);
  for (const auto* pairs : {&m_horzPairs, &m_vertPairs})
    for (const tagMOD_ANGLE_PAIR& pair : *pairs)
      for (int ch : {pair.channelA, pair.channelB})
        if (ch < kChannels) m_pairedChannel[size_t(ch)] = 1;
  for (int k = 0; k < kChannels; ++k) {
    const double phi = p.CALIBRATIONINFO.PhaseCalibration_Result[k];
    m_calibration[k] = tagComplex{std::cos(phi), std::sin(phi)};
  }
  ResetFrames();
  std::fill(std::begin(m_stageSeconds), std::end(m_stageSeconds), 0.0);

  const tagRADAR_WAVE_INFO& w = Wave0();
  m_chirps = std::max(w.ChirpsPerFrame, 0);
  m_stride = std::max(w.SamplesPerChirp, 0);
  m_fftSize = std::max(w._1DFFTCalcSize, 0);
  m_rawCols = std::max(w.RawSampleSize, m_fftSize);
  m_blockRows = std::max(w._1DFFTOutputRows, 0);
  m_cols = std::max(w._1DFFTOutputCols, 0);
  m_dopplerRows = std::max(w._2DFFTCalcSize, 0);
  m_ready = tx * rx == kChannels && m_chirps > 0 && m_fftSize > 0 && m_blockRows > 0 && m_cols > 0 &&
            m_dopplerRows > 0;
  if (m_ready) {
    const int perTx = ProcessFrame_ChirpDivisor(p);
    // Chirps past the unpacked ones stay zero: their transforms are skipped.
    m_unpackRows = std::min(std::max(m_chirps / perTx, 1), m_chirps);
    // Only the block rows need the range transform; the others are never read.
    m_copyRows = std::min(m_unpackRows, m_blockRows);
    m_copyCols = std::min(m_cols, m_fftSize);
    // The Doppler transform takes exactly the rows its window weights.
    m_dopplerInRows = std::min(m_dopplerRows, m_blockRows);

    for (auto* kind : {&m_raw, &m_block, &m_doppler, &m_mtiDoppler})
      kind->assign(kChannels, CComplexMat());
    // A few rows per range transform keep one channel's work in the cache.
    CRangeDopplerFrontEnd::tagSIZES sizes;
    sizes.rows = m_copyRows;
    sizes.inputCols = m_rawCols;
    sizes.fftSize = m_fftSize;
    sizes.rangeWindowKind = w._1DFFTWindowType;
    sizes.rangeWindowLength = w.RawSampleSize;
    sizes.dopplerWindowKind = w._2DFFTWindowType;
    sizes.dopplerWindowLength = m_dopplerRows;
    sizes.dopplerPlans = 2;
    m_frontEnd.Init(sizes);
    for (auto* m : {&m_plainT, &m_mtiT, &m_dopplerT, &m_mtiDopplerT}) m->Init(m_cols, m_dopplerInRows, 1);
    m_frontEnd.PlanDopplerRows(0, m_plainT, m_dopplerT);
    m_frontEnd.PlanDopplerRows(1, m_mtiT, m_mtiDopplerT);
    // Measured planning wrote into them.
    for (auto* m : {&m_plainT, &m_mtiT, &m_dopplerT, &m_mtiDopplerT}) m->ZeroValue();
    for (size_t k = 0; k < kChannels; ++k) {
      m_raw[k].Init(m_chirps, m_rawCols, 1);
      m_block[k].Init(m_blockRows, m_cols, 1);
      for (auto* kind : {&m_doppler, &m_mtiDoppler}) (*kind)[k].Init(m_dopplerRows, m_cols, 1);
      for (auto* kind : {&m_block, &m_doppler, &m_mtiDoppler}) (*kind)[k].SetValue(kUnreached.re, kUnreached.im);
      // Block rows that the spectrum reaches but no frame fills are zero in
      // every frame; the rows and columns it does not reach keep kUnreached.
      for (int r = m_copyRows; r < std::min(m_blockRows, m_chirps); ++r)
        std::fill_n(Row(m_block[k], r), m_copyCols, tagComplex{0.0, 0.0});
    }
    m_blockSum.assign(size_t(m_cols), tagComplex{0.0, 0.0});
    m_blockTailSum.assign(size_t(m_cols), tagComplex{0.0, 0.0});
    for (int r = m_copyRows; r < m_blockRows; ++r)
      for (int c = 0; c < m_cols; ++c) {
        m_blockTailSum[size_t(c)].re += Row(m_block[0], r)[c].re;
        m_blockTailSum[size_t(c)].im += Row(m_block[0], r)[c].im;
      }

    // An even transform of the whole map is shifted by alternating the
    // signs of its input rows, so the fftshift costs no pass of its own.
    m_shiftByWindow = m_dopplerInRows == m_dopplerRows && m_dopplerRows % 2 == 0;
    m_frontEnd.BuildWeights(m_dopplerInRows, m_dopplerInRows, 0.0, m_shiftByWindow ? 0 : -1);

    m_meanMap.Init(m_dopplerRows, m_cols, 1);
    const int u = static_cast<int>(std::ceil(m_cols * kCos30));
    m_bounds = tagZMR_GRID_BOUNDS{-u, u + 1, 0, m_cols};
    const int height = m_bounds.Height(), width = m_bounds.Width();
    DetectMaps_BuildBoundMask(&m_detectBounds, height, width, width / 2, 1, &m_detectMask);
    // The energy areas see the same polygons in range bins.
    DetectMaps_BuildBoundMask(&m_detectBounds, m_cols, 2 * m_cols, m_cols, m_rate, &m_energyMask);
    m_grid.Init(height, width, 1);
    m_accumGrid.Init(height, width, 1);
    m_accumCount = 1;
    m_tracker.Reset(width, height);
    m_records.reserve(CZmrTracker::kTypicalRecords);
    m_reportList.Reserve(static_cast<int>(CZmrTracker::kTypicalRecords));
    // The frame steps fill these up to their bounds and never allocate.
    const size_t hitBound = ZmrCfarHitBound(m_dopplerRows, m_cols), cells = size_t(height) * width;
    m_cfarHits.reserve(hitBound);
    m_keys.reserve(hitBound);
    m_gridCells.reserve(std::min(hitBound, cells));
    m_sumScratch.reserve(std::max(size_t(m_dopplerRows + 1) * (m_cols + 1), size_t(height + 1) * (width + 1)));
    m_hitMap.reserve(cells);
    m_clusterScratch.reserve(cells);
    m_clusterStack.reserve(cells);
    m_clusters.reserve(cells / 4 + 1);
    for (auto* state : {&m_clutterMean, &m_clutterBg1, &m_clutterBg2}) state->Init(kChannels, m_cols, 1);

    m_power.assign(kChannels, CRealMap());
    m_db.assign(kChannels, CComplexMat());
    for (size_t k = 0; k < kChannels; ++k) {
      m_power[k].Init(m_dopplerRows, m_cols);
      m_db[k].Init(m_dopplerRows, m_cols, 1);
    }
    m_maxPower.Init(m_dopplerRows, m_cols);
    for (auto* m : {&m_energyRow, &m_angleRow, &m_energyAux}) m->Init(1, m_cols, 1);
    m_energyAreas.Init(m_dopplerRows, m_cols, od.RangeGateMin, od.RangeGateMax, od.MOD_ObjectAreaRadius);
    m_energyAreas.SetRangeScale(m_gridResolution);
    m_angle8.Prepare();
  }
  Queue().Start(GetName(), m_ready ? 2 * tx * rx : 0);
}

void CRadarProcessFilter_ZMR::OnStop() {
  if (Queue().IsThreadRunning())
    DbgOutputA(2, "%s: Processed Count=%lld, time=%.3fs\r\n", GetName(), static_cast<long long>(GetProcessedFrames()),
               Queue().GetProcessSeconds());
  Queue().Stop();
  CAutoBaseLock guard(FilterLock());
  FreeRun();
  // Bounds last one run: a caller gives them again before each start.
  DetectMaps_ClearBounds(&m_detectBounds);
}

// ---- the frame step ----

void CRadarProcessFilter_ZMR::ProcessFrame(tagDATA_FOLLOW_BUFFER** items) {
  CAutoBaseLock guard(FilterLock());
  const uint64_t frame = uint64_t(CountFrame());
  if (!m_ready || !RadarDataKind_IsRaw(gRadarParameter.CHIPCONFIGINFO.DataType)) return;
  const tagRADAR_OBJECT_DETECT_INFO& od = gRadarParameter.OBJECTDETECT;
  const int tx = m_txCount.load(), rx = m_rxCount.load();

  StageClock clock(m_stageSeconds);
  // The raw matrices only serve data-process listeners; they see them as
  // unpacked, before any transform (the transforms work on copies).
  const bool keepRaw = m_processListeners.GetCount() > 0;
  std::fill_n(m_meanMap.GetData(), size_t(m_dopplerRows) * m_cols, tagComplex{0.0, 0.0});
  for (int k = 0; k < kChannels; ++k) ProcessChannel(k, items, keepRaw);
  for (size_t i = 0; i < size_t(m_dopplerRows) * m_cols; ++i) m_meanMap.GetData()[i].re /= kChannels;
  clock.Lap(kTransforms);
  m_processListeners.ForEach([&](IRadarDataProcessListener* l, uint64_t ctx) {
    l->OnRadarDataRawInfo(frame, tx, rx, m_raw.data(), ctx);
  });
  clock.Lap(kListeners);
  ZmrDetectCfar2D(m_meanMap, od.RangeGateMin, od.RangeGateMax, m_rate, od.ZMR_Threshold, &m_keys, &m_sumScratch,
                  &m_cfarHits);
  clock.Lap(kCfar);
  ZmrProjectToGrid(&m_angle8, m_keys, m_rate, m_velocityResolution, m_mtiDoppler.data(), m_bounds,
                   m_detectMask.data(), &m_grid, &m_gridCells);
  const bool closed = AccumulateGrid();
  clock.Lap(kGrid);
  if (closed) {
    ZmrBinarizeGrid(m_accumGrid, od.ZMR_Threshold, &m_hitMap, &m_sumScratch);
    ZmrFindClusters(m_hitMap, m_bounds.Height(), m_bounds.Width(), &m_clusters, &m_clusterScratch,
                    &m_clusterStack);
    m_tracker.UpdateTracks(m_clusters, od.ZMR_DisappearCount);
    clock.Lap(kCycle);
  }
  m_processListeners.ForEach([&](IRadarDataProcessListener* l, uint64_t ctx) {
    l->OnRadarDataFFTInfo(frame, tx, rx, m_block.data(), m_doppler.data(), m_mtiDoppler.data(), ctx);
  });
  if (closed) {
    if (m_objectListeners.GetCount() > 0) ReportTargets();
    if (m_processListeners.GetCount() > 0) EnergyOutput();
  }
  clock.Lap(kListeners);
}

void CRadarProcessFilter_ZMR::ProcessChannel(int k, tagDATA_FOLLOW_BUFFER** items, bool keepRaw) {
  // Rows of the block in order, so the two-stage clutter filter sees them so.
  std::copy(m_blockTailSum.begin(), m_blockTailSum.end(), m_blockSum.begin());
  const int chunk = m_frontEnd.ChunkRows();
  for (int first = 0; first < m_copyRows && m_frontEnd.HasRange(); first += chunk) {
    Unpack(k, items, first, chunk, keepRaw);
    m_frontEnd.Range().Transform();
    for (int s = 0; s < chunk; ++s) {
      CopyBlockRow(k, first + s, s);
      FilterBlockRow(k, first + s);
    }
  }
  if (keepRaw && m_unpackRows > m_copyRows) Unpack(k, items, m_copyRows, m_unpackRows - m_copyRows, keepRaw);
  for (int r = m_copyRows; r < m_blockRows; ++r) FilterBlockRow(k, r);
  if (gRadarParameter.OBJECTDETECT.ZMR_MTIFuncType == 0) {
    // The clutter mean of the next frame: this frame's block over its rows.
    tagComplex* mean = Row(m_clutterMean, k);
    for (int c = 0; c < m_cols; ++c)
      mean[c] = tagComplex{m_blockSum[size_t(c)].re / m_blockRows, m_blockSum[size_t(c)].im / m_blockRows};
  }
  DopplerTransforms(k);
  DetectMaps_AddMagnitudes(m_mtiDoppler[size_t(k)].GetData(), m_meanMap.GetData(), size_t(m_dopplerRows) * m_cols);
}

void CRadarProcessFilter_ZMR::Unpack(int k, tagDATA_FOLLOW_BUFFER** items, int first, int count, bool keepRaw) {
  const int samples = std::min(std::max(Wave0().RawSampleSize, 0), m_rawCols);
  const tagDATA_FOLLOW_BUFFER* i = items[2 * k];
  const tagDATA_FOLLOW_BUFFER* q = items[2 * k + 1];
  const short* re = ProcessFrame_Samples(i);
  const short* im = ProcessFrame_Samples(q);
  // Never past the end of either element.
  const int64_t available = std::min(DataFollowBuffer_GetSize(i), DataFollowBuffer_GetSize(q)) / 2;
  for (int r = first; r < first + count; ++r) {
    const int64_t offset = int64_t(r) * m_stride;
    const int n = static_cast<int>(std::clamp<int64_t>(available - offset, 0, samples));
    tagComplex* raw = keepRaw ? Row(m_raw[size_t(k)], r) : nullptr;
    if (r < m_copyRows) {
      m_frontEnd.Range().LoadRow(r - first, re + offset, im + offset, n, samples, raw);
    } else if (raw) {
      if (n > 0) sse_load_short_to_complex_win(re + offset, im + offset, raw, nullptr, nullptr, n);
      std::fill(raw + n, raw + samples, tagComplex{0.0, 0.0});
    }
  }
}

void CRadarProcessFilter_ZMR::CopyBlockRow(int k, int r, int s) {
  const tagComplex* in = m_frontEnd.Range().SpectrumRow(s);
  tagComplex* out = Row(m_block[size_t(k)], r);
  if (!gRadarParameter.CALIBRATIONINFO.IsPhaseCalibration) {
    std::memcpy(out, in, sizeof(tagComplex) * size_t(m_copyCols));
    return;
  }
  const tagComplex f = m_calibration[k];
  for (int c = 0; c < m_copyCols; ++c)
    out[c] = tagComplex{in[c].re * f.re - in[c].im * f.im, in[c].re * f.im + in[c].im * f.re};
}

void CRadarProcessFilter_ZMR::FilterBlockRow(int k, int r) {
  const tagRADARPARAMETER& p = gRadarParameter;
  const int cols = m_cols;
  const tagComplex* x = Row(m_block[size_t(k)], r);
  // The plain and filtered blocks are read only by the Doppler transforms:
  // only their transformed rows are made, already weighted.
  const bool transformed = r < m_dopplerInRows;
  const double w = transformed ? m_frontEnd.Weights()[size_t(r)] : 0.0;
  // Cells as pairs of doubles, so the array helpers' vector paths apply
  // (part by part, the same operations in the same order).
  const double* xs = &x->re;
  // Block row r is column r of the transposed Doppler inputs.
  const size_t step = size_t(m_dopplerInRows);
  if (transformed) {
    tagComplex* plain = m_plainT.GetData() + r;
    for (int c = 0; c < cols; ++c) plain[c * step] = tagComplex{x[c].re * w, x[c].im * w};
  }
  if (p.OBJECTDETECT.ZMR_MTIFuncType == 0) {
    // Frame-mean subtraction, one frame late; the rows past m_copyRows are
    // in the sum from the start.
    if (transformed) {
      const tagComplex* mean = Row(m_clutterMean, k);
      tagComplex* out = m_mtiT.GetData() + r;
      for (int c = 0; c < cols; ++c)
        out[c * step] = tagComplex{(x[c].re - mean[c].re) * w, (x[c].im - mean[c].im) * w};
    }
    double* sum = reinterpret_cast<double*>(m_blockSum.data());
    if (r < m_copyRows) sse_array_add_array(sum, sum, xs, 2 * cols);
    return;
  }
  // Two-stage exponential background; both stages run over every block row.
  const double alpha = p.BGREMOVE.BGClusterAlpha, beta = p.BGREMOVE.BGClusterBeta;
  tagComplex* bg1 = Row(m_clutterBg1, k);
  tagComplex* bg2 = Row(m_clutterBg2, k);
  tagComplex* out = transformed ? m_mtiT.GetData() + r : nullptr;
  for (int c = 0; c < cols; ++c) {
    bg1[c] = tagComplex{alpha * bg1[c].re + (1.0 - alpha) * x[c].re, alpha * bg1[c].im + (1.0 - alpha) * x[c].im};
    const tagComplex d{x[c].re - bg1[c].re, x[c].im - bg1[c].im};
    bg2[c] = tagComplex{beta * bg2[c].re + (1.0 - beta) * d.re, beta * bg2[c].im + (1.0 - beta) * d.im};
    if (out) out[c * step] = tagComplex{(d.re - bg2[c].re) * w, (d.im - bg2[c].im) * w};
  }
}

void CRadarProcessFilter_ZMR::DopplerTransforms(int k) {
  for (auto [plan, spectra, map] : {std::tuple{0, &m_dopplerT, &m_doppler[size_t(k)]},
                                    std::tuple{1, &m_mtiDopplerT, &m_mtiDoppler[size_t(k)]}}) {
    m_frontEnd.TransformDoppler(plan);
    TransposeBlocked(spectra->GetData(), m_cols, m_dopplerInRows, map->GetData());
    if (!m_shiftByWindow) ColShiftComplexArray(map->GetData(), map->GetRows(), map->GetCols(), nullptr, nullptr);
  }
}

bool CRadarProcessFilter_ZMR::AccumulateGrid() {
  const int a = m_accumCount;
  if (a == 1) m_accumGrid.ZeroValue();
  ZmrAccumulateSmoothed(m_grid, m_gridCells, &m_accumGrid);
  if (a != gRadarParameter.OBJECTDETECT.ZMR_DetectFrameRate) {
    // With a rate of 0 or less no cycle ever closes.
    if (a < INT_MAX) m_accumCount = a + 1;
    return false;
  }
  m_accumCount = 1;
  return true;
}

void CRadarProcessFilter_ZMR::ReportTargets() {
  const tagRADAR_OBJECT_DETECT_INFO& od = gRadarParameter.OBJECTDETECT;
  const std::vector<tagZMR_TRACK>& tracks = m_tracker.Tracks();
  std::vector<tagRADAR_OBJECT_DISPLAY_INFO>& records = m_records;
  records.clear();
  records.reserve(tracks.size());
  for (const tagZMR_TRACK& t : tracks) {
    const double e = m_bounds.x0 + t.col, f = m_bounds.y0 + t.row;
    const double g = std::sqrt(e * e + f * f);
    if (!(od.RangeGateMin <= g && g <= od.RangeGateMax)) continue;
    const int row = static_cast<int>(t.row), col = static_cast<int>(t.col);
    double power = 0.0;
    if (row >= 0 && row < m_accumGrid.GetRows() && col >= 0 && col < m_accumGrid.GetCols()) {
      const double v = Row(m_accumGrid, row)[col].re;
      if (v >= 1.0) power = 20.0 * std::log10(v);
    }
    tagRADAR_OBJECT_DISPLAY_INFO r{};
    r.id = t.id;
    r.rangeIndex = g;
    r.range = g * m_gridResolution;
    r.velocity = 0.0;
    r.horzAngle = (kHalfPi - std::atan2(f, e)) * -kDegreesPerRadian;
    r.vertAngle = 0.0;
    r.power = power;
    r.kind = 0;
    records.push_back(r);
  }
  CPtrCtrl& list = m_reportList;
  list.DeleteAll();
  for (tagRADAR_OBJECT_DISPLAY_INFO& r : records) list.AddData(&r);
  const uint64_t frame = uint64_t(GetProcessedFrames());
  m_objectListeners.ForEach(
      [&](IRadarObjectDetectListener* l, uint64_t ctx) { l->OnRadarObjectDisplayInfoList(frame, &list, ctx); });
  list.DeleteAll();
}

void CRadarProcessFilter_ZMR::EnergyOutput() {
  const tagRADAR_OBJECT_DETECT_INFO& od = gRadarParameter.OBJECTDETECT;
  const tagDETECT_COLUMNS all{0, m_cols - 1};
  // One pass for the powers and the profile, which reads each power row
  // while it is in the cache; the dB maps read the powers only.
  DetectMaps_PowerAndProfile(m_mtiDoppler.data(), nullptr, m_pairedChannel.data(), kChannels, all, m_power.data(),
                             &m_maxPower, &m_energyRow, &m_profileSums);
  DetectMaps_Db(m_power.data(), m_pairedChannel.data(), kChannels, all, m_db.data());
  DetectMaps_AngleByStrongestCell(m_horzPairs, m_power.data(), m_mtiDoppler.data(), kChannels, all,
                                  std::pow(10.0, 0.1 * od.ObjectMinEnergy), &m_angleRow, &m_angleScratch);
  m_energyAreas.Update(m_angleRow, m_energyRow, od.ObjectMinEnergy, m_energyAux, m_energyMask.data(), nullptr);
  const uint64_t frame = uint64_t(GetProcessedFrames());
  const int tx = m_txCount.load(), rx = m_rxCount.load();
  m_processListeners.ForEach([&](IRadarDataProcessListener* l, uint64_t ctx) {
    l->OnRadarDataEnergyInfo(frame, tx, rx, m_db.data(), m_energyAreas.GetAreaList(), ctx);
  });
}
