/*
 * Turns the frames of two receive channels into a tracked gate, filtered waves and breathing and
 * heart rates. OnStart sizes the matrices and resets the measurement. ProcessVitalFrame then forms
 * a range spectrum per chirp, AccumulateChirp stores it and runs TrackGate at the last chirp, and
 * UpdateVitalSigns adds a phase-rate row to each channel's history ring. At the end of a 20-frame
 * period EstimateVitalRates may derive new rates or restart the measurement. The order matters,
 * since the later steps read the gate just tracked. OnStart, the frame step and GetTrackedGate
 * hold the filter lock around this shared state.
 */
#include "procyra/processing/RadarProcessFilter_VS0B.h"

#include "commora/DbgOutput.h"
#include "procyra/dsp/IIRFilter.h"
#include "procyra/dsp/SimdHelpers.h"
#include "procyra/dsp/WindowFunctions.h"
#include "procyra/pipeline/RadarDataFilter_VS.h"
#include "procyra/processing/GestureRecognize.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Low-pass of the rate spectra, and its gain.
constexpr double kLowPassB[5] = {1.0, 4.0, 6.0, 4.0, 1.0};
constexpr double kLowPassA[5] = {1.0, -0.547124978450359, 0.580792048866654, -0.121100564980978, 0.023598391099603};
// Belongs to the two tables above: B sums to 16 and A to 0.936165, and 16 x gain is 0.936165 too,
// so a steady level passes unchanged. New coefficients need a new gain.
constexpr double kLowPassGain = 0.058510306033433;
// A movement: the gate moves this far (m) from the last second's, or the
// breathing wave reaches this amplitude.
constexpr double kMovementMetres = 0.3;
constexpr double kMovementAmplitude = 8.0;

// Rate per minute of bin k of a 300-point spectrum at 20 frames per second.
inline double RateOfBin(int k) { return 4.0 * k; }

// The weighted mean of the rates of bins first .. first + count - 1 (count <= 3).
bool CentroidOfBins(const double* weights, int first, int count, double* out) {
  // weights[0] belongs to bin first, so callers pass a pointer already moved to that bin. Weights
  // 1, 2, 1 on bins 3 .. 5 give (12 + 32 + 20) / 4 = 16 per minute. On false the callers leave
  // their estimates as they are.
  double rates[3];
  for (int i = 0; i < count; ++i) rates[i] = RateOfBin(first + i);
  return VitalSign_Centroid(weights, rates, count, out);
}

// Multiplies bins k - 2 .. k + 1 (k = multiple x peak).
void Damp(double* bins, int multiple, int peak, double factor) {
  // Four bins, one more below the multiple than above: multiple 2 of peak 4 covers bins 6 .. 9.
  // With peaks 1 .. 10 and the multiples used in EstimateVitalRates the bins stay within 0 .. 31.
  for (int b = multiple * peak - 2; b < multiple * peak + 2; ++b) bins[b] *= factor;
}

double MeanOfNewest(const double* values, int count, int newest) {
  double sum = 0.0;
  for (int i = count - newest; i < count; ++i) sum += values[i];
  return sum / newest;
}

}  // namespace

double CalcIntMean(const int* values, int count) {
  if (count <= 0) return 0.0;
  double sum = 0.0;
  for (int i = 0; i < count; ++i) sum += values[i];
  return sum / count;
}

// Receive channels 0 and 1 of transmit row 0: lanes 0 .. 3.
CRadarProcessFilter_VS0B::CRadarProcessFilter_VS0B() : CVitalProcessFilter(2) {}

CRadarProcessFilter_VS0B::~CRadarProcessFilter_VS0B() { OnStop(); }

double CRadarProcessFilter_VS0B::GetTrackedGate() {
  CAutoBaseLock guard(FilterLock());
  return m_gate;
}

// ---- run set-up ----

void CRadarProcessFilter_VS0B::FreeRun() {
  m_ready = false;
  FreeWin(m_specWindow);
  m_specWindow = nullptr;
  m_specPlan = CFFTW3Matrix();
  for (Channel* c : {&m_a, &m_b}) {
    c->range.Free();
    // The next start begins without a previous frame.
    c->prevMean.clear();
    c->history.clear();
  }
}

