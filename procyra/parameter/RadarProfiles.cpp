// The default board profiles.
#include "procyra/parameter/RadarProfiles.h"

#include "procyra/parameter/RadarGainTable.h"
#include "procyra/parameter/TourmalineTable.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Fills a tagRADARPARAMETER in place with default settings for particular radar boards. Each
// exported function checks the pointer, then it or a family helper calls
// VRX_Interface_RadarParameter_Init before any field is set. Positional ChipSetup and WaveSetup
// values pass through SetChipCommon, SetChipSlot and SetWaves into the record, and board-specific
// fields are added around them. The helpers leave the closing update to the exported function, so
// further fields can still be set first. The only state is the caller's record, which the helpers
// use without a null check. kKeep marks an int setting that stays as Init left it.
constexpr int kKeep = -1;
constexpr double kKeepReal = -1.0;
// About 16.67. Both operands are doubles; 50 / 3 on ints would give 16.
constexpr double kSPI50Over3 = 50.0 / 3.0;

// SetChipCommon copies as many bytes as ChipAddr holds, so each of these tables must be at least
// as long as that field.
const uint8_t kAddr3A[4] = {0x3A, 0x3B, 0x3C, 0x3D};
const uint8_t kAddrOnyxV[4] = {0x28, 0x29, 0x30, 0x31};
// Holds the same addresses as kAddrQuartzMore with the first two swapped. QuartzBC picks one by
// chip count, so the first address is 0x24 on a one-chip board and 0x26 otherwise.
const uint8_t kAddrQuartzOne[4] = {0x24, 0x26, 0x25, 0x27};
const uint8_t kAddrQuartzMore[4] = {0x26, 0x24, 0x25, 0x27};

// Chip, link and per-chip fields of a profile.
struct ChipSetup {
  // The brace lists below fill these fields by position. Swapping two int fields here would still
  // compile but would send values to the wrong settings.
  int chipType;
  int chipCount;
  const uint8_t* addr;  // null: keep
  int sourceType;
  int dataType;
  int dspOutputType;
  int registerBitType;
  int fpgaRegisterBitType;  // kKeep: keep
  // Channel masks, bit n for channel n: 1 is channel 0 alone, 3 is channels 0 and 1, 15 is
  // channels 0 to 3. SetChipCommon does not read the masks or the fields after them;
  // SetChipAllSlots hands them to SetChipSlot.
  int txBits;
  int rxBits;
  double pout;
  double gain;
  double spiClockMHz;  // kKeepReal: keep
};

// Wave fields, the same in all four wave records.
struct WaveSetup {
  // In MHz here, in Hz in the record; SetWaves does the conversion.
  double idleMHz, topMHz;
  // Microseconds, like pre and nop below, and written without scaling.
  double start, up, down, stop;
  double pre, nop;
  int chirps;
  int offset, rate, size;
  int calc1, cols1, rows1;
  int calc2, cols2, rows2;
  // The defaults let a brace list stop after rows2 and leave the scale flags untouched. The Garnet
  // and Peridot lists do that; the Onyx and Quartz lists give both values.
  int scale1 = kKeep, scale2 = kKeep;
};

// A count of 0 or less becomes 1 and one above RADAR_MAX_CHIP_COUNT becomes that maximum, so the
// stored count never runs past the per-chip arrays.
int ChipCountWithin(int chipCount) { return std::clamp(chipCount, 1, RADAR_MAX_CHIP_COUNT); }

// Leaves channel masks, power, gain and SPI clock alone, which lets QuartzBC call it and then fill
// only the slots in use.
void SetChipCommon(tagRADARPARAMETER* p, const ChipSetup& s) {
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.ChipType = s.chipType;
  c.ChipCount = ChipCountWithin(s.chipCount);
  // The Garnet profiles pass null, so their addresses stay as Init left them.
  if (s.addr) std::memcpy(c.ChipAddr, s.addr, sizeof(c.ChipAddr));
  c.SourceType = s.sourceType;
  c.DataType = s.dataType;
  c.DspOutputType = s.dspOutputType;
  c.RegisterBitType = s.registerBitType;
  if (s.fpgaRegisterBitType != kKeep) c.FpgaRegisterBitType = s.fpgaRegisterBitType;
}

// Indexes the arrays with chip unchecked, so callers must keep it below RADAR_MAX_CHIP_COUNT.
// Power and gain go to every channel of the slot, including channels its masks leave out.
void SetChipSlot(tagRADARPARAMETER* p, int chip, int txBits, int rxBits, double pout, double gain, double spiClock) {
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.TxChannelBit[chip] = txBits;
  c.RxChannelBit[chip] = rxBits;
  std::fill(std::begin(c.TxPOutdBm[chip]), std::end(c.TxPOutdBm[chip]), pout);
  std::fill(std::begin(c.RxGaindB[chip]), std::end(c.RxGaindB[chip]), gain);
  if (spiClock != kKeepReal) c.SPIClockMHz[chip] = spiClock;
}

