/*
 * Checks the default radar profile setters against a table of expected values. Each row of kCases
 * binds one setter call, the fields compared for every profile and an optional extra check for
 * values peculiar to it. The table test initialises a record, dirties it, applies the profile and
 * compares, then applies the same profile twice to a second record to show that the result does
 * not build on earlier state. A separate test feeds out-of-range chip and front-end counts and a
 * null record.
 */
#include "procyra/parameter/RadarProfiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

using Record = tagRADARPARAMETER;

// Value-initialises a new record on the heap. The record embeds large arrays, such as 256
// horizontal and 256 vertical angle entries, which would weigh on the stack.
std::unique_ptr<Record> NewRecord() { return std::make_unique<Record>(); }

// Checks chips from `from` up to but not including `to`, so (3, 4) covers chip 3 alone. All 16
// channels of a chip must match. Doubles are compared exactly, so pout and gain have to be the
// very values stored, not close ones. EXPECT_ lets the loops go on after a mismatch, and the
// message names the chip and channel that differ.
void ExpectAllChips(const Record* p, int from, int to, int tx, int rx, double pout, double gain) {
  for (int chip = from; chip < to; ++chip) {
    EXPECT_EQ(p->CHIPCONFIGINFO.TxChannelBit[chip], tx) << "chip " << chip;
    EXPECT_EQ(p->CHIPCONFIGINFO.RxChannelBit[chip], rx) << "chip " << chip;
    for (int ch = 0; ch < 16; ++ch) {
      EXPECT_EQ(p->CHIPCONFIGINFO.TxPOutdBm[chip][ch], pout) << "chip " << chip << " channel " << ch;
      EXPECT_EQ(p->CHIPCONFIGINFO.RxGaindB[chip][ch], gain) << "chip " << chip << " channel " << ch;
    }
  }
}

// Compares the first four address bytes in slot order with a single memcmp, so a failure shows
// only that some byte differs, not which one.
void ExpectAddr(const Record* p, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  const uint8_t want[4] = {a, b, c, d};
  EXPECT_EQ(std::memcmp(p->CHIPCONFIGINFO.ChipAddr, want, 4), 0);
}

// One table row. Rows are filled by position, so adding or moving a field here means changing
// every row to match.
struct ProfileCase {
  const char* name;
  // Binds the setter to its arguments, because setters differ in what they take: some only the
  // record, others a frequency range, counts, a baud rate or chip and package types.
  std::function<void(Record*)> apply;
  int chipType;
  int chipCount;
  int source;
  int dataType;
  int dspOutput;
  // In Hz, while setters that take a range get it in MHz: 24000 and 24250 must come out as 24.0e9
  // and 24.25e9. Setters without range arguments have a fixed one, such as 24.025e9 to 24.24e9 for
  // ZORA_PT03.
  double idleHz, topHz;
  int chirps;
  int samples;
  // Many rows spell this out as chirps times a step plus fixed parts, so the sum stays traceable:
  // ZORA_PT03 has 32 * 340 + 20 + 70000 = 80900.
  double frameTimeUS;
  // May be nullptr, which makes an empty function that the test skips.
  std::function<void(const Record*)> more;
};

