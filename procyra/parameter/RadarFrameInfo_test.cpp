/*
 * Checks the derived sizes, times, channel counts and resolutions against values worked out by
 * hand. Each test starts from a freshly initialised record, changes the few fields that matter and
 * calls the functions, so the expected numbers depend on the defaults written by Init. Tables
 * cover the data types, links, power levels and drivers, with a new record per row so that no
 * change leaks into the next. The remaining tests cover counts and indexes outside the record's
 * arrays, ties and the combination of several waves.
 */
#include "procyra/parameter/RadarParameter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Init must run before a field is read, because the tests change just a few fields and rely on its
// defaults for the rest.
std::unique_ptr<tagRADARPARAMETER> InitRecord() {
  auto p = std::make_unique<tagRADARPARAMETER>();
  VRX_Interface_RadarParameter_Init(p.get());
  return p;
}

// Init record: Garnet D (clk 2.5), one chip, "1dfft" over "dsp_spi", chirp
// period 20 + 420 + 150 + 407 = 997 us, 64 range columns, 32 chirps,
// two RX channels on two SPI lanes at 50/3 MHz.
TEST(RadarFrameInfo, InitRecordSizesAndTimes) {
  auto p = InitRecord();
  int samples = 0, bytes = 0;
  VRX_Interface_RadarParameter_GetRxChannelChirpInfo(p.get(), 0, &samples, &bytes);
  EXPECT_EQ(samples, 64);
  EXPECT_EQ(bytes, 264);  // 64 x 4 + 8
  EXPECT_EQ(VRX_Interface_RadarParameter_GetDspOutputBytesPerFrame(p.get(), 0, 0), 16896);  // 264 x 2 x 32
  EXPECT_EQ(VRX_Interface_RadarParameter_CalcChipTotalBytesPerFrame(p.get(), 0), 16896);

  double rate = -1, time = -1;
  EXPECT_EQ(VRX_Interface_RadarParameter_CalcChirpWaveTranferTime(p.get(), 0, 0, &rate, &time), 2);
  // The bytes of one channel repeat every chirp period. Two channels on two lanes need no sharing,
  // so no factor of two appears.
  EXPECT_DOUBLE_EQ(rate, 264 * 8 / 997e-6);
  EXPECT_DOUBLE_EQ(time, 126.72);  // 2112 bits / (50/3) Mbit/s
  // Equal to the link time, which shows that neither FFT time is longer for this record.
  EXPECT_DOUBLE_EQ(VRX_Interface_RadarParameter_GetFFTProcessMaxTimeUS(p.get(), 0, 0), 126.72);

  // upTicks 1050, startTicks 50, first 10, last 1034.
  EXPECT_DOUBLE_EQ(RadarParameter_GetSampleBandwidth(p.get(), 0), 1034.0 / 1050 * 4e9 - 10.0 / 1050 * 4e9);
  // The index -1 takes the path over all waves; with one wave in use it must agree with the
  // single-wave result.
  EXPECT_DOUBLE_EQ(RadarParameter_GetSampleBandwidth(p.get(), -1), 1024.0 / 1050 * 4e9);
  EXPECT_DOUBLE_EQ(RadarParameter_GetRangeResolution(p.get(), 0), 0.0384521484375);
  // Unlike the bandwidth call, a negative index here means wave 0, so the value is the same as
  // above.
  EXPECT_DOUBLE_EQ(RadarParameter_GetRangeResolution(p.get(), -3), 0.0384521484375);
  EXPECT_NEAR(RadarParameter_GetVelocityResolution(p.get(), 0), 0.18438, 1e-5);
  // The 64 is twice the 32-point velocity FFT, and 25.5e9 is the middle of the 23.5 to 27.5 GHz
  // ramp.
  EXPECT_DOUBLE_EQ(RadarParameter_GetVelocityResolution(p.get(), 0), 3e8 / (997e-6 * 1 * 64 * 25.5e9));

  // Both fields are cleared so that the values checked below can only come from the update.
  p->MULTI_WAVE_INFO.WaveInfo[0].FrameTimeUS = 0;
  p->MULTI_WAVE_INFO.WaveInfo[0].SamplesPerChirp = 0;
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p.get());
  EXPECT_EQ(p->MULTI_WAVE_INFO.WaveInfo[0].FrameTimeUS, 32000.0);  // 997 x 32 + 76 + 20
  EXPECT_EQ(p->MULTI_WAVE_INFO.WaveInfo[0].SamplesPerChirp, 64);
}