// Garnet, Onyx, Quartz A and Peridot boards set all four chip slots.
void SetChipAllSlots(tagRADARPARAMETER* p, const ChipSetup& s) {
  SetChipCommon(p, s);
  // Runs to the maximum rather than to ChipCount, so a one-chip profile also writes the slots it
  // does not use.
  for (int chip = 0; chip < RADAR_MAX_CHIP_COUNT; ++chip)
    SetChipSlot(p, chip, s.txBits, s.rxBits, s.pout, s.gain, s.spiClockMHz);
}

// Changes every wave record by reference. Fields with no entry in WaveSetup, such as the cut-bit
// count, the window types and SamplesPerChirp, are not touched here and go through ForEachWave
// instead.
void SetWaves(tagRADARPARAMETER* p, const WaveSetup& s) {
  for (tagRADAR_WAVE_INFO& w : p->MULTI_WAVE_INFO.WaveInfo) {
    // 24025 MHz becomes 24025000000, which is past the range of a 32-bit int; the double factor
    // keeps the product in floating point.
    w.IdleFreq = s.idleMHz * 1000000.0;
    w.TopFreq = s.topMHz * 1000000.0;
    w.ChirpStartTimeUS = s.start;
    w.ChirpUpTimeUS = s.up;
    w.ChirpDownTimeUS = s.down;
    w.ChirpStopTimeUS = s.stop;
    w.FramePreTimeUS = s.pre;
    w.FrameNOPTimeUS = s.nop;
    w.ChirpsPerFrame = s.chirps;
    w.RawSampleOffset = s.offset;
    w.RawSampleRate = s.rate;
    w.RawSampleSize = s.size;
    w._1DFFTCalcSize = s.calc1;
    w._1DFFTOutputCols = s.cols1;
    w._1DFFTOutputRows = s.rows1;
    w._2DFFTCalcSize = s.calc2;
    w._2DFFTOutputCols = s.cols2;
    w._2DFFTOutputRows = s.rows2;
    // With the start at 0, the column and row counts run from the origin: cols1 = 64 stands for
    // columns 0 to 63.
    w._1DFFTOutputStartCol = 0;
    w._1DFFTOutputStartRow = 0;
    w._2DFFTOutputStartCol = 0;
    w._2DFFTOutputStartRow = 0;
    // 0 is a real setting, so it cannot mean untouched: Onyx IV and Quartz A pass 0 and have it
    // written, while the Garnet lists leave kKeep in place.
    if (s.scale1 != kKeep) w._1DFFTScaleEnable = s.scale1;
    if (s.scale2 != kKeep) w._2DFFTScaleEnable = s.scale2;
  }
}

// Hands each record to f by reference. A lambda must take tagRADAR_WAVE_INFO& as well, or its
// writes would go to a copy.
template <typename F>
void ForEachWave(tagRADARPARAMETER* p, F f) {
  for (tagRADAR_WAVE_INFO& w : p->MULTI_WAVE_INFO.WaveInfo) f(w);
}

// Changes Spacing alone, so the channel numbers and phase flags of all pairs stay as Init left
// them.
void SetAllSpacings(tagRADARPARAMETER* p, double spacing) {
  for (int i = 0; i < RADAR_MAX_ANGLE_PAIR_COUNT; ++i) {
    p->OBJECTDETECT.HorzAngleInfo[i].Spacing = spacing;
    p->OBJECTDETECT.VertAngleInfo[i].Spacing = spacing;
  }
}

// Replaces all four values of one pair. Onyx V passes invert 1 for its horizontal pair; Quartz B
// passes 0.
void SetAnglePair(tagRADAR_ANGLE_PAIR_INFO* pair, int a, int b, int invert, double spacing) {
  pair->ChannelA = a;
  pair->ChannelB = b;
  pair->PhaseInvert = invert;
  pair->Spacing = spacing;
}

// Asks for the normal package whatever the board. GarnetE uses both lookups too, so its
// packageType argument has no effect on power or gain.
double DefaultPOut(int chipType) { return GetDefaultTxGainPOutdBm(RadarChipType(chipType), RADAR_PACKAGE_NORMAL); }
double DefaultGain(int chipType) { return GetDefaultRxGainGaindB(RadarChipType(chipType), RADAR_PACKAGE_NORMAL); }

// Garnet D boards on a serial link with one chip.
void GarnetDSerial(tagRADARPARAMETER* p, int dataType, int rxBits, double pout, double gain, double spiClock,
                   const WaveSetup& wave) {
  // Init has to come first: the steps after it write only some fields, and would be at risk of
  // being overwritten if it ran later.
  VRX_Interface_RadarParameter_Init(p);
  SetChipAllSlots(p, {RADAR_CHIP_GARNET_D, 1, nullptr, RADAR_SOURCE_SERIAL, dataType, RADAR_DSP_OUTPUT_DSP_SPI,
                      REGISTER_A8_D16, kKeep, 1, rxBits, pout, gain, spiClock});
  SetWaves(p, wave);
}

// Describes 32 chirps of 256 samples. The 256-point first FFT gives 64 columns by 32 rows, one row
// per chirp, and the second FFT runs over 32 points. KTA2207, PLW0412 and GarnetD_TALON share it,
// so a change here reaches all three.
const WaveSetup kGarnetDStandardWave(double fStart, double fStop) {
  return {fStart, fStop, 20, 420, 150, 407, 20, 76, 32, 60, 4, 256, 256, 64, 32, 32, 32, 32};
}

