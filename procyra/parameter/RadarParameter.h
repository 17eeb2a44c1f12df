// The radar parameter record: one plain structure that describes a whole
// radar set-up (chip, board, transports, waveform, data path, recording,
// host processing, phase-shifter front-ends and the chip register lists).
//
// Member names are the keys of "Radar_Config.ini". Keys that begin with a
// digit ("1DFFTCalcSize", "2DFFTPeakThreshold") carry a leading underscore
// in code (_1DFFTCalcSize, _2DFFTPeakThreshold), since C++ names cannot
// start with a digit.
//
// Ownership: a record owns the Commora lists inside it (the phase-shift
// list of each front-end record and the 21 register lists). Every list item
// is a value held in the item slot (a register item address << 32 | value,
// or the 64 bits of a double), never a pointer to an allocation, so
// emptying a list frees nothing.
//
// Life cycle: construct (values zero, lists empty), then give it values
// with VRX_Interface_RadarParameter_Init, a board profile, the
// configuration reader or VRX_Interface_RadarParameter_Copy. After editing
// members directly run VRX_Interface_RadarParameter_OnRadarParamChanged.
// Records are not copyable with "=": use VRX_Interface_RadarParameter_Copy.
// The plain groups compare member by member with "==" (doubles exactly).
//
// Counts: ChipCount 1..4, WaveCount 1..4 and TourmalineCount 0..2 are the
// duty of whoever writes the record (file reader, profiles, dialogs); every
// function of this folder still bounds its loops by the capacities, so a
// count out of range never reads or writes outside the record.
//
// Threads: a record carries no lock. gRadarParameter is written on the GUI
// thread while the pipeline is stopped and read without a lock by the
// pipeline threads while it runs. The one exception is SelectWaveIndex,
// which may be written while the pipeline runs: read and write it only
// through RadarParameter_GetSelectWaveIndex / RadarParameter_SetSelectWaveIndex
// (relaxed atomic access).
#pragma once

#include "commora/PtrCtrl.h"
#include "procyra/ProcyraExport.h"
#include "procyra/parameter/RadarEnums.h"
#include "procyra/parameter/RadarRegisterInfo.h"

#include <atomic>
#include <cstdint>
#include <cwchar>

// Register items and phase values live in pointer-sized list slots.
static_assert(sizeof(void*) == 8, "the radar library is built for 64-bit targets only");

constexpr int RADAR_MAX_CHIP_COUNT = 4;
constexpr int RADAR_MAX_CHANNEL_COUNT = 16;  // channel slots per chip
constexpr int RADAR_MAX_WAVE_COUNT = 4;
constexpr int RADAR_MAX_TOURMALINE_COUNT = 2;
constexpr int RADAR_MAX_ANGLE_PAIR_COUNT = 256;
constexpr int RADAR_MAX_VIRTUAL_CHANNEL_COUNT = 256;
constexpr int RADAR_IVCM_OFFSET_COUNT = 16;
constexpr int RADAR_2DFFT_PEAK_THRESHOLD_COUNT = 16;
constexpr int RADAR_PATH_LENGTH = 260;  // wide characters, terminator included
constexpr int RADAR_SERVER_ADDR_LENGTH = 32;

constexpr int TOURMALINE_CHANNEL_COUNT = 4;
constexpr int TOURMALINE_CHANNEL_REGISTER_COUNT = 18;
constexpr int TOURMALINE_GLOBAL_REGISTER_COUNT = 4;

struct tagRADAR_PROTOCOL_INFO {
  int32_t SupportVersion = 0;  // command-protocol version asked for in command mode
  int32_t ReadVersionInfo = 0;
  int32_t ReadSNInfo = 0;
  int32_t SetDriverType = 0;
  int32_t WriteRegister = 0;
  int32_t WriteFPGARegister = 0;
  int32_t ConfigSysParam = 0;

  bool operator==(const tagRADAR_PROTOCOL_INFO&) const = default;
};

struct tagRADAR_NETDATA_INFO {
  int32_t EnableOutput = 0;
  char ServerAddr[RADAR_SERVER_ADDR_LENGTH] = {};  // dotted IPv4 text, NUL-terminated
  int32_t DataPort = 0;
  int32_t CmdPort = 0;

  bool operator==(const tagRADAR_NETDATA_INFO&) const = default;
};

