/*
 * Checks the keyword conversions and chip queries through their public functions. Two tables drive
 * the first two tests: one writes a value and reads the result back, the other only reads text.
 * The remaining tests cover the functions bound to one set and the channel counts and family of
 * each chip code. The loops put each row under a scoped trace and use EXPECT checks, so a failure
 * names its row and the later rows still run.
 */
#include "procyra/parameter/RadarEnums.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using S = eRadarKeywordSet;

// readBack is kept apart from value because a fallback loses the original number: DspOutputType 6
// writes "dsp_spi", which is the listed keyword of 2, so 2 comes back and not 6.
struct RoundTrip {
  S set;
  int value;
  const char* written;
  int readBack;
};

// Every value of every set writes its keyword and reads back; values
// outside a set write the fallback keyword and read back the fallback.
const RoundTrip kRoundTrips[] = {
    {S::ChipType, 0x000, "Sensor_GarnetD", 0x000},
    {S::ChipType, 0x100, "Sensor_GarnetE", 0x100},
    {S::ChipType, 0x200, "Sensor_GarnetEH", 0x200},
    {S::ChipType, 0x102, "Sensor_QuartzA", 0x102},
    {S::ChipType, 0x202, "Sensor_QuartzB", 0x202},
    {S::ChipType, 0x302, "Sensor_QuartzC", 0x302},
    {S::ChipType, 0x203, "Sensor_OnyxIV", 0x203},
    {S::ChipType, 0x303, "Sensor_OnyxV", 0x303},
    {S::ChipType, 0x110, "Sensor_Malachite2VA", 0x110},
    {S::ChipType, 0x210, "Sensor_Malachite2VB", 0x210},
    {S::ChipType, 0x120, "Sensor_Peridot", 0x120},
    {S::ChipType, 0x300, "Unknown", 0x000},
    {S::PackageType, 1, "AIP", 1},
    {S::PackageType, 2, "ECO_QFN", 2},
    {S::PackageType, 7, "Normal", 0},
    {S::RegisterBitType, 0, "A8_D16", 0},
    {S::RegisterBitType, 2, "A32_D32", 2},
    {S::RegisterBitType, 5, "A16_D16", 1},
    {S::SourceType, 1, "radar_tty", 1},
    {S::SourceType, 2, "radar_libusb", 2},
    {S::SourceType, 3, "radar_talon2", 3},
    {S::SourceType, 4, "radar_talon4", 4},
    {S::SourceType, 5, "radar_usb_adapter", 5},
    {S::SourceType, 6, "radar_netclient", 6},
    {S::SourceType, 7, "radar_simulator", 7},
    {S::SourceType, 0, "unknown", 1},
    {S::DriverType, 0, "transfer", 0},
    {S::DriverType, 1, "factory", 1},
    {S::DriverType, 10, "algorithm_ztg", 10},
    {S::DriverType, 11, "algorithm_vs", 11},
    {S::DriverType, 12, "algorithm_abd", 12},
    {S::DriverType, 13, "algorithm_gr", 13},
    {S::DriverType, 100, "debug", 100},
    {S::DriverType, 2, "Unknown", 0},
    {S::DataType, 0, "io_raw", 0},
    {S::DataType, 1, "ds_raw", 1},
    {S::DataType, 4, "2dfft_peak", 4},
    {S::DataType, 7, "has_fft", 7},
    {S::DataType, 9, "Unknown", 2},
    {S::DspOutputType, 0, "none", 0},
    {S::DspOutputType, 1, "adc_io", 1},
    {S::DspOutputType, 3, "dsp_uart", 3},
    {S::DspOutputType, 5, "adc_lvds", 5},
    {S::DspOutputType, 6, "dsp_spi", 2},
    {S::DspOutputType, -1, "dsp_spi", 2},
    {S::ConfigInterface, 2, "config_uart", 2},
    {S::ConfigInterface, 3, "config_iic", 0},
    {S::WaveType, 0, "CW", 0},
    {S::WaveType, 2, "TRI_CW", 2},
    {S::WaveType, 7, "SAW_CW", 1},
    {S::ObjectDetectType, 2, "ZMR", 2},
    {S::ObjectDetectType, 3, "ZTG", 3},
    {S::ObjectDetectType, 4, "Unknown", 0},
    {S::VitalSignVersion, 1, "0.B", 1},
    {S::VitalSignVersion, 2, "1.0", 2},
    {S::VitalSignVersion, 3, "0.A", 0},
    {S::HPFType, 0, "Bypass", 0},
    {S::HPFType, 3, "300K", 3},
    {S::HPFType, 4, "None", 0},
};

TEST(RadarKeywords, ValuesWriteTheirKeywordAndReadBack) {
  for (const auto& c : kRoundTrips) {
    // The value appears in decimal, so the ChipType row 0x300 is reported as "Unknown from 768".
    SCOPED_TRACE(std::string(c.written) + " from " + std::to_string(c.value));
    // Compares the characters, case included, so a change in the written spelling fails here even
    // though reading ignores case.
    EXPECT_STREQ(RadarKeyword_Write(c.set, c.value), c.written);
    // Feeds the actual output of the writer to the reader, so the check covers the pair as a user
    // of both would meet it.
    EXPECT_EQ(RadarKeyword_Read(c.set, RadarKeyword_Write(c.set, c.value)), c.readBack);
  }
}

