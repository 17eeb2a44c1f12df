/*
 * Decodes a presence packet and passes its contents to the ABD listeners. The base class gets the
 * packet layout at construction, and OnResultPacket unpacks a packet into m_series, hands out the
 * four series, then compares them gate by gate for the flags. No result carries over to the next
 * packet, so OnStop resets just the scan.
 */
#include "procyra/pipeline/RadarDataFilter_ABD.h"

#include <algorithm>

namespace {

// Made on first use: the filter is built during static initialisation.
const CResultPacketLayout& LayoutABD() {
  static const unsigned char head = 0xAA;
  static const unsigned char tail = 0x55;
  static const CResultPacketLayout layout(&head, 1, &tail, 1, CRadarDataFilter_ABD::kPacketSize);
  return layout;
}

// 1 when a exceeds b at some gate of first .. last - 1.
int AnyAbove(const uint16_t* a, const uint16_t* b, int first, int last) {
  for (int g = first; g < last; ++g)
    if (a[g] > b[g]) return 1;
  return 0;
}

}  // namespace

CRadarDataFilter_ABD::CRadarDataFilter_ABD() : CRadarResultFilter(LayoutABD()) {}

CRadarDataFilter_ABD::~CRadarDataFilter_ABD() { m_listeners.DelAllListener(); }

void CRadarDataFilter_ABD::OnStop() { m_scan.Reset(); }

void CRadarDataFilter_ABD::AddABDResultListener(IRadarABDResultListener* listener, uint64_t context) {
  m_listeners.AddListener(listener, context);
}

void CRadarDataFilter_ABD::DelABDResultListener(IRadarABDResultListener* listener) { m_listeners.DelListener(listener); }

void CRadarDataFilter_ABD::DelAllABDResultListener() { m_listeners.DelAllListener(); }

int CRadarDataFilter_ABD::GetABDResultListenerCount() { return m_listeners.GetCount(); }

void CRadarDataFilter_ABD::OnResultPacket(const unsigned char* p, int, uint64_t) {
  // The 148 values end right below the state byte: i = 147 reads bytes 298 and 299. Bytes 01 2C
  // give 300.
  for (int i = 0; i < 4 * kGates; ++i)
    m_series[i] = static_cast<uint16_t>((p[4 + 2 * i] << 8) | p[5 + 2 * i]);
  // These point into m_series, which the next packet overwrites, so a listener must copy what it
  // keeps.
  uint16_t* s1 = m_series;
  uint16_t* s2 = s1 + kGates;
  uint16_t* s3 = s2 + kGates;
  uint16_t* s4 = s3 + kGates;
  m_listeners.ForEach([&](IRadarABDResultListener* l, uint64_t ctx) {
    l->OnRadarABDResultUpdateWave(s1, s2, s3, s4, kGates, ctx);
  });

  const tagRADAR_OBJECT_DETECT_INFO& od = GetParameterRecord()->OBJECTDETECT;
  // Clamping keeps the gate index inside the 37 values of a series. Limits 2 and 50 compare gates
  // 4 to 36; limits 20 and 10 compare none.
  const int first = std::max(od.RangeGateMin, kFirstGate);
  const int last = std::min(od.RangeGateMax, kGates);
  const int flagA = AnyAbove(s3, s4, first, last);
  const int flagB = AnyAbove(s1, s2, first, last);
  const unsigned char state = p[300];
  m_listeners.ForEach([&](IRadarABDResultListener* l, uint64_t ctx) {
    l->OnRadarABDResultHumanState(flagA, flagB, state, ctx);
  });
}
