#include "procyra/processing/RadarProcessFilter_ABD.h"

#include "procyra/parameter/RadarParameter.h"

#include <algorithm>

namespace {

// Range-spectrum frames from the chip carry this many bins at the most.
constexpr int kSpectrumBins = 64;

const tagRADAR_WAVE_INFO& Wave0() { return gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0]; }

}  // namespace

CRadarProcessFilter_ABD::CRadarProcessFilter_ABD() = default;

CRadarProcessFilter_ABD::~CRadarProcessFilter_ABD() { OnStop(); }

int CRadarProcessFilter_ABD::ExpectedElementBytes() const {
  return ProcessFrame_ElementBytes(gRadarParameter.CHIPCONFIGINFO.DataType, Wave0());
}

int CRadarProcessFilter_ABD::LaneOf(const tagDATA_FOLLOW_BUFFER* item) {
  // Receive channel 0 of transmit row 0: lanes 0 (I) and 1 (Q).
  return ProcessFrame_Lane(item, 1, 1);
}

void CRadarProcessFilter_ABD::ProcessQueuedFrame(tagDATA_FOLLOW_BUFFER** items, int) { ProcessFrame(items); }

void CRadarProcessFilter_ABD::FreeRun() {
  m_ready = false;
  m_range.Free();
}

void CRadarProcessFilter_ABD::OnStart() {
  CAutoBaseLock guard(FilterLock());
  FreeRun();
  const tagRADARPARAMETER& p = gRadarParameter;
  const tagRADAR_WAVE_INFO& w = Wave0();
  ResetFrames();
  const int rawSize = std::max(w.RawSampleSize, 0), calc = std::max(w._1DFFTCalcSize, 0);
  const int perTx = ProcessFrame_ChirpDivisor(p);
  m_chirps = std::max(w.ChirpsPerFrame / perTx, 1);
  CRangeProfile::tagSIZES sizes;
  sizes.rows = m_chirps;
  // A row has to hold the raw samples as well as the full transform length, whichever is longer.
  sizes.inputCols = std::max(rawSize, calc);
  sizes.fftSize = calc;
  sizes.windowKind = w._1DFFTWindowType;
  sizes.windowLength = rawSize;
  m_ready = m_range.Init(sizes);
  m_gates.Reset();
  Queue().Start(GetName(), m_ready ? 2 : 0);
}

void CRadarProcessFilter_ABD::OnStop() {
  // Stopped before the lock is taken, because ProcessFrame needs the same lock and a stop that
  // waits for a running frame would otherwise block.
  Queue().Stop();
  CAutoBaseLock guard(FilterLock());
  FreeRun();
}

void CRadarProcessFilter_ABD::LoadRawSamples(const short* i, const short* q, int64_t available) {
  const tagRADAR_WAVE_INFO& w = Wave0();
  const int stride = std::max(w.SamplesPerChirp, 0);
  const int count = std::min(std::max(w.RawSampleSize, 0), m_range.Input().GetCols());
  for (int c = 0; c < m_chirps; ++c) {
    const int64_t offset = int64_t(c) * stride;
    // A chirp past the end of the data gets 0 samples. With a stride and count of 256 and 300
    // samples available, chirp 1 gets 44 and chirp 2 none.
    const int n = static_cast<int>(std::clamp<int64_t>(available - offset, 0, count));
    // The real part from the Q element, the imaginary part from the I element.
    m_range.LoadRow(c, q + offset, i + offset, n, count);
  }
}

void CRadarProcessFilter_ABD::ProcessFrame(tagDATA_FOLLOW_BUFFER** items) {
  CAutoBaseLock guard(FilterLock());
  // Counted before the ready test, so the frame count also covers frames that are not processed.
  const uint64_t frame = uint64_t(CountFrame());
  if (!m_ready) return;
  const tagRADARPARAMETER& p = gRadarParameter;
  const tagRADAR_WAVE_INFO& w = Wave0();
  const int dataType = p.CHIPCONFIGINFO.DataType;
  const short* i = ProcessFrame_Samples(items[0]);
  const short* q = ProcessFrame_Samples(items[1]);
  // Sizes are in bytes and samples take two. The shorter element sets the limit for both, so
  // neither is read past its end.
  const int64_t available = std::min(DataFollowBuffer_GetSize(items[0]), DataFollowBuffer_GetSize(items[1])) / 2;
  if (RadarDataKind_IsRaw(dataType)) {
    LoadRawSamples(i, q, available);
    m_range.Transform();
    if (w._1DFFTScaleEnable) {
      // The selected index can be negative when no wave is chosen, which then reads as wave 0.
      const int index = std::clamp(RadarParameter_GetSelectWaveIndex(&p), 0, RADAR_MAX_WAVE_COUNT - 1);
      const double divisor = ProcessFrame_RangeScaleDivisor(p, p.MULTI_WAVE_INFO.WaveInfo[index]);
      const int perTx = ProcessFrame_ChirpDivisor(p);
      // Range ends are inclusive, so 0 output rows give an end of -1, which the test below turns
      // away.
      tagMATRIX_OPERATOR_RANGE rows{0, w._1DFFTOutputRows / perTx - 1, 1};
      tagMATRIX_OPERATOR_RANGE cols{w._1DFFTOutputStartCol, w._1DFFTOutputStartCol + w._1DFFTOutputCols - 1, 1};
      if (divisor > 0.0 && rows.end >= 0 && w._1DFFTOutputCols > 0) m_range.Spectrum().DivValue(divisor, divisor, &rows, &cols);
    }
  } else if (RadarDataKind_IsRangeSpectrum(dataType)) {
    const int stride = std::max(w.SamplesPerChirp, 0);
    CComplexMat& spectrum = m_range.Spectrum();
    const int bins = std::min({stride, kSpectrumBins, spectrum.GetCols()});
    for (int c = 0; c < m_chirps; ++c) {
      const int64_t offset = int64_t(c) * stride;
      const int n = static_cast<int>(std::clamp<int64_t>(available - offset, 0, bins));
      tagComplex* row = spectrum.GetData() + size_t(c) * spectrum.GetCols();
      for (int j = 0; j < n; ++j) row[j] = tagComplex{double(i[offset + j]), double(q[offset + j])};
    }
  } else {
    return;
  }
  // The count is 1 for the first frame of a run, so the first evaluation comes with frame 4.
  if (frame % kPeriod != 0) return;
  uint32_t instant[CABDGateProcessor::kGates], longTerm[CABDGateProcessor::kGates];
  m_gates.Process(m_range.Spectrum(), instant, longTerm);
  // The listeners get the levels the evaluation handed out; Decide zeroes only its own.
  const tagABD_STATUS st = m_gates.Decide();
  m_listeners.ForEach([&](IRadarABDResultListener* l, uint64_t ctx) {
    l->OnRadarABDProcessResult_250M(frame, instant, longTerm, static_cast<eDETECTSTATUS_250M>(st.status), st.gate1,
                                    st.level1, st.gate2, st.level2, ctx);
  });
}
