/*
 * Turns queued frames into one range-Doppler map per virtual channel and hands the maps to the
 * detector and the listeners. OnStart sizes the matrices, BuildPlans binds the transforms to them,
 * and ProcessFrame enters the chain where the data kind allows: raw samples at the range
 * transform, chip spectra at the clutter filter, finished maps at detection. On the way m_selected
 * holds the kept range bins, m_filtered their weighted or clutter-free copy and m_doppler the
 * result. The filter lock guards this state against wave changes, bound changes and stops.
 */
#include "procyra/processing/RadarProcessFilter_MOD.h"

#include "commora/DbgOutput.h"
#include "procyra/dsp/SimdHelpers.h"
#include "procyra/dsp/SimdPaths.h"
#include "procyra/dsp/WindowFunctions.h"
#include "procyra/parameter/RadarChipTraits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Sizes are in bytes and a sample takes two.
int SampleCountOf(const tagDATA_FOLLOW_BUFFER* item) { return DataFollowBuffer_GetSize(item) / 2; }

// The last index is inclusive, so n entries end at n - 1. It serves for column ranges as well.
tagMATRIX_OPERATOR_RANGE Rows(int first, int last) { return tagMATRIX_OPERATOR_RANGE{first, last, 1}; }

}  // namespace

// Two running averages in series, one value per bin each: memA follows the input, and memB follows
// what is left after memA is subtracted. The memories carry on from row to row and, as the caller
// keeps them, from frame to frame. With alpha = beta = 0.5, zero memories and a constant input of
// 8, the first row gives a = 4, y = 4, b = 2 and output 2; the second gives a = 6, y = 2, b = 2
// and output 0.
void RemoveClutterTwoStage(const CComplexMat& in, int lastRow, int lastCol, CComplexMat& memA, CComplexMat& memB,
                           double alpha, double beta, CComplexMat& out) {
  const int rows = std::min({lastRow + 1, in.GetRows(), out.GetRows()});
  // The smallest matrix sets the limit, so differing sizes are never overrun; cells of out beyond
  // it keep their old values.
  const int cols = std::min({lastCol + 1, in.GetCols(), out.GetCols(), memA.GetCols(), memB.GetCols()});
  if (rows <= 0 || cols <= 0 || memA.GetRows() < 1 || memB.GetRows() < 1) return;
  tagComplex* a = memA.GetData();
  tagComplex* b = memB.GetData();
  for (int i = 0; i < rows; ++i) {
    const tagComplex* x = in.GetData() + size_t(i) * in.GetCols();
    tagComplex* o = out.GetData() + size_t(i) * out.GetCols();
    for (int k = cols - 1; k >= 0; --k) {
      a[k].re = (1.0 - alpha) * x[k].re + alpha * a[k].re;
      a[k].im = (1.0 - alpha) * x[k].im + alpha * a[k].im;
      const tagComplex y{x[k].re - a[k].re, x[k].im - a[k].im};
      b[k].re = (1.0 - beta) * y.re + beta * b[k].re;
      b[k].im = (1.0 - beta) * y.im + beta * b[k].im;
      o[k] = tagComplex{y.re - b[k].re, y.im - b[k].im};
    }
  }
}

// The reference wave is read here already because ExpectedElementBytes and WorkingWave use it, and
// unit factors leave the phase as it is until UpdateParameters loads the real ones.
CRadarProcessFilter_MOD::CRadarProcessFilter_MOD() {
  gRadarParameter.MULTI_WAVE_INFO.GetMaxSamplesWaveInfo(&m_refWave);
  for (tagComplex& f : m_calibration) f = tagComplex{1.0, 0.0};
}

CRadarProcessFilter_MOD::~CRadarProcessFilter_MOD() {
  OnStop();
  ClearHorzDetectBound();
  ClearVertDetectBound();
}

void CRadarProcessFilter_MOD::GetStatusText(CBaseStringA* out) {
  if (!out) return;
  out->Format("Process: Frames=%lld, Time=%.3fs", static_cast<long long>(GetProcessedFrames()),
              Queue().GetWaitSeconds() + Queue().GetProcessSeconds());
}

double CRadarProcessFilter_MOD::GetRangeResolution() {
  CAutoBaseLock guard(FilterLock());
  return m_rangeResolution;
}

double CRadarProcessFilter_MOD::GetVelocityResolution() {
  CAutoBaseLock guard(FilterLock());
  return m_velocityResolution;
}

// ---- detection bounds ----

