// Hand gestures from the movement of one target.
//
// CGestureRecognize keeps a short history of the followed target's
// distance and horizontal angle and classifies it: 1 and 2 lateral swipes
// (the horizontal angle fell, respectively rose, by more than 45 degrees),
// 3 a movement away from the sensor, 4 a movement towards it. Consecutive
// gestures combine: 1 a swipe back and forth and back (1-2-1 or 2-1-2),
// 3 towards then away (4 then 3), 4 towards, away, towards, away. Every
// frame is reported to the gesture listeners, with (gesture, combination,
// angle in degrees, distance in m, lateral and forward speed in m/s).
//
// Nothing is recorded while no listener is registered. The clock is
// MS_GetTime unless SetClock gives another (tests).
//
// Threads: Update, Classify and CheckGestureCombo run on one thread at a
// time (the owner's); listener registration may come from any thread and
// waits for a running listener call (the dispatcher's lock is held during
// the calls).
#pragma once

#include "procyra/device/RadarListenerDispatcher.h"
#include "procyra/flow/RadarListeners.h"

#include <cstdint>
#include <vector>

// Sample standard deviation (divisor count - 1); 0 for no values, the
// value itself for one value.
double CalcStdDevValue(const double* values, int count);

class CGestureRecognize {
public:
  using ClockFunc = uint32_t (*)();

  struct Entry {
    uint32_t time;    // ms
    double distance;  // m
    double theta;     // pi/2 - horizontal angle, radians
    double speed;     // m/s
  };
  struct ComboRecord {
    int gesture;
    uint32_t first;  // ms
    uint32_t last;   // ms
  };

  CGestureRecognize();
  virtual ~CGestureRecognize() = default;
  CGestureRecognize(const CGestureRecognize&) = delete;
  CGestureRecognize& operator=(const CGestureRecognize&) = delete;

  // Per run: a window of windowLength frames (at least 2), the least mean
  // speed of a radial gesture in m/s; entry count 0, combination state cleared.
  void Setup(int windowLength, double radialSpeedMin);
  // Frees the history (the combination state stays).
  void Reset();
  // Forgets every gesture waiting for a combination.
  void ClearCombinations();
  // Restarts collecting (the detector follows another track line).
  void RestartWindow() { m_count = 0; }

  // One frame: distance in m (0 or less: no target), horizontal angle in radians.
  void Update(uint64_t frame, double distance, double horzAngle);
  // The gesture of the collected window (0 none).
  int Classify(uint64_t frame);
  // Feeds one gesture code into the combination registers and returns the
  // combination it completes (0 none). Codes other than 1 to 4 change nothing.
  int CheckGestureCombo(int gesture);

  CRadarListenerDispatcher<IRadarGestureRecognizeListener>& Listeners() { return m_listeners; }
  void SetClock(ClockFunc clock);
  int GetEntryCount() const { return m_count; }

private:
  // Shifts records one place towards the front and puts the new one last.
  static void Push(ComboRecord* regs, int n, int gesture, uint32_t now);
  void Notify(int gesture, int combo, double angleDeg, double distance, double vx, double vy);

  int m_count = 0;   // entries collected, 0 .. window
  int m_misses = 0;  // consecutive frames without a target
  int m_window = 12;
  double m_radialSpeedMin = 0.4;
  std::vector<Entry> m_history;  // newest first; sized by Setup
  CRadarListenerDispatcher<IRadarGestureRecognizeListener> m_listeners;
  ComboRecord m_lateral[4]{};
  ComboRecord m_shortRadial[2]{};
  ComboRecord m_longRadial[4]{};
  ClockFunc m_clock;
};