// The Garnet E family: chip type and package as given, power and gain the
// defaults of that chip type.
void GarnetE(tagRADARPARAMETER* p, eRADAR_CHIP_TYPE chipType, eRADAR_PACKAGE_TYPE packageType, double fStart,
             double fStop, int chipCount, int source, int dataType, int dspOut, double spiClock, int iir) {
  VRX_Interface_RadarParameter_Init(p);
  // Masks 1 and 3 give each slot one transmit and two receive channels. The chip count may be out
  // of range here, as SetChipCommon clamps it.
  SetChipAllSlots(p, {chipType, chipCount, nullptr, source, dataType, dspOut, REGISTER_A8_D16, kKeep, 1, 3,
                      DefaultPOut(chipType), DefaultGain(chipType), spiClock});
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  // ChipSetup has no entry for these fields, so they are written directly. IIREnable is a
  // parameter because GarnetE_ANVIL varies it with the chip count.
  c.PackageType = packageType;
  c.IIREnable = iir;
  c.AdcOvfDetectEnable = 1;
  c.NewDataFormat = 1;
  c.RegisterAutoBootup = 1;
  SetWaves(p, {fStart, fStop, 20, 420, 150, 410, 24, 76, 32, 60, 4, 256, 256, 64, 32, 32, 32, 32});
}

// The two Onyx IV profiles differ only in source, dataType and cols1; everything else is fixed
// here.
void OnyxIV(tagRADARPARAMETER* p, double fStart, double fStop, int source, int dataType, int cols1) {
  VRX_Interface_RadarParameter_Init(p);
  // The output type follows from dataType: RADAR_DATA_IO_RAW gives RADAR_DSP_OUTPUT_ADC_IO,
  // anything else RADAR_DSP_OUTPUT_DSP_SPI. A new data type therefore lands on the SPI output
  // unless this choice is extended.
  SetChipAllSlots(p, {RADAR_CHIP_ONYX_IV, 1, kAddr3A, source, dataType,
                      dataType == RADAR_DATA_IO_RAW ? RADAR_DSP_OUTPUT_ADC_IO : RADAR_DSP_OUTPUT_DSP_SPI,
                      REGISTER_A32_D32, REGISTER_A32_D32, 1, 7, 12, 25.5, 30});
  p->PROTOCOL.SetDriverType = 0;
  SetAllSpacings(p, 2.5);
  SetWaves(p, {fStart, fStop, 20, 220, 150, 579, 1000, 1000, 64, 1000, 40, 256, 256, cols1, 64, 64, 32, 64, 0, 0});
}

// Onyx V: the TX mask on every chip, 32 chirps per enabled TX channel.
void OnyxV(tagRADARPARAMETER* p, int txChannelBits, int source, int dspOut,
           const WaveSetup& wave) {
  VRX_Interface_RadarParameter_Init(p);
  SetChipAllSlots(p, {RADAR_CHIP_ONYX_V, 1, kAddrOnyxV, source, RADAR_DATA_1DFFT, dspOut, REGISTER_A32_D32,
                      REGISTER_A32_D32, txChannelBits, 3, 4, 39, 50});
  p->CHIPCONFIGINFO.IIRCoef = 3;
  SetAnglePair(&p->OBJECTDETECT.HorzAngleInfo[0], 0, 4, 1, 2.47);
  SetAnglePair(&p->OBJECTDETECT.VertAngleInfo[0], 0, 1, 0, 2.4);
  // The argument is const, so the mask-dependent counts go into a copy. Whatever chirps and rows1
  // the caller gave are replaced.
  WaveSetup w = wave;
  // The cast is needed because std::popcount accepts unsigned types only. Mask 3 has two bits set,
  // giving 64 chirps and 64 rows; mask 0 gives 0 of both. calc2 stays at 32, the chirps of one
  // channel.
  w.chirps = w.rows1 = 32 * std::popcount(static_cast<uint32_t>(txChannelBits));
  SetWaves(p, w);
  ForEachWave(p, [](tagRADAR_WAVE_INFO& wi) { wi._1DFFTOutputCutbitCount = 4; });
}

// calc2 sets both the length of the second FFT and its output rows, which keeps the two equal: the
// Raw and FFT profiles pass 8, the Tourmaline profile 32. All three use 128 chirps.
void QuartzA(tagRADARPARAMETER* p, double fStart, double fStop, int chipCount, int dataType, int calc2) {
  VRX_Interface_RadarParameter_Init(p);
  SetChipAllSlots(p, {RADAR_CHIP_QUARTZ_A, chipCount, kAddr3A, RADAR_SOURCE_SERIAL, dataType,
                      RADAR_DSP_OUTPUT_DSP_SPI, REGISTER_A32_D32, REGISTER_A32_D32, 1, 15, 12, 41, 30});
  p->PROTOCOL.SetDriverType = 0;
  SetWaves(p, {fStart, fStop, 20, 22, 15, 943, 1000, 1000, 128, 1030, 4, 256, 256, 128, 128, calc2, 128, calc2, 0,
               0});
}

// Chooses where chip 0 gets 12 instead of the default power: on its channel 1 when there is more
// than one chip, or on all its channels when there are exactly two. With one chip neither choice
// changes anything.
enum class QuartzPower { SecondChannelOfChipZero, AllOfChipZeroForTwoChips };

