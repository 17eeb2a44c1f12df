// The on-board gesture result filter: the board's firmware recognises
// hand gestures and sends one 12-byte packet per gesture; this filter
// adds the combination step of the host's gesture recogniser and hands
// both to the gesture listeners.
//
// Packet: AA FF, u16 LE gesture code, 32-bit LE float value, 2 unused
// bytes, 88 CC. Codes 1, 2, 3, 4 are the gestures 3, 4, 2, 1 of the
// gesture listener interface; any other code is gesture 0. Every packet
// gives one OnRadarGestureRecognizeResult (gesture, combination, 0, -1,
// 0, the packet's value) to every listener.
//
// Threads: OnStart while the pipeline starts; ProcessData on the thread
// that pushes into the filter (the source's write thread), which calls
// the listeners under the dispatcher's lock. Listener registration from
// any thread at any time; a removal waits for a running call.
#pragma once

#include "procyra/device/RadarListenerDispatcher.h"
#include "procyra/pipeline/RadarResultFilter.h"
#include "procyra/processing/GestureRecognize.h"

#include <cstdint>

class CRadarDataFilter_GR : public CRadarResultFilter<CRadarDataFilter> {
public:
  static constexpr int kPacketSize = 12;
  CRadarDataFilter_GR();
  ~CRadarDataFilter_GR() override;

  // Per run: the scan and the recogniser's combinations start afresh.
  void OnStart() override;

  // Null ignored; a registered listener takes the new context.
  void AddGestureRecognizeListener(IRadarGestureRecognizeListener* listener, uint64_t context);
  void DelGestureRecognizeListener(IRadarGestureRecognizeListener* listener);
  void DelAllGestureRecognizeListener();
  int GetGestureRecognizeListenerCount();

  // The clock that times combinations (null: the system tick). Set while stopped.
  void SetClock(CGestureRecognize::ClockFunc clock) { m_recognizer.SetClock(clock); }

private:
  void OnResultPacket(const unsigned char* packet, int length, uint64_t frame) override;

  CRadarListenerDispatcher<IRadarGestureRecognizeListener> m_listeners;  // its own lock
  CGestureRecognize m_recognizer;  // combinations only; pushing thread
};
