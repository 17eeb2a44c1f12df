/*
 * Checks the generated stop, configuration and start lists against expected register words. Each
 * test takes a record with Init defaults, edits a few fields, runs the public register update and
 * compares addresses and values, so clamping, timing and transmit rules are exercised through the
 * same entry point a caller uses. Some tests pin whole lists or the write order, while the
 * table-driven ones vary the input and look at selected registers. The expected words follow from
 * the Init timing and the chirp clock, so a change to an Init default shifts many of them at once.
 */
#include "procyra/registers/GarnetRegisterGenerator.h"
#include "procyra/registers/RegisterGenerate.h"
#include "procyra/registers/RegisterTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using regtest::Items;
using regtest::ItemsOf;
using regtest::Parse;
using regtest::ValueAt;

// One chip's three lists as address and value pairs, with the realised frequencies. The
// frequencies start at -1, which no valid result equals, so an update that leaves them unwritten
// shows up in the comparisons.
struct Lists {
  Items stop, config, start;
  double idle = -1, top = -1;
};

std::unique_ptr<tagRADARPARAMETER> InitRecord(int chipType = RADAR_CHIP_GARNET_D) {
  auto p = std::make_unique<tagRADARPARAMETER>();
  VRX_Interface_RadarParameter_Init(p.get());
  // Set after Init so that it stands over whatever type Init chose; the other fields keep their
  // Init values until a test edits them.
  p->CHIPCONFIGINFO.ChipType = chipType;
  return p;
}

// Runs the update on the record and reads back the lists of one chip. The record is reused between
// calls in some tests, so edits made before a call accumulate.
Lists Generate(tagRADARPARAMETER* p, int chip = 0) {
  // This extra pass covers null out values and also shows that an update replaces the lists: if
  // the second pass appended to them, the whole-list comparisons would see each write twice.
  VRX_Interface_RadarParameter_UpdateRegister(p, nullptr, nullptr);
  Lists l;
  VRX_Interface_RadarParameter_UpdateRegister(p, &l.idle, &l.top);
  l.stop = ItemsOf(p->RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPSTOP, chip));
  l.config = ItemsOf(p->RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, chip));
  l.start = ItemsOf(p->RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPSTART, chip));
  return l;
}

// Pins the complete output for one transmitting Garnet D chip, so an added, missing or reordered
// write fails here even if no other test looks at that register.
TEST(GarnetDRegisters, InitRecordGivesTheWholeListsInOrder) {
  auto p = InitRecord();
  p->CHIPCONFIGINFO.TxPOutdBm[0][0] = 12.0;
  Lists l = Generate(p.get());
  EXPECT_EQ(l.stop, Parse("40:4207 41:0004 09:E901 01:0000 67:0000 72:0650"));
  // The pairs 45/46 to 4B/4C hold the start, up, down and stop segments: the top hex digit is the
  // segment code and the other 28 bits are ticks. For example, 47:1001 48:4820 is code 1 with
  // 0x14820 = 84000 ticks, which is 420 us at 200 MHz. The four segments add up to 997 us, or
  // 199400 ticks, the 0x30AE8 in 42/43. An entry such as 61-64:02B5 stands for the same value in
  // each register of the range.
  EXPECT_EQ(l.config,
            Parse("42:0003 43:0AE8 44:0020 45:0000 46:0FA0 47:1001 48:4820 49:2000 4A:7530 4B:0001 4C:3DF8 "
                  "4D:0000 4E:0001 4F:0000 50:0FA0 51:0000 52:3B60 53:09CA 54:AAAB 55:0000 56:014C 57:FFFF "
                  "58:FC5C 59:0000 5A:0000 5B:0022 5C:0022 5D:1919 5E:FF00 61-64:02B5 6E:C3FC 66:0F00 "
                  "6C:9990 6D:9DC0 70:3EA0 76:0021 02:203C 04:020C 09:6901 0A:C200 0B:C03C 05:0040 06:0122 "
                  "07:01B2 08:001C 0D:4000 0E:2000 14:1E03 15:1708 17:0210 20-22:0000 23:1DDC 24:1D5E "
                  "25:1CE2 26:1C64 27:17D0 28:16D4 29-2F:15DC"))
      << regtest::Text(l.config);
  EXPECT_EQ(l.start, Parse("72:0653 67:1E40 01:8E24 41:C844 40:0207"));
  // The word 164276907 is 0x09CAAAAB, as written to 53 and 54. One unit is 2.4 GHz / 2^24, about
  // 143 Hz, so the realised idle frequency differs slightly from 23.5 GHz.
  EXPECT_DOUBLE_EQ(l.idle, 164276907.0 * 2.4e9 / 16777216.0);
  // The up ramp of 84000 ticks makes 83999 steps of 332 (0x014C in 56). The step is a whole number
  // of units, which is why the realised top ends about 10.6 MHz below the configured 27.5 GHz.
  EXPECT_DOUBLE_EQ(l.top, (164276907.0 + 332.0 * 83999.0) * 2.4e9 / 16777216.0);
  EXPECT_NEAR(l.idle, 23500000047.68, 0.01);
  EXPECT_NEAR(l.top, 27489362955.09, 0.01);
  // The caller's record keeps its values.
  EXPECT_EQ(p->MULTI_WAVE_INFO.WaveInfo[0].TopFreq, 27.5e9);
}