// Quartz B and C boards set only the chips in use: TX channels 0 and 1,
// RX channels 0 to 3, and with more than one chip chip 0 transmits on
// channel 0 only.
void QuartzBC(tagRADARPARAMETER* p, int chipType, int chipCount, int source, int dataType, int dspOut,
              QuartzPower power, double lvdsClock) {
  // Clamped here as well as in SetChipCommon because the count also picks the address table and
  // bounds the loop. A count of 0 becomes 1 and takes kAddrQuartzOne.
  chipCount = ChipCountWithin(chipCount);
  const double pout = DefaultPOut(chipType), gain = DefaultGain(chipType);
  // SetChipCommon ignores the last five entries, so these zeros never reach the record; the loop
  // below supplies the real masks, power and gain.
  SetChipCommon(p, {chipType, chipCount, chipCount == 1 ? kAddrQuartzOne : kAddrQuartzMore, source, dataType, dspOut,
                    REGISTER_A32_D32, REGISTER_A32_D32, 0, 0, 0, 0, kKeepReal});
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  for (int chip = 0; chip < chipCount; ++chip) {
    SetChipSlot(p, chip, 3, 15, pout, gain, 50);
    c.LVDSClockMHz[chip] = lvdsClock;
  }
  // This and the two power changes must follow the loop, which gives each chip in use mask 3 and
  // the default power and would overwrite them.
  if (chipCount > 1) c.TxChannelBit[0] = 1;
  if (power == QuartzPower::SecondChannelOfChipZero && chipCount > 1) c.TxPOutdBm[0][1] = 12;
  if (power == QuartzPower::AllOfChipZeroForTwoChips && chipCount == 2)
    std::fill(std::begin(c.TxPOutdBm[0]), std::end(c.TxPOutdBm[0]), 12.0);
  p->PROTOCOL.SetDriverType = 0;
  c.IIRCoef = 3;
  c.MCUDataWrapper = 1;
}

// Sets the first two horizontal pairs and leaves the others alone. Both pairs lie four channel
// numbers apart, 2 to 6 and 3 to 7. The Quartz C profile does not call this.
void QuartzBAngles(tagRADARPARAMETER* p) {
  p->OBJECTDETECT.AngleCalcType = 2;
  SetAnglePair(&p->OBJECTDETECT.HorzAngleInfo[0], 2, 6, 0, 5.77);
  SetAnglePair(&p->OBJECTDETECT.HorzAngleInfo[1], 3, 7, 0, 5.77);
}

// One chip has TX mask 3, two channels, so 64 is 32 chirps for each. Two chips have masks 1 and 3,
// three channels in all, so 96 is again 32 for each, the length of the second FFT in the calling
// profiles.
int QuartzChirps(int chipCount) { return chipCount == 1 ? 64 : 96; }

}  // namespace

void VRX_Interface_RadarParameter_SetDefaultProfile_KTA2207(tagRADARPARAMETER* p, double fStartMHz, double fStopMHz) {
  if (!p) return;
  GarnetDSerial(p, RADAR_DATA_1DFFT, 1, 5, 29.52, kKeepReal, kGarnetDStandardWave(fStartMHz, fStopMHz));
  // Written before the update so that the update runs on the finished record.
  p->CHIPCONFIGINFO.MCUDSRate = 16;
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p);
}

void VRX_Interface_RadarParameter_SetDefaultProfile_ZORA_PT03(tagRADARPARAMETER* p) {
  if (!p) return;
  // Fixed band of 215 MHz, from 24025 to 24240. The 70000 is FrameNOPTimeUS, that is 70 ms.
  GarnetDSerial(p, RADAR_DATA_2DFFT_PEAK, 1, 5, 29.52, kKeepReal,
                {24025, 24240, 20, 220, 60, 40, 20, 70000, 32, 100, 2, 256, 256, 32, 32, 32, 32, 32});
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p);
}

void VRX_Interface_RadarParameter_SetDefaultProfile_ZORA_414Max(tagRADARPARAMETER* p) {
  if (!p) return;
  // The chirp count, rows1, calc2 and rows2 are all 64 here; changing the number of chirps means
  // changing the others with it.
  GarnetDSerial(p, RADAR_DATA_1DFFT, 1, 5, 29.52, kKeepReal,
                {24025, 24240, 20, 220, 60, 60, 20, 77000, 64, 100, 2, 256, 256, 8, 64, 64, 16, 64});
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p);
}

void VRX_Interface_RadarParameter_SetDefaultProfile_KWSoc(tagRADARPARAMETER* p, double fStartMHz, double fStopMHz) {
  if (!p) return;
  VRX_Interface_RadarParameter_Init(p);
  // Not built on GarnetDSerial, since that helper fixes the serial source and the SPI output, and
  // this board uses the USB adapter and UART output.
  SetChipAllSlots(p, {RADAR_CHIP_GARNET_D, 1, nullptr, RADAR_SOURCE_USB_ADAPTER, RADAR_DATA_1DFFT,
                      RADAR_DSP_OUTPUT_DSP_UART, REGISTER_A8_D16, kKeep, 1, 1, 5, 29.52, kKeepReal});
  for (int chip = 0; chip < RADAR_MAX_CHIP_COUNT; ++chip) p->CHIPCONFIGINFO.UARTBaudrate[chip] = 500000;
  SetWaves(p, {fStartMHz, fStopMHz, 20, 420, 150, 4000, 20, 76, 16, 100, 4, 256, 256, 32, 16, 16, 16, 16});
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p);
}