struct tagRADAR_PERIPHERAL_DEVICE_INFO {
  int32_t COMPort = 0;
  int32_t Baudrate = 0;
  uint8_t ByteSize = 0;
  uint8_t ParityMode = 0;
  uint8_t StopBits = 0;
  int32_t USBBus = 0;   // -1: any
  int32_t USBPort = 0;  // -1: any
  int32_t USBVID = 0;
  int32_t USBPID = 0;
  int32_t QPN_COMPort = 0;  // serial port of the alarm light
  int32_t QPN_BaudRate = 0;
  uint8_t QPN_ByteSize = 0;
  uint8_t QPN_ParityMode = 0;
  uint8_t QPN_StopBits = 0;

  bool operator==(const tagRADAR_PERIPHERAL_DEVICE_INFO&) const = default;
};

struct tagRADAR_DATASAVE_INFO {
  int32_t SaveData = 0;
  int32_t SaveChannelData = 0;
  int32_t UseOverrideMode = 0;
  int32_t CompressData = 0;
  int32_t FileNameUseSystemTime = 0;
  int32_t DataSizeLimitMB = 0;
  int32_t DataCountLimit = 0;
  wchar_t DataPath[RADAR_PATH_LENGTH] = {};  // recording and replay folder

  bool operator==(const tagRADAR_DATASAVE_INFO&) const = default;
};

struct tagRADAR_BGREMOVE_INFO {
  int32_t BGAccRemoveEnable = 0;
  int32_t BGAccAvgCount = 0;  // at least 16 after normalising
  int32_t NoiseRemoveEnable = 0;
  double NoiseCoef = 0;
  int32_t BGClusterRemoveEnable = 0;
  double BGClusterAlpha = 0;
  double BGClusterBeta = 0;

  bool operator==(const tagRADAR_BGREMOVE_INFO&) const = default;
};

// One entry of an angle table. Channels index virtual channels, -1 none;
// consumers check them against their channel count.
struct tagRADAR_ANGLE_PAIR_INFO {
  int32_t ChannelA = -1;
  int32_t ChannelB = -1;
  int32_t PhaseInvert = 0;  // nonzero: channel B is taken turned by 180 degrees
  double Spacing = 6.25;    // antenna spacing of the pair, mm
  double Coefficient = 1.0;  // derived by the normaliser; not stored in the file

  bool operator==(const tagRADAR_ANGLE_PAIR_INFO&) const = default;
};

struct tagRADAR_OBJECT_DETECT_INFO {
  int32_t RangeGateCount = 0;
  int32_t RangeGateMin = 0;
  int32_t RangeGateMax = 0;
  tagRADAR_ANGLE_PAIR_INFO HorzAngleInfo[RADAR_MAX_ANGLE_PAIR_COUNT];
  tagRADAR_ANGLE_PAIR_INFO VertAngleInfo[RADAR_MAX_ANGLE_PAIR_COUNT];
  int32_t AngleCalcType = 0;
  int32_t MultiObjectTrack = 0;
  double ObjectMinEnergy = 0;
  int32_t ObjectDetectType = 0;  // eRADAR_OBJECT_DETECT_TYPE
  double MOD_ObjectAreaRadius = 0;
  double MOD_TrackMaxDistance = 0;
  int32_t ZMR_InterpolationRate = 0;
  int32_t ZMR_MTIFuncType = 0;
  double ZMR_Threshold = 0;
  int32_t ZMR_DetectFrameRate = 0;
  int32_t ZMR_DisappearCount = 0;
  int32_t ZTG_Version = 0;
  int32_t ZTG_UsbOutputMode = 0;
  int32_t ZTG_RdmRoiRidxMin = 0;
  int32_t ZTG_RdmRoiRidxMax = 0;
  int32_t ZTG_TrackEnergyThd = 0;
  int32_t ZTG_PhaseCalcRe = 0;
  int32_t ZTG_PhaseCalcIm = 0;
  int32_t ZTG_RangeResolution = 0;
  int32_t ZTG_RoiAngleMax = 0;

  bool operator==(const tagRADAR_OBJECT_DETECT_INFO&) const = default;
};

struct tagRADAR_GESTURE_INFO {
  int32_t MoveWinLen = 0;
  double UD_SpeedMin = 0;

  bool operator==(const tagRADAR_GESTURE_INFO&) const = default;
};

struct tagRADAR_VITALSIGN_INFO {
  int32_t Version = 0;  // eRADAR_VITALSIGN_VERSION
  int32_t DrawAngleLine = 0;

  bool operator==(const tagRADAR_VITALSIGN_INFO&) const = default;
};