void CRadarProcessFilter_VS0B::OnStart() {
  CAutoBaseLock guard(FilterLock());
  BeginRun();
  const tagRADARPARAMETER& p = gRadarParameter;

  const int rawSize = std::max(m_wave.RawSampleSize, 0), calc = std::max(m_wave._1DFFTCalcSize, 0);
  m_gateBins = std::max(p.OBJECTDETECT.RangeGateCount, 0);
  m_historyCols = std::max(m_wave._1DFFTOutputCols, 0);
  const int bins = std::min({m_gateBins, m_historyCols, calc});
  m_ready = calc > 0 && bins > 0;
  if (m_ready) {
    // Gates within the bins: a gate below 0 would read column -1.
    m_first = std::clamp(p.OBJECTDETECT.RangeGateMin, 0, bins - 1);
    // Needs m_first as its lower limit and so comes second. Gates -3 .. 99 on 32 bins become 0 ..
    // 31; a maximum below the minimum leaves the single gate m_first.
    m_last = std::clamp(p.OBJECTDETECT.RangeGateMax, m_first, bins - 1);
    hanningWin(kSamples, &m_specWindow);
    const int perTx = ProcessFrame_ChirpDivisor(p);
    // At least 1, because the chirp means divide by it and the phase is read from row m_chirps -
    // 1.
    m_chirps = std::max(p.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame / perTx, 1);
    CRangeProfile::tagSIZES sizes;
    sizes.inputCols = std::max(rawSize, calc);
    sizes.fftSize = calc;
    sizes.windowKind = CRangeProfile::kHanningAnyLength;
    sizes.windowLength = rawSize;
    for (Channel* c : {&m_a, &m_b}) {
      c->range.Init(sizes);
      c->chirps.Init(m_chirps, m_gateBins, 1);
      c->background.Init(1, m_gateBins, 1);
      c->backgroundReady = false;
      c->history.assign(size_t(kSamples) * m_historyCols, 0.0);
      for (double* a : {c->sum, c->low, c->breath, c->heart, c->specLow, c->specBreath}) std::fill_n(a, kSamples, 0.0);
    }
    m_crossMag.Init(1, m_gateBins, 1);
    m_gatePhase.Init(1, 1, 1);
    m_specIn.Init(1, kSamples, 1);
    m_specOut.Init(1, kSamples, 1);
    m_specPlan.InitRowPlan(m_specIn, m_specOut, -1, 0);
    m_specIn.ZeroValue();
  }
  m_gate = -1.0;
  std::fill(std::begin(m_rangeIndex), std::end(m_rangeIndex), 0);
  m_historyHead = 0;
  m_vitalFrames = m_detectSeconds = 0;
  // These starting rates, 15 and 70, are what listeners get until a first estimate is shifted in
  // or a movement sets the newest values to 0.
  for (double* a : {m_breathRaw, m_breathOut}) std::fill_n(a, kEstimates, 15.0);
  for (double* a : {m_heartRaw, m_heartOut}) std::fill_n(a, kEstimates, 70.0);
  StartQueue();
}

// ---- the frame ----