void VRX_Interface_RadarParameter_SetDefaultProfile_ZORP308T(tagRADARPARAMETER* p) {
  if (!p) return;
  // cols1 is 13: the number of columns output from the 256-point first FFT, not an FFT length.
  GarnetDSerial(p, RADAR_DATA_1DFFT, 3, 5, 29.52, 10,
                {24005, 24245, 20, 240, 60, 450, 100, 75000, 32, 100, 2, 256, 256, 13, 32, 32, 32, 32});
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p);
}

void VRX_Interface_RadarParameter_SetDefaultProfile_JNRT68(tagRADARPARAMETER* p) {
  if (!p) return;
  // Apart from its fixed band, this matches kGarnetDStandardWave except for the sample offset, 100
  // instead of 60. It is a separate list, so changes to that wave do not reach it.
  GarnetDSerial(p, RADAR_DATA_1DFFT, 3, 5, 29.52, kSPI50Over3,
                {24015, 24245, 20, 420, 150, 407, 20, 76, 32, 100, 4, 256, 256, 64, 32, 32, 32, 32});
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p);
}

void VRX_Interface_RadarParameter_SetDefaultProfile_PLW0412(tagRADARPARAMETER* p, double fStartMHz, double fStopMHz) {
  if (!p) return;
  // Power 3.5 and gain 27.43 are lower than the 5 and 29.52 that the other GarnetDSerial callers
  // pass.
  GarnetDSerial(p, RADAR_DATA_1DFFT, 3, 3.5, 27.43, kKeepReal, kGarnetDStandardWave(fStartMHz, fStopMHz));
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p);
}

void VRX_Interface_RadarParameter_SetDefaultProfile_GarnetD_ZMR(tagRADARPARAMETER* p) {
  if (!p) return;
  VRX_Interface_RadarParameter_Init(p);
  // Two chips, so GarnetDSerial, which fixes the count at one, cannot be used.
  SetChipAllSlots(p, {RADAR_CHIP_GARNET_D, 2, nullptr, RADAR_SOURCE_SERIAL, RADAR_DATA_1DFFT,
                      RADAR_DSP_OUTPUT_DSP_SPI, REGISTER_A8_D16, kKeep, 1, 3, 5, 29.52, kSPI50Over3});
  SetWaves(p, {24000, 24250, 20, 420, 140, 200, 400, 45, 128, 70, 4, 256, 256, 8, 128, 128, 8, 128});
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p);
}

void VRX_Interface_RadarParameter_SetDefaultProfile_GarnetD_TALON(tagRADARPARAMETER* p, double fStartMHz,
                                                                   double fStopMHz, int chipCount) {
  if (!p) return;
  VRX_Interface_RadarParameter_Init(p);
  SetChipAllSlots(p, {RADAR_CHIP_GARNET_D, chipCount, nullptr, RADAR_SOURCE_TALON2, RADAR_DATA_IO_RAW,
                      RADAR_DSP_OUTPUT_ADC_IO, REGISTER_A8_D16, REGISTER_A16_D16, 1, 3, 5, 29.52, kKeepReal});
  // Swaps the first two receive entries, 0 to 1 and 1 to 0, and maps 2 and 3 to themselves. For
  // any count other than 2 the remap fields stay as Init left them.
  if (chipCount == 2) {
    tagRADAR_CALIBRATION_INFO& cal = p->CALIBRATIONINFO;
    cal.RxNeedRemap = 1;
    const int remap[4] = {1, 0, 2, 3};
    std::copy(std::begin(remap), std::end(remap), cal.RemapRxIndex);
  }
  SetWaves(p, kGarnetDStandardWave(fStartMHz, fStopMHz));
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p);
}

void VRX_Interface_RadarParameter_SetDefaultProfile_GarnetD_ANVIL(tagRADARPARAMETER* p, double fStartMHz,
                                                                   double fStopMHz, int chipCount) {
  if (!p) return;
  VRX_Interface_RadarParameter_Init(p);
  SetChipAllSlots(p, {RADAR_CHIP_GARNET_D, chipCount, nullptr, RADAR_SOURCE_SERIAL, RADAR_DATA_1DFFT,
                      RADAR_DSP_OUTPUT_DSP_SPI, REGISTER_A8_D16, kKeep, 1, 3, 5, 29.52, kKeepReal});
  p->CHIPCONFIGINFO.EnableHWAdcReset = 1;
  p->CHIPCONFIGINFO.MCUDSRate = 1;
  SetAllSpacings(p, 2.5);
  // Compared with kGarnetDStandardWave, the stop time is 377 instead of 407 and the frame lead
  // time 980 instead of 20; the other values are the same.
  SetWaves(p, {fStartMHz, fStopMHz, 20, 420, 150, 377, 980, 76, 32, 60, 4, 256, 256, 64, 32, 32, 32, 32});
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p);
}

void VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_TALON(tagRADARPARAMETER* p, eRADAR_CHIP_TYPE chipType,
                                                                   eRADAR_PACKAGE_TYPE packageType, double fStartMHz,
                                                                   double fStopMHz, int chipCount) {
  if (!p) return;
  GarnetE(p, chipType, packageType, fStartMHz, fStopMHz, chipCount, RADAR_SOURCE_TALON2, RADAR_DATA_IO_RAW,
          RADAR_DSP_OUTPUT_ADC_IO, 25, 1);
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p);
}

void VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_ANVIL(tagRADARPARAMETER* p, eRADAR_CHIP_TYPE chipType,
                                                                   eRADAR_PACKAGE_TYPE packageType, double fStartMHz,
                                                                   double fStopMHz, int chipCount) {
  if (!p) return;
  // The IIR setting is 1 below two chips and 0 from two up. A count of 0 gives 1, in line with
  // SetChipCommon, which stores it as one chip.
  GarnetE(p, chipType, packageType, fStartMHz, fStopMHz, chipCount, RADAR_SOURCE_SERIAL, RADAR_DATA_1DFFT,
          RADAR_DSP_OUTPUT_DSP_SPI, 25, chipCount < 2 ? 1 : 0);
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p);
}

void VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_JNRT68(tagRADARPARAMETER* p, eRADAR_CHIP_TYPE chipType,
                                                                    eRADAR_PACKAGE_TYPE packageType, double fStartMHz,
                                                                    double fStopMHz) {
  if (!p) return;
  GarnetE(p, chipType, packageType, fStartMHz, fStopMHz, 1, RADAR_SOURCE_SERIAL, RADAR_DATA_1DFFT,
          RADAR_DSP_OUTPUT_DSP_SPI, kSPI50Over3, 1);
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p);
}

void VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_HXD482C(tagRADARPARAMETER* p, double fStartMHz,
                                                                     double fStopMHz) {
  if (!p) return;
  VRX_Interface_RadarParameter_Init(p);
  // Not built on GarnetE: power 9 and gain 22.5 are fixed instead of looked up, one receive
  // channel is enabled, and the IIR and auto-bootup settings below are 0.
  SetChipAllSlots(p, {RADAR_CHIP_GARNET_EH, 1, nullptr, RADAR_SOURCE_SERIAL, RADAR_DATA_1DFFT,
                      RADAR_DSP_OUTPUT_DSP_SPI, REGISTER_A8_D16, kKeep, 1, 1, 9, 22.5, 25});
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.PackageType = RADAR_PACKAGE_AIP;
  p->PERIPHERALDEVICE.Baudrate = 921600;
  c.IIREnable = 0;
  c.AdcOvfDetectEnable = 1;
  c.NewDataFormat = 1;
  c.RegisterAutoBootup = 0;
  c.MCUDSRate = 16;
  // rows2 is 32 while the second FFT has 64 points, so half as many rows are output as it
  // calculates.
  SetWaves(p, {fStartMHz, fStopMHz, 20, 210, 55, 115, 800, 20000, 64, 60, 2, 256, 256, 12, 64, 64, 12, 32});
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p);
}

void VRX_Interface_RadarParameter_SetDefaultProfile_ONYXIV_TALON_Raw(tagRADARPARAMETER* p, double fStartMHz,
                                                                      double fStopMHz) {
  if (!p) return;
  // 256 columns equal the length of the first FFT; the HASFFT profile asks for 64, a quarter of
  // it.
  OnyxIV(p, fStartMHz, fStopMHz, RADAR_SOURCE_TALON2, RADAR_DATA_IO_RAW, 256);
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p);
}

void VRX_Interface_RadarParameter_SetDefaultProfile_ONYXIV_HASFFT(tagRADARPARAMETER* p, double fStartMHz,
                                                                   double fStopMHz) {
  if (!p) return;
  OnyxIV(p, fStartMHz, fStopMHz, RADAR_SOURCE_SERIAL, RADAR_DATA_HAS_FFT, 64);
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p);
}

void VRX_Interface_RadarParameter_SetDefaultProfile_ONYXV_TALON(tagRADARPARAMETER* p, double fStartMHz,
                                                                 double fStopMHz, int txChannelBits) {
  if (!p) return;
  // The zeros for chirps and rows1 are placeholders that OnyxV fills from the TX mask.
  OnyxV(p, txChannelBits, RADAR_SOURCE_TALON4, RADAR_DSP_OUTPUT_DSP_SPI,
        {fStartMHz, fStopMHz, 20, 220, 150, 570, 1000, 1000, 0, 600, 8, 256, 256, 64, 0, 32, 64, 32, 1, 1});
  p->CHIPCONFIGINFO.MCUDataWrapper = 1;
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p);
}

void VRX_Interface_RadarParameter_SetDefaultProfile_ONYXV_ANVIL(tagRADARPARAMETER* p, double fStartMHz,
                                                                 double fStopMHz, int txChannelBits) {
  if (!p) return;
  OnyxV(p, txChannelBits, RADAR_SOURCE_SERIAL, RADAR_DSP_OUTPUT_DSP_SPI,
        {fStartMHz, fStopMHz, 20, 220, 150, 570, 1000, 1000, 0, 600, 8, 256, 256, 64, 0, 32, 64, 32, 1, 1});
  p->CHIPCONFIGINFO.MCUDataWrapper = 1;
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p);
}

