/*
 * Turns each gesture packet into one call per listener. The base class scans the incoming bytes
 * using the layout given at construction and passes each packet to OnResultPacket, which decodes
 * it, asks the recogniser for a combination and notifies the listeners. OnStart clears the
 * recogniser, so a gesture from an earlier run cannot combine with one from the new run.
 */
#include "procyra/processing/RadarDataFilter_GR.h"

#include <cstring>

namespace {

// Made on first use: the filter is built during static initialisation.
const CResultPacketLayout& LayoutGR() {
  static const unsigned char head[2] = {0xAA, 0xFF};
  static const unsigned char tail[2] = {0x88, 0xCC};
  static const CResultPacketLayout layout(head, 2, tail, 2, CRadarDataFilter_GR::kPacketSize);
  return layout;
}

// Unknown codes become 0 and are still reported, not dropped.
int GestureOfCode(int code) {
  switch (code) {
    case 1: return 3;
    case 2: return 4;
    case 3: return 2;
    case 4: return 1;
    default: return 0;
  }
}

}  // namespace

// Frames carry the tick of the pass that found them.
CRadarDataFilter_GR::CRadarDataFilter_GR() : CRadarResultFilter(LayoutGR(), true) {}

CRadarDataFilter_GR::~CRadarDataFilter_GR() { m_listeners.DelAllListener(); }

void CRadarDataFilter_GR::OnStart() {
  CRadarResultFilter::OnStart();
  m_recognizer.ClearCombinations();
}

void CRadarDataFilter_GR::AddGestureRecognizeListener(IRadarGestureRecognizeListener* listener, uint64_t context) {
  m_listeners.AddListener(listener, context);
}

void CRadarDataFilter_GR::DelGestureRecognizeListener(IRadarGestureRecognizeListener* listener) {
  m_listeners.DelListener(listener);
}

void CRadarDataFilter_GR::DelAllGestureRecognizeListener() { m_listeners.DelAllListener(); }

int CRadarDataFilter_GR::GetGestureRecognizeListenerCount() { return m_listeners.GetCount(); }

void CRadarDataFilter_GR::OnResultPacket(const unsigned char* p, int, uint64_t) {
  const int gesture = GestureOfCode(p[2] | (p[3] << 8));
  // Each byte is widened before the shift, since a high byte shifted by 24 would not fit a signed
  // int. Bytes 00 00 80 3F give 0x3F800000, which is 1.0 as a float, on a host of either byte
  // order.
  const uint32_t bits = static_cast<uint32_t>(p[4]) | (static_cast<uint32_t>(p[5]) << 8) |
                        (static_cast<uint32_t>(p[6]) << 16) | (static_cast<uint32_t>(p[7]) << 24);
  float value;
  static_assert(sizeof value == sizeof bits);
  std::memcpy(&value, &bits, sizeof value);
  // Asked once per packet, outside the loop, so the number of listeners does not affect the
  // recogniser's state.
  const int combination = m_recognizer.CheckGestureCombo(gesture);
  m_listeners.ForEach([&](IRadarGestureRecognizeListener* l, uint64_t ctx) {
    l->OnRadarGestureRecognizeResult(gesture, combination, 0, -1, 0, value, ctx);
  });
}
