// Defaults, normaliser and deep copy of the radar parameter record.
#include "procyra/parameter/RadarGainTable.h"
#include "procyra/parameter/RadarParameter.h"
#include "procyra/parameter/TourmalineTable.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

// Fills a radar parameter record with defaults, brings dependent values back into agreement, and
// copies one record into another. Init writes fixed values group by group and then runs Normalize,
// which derives the angle coefficients the helpers leave unset. OnRadarParamChanged runs the same
// Normalize after edits, whereas Copy takes the source as it stands. Normalize depends on its own
// order: the divisors, the IIR switch and the wave count are settled before the per-wave loop
// reads them.
const int g_GarnetD_Default_2DFFTPeakThreshold_Value[RADAR_2DFFT_PEAK_THRESHOLD_COUNT] = {
    0, 0, 0, 12000, 10992, 10000, 8992, 8000, 6992, 6000, 6000, 6000, 6000, 6000, 6000, 6000};

namespace {

// 1 / (2 pi), used by Normalize for lambda / (2 pi * Spacing), the factor that turns a phase
// difference in radians into the sine of an angle.
constexpr double kInvTwoPi = 0.15915494309189535;

// Leaves Coefficient unset, since it depends on the carrier and AngleCalcType; Normalize must run
// before it is read. Spacing is in millimetres, like the wavelength used there.
void InitAnglePair(tagRADAR_ANGLE_PAIR_INFO* pair, int channelA, int channelB) {
  pair->ChannelA = channelA;
  pair->ChannelB = channelB;
  pair->PhaseInvert = 0;
  pair->Spacing = 6.25;
}

// The sizes already satisfy Normalize: RawSampleSize equals the 256-point range FFT,
// SamplesPerChirp equals the 64 output columns, and the 32-point Doppler FFT fits 32 rows with one
// channel and one wave.
void InitWave(tagRADAR_WAVE_INFO* w) {
  w->IdleFreq = 23.5e9;
  w->TopFreq = 27.5e9;
  for (int c = 0; c < RADAR_MAX_CHIP_COUNT; ++c)
    for (int ch = 0; ch < RADAR_MAX_CHANNEL_COUNT; ++ch) {
      w->TxAntiPhase[c][ch] = 0;
      w->TxPOutdBm[c][ch] = 5.0;
    }
  w->ChirpStartTimeUS = 20.0;
  w->ChirpUpTimeUS = 420.0;
  w->ChirpDownTimeUS = 150.0;
  w->ChirpStopTimeUS = 407.0;
  w->FramePreTimeUS = 20.0;
  w->FrameNOPTimeUS = 76.0;
  w->Frame2PDTimeUS = 22.0;
  w->FrameTimeUS = 32000.0;
  w->ChirpsPerFrame = 32;
  w->SamplesPerChirp = 64;
  w->RawSampleOffset = 60;
  w->RawSampleRate = 4;
  w->RawSampleSize = 256;
  w->_1DFFTScaleEnable = 1;
  w->_1DFFTWindowType = RADAR_WINDOW_HAMMING;
  w->_1DFFTOutputCutbitCount = 0;
  w->_1DFFTInputMagnification = 1;
  w->_1DFFTCalcSize = 256;
  w->_1DFFTWinCoefEnable = 0;
  w->_1DFFTWinCoefStart = 0;
  w->_1DFFTWinCoefSize = 128;
  w->_1DFFTOutputStartCol = 0;
  w->_1DFFTOutputCols = 64;
  w->_1DFFTOutputStartRow = 0;
  w->_1DFFTOutputRows = 32;
  w->_2DFFTScaleEnable = 1;
  w->_2DFFTWindowType = RADAR_WINDOW_HAMMING;
  w->_2DFFTCalcSize = 32;
  w->_2DFFTOutputStartCol = 0;
  w->_2DFFTOutputCols = 32;
  w->_2DFFTOutputStartRow = 0;
  w->_2DFFTOutputRows = 32;
  w->ChirpUpDownStepWidth = 1;
}

void InitChipConfig(tagRADAR_CHIP_CONFIG_INFO* c) {
  c->ChipType = RADAR_CHIP_GARNET_D;
  c->PackageType = RADAR_PACKAGE_NORMAL;
  c->ChipCount = 1;
  c->ChipAddrSupport = 1;
  const uint8_t addr[RADAR_MAX_CHIP_COUNT] = {0x20, 0x22, 0x21, 0x23};
  std::memcpy(c->ChipAddr, addr, sizeof(addr));
  c->SourceType = RADAR_SOURCE_SERIAL;
  c->DriverType = RADAR_DRIVER_TRANSFER;
  c->WaveType = RADAR_WAVE_SAW_CW;
  c->DataType = RADAR_DATA_1DFFT;
  c->DspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
  c->ConfigInterface = RADAR_CONFIG_IIC;
  c->BistData = 0;
  c->LowPowerLevel = 1;
  c->EnableHWAdcReset = 0;
  c->MCUDSRate = 1;
  c->MCUDataWrapper = 0;
  c->RegisterBitType = REGISTER_A8_D16;
  c->FpgaRegisterBitType = REGISTER_A16_D16;
  c->StartDelayTimeMS = 0;
  c->NewDataFormat = 0;
  c->RegisterAutoBootup = 0;

  // Looked up from the chip and package types, so both must be assigned before this line.
  double rxGain = GetDefaultRxGainGaindB(RadarChipType(c->ChipType), RadarPackageType(c->PackageType));
  // Fills every chip slot although ChipCount is 1, so raising the count later finds defaults
  // there.
  for (int chip = 0; chip < RADAR_MAX_CHIP_COUNT; ++chip) {
    c->TxChannelBit[chip] = 1;
    c->RxChannelBit[chip] = 3;
    for (int ch = 0; ch < RADAR_MAX_CHANNEL_COUNT; ++ch) {
      c->TxPOutdBm[chip][ch] = 5.0;
      c->RxGaindB[chip][ch] = rxGain;
    }
    c->DMAThreshold[chip] = -1;
    c->SPISlaveMode[chip] = 0;
    c->SPIClockMHz[chip] = 50.0 / 3.0;
    c->SPIChannels[chip] = 2;
    c->LVDSClockMHz[chip] = 600.0;
    c->LVDSChannels[chip] = 4;
    c->UARTBaudrate[chip] = 115200;
  }

  c->IIREnable = 0;
  c->IIRCoef = 5;
  c->HPFType = RADAR_HPF_300K;
  c->AdcOvfDetectEnable = 0;
  c->AdcOvfDetectThreshold = 4;
  c->CFarCoef1Index = 3;
  c->CFarCoef2Index = 5;
  c->CFarCoef1Value = 8;
  c->CFarCoef2Value = 6;
  c->CFarCoef3Value = 4;
  c->FrameHeaderAutoReset = 1;
  c->ChirpHeaderAutoReset = 0;
  c->_2DFFTPeakDetectGateMin = 3;
  c->_2DFFTPeakDetectGateMax = 30;
  c->_2DFFTPeakDetectVelocityMin = 8;
  c->_2DFFTPeakDetectVelocityMax = 23;
  c->_2DFFTPeakActiveFrameCount = 2;
  c->_2DFFTPeakInactiveFrameCount = 16;
  // The byte count comes from the destination, so table and member must keep the same element type
  // and length.
  std::memcpy(c->_2DFFTPeakThreshold, g_GarnetD_Default_2DFFTPeakThreshold_Value,
              sizeof(c->_2DFFTPeakThreshold));
}

void InitTourmaline(tagTOURMALINE_CONFIG_INFO* t) {
  t->UseTourmaline = 0;
  t->TourmalineCount = 1;
  for (int i = 0; i < RADAR_MAX_TOURMALINE_COUNT; ++i) {
    tagTOURMALINE_CHIP_INFO& fe = t->TourmalineInfo[i];
    fe.TxRotation = 0;
    for (int ch = 0; ch < TOURMALINE_CHANNEL_COUNT; ++ch) {
      fe.ChannelEnable[ch] = 1;
      fe.TxGain[ch] = 0.0;
      fe.Phase[ch] = 0.0;
    }
    // The register images are computed from the arrays just filled, so this call has to follow the
    // channel loop.
    TourmalineTable_GetRegisterInfo(t->TourmalineCount, i, 0, fe.ChannelEnable, fe.TxGain, fe.Phase,
                                    fe.ChannelRegister, fe.GlobalRegister);
    fe.PhaseShiftEnable = 0;
    fe.PhaseShift.DeleteAll();
  }
}

bool IsOneOf(int value, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), value) != set.end(); }