void VRX_Interface_RadarParameter_SetDefaultProfile_ONYXV_DaughterBoard(tagRADARPARAMETER* p, double fStartMHz,
                                                                         double fStopMHz, int txChannelBits,
                                                                         int baudRate) {
  if (!p) return;
  OnyxV(p, txChannelBits, RADAR_SOURCE_SERIAL, RADAR_DSP_OUTPUT_DSP_UART,
        {fStartMHz, fStopMHz, 20, 22, 158, 3600, 1000, 1000, 0, 250, 1, 256, 256, 32, 0, 32, 32, 32, 1, 1});
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.ConfigInterface = RADAR_CONFIG_UART;
  // The same rate goes to each chip's UART and to the peripheral device below, so the two settings
  // agree. It is stored as given, with no range check.
  for (int chip = 0; chip < RADAR_MAX_CHIP_COUNT; ++chip) c.UARTBaudrate[chip] = baudRate;
  p->PERIPHERALDEVICE.Baudrate = baudRate;
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p);
}

void VRX_Interface_RadarParameter_SetDefaultProfile_QuartzA_Raw(tagRADARPARAMETER* p, double fStartMHz,
                                                                 double fStopMHz, int chipCount) {
  if (!p) return;
  QuartzA(p, fStartMHz, fStopMHz, chipCount, RADAR_DATA_HAS_RAW, 8);
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p);
}

void VRX_Interface_RadarParameter_SetDefaultProfile_QuartzA_FFT(tagRADARPARAMETER* p, double fStartMHz,
                                                                 double fStopMHz, int chipCount) {
  if (!p) return;
  QuartzA(p, fStartMHz, fStopMHz, chipCount, RADAR_DATA_HAS_FFT, 8);
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p);
}

void VRX_Interface_RadarParameter_SetDefaultProfile_QuartzA_Tourmaline(tagRADARPARAMETER* p, double fStartMHz,
                                                                        double fStopMHz, int chipCount,
                                                                        int frontEndCount) {
  if (!p) return;
  QuartzA(p, fStartMHz, fStopMHz, chipCount, RADAR_DATA_HAS_RAW, 32);
  tagTOURMALINE_CONFIG_INFO& tm = p->TOURMALINE_CONFIG_INFO;
  // Bounds the loop over TourmalineInfo; a negative count becomes 0. UseTourmaline is set to 1
  // even then, with no entry filled.
  frontEndCount = std::clamp(frontEndCount, 0, RADAR_MAX_TOURMALINE_COUNT);
  tm.UseTourmaline = 1;
  tm.TourmalineCount = frontEndCount;
  for (int n = 0; n < frontEndCount; ++n) {
    tagTOURMALINE_CHIP_INFO& fe = tm.TourmalineInfo[n];
    fe.TxRotation = 1;
    for (int ch = 0; ch < TOURMALINE_CHANNEL_COUNT; ++ch) {
      fe.ChannelEnable[ch] = 1;
      fe.TxGain[ch] = 21.0;
      fe.Phase[ch] = 0.0;
    }
    // Takes the enable, gain and phase arrays, so the channel loop has to fill them first. It is
    // given the clamped count and this entry's index.
    TourmalineTable_GetRegisterInfo(frontEndCount, n, 1, fe.ChannelEnable, fe.TxGain, fe.Phase, fe.ChannelRegister,
                                    fe.GlobalRegister);
    fe.PhaseShiftEnable = 0;
    fe.PhaseShift.DeleteAll();
  }
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p);
}

void VRX_Interface_RadarParameter_SetDefaultProfile_QuartzB_ANVIL_SPI(tagRADARPARAMETER* p, double fStartMHz,
                                                                       double fStopMHz, int chipCount) {
  if (!p) return;
  VRX_Interface_RadarParameter_Init(p);
  QuartzBC(p, RADAR_CHIP_QUARTZ_B, chipCount, RADAR_SOURCE_SERIAL, RADAR_DATA_1DFFT, RADAR_DSP_OUTPUT_DSP_SPI,
           QuartzPower::SecondChannelOfChipZero, 600);
  QuartzBAngles(p);
  int chirps = QuartzChirps(chipCount);
  SetWaves(p, {fStartMHz, fStopMHz, 20, 23, 17, 540, 1000, 10000, chirps, 1060, 4, 256, 256, 64, chirps, 32, 64, 32,
               1, 1});
  // These fields have no entry in WaveSetup. This is the one Quartz profile here that also chooses
  // the window types.
  ForEachWave(p, [](tagRADAR_WAVE_INFO& w) {
    w._1DFFTOutputCutbitCount = 4;
    w._1DFFTWindowType = RADAR_WINDOW_BLACKMAN;
    w._2DFFTWindowType = RADAR_WINDOW_HAMMING;
  });
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p);
}

