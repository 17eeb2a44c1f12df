/*
 * Translates between the integer codes of the radar parameters and their keyword text, using one
 * constant table per keyword set. SetOf picks the table; RadarKeyword_Write then searches it by
 * value and RadarKeyword_Read by text. Both fall back to defaults held in the same table, so
 * neither reports a failure. The functions at the end bind these two to one set, or pass a chip
 * code on to the chip traits.
 */
#include "procyra/parameter/RadarEnums.h"

#include "procyra/parameter/RadarChipTraits.h"

#include <cstddef>
#include <initializer_list>
#include <strings.h>

namespace {

// The written spelling is the one that goes out; the alsoRead spellings are accepted on input
// only. A keyword read through an alias is therefore written back in its main form: "dsraw_mcu"
// reads as 1, and 1 writes "ds_raw".
struct KeywordEntry {
  int value;
  const char* written;
  std::initializer_list<const char*> alsoRead;
};

struct KeywordSet {
  // An initializer_list refers to its elements without owning them. They last as long as the table
  // because each table is brace-initialised at namespace scope; copying the list would not copy
  // the entries.
  std::initializer_list<KeywordEntry> entries;
  const char* fallbackWritten;  // for values outside the set
  int fallbackRead;             // for unrecognised keywords
};

// clang-format off
const KeywordSet kChipType{{
    {0x000, "Sensor_GarnetD", {"Sensor_Gen1"}},
    {0x100, "Sensor_GarnetE", {"Sensor_Gen21"}},
    {0x200, "Sensor_GarnetEH", {"Sensor_Gen22"}},
    {0x102, "Sensor_QuartzA", {"Sensor_Quartz"}},
    {0x202, "Sensor_QuartzB", {}},
    {0x302, "Sensor_QuartzC", {}},
    {0x203, "Sensor_OnyxIV", {}},
    {0x303, "Sensor_OnyxV", {}},
    {0x110, "Sensor_Malachite2VA", {"Sensor_Malachite"}},
    {0x210, "Sensor_Malachite2VB", {}},
    {0x120, "Sensor_Peridot", {}},
}, "Unknown", 0x000};

// Both fallbacks mean 0 here, so an unlisted value such as 7 writes "Normal" and comes back as 0.
const KeywordSet kPackageType{{
    {0, "Normal", {}}, {1, "AIP", {}}, {2, "ECO_QFN", {}},
}, "Normal", 0};

const KeywordSet kRegisterBitType{{
    {0, "A8_D16", {}}, {1, "A16_D16", {}}, {2, "A32_D32", {}},
}, "A16_D16", 1};

const KeywordSet kSourceType{{
    {1, "radar_tty", {}},
    {2, "radar_libusb", {}},
    {3, "radar_talon2", {"radar_usb", "radar_cyusb"}},
    {4, "radar_talon4", {"radar_ethernet"}},
    {5, "radar_usb_adapter", {}},
    {6, "radar_netclient", {}},
    {7, "radar_simulator", {}},
}, "unknown", 1};

// The codes have gaps (2 to 9, 14 to 99), so entries are found by comparing values, not by
// position.
const KeywordSet kDriverType{{
    {0, "transfer", {}}, {1, "factory", {}}, {10, "algorithm_ztg", {}}, {11, "algorithm_vs", {}},
    {12, "algorithm_abd", {}}, {13, "algorithm_gr", {}}, {100, "debug", {}},
}, "Unknown", 0};

// "Unknown" is not an entry, so it reads as the fallback 2: value 9 goes out as "Unknown" and
// returns as 2, the code of "1dfft".
const KeywordSet kDataType{{
    {0, "io_raw", {"ioraw"}},
    {1, "ds_raw", {"raw_fpga", "dsraw_fpga", "dsraw_mcu", "dsraw", "raw"}},
    {2, "1dfft", {"1dfft_fpga", "1dfft_uart", "1dfft_mcu"}},
    {3, "2dfft", {"2dfft_fpga", "2dfft_mcu"}},
    {4, "2dfft_peak", {"2dfftpeak_fpga"}},
    {5, "has_raw", {"raw_has"}},
    {6, "has_rdm", {"rdm_has"}},
    {7, "has_fft", {"fft_has"}},
}, "Unknown", 2};

// "none" and every unknown keyword read as 0; unknown values write "dsp_spi".
const KeywordSet kDspOutputType{{
    {0, "none", {}}, {1, "adc_io", {}}, {2, "dsp_spi", {}}, {3, "dsp_uart", {}}, {4, "adc_mipi", {}},
    {5, "adc_lvds", {}},
}, "dsp_spi", 0};

const KeywordSet kConfigInterface{{
    {0, "config_iic", {}}, {1, "config_spi", {}}, {2, "config_uart", {}},
}, "config_iic", 0};

const KeywordSet kWaveType{{
    {0, "CW", {}}, {1, "SAW_CW", {}}, {2, "TRI_CW", {}},
}, "SAW_CW", 1};

const KeywordSet kObjectDetectType{{
    {0, "RVA", {}}, {1, "MOD", {}}, {2, "ZMR", {}}, {3, "ZTG", {}},
}, "Unknown", 0};

const KeywordSet kVitalSignVersion{{
    {0, "0.A", {}}, {1, "0.B", {}}, {2, "1.0", {}},
}, "0.A", 0};

// Unknown values write "None"; "None", "Bypass" and anything unknown read as 0.
const KeywordSet kHPFType{{
    {0, "Bypass", {}}, {1, "75K", {}}, {2, "150K", {}}, {3, "300K", {}},
}, "None", 0};
// clang-format on

const KeywordSet& SetOf(eRadarKeywordSet set) {
  switch (set) {
    case eRadarKeywordSet::ChipType: return kChipType;
    case eRadarKeywordSet::PackageType: return kPackageType;
    case eRadarKeywordSet::RegisterBitType: return kRegisterBitType;
    case eRadarKeywordSet::SourceType: return kSourceType;
    case eRadarKeywordSet::DriverType: return kDriverType;
    case eRadarKeywordSet::DataType: return kDataType;
    case eRadarKeywordSet::DspOutputType: return kDspOutputType;
    case eRadarKeywordSet::ConfigInterface: return kConfigInterface;
    case eRadarKeywordSet::WaveType: return kWaveType;
    case eRadarKeywordSet::ObjectDetectType: return kObjectDetectType;
    case eRadarKeywordSet::VitalSignVersion: return kVitalSignVersion;
    case eRadarKeywordSet::HPFType: return kHPFType;
  }
  // Reached when the argument equals none of the cases, for instance an integer cast to the enum;
  // the chip type table then serves.
  return kChipType;
}

}  // namespace