// Some setters appear more than once with different counts or channel masks, because those
// arguments change chirps, power, clocks or remapping. A new profile needs a row here to be
// covered by the table test.
const ProfileCase kCases[] = {
    {"KTA2207", [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_KTA2207(p, 24000, 24250); }, 0x000,
     1, 1, 2, 2, 24.0e9, 24.25e9, 32, 64, 32000,
     [](const Record* p) {
       EXPECT_EQ(p->CHIPCONFIGINFO.MCUDSRate, 16);
       // The chip count is 1, yet all four chip slots must carry these channel, power and gain
       // values.
       ExpectAllChips(p, 0, 4, 1, 1, 5, 29.52);
     }},
    {"ZORA_PT03", [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_ZORA_PT03(p); }, 0x000, 1, 1, 4, 2,
     24.025e9, 24.24e9, 32, 32, 32 * 340 + 20 + 70000, nullptr},
    {"ZORA_414Max", [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_ZORA_414Max(p); }, 0x000, 1, 1, 2,
     2, 24.025e9, 24.24e9, 64, 8, 64 * 360 + 20 + 77000,
     [](const Record* p) { EXPECT_EQ(p->MULTI_WAVE_INFO.WaveInfo[3]._2DFFTOutputCols, 16); }},
    {"KWSoc", [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_KWSoc(p, 24000, 24200); }, 0x000, 1, 5,
     2, 3, 24.0e9, 24.2e9, 16, 32, 16 * 4590 + 96,
     [](const Record* p) {
       for (int chip = 0; chip < 4; ++chip) EXPECT_EQ(p->CHIPCONFIGINFO.UARTBaudrate[chip], 500000);
     }},
    {"ZORP308T", [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_ZORP308T(p); }, 0x000, 1, 1, 2, 2,
     24.005e9, 24.245e9, 32, 13, 32 * 770 + 100 + 75000,
     [](const Record* p) {
       ExpectAllChips(p, 0, 4, 1, 3, 5, 29.52);
       EXPECT_EQ(p->CHIPCONFIGINFO.SPIClockMHz[3], 10.0);
     }},
    {"JNRT68", [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_JNRT68(p); }, 0x000, 1, 1, 2, 2,
     24.015e9, 24.245e9, 32, 64, 32000,
     [](const Record* p) {
       // This literal is the double nearest to 50 / 3, the same value that other rows write as
       // 50.0 / 3.0.
       EXPECT_EQ(p->CHIPCONFIGINFO.SPIClockMHz[0], 16.666666666666668);
       EXPECT_EQ(p->MULTI_WAVE_INFO.WaveInfo[0].RawSampleOffset, 100);
     }},
    {"PLW0412", [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_PLW0412(p, 24050, 24200); }, 0x000, 1,
     1, 2, 2, 24.05e9, 24.2e9, 32, 64, 32000, [](const Record* p) { ExpectAllChips(p, 0, 4, 1, 3, 3.5, 27.43); }},
    {"GarnetD_ZMR", [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_GarnetD_ZMR(p); }, 0x000, 2, 1, 2,
     2, 24.0e9, 24.25e9, 128, 8, 128 * 780 + 400 + 45,
     [](const Record* p) { EXPECT_EQ(p->MULTI_WAVE_INFO.WaveInfo[0]._2DFFTCalcSize, 128); }},
    {"GarnetD_TALON 2",
     [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_GarnetD_TALON(p, 24000, 24250, 2); }, 0x000, 2, 3,
     0, 1, 24.0e9, 24.25e9, 32, 256, 32000,
     [](const Record* p) {
       // With two chips the receive order is remapped: the first two indices are swapped, the next
       // two stay in place and the fifth entry is -1.
       EXPECT_EQ(p->CALIBRATIONINFO.RxNeedRemap, 1);
       const int remap[] = {1, 0, 2, 3, -1};
       for (int i = 0; i < 5; ++i) EXPECT_EQ(p->CALIBRATIONINFO.RemapRxIndex[i], remap[i]);
       EXPECT_EQ(p->CHIPCONFIGINFO.FpgaRegisterBitType, 1);
     }},
    {"GarnetD_TALON 4",
     [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_GarnetD_TALON(p, 24000, 24250, 4); }, 0x000, 4, 3,
     0, 1, 24.0e9, 24.25e9, 32, 256, 32000,
     [](const Record* p) {
       // The same setter with four chips switches the remap off, and the index list then starts
       // with -1 straight away.
       EXPECT_EQ(p->CALIBRATIONINFO.RxNeedRemap, 0);
       EXPECT_EQ(p->CALIBRATIONINFO.RemapRxIndex[0], -1);
     }},
    {"GarnetD_ANVIL",
     [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_GarnetD_ANVIL(p, 24000, 24250, 1); }, 0x000, 1, 1,
     2, 2, 24.0e9, 24.25e9, 32, 64, 32 * 967 + 980 + 76,
     [](const Record* p) {
       EXPECT_EQ(p->CHIPCONFIGINFO.EnableHWAdcReset, 1);
       // The spacing has to be present in all 256 entries of both tables, not just in the first
       // ones.
       for (int i = 0; i < 256; ++i) {
         EXPECT_EQ(p->OBJECTDETECT.HorzAngleInfo[i].Spacing, 2.5);
         EXPECT_EQ(p->OBJECTDETECT.VertAngleInfo[i].Spacing, 2.5);
       }
     }},
    {"GarnetE_TALON",
     [](Record* p) {
       // Chip and package types are arguments here. RADAR_CHIP_GARNET_EH is expected as chip type
       // 0x200, while the rows that pass RADAR_CHIP_GARNET_E expect 0x100.
       VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_TALON(p, RADAR_CHIP_GARNET_EH, RADAR_PACKAGE_AIP, 24000,
                                                                    24250, 1);
     },
     0x200, 1, 3, 0, 1, 24.0e9, 24.25e9, 32, 256, 32 * 1000 + 24 + 76,
     [](const Record* p) {
       EXPECT_EQ(p->CHIPCONFIGINFO.PackageType, RADAR_PACKAGE_AIP);
       ExpectAllChips(p, 0, 4, 1, 3, 6, 28.5);
       EXPECT_EQ(p->CHIPCONFIGINFO.SPIClockMHz[2], 25.0);
       EXPECT_EQ(p->CHIPCONFIGINFO.IIREnable, 1);
       EXPECT_EQ(p->CHIPCONFIGINFO.NewDataFormat, 1);
       EXPECT_EQ(p->CHIPCONFIGINFO.RegisterAutoBootup, 1);
     }},
    {"GarnetE_ANVIL 1",
     [](Record* p) {
       VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_ANVIL(p, RADAR_CHIP_GARNET_E, RADAR_PACKAGE_NORMAL,
                                                                    24000, 24250, 1);
     },
     0x100, 1, 1, 2, 2, 24.0e9, 24.25e9, 32, 64, 32100, [](const Record* p) { EXPECT_EQ(p->CHIPCONFIGINFO.IIREnable, 1); }},
    {"GarnetE_ANVIL 2",
     [](Record* p) {
       // Differs from the row above only in the chip count of 2, which must turn IIREnable from 1
       // to 0 while the frame time stays at 32100.
       VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_ANVIL(p, RADAR_CHIP_GARNET_E, RADAR_PACKAGE_NORMAL,
                                                                    24000, 24250, 2);
     },
     0x100, 2, 1, 2, 2, 24.0e9, 24.25e9, 32, 64, 32100, [](const Record* p) { EXPECT_EQ(p->CHIPCONFIGINFO.IIREnable, 0); }},
    {"GarnetE_JNRT68",
     [](Record* p) {
       VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_JNRT68(p, RADAR_CHIP_GARNET_E, RADAR_PACKAGE_ECO_QFN,
                                                                     24000, 24250);
     },
     0x100, 1, 1, 2, 2, 24.0e9, 24.25e9, 32, 64, 32100,
     [](const Record* p) { EXPECT_EQ(p->CHIPCONFIGINFO.SPIClockMHz[0], 50.0 / 3.0); }},
    {"GarnetE_HXD482C",
     [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_HXD482C(p, 24000, 24250); }, 0x200, 1, 1,
     2, 2, 24.0e9, 24.25e9, 64, 12, 64 * 400 + 800 + 20000,
     [](const Record* p) {
       // The setter takes no package argument, so this value has to come from the profile itself.
       EXPECT_EQ(p->CHIPCONFIGINFO.PackageType, RADAR_PACKAGE_AIP);
       EXPECT_EQ(p->PERIPHERALDEVICE.Baudrate, 921600);
       EXPECT_EQ(p->CHIPCONFIGINFO.MCUDSRate, 16);
       ExpectAllChips(p, 0, 4, 1, 1, 9, 22.5);
       // Half of this row's 64 chirps.
       EXPECT_EQ(p->MULTI_WAVE_INFO.WaveInfo[0]._2DFFTOutputRows, 32);
     }},
    {"ONYXIV_TALON_Raw",
     [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_ONYXIV_TALON_Raw(p, 24000, 24250); }, 0x203, 1, 3,
     0, 1, 24.0e9, 24.25e9, 64, 256, 64 * 969 + 2000,
     [](const Record* p) {
       ExpectAddr(p, 0x3A, 0x3B, 0x3C, 0x3D);
       EXPECT_EQ(p->PROTOCOL.SetDriverType, 0);
       EXPECT_EQ(p->CHIPCONFIGINFO.RegisterBitType, 2);
       EXPECT_EQ(p->CHIPCONFIGINFO.FpgaRegisterBitType, 2);
       ExpectAllChips(p, 0, 4, 1, 7, 12, 25.5);
       // Index 255 is the last entry, so a fill loop that stops short is caught.
       EXPECT_EQ(p->OBJECTDETECT.VertAngleInfo[255].Spacing, 2.5);
       EXPECT_EQ(p->MULTI_WAVE_INFO.WaveInfo[0]._1DFFTScaleEnable, 0);
     }},
    {"ONYXIV_HASFFT",
     [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_ONYXIV_HASFFT(p, 24000, 24250); }, 0x203, 1, 1, 7,
     2, 24.0e9, 24.25e9, 64, 64, 64 * 969 + 2000, nullptr},
    {"ONYXV_TALON 5",
     [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_ONYXV_TALON(p, 77000, 79000, 5); }, 0x303, 1, 4,
     2, 2, 77.0e9, 79.0e9, 64, 64, 64 * 960 + 2000,
     [](const Record* p) {
       // The last argument, 5, must come back as the channel mask of all four slots. Chirps grow
       // by 32 for each bit set in it: 5 has two bits and gives 64, 7 has three and gives 96, and
       // the ANVIL row with 1 gives 32.
       for (int chip = 0; chip < 4; ++chip) EXPECT_EQ(p->CHIPCONFIGINFO.TxChannelBit[chip], 5);
       EXPECT_EQ(p->MULTI_WAVE_INFO.WaveInfo[2]._1DFFTOutputRows, 64);
       // These are hex values with a gap: 0x30 comes after 0x29, so counting up by one from 0x28
       // would not produce them.
       ExpectAddr(p, 0x28, 0x29, 0x30, 0x31);
       EXPECT_EQ(p->CHIPCONFIGINFO.MCUDataWrapper, 1);
       EXPECT_EQ(p->CHIPCONFIGINFO.IIRCoef, 3);
       const tagRADAR_ANGLE_PAIR_INFO& h = p->OBJECTDETECT.HorzAngleInfo[0];
       EXPECT_EQ(h.ChannelB, 4);
       EXPECT_EQ(h.PhaseInvert, 1);
       // Horizontal and vertical spacing differ in this profile, 2.47 against 2.4, so one value
       // cannot fill both tables.
       EXPECT_EQ(h.Spacing, 2.47);
       EXPECT_EQ(p->OBJECTDETECT.VertAngleInfo[0].Spacing, 2.4);
       EXPECT_EQ(p->MULTI_WAVE_INFO.WaveInfo[0]._1DFFTOutputCutbitCount, 4);
     }},
    {"ONYXV_TALON 7",
     [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_ONYXV_TALON(p, 77000, 79000, 7); }, 0x303, 1, 4,
     2, 2, 77.0e9, 79.0e9, 96, 64, 96 * 960 + 2000, nullptr},
    {"ONYXV_ANVIL 1",
     [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_ONYXV_ANVIL(p, 77000, 79000, 1); }, 0x303, 1, 1,
     2, 2, 77.0e9, 79.0e9, 32, 64, 32 * 960 + 2000, nullptr},
    {"ONYXV_DaughterBoard",
     [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_ONYXV_DaughterBoard(p, 77000, 79000, 3, 921600); },
     0x303, 1, 1, 2, 3, 77.0e9, 79.0e9, 64, 32, 64 * 3800 + 2000,
     [](const Record* p) {
       EXPECT_EQ(p->CHIPCONFIGINFO.ConfigInterface, 2);
       // The baud rate argument must reach both the peripheral device and the UART slots of all
       // four chips.
       EXPECT_EQ(p->PERIPHERALDEVICE.Baudrate, 921600);
       for (int chip = 0; chip < 4; ++chip) EXPECT_EQ(p->CHIPCONFIGINFO.UARTBaudrate[chip], 921600);
       EXPECT_EQ(p->CHIPCONFIGINFO.MCUDataWrapper, 0);
       EXPECT_EQ(p->OBJECTDETECT.HorzAngleInfo[0].Spacing, 2.47);
     }},
    {"QuartzA_Raw", [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_QuartzA_Raw(p, 60000, 64000, 2); },
     0x102, 2, 1, 5, 2, 60.0e9, 64.0e9, 128, 256, 128 * 1000 + 2000,
     [](const Record* p) {
       ExpectAllChips(p, 0, 4, 1, 15, 12, 41);
       // The size is 8 here but 32 in the two-device Tourmaline row, although both have 128 chirps
       // and 256 samples.
       EXPECT_EQ(p->MULTI_WAVE_INFO.WaveInfo[0]._2DFFTCalcSize, 8);
       EXPECT_EQ(p->TOURMALINE_CONFIG_INFO.UseTourmaline, 0);
     }},
    {"QuartzA_FFT", [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_QuartzA_FFT(p, 60000, 64000, 1); },
     0x102, 1, 1, 7, 2, 60.0e9, 64.0e9, 128, 128, 128 * 1000 + 2000, nullptr},
    {"QuartzA_Tourmaline 2",
     [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_QuartzA_Tourmaline(p, 60000, 64000, 1, 2); }, 0x102,
     1, 1, 5, 2, 60.0e9, 64.0e9, 128, 256, 128 * 1000 + 2000,
     [](const Record* p) {
       const tagTOURMALINE_CONFIG_INFO& tm = p->TOURMALINE_CONFIG_INFO;
       EXPECT_EQ(tm.UseTourmaline, 1);
       EXPECT_EQ(tm.TourmalineCount, 2);
       // One row of four 16-bit words per device, compared as 8 bytes. The first two words are
       // equal for both devices and the last two are not, so each slot needs its own register
       // values rather than a copy of slot 0.
       const uint16_t global[2][4] = {{0x0000, 0x8B08, 0x0102, 0x0408}, {0x0000, 0x8B08, 0x1020, 0x4080}};
       for (int i = 0; i < 2; ++i) {
         EXPECT_EQ(tm.TourmalineInfo[i].TxRotation, 1);
         EXPECT_EQ(tm.TourmalineInfo[i].TxGain[3], 21.0);
         EXPECT_EQ(std::memcmp(tm.TourmalineInfo[i].GlobalRegister, global[i], 8), 0) << i;
         EXPECT_EQ(tm.TourmalineInfo[i].ChannelRegister[0][6], 0x0000);  // gain step 0
       }
       EXPECT_EQ(p->MULTI_WAVE_INFO.WaveInfo[0]._2DFFTCalcSize, 32);
     }},
    {"QuartzA_Tourmaline 1",
     [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_QuartzA_Tourmaline(p, 60000, 64000, 1, 1); }, 0x102,
     1, 1, 5, 2, 60.0e9, 64.0e9, 128, 256, 128 * 1000 + 2000,
     [](const Record* p) {
       const tagTOURMALINE_CONFIG_INFO& tm = p->TOURMALINE_CONFIG_INFO;
       // With a single device the last two words are the bitwise OR of the two-device rows: 0x0102
       // | 0x1020 = 0x1122 and 0x0408 | 0x4080 = 0x4488. Slot 1 is then beyond the count and must
       // hold the words in `reset`, with rotation and gain at 0.
       const uint16_t one[4] = {0x0000, 0x8B08, 0x1122, 0x4488}, reset[4] = {0x0000, 0x8B08, 0xFFFF, 0xFFFF};
       EXPECT_EQ(std::memcmp(tm.TourmalineInfo[0].GlobalRegister, one, 8), 0);
       EXPECT_EQ(tm.TourmalineInfo[1].TxRotation, 0);
       EXPECT_EQ(tm.TourmalineInfo[1].TxGain[0], 0.0);
       EXPECT_EQ(std::memcmp(tm.TourmalineInfo[1].GlobalRegister, reset, 8), 0);
     }},
    {"QuartzB_ANVIL_SPI 1",
     [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_QuartzB_ANVIL_SPI(p, 60000, 64000, 1); }, 0x202, 1,
     1, 2, 2, 60.0e9, 64.0e9, 64, 64, 64 * 600 + 11000,
     [](const Record* p) {
       // The address order depends on the chip count: 0x24 comes first with one chip, 0x26 with
       // three.
       ExpectAddr(p, 0x24, 0x26, 0x25, 0x27);
       ExpectAllChips(p, 0, 1, 3, 15, 8, 25);
       ExpectAllChips(p, 1, 4, 1, 3, 5, 29.52);  // untouched
       EXPECT_EQ(p->CHIPCONFIGINFO.SPIClockMHz[1], 50.0 / 3.0);
       EXPECT_EQ(p->OBJECTDETECT.AngleCalcType, 2);
       EXPECT_EQ(p->OBJECTDETECT.HorzAngleInfo[1].ChannelB, 7);
       EXPECT_EQ(p->OBJECTDETECT.HorzAngleInfo[1].Spacing, 5.77);
       EXPECT_EQ(p->MULTI_WAVE_INFO.WaveInfo[0]._1DFFTWindowType, 3);
       EXPECT_EQ(p->MULTI_WAVE_INFO.WaveInfo[0]._2DFFTWindowType, 1);
     }},
    {"QuartzB_ANVIL_SPI 3",
     [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_QuartzB_ANVIL_SPI(p, 60000, 64000, 3); }, 0x202, 3,
     1, 2, 2, 60.0e9, 64.0e9, 96, 64, 96 * 600 + 11000,
     [](const Record* p) {
       ExpectAddr(p, 0x26, 0x24, 0x25, 0x27);
       // Chip 0 gets 1 and chips 1 and 2 get 3. Chip 3 lies beyond the count of three and stays at
       // 1, which the check of the range 3 to 4 below confirms together with its power and gain.
       const int tx[] = {1, 3, 3, 1};
       for (int chip = 0; chip < 4; ++chip) EXPECT_EQ(p->CHIPCONFIGINFO.TxChannelBit[chip], tx[chip]);
       // Among the three chips in use, only channel 1 of chip 0 is raised to 12; the other
       // channels must all be 8.
       for (int chip = 0; chip < 3; ++chip)
         for (int ch = 0; ch < 16; ++ch)
           EXPECT_EQ(p->CHIPCONFIGINFO.TxPOutdBm[chip][ch], chip == 0 && ch == 1 ? 12.0 : 8.0);
       ExpectAllChips(p, 3, 4, 1, 3, 5, 29.52);
       EXPECT_EQ(p->MULTI_WAVE_INFO.WaveInfo[0]._1DFFTOutputRows, 96);
     }},
    {"QuartzB_TALON_SPI",
     [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_QuartzB_TALON_SPI(p, 60000, 64000, 2); }, 0x202, 2,
     4, 2, 2, 60.0e9, 64.0e9, 96, 128, 96 * 880 + 2000,
     [](const Record* p) { EXPECT_EQ(p->CHIPCONFIGINFO.TxPOutdBm[0][1], 12.0); }},
    {"QuartzB_TALON_LVDS 2",
     [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_QuartzB_TALON_LVDS(p, 60000, 64000, 2); }, 0x202, 2,
     4, 1, 5, 60.0e9, 64.0e9, 96, 1024, 96 * 366 + 2000,
     [](const Record* p) {
       // Two chips raise all 16 channels of chip 0 to 12, while the three-chip row expects 8 for
       // the same channels.
       for (int ch = 0; ch < 16; ++ch) EXPECT_EQ(p->CHIPCONFIGINFO.TxPOutdBm[0][ch], 12.0);
       // The clock is 200 for the two chips in use. Slot 2 is at 600, which is also what the
       // one-chip row expects for chip 0.
       EXPECT_EQ(p->CHIPCONFIGINFO.LVDSClockMHz[0], 200.0);
       EXPECT_EQ(p->CHIPCONFIGINFO.LVDSClockMHz[1], 200.0);
       EXPECT_EQ(p->CHIPCONFIGINFO.LVDSClockMHz[2], 600.0);
     }},
    {"QuartzB_TALON_LVDS 3",
     [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_QuartzB_TALON_LVDS(p, 60000, 64000, 3); }, 0x202, 3,
     4, 1, 5, 60.0e9, 64.0e9, 96, 1024, 96 * 366 + 2000,
     [](const Record* p) {
       for (int ch = 0; ch < 16; ++ch) EXPECT_EQ(p->CHIPCONFIGINFO.TxPOutdBm[0][ch], 8.0);
     }},
    {"QuartzB_TALON_LVDS 1",
     [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_QuartzB_TALON_LVDS(p, 60000, 64000, 1); }, 0x202, 1,
     4, 1, 5, 60.0e9, 64.0e9, 64, 1024, 64 * 366 + 2000,
     [](const Record* p) { EXPECT_EQ(p->CHIPCONFIGINFO.LVDSClockMHz[0], 600.0); }},
    {"QuartzC_TALON_Test",
     [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_QuartzC_TALON_Test(p, 60000, 64000, 2); }, 0x302, 2,
     4, 2, 2, 60.0e9, 64.0e9, 96, 128, 96 * 880 + 2000,
     [](const Record* p) {
       EXPECT_EQ(p->CHIPCONFIGINFO.TxPOutdBm[0][1], 12.0);
       EXPECT_EQ(p->CHIPCONFIGINFO.TxPOutdBm[1][5], 9.0);
       EXPECT_EQ(p->CHIPCONFIGINFO.RxGaindB[1][5], 28.0);
       // The per-wave power must be 9 everywhere, including chip 0 channel 1, where the chip
       // configuration holds 12. The two tables are separate, and the raised value must not spread
       // into this one.
       for (int w = 0; w < 4; ++w)
         for (int chip = 0; chip < 4; ++chip)
           for (int ch = 0; ch < 16; ++ch) EXPECT_EQ(p->MULTI_WAVE_INFO.WaveInfo[w].TxPOutdBm[chip][ch], 9.0);
       EXPECT_EQ(p->OBJECTDETECT.AngleCalcType, 0);
     }},
    {"Peridot_TALON_Raw",
     [](Record* p) { VRX_Interface_RadarParameter_SetDefaultProfile_Peridot_TALON_Raw(p, 24000, 24250); }, 0x120, 1, 3,
     0, 1, 24.0e9, 24.25e9, 1, 2048, 32000,
     [](const Record* p) {
       // The seven values are given by position and compared as a whole through operator==, so
       // their order must follow the struct's fields.
       const tagRADAR_PROTOCOL_INFO want{2, 0, 0, 0, 1, 1, 0};
       EXPECT_TRUE(p->PROTOCOL == want);
       EXPECT_EQ(p->CHIPCONFIGINFO.BistData, 1);
       ExpectAllChips(p, 0, 4, 1, 1, 0, 0);
       // Matches the single chirp per frame in this row.
       EXPECT_EQ(p->MULTI_WAVE_INFO.WaveInfo[0]._2DFFTCalcSize, 1);
     }},
};