void VRX_Interface_RadarParameter_SetDefaultProfile_QuartzB_TALON_SPI(tagRADARPARAMETER* p, double fStartMHz,
                                                                       double fStopMHz, int chipCount) {
  if (!p) return;
  VRX_Interface_RadarParameter_Init(p);
  QuartzBC(p, RADAR_CHIP_QUARTZ_B, chipCount, RADAR_SOURCE_TALON4, RADAR_DATA_1DFFT, RADAR_DSP_OUTPUT_DSP_SPI,
           QuartzPower::SecondChannelOfChipZero, 600);
  QuartzBAngles(p);
  int chirps = QuartzChirps(chipCount);
  SetWaves(p, {fStartMHz, fStopMHz, 20, 50, 10, 800, 1000, 1000, chirps, 1200, 8, 256, 256, 128, chirps, 32, 64, 32,
               1, 1});
  ForEachWave(p, [](tagRADAR_WAVE_INFO& w) { w._1DFFTOutputCutbitCount = 4; });
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p);
}

void VRX_Interface_RadarParameter_SetDefaultProfile_QuartzB_TALON_LVDS(tagRADARPARAMETER* p, double fStartMHz,
                                                                        double fStopMHz, int chipCount) {
  if (!p) return;
  VRX_Interface_RadarParameter_Init(p);
  // The LVDS clock is 600 for one chip and 200 otherwise, while the SPI profiles pass 600 for any
  // count.
  QuartzBC(p, RADAR_CHIP_QUARTZ_B, chipCount, RADAR_SOURCE_TALON4, RADAR_DATA_DS_RAW, RADAR_DSP_OUTPUT_ADC_LVDS,
           QuartzPower::AllOfChipZeroForTwoChips, chipCount == 1 ? 600 : 200);
  QuartzBAngles(p);
  int chirps = QuartzChirps(chipCount);
  // Samples and first FFT are 1024 long, against 256 in the other Quartz B profiles, and 256
  // columns are output.
  SetWaves(p, {fStartMHz, fStopMHz, 20, 86, 10, 250, 1000, 1000, chirps, 1100, 4, 1024, 1024, 256, chirps, 32, 64,
               32, 1, 1});
  ForEachWave(p, [](tagRADAR_WAVE_INFO& w) { w._1DFFTOutputCutbitCount = 4; });
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p);
}

void VRX_Interface_RadarParameter_SetDefaultProfile_QuartzC_TALON_Test(tagRADARPARAMETER* p, double fStartMHz,
                                                                        double fStopMHz, int chipCount) {
  if (!p) return;
  VRX_Interface_RadarParameter_Init(p);
  QuartzBC(p, RADAR_CHIP_QUARTZ_C, chipCount, RADAR_SOURCE_TALON4, RADAR_DATA_1DFFT, RADAR_DSP_OUTPUT_DSP_SPI,
           QuartzPower::SecondChannelOfChipZero, 600);
  int chirps = QuartzChirps(chipCount);
  SetWaves(p, {fStartMHz, fStopMHz, 20, 50, 10, 800, 1000, 1000, chirps, 1200, 8, 256, 256, 128, chirps, 32, 64, 32,
               1, 1});
  ForEachWave(p, [](tagRADAR_WAVE_INFO& w) {
    w._1DFFTOutputCutbitCount = 4;
    // Covers all chips and channels, not just those in use. These are the power values of the wave
    // records, separate from the ones QuartzBC wrote to CHIPCONFIGINFO.
    for (int chip = 0; chip < RADAR_MAX_CHIP_COUNT; ++chip)
      for (int ch = 0; ch < RADAR_MAX_CHANNEL_COUNT; ++ch) {
        w.TxAntiPhase[chip][ch] = 0;
        w.TxPOutdBm[chip][ch] = 9;
      }
  });
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p);
}

void VRX_Interface_RadarParameter_SetDefaultProfile_Peridot_TALON_Raw(tagRADARPARAMETER* p, double fStartMHz,
                                                                       double fStopMHz) {
  if (!p) return;
  VRX_Interface_RadarParameter_Init(p);
  // Power 0 and gain 0 are written as real values; only the SPI clock is left as it was.
  SetChipAllSlots(p, {RADAR_CHIP_PERIDOT, 1, kAddr3A, RADAR_SOURCE_TALON2, RADAR_DATA_IO_RAW, RADAR_DSP_OUTPUT_ADC_IO,
                      REGISTER_A32_D32, REGISTER_A32_D32, 1, 1, 0, 0, kKeepReal});
  // Replaces the whole PROTOCOL struct by position, so reordering its members would change what
  // each number sets. The Onyx IV and Quartz profiles change SetDriverType alone.
  p->PROTOCOL = {2, 0, 0, 0, 1, 1, 0};
  p->CHIPCONFIGINFO.BistData = 1;
  // A single chirp, so rows1, calc2 and rows2 are 1 as well. The raw sample size is 2048 while the
  // first FFT has 256 points, and SamplesPerChirp below gets the same 2048.
  SetWaves(p, {fStartMHz, fStopMHz, 20, 420, 150, 407, 1000, 1000, 1, 1000, 80, 2048, 256, 256, 1, 1, 32, 1});
  // No closing recomputation: the frame time keeps its default.
  ForEachWave(p, [](tagRADAR_WAVE_INFO& w) { w.SamplesPerChirp = 2048; });
}