void CRadarProcessFilter_MOD::AddHorzDetectBound(const void* points, int count) {
  // Built before the lock is taken, so a running frame is not held up. The detector gets a pointer
  // to this list in OnStart, which is why the insertion itself needs the lock. The polygon stays
  // listed until ClearHorzDetectBound or OnStop.
  CPtrListCtrl* polygon = DetectMaps_NewBoundPolygon(points, count);
  if (!polygon) return;
  CAutoBaseLock guard(FilterLock());
  m_horzBounds.AddData(polygon);
}

void CRadarProcessFilter_MOD::ClearHorzDetectBound() {
  CAutoBaseLock guard(FilterLock());
  DetectMaps_ClearBounds(&m_horzBounds);
}

void CRadarProcessFilter_MOD::ClearVertDetectBound() {
  CAutoBaseLock guard(FilterLock());
  DetectMaps_ClearBounds(&m_vertBounds);
}

int CRadarProcessFilter_MOD::GetHorzDetectBoundCount() {
  CAutoBaseLock guard(FilterLock());
  return m_horzBounds.GetCount();
}

// ---- queueing (upstream delivery thread) ----

int CRadarProcessFilter_MOD::ExpectedElementBytes() const {
  return ProcessFrame_ElementBytes(gRadarParameter.CHIPCONFIGINFO.DataType, m_refWave);
}

// Runs on the delivery thread without the filter lock, hence the atomic reads of the two slot
// counts.
int CRadarProcessFilter_MOD::LaneOf(const tagDATA_FOLLOW_BUFFER* item) {
  // Lanes outside the run's geometry have no frame waiting for them.
  return ProcessFrame_Lane(item, m_txMax.load(), m_rxMax.load());
}

// ---- process thread ----

void CRadarProcessFilter_MOD::ProcessQueuedFrame(tagDATA_FOLLOW_BUFFER** items, int) { ProcessFrame(items); }

// ---- run set-up ----

const tagRADAR_WAVE_INFO& CRadarProcessFilter_MOD::WorkingWave() const {
  // A negative index means that no wave is selected, and the reference wave then stands for all of
  // them.
  if (m_waveIndex < 0) return m_refWave;
  return gRadarParameter.MULTI_WAVE_INFO.WaveInfo[std::min(m_waveIndex, RADAR_MAX_WAVE_COUNT - 1)];
}

// Differs from WorkingWave only when no wave is selected: it then gives wave 0 instead of the
// reference wave.
const tagRADAR_WAVE_INFO& CRadarProcessFilter_MOD::FirstWave() const {
  return gRadarParameter.MULTI_WAVE_INFO.WaveInfo[std::clamp(m_waveIndex, 0, RADAR_MAX_WAVE_COUNT - 1)];
}

void CRadarProcessFilter_MOD::UpdateParameters() {
  const tagRADARPARAMETER& p = gRadarParameter;
  m_horzPairs.clear();
  m_vertPairs.clear();
  for (int i = 0; i < RADAR_MAX_ANGLE_PAIR_COUNT; ++i) {
    const tagRADAR_ANGLE_PAIR_INFO& h = p.OBJECTDETECT.HorzAngleInfo[i];
    // A pair counts only if both channels are set; a negative channel marks an unused entry. Used
    // pairs are packed together, so their position in the vector can differ from that in the
    // parameter table.
    if (h.ChannelA >= 0 && h.ChannelB >= 0)
      m_horzPairs.push_back(tagMOD_ANGLE_PAIR{h.ChannelA, h.ChannelB, h.PhaseInvert, h.Coefficient});
    const tagRADAR_ANGLE_PAIR_INFO& v = p.OBJECTDETECT.VertAngleInfo[i];
    if (v.ChannelA >= 0 && v.ChannelB >= 0)
      m_vertPairs.push_back(tagMOD_ANGLE_PAIR{v.ChannelA, v.ChannelB, v.PhaseInvert, v.Coefficient});
  }
  for (int i = 0; i < kCalibrationFactors; ++i) {
    const double phi = p.CALIBRATIONINFO.PhaseCalibration_Result[i];
    // A unit vector at angle phi, in radians: multiplying by it turns the phase and keeps the
    // magnitude. A result of 0 gives 1 + 0i.
    m_calibration[i] = tagComplex{std::cos(phi), std::sin(phi)};
  }
}

void CRadarProcessFilter_MOD::UpdateDetectorResolutions() {
  m_rangeResolution = RadarParameter_GetRangeResolution(&gRadarParameter, m_waveIndex);
  m_velocityResolution = RadarParameter_GetVelocityResolution(&gRadarParameter, m_waveIndex);
  m_detector.SetResolutions(m_rangeResolution, m_velocityResolution);
}

