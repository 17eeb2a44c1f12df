/*
 * Update keeps a fixed-size window of target positions, newest at index 0, and passes each frame
 * with a target through Classify, then CheckGestureCombo, then Notify. Setup has to come first,
 * because Update does nothing while the history is empty. A recognised gesture restarts the
 * window, so the next one is built from fresh entries, while the combination registers outlive the
 * window and match gestures by their times.
 */
#include "procyra/processing/GestureRecognize.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kHalfPi = 1.5707963267948966;

// Theta is measured from the lateral axis: a horizontal angle of 0 gives theta pi/2, so lateral 0
// and forward equal to the distance.
double LateralOf(const CGestureRecognize::Entry& e) { return e.distance * std::cos(e.theta); }
double ForwardOf(const CGestureRecognize::Entry& e) { return e.distance * std::sin(e.theta); }

}  // namespace

double CalcStdDevValue(const double* values, int count) {
  if (!values || count <= 0) return 0.0;
  if (count == 1) return values[0];
  double mean = 0.0;
  for (int i = 0; i < count; ++i) mean += values[i];
  mean /= count;
  double sum = 0.0;
  for (int i = 0; i < count; ++i) sum += (values[i] - mean) * (values[i] - mean);
  return std::sqrt(sum / (count - 1));
}

CGestureRecognize::CGestureRecognize() : m_clock(&MS_GetTime) {}

void CGestureRecognize::SetClock(ClockFunc clock) { m_clock = clock ? clock : &MS_GetTime; }

void CGestureRecognize::Setup(int windowLength, double radialSpeedMin) {
  // Classify compares the newest entry with the oldest and divides by n - 1, so it needs at least
  // two.
  m_window = std::max(windowLength, 2);
  m_radialSpeedMin = radialSpeedMin;
  m_count = 0;
  m_misses = 0;
  m_history.assign(static_cast<size_t>(m_window), Entry{});
  ClearCombinations();
}

void CGestureRecognize::ClearCombinations() {
  std::fill(std::begin(m_lateral), std::end(m_lateral), ComboRecord{});
  std::fill(std::begin(m_shortRadial), std::end(m_shortRadial), ComboRecord{});
  std::fill(std::begin(m_longRadial), std::end(m_longRadial), ComboRecord{});
}

void CGestureRecognize::Reset() {
  m_history.clear();
  m_history.shrink_to_fit();
  m_count = 0;
  m_misses = 0;
}

void CGestureRecognize::Notify(int gesture, int combo, double angleDeg, double distance, double vx, double vy) {
  m_listeners.ForEach([&](IRadarGestureRecognizeListener* l, uint64_t ctx) {
    l->OnRadarGestureRecognizeResult(gesture, combo, angleDeg, distance, vx, vy, ctx);
  });
}

void CGestureRecognize::Update(uint64_t frame, double distance, double horzAngle) {
  if (m_listeners.GetCount() == 0 || m_history.empty()) return;
  const int n = static_cast<int>(m_history.size());
  // The negated test also sends a NaN distance down the no-target path. Short dropouts keep the
  // window; n misses in a row empty it.
  if (!(distance > 0.0)) {
    if (++m_misses >= n) m_count = 0;
    Notify(0, 0, 0.0, -1.0, 0.0, 0.0);
    return;
  }
  // Brings the oldest slot to the front, where the new entry overwrites it; the others become one
  // place older.
  std::rotate(m_history.rbegin(), m_history.rbegin() + 1, m_history.rend());
  Entry& e = m_history[0];
  e = Entry{m_clock(), distance, kHalfPi - horzAngle, 0.0};
  double vx = 0.0, vy = 0.0;
  if (m_count >= 2) {
    const Entry& prev = m_history[1];
    // The unsigned subtraction stays right when the millisecond counter wraps past zero.
    const int32_t dt = static_cast<int32_t>(e.time - prev.time);
    // Two entries within one millisecond give no speed.
    if (dt != 0) {
      const double dx = LateralOf(e) - LateralOf(prev), dy = ForwardOf(e) - ForwardOf(prev);
      vx = dx * 1000.0 / dt;
      vy = dy * 1000.0 / dt;
      e.speed = std::sqrt(dx * dx + dy * dy) * 1000.0 / dt;
    }
  }
  m_misses = 0;
  if (m_count < n) ++m_count;
  const int gesture = Classify(frame);
  // The window must fill again before Classify can report, so one movement is not reported on
  // every following frame.
  if (gesture != 0) m_count = 0;
  const int combo = CheckGestureCombo(gesture);
  Notify(gesture, combo, horzAngle * kDegreesPerRadian, distance, vx, vy);
}