void CRadarProcessFilter_VS0B::ProcessVitalFrame(tagDATA_FOLLOW_BUFFER** items) {
  CAutoBaseLock guard(FilterLock());
  CountFrame();
  if (!m_ready) return;
  const tagRADARPARAMETER& p = gRadarParameter;
  const tagRADAR_WAVE_INFO& w = ProcessFrame_WorkingWave(p, m_wave);
  const int stride = std::max(w.SamplesPerChirp, 0);
  const int perTx = ProcessFrame_ChirpDivisor(p);
  // The last chirp counts without the lower bound of 1: with no whole chirp
  // per transmitter no chirp is the last.
  const int lastChirp = std::max(p.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame / perTx, 0) - 1;
  const int dataType = p.CHIPCONFIGINFO.DataType;
  const bool raw = RadarDataKind_IsRaw(dataType);
  if (!raw && !RadarDataKind_IsRangeSpectrum(dataType)) return;
  const int inputCols = m_a.range.Input().GetCols();
  // The matrices keep the size they got at the start of the run, while w is looked up again for
  // this frame, so the count is cut to what the input row and the window can hold.
  const int count = raw ? std::min({std::max(w.RawSampleSize, 0), inputCols,
                                    m_a.range.Window() ? m_a.range.WindowLength() : inputCols})
                        : std::min(m_gateBins, m_a.range.Spectrum().GetCols());
  for (int i = 0; i < m_chirps; ++i) {
    for (int ch = 0; ch < 2; ++ch) {
      Channel& c = ch == 0 ? m_a : m_b;
      const tagDATA_FOLLOW_BUFFER* iItem = items[2 * ch];
      const tagDATA_FOLLOW_BUFFER* qItem = items[2 * ch + 1];
      const short* re = ProcessFrame_Samples(iItem);
      const short* im = ProcessFrame_Samples(qItem);
      const int64_t available = std::min(DataFollowBuffer_GetSize(iItem), DataFollowBuffer_GetSize(qItem)) / 2;
      const int64_t offset = int64_t(i) * stride;
      // The samples of this chirp that both lanes really contain. With 100 available, offset 64
      // and count 64, n is 36 and the other 28 places are filled with zeros; a chirp wholly past
      // the end gives n = 0.
      const int n = static_cast<int>(std::clamp<int64_t>(available - offset, 0, count));
      if (raw) {
        c.range.LoadRow(0, re + offset, im + offset, n, count);
        c.range.Transform();
        continue;
      }
      tagComplex* out = c.range.Spectrum().GetData();
      if (n > 0) sse_load_short_to_complex(re + offset, im + offset, out, n);
      std::fill(out + std::max(n, 0), out + count, tagComplex{0.0, 0.0});
    }
    AccumulateChirp(i, lastChirp);
  }
  UpdateVitalSigns();
}

void CRadarProcessFilter_VS0B::AccumulateChirp(int chirp, int lastChirp) {
  const tagRADAR_BGREMOVE_INFO& bg = gRadarParameter.BGREMOVE;
  const int cols = std::min(m_gateBins, m_a.range.Spectrum().GetCols());
  // Copied before the background is subtracted below. The phase rates and the angle therefore use
  // the full spectra, and just the last chirp's spectrum, which TrackGate reads, loses its
  // background.
  for (Channel* c : {&m_a, &m_b})
    std::copy_n(c->range.Spectrum().GetData(), cols, c->chirps.GetData() + size_t(chirp) * m_gateBins);
  if (chirp != lastChirp) return;
  if (bg.BGAccRemoveEnable) {
    const int n = std::max(bg.BGAccAvgCount, 1);
    for (Channel* c : {&m_a, &m_b}) {
      tagComplex* background = c->background.GetData();
      for (int k = 0; k < m_gateBins; ++k) {
        tagComplex mean{0.0, 0.0};
        for (int r = 0; r < m_chirps; ++r) {
          mean.re += c->chirps.GetData()[size_t(r) * m_gateBins + k].re;
          mean.im += c->chirps.GetData()[size_t(r) * m_gateBins + k].im;
        }
        mean = tagComplex{mean.re / m_chirps, mean.im / m_chirps};
        // A running mean over about n frames: with n = 10 the old background counts 0.9 and this
        // frame's chirp mean 0.1. The first frame is taken whole, so the mean need not climb from
        // zero.
        background[k] = c->backgroundReady ? tagComplex{(background[k].re * (n - 1) + mean.re) / n,
                                                        (background[k].im * (n - 1) + mean.im) / n}
                                           : mean;
      }
      c->backgroundReady = true;
      tagComplex* spectrum = c->range.Spectrum().GetData();
      for (int k = 0; k < cols; ++k) spectrum[k] = tagComplex{spectrum[k].re - background[k].re, spectrum[k].im - background[k].im};
    }
  }
  TrackGate();
}

