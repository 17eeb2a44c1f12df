// The on-board presence (ABD) result filter: the board's firmware runs
// the range-gate presence detection itself and sends one 304-byte packet
// per frame; this filter hands its four series and a presence verdict to
// the ABD result listeners.
//
// Packet: AA at 0, 3 unused bytes, 148 u16 big-endian values at 4 (series
// 1 to 4, 37 range gates each), a state byte at 300, 2 unused bytes, 55 at
// 303. Per packet every listener gets OnRadarABDResultUpdateWave (the four
// series in host order, 37) and then OnRadarABDResultHumanState (flag A,
// flag B, state byte): flag A is 1 when series 3 exceeds series 4 at some
// gate of the record's range, flag B the same for series 1 and 2. The
// range runs from max(RangeGateMin, 4) to below min(RangeGateMax, 37)
// (OBJECTDETECT, read per packet); an empty range gives flags 0. The
// filter writes no messages.
//
// Threads: OnStart and OnStop while the pipeline starts and stops;
// ProcessData on the thread that pushes into the filter (the source's
// write thread), which calls the listeners under the dispatcher's lock.
// Listener registration from any thread at any time; a removal waits for
// a running call.
#pragma once

#include "procyra/device/RadarListenerDispatcher.h"
#include "procyra/pipeline/RadarResultFilter.h"

#include <cstdint>

class CRadarDataFilter_ABD : public CRadarResultFilter<CRadarDataFilter> {
public:
  static constexpr int kPacketSize = 304;
  static constexpr int kGates = 37;
  static constexpr int kFirstGate = 4;
  CRadarDataFilter_ABD();
  ~CRadarDataFilter_ABD() override;

  // Frees the bytes still buffered.
  void OnStop() override;

  // Null ignored; a registered listener takes the new context.
  void AddABDResultListener(IRadarABDResultListener* listener, uint64_t context);
  void DelABDResultListener(IRadarABDResultListener* listener);
  void DelAllABDResultListener();
  int GetABDResultListenerCount();

private:
  void OnResultPacket(const unsigned char* packet, int length, uint64_t frame) override;

  CRadarListenerDispatcher<IRadarABDResultListener> m_listeners;  // its own lock
  uint16_t m_series[4 * kGates] = {};  // the packet being delivered; pushing thread
};