TEST(RadarFrameInfo, ChannelCounts) {
  auto p = InitRecord();
  EXPECT_EQ(RadarParameter_GetTxChannelCount(p.get()), 1);
  EXPECT_EQ(RadarParameter_GetRxChannelCount(p.get()), 2);
  EXPECT_EQ(RadarParameter_GetMaxTxChannelCount(p.get()), 1);
  EXPECT_EQ(RadarParameter_GetMaxRxChannelCount(p.get()), 2);

  // A Garnet chip on the Talon2 board, or on one SPI lane, counts two.
  p->CHIPCONFIGINFO.RxChannelBit[0] = 0;
  // Neither exception applies yet, so the empty mask really counts 0.
  EXPECT_EQ(RadarParameter_GetChipRxChannelCount(p.get(), 0), 0);
  p->CHIPCONFIGINFO.SourceType = RADAR_SOURCE_TALON2;
  EXPECT_EQ(RadarParameter_GetChipRxChannelCount(p.get(), 0), 2);
  // Leaving Talon2 again makes the single SPI lane the only reason for the count of two.
  p->CHIPCONFIGINFO.SourceType = RADAR_SOURCE_SERIAL;
  p->CHIPCONFIGINFO.SPIChannels[0] = 1;
  EXPECT_EQ(RadarParameter_GetChipRxChannelCount(p.get(), 0), 2);

  // Quartz B: 2 TX and 4 RX per chip; bits beyond them do not count.
  p->CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
  // Three chips are in use while four masks are filled, so the fourth must not count until the
  // chip count rises below.
  p->CHIPCONFIGINFO.ChipCount = 3;
  // 0xFF keeps two transmit bits and counts 2; 0x31 keeps the lowest four receive bits, 0001, and
  // counts 1.
  const int tx[] = {1, 3, 0xFF, 3}, rx[] = {0xF, 0x3, 0x31, 0xF};
  for (int c = 0; c < 4; ++c) {
    p->CHIPCONFIGINFO.TxChannelBit[c] = tx[c];
    p->CHIPCONFIGINFO.RxChannelBit[c] = rx[c];
  }
  EXPECT_EQ(RadarParameter_GetTxChannelCount(p.get()), 1 + 2 + 2);
  // Chip 0 still has one SPI lane, yet its four bits count: the fixed two applies to Garnet chips
  // alone.
  EXPECT_EQ(RadarParameter_GetRxChannelCount(p.get()), 4 + 2 + 1);
  EXPECT_EQ(RadarParameter_GetMaxTxChannelCount(p.get()), 6);
  EXPECT_EQ(RadarParameter_GetMaxRxChannelCount(p.get()), 12);

  // Front-ends: four TX channels each, bounded by the two records.
  p->TOURMALINE_CONFIG_INFO.UseTourmaline = 1;
  p->TOURMALINE_CONFIG_INFO.TourmalineCount = 2;
  // 2 x 4 channels, although the chip masks enable just five transmitters.
  EXPECT_EQ(RadarParameter_GetTxChannelCount(p.get()), 8);
  EXPECT_EQ(RadarParameter_GetMaxTxChannelCount(p.get()), 8);
  p->TOURMALINE_CONFIG_INFO.TourmalineCount = 9;
  // Nine front-ends are limited to two, so the result stays at 8.
  EXPECT_EQ(RadarParameter_GetTxChannelCount(p.get()), 8);
  // Chip counts beyond four count four chips.
  p->TOURMALINE_CONFIG_INFO.UseTourmaline = 0;
  // The count is limited to four, which now brings in the fourth chip with its two transmitters.
  p->CHIPCONFIGINFO.ChipCount = 100;
  EXPECT_EQ(RadarParameter_GetTxChannelCount(p.get()), 1 + 2 + 2 + 2);
  EXPECT_EQ(RadarParameter_GetMaxRxChannelCount(p.get()), 16);
}