// Clamps v to at most upper, and to 0 when negative.
int32_t ColumnWithin(int32_t v, int64_t upper) {
  // Example: start 250 with upper 256 - 64 = 192 gives 192. If the columns are wider than the FFT,
  // upper is negative and the last line returns 0.
  if (v < 0) return 0;
  int64_t r = std::min<int64_t>(v, upper);
  return r < 0 ? 0 : static_cast<int32_t>(r);
}

}  // namespace

// Corrects the record in place and reports nothing: out-of-range values are replaced silently.
// ChipCount and TourmalineCount are left as given.
void tagRADARPARAMETER::Normalize() {
  tagRADAR_CHIP_CONFIG_INFO& chip = CHIPCONFIGINFO;
  tagRADAR_MULTI_WAVE_INFO& mw = MULTI_WAVE_INFO;

  // Raised before n is formed, because n divides the row count below and must not be 0.
  if (chip.MCUDSRate < 1) chip.MCUDSRate = 1;
  // Computed in 64 bits: 8 channels at a rate of 1 << 30 give 1 << 33, past the range of a 32-bit
  // int.
  const int64_t n = int64_t{std::max(RadarParameter_GetTxChannelCount(this), 1)} * chip.MCUDSRate;
  if (BGREMOVE.BGAccAvgCount < 16) BGREMOVE.BGAccAvgCount = 16;

  const int rxPerChip = RadarParameter_GetChipTypeRxChannels(chip.ChipType);
  // Sets the low rxPerChip bits: 3 receivers give 0x7, so a setting of 0xFF becomes 0x7.
  const int32_t rxMask = static_cast<int32_t>((1u << rxPerChip) - 1u);
  for (int c = 0; c < RADAR_MAX_CHIP_COUNT; ++c) chip.RxChannelBit[c] &= rxMask;

  // Decided before the wave loop, which shortens the range FFT only while the switch is still on.
  if (chip.ChipType == RADAR_CHIP_GARNET_D || (chip.IIREnable && chip.ChipCount > 1)) chip.IIREnable = 0;

  // Only four wave records exist: a larger WaveCount is cut to four.
  if (mw.WaveCount > RADAR_MAX_WAVE_COUNT) mw.WaveCount = RADAR_MAX_WAVE_COUNT;
  const int waves = RadarParameter_GetUsedWaveCount(this);
  for (int w = 0; w < waves; ++w) {
    tagRADAR_WAVE_INFO& wave = mw.WaveInfo[w];
    // Replaces the whole column window: 512 points with 128 columns from 10 become 256 points with
    // 256 columns from 0. It runs first because the sample size, column bounds, gates and window
    // checks below use these values.
    if (chip.IIREnable && wave._1DFFTCalcSize > 256) {
      wave._1DFFTOutputStartCol = 0;
      wave._1DFFTOutputCols = 256;
      wave._1DFFTCalcSize = 256;
    }
    if (IsOneOf(chip.DataType,
                {RADAR_DATA_1DFFT, RADAR_DATA_2DFFT, RADAR_DATA_2DFFT_PEAK, RADAR_DATA_HAS_RDM, RADAR_DATA_HAS_FFT}))
      wave.RawSampleSize = wave._1DFFTCalcSize;
    if (chip.ChipType == RADAR_CHIP_ONYX_IV && chip.DataType == RADAR_DATA_HAS_RDM) {
      // The range FFT size bounds both start columns.
      wave._1DFFTOutputStartCol =
          ColumnWithin(wave._1DFFTOutputStartCol, int64_t{wave._1DFFTCalcSize} - wave._1DFFTOutputCols);
      wave._2DFFTOutputStartCol =
          ColumnWithin(wave._2DFFTOutputStartCol, int64_t{wave._1DFFTCalcSize} - wave._2DFFTOutputCols);
    }
    if (chip.DataType == RADAR_DATA_1DFFT || chip.DataType == RADAR_DATA_HAS_FFT)
      wave.SamplesPerChirp = wave._1DFFTOutputCols;

    // A frame has at least one chirp and delivers at least one row, so the
    // Doppler FFT size below never becomes 0.
    if (wave.ChirpsPerFrame < 1) wave.ChirpsPerFrame = 1;
    if (wave._1DFFTOutputRows < 1) wave._1DFFTOutputRows = 1;
    // Integer division shares the rows out: 32 rows with n = 1 and 2 waves give 16, while 2 rows
    // over 4 waves give 0 and are floored at 1. The limit only lowers the FFT size; a smaller
    // setting is kept.
    int64_t limit = std::max<int64_t>(wave._1DFFTOutputRows / n / mw.WaveCount, 1);
    if (wave._2DFFTCalcSize > limit) wave._2DFFTCalcSize = static_cast<int32_t>(limit);
    if (wave._2DFFTCalcSize < 1) wave._2DFFTCalcSize = 1;

    // One count serves all waves, so the narrowest wave wins: 100 gates with 64, 40 and 64 columns
    // go to 64, 40, 40.
    int32_t& gateCount = OBJECTDETECT.RangeGateCount;
    // Never below 0, also when a file gives negative output columns: the
    // next load would raise it to 0.
    gateCount = std::clamp(gateCount, 0, std::max(wave._1DFFTOutputCols, 0));
    // Uses the count just limited, hence the order: with 40 gates a last gate of 80 becomes 39.
    int32_t& gateMax = OBJECTDETECT.RangeGateMax;
    // Never below 0, also with no gates: a second load must not change it.
    gateMax = std::clamp(gateMax, 0, std::max(gateCount - 1, 0));

    // Equality counts as full length: 256 coefficients for 256 points turn the option off.
    if (wave._1DFFTWinCoefSize >= wave._1DFFTCalcSize) wave._1DFFTWinCoefEnable = 0;
    // Start 156 with 100 coefficients ends exactly at 256 and stays; start 200 would end at 300
    // and goes back to 0.
    if (int64_t{wave._1DFFTWinCoefStart} + wave._1DFFTWinCoefSize > wave._1DFFTCalcSize)
      wave._1DFFTWinCoefStart = 0;
  }

  int select = RadarParameter_GetSelectWaveIndex(this);
  // The index may be -1 besides the wave numbers. The inner max keeps the upper bound at -1 or
  // above, as std::clamp needs its bounds in order.
  select = std::clamp(select, -1, std::max(waves - 1, -1));
  RadarParameter_SetSelectWaveIndex(this, select);

  // Wave 0 sets the carrier for both tables, whichever wave is selected.
  const tagRADAR_WAVE_INFO& w0 = mw.WaveInfo[0];
  // By default (23.5 + 27.5) / 2 = 25.5 GHz, so lambda is 11.76 mm; CW takes the start frequency,
  // 23.5 GHz, giving 12.77 mm.
  double carrier = chip.WaveType != RADAR_WAVE_CW ? (w0.IdleFreq + w0.TopFreq) * 0.5 : w0.IdleFreq;
  double lambda = 3e11 / carrier;  // mm
  for (tagRADAR_ANGLE_PAIR_INFO* table : {OBJECTDETECT.HorzAngleInfo, OBJECTDETECT.VertAngleInfo})
    for (int i = 0; i < RADAR_MAX_ANGLE_PAIR_COUNT; ++i) {
      tagRADAR_ANGLE_PAIR_INFO& pair = table[i];
      // With 6.25 mm spacing and the default carrier, types 0 and 1 give about 0.2996 and type 2,
      // without the 2 pi, about 1.882.
      if (OBJECTDETECT.AngleCalcType == 0 || OBJECTDETECT.AngleCalcType == 1)
        pair.Coefficient = (kInvTwoPi / pair.Spacing) * lambda;
      else if (OBJECTDETECT.AngleCalcType == 2)
        pair.Coefficient = lambda / pair.Spacing;
      else
        pair.Coefficient = 1.0;
    }
}