// Needs the matrices at their final size, because each Doppler plan is tied to the input and
// output of its channel. It runs again when the selected wave changes, which zeroes the channel
// matrices but leaves the clutter memories as they are.
void CRadarProcessFilter_MOD::BuildPlans() {
  const tagRADARPARAMETER& p = gRadarParameter;
  const tagRADAR_WAVE_INFO& w = WorkingWave();
  // The rows of a frame are shared among the enabled transmitters and thinned by the MCUDSRate
  // factor. With 2 transmitters and a rate of 2, a start row of 32 and 128 output rows become
  // start row 8 and 32 rows; if there are 32 chirps, only 24 of those rows can be range
  // transformed.
  const int perTx = m_txEnabled * std::max(p.CHIPCONFIGINFO.MCUDSRate, 1);
  m_startRow = m_refWave._1DFFTOutputStartRow / perTx;
  m_transformRows = m_refWave._1DFFTOutputRows / perTx;
  // With one wave selected, each wave has only its share of the rows.
  if (m_waveIndex >= 0) m_transformRows /= std::max(p.MULTI_WAVE_INFO.WaveCount, 1);
  // The range plan takes input rows S .. S + R - 1 of the chirps there are.
  m_rangeRows = m_transformRows > 0 && m_startRow < m_chirps ? std::min(m_transformRows, m_chirps - m_startRow) : 0;

  CRangeDopplerFrontEnd::tagSIZES sizes;
  sizes.firstRow = m_startRow;
  sizes.rows = m_rangeRows;
  sizes.inputCols = sizes.fftSize = m_fftSize;
  sizes.rangeWindowKind = w._1DFFTWindowType;
  sizes.rangeWindowLength = w.RawSampleSize;
  sizes.dopplerWindowKind = m_refWave._2DFFTWindowType;
  sizes.dopplerWindowLength = m_refWave._2DFFTCalcSize;
  // One plan per virtual channel, as every channel transforms its own matrices.
  sizes.dopplerPlans = m_virtualChannels;
  m_frontEnd.Init(sizes);

  // Stays 0 when no scaling applies. A Garnet chip with a wave 0 range size of 256 gets 16.
  // Another chip with real samples gets 8 for a Doppler size of 64, and 2 for sizes of 8 and
  // below, where an eighth would be 1 or less.
  double divisor = 0.0;
  if (w._2DFFTScaleEnable) {
    const int chip = p.CHIPCONFIGINFO.ChipType;
    const int size0 = p.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTCalcSize;
    if (RadarChip_IsGarnet(chip) && size0 >= 16)
      divisor = size0 * 0.0625;
    else if (RadarChip_HasRealSamples(chip))
      divisor = FirstWave()._2DFFTCalcSize <= 8 ? 2.0 : FirstWave()._2DFFTCalcSize * 0.125;
  }
  // A window, a divisor or the clutter filter each change the rows before the transform, so the
  // plan then reads m_filtered. Without them it reads m_selected directly and the copy is saved.
  m_dopplerFromFiltered =
      m_frontEnd.DopplerWindow() != nullptr || divisor > 0.0 || p.BGREMOVE.BGClusterRemoveEnable != 0;
  // The plan transforms input rows S .. S + R - 1 of the selected rows.
  const int inputRows = std::min(m_startRow + m_transformRows, m_selectedRows) - m_startRow;
  // If set, the half-length shift of the Doppler rows is left to the weights and DopplerTransform
  // skips ColShiftComplexArray. Alternating the sign of the input rows gives that shift exactly
  // only for an even length, and there must be enough input rows to fill the whole transform.
  m_shiftFolded = m_dopplerFromFiltered && inputRows >= m_dopplerRows && m_dopplerRows % 2 == 0;
  m_frontEnd.BuildWeights(std::max(m_selectedRows, 0), std::min(m_selectedRows, w._2DFFTCalcSize), divisor,
                          m_shiftFolded ? m_startRow : -1);

  const int last = m_startRow + m_transformRows - 1;
  for (int v = 0; v < m_virtualChannels; ++v) {
    const size_t i = size_t(v);
    // No plan is made if the start row lies beyond the selected rows, since it would have no
    // input.
    if (m_transformRows > 0 && m_startRow < m_selectedRows) {
      CComplexMat& dopplerIn = m_dopplerFromFiltered ? m_filtered[i] : m_selected[i];
      tagMATRIX_OPERATOR_RANGE dInRows = Rows(m_startRow, last), dOutRows = Rows(0, m_dopplerRows - 1);
      tagMATRIX_OPERATOR_RANGE dInCols = Rows(0, -1), dOutCols = Rows(0, -1);
      m_frontEnd.PlanDoppler(v, dopplerIn, m_doppler[i], &dInRows, &dInCols, &dOutRows, &dOutCols);
    }
    // Measured planning wrote into the matrices: start the run from zeros.
    for (auto* kind : {&m_raw, &m_selected, &m_filtered, &m_doppler, &m_detect}) (*kind)[i].ZeroValue();
  }
  m_zeroRow.Init(1, std::max(m_fftSize, 1), 1);
}

