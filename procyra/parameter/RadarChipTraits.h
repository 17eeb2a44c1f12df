// What each chip type and each data kind is, in one table each: callers ask
// these instead of comparing codes. Header-only constants, so the dialog
// library reads the same table as the radar library without an export.
#pragma once

#include "procyra/parameter/RadarEnums.h"

#include <cstdint>

// The chip family is the code's low byte; bits 8 and 9 pick the variant.
enum class eRadarChipFamily : int32_t {
  Unknown = -1,
  Garnet = 0x00,
  Quartz = 0x02,
  Onyx = 0x03,
  Malachite = 0x10,
  Peridot = 0x20,
};

struct tagRADAR_CHIP_TRAITS {
  int32_t code;
  eRadarChipFamily family;
  int txChannels;  // per chip
  int rxChannels;  // per chip
  // Quartz and Onyx: 32-bit registers at 0x6000xxxx.
  bool systemOnChip;
  // Raw samples are real: the imaginary half of each pair stays zero.
  bool realSamples;
  // Quartz B, Quartz C and Onyx V: the faster FFT engine, the slower data
  // link, the chip's own temperature reading.
  bool secondGeneration;
  // Generation of the on-chip chirp sequencer (1 to 3), 0 without one.
  int sequencerVersion;
  double timingClockMHz;    // chirp timing and ADC window steps
  double registerClockMHz;  // timing fields of the register lists
  double spiClockBaseMHz;   // divided by the older SPIClockDiv key; 0: the key is ignored
  double spiClockListMHz;   // divided by the Signal pane's SPI clock dividers (Quartz A: 1000, not its key's 600)
  // Garnet E and EH are one design (one register generator and parser): the
  // coefficient window, the decimating ADC, 8-byte peak entries, the power
  // reading, the auto boot-up that keeps Rx1.
  bool garnetEDesign;
  // The raw ADC stream carries one word per receive channel and sample
  // time (a 12-bit value), not an I/Q pair.
  bool rawOneWord;
  // With BistData the ADC stream is the self-test capture, without markers.
  bool unframedSelfTest;
  // The Talon2 board reaches the chip's registers through its register window.
  bool boardRegisterWindow;
  // The registers take a transmit power per TX channel, a receive gain per RX channel.
  bool txPowerPerChannel;
  bool rxGainPerChannel;
};

// Columns: code, family, TX, RX, system on chip, real samples, second
// generation, sequencer, timing, register, SPI key and SPI list clocks;
// then Garnet E design, raw one word, unframed self-test, board register
// window, TX power and RX gain per channel.
inline constexpr tagRADAR_CHIP_TRAITS kRadarChipTraits[] = {
    {RADAR_CHIP_GARNET_D, eRadarChipFamily::Garnet, 1, 2, false, false, false, 0, 2.5, 200.0, 50.0, 50.0,
     false, false, false, false, false, false},
    {RADAR_CHIP_GARNET_E, eRadarChipFamily::Garnet, 1, 2, false, false, false, 0, 2.5, 25.0, 50.0, 50.0,
     true, false, false, false, false, false},
    {RADAR_CHIP_GARNET_EH, eRadarChipFamily::Garnet, 1, 2, false, false, false, 0, 2.5, 25.0, 50.0, 50.0,
     true, false, false, false, false, false},
    {RADAR_CHIP_QUARTZ_A, eRadarChipFamily::Quartz, 1, 4, true, false, false, 1, 50.0, 100.0, 600.0, 1000.0,
     false, false, false, true, false, false},
    {RADAR_CHIP_QUARTZ_B, eRadarChipFamily::Quartz, 2, 4, true, true, true, 2, 50.0, 100.0, 1000.0, 1000.0,
     false, true, true, false, true, true},
    {RADAR_CHIP_QUARTZ_C, eRadarChipFamily::Quartz, 2, 4, true, true, true, 3, 50.0, 100.0, 1000.0, 1000.0,
     false, true, true, false, true, true},
    {RADAR_CHIP_ONYX_IV, eRadarChipFamily::Onyx, 1, 3, true, false, false, 1, 50.0, 100.0, 600.0, 600.0,
     false, true, true, true, false, false},
    {RADAR_CHIP_ONYX_V, eRadarChipFamily::Onyx, 3, 2, true, true, true, 2, 12.5, 50.0, 1000.0, 1000.0,
     false, true, false, false, false, true},
    {RADAR_CHIP_MALACHITE_2VA, eRadarChipFamily::Malachite, 1, 2, false, false, false, 0, 2.5, 200.0, 0.0, 50.0,
     false, false, false, false, false, false},
    {RADAR_CHIP_MALACHITE_2VB, eRadarChipFamily::Malachite, 1, 2, false, false, false, 0, 2.5, 200.0, 0.0, 50.0,
     false, false, false, false, false, false},
    {RADAR_CHIP_PERIDOT, eRadarChipFamily::Peridot, 1, 2, false, false, false, 0, 2.5, 200.0, 0.0, 50.0,
     false, false, false, true, false, false},
};