void VRX_Interface_RadarParameter_Init(tagRADARPARAMETER* p) {
  if (!p) return;
  p->ReplayFlag = 0;
  std::wmemset(p->ConfigPath, 0, RADAR_PATH_LENGTH);

  // Positional values: inserting a member in the struct would shift them.
  p->PROTOCOL = {2, 1, 0, 1, 1, 1, 1};
  p->NETDATA.EnableOutput = 0;
  std::memset(p->NETDATA.ServerAddr, 0, sizeof(p->NETDATA.ServerAddr));
  // strncpy adds no terminator when the source fills the limit; the memset above leaves the last
  // byte zero for that case.
  std::strncpy(p->NETDATA.ServerAddr, RADAR_DEFAULT_SERVER_ADDR, RADAR_SERVER_ADDR_LENGTH - 1);
  p->NETDATA.DataPort = 7;
  p->NETDATA.CmdPort = 9;

  tagRADAR_PERIPHERAL_DEVICE_INFO& pd = p->PERIPHERALDEVICE;
  pd.COMPort = 0;
  pd.Baudrate = 256000;
  pd.ByteSize = 8;
  pd.ParityMode = 0;
  pd.StopBits = 0;
  pd.USBBus = -1;
  pd.USBPort = -1;
  pd.USBVID = 0x0483;
  pd.USBPID = 0x5740;
  pd.QPN_COMPort = 0;
  pd.QPN_BaudRate = 9600;
  pd.QPN_ByteSize = 8;
  pd.QPN_ParityMode = 0;
  pd.QPN_StopBits = 0;

  tagRADAR_DATASAVE_INFO& ds = p->DATASAVE;
  ds.SaveData = ds.SaveChannelData = ds.UseOverrideMode = ds.CompressData = ds.FileNameUseSystemTime = 0;
  ds.DataSizeLimitMB = 500;
  ds.DataCountLimit = 0;
  std::wmemset(ds.DataPath, 0, RADAR_PATH_LENGTH);
  std::wcsncpy(ds.DataPath, RADAR_DEFAULT_DATA_PATH, RADAR_PATH_LENGTH - 1);

  p->BGREMOVE = {0, 64, 0, 5.0, 0, 0.95, 0.9};
  tagRADAR_OBJECT_DETECT_INFO& od = p->OBJECTDETECT;
  od.RangeGateCount = 64;
  od.RangeGateMin = 5;
  od.RangeGateMax = 63;
  for (int i = 0; i < RADAR_MAX_ANGLE_PAIR_COUNT; ++i) {
    // Horizontal pair 0 gets channels 0 and 1; the other pairs of both tables get -1.
    InitAnglePair(&od.HorzAngleInfo[i], i == 0 ? 0 : -1, i == 0 ? 1 : -1);
    InitAnglePair(&od.VertAngleInfo[i], -1, -1);
  }
  od.AngleCalcType = 0;
  od.MultiObjectTrack = 0;
  od.ObjectMinEnergy = 25.0;
  od.ObjectDetectType = RADAR_OBJECT_DETECT_RVA;
  od.MOD_ObjectAreaRadius = 0.5;
  od.MOD_TrackMaxDistance = 0.5;
  od.ZMR_InterpolationRate = 1;
  od.ZMR_MTIFuncType = 0;
  od.ZMR_Threshold = 0.02;
  od.ZMR_DetectFrameRate = 4;
  od.ZMR_DisappearCount = 15;
  od.ZTG_Version = 1;
  od.ZTG_UsbOutputMode = 1;
  od.ZTG_RdmRoiRidxMin = 2;
  od.ZTG_RdmRoiRidxMax = 31;
  od.ZTG_TrackEnergyThd = 15;
  od.ZTG_PhaseCalcRe = 246;
  od.ZTG_PhaseCalcIm = -66;
  od.ZTG_RangeResolution = 125;
  od.ZTG_RoiAngleMax = 960;

  p->GESTURE.MoveWinLen = 12;
  p->GESTURE.UD_SpeedMin = 0.4;
  p->VITALSIGN.Version = RADAR_VITALSIGN_0A;
  p->VITALSIGN.DrawAngleLine = 0;

  tagRADAR_CALIBRATION_INFO& cal = p->CALIBRATIONINFO;
  cal.IsIVCMCalibration = 0;
  std::fill(std::begin(cal.IVCMOffset), std::end(cal.IVCMOffset), 0);
  cal.IsPhaseCalibration = 0;
  std::fill(std::begin(cal.PhaseCalibration_RxBase), std::end(cal.PhaseCalibration_RxBase), 0);
  std::fill(std::begin(cal.PhaseCalibration_Result), std::end(cal.PhaseCalibration_Result), 0.0);
  cal.RxNeedRemap = 0;
  std::fill(std::begin(cal.RemapRxIndex), std::end(cal.RemapRxIndex), -1);

  InitChipConfig(&p->CHIPCONFIGINFO);

  tagRADAR_MULTI_WAVE_INFO& mw = p->MULTI_WAVE_INFO;
  mw.WaveCount = 1;
  RadarParameter_SetSelectWaveIndex(p, -1);
  mw.WaveCombineMode = 0;
  for (auto& row : mw.TxWaveSelect) std::fill(std::begin(row), std::end(row), 0);
  // Covers the records past WaveCount too, so a later increase starts from defaults.
  for (tagRADAR_WAVE_INFO& w : mw.WaveInfo) InitWave(&w);

  InitTourmaline(&p->TOURMALINE_CONFIG_INFO);

  for (int s = 0; s < RADAR_REGISTER_SEGMENT_COUNT; ++s)
    for (int c = 0; c < RADAR_REGISTER_CHIP_MAX; ++c) p->RegisterInfo.GetList(s, c)->DeleteAll();
  p->RegisterInfo.GetFPGAList()->DeleteAll();

  // Must stay last: it reads the groups written above to fill in the angle coefficients.
  p->Normalize();
}