// Register 5E carries the transmit pattern in its high byte, one bit per chirp slot. 0xAA and 0x55
// are complementary, so two transmitting chips alternate and never share a slot.
TEST(GarnetDRegisters, TwoChipsShareTheChirpsWhenBothTransmit) {
  auto p = InitRecord();
  p->CHIPCONFIGINFO.ChipCount = 2;
  p->CHIPCONFIGINFO.TxPOutdBm[0][0] = p->CHIPCONFIGINFO.TxPOutdBm[1][0] = 12.0;
  p->CHIPCONFIGINFO.TxChannelBit[0] = p->CHIPCONFIGINFO.TxChannelBit[1] = 1;
  Lists c0 = Generate(p.get(), 0), c1 = Generate(p.get(), 1);
  EXPECT_EQ(ValueAt(c0.config, 0x5E), 0xAA00);
  EXPECT_EQ(ValueAt(c1.config, 0x5E), 0x5500);
  EXPECT_EQ(ValueAt(c0.start, 0x72), 0x0793);
  EXPECT_EQ(ValueAt(c1.start, 0x72), 0x0790);
  EXPECT_EQ(ValueAt(c0.start, 0x41), 0xC844);
  EXPECT_EQ(ValueAt(c1.start, 0x41), 0xE844);

  // With only chip 0 transmitting there is nothing to share, so it gets all eight slots (0xFF) and
  // chip 1 gets none.
  p->CHIPCONFIGINFO.TxChannelBit[1] = 0;
  c0 = Generate(p.get(), 0);
  c1 = Generate(p.get(), 1);
  EXPECT_EQ(ValueAt(c0.config, 0x5E), 0xFF00);
  EXPECT_EQ(ValueAt(c1.config, 0x5E), 0x0000);
  EXPECT_EQ(ValueAt(c1.config, 0x70), 0x1CA0);

  // Garnet E: each chip by its own TX bit.
  p->CHIPCONFIGINFO.ChipType = RADAR_CHIP_GARNET_E;
  // The bits are swapped so that the two families give different answers: on Garnet E chip 1 now
  // takes all slots and chip 0 none.
  p->CHIPCONFIGINFO.TxChannelBit[0] = 0;
  p->CHIPCONFIGINFO.TxChannelBit[1] = 1;
  c0 = Generate(p.get(), 0);
  c1 = Generate(p.get(), 1);
  EXPECT_EQ(ValueAt(c0.config, 0x5E), 0x0032);
  EXPECT_EQ(ValueAt(c1.config, 0x5E), 0xFF32);
  // The same TX bits on Garnet D still give chip 0 all the slots, because there the slots are not
  // handed to chip 1 when it is the only one enabled.
  p->CHIPCONFIGINFO.ChipType = RADAR_CHIP_GARNET_D;
  c0 = Generate(p.get(), 0);
  c1 = Generate(p.get(), 1);
  EXPECT_EQ(ValueAt(c0.config, 0x5E), 0xFF00);
  EXPECT_EQ(ValueAt(c1.config, 0x5E), 0x0000);
}