void CRadarProcessFilter_MOD::OnStart() {
  CAutoBaseLock guard(FilterLock());
  const tagRADARPARAMETER& p = gRadarParameter;
  int txMax, rxMax;
  RadarProcess_GetChannelSlots(&p, &txMax, &rxMax);
  m_txMax = txMax;
  m_rxMax = rxMax;
  m_txEnabled = std::max(RadarParameter_GetTxChannelCount(&p), 1);
  m_waveIndex = RadarParameter_GetSelectWaveIndex(&p);
  // The reference wave and the wave index have to be in place before the resolutions, the sizes
  // and the plans below are derived from them.
  p.MULTI_WAVE_INFO.GetMaxSamplesWaveInfo(&m_refWave);
  UpdateParameters();
  UpdateDetectorResolutions();
  ResetFrames();

  const int ds = std::max(p.CHIPCONFIGINFO.MCUDSRate, 1);
  m_virtualChannels = txMax * rxMax;
  m_chirps = std::max(FirstWave().ChirpsPerFrame / (m_txEnabled * ds), 1);
  m_fftSize = std::max({m_refWave.RawSampleSize, m_refWave._1DFFTCalcSize, 0});
  m_bins = std::max(m_refWave._1DFFTOutputCols, 0);
  m_dopplerRows = std::max(m_refWave._2DFFTCalcSize, 0);
  // Not divided by the MCUDSRate factor, unlike m_chirps. With a rate above 1 there are more rows
  // here than SelectedBins reports, and the extra ones in m_selected stay zero.
  m_selectedRows = std::max(m_refWave._1DFFTOutputRows / m_txEnabled, 0);
  const size_t v = size_t(m_virtualChannels);
  for (auto* kind : {&m_clutterA, &m_clutterB, &m_raw, &m_selected, &m_filtered, &m_doppler, &m_detect})
    kind->assign(v, CComplexMat());
  for (size_t i = 0; i < v; ++i) {
    // One row per channel is enough, since the clutter filter runs through all rows with the same
    // memory. A new run starts it from zero.
    m_clutterA[i].Init(1, m_bins, 1);
    m_clutterB[i].Init(1, m_bins, 1);
    m_raw[i].Init(m_chirps, m_fftSize, 1);
    m_selected[i].Init(m_selectedRows, m_bins, 1);
    m_filtered[i].Init(m_selectedRows, m_bins, 1);
    m_doppler[i].Init(m_dopplerRows, m_bins, 1);
    m_detect[i].Init(m_dopplerRows, m_bins, 1);
  }
  BuildPlans();
  m_detector.Setup(m_horzPairs, m_vertPairs, &m_horzBounds, &m_vertBounds);

  // Two lanes per virtual channel: lane 2v carries the real part and lane 2v + 1 the imaginary
  // part. Started last, when everything a frame needs is ready.
  Queue().Start(GetName(), 2 * m_virtualChannels);
}

void CRadarProcessFilter_MOD::OnStop() {
  // Logged only while the thread runs, so a repeated stop, such as the one from the destructor,
  // adds no second line.
  if (Queue().IsThreadRunning())
    DbgOutputA(2, "%s: Processed Count=%lld, time=%.3fs\r\n", GetName(), static_cast<long long>(GetProcessedFrames()),
               Queue().GetWaitSeconds() + Queue().GetProcessSeconds());
  // The queue stops before the lock is taken, because a frame in progress needs the same lock to
  // finish.
  Queue().Stop();

  CAutoBaseLock guard(FilterLock());
  // The detector was given pointers to the bound lists, so it is reset before they are emptied.
  // The bounds do not outlast the run and have to be added again for the next one.
  m_detector.Reset();
  m_frontEnd.Free();
  DetectMaps_ClearBounds(&m_horzBounds);
  DetectMaps_ClearBounds(&m_vertBounds);
  m_horzPairs.clear();
  m_vertPairs.clear();
  for (auto* kind : {&m_clutterA, &m_clutterB, &m_raw, &m_selected, &m_filtered, &m_doppler, &m_detect})
    kind->clear();
  // With 0 channels ProcessFrame returns early and a wave change does not plan over matrices that
  // are gone.
  m_virtualChannels = 0;
}