struct tagRADAR_CALIBRATION_INFO {
  int32_t IsIVCMCalibration = 0;
  int32_t IVCMOffset[RADAR_IVCM_OFFSET_COUNT] = {};
  int32_t IsPhaseCalibration = 0;
  int32_t PhaseCalibration_RxBase[RADAR_MAX_VIRTUAL_CHANNEL_COUNT] = {};
  double PhaseCalibration_Result[RADAR_MAX_VIRTUAL_CHANNEL_COUNT] = {};
  int32_t RxNeedRemap = 0;
  // Per virtual channel, -1 no remap; consumers check the index they read.
  int32_t RemapRxIndex[RADAR_MAX_VIRTUAL_CHANNEL_COUNT] = {};

  bool operator==(const tagRADAR_CALIBRATION_INFO&) const = default;
};

struct tagRADAR_CHIP_CONFIG_INFO {
  int32_t ChipType = 0;     // eRADAR_CHIP_TYPE
  int32_t PackageType = 0;  // eRADAR_PACKAGE_TYPE
  int32_t ChipCount = 0;    // 1..4
  int32_t ChipAddrSupport = 0;
  uint8_t ChipAddr[RADAR_MAX_CHIP_COUNT] = {};
  int32_t SourceType = 0;       // eRADAR_SOURCE_TYPE
  int32_t DriverType = 0;       // eRADAR_DRIVER_TYPE
  int32_t WaveType = 0;         // eRADAR_WAVE_TYPE
  int32_t DataType = 0;         // eRADAR_DATA_TYPE
  int32_t DspOutputType = 0;    // eRADAR_DSP_OUTPUT_TYPE
  int32_t ConfigInterface = 0;  // eRADAR_CONFIG_INTERFACE
  int32_t BistData = 0;
  int32_t TxChannelBit[RADAR_MAX_CHIP_COUNT] = {};  // bit n = TX channel n
  int32_t RxChannelBit[RADAR_MAX_CHIP_COUNT] = {};  // bit n = RX channel n
  double TxPOutdBm[RADAR_MAX_CHIP_COUNT][RADAR_MAX_CHANNEL_COUNT] = {};
  double RxGaindB[RADAR_MAX_CHIP_COUNT][RADAR_MAX_CHANNEL_COUNT] = {};
  int32_t DMAThreshold[RADAR_MAX_CHIP_COUNT] = {};
  int32_t SPISlaveMode[RADAR_MAX_CHIP_COUNT] = {};
  double SPIClockMHz[RADAR_MAX_CHIP_COUNT] = {};
  int32_t SPIChannels[RADAR_MAX_CHIP_COUNT] = {};
  double LVDSClockMHz[RADAR_MAX_CHIP_COUNT] = {};
  int32_t LVDSChannels[RADAR_MAX_CHIP_COUNT] = {};
  int32_t UARTBaudrate[RADAR_MAX_CHIP_COUNT] = {};
  int32_t IIREnable = 0;
  int32_t IIRCoef = 0;
  int32_t HPFType = 0;  // eRADAR_HPF_TYPE
  int32_t AdcOvfDetectEnable = 0;
  int32_t AdcOvfDetectThreshold = 0;
  int32_t CFarCoef1Index = 0;
  int32_t CFarCoef2Index = 0;
  int32_t CFarCoef1Value = 0;
  int32_t CFarCoef2Value = 0;
  int32_t CFarCoef3Value = 0;
  int32_t FrameHeaderAutoReset = 0;
  int32_t ChirpHeaderAutoReset = 0;
  int32_t NewDataFormat = 0;
  int32_t RegisterAutoBootup = 0;
  int32_t LowPowerLevel = 0;
  int32_t EnableHWAdcReset = 0;
  int32_t MCUDSRate = 0;  // at least 1 after normalising
  int32_t MCUDataWrapper = 0;
  int32_t RegisterBitType = 0;      // eREGISTER_BITTYPE
  int32_t FpgaRegisterBitType = 0;  // eREGISTER_BITTYPE
  int32_t StartDelayTimeMS = 0;
  int32_t _2DFFTPeakDetectGateMin = 0;
  int32_t _2DFFTPeakDetectGateMax = 0;
  int32_t _2DFFTPeakDetectVelocityMin = 0;
  int32_t _2DFFTPeakDetectVelocityMax = 0;
  int32_t _2DFFTPeakActiveFrameCount = 0;
  int32_t _2DFFTPeakInactiveFrameCount = 0;
  int32_t _2DFFTPeakThreshold[RADAR_2DFFT_PEAK_THRESHOLD_COUNT] = {};