void CRadarProcessFilter_VS0B::TrackGate() {
  const int cols = std::min(m_gateBins, m_a.range.Spectrum().GetCols());
  const tagComplex* a = m_a.range.Spectrum().GetData();
  const tagComplex* b = m_b.range.Spectrum().GetData();
  tagComplex* cross = m_crossMag.GetData();
  for (int k = 0; k < cols; ++k) {
    // |A conj(B)|, without the first three bins.
    const double magnitude = k < 3 ? 0.0 : std::hypot(a[k].re * b[k].re + a[k].im * b[k].im, a[k].im * b[k].re - a[k].re * b[k].im);
    // A frame counts 0.005, so one strong frame hardly changes the choice of gate; the smoothing
    // reaches back about 200 frames, or 10 s at 20 frames per second.
    cross[k] = tagComplex{0.995 * cross[k].re + 0.005 * magnitude, 0.995 * cross[k].im};
  }
  int u = m_first;
  for (int k = m_first + 1; k <= m_last; ++k)
    if (cross[k].re > cross[u].re) u = k;
  const double r = cross[u].re;
  // The first frame sets the gate directly. After that it creeps by 0.0006 of the distance to the
  // strongest gate u, which keeps it a fraction between gates.
  m_gate = m_gate < 0 ? u : 0.9994 * m_gate + 0.0006 * u;
  const int du = std::abs(static_cast<int>(m_gate + 0.5) - u);
  // r < 0.33 r + 1000 holds for r below about 1493. Within one gate of u the faster step is thus
  // taken at r = 1000 (1330) but not at r = 3000 (1990); two or more gates away it is taken at any
  // strength.
  const double near = 0.33 * r + 1000;
  if (du > 1 || (du == 1 && r < near) || (du == 0 && r < near)) m_gate = 0.993 * m_gate + 0.007 * u;
}

void CRadarProcessFilter_VS0B::UpdateVitalSigns() {
  ++m_vitalFrames;
  std::memmove(m_rangeIndex, m_rangeIndex + 1, sizeof(int) * (kGateFrames - 1));
  // Rounds to the nearest gate. If no gate has been tracked yet, -1 + 0.5 is cut to 0, so the
  // index stays usable as a column.
  m_rangeIndex[kGateFrames - 1] = static_cast<int>(m_gate + 0.5);

  // The phase rate of every gate between this frame's chirp mean and the last's.
  for (Channel* c : {&m_a, &m_b}) {
    double* row = &c->history[size_t(m_historyHead) * m_historyCols];
    std::fill_n(row, m_historyCols, 0.0);
    const bool first = c->prevMean.empty();
    c->prevMean.resize(size_t(m_last - m_first + 1));
    for (int g = m_first; g <= m_last; ++g) {
      tagComplex cur{0.0, 0.0};
      for (int r = 0; r < m_chirps; ++r) {
        cur.re += c->chirps.GetData()[size_t(r) * m_gateBins + g].re;
        cur.im += c->chirps.GetData()[size_t(r) * m_gateBins + g].im;
      }
      cur = tagComplex{cur.re / m_chirps, cur.im / m_chirps};
      tagComplex& prev = c->prevMean[size_t(g - m_first)];
      // Without a previous frame the mean is compared with itself, which gives a phase rate of 0
      // instead of a false jump.
      if (first) prev = cur;
      // The cross product is |prev| |cur| sin(phase step), so it is signed, needs no unwrapping
      // and grows with the signal strength. Two means of magnitude 1000 that are 0.1 rad apart
      // give about 0.2.
      row[g] = (prev.re * cur.im - prev.im * cur.re) * 2e-6;
      prev = cur;
    }
  }
  // After this step the head points at the oldest row, the next to be overwritten, so reading from
  // it in rising order ends with the row just written.
  m_historyHead = (m_historyHead + 1) % kSamples;

  // The array starts at zeros, so the mean climbs during the first 100 frames: with gate 10
  // throughout, frame 94 gives 9.4 and gate 9, frame 95 gives 9.5 and gate 10.
  const int gate = static_cast<int>(CalcIntMean(m_rangeIndex, kGateFrames) + 0.5);
  // Columns gate - 1, gate and gate + 1, oldest frame first; the side columns
  // count only inside the gates.
  for (Channel* c : {&m_a, &m_b}) {
    for (int t = 0; t < kSamples; ++t) {
      const double* row = &c->history[size_t((m_historyHead + t) % kSamples) * m_historyCols];
      double sum = row[gate];
      if (gate - 1 >= m_first && gate - 1 <= m_last) sum += row[gate - 1];
      if (gate + 1 >= m_first && gate + 1 <= m_last) sum += row[gate + 1];
      c->sum[t] = sum;
    }
    CVitalSignWaves::FilterBands(c->sum, kSamples, CVitalSignWaves::kBandVS0B, c->breath, c->heart);
    double a[5], b[5];
    std::copy(std::begin(kLowPassA), std::end(kLowPassA), a);  // IIRFilter may write its coefficients
    std::copy(std::begin(kLowPassB), std::end(kLowPassB), b);
    IIRFilter(c->sum, c->low, kSamples, a, b, 5);
    for (double& v : c->low) v *= kLowPassGain;
  }

  if (VitalSignListeners().GetCount() > 0) {
    tagMATRIX_OPERATOR_RANGE row{m_chirps - 1, m_chirps - 1, 1}, col{gate, gate, 1};
    m_a.chirps.PhaseTo(m_gatePhase, nullptr, nullptr, &row, &col);
    const double angle = VitalSign_AsinDegrees(m_gatePhase.GetData()[0].re * m_angleCoef, kVitalSignPhaseAngleDegrees);
    VitalSignListeners().ForEach([&](IRadarVitalSignListener* l, uint64_t ctx) {
      l->OnRadarVitalSignResultTargetInfo(gate, (gate + 1) * m_rangeResolution, angle, ctx);
      l->OnRadarVitalSignResultUpdateWave(kSamples, m_a.breath, m_a.heart, ctx);
    });
  }

  if (m_vitalFrames % kPeriod != 0) return;
  ++m_detectSeconds;
  // 15 periods of 20 frames are the 300 rows of the ring, so a first estimate sees a history made
  // up of frames of this measurement alone.
  if (m_detectSeconds >= kPeriodsToRates) EstimateVitalRates();
  DbgOutputA(2, "mDetectSeconds=%d, gate=%d, breath:%.2f, heart_lowhigh:%.2f\r\n", m_detectSeconds, gate,
             m_breathOut[kEstimates - 1], m_heartOut[kEstimates - 1]);
  // Worked out after the estimate, because a movement sets m_detectSeconds to 0 and this report
  // must already show progress 0. Otherwise period 1 gives 6 and period 14 gives 93.
  const int progress = m_detectSeconds >= kPeriodsToRates ? 100 : m_detectSeconds * 100 / kPeriodsToRates;
  const double distance = (gate + 1) * m_rangeResolution;
  VitalSignListeners().ForEach([&](IRadarVitalSignListener* l, uint64_t ctx) {
    l->OnRadarVitalSignResultUpdateValue(distance, m_breathOut[kEstimates - 1], m_heartOut[kEstimates - 1],
                                         kVitalSignExtraInfoHost, progress, ctx);
  });
}