void CRadarProcessFilter_MOD::OnSelectWaveIndexChanged(int index) {
  CAutoBaseLock guard(FilterLock());
  // Every negative index becomes -1, and one that is too large becomes the last wave. The matrices
  // keep the sizes from OnStart, so the loaders limit their rows and columns to both the new wave
  // and those sizes.
  m_waveIndex = index < 0 ? -1 : std::min(index, RADAR_MAX_WAVE_COUNT - 1);
  if (m_virtualChannels > 0) BuildPlans();
  UpdateDetectorResolutions();
}

// ---- the frame step ----

void CRadarProcessFilter_MOD::ProcessFrame(tagDATA_FOLLOW_BUFFER** items) {
  CAutoBaseLock guard(FilterLock());
  // Counted before the channel test, so the status text includes frames that are not processed.
  const int64_t frame = CountFrame();
  const tagRADARPARAMETER& p = gRadarParameter;
  const int dataType = p.CHIPCONFIGINFO.DataType;
  const int v = m_virtualChannels;
  if (v <= 0) return;
  // The selected matrices are only made when something reads them:
  // listeners, the clutter filter or an unweighted Doppler transform.
  const bool unread = m_dopplerFromFiltered && !p.BGREMOVE.BGClusterRemoveEnable && m_processListeners.GetCount() == 0;
  // Chip spectra are loaded weighted unless they are calibrated first.
  const bool loadWeighted =
      unread && RadarDataKind_IsRangeSpectrum(dataType) && !p.CALIBRATIONINFO.IsPhaseCalibration;
  const bool raw = RadarDataKind_IsRaw(dataType);
  if (raw) {
    // Channel by channel, so each one's chirps, spectra and maps stay in the cache.
    const bool keepRaw = m_processListeners.GetCount() > 0;
    // TransformRange and DopplerTransform must get the same value. If it is true, the weighted
    // rows go straight to m_filtered and the Doppler step must not weight them again; if it is
    // false, that step builds them from m_selected.
    const bool fromSpectrum = unread;
    for (int i = 0; i < v; ++i) {
      TransformRange(i, items, keepRaw, fromSpectrum);
      RemoveClutter(i);
      DopplerTransform(i, fromSpectrum);
    }
    // Called before detection and under the filter lock. The matrices are the filter's own and are
    // reused for the next frame, so a listener that wants to keep them has to copy.
    m_processListeners.ForEach([&](IRadarDataProcessListener* l, uint64_t ctx) {
      l->OnRadarDataRawInfo(uint64_t(frame), m_txMax, m_rxMax, m_raw.data(), ctx);
    });
  } else if (RadarDataKind_IsRangeSpectrum(dataType)) {
    LoadRangeSpectra(items, loadWeighted);
    for (int i = 0; i < v; ++i) {
      RemoveClutter(i);
      DopplerTransform(i, loadWeighted);
    }
  } else if (RadarDataKind_IsRangeDoppler(dataType)) {
    LoadMaps(items);
  } else {
    return;
  }
  const bool noiseRemove = p.BGREMOVE.NoiseRemoveEnable != 0;
  // With noise removal on, the detector works on the copies in m_detect, so whatever it changes
  // there does not reach the m_doppler maps given to the listeners.
  std::vector<CComplexMat>& detectInput = noiseRemove ? m_detect : m_doppler;
  m_detector.DetectFrame(uint64_t(frame), detectInput.data(), v);
  m_processListeners.ForEach([&](IRadarDataProcessListener* l, uint64_t ctx) {
    l->OnRadarDataFFTInfo(uint64_t(frame), m_txMax, m_rxMax, m_selected.data(), m_doppler.data(),
                          detectInput.data(), ctx);
  });
}