// Uses EXPECT_ checks throughout, so one failing profile does not keep the later rows from
// running.
TEST(RadarProfiles, KeyFieldsOfEveryProfile) {
  for (const ProfileCase& c : kCases) {
    // Adds the row's name to failures raised in this pass, including those from the helpers and
    // lambdas, whose own messages do not say which profile is being tested.
    SCOPED_TRACE(c.name);
    auto p = NewRecord();
    VRX_Interface_RadarParameter_Init(p.get());
    p->CHIPCONFIGINFO.WaveType = 0;  // any earlier state is replaced
    // Puts one item into the FPGA list, so that the count of 0 expected below proves the profile
    // empties it.
    p->RegisterInfo.GetFPGAList()->AddU64(1);
    c.apply(p.get());
    const tagRADAR_CHIP_CONFIG_INFO& chip = p->CHIPCONFIGINFO;
    EXPECT_EQ(chip.ChipType, c.chipType);
    EXPECT_EQ(chip.ChipCount, c.chipCount);
    EXPECT_EQ(chip.SourceType, c.source);
    EXPECT_EQ(chip.DataType, c.dataType);
    EXPECT_EQ(chip.DspOutputType, c.dspOutput);
    // Was set to 0 before the call, so a 1 shows that the profile wrote it.
    EXPECT_EQ(chip.WaveType, 1);
    EXPECT_EQ(p->RegisterInfo.GetFPGAList()->GetCount(), 0);
    EXPECT_EQ(p->MULTI_WAVE_INFO.WaveCount, 1);
    // WaveCount is 1, yet all four wave slots must carry the same frequencies and chirps. Sample
    // count and frame time are compared for the first wave only.
    for (int w = 0; w < 4; ++w) {
      const tagRADAR_WAVE_INFO& wave = p->MULTI_WAVE_INFO.WaveInfo[w];
      // The frequencies are whole numbers of Hz far below 2^53, so a double holds them exactly and
      // an exact comparison is sound.
      EXPECT_EQ(wave.IdleFreq, c.idleHz) << "wave " << w;
      EXPECT_EQ(wave.TopFreq, c.topHz) << "wave " << w;
      EXPECT_EQ(wave.ChirpsPerFrame, c.chirps) << "wave " << w;
      EXPECT_EQ(wave._1DFFTOutputStartCol, 0);
      EXPECT_EQ(wave._2DFFTOutputStartRow, 0);
    }
    const tagRADAR_WAVE_INFO& w0 = p->MULTI_WAVE_INFO.WaveInfo[0];
    EXPECT_EQ(w0.SamplesPerChirp, c.samples);
    EXPECT_EQ(w0.FrameTimeUS, c.frameTimeUS);
    if (c.more) c.more(p.get());

    // Running the profile again gives the same record.
    auto again = NewRecord();
    // This record goes through neither the Init call nor the changes made to p above, so a match
    // also shows that the profile does not lean on them. The second call would expose a setter
    // that adds to a value instead of replacing it.
    c.apply(again.get());
    c.apply(again.get());
    EXPECT_TRUE(again->CHIPCONFIGINFO == p->CHIPCONFIGINFO);
    EXPECT_TRUE(again->MULTI_WAVE_INFO.WaveInfo[0] == w0);
  }
}

