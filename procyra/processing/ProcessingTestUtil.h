// Shared helpers of the processing tests: listeners that keep what they
// receive, a waitable frame count, and the default record.
#pragma once

#include "procyra/parameter/RadarParameter.h"
#include "procyra/pipeline/RadarListeners.h"

#include <condition_variable>
#include <chrono>
#include <mutex>
#include <vector>

// Restores gRadarParameter to the defaults around each test.
struct DefaultRecord {
  DefaultRecord() { VRX_Interface_RadarParameter_Init(&gRadarParameter); }
  ~DefaultRecord() { VRX_Interface_RadarParameter_Init(&gRadarParameter); }
};

// Keeps a copy of every target list; Wait blocks until n lists arrived.
class TargetCollector : public IRadarObjectDetectListener {
public:
  struct Frame {
    uint64_t frame;
    std::vector<tagRADAR_OBJECT_DISPLAY_INFO> targets;
  };

  void OnRadarObjectDisplayInfoList(uint64_t frame, CPtrCtrl* list, uint64_t) override {
    Frame f{frame, {}};
    for (int i = 0; list && i < list->GetCount(); ++i)
      f.targets.push_back(*static_cast<tagRADAR_OBJECT_DISPLAY_INFO*>(list->GetAt(i)));
    std::lock_guard<std::mutex> guard(m_lock);
    m_frames.push_back(f);
    m_changed.notify_all();
  }

  // False when fewer than n lists arrived within the (generous) limit.
  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::seconds(20), [&] { return m_frames.size() >= n; });
  }
  std::vector<Frame> Frames() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_frames;
  }

private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<Frame> m_frames;
};