  bool operator==(const tagRADAR_CHIP_CONFIG_INFO&) const = default;
};

// One wave: frequencies in Hz, times in microseconds.
struct tagRADAR_WAVE_INFO {
  double IdleFreq = 0;
  double TopFreq = 0;
  int32_t TxAntiPhase[RADAR_MAX_CHIP_COUNT][RADAR_MAX_CHANNEL_COUNT] = {};
  double TxPOutdBm[RADAR_MAX_CHIP_COUNT][RADAR_MAX_CHANNEL_COUNT] = {};
  double ChirpStartTimeUS = 0;
  double ChirpUpTimeUS = 0;
  double ChirpDownTimeUS = 0;
  double ChirpStopTimeUS = 0;
  double FramePreTimeUS = 0;
  double FrameNOPTimeUS = 0;
  double Frame2PDTimeUS = 0;
  double FrameTimeUS = 0;
  int32_t ChirpsPerFrame = 0;
  int32_t SamplesPerChirp = 0;
  int32_t RawSampleOffset = 0;
  int32_t RawSampleRate = 0;
  int32_t RawSampleSize = 0;
  int32_t _1DFFTScaleEnable = 0;
  int32_t _1DFFTWindowType = 0;  // eRADAR_WINDOW_TYPE
  int32_t _1DFFTOutputCutbitCount = 0;
  int32_t _1DFFTInputMagnification = 0;
  int32_t _1DFFTCalcSize = 0;
  int32_t _1DFFTWinCoefEnable = 0;
  int32_t _1DFFTWinCoefStart = 0;
  int32_t _1DFFTWinCoefSize = 0;
  int32_t _1DFFTOutputStartCol = 0;
  int32_t _1DFFTOutputCols = 0;
  int32_t _1DFFTOutputStartRow = 0;
  int32_t _1DFFTOutputRows = 0;
  int32_t _2DFFTScaleEnable = 0;
  int32_t _2DFFTWindowType = 0;  // eRADAR_WINDOW_TYPE
  int32_t _2DFFTCalcSize = 0;
  int32_t _2DFFTOutputStartCol = 0;
  int32_t _2DFFTOutputCols = 0;
  int32_t _2DFFTOutputStartRow = 0;
  int32_t _2DFFTOutputRows = 0;
  int32_t ChirpUpDownStepWidth = 0;

  bool operator==(const tagRADAR_WAVE_INFO&) const = default;
};

struct tagRADAR_MULTI_WAVE_INFO {
  int32_t WaveCount = 0;  // 1..4
  // -1: all waves. Written while the pipeline runs: use
  // RadarParameter_GetSelectWaveIndex / RadarParameter_SetSelectWaveIndex.
  alignas(std::atomic_ref<int32_t>::required_alignment) int32_t SelectWaveIndex = -1;
  int32_t WaveCombineMode = 0;
  int32_t TxWaveSelect[RADAR_MAX_CHIP_COUNT][RADAR_MAX_CHANNEL_COUNT] = {};
  tagRADAR_WAVE_INFO WaveInfo[RADAR_MAX_WAVE_COUNT];

  // Copies the wave with the most SamplesPerChirp among the waves in use
  // (at most four) to out and returns its index; the first of equal maxima
  // wins, wave 0 when WaveCount is 1 or less. out may be null.
  int GetMaxSamplesWaveInfo(tagRADAR_WAVE_INFO* out) const;
};

// One phase-shifter front-end with four TX channels.
struct tagTOURMALINE_CHIP_INFO {
  int32_t TxRotation = 0;
  int32_t ChannelEnable[TOURMALINE_CHANNEL_COUNT] = {};
  double TxGain[TOURMALINE_CHANNEL_COUNT] = {};  // dB, a value of the front-end gain table
  double Phase[TOURMALINE_CHANNEL_COUNT] = {};   // degrees, a value of the phase table
  uint16_t ChannelRegister[TOURMALINE_CHANNEL_COUNT][TOURMALINE_CHANNEL_REGISTER_COUNT] = {};
  uint16_t GlobalRegister[TOURMALINE_GLOBAL_REGISTER_COUNT] = {};
  int32_t PhaseShiftEnable = 0;
  // Phase-shift steps: four items per step, each item slot holding the 64
  // bits of one double (see RadarParameter_PhaseShiftItem).
  CPtrListCtrl PhaseShift;
};