// Counts beyond the record's chips and front-ends are cut to what exists.
TEST(RadarProfiles, CountsStayWithinTheRecord) {
  // One record goes through all the calls, so each expectation also relies on the setter replacing
  // what the previous profile left behind.
  auto p = NewRecord();
  VRX_Interface_RadarParameter_SetDefaultProfile_GarnetD_TALON(p.get(), 24000, 24250, 9);
  EXPECT_EQ(p->CHIPCONFIGINFO.ChipCount, 4);
  VRX_Interface_RadarParameter_SetDefaultProfile_QuartzB_ANVIL_SPI(p.get(), 60000, 64000, 100);
  EXPECT_EQ(p->CHIPCONFIGINFO.ChipCount, 4);
  // Chip 3 is now within the count and gets 3; the three-chip row of the table leaves it at 1.
  EXPECT_EQ(p->CHIPCONFIGINFO.TxChannelBit[3], 3);
  // The lower bound: a negative count is raised to 1, so chip 0 is still configured.
  VRX_Interface_RadarParameter_SetDefaultProfile_QuartzC_TALON_Test(p.get(), 60000, 64000, -2);
  EXPECT_EQ(p->CHIPCONFIGINFO.ChipCount, 1);
  EXPECT_EQ(p->CHIPCONFIGINFO.TxChannelBit[0], 3);
  // The 1 is the chip count and the 5 the front-end count, which is limited to the two device
  // slots.
  VRX_Interface_RadarParameter_SetDefaultProfile_QuartzA_Tourmaline(p.get(), 60000, 64000, 1, 5);
  EXPECT_EQ(p->TOURMALINE_CONFIG_INFO.TourmalineCount, 2);
  // There is nothing to compare here; the check is that the call returns.
  VRX_Interface_RadarParameter_SetDefaultProfile_KTA2207(nullptr, 1, 2);  // ignored
}

}  // namespace
