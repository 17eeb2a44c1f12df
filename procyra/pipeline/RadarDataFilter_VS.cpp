/*
 * Decodes vital-sign packets that begin with AA 55 and passes distance, angle, waves and rates to
 * the registered listeners. The base class hands each packet to OnResultPacket, which decodes it,
 * appends its phase to the wave history and then notifies the listeners. VS10 delivers that
 * history as it is, while VS0A and VS0B first filter it into breath and heart waves and sum the
 * phase into an angle. Their start must run before packets arrive, since it sets the packet rate
 * and the range resolution used as a divisor.
 */
#include "procyra/pipeline/RadarDataFilter_VS.h"

#include "commora/DbgOutput.h"
#include "procyra/dsp/IIRFilter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesPerRadian = 57.29577951308232;
// Progress is the sample count as a share of this number: 300 gives 50.
constexpr int kVS0ASamplesToFull = 600;

const unsigned char kHeadAA55[2] = {0xAA, 0x55};

// Made on first use: the filters are built during static initialisation.
const CResultPacketLayout& LayoutVS10() {
  static const CResultPacketLayout layout(kHeadAA55, 2, nullptr, 0, CRadarDataFilter_VS10::kPacketSize);
  return layout;
}
// VS0A and VS0B are both built on this layout, so their packets must keep the same size.
const CResultPacketLayout& LayoutVS0() {
  static const CResultPacketLayout layout(kHeadAA55, 2, nullptr, 0, CRadarDataFilter_VS0A::kPacketSize);
  return layout;
}

// Held once per process, never reset (see the header).
double gVS0AMaxPhase = 0;
double gVS0BAccumulatedPhase = 0;

inline int16_t LeI16(const unsigned char* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to unsigned before the shift, because a byte of 0x80 or more shifted by 24
// would overflow a signed int.
inline uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// The fields at the front of all three packet kinds. ReadPacket fills them by position, so their
// order here must match its list.
struct tagVS_PACKET {
  int distanceCm;
  int32_t value;  // phase or phase difference
  int breath;
  int heart;
};

// Reads bytes 2 to 11, after the two header bytes. What follows from byte 12 on is read by VS10
// itself.
tagVS_PACKET ReadPacket(const unsigned char* p) {
  return {LeI16(p + 2), static_cast<int32_t>(Le32(p + 4)), LeI16(p + 8), LeI16(p + 10)};
}

// Packets per second of wave 0; 1 when the frame time gives less than one
// (2 s or more) or no number (0), so the once-a-second steps never divide by 0.
int FramesPerSecond(const tagRADARPARAMETER* record) {
  // Adding 0.5 before floor rounds to the nearest: 30000 us gives 33.3 and so 33. A frame time of
  // 0 gives infinity, which the next line catches.
  const double f = std::floor(1e6 / record->MULTI_WAVE_INFO.WaveInfo[0].FrameTimeUS + 0.5);
  if (!std::isfinite(f) || f < 1) return 1;
  // The limit comes before the cast, since converting a double beyond int's range is undefined.
  return f > INT_MAX ? INT_MAX : static_cast<int>(f);
}

// Keeps an accumulated phase within +-pi by steps of pi.
void WrapPhase(double& phase) {
  while (std::fabs(phase) > kPi) phase += phase > 0 ? -kPi : kPi;
}


}  // namespace

// Without the clamp a sine slightly beyond 1 would give NaN; so 1.2 counts as 1, which is 90
// degrees with a scale in degrees.
double VitalSign_AsinDegrees(double sine, double scale) { return std::asin(std::clamp(sine, -1.0, 1.0)) * scale; }

// Mean of the rates by weight: weights 1 and 3 on rates 60 and 80 give 300 / 4 = 75. On false *out
// is left untouched, so the caller must have its own value ready; a count of 0 ends there too.
bool VitalSign_Centroid(const double* weights, const double* rates, int count, double* out) {
  double sum = 0.0, weighted = 0.0;
  for (int i = 0; i < count; ++i) {
    sum += weights[i];
    weighted += weights[i] * rates[i];
  }
  if (sum == 0.0 || !std::isfinite(sum) || !std::isfinite(weighted)) return false;
  *out = weighted / sum;
  return true;
}

// ---------------------------------------------------------------- waves

void CVitalSignWaves::ClearHistory() { std::fill(std::begin(m_history), std::end(m_history), 0.0); }

void CVitalSignWaves::Append(double value) { VitalSign_ShiftIn(m_history, value); }

// Five breath coefficients, then the factor applied to the breath output. The heart coefficients
// are common to both bands and stand in FilterBands.
const CVitalSignWaves::tagBAND_PASS CVitalSignWaves::kBandVS0A = {
    {1, -3.545176149409333, 4.730382424030191, -2.823032327684235, 0.637854138346737}, 0.020533357026306};
const CVitalSignWaves::tagBAND_PASS CVitalSignWaves::kBandVS0B = {
    {1, -3.543926344015114, 4.728592991264092, -2.822824764819922, 0.638196418261526}, 0.0205};

