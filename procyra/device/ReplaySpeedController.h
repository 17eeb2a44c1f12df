// Replay pacing.
//
// A recording is read far faster than the board produced it. Every
// producer of a frame calls OnDataFrameAvailble once per frame; the call
// sleeps the producing thread while the frames counted since the last
// mark are more than 15 ms ahead of the wall clock, so the replay keeps
// the configured frame time on average. Periods shorter than 16 ms of
// expected time are accumulated, not slept; a replay that falls behind
// never sleeps and starts a new mark instead.
//
// Threads: OnDataFrameAvailble runs on the producing thread;
// SetFrameTimeUS, Start, Stop and Reset on the controlling thread. Those
// four set an event that ends a running pacing wait at once, so a speed
// change, a reset or a stop takes effect immediately. Members are atomics
// without a lock: a reset racing with a frame is settled by the next
// frame. Nothing here fails.
#pragma once

#include "commora/BaseEvent.h"
#include "procyra/ProcyraExport.h"

#include <atomic>
#include <cstdint>

// The time source of the pacing: the system tick unless one is injected.
class IReplayPacingClock {
public:
  virtual ~IReplayPacingClock() = default;
  // A millisecond tick; ages are taken by unsigned subtraction.
  virtual uint32_t Now() = 0;
  // Waits until event is set or ms milliseconds have passed.
  virtual void WaitFor(CBaseEvent& event, uint32_t ms) = 0;
};

class VRX_EXPORT CReplaySpeedController {
public:
  // Frame time, frame count, mark and carry 0; not running.
  CReplaySpeedController();
  // Copies every value; the copy gets an event of its own, unsignalled.
  CReplaySpeedController(const CReplaySpeedController& other);
  CReplaySpeedController& operator=(const CReplaySpeedController& other);
  virtual ~CReplaySpeedController();

  // Frame time in microseconds; starts a new mark (carry 0) and ends a wait.
  void SetFrameTimeUS(double us);
  // Running; frames and carry 0; mark now.
  void Start();
  // Not running (later calls return at once); ends a wait.
  void Stop();
  // Frames and carry 0, mark now; ends a wait without a new mark being
  // taken from it.
  void Reset();
  // Once per produced frame, on the producer's thread. May sleep.
  void OnDataFrameAvailble();

  // Injects a clock (null: the system tick). The clock must outlive its
  // use; set it while no frame is being paced.
  __attribute__((visibility("hidden"))) void SetClock(IReplayPacingClock* clock);
  __attribute__((visibility("hidden"))) double GetFrameTimeUS() const { return m_frameTimeUs.load(); }
  __attribute__((visibility("hidden"))) bool IsRunning() const { return m_running.load() != 0; }

private:
  __attribute__((visibility("hidden"))) uint32_t Now();
  __attribute__((visibility("hidden"))) void CopyValues(const CReplaySpeedController& other);

  std::atomic<double> m_frameTimeUs{0.0};  // microseconds per frame
  std::atomic<uint32_t> m_frames{0};       // frames counted since the mark
  std::atomic<uint32_t> m_mark{0};         // tick at the mark
  std::atomic<double> m_carry{0.0};        // ms owed from the previous period (may be negative)
  CBaseEvent m_event{nullptr, 0};          // auto-reset; set to end a pacing wait early
  std::atomic<int> m_running{0};
  IReplayPacingClock* m_clock = nullptr;   // null: system tick; set while idle
};
