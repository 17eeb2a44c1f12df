/*
 * Turns radar frames into the distance, breathing rate and heart rate of a person at one range
 * gate. OnStart sizes the matrices and rings; ProcessVitalFrame then reduces a frame to one range
 * spectrum, whose magnitudes and phases UpdateVitalSigns stores in the rings. The magnitudes
 * decide the gate, and the phases around it give the motion signal from which the rates are
 * estimated. m_vitalFrames tells whether enough history exists; setting it to 0 restarts the
 * measurement but leaves the rings, estimate histories and last rates in place. The private
 * helpers rely on their caller holding the filter lock.
 */
#include "procyra/processing/RadarProcessFilter_VS0A.h"

#include "commora/DbgOutput.h"
#include "procyra/dsp/IIRFilter.h"
#include "procyra/dsp/TestWave.h"
#include "procyra/dsp/WindowFunctions.h"
#include "procyra/pipeline/RadarDataFilter_VS.h"
#include "procyra/processing/RadarProcessFilter_MOD.h"

#include <algorithm>
#include <cmath>

namespace {

// Every estimate, the gate choice and the checks run every this many frames.
constexpr int kEstimatePeriod = 20;
// A gate jump of more than this restarts the measurement.
constexpr int kGateJump = 4;

// Rate of rate-spectrum bin b, per minute.
inline double RateOfBin(int b) { return 4.0 * b; }

// Low-pass ahead of the rate spectrum.
constexpr double kLowPassB[5] = {1.0, 4.0, 6.0, 4.0, 1.0};
// These sum to about 0.3902 and kLowPassB to 16, a gain of about 41 at zero frequency; the factor
// 0.0244 in EstimateRates is about 1/41 and cancels it.
constexpr double kLowPassA[5] = {1.0, -1.360886909083341, 1.077076648353222, -0.385433672539133, 0.059488647154421};
// Weights of the heart bins 25 .. 60 in the harmonic product.
constexpr double kHarmonicWeights[36] = {0.8,  0.82, 0.84, 0.86, 0.88, 0.9,  0.92, 0.94, 0.96, 0.98, 1.0,  1.0,
                                         1.0,  1.0,  1.0,  1.0,  0.98, 0.96, 0.94, 0.92, 0.9,  0.88, 0.86, 0.84,
                                         0.82, 0.8,  0.78, 0.76, 0.74, 0.72, 0.7,  0.69, 0.68, 0.66, 0.64, 0.62};

// Needs n > 0, since the sum is divided by n.
double MeanOf(const double* v, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += v[i];
  return s / n;
}

// Sample variance (divisor count - 1).
double VarianceOf(const double* v, int n) {
  const double mean = MeanOf(v, n);
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += (v[i] - mean) * (v[i] - mean);
  return s / (n - 1);
}

}  // namespace

CRadarProcessFilter_VS0A::CRadarProcessFilter_VS0A() : CVitalProcessFilter(1) {}

// Stopping here rather than in a base destructor happens while this class's members and its
// FreeRun override still exist.
CRadarProcessFilter_VS0A::~CRadarProcessFilter_VS0A() { OnStop(); }

int CRadarProcessFilter_VS0A::GetVitalFrames() {
  CAutoBaseLock guard(FilterLock());
  return m_vitalFrames;
}

int CRadarProcessFilter_VS0A::GetGate() {
  CAutoBaseLock guard(FilterLock());
  return m_gate;
}

// ---- run set-up ----

void CRadarProcessFilter_VS0A::FreeRun() {
  // With this flag down, ProcessVitalFrame counts a frame and returns before touching the buffers
  // released below.
  m_ready = false;
  m_range.Free();
  FreeWin(m_specWindow);
  m_specWindow = nullptr;
  m_specPlan = CFFTW3Matrix();
  m_magnitudes.clear();
  m_phases.clear();
}