void CVitalSignWaves::FilterBands(const double* x, int count, const tagBAND_PASS& band, double* breath,
                                  double* heart) {
  // IIRFilter may write its coefficient arrays: pass copies.
  double breathA[5], breathB[5] = {1, 0, -2, 0, 1};
  std::copy(std::begin(band.breathA), std::end(band.breathA), breathA);
  double heartA[7] = {1, -4.663332797490738, 9.395291741059907, -10.474457166909653,
                      6.821115558881548, -2.461193315803389, 0.385010362687355};
  double heartB[7] = {1, 0, -3, 0, 3, 0, -1};
  // The last argument is the coefficient count and must match the array sizes, 5 and 7.
  IIRFilter(x, breath, count, breathA, breathB, 5);
  IIRFilter(x, heart, count, heartA, heartB, 7);
  for (int i = 0; i < count; ++i) {
    breath[i] *= band.breathScale;
    heart[i] *= 0.0087;
  }
}

// Filters the whole history again on each call, so the newest value must have been appended
// before. The history itself is not changed.
void CVitalSignWaves::Filter(const tagBAND_PASS& band) { FilterBands(m_history, kSamples, band, m_breath, m_heart); }

// ---------------------------------------------------------------- VS10

CRadarDataFilter_VS10::CRadarDataFilter_VS10() : CRadarResultFilter(LayoutVS10()) {}

CRadarDataFilter_VS10::~CRadarDataFilter_VS10() = default;

void CRadarDataFilter_VS10::OnResultPacket(const unsigned char* p, int, uint64_t) {
  const tagVS_PACKET v = ReadPacket(p);
  const int gate = LeI16(p + 12);
  const uint32_t extra = Le32(p + 14);
  const double phase = v.value * 1e-4;
  DbgOutputA(2, "human distance = gate%d(%dcm), phase=%.3f, breath=%d, heart=%d, uExtraInfo=0x%08x\r\n", gate,
             v.distanceCm, phase, v.breath, v.heart, extra);
  // Appended before any listener is considered, so one that joins later gets a history without
  // gaps.
  m_waves.Append(phase);

  const double distance = v.distanceCm * 0.01;
  // The phase is taken as a sine: a packet value of 5000 is 0.5, which gives 30 degrees.
  const double angle = VitalSign_AsinDegrees(phase, kDegreesPerRadian);
  VitalSignListeners().ForEach([&](IRadarVitalSignListener* l, uint64_t ctx) {
    l->OnRadarVitalSignResultTargetInfo(gate, distance, angle, ctx);
    // No filter runs for this packet kind, so the same history serves as both breath and heart
    // wave.
    l->OnRadarVitalSignResultUpdateWave(CVitalSignWaves::kSamples, m_waves.History(), m_waves.History(), ctx);
    l->OnRadarVitalSignResultUpdateValue(distance, v.breath, v.heart, static_cast<int>(extra), 100, ctx);
  });
}

// ---------------------------------------------------------------- VS0A and VS0B

void CRadarVitalSignPhaseFilter::OnStart() {
  CRadarResultFilter::OnStart();
  const tagRADARPARAMETER* record = GetParameterRecord();
  m_framesPerSecond = FramesPerSecond(record);
  m_rangeResolution = RadarParameter_GetRangeResolution(record, RadarParameter_GetSelectWaveIndex(record));
  m_angleCoefficient = record->OBJECTDETECT.HorzAngleInfo[0].Coefficient;
  m_sampleCounter = 0;
}

void CRadarVitalSignPhaseFilter::DeliverTargetAndWaves(double gate, double distance, double step,
                                                       double& accumulated, const CVitalSignWaves::tagBAND_PASS& band) {
  CRadarListenerDispatcher<IRadarVitalSignListener>& listeners = VitalSignListeners();
  // Held from the count check to the last callback, so the listeners counted are the ones served.
  CAutoBaseLock guard(listeners.Lock());
  // With nobody listening the step is not added either: the accumulated phase advances only while
  // there are listeners.
  if (listeners.GetCount() == 0) return;
  m_waves.Filter(band);
  accumulated += step;
  // Keeps the sum bounded: 3.0 + 0.5 = 3.5 exceeds pi and becomes about 0.358.
  WrapPhase(accumulated);
  const double angle = VitalSign_AsinDegrees(m_angleCoefficient * accumulated, kVitalSignPhaseAngleDegrees);
  listeners.ForEach([&](IRadarVitalSignListener* l, uint64_t ctx) {
    l->OnRadarVitalSignResultTargetInfo(gate, distance, angle, ctx);
    l->OnRadarVitalSignResultUpdateWave(CVitalSignWaves::kSamples, m_waves.Breath(), m_waves.Heart(), ctx);
  });
}

// ---------------------------------------------------------------- VS0A

CRadarDataFilter_VS0A::CRadarDataFilter_VS0A() : CRadarVitalSignPhaseFilter(LayoutVS0()) {}

