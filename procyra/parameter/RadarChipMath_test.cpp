/*
 * Checks the chip formulas against expected numbers written out by hand, one table of cases per
 * function. Rows sit on and just beside each threshold, because the lookups differ in whether a
 * limit belongs to its own row. Table values are compared exactly, computed ones with
 * EXPECT_DOUBLE_EQ. The calibration cases go through packing and then unpacking, so one row checks
 * both directions.
 */
#include "procyra/parameter/RadarChipMath.h"

#include <gtest/gtest.h>

namespace {

// Lets the cases name chips by their numeric code, including codes without a constant.
eRADAR_CHIP_TYPE Chip(int code) { return static_cast<eRADAR_CHIP_TYPE>(code); }

struct LimitCase {
  double bandwidth;
  double rise;
  double stop;
};

TEST(RadarChipMath, GarnetChirpTimeLimits) {
  const LimitCase cases[] = {
      {0, 64, 100},          {250e6, 64, 100},  // the limit belongs to its row
      {250e6 + 1, 256, 200}, {1e9, 256, 200},  {1e9 + 1, 80, 125}, {2e9, 80, 125},
      {2e9 + 1, 100, 125},   {4e9, 100, 125},  {5e9, 100, 125},    {-1e9, 64, 100},
  };
  for (const LimitCase& c : cases) {
    // Neither -1 occurs in the limits, so an output left unwritten fails the comparison.
    double rise = -1, stop = -1;
    GetChirpTimeLimitInfo_Garnet(c.bandwidth, rise, stop);
    EXPECT_EQ(rise, c.rise) << c.bandwidth;
    EXPECT_EQ(stop, c.stop) << c.bandwidth;
  }
}

struct FFTCase {
  int chip;
  int size;
  double calc;
  double dma;
};

// Exact doubles: the fast chips' DMA times are stored one step below the
// decimal products, as the chips' timing tables give them.
TEST(RadarChipMath, FFTTimesPerChipAndSize) {
  // The second-generation codes 0x202, 0x302 and 0x303 expect the fast columns; the others expect
  // the slow ones. Unsupported sizes expect 0.0 from both getters.
  const FFTCase cases[] = {
      {0x000, 64, 15.36, 30.72},    {0x000, 128, 35.84, 61.44},   {0x000, 256, 81.92, 122.88},
      {0x000, 512, 184.32, 245.76}, {0x000, 1024, 409.6, 491.52}, {0x102, 256, 81.92, 122.88},
      {0x203, 1024, 409.6, 491.52}, {0x120, 64, 15.36, 30.72},    {0x302, 256, 40.96, 10.239999999999998},
      {0x202, 64, 7.68, 2.5599999999999996},  {0x303, 64, 7.68, 2.5599999999999996},
      {0x202, 128, 17.92, 5.119999999999999}, {0x302, 512, 92.16, 20.479999999999997},
      {0x303, 1024, 204.8, 40.959999999999994},
      // sizes outside 64..1024 or not a power of two
      {0x000, 32, 0.0, 0.0},  {0x303, 2048, 0.0, 0.0}, {0x000, 100, 0.0, 0.0}, {0x202, 0, 0.0, 0.0},
      {0x000, -64, 0.0, 0.0},
  };
  for (const FFTCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "chip 0x" << std::hex << c.chip << std::dec << " size " << c.size);
    EXPECT_EQ(GetDSPFFTCalcTime(Chip(c.chip), c.size), c.calc);
    EXPECT_EQ(GetDSPFFTDMATime(Chip(c.chip), c.size), c.dma);
  }
  // Guards the last digit: 2.5599999999999996 and 2.56 are different doubles, so rounding the
  // table entry would be noticed.
  EXPECT_NE(GetDSPFFTDMATime(RADAR_CHIP_ONYX_V, 64), 2.56);
}

struct TempCase {
  double value;
  double temperature;
  double ref;
  double result;
};

TEST(RadarChipMath, TemperatureCompensation) {
  // The thresholds are strict: 15.999 already takes 1.8 and 15.998 still takes 1.7. Equal
  // temperatures return the value unchanged.
  const TempCase cases[] = {
      {10.0, 40, 25, 10 + 15 * 1.97},      {10.0, 15.999, 25, 10 + (15.999 - 25) * 1.8},
      {10.0, 15.998, 25, 10 + (15.998 - 25) * 1.7},  {0.0, 35.999, 0, 35.999 * 1.97},
      {0.0, 35.998, 0, 35.998 * 1.8},      {5.0, 25, 25, 5.0},
      {0.0, -10, 20, -30 * 1.7},
  };
  // Two chips of different generations must give the same result, since the chip argument has no
  // influence.
  for (const TempCase& c : cases)
    for (int chip : {0x000, 0x303})
      EXPECT_DOUBLE_EQ(TemperatureCompensation(Chip(chip), c.value, c.temperature, c.ref), c.result)
          << c.temperature;
}