const char* RadarKeyword_Write(eRadarKeywordSet set, int value) {
  const KeywordSet& s = SetOf(set);
  for (const auto& e : s.entries)
    if (e.value == value) return e.written;
  // Either return hands out a string literal, so the caller must not free or change it.
  return s.fallbackWritten;
}

int RadarKeyword_Read(eRadarKeywordSet set, const char* text) {
  const KeywordSet& s = SetOf(set);
  // strcasecmp needs a real string, so null is compared as an empty one.
  if (!text) text = "";
  for (const auto& e : s.entries) {
    if (strcasecmp(text, e.written) == 0) return e.value;
    // An entry's aliases are tried before the next entry, so a spelling placed in two entries
    // would go to the earlier one.
    for (const char* alias : e.alsoRead)
      if (strcasecmp(text, alias) == 0) return e.value;
  }
  // The caller cannot tell this from a match: "Sensor_QuartzZ" gives 0x000, just as
  // "Sensor_GarnetD" does.
  return s.fallbackRead;
}

const char* RadarParameter_GetDataTypeName(int value) { return RadarKeyword_Write(eRadarKeywordSet::DataType, value); }
const char* RadarParameter_GetDspOutputTypeName(int value) {
  return RadarKeyword_Write(eRadarKeywordSet::DspOutputType, value);
}

int RadarParameter_ParseDataTypeName(const char* text) { return RadarKeyword_Read(eRadarKeywordSet::DataType, text); }

int RadarParameter_ParseChipTypeName(const char* text) { return RadarKeyword_Read(eRadarKeywordSet::ChipType, text); }

int RadarParameter_GetChipTypeTxChannels(int chipType) { return RadarChipTraits(chipType).txChannels; }

int RadarParameter_GetChipTypeRxChannels(int chipType) { return RadarChipTraits(chipType).rxChannels; }

bool RadarParameter_IsGarnetChip(int chipType) { return RadarChip_IsGarnet(chipType); }

const char* RadarParameter_GetSourceTypeName(int value) {
  return RadarKeyword_Write(eRadarKeywordSet::SourceType, value);
}