void VRX_Interface_RadarParameter_OnRadarParamChanged(tagRADARPARAMETER* p) {
  if (p) p->Normalize();
}

void VRX_Interface_RadarParameter_Copy(tagRADARPARAMETER* dst, const tagRADARPARAMETER* src) {
  // A self-copy has to stop here, as memcpy does not allow overlapping buffers.
  if (!dst || !src || dst == src) return;
  dst->ReplayFlag = src->ReplayFlag;
  std::wmemcpy(dst->ConfigPath, src->ConfigPath, RADAR_PATH_LENGTH);
  dst->PROTOCOL = src->PROTOCOL;
  dst->NETDATA = src->NETDATA;
  dst->PERIPHERALDEVICE = src->PERIPHERALDEVICE;
  dst->DATASAVE = src->DATASAVE;
  dst->BGREMOVE = src->BGREMOVE;
  dst->OBJECTDETECT = src->OBJECTDETECT;
  dst->GESTURE = src->GESTURE;
  dst->VITALSIGN = src->VITALSIGN;
  dst->CALIBRATIONINFO = src->CALIBRATIONINFO;
  dst->CHIPCONFIGINFO = src->CHIPCONFIGINFO;

  // Member by member: SelectWaveIndex may be written by another thread.
  const tagRADAR_MULTI_WAVE_INFO& smw = src->MULTI_WAVE_INFO;
  tagRADAR_MULTI_WAVE_INFO& dmw = dst->MULTI_WAVE_INFO;
  dmw.WaveCount = smw.WaveCount;
  RadarParameter_SetSelectWaveIndex(dst, RadarParameter_GetSelectWaveIndex(src));
  dmw.WaveCombineMode = smw.WaveCombineMode;
  std::memcpy(dmw.TxWaveSelect, smw.TxWaveSelect, sizeof(dmw.TxWaveSelect));
  // Copies all wave records, whatever WaveCount says, unlike the front ends below.
  for (int w = 0; w < RADAR_MAX_WAVE_COUNT; ++w) dmw.WaveInfo[w] = smw.WaveInfo[w];

  const tagTOURMALINE_CONFIG_INFO& st = src->TOURMALINE_CONFIG_INFO;
  tagTOURMALINE_CONFIG_INFO& dt = dst->TOURMALINE_CONFIG_INFO;
  dt.UseTourmaline = st.UseTourmaline;
  dt.TourmalineCount = st.TourmalineCount;
  // The raw count is copied above, but the loop needs this bounded one to stay inside the array.
  // Destination front ends past it keep their contents.
  const int frontEnds = RadarParameter_GetUsedTourmalineCount(src);
  for (int i = 0; i < frontEnds; ++i) {
    const tagTOURMALINE_CHIP_INFO& s = st.TourmalineInfo[i];
    tagTOURMALINE_CHIP_INFO& d = dt.TourmalineInfo[i];
    d.TxRotation = s.TxRotation;
    std::memcpy(d.ChannelEnable, s.ChannelEnable, sizeof(d.ChannelEnable));
    std::memcpy(d.TxGain, s.TxGain, sizeof(d.TxGain));
    std::memcpy(d.Phase, s.Phase, sizeof(d.Phase));
    std::memcpy(d.ChannelRegister, s.ChannelRegister, sizeof(d.ChannelRegister));
    std::memcpy(d.GlobalRegister, s.GlobalRegister, sizeof(d.GlobalRegister));
    d.PhaseShiftEnable = s.PhaseShiftEnable;
    // The list goes through its own copy call so that both records end up with separate items.
    d.PhaseShift.CopyPtrCtrl(&s.PhaseShift);
  }

  RadarParameter_CopyRegisterInfo(&dst->RegisterInfo, const_cast<tagRADAR_REGISTER_INFO*>(&src->RegisterInfo));
}