struct tagTOURMALINE_CONFIG_INFO {
  int32_t UseTourmaline = 0;
  int32_t TourmalineCount = 0;  // 0..2
  tagTOURMALINE_CHIP_INFO TourmalineInfo[RADAR_MAX_TOURMALINE_COUNT];
};

struct tagRADARPARAMETER {
  // Constructs the front-end records, then the register lists; values are
  // zero until Init, a profile, the reader or Copy gives them values.
  tagRADARPARAMETER() = default;
  // Destroys the register lists, then the front-end records.
  ~tagRADARPARAMETER() = default;
  tagRADARPARAMETER(const tagRADARPARAMETER&) = delete;
  tagRADARPARAMETER& operator=(const tagRADARPARAMETER&) = delete;

  // Repairs combinations the chip or the processing cannot use and derives
  // the angle-pair coefficients (run by Init, OnRadarParamChanged and the
  // configuration reader).
  void Normalize();

  int32_t ReplayFlag = 0;                      // nonzero: replay DataPath through the file device
  wchar_t ConfigPath[RADAR_PATH_LENGTH] = {};  // file the record was last loaded from
  tagRADAR_PROTOCOL_INFO PROTOCOL;
  tagRADAR_NETDATA_INFO NETDATA;
  tagRADAR_PERIPHERAL_DEVICE_INFO PERIPHERALDEVICE;
  tagRADAR_DATASAVE_INFO DATASAVE;
  tagRADAR_BGREMOVE_INFO BGREMOVE;
  tagRADAR_OBJECT_DETECT_INFO OBJECTDETECT;
  tagRADAR_GESTURE_INFO GESTURE;
  tagRADAR_VITALSIGN_INFO VITALSIGN;
  tagRADAR_CALIBRATION_INFO CALIBRATIONINFO;
  tagRADAR_CHIP_CONFIG_INFO CHIPCONFIGINFO;
  tagRADAR_MULTI_WAVE_INFO MULTI_WAVE_INFO;
  tagTOURMALINE_CONFIG_INFO TOURMALINE_CONFIG_INFO;
  tagRADAR_REGISTER_INFO RegisterInfo;
};

// The live record of the library (defined with the controller in the
// pipeline's globals file so that the two are constructed in order).
VRX_EXPORT extern tagRADARPARAMETER gRadarParameter;

// The default 2D-FFT peak thresholds (16 values).
VRX_EXPORT extern const int g_GarnetD_Default_2DFFTPeakThreshold_Value[RADAR_2DFFT_PEAK_THRESHOLD_COUNT];

// The default [NETDATA] ServerAddr.
constexpr const char* RADAR_DEFAULT_SERVER_ADDR = "192.168.1.200";
constexpr const wchar_t* RADAR_DEFAULT_DATA_PATH = L"C:\\RadarData";

// SelectWaveIndex with relaxed atomic access: safe while another thread
// writes it. The setter stores the value as given; Normalize keeps it
// within -1..WaveCount-1.
inline int RadarParameter_GetSelectWaveIndex(const tagRADARPARAMETER* param) {
  auto& slot = const_cast<int32_t&>(param->MULTI_WAVE_INFO.SelectWaveIndex);
  return std::atomic_ref<int32_t>(slot).load(std::memory_order_relaxed);
}
inline void RadarParameter_SetSelectWaveIndex(tagRADARPARAMETER* param, int index) {
  std::atomic_ref<int32_t>(param->MULTI_WAVE_INFO.SelectWaveIndex).store(index, std::memory_order_relaxed);
}
// Selects a wave for the host processing while the pipeline may run: the
// index is kept within -1..WaveCount-1 (at most the four wave records), as
// the normaliser keeps it. Returns the index stored.
inline int RadarParameter_SelectWave(tagRADARPARAMETER* param, int index) {
  int waves = param->MULTI_WAVE_INFO.WaveCount;
  int last = (waves > RADAR_MAX_WAVE_COUNT ? RADAR_MAX_WAVE_COUNT : waves) - 1;
  if (index > last) index = last;
  if (index < -1) index = -1;
  RadarParameter_SetSelectWaveIndex(param, index);
  return index;
}

// A phase-shift value and its list item.
inline uint64_t RadarParameter_PhaseShiftItem(double value) {
  uint64_t bits;
  static_assert(sizeof(bits) == sizeof(value));
  __builtin_memcpy(&bits, &value, sizeof(bits));
  return bits;
}
inline double RadarParameter_PhaseShiftValue(uint64_t item) {
  double value;
  __builtin_memcpy(&value, &item, sizeof(value));
  return value;
}