// Loads the chirps of one channel, transforms them in chunks and passes each spectrum row to
// TakeSpectrumRow. Chips with real samples have no imaginary element, so the loaders get a null
// pointer for it.
void CRadarProcessFilter_MOD::TransformRange(int v, tagDATA_FOLLOW_BUFFER** items, bool keepRaw, bool weighted) {
  const tagRADAR_WAVE_INFO& w = WorkingWave();
  const bool realOnly = RadarChip_HasRealSamples(gRadarParameter.CHIPCONFIGINFO.ChipType);
  const int stride = m_refWave.SamplesPerChirp;
  const int count = std::clamp(std::min(w.RawSampleSize, stride), 0, m_fftSize);
  const tagDATA_FOLLOW_BUFFER* re = items[2 * v];
  const tagDATA_FOLLOW_BUFFER* im = realOnly ? nullptr : items[2 * v + 1];
  const short* reSamples = ProcessFrame_Samples(re);
  const short* imSamples = im ? ProcessFrame_Samples(im) : nullptr;
  const int available = SampleCountOf(re);
  // Can be 0 or negative when the element ends early, which the callers test. With a stride and
  // count of 128 and 300 samples, chirp 2 gets 44 and chirp 3 gives -84.
  auto samples = [&](int chirp) { return std::min(count, available - chirp * stride); };
  // The raw matrices only serve data-process listeners: the chirps the
  // range transform leaves out are loaded here, the others with their rows.
  const int first = m_startRow, end = first + m_rangeRows;
  if (keepRaw)
    for (int j = 0; j < m_chirps; ++j) {
      const int n = samples(j);
      if (n <= 0 || (j >= first && j < end)) continue;
      sse_load_short_to_complex(reSamples + j * stride, imSamples ? imSamples + j * stride : nullptr,
                                m_raw[size_t(v)].GetData() + size_t(j) * m_fftSize, n);
    }
  CRangeProfile& range = m_frontEnd.Range();
  const int chunk = m_frontEnd.ChunkRows();
  // Row s of a chunk is chirp first + c0 + s, but its spectrum becomes row c0 + s, counted from
  // the start row. With first = 8, c0 = 4 and s = 1, chirp 13 gives spectrum row 5.
  for (int c0 = 0; c0 < m_rangeRows && m_frontEnd.HasRange(); c0 += chunk) {
    for (int s = 0; s < chunk; ++s) {
      const int j = first + c0 + s, n = samples(j);
      if (n <= 0) continue;
      tagComplex* rawRow = keepRaw ? m_raw[size_t(v)].GetData() + size_t(j) * m_fftSize : nullptr;
      range.LoadRow(s, reSamples + j * stride, imSamples ? imSamples + j * stride : nullptr, n, 0, rawRow);
    }
    range.Transform();
    for (int s = 0; s < chunk; ++s) TakeSpectrumRow(v, c0 + s, range.Spectrum(), s, weighted);
  }
  // Spectrum rows the transform does not write are zero.
  for (int r = m_rangeRows; r < m_chirps; ++r) {
    // TakeSpectrumRow works on its row in place, so the shared row is cleared before each use.
    m_zeroRow.ZeroValue();
    TakeSpectrumRow(v, r, m_zeroRow, 0, weighted);
  }
  if (weighted) {
    // There can be more weighted rows than chirps. The loops above end at m_chirps, so the rest
    // are cleared here to keep them out of the Doppler sum.
    CComplexMat& out = m_filtered[size_t(v)];
    const int rows = std::min(out.GetRows(), int(m_frontEnd.Weights().size()));
    for (int r = std::max(m_chirps, 0); r < rows; ++r)
      std::fill_n(out.GetData() + size_t(r) * out.GetCols(), out.GetCols(), tagComplex{0.0, 0.0});
  }
}

// Scales and calibrates row s of spectrum in place, then copies its kept bins to row r of channel
// v. The order matters: after the copy, neither step would reach the matrices.
void CRadarProcessFilter_MOD::TakeSpectrumRow(int v, int r, CComplexMat& spectrum, int s, bool weighted) {
  const tagRADARPARAMETER& p = gRadarParameter;
  const tagRADAR_WAVE_INFO& w = WorkingWave();
  const int perTx = m_txEnabled * std::max(p.CHIPCONFIGINFO.MCUDSRate, 1);
  // Scaling and calibration of the kept rows and bins.
  const int c0 = w._1DFFTOutputStartCol;
  if (r < w._1DFFTOutputRows / perTx && w._1DFFTOutputCols > 0) {
    if (w._1DFFTScaleEnable) {
      const double divisor = ProcessFrame_RangeScaleDivisor(p, FirstWave());
      if (divisor > 0.0) {
        tagMATRIX_OPERATOR_RANGE rr = Rows(s, s), cc = Rows(c0, c0 + w._1DFFTOutputCols - 1);
        spectrum.DivValue(divisor, divisor, &rr, &cc);
      }
    }
    if (p.CALIBRATIONINFO.IsPhaseCalibration) {
      tagMATRIX_OPERATOR_RANGE rr = Rows(s, s), cc = Rows(c0, c0 + w._1DFFTOutputCols - 1);
      // Channels beyond the calibration table get the factor 1.
      spectrum.MulComplex(v < kCalibrationFactors ? m_calibration[v] : tagComplex{1.0, 0.0}, &rr, &cc);
    }
  }
  const tagBINS bins = SelectedBins();
  const tagComplex* row = spectrum.GetData() + size_t(s) * spectrum.GetCols() + bins.first;
  if (!weighted) {
    // Rows outside the selection are not touched and keep the zeros from BuildPlans.
    if (r < bins.rows && bins.cols > 0)
      std::memcpy(m_selected[size_t(v)].GetData() + size_t(r) * m_bins, row, sizeof(tagComplex) * size_t(bins.cols));
    return;
  }
  // The weighted copy of the selected row: cells outside the selected bins
  // are those the selected matrix keeps at zero.
  CComplexMat& out = m_filtered[size_t(v)];
  const std::vector<double>& weights = m_frontEnd.Weights();
  if (r >= std::min(out.GetRows(), int(weights.size()))) return;
  tagComplex* dst = out.GetData() + size_t(r) * out.GetCols();
  const int cols = r < bins.rows ? std::min(bins.cols, out.GetCols()) : 0;
  // A complex cell is two doubles, hence 2 * cols values with the same row weight.
  if (cols > 0) sse_array_mul_value(&dst->re, &row->re, weights[size_t(r)], 2 * cols);
  std::fill(dst + cols, dst + out.GetCols(), tagComplex{0.0, 0.0});
}