void CRadarProcessFilter_VS0B::CalcMagnitudeSpectrum(const double* signal, double* out) {
  tagComplex* in = m_specIn.GetData();
  // Both channels and both signals share this input and output, so a result has to be copied to
  // out before the next call.
  for (int k = 0; k < kSamples; ++k) in[k] = tagComplex{signal[k] * m_specWindow[k], 0.0};
  if (m_specPlan.HasPlan()) m_specPlan.ExecutePlan();
  const tagComplex* x = m_specOut.GetData();
  for (int k = 0; k < kSamples; ++k) out[k] = std::hypot(x[k].re, x[k].im);
}

void CRadarProcessFilter_VS0B::EstimateVitalRates() {
  // Movement: the gate left the last second's, or the breathing swings.
  const int newest = m_rangeIndex[kGateFrames - 1];
  const double pre = CalcIntMean(m_rangeIndex + kGateFrames - kPeriod, kPeriod);
  const double* breath = m_a.breath + kSamples - kPeriod;
  const double swing = std::fabs(*std::max_element(breath, breath + kPeriod));
  const double sd = CalcStdDevValue(breath, kPeriod);
  // The newest gate is held against the mean of the last 20, itself included. At 0.04 m per gate,
  // 0.3 m is a difference of 7.5 gates.
  if (std::fabs(newest - pre) * m_rangeResolution >= kMovementMetres || swing > kMovementAmplitude) {
    DbgOutputA(2, "mRangeIndexArray[99]=%d nPreIndex=%d fBreathSigMax=%f fBreathSigVar=%f\r\n", newest,
               static_cast<int>(pre), swing, sd * sd);
    // The zeros stay the newest values, and so are reported, until an estimate at least 15 periods
    // later is shifted in. The raw estimates are kept.
    m_breathOut[kEstimates - 1] = m_heartOut[kEstimates - 1] = 0.0;
    m_vitalFrames = m_detectSeconds = 0;
    return;
  }
  for (Channel* c : {&m_a, &m_b}) {
    CalcMagnitudeSpectrum(c->low, c->specLow);
    CalcMagnitudeSpectrum(c->breath, c->specBreath);
  }
  double lowProduct[kBins], breathProduct[kBins];
  for (int k = 0; k < kBins; ++k) {
    // A peak has to be present in both channels to stand out in the product.
    lowProduct[k] = m_a.specLow[k] * m_b.specLow[k];
    breathProduct[k] = m_a.specBreath[k] * m_b.specBreath[k];
  }

  // Breathing: the centroid around the strongest of bins 1 .. 10.
  const int peak = static_cast<int>(std::max_element(breathProduct + 1, breathProduct + 11) - breathProduct);
  double breathRate;
  if (CentroidOfBins(breathProduct + peak - 1, peak - 1, 3, &breathRate)) {
    VitalSign_ShiftIn(m_breathRaw, breathRate);
    double reported = breathRate;
    if (m_detectSeconds >= kPeriodsToMeans) {
      // The first estimate comes in period 15, so by period 20 the newest five raw values are from
      // this measurement, provided none was skipped.
      reported = MeanOfNewest(m_breathRaw, kEstimates, 5);
      // Written as a negation so that a NaN also becomes 0.
      if (!(reported > 5.0)) reported = 0.0;
    }
    VitalSign_ShiftIn(m_breathOut, reported);
  }

  // Heart: the breathing harmonics damped, then each heart bin scored with
  // its half-frequency bin, in dB.
  double work[kBins];
  std::copy(lowProduct, lowProduct + kBins, work);
  Damp(work, 2, peak, 0.7);
  Damp(work, 3, peak, 0.7);
  // Adds to the two steps above. For peak 4 the multiples 2 and 3 are damped again, leaving bins 6
  // .. 13 at 0.7 x 0.3 = 0.21.
  for (int k = 2; k <= 15 / peak; ++k) Damp(work, k, peak, 0.3);
  const double halfBand[5] = {0.8, 0.82, 0.84, 0.86, 0.88};
  for (int k = 0; k < 5; ++k) work[11 + k] *= halfBand[k];
  const double heartBand[8] = {0.8, 0.81, 0.82, 0.83, 0.84, 0.85, 0.86, 0.87};
  for (int k = 0; k < 8; ++k) work[24 + k] *= heartBand[k];
  double half[kBins], full[kBins];
  // Taken before the next damping step, which is meant for the full-frequency bins; for peak 4
  // that step touches bins 22 .. 29, some of which are also read here.
  for (int k = 12; k <= 29; ++k) half[k] = 20.0 * std::log10(work[k]);
  for (int k = static_cast<int>(24.0 / peak + 0.5); k <= 30 / peak; ++k) Damp(work, k, peak, 0.7);
  for (int k = 24; k <= 59; ++k) full[k] = 20.0 * std::log10(work[k]);
  double score[36];
  // Adding dB multiplies the two strengths. Two neighbouring full bins share a half bin: j = 12
  // and j = 13 use bins 36 and 37 with bin 18.
  for (int j = 0; j < 36; ++j) score[j] = half[12 + j / 2] + full[24 + j];
  const int top = static_cast<int>(std::max_element(score, score + 36) - score);
  // At either end of the scores the centroid uses two bins instead of three.
  const int from = std::max(top - 1, 0), to = std::min(top + 1, 35);
  double heart;
  if (CentroidOfBins(score + from, 24 + from, to - from + 1, &heart)) {
    // The scored bins lie at twice the heart rate: bin 36 is 144 per minute and stands for 72.
    // Bins 24 .. 59 thus cover 48 .. 118 per minute in steps of 2.
    heart *= 0.5;
    VitalSign_ShiftIn(m_heartRaw, heart);
    VitalSign_ShiftIn(m_heartOut, m_detectSeconds >= kPeriodsToMeans ? MeanOfNewest(m_heartRaw, kEstimates, 5) : heart);
  }
}
