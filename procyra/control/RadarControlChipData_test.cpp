// Chip data recordings replayed by the controller reach the data filter
// the chain chooses for them, set up only through the exported functions
// and the exported record.
#include "commora/BaseEvent.h"
#include "commora/FileUtil.h"
#include "procyra/control/RadarCtrlExports.h"
#include "procyra/control/RadarFilterExports.h"
#include "procyra/parameter/RadarParameter.h"
#include "procyra/pipeline/ChipTestStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <stdlib.h>
#include <string>

namespace {

using chip_test::Append;
using chip_test::Bytes;

// Turns the parse-result callback into an event the test thread can wait on; the callback runs on
// a pipeline thread, so it only sets the event and returns.
class FrameWaiter : public IRadarDataParseResultListener {
public:
  void OnRadarFrameDataParseReady(uint64_t frameId, int* skip, uint64_t) override {
    *skip = 0;
    // At or above 3 rather than equal, so the wait still ends if frame 3 itself is not reported.
    if (frameId >= 3) reached.Set();
  }
  CBaseEvent reached{nullptr, 1};
};

// One replay: configure runs on top of the defaults and the shared settings, and recording builds
// the bytes of the file to replay.
struct Case {
  const char* name;
  std::function<void(tagRADARPARAMETER&)> configure;
  std::function<Bytes()> recording;
};

// Quartz A raw chirps: 2 chirps of 2 samples for receive channel 0.
void QuartzA(tagRADARPARAMETER& p) {
  p.CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_A;
  p.CHIPCONFIGINFO.DataType = RADAR_DATA_HAS_RAW;
  p.CHIPCONFIGINFO.RxChannelBit[0] = 1;
  p.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 2;
  p.MULTI_WAVE_INFO.WaveInfo[0].SamplesPerChirp = 2;
}

Bytes QuartzARecording() {
  Bytes out;
  // Ten packets, chirps 0 and 1 of frames 1 to 5 in order, each with the two samples that
  // SamplesPerChirp announces; two frames follow the one the waiter needs.
  for (int f = 1; f <= 5; ++f)
    for (int c = 0; c < 2; ++c) Append(out, chip_test::QuartzAPacket(0, 0, c, f, {{0, f}, {0, c}}));
  return out;
}

// Onyx IV range-FFT packets of one chirp, 1 sample.
void OnyxIV(tagRADARPARAMETER& p) {
  p.CHIPCONFIGINFO.ChipType = RADAR_CHIP_ONYX_IV;
  p.CHIPCONFIGINFO.DataType = RADAR_DATA_HAS_FFT;
  p.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 1;
  p.MULTI_WAVE_INFO.WaveInfo[0].SamplesPerChirp = 1;
  p.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTOutputStartCol = 0;
}

Bytes OnyxIVRecording() {
  Bytes out;
  // One packet is a whole frame here, since the record sets one chirp of one sample.
  for (int f = 1; f <= 5; ++f) Append(out, chip_test::OnyxIVMapPacket(f, f, 0, {{{f, f, f, f, f, f}, 0, 0}}));
  Append(out, chip_test::OnyxIVHead(6, 6, 0));
  return out;
}

// A Quartz B self-test capture: 1 chirp of 2 samples of receive channel 0.
void Bist(tagRADARPARAMETER& p) {
  p.CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
  p.CHIPCONFIGINFO.DataType = RADAR_DATA_IO_RAW;
  p.CHIPCONFIGINFO.DspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
  p.CHIPCONFIGINFO.BistData = 1;
  p.CHIPCONFIGINFO.RxChannelBit[0] = 1;
  p.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 1;
  p.MULTI_WAVE_INFO.WaveInfo[0].RawSampleSize = 2;
}

// The 16-bit words simply count from 1 to 17, 34 bytes in all, with no packet built around them.
Bytes BistRecording() { return chip_test::Le16Words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}); }

}  // namespace

TEST(RadarControlChipData, ReplayedRecordingsReachTheChosenDataFilter) {
  const Case cases[] = {
      {"Quartz A", QuartzA, QuartzARecording},
      {"Onyx IV", OnyxIV, OnyxIVRecording},
      {"self-test", Bist, BistRecording},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char pattern[] = "/tmp/vrx_chip_replayXXXXXX";
    // mkdtemp writes the unique name into the array itself, so the pattern must be writable and
    // folder is copied from it afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const Bytes stream = c.recording();
    const std::string file = folder + "/RadarData_1.dat";
    ASSERT_EQ(WriteFileDataA(file.c_str(), stream.data(), int(stream.size()), 0), 1);

    // Starts each case from defaults, so settings such as BistData cannot carry over from another
    // one.
    VRX_Interface_RadarParameter_Init(&gRadarParameter);
    tagRADAR_CHIP_CONFIG_INFO& chip = gRadarParameter.CHIPCONFIGINFO;
    chip.DriverType = RADAR_DRIVER_TRANSFER;
    chip.ChipCount = 1;
    chip.MCUDSRate = 1;
    gRadarParameter.MULTI_WAVE_INFO.WaveCount = 1;
    c.configure(gRadarParameter);
    // Replay needs no OpenDevice, so Start follows directly.
    gRadarParameter.ReplayFlag = 1;
    const std::wstring wide = Utf8ToWide(folder.c_str());
    wcscpy(gRadarParameter.DATASAVE.DataPath, wide.c_str());
    gRadarParameter.DATASAVE.CompressData = 0;

    FrameWaiter waiter;
    // Added before Start so that no early frame is missed.
    VRX_Interface_RadarDataFilter_Add_RadarDataParseResultListener(&waiter, 1);
    VRX_Interface_RadarCtrl_Start();
    // The result is checked only after Stop and the listener's removal, because waiter lives on
    // this stack frame and must not be called once it is gone.
    const int reached = waiter.reached.Wait(20000);
    VRX_Interface_RadarCtrl_Stop();
    VRX_Interface_RadarDataFilter_Del_RadarDataParseResultListener(&waiter);
    EXPECT_EQ(reached, 1);
    // The record is global to the process, so later tests get the defaults back.
    VRX_Interface_RadarParameter_Init(&gRadarParameter);
    std::filesystem::remove_all(folder);
  }
}
