#include "procyra/device/ReplaySpeedController.h"

#include "commora/BaseTime.h"

namespace {
// Expected time below this is accumulated, never slept.
constexpr double kMinPeriodMs = 16.0;
// A lead up to this is tolerated without sleeping.
constexpr double kMaxLeadMs = 15.0;
}  // namespace

CReplaySpeedController::CReplaySpeedController() = default;

CReplaySpeedController::CReplaySpeedController(const CReplaySpeedController& other) { CopyValues(other); }

CReplaySpeedController& CReplaySpeedController::operator=(const CReplaySpeedController& other) {
  if (this != &other) CopyValues(other);
  return *this;
}

CReplaySpeedController::~CReplaySpeedController() = default;

void CReplaySpeedController::CopyValues(const CReplaySpeedController& other) {
  m_frameTimeUs = other.m_frameTimeUs.load();
  m_frames = other.m_frames.load();
  m_mark = other.m_mark.load();
  m_carry = other.m_carry.load();
  m_running = other.m_running.load();
  m_clock = other.m_clock;
}

void CReplaySpeedController::SetClock(IReplayPacingClock* clock) { m_clock = clock; }

uint32_t CReplaySpeedController::Now() { return m_clock ? m_clock->Now() : MS_GetTime(); }

void CReplaySpeedController::SetFrameTimeUS(double us) {
  m_frameTimeUs = us;
  m_carry = 0.0;
  m_mark = Now();
  m_event.Set();
}

void CReplaySpeedController::Start() {
  m_running = 1;
  m_frames = 0;
  m_carry = 0.0;
  m_mark = Now();
  m_event.Reset();
}

void CReplaySpeedController::Stop() {
  m_running = 0;
  m_event.Set();
}

void CReplaySpeedController::Reset() {
  m_frames = 0;
  m_carry = 0.0;
  m_mark = Now();
  m_event.Set();
}

void CReplaySpeedController::OnDataFrameAvailble() {
  if (!m_running.load()) return;
  uint32_t frames = ++m_frames;
  double expected = m_frameTimeUs.load() * 0.001 * frames + m_carry.load();
  if (expected < kMinPeriodMs) return;

  uint32_t now = Now();
  uint32_t elapsed = now - m_mark.load();
  if (static_cast<int64_t>(elapsed) > static_cast<int64_t>(expected)) {
    // Behind the frame time: start a new period from here.
    m_carry = 0.0;
    m_frames = 0;
    m_mark = now;
    return;
  }
  double ahead = expected - elapsed;
  if (ahead <= kMaxLeadMs) return;

  m_event.Reset();
  uint32_t waitMs = static_cast<uint32_t>(ahead);
  if (m_clock)
    m_clock->WaitFor(m_event, waitMs);
  else
    m_event.Wait(waitMs);
  if (m_frames.load() == 0) return;  // reset during the wait: its mark stands

  // What is left of the lead after the time actually waited (negative when
  // the wait overran, positive for the fraction of a millisecond not
  // waited) carries into the next period, so the frame time holds on average.
  uint32_t after = Now();
  m_carry = ahead - static_cast<double>(after - now);
  m_mark = after;
  m_frames = 0;
}