void CRadarProcessFilter_VS0A::OnStart() {
  CAutoBaseLock guard(FilterLock());
  BeginRun();
  const int rawSize = std::max(m_wave.RawSampleSize, 0), calc = std::max(m_wave._1DFFTCalcSize, 0);
  m_historyCols = std::max(m_wave._1DFFTOutputCols, 0);
  m_ready = calc > 0 && m_historyCols > 0;
  if (m_ready) {
    CRangeProfile::tagSIZES sizes;
    // The input row must hold both the raw samples and the full transform length, so the larger of
    // the two is taken.
    sizes.inputCols = std::max(rawSize, calc);
    sizes.fftSize = calc;
    sizes.windowKind = CRangeProfile::kHanningAnyLength;
    sizes.windowLength = rawSize;
    m_range.Init(sizes);
    hanningWin(kWaveSamples, &m_specWindow);
    m_phaseRow.Init(1, calc, 1);
    m_filteredSpectrum.Init(1, m_historyCols, 1);
    m_clutterA.Init(1, m_historyCols, 1);
    m_clutterB.Init(1, m_historyCols, 1);
    m_specIn.Init(1, kWaveSamples, 1);
    m_specOut.Init(1, kWaveSamples, 1);
    m_specPlan.InitRowPlan(m_specIn, m_specOut, -1, 0);
    // Measured planning wrote into the matrices.
    for (CComplexMat* m : {&m_specIn, &m_specOut}) m->ZeroValue();
    m_magnitudes.assign(size_t(kMagnitudeFrames) * m_historyCols, 0.0);
    m_phases.assign(size_t(kPhaseFrames) * m_historyCols, 0.0);
  }
  m_magnitudeHead = m_phaseHead = 0;
  // With no previous gate, the first choice in ReselectGate cannot count as a jump.
  m_prevGate = m_gate = -1;
  m_vitalFrames = 0;
  // The seeds weigh on the early rates: an uninterrupted first measurement makes at most 16
  // estimates from frame 300 to frame 600, so at least 44 of the 60 entries are still 15 or 70
  // when the first trimmed means are taken.
  std::fill(std::begin(m_breathHistory), std::end(m_breathHistory), 15.0);
  std::fill(std::begin(m_heartHistory), std::end(m_heartHistory), 70.0);
  m_breathRate = m_heartRate = 0.0;
  StartQueue();
}

// ---- the frame step ----

void CRadarProcessFilter_VS0A::ProcessVitalFrame(tagDATA_FOLLOW_BUFFER** items) {
  CAutoBaseLock guard(FilterLock());
  CountFrame();
  if (!m_ready) return;
  const tagRADARPARAMETER& p = gRadarParameter;
  const tagRADAR_WAVE_INFO& w = ProcessFrame_WorkingWave(p, m_wave);
  const int stride = std::max(w.SamplesPerChirp, 0);
  const int perTx = ProcessFrame_ChirpDivisor(p);
  // At least 1, because addChirps divides by this count.
  const int chirps = std::max(p.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame / perTx, 1);
  // A larger wave than the run's is read only as far as the matrices go.
  CComplexMat& spectrum = m_range.Spectrum();
  const int bins = std::clamp(w._1DFFTOutputCols, 0, std::min(m_historyCols, spectrum.GetCols()));
  const short* re = ProcessFrame_Samples(items[0]);
  const short* im = ProcessFrame_Samples(items[1]);
  const int64_t available = std::min(DataFollowBuffer_GetSize(items[0]), DataFollowBuffer_GetSize(items[1])) / 2;
  const int dataType = p.CHIPCONFIGINFO.DataType;
  // Writes the mean of the chirps into row. Averaging before the transform gives the same spectrum
  // as averaging transformed chirps, since the transform is linear, and needs only one transform
  // per frame.
  auto addChirps = [&](CComplexMat* row, int count, const double* window) {
    tagComplex* sum = row->GetData();
    // The whole row is cleared, so columns past count act as zero padding and hold nothing from
    // the previous frame.
    std::fill_n(sum, row->GetCols(), tagComplex{0.0, 0.0});
    for (int i = 0; i < chirps; ++i) {
      const int64_t offset = int64_t(i) * stride;
      // Keeps reads inside the buffer: with 1000 samples available, offset 900 and count 256, only
      // 100 are added; a chirp starting past the end adds none.
      const int n = static_cast<int>(std::clamp<int64_t>(available - offset, 0, count));
      for (int j = 0; j < n; ++j) {
        const double weight = window ? window[j] : 1.0;
        sum[j].re += re[offset + j] * weight;
        sum[j].im += im[offset + j] * weight;
      }
    }
    for (int j = 0; j < row->GetCols(); ++j) sum[j] = tagComplex{sum[j].re / chirps, sum[j].im / chirps};
  };
  if (RadarDataKind_IsRaw(dataType)) {
    CComplexMat& input = m_range.Input();
    // Also limited by the window length, because addChirps reads one window value per sample.
    const int samples = std::min({std::max(w.RawSampleSize, 0), input.GetCols(),
                                  m_range.Window() ? m_range.WindowLength() : input.GetCols()});
    addChirps(&input, samples, m_range.Window());
    m_range.Transform();
  } else if (RadarDataKind_IsRangeSpectrum(dataType)) {
    addChirps(&spectrum, bins, nullptr);
  } else {
    return;
  }
  // GateRange clamps to bins - 1 and so needs at least one bin.
  if (bins <= 0) return;
  UpdateVitalSigns(bins);

  // The gate is looked up again because UpdateVitalSigns may have changed or dropped it; this
  // distance can therefore differ from the one sent with OnRadarVitalSignResultTargetInfo in the
  // same frame.
  const double distance = (CurrentGate(bins) + 1) * m_rangeResolution;
  const int progress = m_vitalFrames >= kFramesToRates ? 100 : m_vitalFrames * 100 / kFramesToRates;
  VitalSignListeners().ForEach([&](IRadarVitalSignListener* l, uint64_t ctx) {
    l->OnRadarVitalSignResultUpdateValue(distance, m_breathRate, m_heartRate, kVitalSignExtraInfoHost, progress, ctx);
  });
}