// ---- Defaults, normaliser and copy. None reports failure. -------------

// Every default, then the normaliser. Lists are emptied, never freed.
VRX_C_EXPORT void VRX_Interface_RadarParameter_Init(tagRADARPARAMETER* param);
// Deep copy into a constructed dst. Front-end records at or beyond
// src's TourmalineCount keep dst's content. Does not normalise.
VRX_C_EXPORT void VRX_Interface_RadarParameter_Copy(tagRADARPARAMETER* dst, const tagRADARPARAMETER* src);
// Runs the normaliser; for callers that edited members directly.
VRX_C_EXPORT void VRX_Interface_RadarParameter_OnRadarParamChanged(tagRADARPARAMETER* param);

// ---- Derived frame sizes, times and resolutions. ---------------------
// Chip indexes 0..3 and wave indexes 0..3; an index outside these ranges
// is taken as the nearest valid one (a negative wave as wave 0 where no
// other meaning is stated), so no function reads outside the record.

VRX_C_EXPORT void VRX_Interface_RadarParameter_GetRxChannelChirpInfo(const tagRADARPARAMETER* param, int wave,
                                                                     int* samplesPerChirp, int* bytesPerChirp);
VRX_C_EXPORT int VRX_Interface_RadarParameter_GetDspOutputBytesPerFrame(const tagRADARPARAMETER* param, int chip,
                                                                        int wave);
// Writes FrameTimeUS and SamplesPerChirp of every wave in use.
VRX_C_EXPORT void VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(tagRADARPARAMETER* param);
// The link rate one chirp's data needs (bit/s) and its time on the link
// (us); returns the chip's enabled RX channels.
VRX_C_EXPORT int VRX_Interface_RadarParameter_CalcChirpWaveTranferTime(const tagRADARPARAMETER* param, int chip,
                                                                       int wave, double* bitRate,
                                                                       double* transferTimeUS);
// Bytes per frame averaged over the waves; 0 when WaveCount is below 1.
VRX_C_EXPORT int VRX_Interface_RadarParameter_CalcChipTotalBytesPerFrame(const tagRADARPARAMETER* param, int chip);
// The low-power level in effect, with the awake and suspended parts of the
// wave's NOP time.
VRX_C_EXPORT int VRX_Interface_RadarParameter_CalcFrameSuspendTime(const tagRADARPARAMETER* param, int chip, int wave,
                                                                   double* awakeUS, double* suspendUS);
VRX_C_EXPORT double VRX_Interface_RadarParameter_GetFFTProcessMaxTimeUS(const tagRADARPARAMETER* param, int chip,
                                                                        int wave);

// Helpers shared by the library's subsystems; those marked VRX_EXPORT
// serve the dialog library too.
int RadarParameter_GetMaxTxChannelCount(const tagRADARPARAMETER* param);
int RadarParameter_GetChipRxChannelNum(const tagRADARPARAMETER* param);
int RadarParameter_GetMaxRxChannelCount(const tagRADARPARAMETER* param);
// Enabled TX channels (may be 0; callers that divide use at least 1).
VRX_EXPORT int RadarParameter_GetTxChannelCount(const tagRADARPARAMETER* param);
int RadarParameter_GetChipRxChannelCount(const tagRADARPARAMETER* param, int chip);
int RadarParameter_GetRxChannelCount(const tagRADARPARAMETER* param);
// Swept bandwidth of the sampled part of the up-ramp, Hz; a negative wave
// takes the span over all waves in use.
double RadarParameter_GetSampleBandwidth(const tagRADARPARAMETER* param, int wave);
double RadarParameter_GetRangeResolution(const tagRADARPARAMETER* param, int wave);
double RadarParameter_GetVelocityResolution(const tagRADARPARAMETER* param, int wave);
// The chip clock in MHz (ticks per microsecond) of a chip type.
VRX_EXPORT double RadarParameter_GetChipClockMHz(int chipType);
// The waves in use, bounded by the four wave records (0 when WaveCount < 1).
int RadarParameter_GetUsedWaveCount(const tagRADARPARAMETER* param);
// The chips in use, bounded by the four chip slots.
int RadarParameter_GetUsedChipCount(const tagRADARPARAMETER* param);
// The front-end records in use, bounded by the two records.
int RadarParameter_GetUsedTourmalineCount(const tagRADARPARAMETER* param);