// Checks selected values first and then the address order of the whole configuration list, for
// Garnet E; the same record is then switched to EH to check the registers whose values or presence
// differ.
TEST(GarnetERegisters, InitRecordOfGarnetEAndEH) {
  auto p = InitRecord(RADAR_CHIP_GARNET_E);
  p->CHIPCONFIGINFO.TxPOutdBm[0][0] = 11.0;
  p->CHIPCONFIGINFO.RxGaindB[0][0] = 28.5;
  Lists l = Generate(p.get());
  EXPECT_EQ(l.stop, Parse("40:4207 41:0000 09:E901 01:0000 67:0000 76:0025 72:0650 3A:8410 77:3200"));
  EXPECT_EQ(l.start, Parse("72:02D3 41:C844 00:2000 01:8C64 40:0207"));
  const Items expect = Parse(
      "44:7C20 52:0765 53:4E55 54:5556 56:533A 57:FFFF 58:16EC 5D:0601 5E:FF32 5F:2D16 61:0108 62:0088 "
      "63:0108 64:0088 65:5555 66:0F00 67:1E00 6C:9750 6D:F5C0 6E:C3FC 70:37A0 76:0021 77:37FF 06:0122 "
      "31:0400 02:000F 0B:0C0F 0D:4020 33:1F00 34:1F00 3B:0801 3E:1041 3F:0570 3A:A618 36:00A3 37:0406 3C:0008");
  // Looks registers up by address, so this loop says nothing about order or about extra writes;
  // the size and order checks below cover those.
  for (auto [a, v] : expect) EXPECT_EQ(ValueAt(l.config, a), v) << std::hex << "register " << a;
  // Every register once, in the order chirp block, gain block, data path.
  const Items order = Parse(
      "42:0 43:0 44:0 45:0 46:0 47:0 48:0 49:0 4A:0 4B:0 4C:0 4D:0 4E:0 4F:0 50:0 51:0 52:0 53:0 54:0 55:0 56:0 "
      "57:0 58:0 59:0 5A:0 5B:0 5C:0 5D:0 5E:0 5F:0 61:0 62:0 63:0 64:0 65:0 66:0 67:0 6C:0 6D:0 6E:0 70:0 76:0 "
      "77:0 06:0 31:0 07:0 08:0 02:0 04:0 09:0 35:0 0B:0 05:0 0E:0 0D:0 33:0 34:0 32:0 3B:0 3E:0 3F:0 3A:0 36:0 "
      "37:0 3C:0");
  // Must stop the test on a mismatch, since the loop below indexes both lists up to the expected
  // size. The zero values in the order list are placeholders and are not compared.
  ASSERT_EQ(l.config.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(l.config[i].first, order[i].first) << i;
  // The word is 0x4E555556 from 53 and 54. Garnet E counts in units of 300 MHz / 2^24, an eighth
  // of Garnet D's unit, so the same frequency needs a word eight times as large.
  EXPECT_DOUBLE_EQ(l.idle, 1314215254.0 * 300e6 / 16777216.0);

  p->CHIPCONFIGINFO.ChipType = RADAR_CHIP_GARNET_EH;
  p->CHIPCONFIGINFO.TxPOutdBm[0][0] = 12.0;
  l = Generate(p.get());
  const Items eh = Parse("61:01EF 62:016F 63:01EF 64:016F 6D:9BD0 6E:C390 6F:FF00 70:3BA0 77:0FF0 79:0003 78:3F00");
  for (auto [a, v] : eh) EXPECT_EQ(ValueAt(l.config, a), v) << std::hex << "register " << a;
  // The six-register sequence has to be found at the index of its own first write, which ties the
  // EH gain writes to their order as well as to their values.
  int i6f = regtest::Find(l.config, Parse("6F:FF00"));
  EXPECT_EQ(regtest::Find(l.config, Parse("6F:FF00 70:3BA0 76:0021 77:0FF0 79:0003 78:3F00")), i6f);
}

// One field changed from the Init record, one register checked.
struct EdgeCase {
  const char* name;
  // Passed straight to InitRecord; the tables use 0 for Garnet D, 0x100 for E and 0x200 for EH.
  int chipType;
  // A plain function pointer, so the lambdas in the tables cannot capture local variables.
  void (*edit)(tagRADARPARAMETER*);
  uint32_t reg;
  uint32_t value;
};

// Returns a reference, so assignments through it change the record itself. It reaches the first
// wave only.
tagRADAR_WAVE_INFO& W0(tagRADARPARAMETER* p) { return p->MULTI_WAVE_INFO.WaveInfo[0]; }

// Frequency rows: 24 GHz is exactly 10 units of 2.4 GHz, hence 0x0A000000, while 24.25 GHz gives a
// fraction of .67 and rounds up to 0x0A1AAAAB. Threshold rows: values up to 2047 are stored
// directly, larger ones as an 11-bit mantissa with a shift count above it. So 2048 becomes 1024 <<
// 1 (0x0C00) and 12000 becomes 1500 << 3 (0x1DDC). A UART rate of 0 gives 434 and 28, the same
// divider as the Init record.
TEST(GarnetRegisters, EdgeCases) {
  const EdgeCase cases[] = {
      {"D idle 24 GHz", 0, [](tagRADARPARAMETER* p) { W0(p).IdleFreq = 24e9; }, 0x53, 0x0A00},
      {"D idle 24 GHz low", 0, [](tagRADARPARAMETER* p) { W0(p).IdleFreq = 24e9; }, 0x54, 0x0000},
      {"D idle 24.25 GHz rounds up", 0, [](tagRADARPARAMETER* p) { W0(p).IdleFreq = 24.25e9; }, 0x54, 0xAAAB},
      {"D idle 24.25 GHz high", 0, [](tagRADARPARAMETER* p) { W0(p).IdleFreq = 24.25e9; }, 0x53, 0x0A1A},
      {"D CW codes", 0, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.WaveType = RADAR_WAVE_CW; }, 0x47, 0x0001},
      {"D CW down code", 0, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.WaveType = RADAR_WAVE_CW; }, 0x49, 0x0000},
      {"D CW up step", 0, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.WaveType = RADAR_WAVE_CW; }, 0x56, 0x0000},
      {"D CW down step", 0, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.WaveType = RADAR_WAVE_CW; }, 0x58, 0x0000},
      {"D TRI stop code", 0, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.WaveType = RADAR_WAVE_TRI_CW; }, 0x4B, 0x3001},
      {"D up 0.145 us", 0, [](tagRADARPARAMETER* p) { W0(p).ChirpUpTimeUS = 0.145; }, 0x48, 0x001D},
      {"D threshold 12000", 0, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO._2DFFTPeakThreshold[0] = 12000; }, 0x20, 0x1DDC},
      {"D threshold 2047", 0, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO._2DFFTPeakThreshold[0] = 2047; }, 0x20, 0x07FF},
      {"D threshold 2048", 0, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO._2DFFTPeakThreshold[0] = 2048; }, 0x20, 0x0C00},
      {"D SPI 10 MHz two lanes", 0, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.SPIClockMHz[0] = 10; }, 0x06, 0x0134},
      {"D SPI 10 MHz one lane", 0,
       [](tagRADARPARAMETER* p) {
         p->CHIPCONFIGINFO.SPIClockMHz[0] = 10;
         p->CHIPCONFIGINFO.SPIChannels[0] = 1;
       },
       0x06, 0x2134},
      {"D UART 0 integer", 0, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.UARTBaudrate[0] = 0; }, 0x07, 434},
      {"D UART 0 fraction", 0, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.UARTBaudrate[0] = 0; }, 0x08, 28},
      {"D offset above 1023", 0, [](tagRADARPARAMETER* p) { W0(p).RawSampleOffset = 5000; }, 0x0B, 0xC3FF},
      {"D peak data size code", 0, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.DataType = RADAR_DATA_2DFFT_PEAK; }, 0x04, 0x021B},
      {"D IVCM offsets", 0,
       [](tagRADARPARAMETER* p) {
         p->CALIBRATIONINFO.IsIVCMCalibration = 1;
         p->CALIBRATIONINFO.IVCMOffset[0] = 2;   // high field of 0x61 and 0x63
         // Both fields start from 0x15 = 21. In 0x63 the offsets are added, giving 23 in the high
         // field, while 21 + 40 = 61 exceeds the five-bit low field and is held at 31.
         p->CALIBRATIONINFO.IVCMOffset[1] = 40;  // low field: clamped to 0 and 31
       },
       0x63, ((0x15 + 2) << 5) | 31},
      {"E idle 24 GHz", 0x100, [](tagRADARPARAMETER* p) { W0(p).IdleFreq = 24e9; }, 0x53, 0x5000},
      {"E single chip full power window", 0x100, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.LowPowerLevel = 0; }, 0x5D, 0x0101},
      {"E single chip full power segment", 0x100, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.LowPowerLevel = 0; }, 0x5E, 0xFF33},
      {"E offset 8 rate 8", 0x100,
       [](tagRADARPARAMETER* p) {
         // The offset is divided by the rate before it is written. Here the quotient is 1, which
         // 0B holds as 0; in the next rows 16 / 8 = 2 is written unchanged to both 02 and 0B.
         W0(p).RawSampleOffset = 8;
         W0(p).RawSampleRate = 8;
       },
       0x0B, 0x0C00},
      {"E offset 16 rate 8", 0x100,
       [](tagRADARPARAMETER* p) {
         W0(p).RawSampleOffset = 16;
         W0(p).RawSampleRate = 8;
       },
       0x02, 2},
      {"E offset 16 rate 8 in 0B", 0x100,
       [](tagRADARPARAMETER* p) {
         W0(p).RawSampleOffset = 16;
         W0(p).RawSampleRate = 8;
       },
       0x0B, 0x0C02},
      {"E DMA threshold from columns", 0x100, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.DMAThreshold[0] = 0; }, 0x3E, 0x1041},
      {"E overflow threshold 100", 0x100, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.AdcOvfDetectThreshold = 100; }, 0x3F, 0x0500},
      {"E boot 66", 0x100, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.RegisterAutoBootup = 1; }, 0x66, 0},
      {"E boot 67", 0x100, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.RegisterAutoBootup = 1; }, 0x67, 0},
      {"E NOP 0.2 us high", 0x100, [](tagRADARPARAMETER* p) { W0(p).FrameNOPTimeUS = 0.2; }, 0x51, 0xFFFF},
      {"E NOP 0.2 us low", 0x100, [](tagRADARPARAMETER* p) { W0(p).FrameNOPTimeUS = 0.2; }, 0x52, 0xFFFE},
      {"E rate 3 becomes 1", 0x100, [](tagRADARPARAMETER* p) { W0(p).RawSampleRate = 3; }, 0x02, 60},
      {"E size 16 code", 0x100, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.DataType = RADAR_DATA_DS_RAW; W0(p).RawSampleSize = 16; }, 0x04, 0x060C},
      {"EH IVCM bases", 0x200,
       [](tagRADARPARAMETER* p) {
         p->CALIBRATIONINFO.IsIVCMCalibration = 1;
         // This offset is subtracted from the high-field base of 11 in 0x62, leaving 8, and the
         // low field keeps its EH base of 15.
         p->CALIBRATIONINFO.IVCMOffset[2] = 3;
       },
       0x62, ((11 - 3) << 5) | 15},
  };
  for (const EdgeCase& c : cases) {
    // A fresh record for each row keeps one row's edit from reaching the next.
    auto p = InitRecord(c.chipType);
    c.edit(p.get());
    Lists l = Generate(p.get());
    EXPECT_EQ(ValueAt(l.config, c.reg), c.value) << c.name << ": " << regtest::Text(l.config);
  }
}

