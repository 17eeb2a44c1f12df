// The vital-sign and presence process filters in the controller's chain:
// the enable exports attach them behind the data filter and simulated
// frames reach their listeners.
#include "procyra/parameter/RadarConfigFile.h"
#include "procyra/pipeline/RadarControl.h"
#include "procyra/pipeline/RadarCtrlExports.h"
#include "procyra/processing/ProcessingTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace {

// The record is saved as text and loaded back through the export, so each case configures the
// controller by the same path as a saved configuration. Callers expect 1 from the load.
int LoadRecord(const tagRADARPARAMETER& rec) {
  CBaseStringA text;
  VRX_Interface_RadarParameter_SaveToBuffer(&text, &rec);
  return VRX_Interface_RadarCtrl_LoadConfigFromBuffer(text.GetString(), text.GetLength());
}

class ABDResults : public IRadarABDResultListener {
public:
  void OnRadarABDProcessResult_250M(uint64_t, uint32_t* const, uint32_t* const, eDETECTSTATUS_250M, int, int, int,
                                    int, uint64_t) override {
    // The event is set from the second result on. The counter is atomic because the test thread
    // reads it while results may still arrive.
    if (++results >= 2) reached.Set();
  }
  std::atomic<int> results{0};
  CBaseEvent reached{nullptr, 1};
};

TEST(RadarControlVital, TheEnableExportsAttachTheProcessFiltersAndSimulatedFramesReachThem) {
  struct Case {
    const char* name;
    int version;  // -1: presence detection instead of vital signs
  } cases[] = {{"vital signs 0.A", 0}, {"vital signs 0.B", 1}, {"presence", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagRADARPARAMETER rec;
    VRX_Interface_RadarParameter_Init(&rec);
    rec.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_SIMULATOR;
    rec.CHIPCONFIGINFO.ChipType = RADAR_CHIP_GARNET_E;
    rec.CHIPCONFIGINFO.ChipCount = 1;
    rec.CHIPCONFIGINFO.NewDataFormat = 1;
    rec.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_TRANSFER;
    // The presence case has no vital-sign version of its own, so its -1 becomes 0; the vital-sign
    // filters stay disabled there anyway.
    rec.VITALSIGN.Version = c.version < 0 ? 0 : c.version;
    rec.NETDATA.EnableOutput = 0;
    rec.DATASAVE.SaveData = 0;
    ASSERT_EQ(LoadRecord(rec), 1);

    CRadarProcessFilter_VS0A* vs0a = gRadarControl.GetVS0AProcessFilter();
    CRadarProcessFilter_VS0B* vs0b = gRadarControl.GetVS0BProcessFilter();
    CRadarProcessFilter_ABD* abd = gRadarControl.GetABDProcessFilter();
    VitalRecorder vital;
    ABDResults presence;
    // One recorder listens on both vital-sign filters, so the wait below is the same for either
    // version. Which of the two ran is told by the GetState checks. No listener is attached before
    // the load has passed, because a failed ASSERT returns at once.
    vs0a->AddVitalSignListener(&vital, 0);
    vs0b->AddVitalSignListener(&vital, 0);
    abd->ABDListeners().AddListener(&presence, 0);
    VRX_Interface_RadarCtrl_EnableProcessFilter_VS(c.version >= 0);
    // The two conditions exclude each other, so each case enables one kind of filter and switches
    // the other off.
    VRX_Interface_RadarCtrl_EnableProcessFilter_ABD(c.version < 0);
    VRX_Interface_RadarCtrl_Start();
    EXPECT_EQ(vs0a->GetState(), c.version == 0 ? 1 : 0);
    EXPECT_EQ(vs0b->GetState(), c.version == 1 ? 1 : 0);
    EXPECT_EQ(abd->GetState(), c.version < 0 ? 1 : 0);
    const bool reached = c.version < 0 ? presence.reached.Wait(20000) == 1 : vital.WaitForFrames(3);
    VRX_Interface_RadarCtrl_Stop();
    // The listeners are locals of this loop pass while the filters belong to the global
    // controller, so they must be detached before the pass ends. Otherwise the filters would keep
    // pointers to destroyed objects.
    vs0a->DelVitalSignListener(&vital);
    vs0b->DelVitalSignListener(&vital);
    abd->ABDListeners().DelListener(&presence);
    // Both kinds are disabled again so the next case starts from the same state.
    VRX_Interface_RadarCtrl_EnableProcessFilter_VS(0);
    VRX_Interface_RadarCtrl_EnableProcessFilter_ABD(0);
    EXPECT_TRUE(reached) << "vital frames " << vital.gates.size() << ", presence results " << presence.results.load();
  }
  // The library as loaded, for the tests that follow in this process.
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  gRadarControl.SetConfigLoaded(0);
}

}  // namespace