CRadarDataFilter_VS0A::~CRadarDataFilter_VS0A() = default;

void CRadarDataFilter_VS0A::OnStart() {
  CRadarVitalSignPhaseFilter::OnStart();
  // The accumulated phase, the waves and the gates start afresh, but the largest magnitude is kept
  // for the process and still scales the first packets.
  m_accumulatedPhase = 0;
  m_waves.ClearHistory();
  std::fill(std::begin(m_gates), std::end(m_gates), 0.0);
}

void CRadarDataFilter_VS0A::OnResultPacket(const unsigned char* p, int, uint64_t) {
  const tagVS_PACKET v = ReadPacket(p);
  const double distance = v.distanceCm * 0.01;
  const double q = v.value * 0.001;
  const bool second = CountSample();
  // Raised before the division below, so the result cannot exceed pi. With a maximum of 4, a q of
  // 2 becomes about 1.571.
  if (std::fabs(q) > gVS0AMaxPhase) gVS0AMaxPhase = std::fabs(q);
  // Normalised to +-pi by the largest magnitude seen; before any magnitude
  // (a first phase of 0) the phase is 0.
  const double normalised = gVS0AMaxPhase > 0 ? q / (gVS0AMaxPhase * 0.3183098861837907) : 0.0;
  m_waves.Append(normalised);
  // The gate delivered is the mean of earlier seconds; this packet's own gate enters the array
  // only afterwards, while the distance is current.
  DeliverTargetAndWaves(CalcAverageValue(m_gates, kGates), distance, normalised, m_accumulatedPhase, CVitalSignWaves::kBandVS0A);

  if (second) {
    const double previous = m_gates[kGates - 1];
    const double gate = distance / m_rangeResolution;
    VitalSign_ShiftIn(m_gates, gate);
    // Gates of 0.5 or less count as no target, so the zeros after a start or a clearing do not
    // trigger this. A move from 10 to 15 clears the gates, one from 10 to 14 does not.
    if (gate > 0.5 && previous > 0.5 && std::fabs(gate - previous) > 4) {
      DbgOutputA(2, "Human range change, from %.1f to %.1f...\r\n", previous, gate);
      std::fill(std::begin(m_gates), std::end(m_gates), 0.0);
      m_sampleCounter = 0;
    }
  }

  // Computed after a possible reset, so a range change shows in the same packet's progress.
  // Whole-number division gives 99 at 599 samples and 100 first at 600.
  const int progress =
      m_sampleCounter >= kVS0ASamplesToFull ? 100 : m_sampleCounter * 100 / kVS0ASamplesToFull;
  VitalSignListeners().ForEach([&](IRadarVitalSignListener* l, uint64_t ctx) {
    l->OnRadarVitalSignResultUpdateValue(distance, v.breath, v.heart, kVitalSignExtraInfoHost, progress, ctx);
  });
}

// ---------------------------------------------------------------- VS0B

CRadarDataFilter_VS0B::CRadarDataFilter_VS0B() : CRadarVitalSignPhaseFilter(LayoutVS0()) {}

CRadarDataFilter_VS0B::~CRadarDataFilter_VS0B() = default;

void CRadarDataFilter_VS0B::OnStart() {
  CRadarVitalSignPhaseFilter::OnStart();
  // The phase sum is not touched: it is kept for the process and goes on from its last value.
  m_secondsCounter = 0;
  std::fill(std::begin(m_gates), std::end(m_gates), 0.0);
}

void CRadarDataFilter_VS0B::OnResultPacket(const unsigned char* p, int, uint64_t) {
  const tagVS_PACKET v = ReadPacket(p);
  DbgOutputA(2, "human distance = %dcm, phase diff=%.3f, breath=%d, heart=%d\r\n", v.distanceCm, v.value * 5e-5,
             v.breath, v.heart);
  const double distance = v.distanceCm * 0.01;
  const double difference = v.value * 0.001 * 0.005;
  const bool second = CountSample();
  m_waves.Append(difference);
  // Here each packet adds its gate, and before delivery, whereas VS0A adds one a second and after
  // it.
  VitalSign_ShiftIn(m_gates, distance / m_rangeResolution);
  double gateSum = 0;
  for (double g : m_gates) gateSum += g;
  // The factor 0.01 is tied to the array's length: it gives a mean for 100 entries and must change
  // along with it.
  DeliverTargetAndWaves(gateSum * 0.01, distance, difference, gVS0BAccumulatedPhase, CVitalSignWaves::kBandVS0B);

  // Target and waves go out with each packet, the rates and progress below only once a second.
  if (!second) return;
  ++m_secondsCounter;
  const int progress = m_secondsCounter >= kSecondsToFull ? 100 : m_secondsCounter * 100 / kSecondsToFull;
  VitalSignListeners().ForEach([&](IRadarVitalSignListener* l, uint64_t ctx) {
    l->OnRadarVitalSignResultUpdateValue(distance, v.breath, v.heart, kVitalSignExtraInfoHost, progress, ctx);
  });
}