// A code outside the table: no family, 1 TX and 2 RX channels per chip,
// the clocks of chips without a table of their own.
inline constexpr tagRADAR_CHIP_TRAITS kRadarUnknownChipTraits = {
    -1, eRadarChipFamily::Unknown, 1, 2, false, false, false, 0, 2.5, 200.0, 0.0, 50.0,
    false, false, false, false, false, false};

constexpr const tagRADAR_CHIP_TRAITS& RadarChipTraits(int chipType) {
  for (const tagRADAR_CHIP_TRAITS& t : kRadarChipTraits)
    if (t.code == chipType) return t;
  return kRadarUnknownChipTraits;
}

constexpr bool RadarChip_IsFamily(int chipType, eRadarChipFamily family) {
  return RadarChipTraits(chipType).family == family;
}
constexpr bool RadarChip_IsGarnet(int chipType) { return RadarChip_IsFamily(chipType, eRadarChipFamily::Garnet); }
constexpr bool RadarChip_IsSecondGeneration(int chipType) { return RadarChipTraits(chipType).secondGeneration; }
constexpr bool RadarChip_HasRealSamples(int chipType) { return RadarChipTraits(chipType).realSamples; }
constexpr bool RadarChip_IsGarnetEDesign(int chipType) { return RadarChipTraits(chipType).garnetEDesign; }
constexpr bool RadarChip_SendsRawOneWord(int chipType) { return RadarChipTraits(chipType).rawOneWord; }
constexpr bool RadarChip_HasUnframedSelfTest(int chipType) { return RadarChipTraits(chipType).unframedSelfTest; }
constexpr bool RadarChip_BehindBoardWindow(int chipType) { return RadarChipTraits(chipType).boardRegisterWindow; }
// Quartz A and Onyx IV.
constexpr bool RadarChip_IsFirstGenerationSoc(int chipType) {
  const tagRADAR_CHIP_TRAITS& t = RadarChipTraits(chipType);
  return t.systemOnChip && !t.secondGeneration;
}
// Quartz B and Quartz C.
constexpr bool RadarChip_IsSecondGenerationQuartz(int chipType) {
  return RadarChip_IsFamily(chipType, eRadarChipFamily::Quartz) && RadarChip_IsSecondGeneration(chipType);
}

// What the elements of a frame hold.
enum class eRadarDataShape : int32_t {
  Unknown,
  Raw,            // ADC samples per chirp
  RangeSpectrum,  // one range FFT per chirp
  RangeDoppler,   // range-Doppler map (or its peaks)
};

struct tagRADAR_DATA_KIND_TRAITS {
  int32_t code;
  eRadarDataShape shape;
  bool peaksOnly;  // the map arrives as detected peaks only
};

inline constexpr tagRADAR_DATA_KIND_TRAITS kRadarDataKindTraits[] = {
    {RADAR_DATA_IO_RAW, eRadarDataShape::Raw, false},
    {RADAR_DATA_DS_RAW, eRadarDataShape::Raw, false},
    {RADAR_DATA_1DFFT, eRadarDataShape::RangeSpectrum, false},
    {RADAR_DATA_2DFFT, eRadarDataShape::RangeDoppler, false},
    {RADAR_DATA_2DFFT_PEAK, eRadarDataShape::RangeDoppler, true},
    {RADAR_DATA_HAS_RAW, eRadarDataShape::Raw, false},
    {RADAR_DATA_HAS_RDM, eRadarDataShape::RangeDoppler, false},
    {RADAR_DATA_HAS_FFT, eRadarDataShape::RangeSpectrum, false},
};

inline constexpr tagRADAR_DATA_KIND_TRAITS kRadarUnknownDataKindTraits = {-1, eRadarDataShape::Unknown, false};

constexpr const tagRADAR_DATA_KIND_TRAITS& RadarDataKindTraits(int dataType) {
  for (const tagRADAR_DATA_KIND_TRAITS& t : kRadarDataKindTraits)
    if (t.code == dataType) return t;
  return kRadarUnknownDataKindTraits;
}

constexpr bool RadarDataKind_IsRaw(int dataType) { return RadarDataKindTraits(dataType).shape == eRadarDataShape::Raw; }
constexpr bool RadarDataKind_IsRangeSpectrum(int dataType) {
  return RadarDataKindTraits(dataType).shape == eRadarDataShape::RangeSpectrum;
}
constexpr bool RadarDataKind_IsRangeDoppler(int dataType) {
  return RadarDataKindTraits(dataType).shape == eRadarDataShape::RangeDoppler;
}