// Used where the text is not what the writer would produce, so only the reading direction can be
// checked.
struct Reading {
  S set;
  // May be null, which one WaveType row uses to reach the reader's null handling.
  const char* text;
  int value;
};

// Aliases, case and unknown keywords when reading.
const Reading kReadings[] = {
    {S::ChipType, "Sensor_Gen1", 0x000},
    {S::ChipType, "Sensor_Gen21", 0x100},
    {S::ChipType, "sensor_gen22", 0x200},
    {S::ChipType, "Sensor_Quartz", 0x102},
    {S::ChipType, "Sensor_Malachite", 0x110},
    {S::ChipType, "sEnSoR_gArNeTd", 0x000},
    {S::ChipType, "Sensor_QuartzZ", 0x000},
    {S::SourceType, "radar_usb", 3},
    {S::SourceType, "radar_cyusb", 3},
    {S::SourceType, "radar_ethernet", 4},
    {S::SourceType, "serial", 1},
    {S::DataType, "ioraw", 0},
    {S::DataType, "raw", 1},
    {S::DataType, "dsraw_mcu", 1},
    {S::DataType, "1dfft_uart", 2},
    {S::DataType, "2dfft_mcu", 3},
    {S::DataType, "2dfftpeak_fpga", 4},
    {S::DataType, "raw_has", 5},
    {S::DataType, "rdm_has", 6},
    {S::DataType, "fft_has", 7},
    {S::DataType, "", 2},
    {S::DspOutputType, "NONE", 0},
    {S::DspOutputType, "spi", 0},
    {S::WaveType, "", 1},
    {S::WaveType, nullptr, 1},
    {S::ObjectDetectType, "zmr", 2},
    {S::HPFType, "75k", 1},
    {S::HPFType, "None", 0},
    {S::HPFType, "Bypass", 0},
    {S::RegisterBitType, "A64_D64", 1},
    {S::PackageType, "aip", 1},
    {S::DriverType, "ALGORITHM_VS", 11},
    {S::DriverType, "release", 0},
};

TEST(RadarKeywords, ReadingAcceptsAliasesAndFallsBack) {
  for (const auto& c : kReadings) {
    // Only the label replaces null; the check below still passes the null itself.
    SCOPED_TRACE(c.text ? c.text : "(null)");
    // "radar_cyusb" passes entries 1 and 2 and matches the second alias of entry 3, giving 3.
    // "spi" gives 0, since part of "dsp_spi" is not a match.
    EXPECT_EQ(RadarKeyword_Read(c.set, c.text), c.value);
  }
}

TEST(RadarKeywords, NamedDataAndChipTypeFunctions) {
  EXPECT_STREQ(RadarParameter_GetDataTypeName(3), "2dfft");
  // Negative values take the same fallback as those above the range.
  EXPECT_STREQ(RadarParameter_GetDataTypeName(-1), "Unknown");
  EXPECT_STREQ(RadarParameter_GetDspOutputTypeName(5), "adc_lvds");
  // 9 lies beyond the last code, 5, and this set's fallback is a real keyword, so the result looks
  // like that of value 2.
  EXPECT_STREQ(RadarParameter_GetDspOutputTypeName(9), "dsp_spi");
  EXPECT_EQ(RadarParameter_ParseDataTypeName("2dfft_fpga"), 3);
  // The data type fallback is 2, not 0, so unrecognised text must not be expected to give the
  // first entry.
  EXPECT_EQ(RadarParameter_ParseDataTypeName("nonsense"), 2);
  EXPECT_EQ(RadarParameter_ParseChipTypeName("Sensor_OnyxV"), 0x303);
  // The text starts with the valid "Sensor_OnyxV", but whole strings are compared, so the extra
  // letter leads to the fallback 0x000.
  EXPECT_EQ(RadarParameter_ParseChipTypeName("Sensor_OnyxVI"), 0x000);
}

TEST(RadarKeywords, ChannelsPerChipTypeAndTheGarnetFamily) {
  struct Row {
    int code, tx, rx;
    bool garnet;
  };
  // The last three codes are in no keyword entry and are expected to have 1 TX and 2 RX channels.
  // 0x300 shares its low byte with the three Garnet codes yet must not count as Garnet, so a
  // family test on that byte alone would fail here.
  const Row rows[] = {
      {0x000, 1, 2, true},  {0x100, 1, 2, true},  {0x200, 1, 2, true},  {0x102, 1, 4, false},
      {0x202, 2, 4, false}, {0x302, 2, 4, false}, {0x203, 1, 3, false}, {0x303, 3, 2, false},
      {0x110, 1, 2, false}, {0x210, 1, 2, false}, {0x120, 1, 2, false}, {0x300, 1, 2, false},
      {0x999, 1, 2, false}, {-1, 1, 2, false},
  };
  for (const auto& r : rows) {
    // Prints the code in decimal: a failure for 0x102 is labelled 258.
    SCOPED_TRACE(r.code);
    EXPECT_EQ(RadarParameter_GetChipTypeTxChannels(r.code), r.tx);
    EXPECT_EQ(RadarParameter_GetChipTypeRxChannels(r.code), r.rx);
    // The raw code is tested, without a trip through the keywords: 0x300 would read back as 0x000,
    // a Garnet code, but is itself expected to give false.
    EXPECT_EQ(RadarParameter_IsGarnetChip(r.code), r.garnet);
  }
}

}  // namespace