int CGestureRecognize::Classify(uint64_t frame) {
  const int n = static_cast<int>(m_history.size());
  if (n < 2 || m_count < n) return 0;
  const Entry& newest = m_history[0];
  const Entry& oldest = m_history[static_cast<size_t>(n - 1)];
  // Frames without a target leave no entry, so a full window can span a long time.
  if (static_cast<int32_t>(newest.time - oldest.time) > 2000) return 0;
  const double x = LateralOf(newest) - LateralOf(oldest);
  const double y = ForwardOf(newest) - ForwardOf(oldest);
  const double angle = (newest.theta - oldest.theta) * kDegreesPerRadian;
  std::vector<double> thetas(static_cast<size_t>(n));
  double speed = 0.0;
  for (int i = 0; i < n; ++i) thetas[size_t(i)] = m_history[size_t(i)].theta;
  // The newest speed is left out, and in a freshly filled window the first two entries carry 0.
  // Six entries at a steady 1 m/s therefore give 3 / 5 = 0.6.
  for (int i = 1; i < n; ++i) speed += m_history[size_t(i)].speed;
  speed /= (n - 1);
  const double spread = CalcStdDevValue(thetas.data(), n);
  DbgOutputA(2,
             "uFrameIndex:%llu, X Move Distance = %.3f, Y Move Distance = %.3f, Speed = %.3f, Angle = %.3f, std "
             "angle = %.3f\r\n",
             static_cast<unsigned long long>(frame), x, y, speed, angle, spread);
  int steady = 0;
  for (int i = 1; i < n; ++i) {
    const double s = m_history[size_t(i)].speed;
    // With a positive mean, counts the entries that moved at less than twice that mean. A single
    // jump among resting entries exceeds the limit and does not count.
    if (speed > 0.0 ? (s > 0.0 && s < 2.0 * speed) : (s > 2.0 * speed && s < 0.0)) ++steady;
  }
  const double ax = std::fabs(x), ay = std::fabs(y);
  // More than 0.3 m sideways is a swipe or nothing; it does not fall through to the radial test.
  if (ax > 0.3) {
    if (ax < 0.8 && ay < 0.3 && ax > 2.0 * ay && steady >= n / 2) {
      if (angle > 45.0) return 1;
      if (angle < -45.0) return 2;
    }
    return 0;
  }
  if (ax < 0.2 && ay > 0.15 && ay > 1.5 * ax && std::fabs(angle) < 20.0 && std::fabs(speed) > m_radialSpeedMin &&
      spread < 0.2 && steady >= n / 2)
    return y >= 0.0 ? 3 : 4;
  return 0;
}

void CGestureRecognize::Push(ComboRecord* regs, int n, int gesture, uint32_t now) {
  for (int i = 0; i + 1 < n; ++i) regs[i] = regs[i + 1];
  regs[n - 1] = ComboRecord{gesture, now, now};
}

int CGestureRecognize::CheckGestureCombo(int gesture) {
  const uint32_t now = m_clock();
  if (gesture == 1 || gesture == 2) {
    ComboRecord* l = m_lateral;
    // A repeat only extends the last record, so a held swipe stays one step and the pause is
    // counted from its end.
    if (gesture == l[3].gesture) {
      l[3].last = now;
      return 0;
    }
    Push(l, 4, gesture, now);
    const bool pattern = (l[1].gesture == 1 && l[2].gesture == 2 && l[3].gesture == 1) ||
                         (l[1].gesture == 2 && l[2].gesture == 1 && l[3].gesture == 2);
    // Measured from the end of the first swipe to the start of the third: 1000 to 2000 ms passes,
    // 1000 to 2500 is exactly 1500 and fails.
    if (pattern && l[3].first - l[1].last < 1500u) {
      std::fill(l, l + 4, ComboRecord{});
      return 1;
    }
    return 0;
  }
  if (gesture != 3 && gesture != 4) return 0;
  int result = 0;
  ComboRecord* p = m_shortRadial;
  if (gesture == p[1].gesture) {
    p[1].last = now;
  } else {
    Push(p, 2, gesture, now);
    if (p[0].gesture == 4 && p[1].gesture == 3 && p[1].first - p[0].last < 1000u) {
      std::fill(p, p + 2, ComboRecord{});
      result = 3;
    }
  }
  // Kept apart from the short registers, which are cleared on their own match. On the last 3 of
  // 4-3-4-3 both can match, and 4 then replaces the result 3.
  ComboRecord* q = m_longRadial;
  if (gesture == q[3].gesture) {
    q[3].last = now;
  } else {
    Push(q, 4, gesture, now);
    if (q[0].gesture == 4 && q[1].gesture == 3 && q[2].gesture == 4 && q[3].gesture == 3 &&
        q[1].first - q[0].last < 1000u && q[2].first - q[1].last < 1500u && q[3].first - q[2].last < 1000u) {
      std::fill(q, q + 4, ComboRecord{});
      result = 4;
    }
  }
  return result;
}