// One row of the size table: setup changes a fresh record, and the rest are the results for wave 0
// of chip 0.
struct DataCase {
  const char* name;
  std::function<void(tagRADARPARAMETER*)> setup;
  int samples;
  int bytes;
  // Bytes per frame of the whole chip, with receive channels, rows, wrapper and down-sampling
  // included.
  int frameBytes;
};

// Per data type, from the Init record with the changes shown; expected
// values worked out by hand from the chirp and frame rules.
TEST(RadarFrameInfo, SizesPerDataType) {
  const DataCase cases[] = {
      {"io_raw spi", [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.DataType = RADAR_DATA_IO_RAW; }, 256,
       1032, 1032 * 2 * 32},
      {"ds_raw adc_io", [](tagRADARPARAMETER* p) {
         p->CHIPCONFIGINFO.DataType = RADAR_DATA_DS_RAW;
         // On this interface the frame size comes from the clock and the awake time, so it is not
         // a multiple of the chirp bytes.
         p->CHIPCONFIGINFO.DspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
       },
       256, 2492 * 4,  // trunc(2.5 x 997) ticks of 4 bytes
       639360},        // trunc(2.5 x 8 x (32000 - (76 - 44)))
      {"io_raw adc_io no low power", [](tagRADARPARAMETER* p) {
         p->CHIPCONFIGINFO.DataType = RADAR_DATA_IO_RAW;
         p->CHIPCONFIGINFO.DspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
         // Level 0 removes the low-power deduction, so the full 32000 us count: 2.5 x 8 x 32000 =
         // 640000.
         p->CHIPCONFIGINFO.LowPowerLevel = 0;
       },
       256, 9968, 640000},
      {"io_raw Quartz B", [](tagRADARPARAMETER* p) {
         p->CHIPCONFIGINFO.DataType = RADAR_DATA_IO_RAW;
         // This chip takes the two-byte raw rule: 256 x 2 + 8 = 520.
         p->CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
       },
       256, 520, 520 * 2 * 32},
      {"1dfft wrapped, rate 4", [](tagRADARPARAMETER* p) {
         p->CHIPCONFIGINFO.MCUDataWrapper = 1;
         // The 12 wrapper bytes are added to each chirp before the division by 4, giving 4416 per
         // frame.
         p->CHIPCONFIGINFO.MCUDSRate = 4;
       },
       64, 264, (264 + 12) * 2 * 32 / 4},
      {"2dfft Garnet D", [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.DataType = RADAR_DATA_2DFFT; }, 64, 4104,
       4104 * 2},
      {"2dfft Quartz B two TX", [](tagRADARPARAMETER* p) {
         p->CHIPCONFIGINFO.DataType = RADAR_DATA_2DFFT;
         p->CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
         // The second transmitter doubles the frame size, because second-generation 2D FFT data is
         // counted per transmitter.
         p->CHIPCONFIGINFO.TxChannelBit[0] = 3;
         p->MULTI_WAVE_INFO.WaveInfo[0]._2DFFTOutputRows = 16;
       },
       32, 16 * 32 * 4 + 8, 2056 * 2 * 2},
      {"2dfft_peak", [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.DataType = RADAR_DATA_2DFFT_PEAK; }, 64, 116, 116},
      {"2dfft_peak new format wrapped", [](tagRADARPARAMETER* p) {
         p->CHIPCONFIGINFO.DataType = RADAR_DATA_2DFFT_PEAK;
         p->CHIPCONFIGINFO.NewDataFormat = 1;
         // The wrapper enters the frame size but not the chirp size, hence 40 and 52.
         p->CHIPCONFIGINFO.MCUDataWrapper = 1;
       },
       64, 40, 52},
      {"has_raw Quartz A", [](tagRADARPARAMETER* p) {
         p->CHIPCONFIGINFO.DataType = RADAR_DATA_HAS_RAW;
         // Quartz A is the chip for which this data type is multiplied by the receive channels,
         // here two.
         p->CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_A;
       },
       256, 258 * 6, 1548 * 32 * 2},
      {"has_fft Garnet D", [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.DataType = RADAR_DATA_HAS_FFT; }, 64,
       65 * 16, 1040 * 32},
      {"has_rdm Onyx IV rate 2", [](tagRADARPARAMETER* p) {
         p->CHIPCONFIGINFO.DataType = RADAR_DATA_HAS_RDM;
         // The map size is filled in for this chip alone; the Garnet D row below shows the zero
         // result for another one.
         p->CHIPCONFIGINFO.ChipType = RADAR_CHIP_ONYX_IV;
         p->CHIPCONFIGINFO.MCUDSRate = 2;
       },
       32, (32 * 32 + 1) * 16, 16400 / 2},
      {"has_rdm Garnet D", [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.DataType = RADAR_DATA_HAS_RDM; }, 64, 0, 0},
      {"unknown data type", [](tagRADARPARAMETER* p) {
         // 9 is not a listed data type: the samples come from the record, the chirp bytes are 0,
         // and the frame size is all ticks, 2.5 x 32000 = 80000, times two channels of four bytes.
         p->CHIPCONFIGINFO.DataType = 9;
         p->MULTI_WAVE_INFO.WaveInfo[0].SamplesPerChirp = 77;
       },
       77, 0, 80000 * 2 * 4},
  };
  for (const DataCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = InitRecord();
    c.setup(p.get());
    // Starting at -1 makes an output that was never written differ from the zeros some rows
    // expect.
    int samples = -1, bytes = -1;
    VRX_Interface_RadarParameter_GetRxChannelChirpInfo(p.get(), 0, &samples, &bytes);
    EXPECT_EQ(samples, c.samples);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(VRX_Interface_RadarParameter_GetDspOutputBytesPerFrame(p.get(), 0, 0), c.frameBytes);
  }
}