void CRadarProcessFilter_MOD::LoadRangeSpectra(tagDATA_FOLLOW_BUFFER** items, bool weighted) {
  // Range spectra from the chip go straight to the selected rows (or their
  // weighted copies): the selection of a spectrum starts at column 0.
  const tagRADARPARAMETER& p = gRadarParameter;
  const tagRADAR_WAVE_INFO& w = WorkingWave();
  const int stride = m_refWave.SamplesPerChirp;
  const int perTx = m_txEnabled * std::max(p.CHIPCONFIGINFO.MCUDSRate, 1);
  // The smallest of the chirps, the output rows per transmitter and the matrix rows, so that no
  // row is written outside m_selected.
  const int rows = std::min({m_chirps, w._1DFFTOutputRows / perTx, m_selectedRows});
  const int cols = std::clamp(w._1DFFTOutputCols, 0, std::min({m_fftSize, stride, m_bins}));
  const bool calibrate = p.CALIBRATIONINFO.IsPhaseCalibration != 0;
  for (int i = 0; i < m_virtualChannels; ++i) {
    const short* re = ProcessFrame_Samples(items[2 * i]);
    const short* im = ProcessFrame_Samples(items[2 * i + 1]);
    const int available = std::min(SampleCountOf(items[2 * i]), SampleCountOf(items[2 * i + 1]));
    // No calibration takes place on this path, which is why ProcessFrame asks for it only when
    // phase calibration is off.
    if (weighted) {
      // What the weighted copy of the selected matrix would hold: its
      // cells outside the loaded bins are zero.
      CComplexMat& out = m_filtered[size_t(i)];
      const std::vector<double>& weights = m_frontEnd.Weights();
      const int outRows = std::min(out.GetRows(), int(weights.size()));
      for (int j = 0; j < outRows; ++j) {
        tagComplex* dst = out.GetData() + size_t(j) * out.GetCols();
        const int n = j < rows ? std::clamp(available - j * stride, 0, std::min(cols, out.GetCols())) : 0;
        if (n > 0) simd_paths::LoadScaled(re + j * stride, im + j * stride, dst, weights[size_t(j)], n);
        std::fill(dst + n, dst + out.GetCols(), tagComplex{0.0, 0.0});
      }
      continue;
    }
    for (int j = 0; j < rows; ++j) {
      const int offset = j * stride;
      const int n = std::min(cols, available - offset);
      if (n <= 0) continue;
      sse_load_short_to_complex(re + offset, im + offset, m_selected[size_t(i)].GetData() + size_t(j) * m_bins, n);
    }
    if (calibrate && rows > 0) {
      tagMATRIX_OPERATOR_RANGE r = Rows(0, rows - 1);
      m_selected[size_t(i)].MulComplex(i < kCalibrationFactors ? m_calibration[i] : tagComplex{1.0, 0.0}, &r, nullptr);
    }
  }
}

// The chip has already done both transforms, so the samples go directly into the maps. Both
// m_doppler and m_detect are filled, because ProcessFrame picks either one as detector input.
void CRadarProcessFilter_MOD::LoadMaps(tagDATA_FOLLOW_BUFFER** items) {
  const tagRADAR_WAVE_INFO& w = WorkingWave();
  const int stride = m_refWave.SamplesPerChirp;
  const int rows = std::clamp(w._2DFFTCalcSize, 0, m_dopplerRows);
  const int cols = std::clamp(std::min(w.SamplesPerChirp, stride), 0, m_bins);
  for (int i = 0; i < m_virtualChannels; ++i) {
    const short* re = ProcessFrame_Samples(items[2 * i]);
    const short* im = ProcessFrame_Samples(items[2 * i + 1]);
    const int available = std::min(SampleCountOf(items[2 * i]), SampleCountOf(items[2 * i + 1]));
    for (int l = 0; l < rows; ++l) {
      const int offset = l * stride;
      const int n = std::min(cols, available - offset);
      if (n <= 0) continue;
      sse_load_short_to_complex(re + offset, im + offset, m_doppler[size_t(i)].GetData() + size_t(l) * m_bins, n);
      sse_load_short_to_complex(re + offset, im + offset, m_detect[size_t(i)].GetData() + size_t(l) * m_bins, n);
    }
  }
}

