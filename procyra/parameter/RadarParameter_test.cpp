/*
 * Checks the defaults, the normaliser and the deep copy of the radar parameter record through its
 * public functions. Nearly every test starts from a fresh heap record with defaults, changes a few
 * members, runs Normalize or Copy, and compares the result with values worked out by hand. Because
 * Init ends with Normalize, an edited member is the only thing that can move a dependent value in
 * the later call. The normaliser tests are mostly case tables, and the copy tests share Scribble,
 * which fills a source record with recognisable values.
 */
#include "procyra/parameter/RadarParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cwchar>
#include <memory>

namespace {

// Lets the expected coefficients be computed with a division, independently of the rounded inverse
// constant in the code under test.
constexpr double kPi = 3.14159265358979323846;

// A record initialised with every default, on the heap (it is large).
std::unique_ptr<tagRADARPARAMETER> InitRecord() {
  auto p = std::make_unique<tagRADARPARAMETER>();
  VRX_Interface_RadarParameter_Init(p.get());
  return p;
}

// Reads the record after Init has normalised it, so these are the final defaults and not just the
// assigned ones. Indices such as 255 and 15 check that the fill loops reach the end of their
// arrays.
TEST(RadarParameterInit, Defaults) {
  auto p = InitRecord();
  EXPECT_EQ(p->ReplayFlag, 0);
  EXPECT_EQ(p->ConfigPath[0], L'\0');
  EXPECT_EQ(p->PROTOCOL.SupportVersion, 2);
  // The group is filled from a positional list, so a mix of 2, 0 and 1 would reveal values shifted
  // to a neighbouring member.
  EXPECT_EQ(p->PROTOCOL.ReadSNInfo, 0);
  EXPECT_EQ(p->PROTOCOL.ConfigSysParam, 1);
  EXPECT_STREQ(p->NETDATA.ServerAddr, RADAR_DEFAULT_SERVER_ADDR);
  EXPECT_EQ(p->NETDATA.DataPort, 7);
  EXPECT_EQ(p->NETDATA.CmdPort, 9);
  EXPECT_EQ(p->PERIPHERALDEVICE.Baudrate, 256000);
  EXPECT_EQ(p->PERIPHERALDEVICE.USBBus, -1);
  EXPECT_EQ(p->PERIPHERALDEVICE.USBVID, 0x0483);
  EXPECT_EQ(p->PERIPHERALDEVICE.USBPID, 0x5740);
  EXPECT_EQ(p->PERIPHERALDEVICE.QPN_BaudRate, 9600);
  EXPECT_STREQ(p->DATASAVE.DataPath, L"C:\\RadarData");
  EXPECT_EQ(p->DATASAVE.DataSizeLimitMB, 500);
  EXPECT_EQ(p->BGREMOVE.BGAccAvgCount, 64);
  EXPECT_EQ(p->BGREMOVE.BGClusterAlpha, 0.95);
  EXPECT_EQ(p->OBJECTDETECT.ZTG_PhaseCalcIm, -66);
  EXPECT_EQ(p->OBJECTDETECT.HorzAngleInfo[0].ChannelA, 0);
  EXPECT_EQ(p->OBJECTDETECT.HorzAngleInfo[0].ChannelB, 1);
  EXPECT_EQ(p->OBJECTDETECT.HorzAngleInfo[1].ChannelA, -1);
  EXPECT_EQ(p->OBJECTDETECT.VertAngleInfo[0].ChannelB, -1);
  EXPECT_EQ(p->OBJECTDETECT.VertAngleInfo[255].Spacing, 6.25);
  EXPECT_EQ(p->GESTURE.MoveWinLen, 12);
  EXPECT_EQ(p->CALIBRATIONINFO.RemapRxIndex[255], -1);

  const tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  EXPECT_EQ(c.ChipType, RADAR_CHIP_GARNET_D);
  EXPECT_EQ(c.ChipCount, 1);
  const uint8_t addr[] = {0x20, 0x22, 0x21, 0x23};
  EXPECT_EQ(std::memcmp(c.ChipAddr, addr, 4), 0);
  for (int chip = 0; chip < 4; ++chip) {
    EXPECT_EQ(c.TxChannelBit[chip], 1);
    EXPECT_EQ(c.RxChannelBit[chip], 3);
    // The gain comes from a table lookup by chip and package type, not from a constant in Init,
    // and is expected for all four chips although ChipCount is 1.
    EXPECT_EQ(c.RxGaindB[chip][15], 29.52);
    EXPECT_EQ(c.TxPOutdBm[chip][0], 5.0);
    EXPECT_EQ(c.SPIClockMHz[chip], 50.0 / 3.0);
    EXPECT_EQ(c.DMAThreshold[chip], -1);
    EXPECT_EQ(c.UARTBaudrate[chip], 115200);
  }
  EXPECT_EQ(c.HPFType, RADAR_HPF_300K);
  EXPECT_EQ(c.FpgaRegisterBitType, REGISTER_A16_D16);
  const int thresholds[16] = {0, 0, 0, 12000, 10992, 10000, 8992, 8000, 6992, 6000, 6000, 6000, 6000, 6000, 6000, 6000};
  EXPECT_EQ(std::memcmp(c._2DFFTPeakThreshold, thresholds, sizeof(thresholds)), 0);

  const tagRADAR_MULTI_WAVE_INFO& mw = p->MULTI_WAVE_INFO;
  EXPECT_EQ(mw.WaveCount, 1);
  EXPECT_EQ(RadarParameter_GetSelectWaveIndex(p.get()), -1);
  // Normalize visits only wave 0 here, as WaveCount is 1. Equality with the other three records
  // therefore also shows that the default wave passes through it unchanged.
  for (int w = 1; w < 4; ++w) EXPECT_TRUE((mw.WaveInfo[w] == mw.WaveInfo[0])) << "wave " << w;
  const tagRADAR_WAVE_INFO& w0 = mw.WaveInfo[0];
  EXPECT_EQ(w0.IdleFreq, 23.5e9);
  EXPECT_EQ(w0.TopFreq, 27.5e9);
  EXPECT_EQ(w0.SamplesPerChirp, 64);   // 1DFFTOutputCols, data type "1dfft"
  EXPECT_EQ(w0.RawSampleSize, 256);    // 1DFFTCalcSize
  EXPECT_EQ(w0._2DFFTCalcSize, 32);    // limit 32 / 1 / 1
  EXPECT_EQ(p->OBJECTDETECT.RangeGateCount, 64);
  EXPECT_EQ(p->OBJECTDETECT.RangeGateMax, 63);

  // (1 / (2 pi)) / 6.25 x 3e11 / 25.5e9 for every pair of both tables.
  const double coefficient = (1.0 / (2 * kPi)) / 6.25 * (3e11 / 25.5e9);
  // Ties the formula to a plain number: 0.159155 / 6.25 x 11.7647 is about 0.29959. Without it,
  // the same mistake in both formulas would go unnoticed.
  EXPECT_NEAR(coefficient, 0.29959, 1e-5);
  for (int i = 0; i < 256; ++i) {
    // The code multiplies by a stored inverse while the test divides, so the last bits may differ
    // and a tolerance is needed.
    EXPECT_NEAR(p->OBJECTDETECT.HorzAngleInfo[i].Coefficient, coefficient, 1e-12);
    EXPECT_NEAR(p->OBJECTDETECT.VertAngleInfo[i].Coefficient, coefficient, 1e-12);
  }

  // One block serves every channel of every front end, because all of them start with the same
  // enable, gain and phase values.
  const uint16_t resetBlock[18] = {0x8007, 0x8008, 0xA00C, 0x0049, 0x000F, 0xB4B6, 0x0280, 0x0000, 0x0090,
                                   0x3000, 0x0E40, 0x8096, 0x0001, 0x0100, 0x0000, 0x0000, 0x0000, 0x0000};
  const uint16_t resetGlobal[4] = {0x0000, 0x8B08, 0xFFFF, 0xFFFF};
  EXPECT_EQ(p->TOURMALINE_CONFIG_INFO.TourmalineCount, 1);
  // Walks the whole array, including the record past TourmalineCount 1, since Init prepares each
  // of them.
  for (const tagTOURMALINE_CHIP_INFO& fe : p->TOURMALINE_CONFIG_INFO.TourmalineInfo) {
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(std::memcmp(fe.ChannelRegister[ch], resetBlock, sizeof(resetBlock)), 0);
    EXPECT_EQ(std::memcmp(fe.GlobalRegister, resetGlobal, sizeof(resetGlobal)), 0);
    EXPECT_EQ(fe.PhaseShift.GetCount(), 0);
  }
}

// Init works on a record in any state: it empties lists without freeing
// them and replaces every value.
TEST(RadarParameterInit, ResetsAUsedRecord) {
  // The edits reach places that a partial reset would miss: a wave past WaveCount, the second
  // front end and each register list.
  auto p = InitRecord();
  p->ReplayFlag = 1;
  std::wcscpy(p->ConfigPath, L"/tmp/x.ini");
  // Leaves a different chip type behind, so the gain below matches only if Init sets the type
  // before looking the gain up.
  p->CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
  p->MULTI_WAVE_INFO.WaveInfo[3].ChirpsPerFrame = 7;
  p->TOURMALINE_CONFIG_INFO.TourmalineInfo[1].PhaseShift.AddU64(RadarParameter_PhaseShiftItem(1.5));
  for (int l = 0; l < RADAR_REGISTER_LIST_COUNT; ++l) p->RegisterInfo.lists[l].AddU64(RadarRegister_MakeItem(l, 1));
  VRX_Interface_RadarParameter_Init(p.get());
  // A second record serves as the reference, so this test need not repeat the literals and follows
  // any change of defaults.
  auto fresh = InitRecord();
  EXPECT_EQ(p->ReplayFlag, 0);
  EXPECT_EQ(p->ConfigPath[0], L'\0');
  EXPECT_TRUE((p->CHIPCONFIGINFO == fresh->CHIPCONFIGINFO));
  EXPECT_TRUE((p->MULTI_WAVE_INFO.WaveInfo[3] == fresh->MULTI_WAVE_INFO.WaveInfo[3]));
  EXPECT_EQ(p->TOURMALINE_CONFIG_INFO.TourmalineInfo[1].PhaseShift.GetCount(), 0);
  for (int l = 0; l < RADAR_REGISTER_LIST_COUNT; ++l) EXPECT_EQ(p->RegisterInfo.lists[l].GetCount(), 0) << l;
}

// The one test that writes the process-wide record; the others work on records of their own and do
// not depend on its state.
TEST(RadarParameterInit, GlobalRecordTakesDefaults) {
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  EXPECT_EQ(gRadarParameter.MULTI_WAVE_INFO.WaveCount, 1);
  EXPECT_EQ(gRadarParameter.CHIPCONFIGINFO.ChipCount, 1);
  EXPECT_EQ(RadarParameter_GetSelectWaveIndex(&gRadarParameter), -1);
}

TEST(RadarParameterNormalize, MinimaAndRxChannelBits) {
  struct Case {
    int chipType;
    int rxBits;
    int wantBits;
  };
  // The wanted bits are rxBits masked with the receivers of the chip: 0xFF & 0x7 = 0x7 for three,
  // -1 & 0x3 = 0x3 for two. The type 0x7777 is none of the named chips and gets two receivers, so
  // 0x6 becomes 0x2.
  const Case cases[] = {
      {RADAR_CHIP_ONYX_IV, 0xFF, 0x7}, {RADAR_CHIP_QUARTZ_A, 0xFF, 0xF}, {RADAR_CHIP_QUARTZ_B, 0xFF, 0xF},
      {RADAR_CHIP_QUARTZ_C, 0x1F, 0xF}, {RADAR_CHIP_GARNET_D, 0xFF, 0x3}, {RADAR_CHIP_GARNET_EH, 0xFF, 0x3},
      {RADAR_CHIP_ONYX_V, 0xFF, 0x3},  {RADAR_CHIP_PERIDOT, -1, 0x3},    {0x7777, 0x6, 0x2},
  };
  for (const Case& c : cases) {
    auto p = InitRecord();
    p->CHIPCONFIGINFO.ChipType = c.chipType;
    // All four slots are set with ChipCount still 1, because the mask applies to each slot and not
    // just to the chips in use.
    for (int chip = 0; chip < 4; ++chip) p->CHIPCONFIGINFO.RxChannelBit[chip] = c.rxBits;
    p->CHIPCONFIGINFO.MCUDSRate = -3;
    p->BGREMOVE.BGAccAvgCount = 5;
    // Goes through the exported function instead of calling Normalize directly, so this path is
    // covered as well.
    VRX_Interface_RadarParameter_OnRadarParamChanged(p.get());
    for (int chip = 0; chip < 4; ++chip) EXPECT_EQ(p->CHIPCONFIGINFO.RxChannelBit[chip], c.wantBits) << std::hex << c.chipType;
    EXPECT_EQ(p->CHIPCONFIGINFO.MCUDSRate, 1);
    EXPECT_EQ(p->BGREMOVE.BGAccAvgCount, 16);
  }
}

TEST(RadarParameterNormalize, IIRLimitsTheRangeFFT) {
  struct Case {
    int chipType;
    int chipCount;
    int wantIIR;
    int wantSize;
  };
  // The first case keeps the switch and shrinks the FFT from 512 to 256. In the other two the
  // switch goes off before the waves are visited, so 512 remains.
  const Case cases[] = {
      {RADAR_CHIP_QUARTZ_A, 1, 1, 256},
      {RADAR_CHIP_QUARTZ_A, 2, 0, 512},  // more than one chip: the switch goes off instead
      {RADAR_CHIP_GARNET_D, 1, 0, 512},
  };
  for (const Case& c : cases) {
    auto p = InitRecord();
    p->CHIPCONFIGINFO.ChipType = c.chipType;
    p->CHIPCONFIGINFO.ChipCount = c.chipCount;
    p->CHIPCONFIGINFO.IIREnable = 1;
    p->MULTI_WAVE_INFO.WaveCount = 2;
    // Edits all four records while two are in use, which makes records 2 and 3 the control group
    // for the check at the end.
    for (tagRADAR_WAVE_INFO& w : p->MULTI_WAVE_INFO.WaveInfo) {
      w._1DFFTCalcSize = 512;
      w._1DFFTOutputCols = 128;
      w._1DFFTOutputStartCol = 10;
    }
    p->Normalize();
    EXPECT_EQ(p->CHIPCONFIGINFO.IIREnable, c.wantIIR);
    for (int w = 0; w < 2; ++w) {
      const tagRADAR_WAVE_INFO& wave = p->MULTI_WAVE_INFO.WaveInfo[w];
      EXPECT_EQ(wave._1DFFTCalcSize, c.wantSize);
      // With the IIR on, the window widens to the full 256 columns from 0, even though 128 columns
      // from 10 would have fitted.
      EXPECT_EQ(wave._1DFFTOutputCols, c.wantIIR ? 256 : 128);
      EXPECT_EQ(wave._1DFFTOutputStartCol, c.wantIIR ? 0 : 10);
      // Follows the FFT size in both outcomes, because the default data type is one of those that
      // tie the two together.
      EXPECT_EQ(wave.RawSampleSize, c.wantSize);
    }
    EXPECT_EQ(p->MULTI_WAVE_INFO.WaveInfo[2]._1DFFTCalcSize, 512);  // not in use: untouched
    // Still the default 256 beside an FFT size of 512, which shows that the loop skipped this
    // record.
    EXPECT_EQ(p->MULTI_WAVE_INFO.WaveInfo[2].RawSampleSize, 256);
  }
}

TEST(RadarParameterNormalize, SelectWaveIndexStaysWithinTheWaves) {
  struct Case {
    int waveCount;
    int select;
    int want;
  };
  // The top index is the wave count minus one, so 7 of 2 waves becomes 1. With zero or negative
  // counts the only result left is -1. Nine waves are cut to four before the index is checked, so
  // 8 becomes 3.
  const Case cases[] = {{2, 7, 1}, {2, -5, -1}, {2, 1, 1}, {4, 3, 3}, {1, 0, 0}, {0, 2, -1}, {-3, 5, -1}, {9, 8, 3}};
  for (const Case& c : cases) {
    auto p = InitRecord();
    p->MULTI_WAVE_INFO.WaveCount = c.waveCount;
    RadarParameter_SetSelectWaveIndex(p.get(), c.select);
    p->Normalize();
    EXPECT_EQ(RadarParameter_GetSelectWaveIndex(p.get()), c.want) << c.waveCount << "/" << c.select;
  }
}

TEST(RadarParameterNormalize, SelectingAWaveWhileRunningIsBounded) {
  struct Case {
    int waveCount;
    int index;
    int want;
  };
  const Case cases[] = {{2, 1, 1}, {2, 5, 1}, {2, -9, -1}, {9, 7, 3}, {0, 0, -1}, {-4, 2, -1}};
  for (const Case& c : cases) {
    auto p = InitRecord();
    p->MULTI_WAVE_INFO.WaveCount = c.waveCount;
    // Normalize does not run between the edit and this call, so SelectWave has to bound the index
    // itself, even against a count of 9 or -4. It returns the index it stored, which the next line
    // confirms.
    EXPECT_EQ(RadarParameter_SelectWave(p.get(), c.index), c.want) << c.waveCount << "/" << c.index;
    EXPECT_EQ(RadarParameter_GetSelectWaveIndex(p.get()), c.want);
  }
}

TEST(RadarParameterNormalize, AngleCoefficients) {
  struct Case {
    int calcType;
    int waveType;
    double spacing;
    double want;
  };
  const double lambdaSaw = 3e11 / 25.5e9;  // mm, carrier in the middle of 23.5..27.5 GHz
  const double lambdaCW = 3e11 / 23.5e9;   // CW: the start frequency
  // Wave type 0 is the CW case and takes the 12.77 mm wavelength; type 2 still uses the middle of
  // the band. Calculation types -1 and 3 lie outside the known range on either side and give 1.0
  // whatever the spacing.
  const Case cases[] = {
      {0, 1, 6.25, 1 / (2 * kPi) / 6.25 * lambdaSaw}, {1, 1, 2.5, 1 / (2 * kPi) / 2.5 * lambdaSaw},
      {2, 1, 5.77, lambdaSaw / 5.77},                 {0, 0, 6.25, 1 / (2 * kPi) / 6.25 * lambdaCW},
      {2, 2, 2.0, lambdaSaw / 2.0},                   {-1, 1, 6.25, 1.0},
      {3, 1, 6.25, 1.0},
  };
  for (const Case& c : cases) {
    auto p = InitRecord();
    p->OBJECTDETECT.AngleCalcType = c.calcType;
    p->CHIPCONFIGINFO.WaveType = c.waveType;
    for (int i = 0; i < 256; ++i) p->OBJECTDETECT.HorzAngleInfo[i].Spacing = p->OBJECTDETECT.VertAngleInfo[i].Spacing = c.spacing;
    p->Normalize();
    // Pair 200 has no channels assigned by default, yet its coefficient is expected as well:
    // Normalize fills both tables completely.
    EXPECT_NEAR(p->OBJECTDETECT.HorzAngleInfo[200].Coefficient, c.want, 1e-12) << c.calcType << "/" << c.waveType;
    EXPECT_NEAR(p->OBJECTDETECT.VertAngleInfo[0].Coefficient, c.want, 1e-12) << c.calcType << "/" << c.waveType;
  }
}

TEST(RadarParameterNormalize, WindowCoefficientRange) {
  struct Case {
    int enable, start, size, calc;
    int wantEnable, wantStart;
  };
  // In the first case 0 + 256 does not pass the end, so the start is kept and only the switch
  // changes. In the second 200 + 100 = 300 exceeds 256, so the start moves while the switch stays
  // on.
  const Case cases[] = {
      {1, 0, 256, 256, 0, 0},     // size equal to the FFT: off
      {1, 200, 100, 256, 1, 0},   // past the end: start reset
      {1, 100, 100, 256, 1, 100}, // inside
      {1, 156, 100, 256, 1, 156}, // ends exactly at the FFT size
  };
  for (const Case& c : cases) {
    auto p = InitRecord();
    // A reference into the record, so the checks below read what Normalize wrote.
    tagRADAR_WAVE_INFO& w = p->MULTI_WAVE_INFO.WaveInfo[0];
    w._1DFFTWinCoefEnable = c.enable;
    w._1DFFTWinCoefStart = c.start;
    w._1DFFTWinCoefSize = c.size;
    w._1DFFTCalcSize = c.calc;
    p->Normalize();
    EXPECT_EQ(w._1DFFTWinCoefEnable, c.wantEnable) << c.start << "+" << c.size;
    EXPECT_EQ(w._1DFFTWinCoefStart, c.wantStart) << c.start << "+" << c.size;
  }
}

TEST(RadarParameterNormalize, RangeGatesFollowTheSmallestWave) {
  auto p = InitRecord();
  p->MULTI_WAVE_INFO.WaveCount = 3;
  p->MULTI_WAVE_INFO.WaveInfo[1]._1DFFTOutputCols = 40;
  // Would pull the count down to 8 if Normalize looked at records past WaveCount.
  p->MULTI_WAVE_INFO.WaveInfo[3]._1DFFTOutputCols = 8;  // not in use
  p->OBJECTDETECT.RangeGateCount = 100;
  p->OBJECTDETECT.RangeGateMax = 80;
  p->OBJECTDETECT.RangeGateMin = 70;
  // The count goes 100, 64, 40, 40 over the three waves, and the last gate 80, 63, 39, 39. The
  // third wave has 64 columns again and must not raise them.
  p->Normalize();
  EXPECT_EQ(p->OBJECTDETECT.RangeGateCount, 40);
  EXPECT_EQ(p->OBJECTDETECT.RangeGateMax, 39);
  EXPECT_EQ(p->OBJECTDETECT.RangeGateMin, 70);  // never touched

  p->MULTI_WAVE_INFO.WaveCount = 1;
  p->OBJECTDETECT.RangeGateCount = -4;
  p->OBJECTDETECT.RangeGateMax = -2;
  // Works on the same record, now with one wave. The count rises from -4 to 0, and the last gate,
  // bounded by max(0 - 1, 0), ends at 0 too.
  p->Normalize();
  EXPECT_EQ(p->OBJECTDETECT.RangeGateCount, 0);
  EXPECT_EQ(p->OBJECTDETECT.RangeGateMax, 0);

  // No gates: the last gate is 0, not -1 (which the next load would make 0).
  p->OBJECTDETECT.RangeGateMax = 5;
  // The gate count is still 0 from the previous step, so an upper bound of count - 1 would give -1
  // here.
  p->Normalize();
  EXPECT_EQ(p->OBJECTDETECT.RangeGateMax, 0);
}

TEST(RadarParameterNormalize, OnyxIVDopplerMapColumns) {
  struct Case {
    int start1, start2, want1, want2;
  };
  // Start 250 is pulled back until the window fits: 256 - 64 = 192 for range and 256 - 32 = 224
  // for Doppler. Both use the range FFT size; the 32-point Doppler size would give 0 for the
  // second.
  const Case cases[] = {{250, 250, 192, 224}, {-3, -1, 0, 0}, {100, 10, 100, 10}};
  for (const Case& c : cases) {
    auto p = InitRecord();
    p->CHIPCONFIGINFO.ChipType = RADAR_CHIP_ONYX_IV;
    p->CHIPCONFIGINFO.DataType = RADAR_DATA_HAS_RDM;
    tagRADAR_WAVE_INFO& w = p->MULTI_WAVE_INFO.WaveInfo[0];
    w._1DFFTOutputStartCol = c.start1;
    w._2DFFTOutputStartCol = c.start2;
    p->Normalize();  // range FFT 256 with 64 range columns and 32 Doppler columns
    EXPECT_EQ(w._1DFFTOutputStartCol, c.want1);
    EXPECT_EQ(w._2DFFTOutputStartCol, c.want2);
  }
}

// Zero or tiny frames never produce a zero FFT size; counts beyond the
// record's capacities never reach outside it.
TEST(RadarParameterNormalize, OutOfRangeCountsAndSizes) {
  struct Case {
    int waveCount;
    int chirps;
    int rows;
    int mcuRate;
    int want2D;
    int wantChirps;
    int wantRows;
  };
  // The wanted size is rows / (channels x rate) / waves, never below 1. A rate of 64 turns 32 rows
  // into 0 and so into 1, and two waves give 32 / 1 / 2 = 16. Nine waves divide by four, as the
  // count is cut first.
  const Case cases[] = {
      {1, 0, 0, 1, 1, 1, 1},     // empty frame
      {4, 32, 2, 1, 1, 32, 2},   // 2 rows / 1 / 4 waves = 0: floored at 1
      {1, 32, 32, 64, 1, 32, 32},
      {2, 32, 32, 1, 16, 32, 32},
      {9, 32, 32, 1, 8, 32, 32},  // nine waves: the four records, 32 / 1 / 4
  };
  for (const Case& c : cases) {
    auto p = InitRecord();
    p->MULTI_WAVE_INFO.WaveCount = c.waveCount;
    p->CHIPCONFIGINFO.MCUDSRate = c.mcuRate;
    // Sets each record, so the case with nine waves finds the same frame in all four.
    for (tagRADAR_WAVE_INFO& w : p->MULTI_WAVE_INFO.WaveInfo) {
      w.ChirpsPerFrame = c.chirps;
      w._1DFFTOutputRows = c.rows;
    }
    p->Normalize();
    int waves = std::min(c.waveCount, 4);
    EXPECT_EQ(p->MULTI_WAVE_INFO.WaveCount, waves);
    for (int w = 0; w < waves; ++w) {
      const tagRADAR_WAVE_INFO& wave = p->MULTI_WAVE_INFO.WaveInfo[w];
      EXPECT_EQ(wave._2DFFTCalcSize, c.want2D) << "case " << c.waveCount << "/" << c.rows;
      EXPECT_EQ(wave.ChirpsPerFrame, c.wantChirps);
      EXPECT_EQ(wave._1DFFTOutputRows, c.wantRows);
    }
  }

  // WaveCount 0 touches no wave; huge chip and front-end counts only bound.
  auto p = InitRecord();
  p->MULTI_WAVE_INFO.WaveCount = 0;
  // With at least one wave, RawSampleSize would follow this to 64; staying at 256 shows that the
  // loop did not run.
  p->MULTI_WAVE_INFO.WaveInfo[0]._1DFFTCalcSize = 64;
  p->CHIPCONFIGINFO.ChipCount = 1000;
  p->TOURMALINE_CONFIG_INFO.UseTourmaline = 1;
  p->TOURMALINE_CONFIG_INFO.TourmalineCount = 1 << 30;
  // The 8 channels times this rate exceed 32 bits, so the product has to be formed in 64 bits.
  p->CHIPCONFIGINFO.MCUDSRate = 1 << 30;
  p->Normalize();
  EXPECT_EQ(p->MULTI_WAVE_INFO.WaveCount, 0);
  EXPECT_EQ(p->MULTI_WAVE_INFO.WaveInfo[0].RawSampleSize, 256);
  EXPECT_EQ(p->CHIPCONFIGINFO.ChipCount, 1000);  // counts are the writer's duty
  // A bounded result in spite of the huge counts: two front-end records with four channels each.
  EXPECT_EQ(RadarParameter_GetTxChannelCount(p.get()), 8);
}

// A record whose every group differs from the defaults.
void Scribble(tagRADARPARAMETER* p) {
  p->ReplayFlag = 1;
  std::wcscpy(p->ConfigPath, L"/data/Radar_Config.ini");
  p->PROTOCOL.ReadSNInfo = 1;
  std::strcpy(p->NETDATA.ServerAddr, "10.0.0.9");
  p->PERIPHERALDEVICE.QPN_StopBits = 2;
  std::wcscpy(p->DATASAVE.DataPath, L"Records");
  p->BGREMOVE.NoiseCoef = 7.5;
  p->OBJECTDETECT.HorzAngleInfo[17] = {3, 4, 1, 2.5, 0.75};
  p->GESTURE.UD_SpeedMin = 0.8;
  p->VITALSIGN.Version = 2;
  p->CALIBRATIONINFO.PhaseCalibration_Result[200] = 1.25;
  // The last chip and channel, so a copy that ends early would miss it.
  p->CHIPCONFIGINFO.RxGaindB[3][15] = 11.0;
  p->MULTI_WAVE_INFO.WaveCount = 3;
  RadarParameter_SetSelectWaveIndex(p, 2);
  p->MULTI_WAVE_INFO.TxWaveSelect[2][5] = 2;
  // Lies past WaveCount 3 on purpose: Copy is expected to carry each wave record, in use or not.
  p->MULTI_WAVE_INFO.WaveInfo[3].FrameTimeUS = 1234.5;
  p->TOURMALINE_CONFIG_INFO.UseTourmaline = 1;
  p->TOURMALINE_CONFIG_INFO.TourmalineCount = 1;
  tagTOURMALINE_CHIP_INFO& fe = p->TOURMALINE_CONFIG_INFO.TourmalineInfo[0];
  fe.TxRotation = 1;
  fe.Phase[2] = 90.0;
  fe.ChannelRegister[3][17] = 0xABCD;
  // Two items, one negative and fractional, check that order and value survive being stored as
  // 64-bit items.
  fe.PhaseShift.AddU64(RadarParameter_PhaseShiftItem(12.5));
  fe.PhaseShift.AddU64(RadarParameter_PhaseShiftItem(-3.25));
  // List l gets l % 3 + 1 items with addresses of its own, so neighbouring lists differ in length
  // and content and a swapped copy is noticed.
  for (int l = 0; l < RADAR_REGISTER_LIST_COUNT; ++l)
    for (int i = 0; i <= l % 3; ++i) p->RegisterInfo.lists[l].AddU64(RadarRegister_MakeItem(0x100 + l, i));
}

TEST(RadarParameterCopy, DeepCopyEqualsTheSource) {
  auto src = InitRecord();
  Scribble(src.get());
  src->CHIPCONFIGINFO.MCUDSRate = 0;  // not normal: Copy does not normalise
  auto dst = InitRecord();
  // The destination holds plain defaults, so the scribbled values below can only have come from
  // the source.
  VRX_Interface_RadarParameter_Copy(dst.get(), src.get());

  EXPECT_EQ(dst->ReplayFlag, 1);
  EXPECT_STREQ(dst->ConfigPath, L"/data/Radar_Config.ini");
  EXPECT_TRUE((dst->PROTOCOL == src->PROTOCOL));
  EXPECT_TRUE((dst->NETDATA == src->NETDATA));
  EXPECT_TRUE((dst->PERIPHERALDEVICE == src->PERIPHERALDEVICE));
  EXPECT_TRUE((dst->DATASAVE == src->DATASAVE));
  EXPECT_TRUE((dst->BGREMOVE == src->BGREMOVE));
  EXPECT_TRUE((dst->OBJECTDETECT == src->OBJECTDETECT));
  EXPECT_TRUE((dst->GESTURE == src->GESTURE));
  EXPECT_TRUE((dst->VITALSIGN == src->VITALSIGN));
  EXPECT_TRUE((dst->CALIBRATIONINFO == src->CALIBRATIONINFO));
  EXPECT_TRUE((dst->CHIPCONFIGINFO == src->CHIPCONFIGINFO));
  EXPECT_EQ(dst->CHIPCONFIGINFO.MCUDSRate, 0);
  EXPECT_EQ(dst->MULTI_WAVE_INFO.WaveCount, 3);
  // Copied through the accessors and not with the rest of the group, so it needs its own check.
  EXPECT_EQ(RadarParameter_GetSelectWaveIndex(dst.get()), 2);
  EXPECT_EQ(dst->MULTI_WAVE_INFO.TxWaveSelect[2][5], 2);
  for (int w = 0; w < 4; ++w) EXPECT_TRUE((dst->MULTI_WAVE_INFO.WaveInfo[w] == src->MULTI_WAVE_INFO.WaveInfo[w]));
  const tagTOURMALINE_CHIP_INFO& fe = dst->TOURMALINE_CONFIG_INFO.TourmalineInfo[0];
  EXPECT_EQ(dst->TOURMALINE_CONFIG_INFO.UseTourmaline, 1);
  EXPECT_EQ(fe.TxRotation, 1);
  EXPECT_EQ(fe.Phase[2], 90.0);
  EXPECT_EQ(fe.ChannelRegister[3][17], 0xABCD);
  // ASSERT ends the test here when the length is wrong, before item 1 of a shorter list is read.
  ASSERT_EQ(fe.PhaseShift.GetCount(), 2);
  EXPECT_EQ(RadarParameter_PhaseShiftValue(fe.PhaseShift.GetU64(1)), -3.25);
  // Compare is expected to return 1 for equal lists, not 0 as strcmp does.
  for (int l = 0; l < RADAR_REGISTER_LIST_COUNT; ++l)
    EXPECT_EQ(dst->RegisterInfo.lists[l].Compare(&src->RegisterInfo.lists[l]), 1) << l;
}

TEST(RadarParameterCopy, FrontEndsBeyondTheCountKeepTheDestination) {
  auto src = InitRecord();
  Scribble(src.get());  // TourmalineCount 1
  // Set in the source but past its count, so it must not reach the destination in the first copy.
  src->TOURMALINE_CONFIG_INFO.TourmalineInfo[1].TxRotation = 1;
  auto dst = InitRecord();
  // Refers to the destination's own record and stays valid over both copies, as they overwrite it
  // in place.
  tagTOURMALINE_CHIP_INFO& second = dst->TOURMALINE_CONFIG_INFO.TourmalineInfo[1];
  second.Phase[0] = 45.0;
  second.PhaseShift.AddU64(RadarParameter_PhaseShiftItem(7.0));
  VRX_Interface_RadarParameter_Copy(dst.get(), src.get());
  EXPECT_EQ(second.TxRotation, 0);
  EXPECT_EQ(second.Phase[0], 45.0);
  ASSERT_EQ(second.PhaseShift.GetCount(), 1);
  EXPECT_EQ(RadarParameter_PhaseShiftValue(second.PhaseShift.GetU64(0)), 7.0);

  // A count past the two records copies both and reads nothing beyond.
  src->TOURMALINE_CONFIG_INFO.TourmalineCount = 77;
  VRX_Interface_RadarParameter_Copy(dst.get(), src.get());
  EXPECT_EQ(second.TxRotation, 1);
  // The source list is empty, so the item added above has to vanish: the copy replaces a list
  // instead of appending to it.
  EXPECT_EQ(second.PhaseShift.GetCount(), 0);
  // The count itself is copied raw; only the loop over the front ends is bounded.
  EXPECT_EQ(dst->TOURMALINE_CONFIG_INFO.TourmalineCount, 77);
}

TEST(RadarParameterCopy, CopiesAreIndependent) {
  auto src = InitRecord();
  Scribble(src.get());
  auto dst = InitRecord();
  VRX_Interface_RadarParameter_Copy(dst.get(), src.get());

  // Grows one source list and empties two others. Shared storage between the records would show up
  // as changed counts in the destination.
  src->RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 1)->AddU64(RadarRegister_MakeItem(1, 2));
  src->RegisterInfo.GetFPGAList()->DeleteAll();
  src->TOURMALINE_CONFIG_INFO.TourmalineInfo[0].PhaseShift.DeleteAll();
  // List index is segment x 4 + chip, here 9, and Scribble's rule gives 9 % 3 + 1 = 1 item,
  // without the one added to the source.
  EXPECT_EQ(dst->RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 1)->GetCount(), (2 * 4 + 1) % 3 + 1);
  EXPECT_EQ(dst->RegisterInfo.GetFPGAList()->GetCount(), RADAR_REGISTER_FPGA_LIST % 3 + 1);
  EXPECT_EQ(dst->TOURMALINE_CONFIG_INFO.TourmalineInfo[0].PhaseShift.GetCount(), 2);

  // The opposite direction: emptying list 19 of the copy leaves the 19 % 3 + 1 = 2 items of the
  // source.
  dst->RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_AONRAM, 3)->DeleteAll();
  EXPECT_EQ(src->RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_AONRAM, 3)->GetCount(), (4 * 4 + 3) % 3 + 1);

  // Copying a record onto itself changes nothing.
  VRX_Interface_RadarParameter_Copy(dst.get(), dst.get());
  // Copying a list onto itself could empty or double it; the early return in Copy keeps both
  // items.
  EXPECT_EQ(dst->TOURMALINE_CONFIG_INFO.TourmalineInfo[0].PhaseShift.GetCount(), 2);
}

}  // namespace