// One row of the link table; rx is the returned channel count, bitRate is in bits per second and
// timeUS in microseconds.
struct LinkCase {
  const char* name;
  std::function<void(tagRADARPARAMETER*)> setup;
  int rx;
  double bitRate;
  double timeUS;
};

TEST(RadarFrameInfo, LinkRateAndTransferTime) {
  // Times are in seconds for the bit rate, while spi is in Mbit/s so that bits / spi gives
  // microseconds.
  const double chirp = 997e-6, frame = 32000e-6, spi = 50.0 / 3.0;
  const LinkCase cases[] = {
      {"2dfft: per frame", [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.DataType = RADAR_DATA_2DFFT; }, 2,
       4104 * 8 / frame, 4104 * 8 / spi},
      {"uart: one lane for two channels", [](tagRADARPARAMETER* p) {
         // The UART counts as one lane, so two channels double both values. The 0.1152 is the rate
         // in Mbit/s.
         p->CHIPCONFIGINFO.DspOutputType = RADAR_DSP_OUTPUT_DSP_UART;
       },
       2, 2112 / chirp * 2, 2112 / 0.1152 * 2},
      {"adc_io raw: not on a link", [](tagRADARPARAMETER* p) {
         p->CHIPCONFIGINFO.DataType = RADAR_DATA_IO_RAW;
         // Rate and time must be 0, but the two channels are still reported.
         p->CHIPCONFIGINFO.DspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
       },
       2, 0, 0},
      {"one chirp per frame", [](tagRADARPARAMETER* p) { p->MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 1; }, 2,
       2112 / frame, 2112 / spi},
      {"lvds four lanes", [](tagRADARPARAMETER* p) {
         p->CHIPCONFIGINFO.DspOutputType = RADAR_DSP_OUTPUT_ADC_LVDS;
         // The LVDS clock replaces the SPI clock. Two channels on four lanes do not share, and the
         // spare lanes do not shorten the time.
         p->CHIPCONFIGINFO.LVDSClockMHz[0] = 200;
       },
       2, 2112 / chirp, 2112 / 200.0},
      {"has_rdm Onyx IV rate 2", [](tagRADARPARAMETER* p) {
         p->CHIPCONFIGINFO.DataType = RADAR_DATA_HAS_RDM;
         p->CHIPCONFIGINFO.ChipType = RADAR_CHIP_ONYX_IV;
         // The map has (32 x 32 + 1) x 16 = 16400 bytes, or 131200 bits, sent once per frame and
         // halved by the rate of 2.
         p->CHIPCONFIGINFO.MCUDSRate = 2;
       },
       2, 131200 / frame / 2, 131200 / spi / 2},
      {"1dfft Quartz A rate 4, four channels on two lanes", [](tagRADARPARAMETER* p) {
         p->CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_A;
         // Four enabled channels on two SPI lanes double the load, while the down-sampling rate of
         // 4 divides it, so half of 2112 bits per chirp remains.
         p->CHIPCONFIGINFO.RxChannelBit[0] = 0xF;
         p->CHIPCONFIGINFO.MCUDSRate = 4;
       },
       4, 2112 / chirp / 4 * 2, 2112 / spi / 4 * 2},
      {"no SPI lane counts as one", [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.SPIChannels[0] = 0; }, 2,
       2112 / chirp * 2, 2112 / spi * 2},
      {"unknown data type", [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.DataType = 42; }, 2, 0, 0},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = InitRecord();
    c.setup(p.get());
    double rate = -1, time = -1;
    EXPECT_EQ(VRX_Interface_RadarParameter_CalcChirpWaveTranferTime(p.get(), 0, 0, &rate, &time), c.rx);
    // The tolerance is relative for large values and absolute below 1, so rows that expect 0 can
    // still be compared.
    EXPECT_NEAR(rate, c.bitRate, 1e-6 * std::max(1.0, c.bitRate));
    EXPECT_NEAR(time, c.timeUS, 1e-9 * std::max(1.0, c.timeUS));
  }
}