// The part of a spectrum row that is kept. The columns are cut at the end of the row, so the copy
// cannot read beyond it: with a row of 128 bins, a start column of 8 and 128 output columns, at
// most 120 remain, and never more than m_bins.
CRadarProcessFilter_MOD::tagBINS CRadarProcessFilter_MOD::SelectedBins() const {
  const tagRADARPARAMETER& p = gRadarParameter;
  const tagRADAR_WAVE_INFO& w = WorkingWave();
  const int perTx = m_txEnabled * std::max(p.CHIPCONFIGINFO.MCUDSRate, 1);
  const int first = std::max(w._1DFFTOutputStartCol, 0);
  const int rows = std::clamp(w._1DFFTOutputRows / perTx, 0, std::min(m_chirps, m_selectedRows));
  const int cols = std::clamp(std::min(w._1DFFTOutputCols, m_fftSize - first), 0, m_bins);
  return tagBINS{rows, first, cols};
}

void CRadarProcessFilter_MOD::RemoveClutter(int v) {
  const tagRADARPARAMETER& p = gRadarParameter;
  if (!p.BGREMOVE.BGClusterRemoveEnable) return;
  const size_t i = size_t(v);
  const tagRADAR_WAVE_INFO& w = WorkingWave();
  const int perTx = m_txEnabled * std::max(p.CHIPCONFIGINFO.MCUDSRate, 1);
  // The last row and column are inclusive. A count of 0 gives -1, for which the filter returns
  // without changing anything.
  RemoveClutterTwoStage(m_selected[i], w._1DFFTOutputRows / perTx - 1, w._1DFFTOutputCols - 1, m_clutterA[i],
                        m_clutterB[i], p.BGREMOVE.BGClusterAlpha, p.BGREMOVE.BGClusterBeta, m_filtered[i]);
}

// Weights the input rows if that has not been done yet, transforms them and puts the Doppler rows
// in shifted order. The plan fixed the input matrix in BuildPlans, so the weighted rows must end
// up in m_filtered.
void CRadarProcessFilter_MOD::DopplerTransform(int v, bool weighted) {
  const size_t i = size_t(v);
  if (m_dopplerFromFiltered && !weighted) {
    // The weighted copy (in place after the clutter filter).
    const CComplexMat& in = gRadarParameter.BGREMOVE.BGClusterRemoveEnable ? m_filtered[i] : m_selected[i];
    CComplexMat& out = m_filtered[i];
    const std::vector<double>& weights = m_frontEnd.Weights();
    const int cols = std::min(in.GetCols(), out.GetCols());
    const int rows = std::min(out.GetRows(), int(weights.size()));
    for (int r = 0; r < rows; ++r) {
      tagComplex* dst = out.GetData() + size_t(r) * out.GetCols();
      const int n = r < in.GetRows() ? cols : 0;
      if (n > 0) sse_array_mul_value(&dst->re, &in.GetData()[size_t(r) * in.GetCols()].re, weights[size_t(r)], 2 * n);
      std::fill(dst + n, dst + out.GetCols(), tagComplex{0.0, 0.0});
    }
  }
  CComplexMat& map = m_doppler[i];
  // Here the transform fills every row of the map, because the folded shift requires at least
  // m_dopplerRows input rows, so nothing has to be cleared first.
  if (m_shiftFolded) {
    m_frontEnd.TransformDoppler(v);
  } else {
    // Rows the transform does not write stay zero in every frame.
    const int written = std::min(m_transformRows, m_dopplerRows);
    // The shift below moves data between rows, so values of the last frame can sit in rows that
    // the transform does not write.
    if (written < m_dopplerRows) {
      tagMATRIX_OPERATOR_RANGE r = Rows(std::max(written, 0), m_dopplerRows - 1);
      map.ZeroValue(&r, nullptr);
    }
    m_frontEnd.TransformDoppler(v);
    ColShiftComplexArray(map.GetData(), map.GetRows(), map.GetCols(), nullptr, nullptr);
  }
  // Taken after the shift, so the copy has the same row order as the map.
  if (gRadarParameter.BGREMOVE.NoiseRemoveEnable) map.CopyTo(m_detect[i]);
}
