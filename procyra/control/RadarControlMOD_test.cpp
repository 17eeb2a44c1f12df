// Object detection end to end through the exported functions: a recorded
// Garnet range-spectrum stream replayed by the controller, parsed by the
// Garnet data filter and detected by the MOD process filter.
#include "commora/FileUtil.h"
#include "procyra/control/RadarCtrlExports.h"
#include "procyra/control/RadarFilterExports.h"
#include "procyra/parameter/RadarParameter.h"
#include "procyra/pipeline/GarnetTestStream.h"
#include "procyra/processing/ProcessingTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cwchar>
#include <filesystem>
#include <mutex>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

using namespace garnet_test;

constexpr double kTwoPi = 6.283185307179586;
constexpr double kDeg = 57.29577951308232;
constexpr int kFrames = 4;
constexpr double kLag = 0.5;  // phase lag of receive channel 1, radians

// One target in the chip's range spectra: a tone at range bin `bin` whose
// phase advances by 2 pi doppler / chirps from chirp to chirp, so it sits
// `doppler` bins from the centre of the Doppler spectrum.
struct Target {
  int bin;
  int doppler;
};

// A recording of kFrames frames of the default record (Garnet D, old
// packet layout, one chip, receive channels 0 and 1, 32 chirps of 64
// range bins): per chirp one packet for channel 0 (tag 2) and one for
// channel 1 (tag 6), which lags by kLag.
Bytes RecordedStream(const Target& t) {
  const tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
  const int chirps = w.ChirpsPerFrame, samples = w.SamplesPerChirp;
  Bytes out;
  for (int f = 0; f < kFrames; ++f)
    for (int c = 0; c < chirps; ++c)
      for (int rx = 0; rx < 2; ++rx) {
        Samples s(size_t(samples), {0, 0});
        const std::complex<double> z = std::polar(1000.0, kTwoPi * t.doppler * c / chirps - kLag * rx);
        s[size_t(t.bin)] = {int16_t(std::lround(z.real())), int16_t(std::lround(z.imag()))};
        Append(out, Packet(HeaderOld(rx == 0 ? 2 : 6, c, samples), s, static_cast<unsigned char>(c & 0xF)));
      }
  return out;
}

// A replay of one recording with object detection switched on, set up
// only through the exported functions and the exported record.
class ReplayedObjectDetection : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/vrx_mod_replayXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    VRX_Interface_RadarParameter_Init(&gRadarParameter);
  }
  void TearDown() override {
    VRX_Interface_RadarProcessFilter_MOD_ClearHorzDetectBound();
    VRX_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(0);
    VRX_Interface_RadarParameter_Init(&gRadarParameter);
    std::filesystem::remove_all(folder);
  }

  // What the listeners of one replay received.
  struct Run {
    TargetCollector targets;
    EnergyAreaCounts energy;
  };

  // Replays the recording of t until kFrames target lists arrived; the
  // listeners are registered for this replay only.
  void Replay(Run& run, const Target& t, const std::vector<std::vector<int32_t>>& polygons) {
    const Bytes stream = RecordedStream(t);
    const std::string file = folder + "/RadarData_1.dat";
    ASSERT_EQ(WriteFileDataA(file.c_str(), stream.data(), int(stream.size()), 0), 1);
    gRadarParameter.ReplayFlag = 1;
    const std::wstring wide = Utf8ToWide(folder.c_str());
    wcscpy(gRadarParameter.DATASAVE.DataPath, wide.c_str());
    gRadarParameter.DATASAVE.CompressData = 0;

    VRX_Interface_RadarProcessFilter_MOD_Add_ObjectDetectListener(&run.targets, 7);
    VRX_Interface_RadarProcessFilter_MOD_Add_DataProcessListener(&run.energy, 7);
    VRX_Interface_RadarProcessFilter_MOD_ClearHorzDetectBound();
    for (const auto& polygon : polygons)
      VRX_Interface_RadarProcessFilter_MOD_AddHorzDetectBound(polygon.data(), int(polygon.size() / 2));
    VRX_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(1);
    VRX_Interface_RadarCtrl_Start();
    const bool reached = run.targets.WaitFor(kFrames);
    VRX_Interface_RadarCtrl_Stop();  // no listener call follows
    VRX_Interface_RadarProcessFilter_MOD_Del_ObjectDetectListener(&run.targets);
    VRX_Interface_RadarProcessFilter_MOD_Del_DataProcessListener(&run.energy);
    ASSERT_TRUE(reached) << "target lists: " << run.targets.Frames().size();
  }

  // Every reported frame holds exactly t, at its range and speed.
  void ExpectTargetInEveryFrame(Run& run, const Target& t) {
    const double rangeRes = RadarParameter_GetRangeResolution(&gRadarParameter, -1);
    const double velRes = RadarParameter_GetVelocityResolution(&gRadarParameter, -1);
    const double angle = std::asin(kLag * gRadarParameter.OBJECTDETECT.HorzAngleInfo[0].Coefficient) * kDeg;
    const auto frames = run.targets.Frames();
    ASSERT_GE(frames.size(), size_t(kFrames));
    for (size_t i = 0; i < frames.size(); ++i) {
      ASSERT_EQ(frames[i].targets.size(), 1u) << "frame " << i;
      const tagRADAR_OBJECT_DISPLAY_INFO& got = frames[i].targets[0];
      EXPECT_DOUBLE_EQ(got.rangeIndex, t.bin) << "frame " << i;
      EXPECT_NEAR(got.range, t.bin * rangeRes, 1e-9) << "frame " << i;
      EXPECT_NEAR(got.velocity, t.doppler * velRes, 1e-9) << "frame " << i;
      EXPECT_NEAR(got.horzAngle, angle, 0.05) << "frame " << i;  // 16-bit samples
    }
  }

  std::string folder;
};

TEST_F(ReplayedObjectDetection, EveryFrameGivesTheRecordedTargetAtItsRangeAndSpeed) {
  const Target cases[] = {{12, 3}, {20, -5}, {40, 0}};
  for (const Target& t : cases) {
    SCOPED_TRACE("bin " + std::to_string(t.bin) + ", Doppler " + std::to_string(t.doppler));
    Run run;
    ASSERT_NO_FATAL_FAILURE(Replay(run, t, {}));
    ExpectTargetInEveryFrame(run, t);
  }
}

TEST_F(ReplayedObjectDetection, DetectionPolygonsDecideTheEnergyAreasNotTheStrongestCell) {
  // Range index across, lateral cells up and down; the target sits at
  // range index 12, about 2 cells to the side.
  const std::vector<int32_t> around = {5, -10, 20, -10, 20, 10, 5, 10};
  const std::vector<int32_t> far = {40, -10, 60, -10, 60, 10, 40, 10};
  struct Case {
    const char* name;
    std::vector<std::vector<int32_t>> polygons;
    int areas;
  } cases[] = {
      {"no polygon", {}, 1},
      {"polygon around the target", {around}, 1},
      {"polygon far from the target", {far}, 0},
  };
  const Target t{12, 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run run;
    ASSERT_NO_FATAL_FAILURE(Replay(run, t, c.polygons));
    // Strongest-cell detection does not apply the polygons: the target is
    // reported whatever they say.
    ExpectTargetInEveryFrame(run, t);
    const std::vector<int> counts = run.energy.Counts();
    ASSERT_GE(counts.size(), size_t(kFrames));
    for (size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(counts[i], c.areas) << "frame " << i;
  }
}

}  // namespace