// Covers levels without suspension and both sides of the limit, which is the 126.72 us transfer
// plus 2000 us.
TEST(RadarFrameInfo, FrameSuspendTime) {
  struct Case {
    int level;
    double nop;
    // The returned level: 2 where level 3 or 4 was asked for but the idle time is too short, else
    // the level itself.
    int want;
    double awake;
    double suspend;
  };
  const Case cases[] = {
      {1, 76, 1, 76, 0},
      {3, 76, 2, 76, 0},  // 126.72 + 2000 does not fit into 76 us
      {3, 5000, 3, 2126.72, 2873.28},
      {4, 5000, 4, 2126.72, 2873.28},
      {4, 2126.72, 2, 2126.72, 0},  // exactly the transfer budget: stay awake
      {0, 5000, 0, 5000, 0},
  };
  for (const Case& c : cases) {
    auto p = InitRecord();
    p->CHIPCONFIGINFO.LowPowerLevel = c.level;
    // Changing the idle time alone leaves the transfer time at 126.72 us, as that depends on chirp
    // bytes and lane rate.
    p->MULTI_WAVE_INFO.WaveInfo[0].FrameNOPTimeUS = c.nop;
    double awake = -1, suspend = -1;
    EXPECT_EQ(VRX_Interface_RadarParameter_CalcFrameSuspendTime(p.get(), 0, 0, &awake, &suspend), c.want)
        << c.level << "/" << c.nop;
    EXPECT_NEAR(awake, c.awake, 1e-9);
    EXPECT_NEAR(suspend, c.suspend, 1e-9);
  }
}

