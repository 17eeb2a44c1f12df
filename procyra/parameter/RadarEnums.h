// The keyword-valued choices of the radar parameter record.
//
// Every choice is stored as a 32-bit signed integer in the record; the
// configuration file writes most of them as keywords. RadarKeyword_Write
// gives the keyword for a value (values outside a set take the set's
// fallback keyword) and RadarKeyword_Read the value for a keyword (whole
// text, ASCII case ignored; unknown keywords take the set's fallback value).
// Neither ever fails.
#pragma once

#include "procyra/ProcyraExport.h"

#include <cstdint>

enum eRADAR_CHIP_TYPE : int32_t {
  RADAR_CHIP_GARNET_D = 0x000,
  RADAR_CHIP_GARNET_E = 0x100,
  RADAR_CHIP_GARNET_EH = 0x200,
  RADAR_CHIP_QUARTZ_A = 0x102,
  RADAR_CHIP_QUARTZ_B = 0x202,
  RADAR_CHIP_QUARTZ_C = 0x302,
  RADAR_CHIP_ONYX_IV = 0x203,
  RADAR_CHIP_ONYX_V = 0x303,
  RADAR_CHIP_MALACHITE_2VA = 0x110,
  RADAR_CHIP_MALACHITE_2VB = 0x210,
  RADAR_CHIP_PERIDOT = 0x120,
};

enum eRADAR_PACKAGE_TYPE : int32_t {
  RADAR_PACKAGE_NORMAL = 0,
  RADAR_PACKAGE_AIP = 1,
  RADAR_PACKAGE_ECO_QFN = 2,
};

// Register address and data widths.
enum eREGISTER_BITTYPE : int32_t {
  REGISTER_A8_D16 = 0,
  REGISTER_A16_D16 = 1,
  REGISTER_A32_D32 = 2,
};

// The transport to the board. Replaying recordings is the record's replay
// flag, not a source kind.
enum eRADAR_SOURCE_TYPE : int32_t {
  RADAR_SOURCE_SERIAL = 1,
  RADAR_SOURCE_LIBUSB = 2,
  RADAR_SOURCE_TALON2 = 3,
  RADAR_SOURCE_TALON4 = 4,
  RADAR_SOURCE_USB_ADAPTER = 5,
  RADAR_SOURCE_NET_CLIENT = 6,
  RADAR_SOURCE_SIMULATOR = 7,
};

// What the board sends.
enum eRADAR_DRIVER_TYPE : int32_t {
  RADAR_DRIVER_TRANSFER = 0,
  RADAR_DRIVER_FACTORY = 1,
  RADAR_DRIVER_ALGORITHM_ZTG = 10,
  RADAR_DRIVER_ALGORITHM_VS = 11,
  RADAR_DRIVER_ALGORITHM_ABD = 12,
  RADAR_DRIVER_ALGORITHM_GR = 13,
  RADAR_DRIVER_DEBUG = 100,
};

// What a frame of chip data holds.
enum eRADAR_DATA_TYPE : int32_t {
  RADAR_DATA_IO_RAW = 0,
  RADAR_DATA_DS_RAW = 1,
  RADAR_DATA_1DFFT = 2,
  RADAR_DATA_2DFFT = 3,
  RADAR_DATA_2DFFT_PEAK = 4,
  RADAR_DATA_HAS_RAW = 5,
  RADAR_DATA_HAS_RDM = 6,
  RADAR_DATA_HAS_FFT = 7,
};

// The chip's data output interface.
enum eRADAR_DSP_OUTPUT_TYPE : int32_t {
  RADAR_DSP_OUTPUT_NONE = 0,
  RADAR_DSP_OUTPUT_ADC_IO = 1,
  RADAR_DSP_OUTPUT_DSP_SPI = 2,
  RADAR_DSP_OUTPUT_DSP_UART = 3,
  RADAR_DSP_OUTPUT_ADC_MIPI = 4,
  RADAR_DSP_OUTPUT_ADC_LVDS = 5,
};

// The chip's configuration interface.
enum eRADAR_CONFIG_INTERFACE : int32_t {
  RADAR_CONFIG_IIC = 0,
  RADAR_CONFIG_SPI = 1,
  RADAR_CONFIG_UART = 2,
};

enum eRADAR_WAVE_TYPE : int32_t {
  RADAR_WAVE_CW = 0,
  RADAR_WAVE_SAW_CW = 1,
  RADAR_WAVE_TRI_CW = 2,
};

// The host detector.
enum eRADAR_OBJECT_DETECT_TYPE : int32_t {
  RADAR_OBJECT_DETECT_RVA = 0,
  RADAR_OBJECT_DETECT_MOD = 1,
  RADAR_OBJECT_DETECT_ZMR = 2,
  RADAR_OBJECT_DETECT_ZTG = 3,
};

enum eRADAR_VITALSIGN_VERSION : int32_t {
  RADAR_VITALSIGN_0A = 0,
  RADAR_VITALSIGN_0B = 1,
  RADAR_VITALSIGN_1_0 = 2,
};

// The chip's high-pass filter.
enum eRADAR_HPF_TYPE : int32_t {
  RADAR_HPF_BYPASS = 0,
  RADAR_HPF_75K = 1,
  RADAR_HPF_150K = 2,
  RADAR_HPF_300K = 3,
};

// FFT windows (written as plain numbers, not keywords).
enum eRADAR_WINDOW_TYPE : int32_t {
  RADAR_WINDOW_NONE = 0,
  RADAR_WINDOW_HAMMING = 1,
  RADAR_WINDOW_HANNING = 2,
  RADAR_WINDOW_BLACKMAN = 3,
};

// The keyword sets of the configuration file.
enum class eRadarKeywordSet {
  ChipType,
  PackageType,
  RegisterBitType,
  SourceType,
  DriverType,
  DataType,
  DspOutputType,
  ConfigInterface,
  WaveType,
  ObjectDetectType,
  VitalSignVersion,
  HPFType,
};

// The keyword written for a value (static text).
const char* RadarKeyword_Write(eRadarKeywordSet set, int value);
// The value of a keyword (null reads like an empty text).
int RadarKeyword_Read(eRadarKeywordSet set, const char* text);

// The data-type keyword ("Unknown" for other values) and its reader (2 for
// unknown text); the chip-type reader (0x000 for unknown text).
VRX_EXPORT const char* RadarParameter_GetDataTypeName(int value);
// The DSP output keyword ("dsp_spi" for other values).
VRX_EXPORT const char* RadarParameter_GetDspOutputTypeName(int value);
int RadarParameter_ParseDataTypeName(const char* text);
int RadarParameter_ParseChipTypeName(const char* text);

// Channels per chip of a chip type: a code outside the known set counts
// 1 TX and 2 RX.
VRX_EXPORT int RadarParameter_GetChipTypeTxChannels(int chipType);
int RadarParameter_GetChipTypeRxChannels(int chipType);
// The Garnet family: no bits set but 8 and 9, and not 0x300.
bool RadarParameter_IsGarnetChip(int chipType);
