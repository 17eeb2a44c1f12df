// The Quartz chirp filters in the controller's chain, fed by the built-in
// simulator and watched through the channel-data output: the chain picks
// the chip's filter and every simulated frame comes out whole.
#include "procyra/control/RadarControl.h"
#include "procyra/control/RadarCtrlExports.h"
#include "procyra/device/RadarDevice_Simulator.h"
#include "procyra/parameter/RadarConfigFile.h"
#include "procyra/pipeline/ChirpFilterTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace chirp_filter_test;

namespace {

constexpr int kChirps = 32;
constexpr int kSamples = 64;

// Loads rec into the library through the configuration text export.
int LoadRecord(const tagRADARPARAMETER& rec) {
  CBaseStringA text;
  VRX_Interface_RadarParameter_SaveToBuffer(&text, &rec);
  return VRX_Interface_RadarCtrl_LoadConfigFromBuffer(text.GetString(), text.GetLength());
}

// The sample values of every simulated packet: the payload of one fetch.
std::vector<int16_t> SimulatedValues(const tagRADARPARAMETER& rec) {
  CRadarDevice_Simulator sim;
  sim.SetParameterRecord(&rec);
  sim.Start();
  tagRADAR_DATA_BUFFER block{};
  sim.FetchDataBuffer(&block, 0);
  std::vector<int16_t> values;
  for (int i = 4; i + 1 < block.length - 4; i += 2)
    values.push_back(static_cast<int16_t>((block.data[i] << 8) | block.data[i + 1]));
  sim.Stop();
  return values;
}

}  // namespace

TEST(RadarControlChirpFilters, SimulatedQuartzFramesComeOutWholeWithTheRowsBeyondTheTransmitRowsZero) {
  struct Case {
    int chip;
    eRADAR_DATA_FILTER_KIND kind;
  };
  for (Case c : {Case{RADAR_CHIP_QUARTZ_B, RADAR_DATA_FILTER_QUARTZB_1DFFT},
                 Case{RADAR_CHIP_QUARTZ_C, RADAR_DATA_FILTER_QUARTZC_1DFFT}}) {
    SCOPED_TRACE("chip " + std::to_string(c.chip));
    tagRADARPARAMETER rec;
    VRX_Interface_RadarParameter_Init(&rec);
    tagRADAR_CHIP_CONFIG_INFO& chip = rec.CHIPCONFIGINFO;
    chip.SourceType = RADAR_SOURCE_SIMULATOR;
    chip.ChipType = c.chip;
    chip.ChipCount = 1;
    chip.DriverType = RADAR_DRIVER_TRANSFER;
    chip.DataType = RADAR_DATA_1DFFT;
    chip.DspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
    chip.SPIChannels[0] = 1;
    chip.TxChannelBit[0] = 3;
    chip.RxChannelBit[0] = 15;
    rec.TOURMALINE_CONFIG_INFO.UseTourmaline = 0;
    rec.MULTI_WAVE_INFO.WaveCount = 1;
    tagRADAR_WAVE_INFO& w = rec.MULTI_WAVE_INFO.WaveInfo[0];
    w.ChirpsPerFrame = kChirps;
    w._1DFFTOutputCols = kSamples;
    w._1DFFTOutputStartRow = 0;
    w._1DFFTOutputRows = kChirps;
    rec.NETDATA.EnableOutput = 0;
    rec.DATASAVE.SaveData = 0;
    ASSERT_EQ(LoadRecord(rec), 1);
    tagRADAR_WAVE_INFO& loaded = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
    ASSERT_EQ(loaded.SamplesPerChirp, kSamples);
    ASSERT_EQ(loaded.ChirpsPerFrame, kChirps);
    ASSERT_EQ(loaded._1DFFTOutputRows, kChirps);
    ASSERT_EQ(RadarParameter_GetTxChannelCount(&gRadarParameter), 2);
    loaded.FrameTimeUS = 20000;
    const std::vector<int16_t> values = SimulatedValues(gRadarParameter);
    ASSERT_EQ(values.size(), 2u * kSamples);

    VRX_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(0);
    EXPECT_EQ(gRadarControl.GetCurrentDataFilter(), gRadarControl.GetDataFilter(c.kind));
    ChannelDataFrames frames;
    gRadarControl.GetChirpOutputFilter()->AddChannelDataListener(&frames, 0);
    VRX_Interface_RadarCtrl_Start();
    const bool arrived = frames.WaitForFrame(3, 16);
    VRX_Interface_RadarCtrl_Stop();
    gRadarControl.GetChirpOutputFilter()->DelChannelDataListener(&frames);
    ASSERT_TRUE(arrived);

    // Per TX row and lane 32 rows of 64 values: rows 0..15 carry the 16
    // chirps of that TX, rows 16..31 stay zero.
    std::vector<int16_t> lane[2];
    for (int q = 0; q < 2; ++q) {
      lane[q].assign(static_cast<size_t>(kChirps * kSamples), 0);
      for (int row = 0; row < kChirps / 2; ++row)
        for (int k = 0; k < kSamples; ++k)
          lane[q][static_cast<size_t>(row * kSamples + k)] = values[static_cast<size_t>(2 * k + q)];
    }
    auto received = frames.Frames();
    for (uint64_t id = 1; id <= 3; ++id) {
      const Frame& f = received[id];
      ASSERT_EQ(f.size(), 16u) << id;  // 2 TX rows x 8 lanes
      for (const Lane& l : f) EXPECT_EQ(l.values, lane[l.channel % 2]) << id << " " << l.row << "/" << l.channel;
    }
  }
  // The library as loaded, for the tests that follow in this process.
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  gRadarControl.SetConfigLoaded(0);
}