// Uses two waves with different chirp counts to show that each gets its own frame time, and that a
// fixed sample count applies to both.
TEST(RadarFrameInfo, UpdateSampleSpeedInfoPerDriver) {
  struct Case {
    int driver;
    int ztgMode;
    int samples;
    double frameTime;
  };
  const Case cases[] = {
      {RADAR_DRIVER_TRANSFER, 1, 64, 32000}, {RADAR_DRIVER_FACTORY, 1, 64, 32000},
      {RADAR_DRIVER_ALGORITHM_ZTG, 1, 4206, 32000}, {RADAR_DRIVER_ALGORITHM_ZTG, 0, 20, 32000},
      {RADAR_DRIVER_ALGORITHM_VS, 1, 12, 32000},  {RADAR_DRIVER_ALGORITHM_GR, 1, 12, 32000},
      {RADAR_DRIVER_ALGORITHM_ABD, 1, 304, 32000}, {RADAR_DRIVER_DEBUG, 1, 1024, 32000},
      {55, 1, 99, 32000},  // unknown driver: samples unchanged
  };
  for (const Case& c : cases) {
    auto p = InitRecord();
    p->CHIPCONFIGINFO.DriverType = c.driver;
    p->OBJECTDETECT.ZTG_UsbOutputMode = c.ztgMode;
    p->MULTI_WAVE_INFO.WaveCount = 2;
    // 99 is not a result of any known driver here, so it reveals waves the update left alone.
    for (tagRADAR_WAVE_INFO& w : p->MULTI_WAVE_INFO.WaveInfo) w.SamplesPerChirp = 99;
    p->MULTI_WAVE_INFO.WaveInfo[1].ChirpsPerFrame = 16;
    VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p.get());
    const tagRADAR_WAVE_INFO* w = p->MULTI_WAVE_INFO.WaveInfo;
    EXPECT_EQ(w[0].SamplesPerChirp, c.samples) << c.driver;
    EXPECT_EQ(w[1].SamplesPerChirp, c.samples) << c.driver;
    EXPECT_EQ(w[0].FrameTimeUS, c.frameTime) << c.driver;
    // 997 x 16 + 76 + 20 = 16048 us for the shorter wave; the debug driver overrides it with its
    // fixed time.
    EXPECT_EQ(w[1].FrameTimeUS, c.driver == RADAR_DRIVER_DEBUG ? 32000.0 : 997.0 * 16 + 96) << c.driver;
    EXPECT_EQ(w[2].SamplesPerChirp, 99);  // not in use
  }
}

TEST(RadarFrameInfo, TotalBytesPerFrameAveragesTheWaves) {
  auto p = InitRecord();
  p->MULTI_WAVE_INFO.WaveCount = 2;
  // Fewer rows in the second wave make the two sizes differ, so an average can be told from either
  // size alone.
  p->MULTI_WAVE_INFO.WaveInfo[1]._1DFFTOutputRows = 16;  // 264 x 2 x 16 = 8448
  EXPECT_EQ(VRX_Interface_RadarParameter_CalcChipTotalBytesPerFrame(p.get(), 0), (16896 + 8448) / 2);
  p->CHIPCONFIGINFO.DriverType = RADAR_DRIVER_ALGORITHM_ZTG;
  // The second chip doubles the fixed driver sizes. For the transfer driver the total describes
  // the given chip alone.
  p->CHIPCONFIGINFO.ChipCount = 2;
  EXPECT_EQ(VRX_Interface_RadarParameter_CalcChipTotalBytesPerFrame(p.get(), 0), 4206 * 2);
  p->CHIPCONFIGINFO.DriverType = RADAR_DRIVER_ALGORITHM_ABD;
  // Asking for chip 1 changes nothing, since this driver's size does not depend on the index.
  EXPECT_EQ(VRX_Interface_RadarParameter_CalcChipTotalBytesPerFrame(p.get(), 1), 304 * 2);
  p->CHIPCONFIGINFO.DriverType = RADAR_DRIVER_DEBUG;
  EXPECT_EQ(VRX_Interface_RadarParameter_CalcChipTotalBytesPerFrame(p.get(), 1), 1024 * 2);
  // 3 is no listed driver, so no wave adds anything and the average is 0.
  p->CHIPCONFIGINFO.DriverType = 3;
  EXPECT_EQ(VRX_Interface_RadarParameter_CalcChipTotalBytesPerFrame(p.get(), 1), 0);
  // No wave in use: nothing to average.
  p->CHIPCONFIGINFO.DriverType = RADAR_DRIVER_TRANSFER;
  for (int waves : {0, -2}) {
    p->MULTI_WAVE_INFO.WaveCount = waves;
    EXPECT_EQ(VRX_Interface_RadarParameter_CalcChipTotalBytesPerFrame(p.get(), 0), 0);
  }
  // More than four waves: the four records.
  p->MULTI_WAVE_INFO.WaveCount = 6;
  // The count of 6 is limited to 4 in both the sum and the divisor: 59136 / 4 = 14784.
  EXPECT_EQ(VRX_Interface_RadarParameter_CalcChipTotalBytesPerFrame(p.get(), 0), (16896 * 3 + 8448) / 4);
}

