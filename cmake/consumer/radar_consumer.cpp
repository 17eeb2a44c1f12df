// A minimal program on the radar library: the built-in simulator as the
// source, object detection on, target lists received, stop. Ends with 0
// once three target lists arrived and held a target, 1 otherwise.
#include "procyra/parameter/RadarParameter.h"
// Former paths, all of them: the install keeps a header at each that
// includes the header where it is now.
#include "procyra/pipeline/RadarCtrlExports.h"
#include "procyra/pipeline/RadarFilterExports.h"
#include "procyra/pipeline/RadarListeners.h"
#include "procyra/pipeline/control/RadarDeviceExports.h"
#include "procyra/pipeline/flow/RadarListeners.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace {

// Target lists arrive on the library's detection thread; a list is valid
// only during the call.
class TargetCounter : public IRadarObjectDetectListener {
public:
  void OnRadarObjectDisplayInfoList(uint64_t, CPtrCtrl* list, uint64_t) override {
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_lists;
    for (int i = 0; list && i < list->GetCount(); ++i) {
      const auto* target = static_cast<const tagRADAR_OBJECT_DISPLAY_INFO*>(list->GetAt(i));
      ++m_targets;
      m_lastRange = target->range;
    }
    m_changed.notify_all();
  }

  bool WaitForTargets(int lists) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::seconds(20), [&] { return m_lists >= lists && m_targets > 0; });
  }

  void Print() {
    std::lock_guard<std::mutex> guard(m_lock);
    std::printf("target lists: %d, targets: %d, last range: %.2f m\n", m_lists, m_targets, m_lastRange);
  }

private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  int m_lists = 0;  // guarded by m_lock, as the two below
  int m_targets = 0;
  double m_lastRange = 0;
};

}  // namespace

int main() {
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  gRadarParameter.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_SIMULATOR;

  TargetCounter counter;
  VRX_Interface_RadarProcessFilter_MOD_Add_ObjectDetectListener(&counter, 0);
  VRX_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(1);
  CBaseStringA error;
  if (!VRX_Interface_RadarCtrl_OpenDevice(&error, 0)) {
    std::fprintf(stderr, "opening the device failed: %s\n", error.GetString());
    VRX_Interface_RadarProcessFilter_MOD_Del_ObjectDetectListener(&counter);
    return 1;
  }
  VRX_Interface_RadarCtrl_Start();
  const bool received = counter.WaitForTargets(3);
  VRX_Interface_RadarCtrl_Stop();
  VRX_Interface_RadarCtrl_CloseDevice();
  VRX_Interface_RadarProcessFilter_MOD_Del_ObjectDetectListener(&counter);

  counter.Print();
  return received ? 0 : 1;
}