TEST(GarnetRegisters, EdgeCasesOfStartListsAndOutValues) {
  auto p = InitRecord(RADAR_CHIP_GARNET_E);
  p->CHIPCONFIGINFO.RegisterAutoBootup = 1;
  EXPECT_EQ(ValueAt(Generate(p.get()).start, 0x72), 0x02D0);

  p = InitRecord();
  W0(p.get()).IdleFreq = 24e9;
  // Exact equality is justified because 24 GHz is a whole multiple of both 2.4 GHz and 300 MHz, so
  // neither family rounds the word.
  EXPECT_EQ(Generate(p.get()).idle, 24e9);
  p = InitRecord(RADAR_CHIP_GARNET_E);
  W0(p.get()).IdleFreq = 24e9;
  EXPECT_EQ(Generate(p.get()).idle, 24e9);

  // A CW wave reports the configured idle frequency as its top.
  p = InitRecord();
  p->CHIPCONFIGINFO.WaveType = RADAR_WAVE_CW;
  // 24.1 GHz falls between two Garnet D words, so exact equality on the top can hold only if the
  // configured value is returned and not the realised one.
  W0(p.get()).IdleFreq = 24.1e9;
  EXPECT_EQ(Generate(p.get()).top, 24.1e9);
}

// Register 5D holds the lead count in its high byte and the window end count in its low byte, both
// in steps of 0.64 us (16 ticks at 25 MHz). The low digit of 5E names the segment that count runs
// in: 0 start, 1 up, 2 down, 3 stop. Sampling ends at (offset + size * rate) * 0.4 us, and the
// rows place that end in different segments.
TEST(GarnetRegisters, GarnetESamplingWindowSegments) {
  struct Case {
    const char* name;
    int offset, rate, size;
    // In the first row 29.6 / 0.64 = 46.25 rounds up to 47, the 0x2F in the low byte. In the last
    // row 61.6 / 0.64 = 96.25 rounds down to 96, or 0x60, so the count does not run beyond the
    // stop segment. The deep row exceeds the 255 counts available and moves to the down segment
    // with a count of 1.
    uint32_t r5d, low5e;
    // The Init stop time, used by rows that leave it out.
    double stopUS = 407.0;
  };
  // Init timing: start 20, up 420, down 150, stop 407 us; samples of 0.4 us.
  const Case cases[] = {
      // End at 24 + 25.6 = 49.6 us: 29.6 us into the up ramp.
      {"up ramp", 60, 1, 64, 0x062F, 0x31},
      // Offset 3.2 us: (20 - 3.2) / 0.64 rounded up + 5 = 32 counts lasts
      // past the start (20.48 us), so 31; the end at 6.4 us lies in the start.
      {"lead inside start", 8, 1, 8, 0x1F0A, 0x30},
      // End at 433.6 us lies in the up ramp but deeper than 163 us.
      {"deep up ramp", 60, 4, 256, 0x0601, 0x32},
      // End past the chirp (997 us): the counter runs to the stop segment's
      // end (407 us, 635 counts), held at 255.
      {"past the chirp", 60, 8, 512, 0x06FF, 0x33},
      {"past a short chirp", 60, 8, 512, 0x0660, 0x33, 61.6},
  };
  for (const Case& c : cases) {
    auto p = InitRecord(RADAR_CHIP_GARNET_E);
    p->CHIPCONFIGINFO.DataType = RADAR_DATA_DS_RAW;
    W0(p.get()).RawSampleOffset = c.offset;
    W0(p.get()).RawSampleRate = c.rate;
    W0(p.get()).RawSampleSize = c.size;
    W0(p.get()).ChirpStopTimeUS = c.stopUS;
    Lists l = Generate(p.get());
    EXPECT_EQ(ValueAt(l.config, 0x5D), c.r5d) << c.name;
    // The mask drops the transmit pattern in the high byte, which this test does not examine.
    EXPECT_EQ(ValueAt(l.config, 0x5E) & 0xFF, c.low5e) << c.name;
  }
}