TEST(RadarFrameInfo, MaxSamplesWave) {
  struct Case {
    int waveCount;
    int samples[4];
    int want;
  };
  // The rows check that a tie keeps the lower index, that waves beyond the count are ignored even
  // when larger, and that counts of 0 and 9 are handled as wave 0 and four waves.
  const Case cases[] = {
      {4, {64, 64, 64, 64}, 0}, {3, {64, 80, 80, 200}, 1}, {4, {64, 80, 80, 200}, 3},
      {1, {64, 500, 500, 500}, 0}, {0, {64, 500, 0, 0}, 0}, {9, {1, 2, 3, 4}, 3},
  };
  for (const Case& c : cases) {
    auto p = InitRecord();
    p->MULTI_WAVE_INFO.WaveCount = c.waveCount;
    for (int w = 0; w < 4; ++w) p->MULTI_WAVE_INFO.WaveInfo[w].SamplesPerChirp = c.samples[w];
    tagRADAR_WAVE_INFO out;
    EXPECT_EQ(p->MULTI_WAVE_INFO.GetMaxSamplesWaveInfo(&out), c.want);
    // The copied wave must be the one whose index was returned.
    EXPECT_EQ(out.SamplesPerChirp, c.samples[c.want]);
  }
}

TEST(RadarFrameInfo, BandwidthOverAllWaves) {
  auto p = InitRecord();
  p->MULTI_WAVE_INFO.WaveCount = 2;
  tagRADAR_WAVE_INFO& w1 = p->MULTI_WAVE_INFO.WaveInfo[1];
  // The second wave starts and ends higher than the first, so the combined band must take one edge
  // from each wave.
  w1.IdleFreq = 24.0e9;
  w1.TopFreq = 28.5e9;  // sampled 24.0 + 10/1050 x 4.5 .. 24.0 + 1034/1050 x 4.5 GHz
  double lo0 = 23.5e9 + 10.0 / 1050 * 4e9, lo1 = 24.0e9 + 10.0 / 1050 * 4.5e9;
  double hi0 = 23.5e9 + 1034.0 / 1050 * 4e9, hi1 = 24.0e9 + 1034.0 / 1050 * 4.5e9;
  // About 28.431 - 23.538 = 4.893 GHz, wider than either wave alone.
  EXPECT_DOUBLE_EQ(RadarParameter_GetSampleBandwidth(p.get(), -1), std::max(hi0, hi1) - std::min(lo0, lo1));
  EXPECT_DOUBLE_EQ(RadarParameter_GetSampleBandwidth(p.get(), 1), (1034.0 - 10.0) / 1050 * 4.5e9);
}

// Indexes outside the record's slots are taken as the nearest slot.
TEST(RadarFrameInfo, IndexesOutsideTheRecord) {
  auto p = InitRecord();
  // Slot 3 gets values of its own, so a result shows whether an index was moved to the last slot
  // or to slot 0.
  p->MULTI_WAVE_INFO.WaveInfo[3]._1DFFTOutputCols = 32;
  p->CHIPCONFIGINFO.RxChannelBit[3] = 1;
  int samples = 0, bytes = 0;
  VRX_Interface_RadarParameter_GetRxChannelChirpInfo(p.get(), 99, &samples, &bytes);
  EXPECT_EQ(samples, 32);
  // -1 moves to slot 0, which still has the default 64 columns.
  VRX_Interface_RadarParameter_GetRxChannelChirpInfo(p.get(), -1, &samples, &bytes);
  EXPECT_EQ(samples, 64);
  EXPECT_EQ(RadarParameter_GetChipRxChannelCount(p.get(), 7), 1);
  EXPECT_EQ(RadarParameter_GetChipRxChannelCount(p.get(), -7), 2);
  double a = 0, s = 0;
  // Both indexes are out of range; the default level 1 comes back unchanged.
  EXPECT_EQ(VRX_Interface_RadarParameter_CalcFrameSuspendTime(p.get(), 50, 50, &a, &s), 1);
  // Passes if the call returns normally, as null outputs are skipped.
  VRX_Interface_RadarParameter_GetRxChannelChirpInfo(p.get(), 0, nullptr, nullptr);  // no out-values asked
}

}  // namespace