// Needs bins >= 1. With 64 bins, a minimum of 70 and a maximum of 20 both become 63, so the range
// is never empty.
void CRadarProcessFilter_VS0A::GateRange(int bins, int* first, int* last) const {
  const tagRADAR_OBJECT_DETECT_INFO& od = gRadarParameter.OBJECTDETECT;
  *first = std::clamp(od.RangeGateMin, 0, bins - 1);
  *last = std::clamp(od.RangeGateMax, *first, bins - 1);
}

int CRadarProcessFilter_VS0A::CurrentGate(int bins) const {
  int first, last;
  GateRange(bins, &first, &last);
  // Until a gate is chosen the middle of the range stands in, for example 7 for gates 4 to 11. The
  // upper limit matters when a later frame has fewer bins than the one that chose m_gate.
  return std::min(m_gate >= 0 ? m_gate : (first + last) / 2, bins - 1);
}

void CRadarProcessFilter_VS0A::UpdateVitalSigns(int bins) {
  const tagRADARPARAMETER& p = gRadarParameter;
  ++m_vitalFrames;
  // Clutter removal runs on every frame, whatever BGClusterRemoveEnable says.
  RemoveClutterTwoStage(m_range.Spectrum(), 0, bins - 1, m_clutterA, m_clutterB, p.BGREMOVE.BGClusterAlpha,
                        p.BGREMOVE.BGClusterBeta, m_filteredSpectrum);
  // The oldest rows of the rings take the newest frame.
  double* magnitudes = &m_magnitudes[size_t(m_magnitudeHead) * m_historyCols];
  const tagComplex* filtered = m_filteredSpectrum.GetData();
  // Columns past bins are set to 0, otherwise they would keep values from the frame this row held
  // before.
  for (int k = 0; k < m_historyCols; ++k) magnitudes[k] = k < bins ? std::hypot(filtered[k].re, filtered[k].im) : 0.0;
  m_magnitudeHead = (m_magnitudeHead + 1) % kMagnitudeFrames;
  // The phases come from the range spectrum, not from m_filteredSpectrum, which serves only the
  // magnitudes.
  m_range.Spectrum().PhaseTo(m_phaseRow);
  double* phases = &m_phases[size_t(m_phaseHead) * m_historyCols];
  for (int k = 0; k < m_historyCols; ++k) phases[k] = k < bins ? m_phaseRow.GetData()[k].re : 0.0;
  m_phaseHead = (m_phaseHead + 1) % kPhaseFrames;

  // Taken before ReselectGate runs, so on an estimate frame the waves and rates still belong to
  // the previous gate.
  const int gate = CurrentGate(bins);
  if (VitalSignListeners().GetCount() > 0) {
    const double angle = VitalSign_AsinDegrees(m_phaseRow.GetData()[gate].re * m_angleCoef, kVitalSignPhaseAngleDegrees);
    VitalSignListeners().ForEach([&](IRadarVitalSignListener* l, uint64_t ctx) {
      l->OnRadarVitalSignResultTargetInfo(gate, (gate + 1) * m_rangeResolution, angle, ctx);
    });
  }
  // By now the phase ring holds only rows of this measurement, as 300 frames have overwritten it
  // since the count was 0.
  if (m_vitalFrames >= kPhaseFrames) {
    double rate[kWaveSamples];
    std::fill(std::begin(m_signal), std::end(m_signal), 0.0);
    // m_signal is the sum of three gates, not their mean, and the limits in EstimateRates apply to
    // that sum. At gate 0 the clamp in GetGatePhaseRate makes gate 0 count twice.
    for (int g = gate - 1; g <= gate + 1; ++g) {
      GetGatePhaseRate(g, bins, rate);
      for (int k = 0; k < kWaveSamples; ++k) m_signal[k] += rate[k];
    }
    CVitalSignWaves::FilterBands(m_signal, kWaveSamples, CVitalSignWaves::kBandVS0A, m_breathWave, m_heartWave);
    VitalSignListeners().ForEach([&](IRadarVitalSignListener* l, uint64_t ctx) {
      l->OnRadarVitalSignResultUpdateWave(kWaveSamples, m_breathWave, m_heartWave, ctx);
    });
  }
  if (m_vitalFrames % kEstimatePeriod != 0) return;
  if (!ReselectGate(bins)) return;
  // Frame 300 is a multiple of 20, so m_signal has already been filled in this same frame when the
  // first estimate runs.
  if (m_vitalFrames >= kPhaseFrames) EstimateRates(m_signal);
}