struct PDCase {
  double refTemperature;
  double pd;
  double temperature;
  double refPOut;
  double refPd;
  double slope;
  double result;
};

TEST(RadarChipMath, PowerFromDetectorReading) {
  // The boundary rows put the reference on a threshold and the reading just below it: 5.999 takes
  // 1.02, 5.998 takes 1.03.
  const PDCase cases[] = {
      {30, 120, 30, 10, 100, 1, 30},                     // equal temperatures: plain difference
      {0, 110, 90, 5, 100, 1, 5 + 10 * 0.91 / 1.03},     // 90 degrees against 0
      {20, 110, 60, 5, 100, 2, 5 + 20 * 0.95 / 1.01},    // 60 falls below 65.999
      {5.999, 100, 5.998, 3, 90, 1, 3 + 10 * 1.03 / 1.02},
      {85.999, 100, 85.998, 3, 90, 1, 3 + 10 * 0.91 / 0.91},
  };
  for (const PDCase& c : cases)
    EXPECT_DOUBLE_EQ(GetTxPoutByPDCoef(c.refTemperature, c.pd, c.temperature, c.refPOut, c.refPd, c.slope), c.result)
        << c.temperature;
}

struct IVCMCase {
  int a[4];
  int b[4];
  int delta[4];
  uint32_t regs[4];
  int backA[4];
  int backB[4];
};

TEST(RadarChipMath, IVCMWordsPackAndUnpack) {
  // In the first row 20 - 5 = 15 and 3 - 5 clamps to 0, giving 0x1E0; 40 - 5 = 35 clamps to 31,
  // giving 0x3E0. The last row needs 64-bit differences: INT32_MAX - INT32_MIN must end as 31, not
  // wrap.
  const IVCMCase cases[] = {
      {{20, 3, 40, -2}, {0, 0, 0, 0}, {5, 5, 5, 5}, {0x1E0, 0x3E0, 0xA5, 0xA5}, {15, 0, 31, 0}, {5, 5, 5, 5}},
      {{1, 2, 3, 4}, {5, 6, 7, 8}, {0, 0, 0, 0}, {(1 << 5) | 2, (3 << 5) | 4, (5 << 5) | 6, (7 << 5) | 8},
       {1, 2, 3, 4}, {5, 6, 7, 8}},
      // extremes clamp instead of overflowing
      {{INT32_MIN, INT32_MAX, 0, 31}, {INT32_MAX, INT32_MIN, 30, 0}, {INT32_MAX, INT32_MIN, 0, 0},
       {(0 << 5) | 31, (0 << 5) | 31, (31 << 5) | 0, (30 << 5) | 0}, {0, 31, 0, 31}, {31, 0, 30, 0}},
  };
  for (const IVCMCase& c : cases) {
    // All bits start set, so a register that is only partly written would show.
    uint32_t r1 = 0xFFFFFFFF, r2 = r1, r3 = r1, r4 = r1;
    GenerateIVCMRegister_Garnet(c.a, c.b, c.delta, r1, r2, r3, r4);
    EXPECT_EQ(r1, c.regs[0]);
    EXPECT_EQ(r2, c.regs[1]);
    EXPECT_EQ(r3, c.regs[2]);
    EXPECT_EQ(r4, c.regs[3]);
    int a[4], b[4];
    GetIVCMOffset_Garnet(r1, r2, r3, r4, a, b);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(a[i], c.backA[i]) << i;
      EXPECT_EQ(b[i], c.backB[i]) << i;
    }
  }
}

TEST(RadarChipMath, IVCMUnpackIgnoresHighBits) {
  int a[4], b[4];
  GetIVCMOffset_Garnet(0xFFFFFC00u | 0x1E0, 0x400, 0xA5 | 0x8000, 0xFFFFFFFF, a, b);
  // 0x400 has just bit 10 set and so reads as 0 and 0, while 0xFFFFFFFF reads as 31 and 31.
  const int wantA[] = {15, 0, 0, 0}, wantB[] = {5, 5, 31, 31};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a[i], wantA[i]) << i;
    EXPECT_EQ(b[i], wantB[i]) << i;
  }
}

}  // namespace