// Feeds zero, negative, huge and NaN inputs and expects fixed results. A ramp of 0.005 us at 200
// MHz is one tick and has no interval to divide the sweep by, so its step is 0. A stop of 2e6 us
// would be 4e8 ticks, more than 28 bits hold, so 4B and 4C read 0x0FFFFFFF.
TEST(GarnetRegisters, OutOfRangeInputsGiveDefinedLists) {
  struct Case {
    const char* name;
    int chipType;
    void (*edit)(tagRADARPARAMETER*);
    uint32_t reg;
    int64_t value;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Static so that the captureless lambdas below can read it; a captured local would prevent their
  // conversion to function pointers.
  static double s_nan;
  s_nan = nan;
  const Case cases[] = {
      // SPI clock 0: 50 / 0 is infinite, the high branch.
      {"D SPI 0", 0, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.SPIClockMHz[0] = 0; }, 0x06, 0x111F},
      {"D SPI NaN", 0, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.SPIClockMHz[0] = s_nan; }, 0x06, 0x0122},
      {"D SPI tiny", 0, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.SPIClockMHz[0] = 1e-300; }, 0x06, 0x111F},
      {"E SPI 0", 0x100, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.SPIClockMHz[0] = 0; }, 0x06, 0x011F},
      {"E SPI NaN", 0x100, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.SPIClockMHz[0] = s_nan; }, 0x06, 0x0101},
      // A one-tick ramp has no step: 0 is written.
      {"D one-tick up", 0, [](tagRADARPARAMETER* p) { W0(p).ChirpUpTimeUS = 0.005; }, 0x56, 0},
      {"D one-tick down", 0, [](tagRADARPARAMETER* p) { W0(p).ChirpDownTimeUS = 0.005; }, 0x58, 0},
      {"E one-tick up", 0x100, [](tagRADARPARAMETER* p) { W0(p).ChirpUpTimeUS = 0.04; }, 0x56, 0},
      // Segments beyond 2^28 ticks are held at the largest count.
      {"D long stop high", 0, [](tagRADARPARAMETER* p) { W0(p).ChirpStopTimeUS = 2e6; }, 0x4B, 0x0FFF},
      {"D long stop low", 0, [](tagRADARPARAMETER* p) { W0(p).ChirpStopTimeUS = 2e6; }, 0x4C, 0xFFFF},
      {"D huge start", 0, [](tagRADARPARAMETER* p) { W0(p).ChirpStartTimeUS = 1e300; }, 0x45, 0x0FFF},
      {"D negative start", 0, [](tagRADARPARAMETER* p) { W0(p).ChirpStartTimeUS = -5; }, 0x46, 0},
      {"D NaN idle", 0, [](tagRADARPARAMETER* p) { W0(p).IdleFreq = s_nan; }, 0x53, 0},
      // Nine chips: four are generated, by the four-chip transmit rule.
      {"D nine chips", 0, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.ChipCount = 9; }, 0x5E, 0x8800},
      {"D three chips", 0, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.ChipCount = 3; }, 0x5E, 0x8800},
      {"D nine chips count", 0, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.ChipCount = 9; }, 0x44, 32},
      {"E UART negative", 0x100, [](tagRADARPARAMETER* p) { p->CHIPCONFIGINFO.UARTBaudrate[0] = -1; }, 0x07, 0x0F80},
      {"E no waves", 0x100,
       [](tagRADARPARAMETER* p) {
         p->MULTI_WAVE_INFO.WaveCount = 0;
         // The first wave is still used with a wave count of 0, and a rate of 0 is treated as 1,
         // so 02 receives the Init offset of 60 undivided.
         W0(p).RawSampleRate = 0;
       },
       0x02, 60},
  };
  for (const Case& c : cases) {
    auto p = InitRecord(c.chipType);
    c.edit(p.get());
    Lists l = Generate(p.get());
    EXPECT_EQ(ValueAt(l.config, c.reg), c.value) << c.name << ": " << regtest::Text(l.config);
    // Applies to all rows, but matters most for the NaN idle frequency, whose word becomes 0 and
    // must yield a real number.
    EXPECT_FALSE(std::isnan(l.idle)) << c.name;
  }
  // Nine chips write the four chip slots only, each chip in its slot.
  auto p = InitRecord();
  p->CHIPCONFIGINFO.ChipCount = 9;
  // A single update fills the lists of all the chips, so they are read directly here instead of
  // calling Generate per chip.
  VRX_Interface_RadarParameter_UpdateRegister(p.get(), nullptr, nullptr);
  // Four chips take every fourth of the eight slots: 0x88 is the first and fifth chirp, 0x44 the
  // second and sixth. Together the patterns cover 0xFF without overlap.
  const uint32_t slots[] = {0x8800, 0x4400, 0x2200, 0x1100};
  for (int chip = 0; chip < 4; ++chip)
    EXPECT_EQ(ValueAt(ItemsOf(p->RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, chip)), 0x5E), slots[chip]);
}

}  // namespace