void CRadarProcessFilter_VS0A::GetGatePhaseRate(int gate, int bins, double* out) {
  gate = std::clamp(gate, 0, bins - 1);
  double column[kPhaseFrames];
  for (int r = 0; r < kPhaseFrames; ++r)
    column[r] = m_phases[size_t((m_phaseHead + r) % kPhaseFrames) * m_historyCols + gate];
  // Unwrapping needs the rows in time order, hence the walk from the oldest one. A step from 3.1
  // to -3.1 rad then counts as about 0.08 instead of -6.2.
  PhaseUnwrap(column, column, kPhaseFrames, false);
  for (int k = 0; k < kWaveSamples; ++k) out[k] = column[k + 1] - column[k];
}

int CRadarProcessFilter_VS0A::ReselectGate(int bins) {
  int first, last;
  GateRange(bins, &first, &last);
  int best = first;
  // Below any possible magnitude sum, so an all-zero history still selects the first gate; the
  // strict comparison keeps the lower gate on a tie.
  double bestSum = -1.0;
  for (int g = first; g <= last; ++g) {
    double sum = 0.0;
    for (int r = 0; r < kMagnitudeFrames; ++r) sum += m_magnitudes[size_t(r) * m_historyCols + g];
    sum *= 0.01;
    if (sum > bestSum) {
      bestSum = sum;
      best = g;
    }
  }
  m_prevGate = m_gate;
  m_gate = best;
  // A move from gate 10 to 14 is accepted, one to 15 restarts.
  if (m_prevGate != -1 && m_gate != -1 && std::abs(m_gate - m_prevGate) > kGateJump) {
    DbgOutputA(2, "Human range change, from %d to %d...\r\n", m_prevGate, m_gate);
    // Forgetting both gates lets the next choice, 20 frames on, stand at any distance; CurrentGate
    // returns the middle of the range until then.
    m_prevGate = m_gate = -1;
    m_vitalFrames = 0;
    return 0;
  }
  return 1;
}

// Adds one breathing and one heart estimate to the histories, unless movement or a weak signal
// ends the attempt first. Those exits restart the count but, unlike a gate jump, keep m_gate.
void CRadarProcessFilter_VS0A::EstimateRates(const double* signal) {
  // Movement: too many large phase steps.
  const int large = static_cast<int>(
      std::count_if(signal, signal + kWaveSamples, [](double v) { return std::fabs(v) > 1.5; }));
  if (large > 100) {
    m_vitalFrames = 0;
    return;
  }
  double a[5], b[5], low[kWaveSamples];
  std::copy(std::begin(kLowPassA), std::end(kLowPassA), a);  // IIRFilter may write its coefficients
  std::copy(std::begin(kLowPassB), std::end(kLowPassB), b);
  IIRFilter(signal, low, kWaveSamples, a, b, 5);
  tagComplex* in = m_specIn.GetData();
  for (int k = 0; k < kWaveSamples; ++k) in[k] = tagComplex{low[k] * m_specWindow[k] * 0.0244, 0.0};
  if (m_specPlan.HasPlan()) m_specPlan.ExecutePlan();
  double g[kWaveSamples];
  for (int k = 0; k < kWaveSamples; ++k) g[k] = std::hypot(m_specOut.GetData()[k].re, m_specOut.GetData()[k].im);

  // Weak signal: nothing at least 0 dB in the first 60 bins (an empty spectrum included).
  const double strongest = *std::max_element(g, g + 60);
  // The negated test also catches NaN, for which a plain "< 0.0" would be false. It passes when
  // the strongest magnitude is at least 1.
  if (!(std::log10(strongest) >= 0.0)) {
    m_vitalFrames = 0;
    return;
  }

  // Breathing: the centroid around the strongest of bins 1 .. 9.
  const int peak = static_cast<int>(std::max_element(g + 1, g + 10) - g);
  // For peak 1, bin 1 is used twice so that the constant part in bin 0 stays out of the centroid.
  const int below = peak == 1 ? 1 : peak - 1;
  const double weights[3] = {g[below], g[peak], g[peak + 1]};
  // Magnitudes 1, 3 and 2 at bins 3, 4 and 5 give (12 + 48 + 40) / 6, about 16.7 per minute. The 4
  // per minute of a bin fits a frame rate near 20 per second: 1200 / 299 is about 4.01.
  const double rates[3] = {RateOfBin(below), RateOfBin(peak), RateOfBin(peak + 1)};
  double breath;
  if (VitalSign_Centroid(weights, rates, 3, &breath)) VitalSign_ShiftIn(m_breathHistory, breath);

  // Heart: the breathing harmonics and the band edges damped, then the
  // product of each heart bin with its half-frequency bin, in dB.
  double h[kWaveSamples];
  std::copy(g, g + kWaveSamples, h);
  const double f = peak + 0.5;
  for (int harmonic = 2; harmonic <= 3; ++harmonic) {
    // Peak 4 gives bins 9 and 13. Peaks 1 to 9 keep z - 2 at 1 or more and z + 2 at 30 or less, so
    // h is not overrun; for low peaks the two damped zones overlap and their factors multiply.
    const int z = static_cast<int>(harmonic * f);
    for (int d : {-2, -1, 1, 2}) h[z + d] *= 0.9;
    h[z] *= 0.7;
  }
  for (int k = 12; k <= 16; ++k) h[k] *= 0.8 + 0.04 * (k - 12);
  for (int k = 25; k <= 32; ++k) h[k] *= 0.84 + 0.02 * (k - 25);
  double product[36];
  // The half-frequency bin is rounded up: k = 10 pairs bin 35 with bin 18, and k = 11 pairs bin 36
  // with bin 18 too.
  for (int k = 0; k < 36; ++k)
    product[k] = 20.0 * std::log10(kHarmonicWeights[k] * h[25 + k]) + 20.0 * std::log10(h[13 + k / 2]);
  const int top = static_cast<int>(std::max_element(product, product + 36) - product);
  // At either end of the band only two bins enter the centroid.
  const int from = std::max(top - 1, 0), to = std::min(top + 1, 35);
  double heartRates[3];
  for (int i = from; i <= to; ++i) heartRates[i - from] = RateOfBin(25 + i);
  double heart;
  // Bins 25 to 60 span 100 to 240 per minute, twice the heart rate, hence the 0.5: a centroid of
  // 140 is stored as 70.
  if (VitalSign_Centroid(product + from, heartRates, to - from + 1, &heart)) VitalSign_ShiftIn(m_heartHistory, 0.5 * heart);

  // Earlier estimates already fill the histories, while the reported rates keep their previous
  // values.
  if (m_vitalFrames < kFramesToRates) return;
  // Trimmed means of the middle 30 of 60 (the average sorts in place: copies).
  double sorted[kEstimates];
  std::copy(std::begin(m_breathHistory), std::end(m_breathHistory), sorted);
  m_breathRate = CalcTrimmedAverageValue(sorted, kEstimates, 15, 45);
  std::copy(std::begin(m_heartHistory), std::end(m_heartHistory), sorted);
  m_heartRate = CalcTrimmedAverageValue(sorted, kEstimates, 15, 45);
  // An implausible breathing step between the last six estimates.
  const double* last = m_breathHistory + kEstimates - 6;
  // Only a rise triggers this: 8, 8, 8 followed by 25, 25, 25 has a step of 17, means 8 and 25 and
  // no variance, so it restarts. The rates computed just above are still reported.
  if (std::fabs(last[2] - last[3]) > 15 && MeanOf(last, 3) < 10 && MeanOf(last + 3, 3) > 20 &&
      VarianceOf(last, 3) < 100 && VarianceOf(last + 3, 3) < 100) {
    m_vitalFrames = 0;
    DbgOutputA(2, "No Valid Breath\r\n");
  }
}
