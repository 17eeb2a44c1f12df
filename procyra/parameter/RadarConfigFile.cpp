// Writer and reader of "Radar_Config.ini".
#include "procyra/parameter/RadarConfigFile.h"

#include "commora/DbgOutput.h"
#include "commora/FileUtil.h"
#include "commora/PathUtil.h"
#include "procyra/parameter/RadarGainTable.h"
#include "procyra/parameter/RadarRegisterInfo.h"


#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using S = eRadarKeywordSet;

// ---------------------------------------------------------------------------
// Writing

class Writer {
public:
  explicit Writer(CBaseStringA* out) : m_out(out) {}

  void Header(const char* name) { m_out->AppendFormat("[%s]\r\n", name); }
  void End() { m_out->Append("\r\n"); }
  void Comment(const char* text) { m_out->AppendFormat("%s\r\n", text); }
  void Int(const char* key, int v) { m_out->AppendFormat("%s = %d\r\n", key, v); }
  void Hex4(const char* key, int v) { m_out->AppendFormat("%s = 0x%04x\r\n", key, v); }
  void Real(const char* key, const char* format, double v) {
    m_out->AppendFormat("%s = ", key);
    m_out->AppendFormat(format, v);
    m_out->Append("\r\n");
  }
  void Text(const char* key, const char* text) { m_out->AppendFormat("%s = %s\r\n", key, text); }
  void Keyword(const char* key, S set, int value) { Text(key, RadarKeyword_Write(set, value)); }

  // Values joined by ",".
  template <typename T>
  void List(const char* key, const T* values, int count, const char* format) {
    m_out->AppendFormat("%s = ", key);
    for (int i = 0; i < count; ++i) {
      if (i) m_out->Append(',');
      AppendValue(format, values[i]);
    }
    m_out->Append("\r\n");
  }
  // One group per chip joined by ";", the first `perGroup` values of each
  // chip joined by ",".
  template <typename T>
  void Groups(const char* key, const T (*rows)[RADAR_MAX_CHANNEL_COUNT], int groups, int perGroup,
              const char* format) {
    m_out->AppendFormat("%s = ", key);
    for (int g = 0; g < groups; ++g) {
      if (g) m_out->Append(';');
      for (int i = 0; i < perGroup; ++i) {
        if (i) m_out->Append(',');
        AppendValue(format, rows[g][i]);
      }
    }
    m_out->Append("\r\n");
  }
  CBaseStringA* Out() { return m_out; }

private:
  void AppendValue(const char* format, double v) { m_out->AppendFormat(format, v); }
  void AppendValue(const char* format, int32_t v) { m_out->AppendFormat(format, static_cast<int>(v)); }
  void AppendValue(const char* format, uint16_t v) { m_out->AppendFormat(format, static_cast<unsigned>(v)); }
  CBaseStringA* m_out;
};

int VirtualChannelCount(const tagRADARPARAMETER* p) {
  return std::min(RadarParameter_GetMaxTxChannelCount(p) * RadarParameter_GetMaxRxChannelCount(p),
                  RADAR_MAX_VIRTUAL_CHANNEL_COUNT);
}

void WriteAngleTable(Writer& w, const char* key, const tagRADAR_ANGLE_PAIR_INFO* table, int n) {
  CBaseStringA* out = w.Out();
  out->AppendFormat("%s = ", key);
  for (int i = 0; i < n; ++i) {
    const tagRADAR_ANGLE_PAIR_INFO& a = table[i];
    if (a.ChannelA >= 0 || a.ChannelB >= 0)
      out->AppendFormat("%d,%d,%d,%.3f;", a.ChannelA, a.ChannelB, a.PhaseInvert, a.Spacing);
  }
  out->Append("\r\n");
}

void WriteSettings(Writer& w, const tagRADARPARAMETER* p) {
  const int chips = std::max(RadarParameter_GetUsedChipCount(p), 1);
  const int n = VirtualChannelCount(p);

  w.Header("PROTOCOL");
  const tagRADAR_PROTOCOL_INFO& pr = p->PROTOCOL;
  w.Int("SupportVersion", pr.SupportVersion);
  w.Int("ReadVersionInfo", pr.ReadVersionInfo);
  w.Int("ReadSNInfo", pr.ReadSNInfo);
  w.Int("SetDriverType", pr.SetDriverType);
  w.Int("WriteRegister", pr.WriteRegister);
  w.Int("WriteFPGARegister", pr.WriteFPGARegister);
  w.Int("ConfigSysParam", pr.ConfigSysParam);
  w.End();

  w.Header("NETDATA");
  w.Int("EnableOutput", p->NETDATA.EnableOutput);
  std::string addr(p->NETDATA.ServerAddr, strnlen(p->NETDATA.ServerAddr, RADAR_SERVER_ADDR_LENGTH));
  w.Text("ServerAddr", addr.c_str());
  w.Int("DataPort", p->NETDATA.DataPort);
  w.Int("CmdPort", p->NETDATA.CmdPort);
  w.End();

  const tagRADAR_PERIPHERAL_DEVICE_INFO& pd = p->PERIPHERALDEVICE;
  w.Header("PERIPHERALDEVICE");
  w.Int("COMPort", pd.COMPort);
  w.Int("Baudrate", pd.Baudrate);
  w.Int("ByteSize", pd.ByteSize);
  w.Int("ParityMode", pd.ParityMode);
  w.Int("StopBits", pd.StopBits);
  w.Int("USBBus", pd.USBBus);
  w.Int("USBPort", pd.USBPort);
  w.Hex4("USBVID", pd.USBVID);
  w.Hex4("USBPID", pd.USBPID);
  w.Int("QPN_COMPort", pd.QPN_COMPort);
  w.Int("QPN_BaudRate", pd.QPN_BaudRate);
  w.Int("QPN_ByteSize", pd.QPN_ByteSize);
  w.Int("QPN_ParityMode", pd.QPN_ParityMode);
  w.Int("QPN_StopBits", pd.QPN_StopBits);
  w.End();

  const tagRADAR_DATASAVE_INFO& ds = p->DATASAVE;
  w.Header("DATASAVE");
  w.Int("SaveData", ds.SaveData);
  w.Int("SaveChannelData", ds.SaveChannelData);
  w.Int("UseOverrideMode", ds.UseOverrideMode);
  w.Int("CompressData", ds.CompressData);
  w.Int("FileNameUseSystemTime", ds.FileNameUseSystemTime);
  w.Int("DataSizeLimitMB", ds.DataSizeLimitMB);
  w.Int("DataCountLimit", ds.DataCountLimit);
  {
    std::string path = WideToUtf8(ds.DataPath, static_cast<int>(wcsnlen(ds.DataPath, RADAR_PATH_LENGTH)));
    CBaseStringA relative;
    GetFileRelativePathA(path.c_str(), GetProgramFolder().c_str(), &relative);
    // A folder name that begins with a blank (a drive path "C: x" gives one)
    // would lose it to the reader's trim: "./" keeps it.
    std::string text = relative.GetString();
    if (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.insert(0, "./");
    w.Text("DataPath", text.c_str());
  }
  w.End();

  const tagRADAR_BGREMOVE_INFO& bg = p->BGREMOVE;
  w.Header("BGREMOVE");
  w.Int("BGAccRemoveEnable", bg.BGAccRemoveEnable);
  w.Int("BGAccAvgCount", bg.BGAccAvgCount);
  w.Int("NoiseRemoveEnable", bg.NoiseRemoveEnable);
  w.Real("NoiseCoef", "%.3f", bg.NoiseCoef);
  w.Int("BGClusterRemoveEnable", bg.BGClusterRemoveEnable);
  w.Real("BGClusterAlpha", "%.3f", bg.BGClusterAlpha);
  w.Real("BGClusterBeta", "%.3f", bg.BGClusterBeta);
  w.End();

  const tagRADAR_OBJECT_DETECT_INFO& od = p->OBJECTDETECT;
  w.Header("OBJECTDETECT");
  w.Int("RangeGateCount", od.RangeGateCount);
  w.Int("RangeGateMin", od.RangeGateMin);
  w.Int("RangeGateMax", od.RangeGateMax);
  WriteAngleTable(w, "HorzAngleInfo", od.HorzAngleInfo, n);
  WriteAngleTable(w, "VertAngleInfo", od.VertAngleInfo, n);
  w.Int("AngleCalcType", od.AngleCalcType);
  w.Int("MultiObjectTrack", od.MultiObjectTrack);
  w.Real("ObjectMinEnergy", "%.1f", od.ObjectMinEnergy);
  w.Keyword("ObjectDetectType", S::ObjectDetectType, od.ObjectDetectType);
  w.Real("MOD_ObjectAreaRadius", "%.2f", od.MOD_ObjectAreaRadius);
  w.Real("MOD_TrackMaxDistance", "%.2f", od.MOD_TrackMaxDistance);
  w.Int("ZMR_InterpolationRate", od.ZMR_InterpolationRate);
  w.Int("ZMR_MTIFuncType", od.ZMR_MTIFuncType);
  w.Real("ZMR_Threshold", "%.4f", od.ZMR_Threshold);
  w.Int("ZMR_DetectFrameRate", od.ZMR_DetectFrameRate);
  w.Int("ZMR_DisappearCount", od.ZMR_DisappearCount);
  w.Int("ZTG_Version", od.ZTG_Version);
  w.Int("ZTG_UsbOutputMode", od.ZTG_UsbOutputMode);
  w.Int("ZTG_RdmRoiRidxMin", od.ZTG_RdmRoiRidxMin);
  w.Int("ZTG_RdmRoiRidxMax", od.ZTG_RdmRoiRidxMax);
  w.Int("ZTG_TrackEnergyThd", od.ZTG_TrackEnergyThd);
  w.Int("ZTG_PhaseCalcRe", od.ZTG_PhaseCalcRe);
  w.Int("ZTG_PhaseCalcIm", od.ZTG_PhaseCalcIm);
  w.Int("ZTG_RangeResolution", od.ZTG_RangeResolution);
  w.Int("ZTG_RoiAngleMax", od.ZTG_RoiAngleMax);
  w.End();

  w.Header("GESTURE");
  w.Int("MoveWinLen", p->GESTURE.MoveWinLen);
  w.Real("UD_SpeedMin", "%.3f", p->GESTURE.UD_SpeedMin);
  w.End();

  w.Header("VITALSIGN");
  w.Keyword("Version", S::VitalSignVersion, p->VITALSIGN.Version);
  w.Int("DrawAngleLine", p->VITALSIGN.DrawAngleLine);
  w.End();

  const tagRADAR_CALIBRATION_INFO& cal = p->CALIBRATIONINFO;
  w.Header("CALIBRATIONINFO");
  w.Int("IsIVCMCalibration", cal.IsIVCMCalibration);
  w.List("IVCMOffset", cal.IVCMOffset, RADAR_IVCM_OFFSET_COUNT, "%d");
  w.Int("IsPhaseCalibration", cal.IsPhaseCalibration);
  w.List("PhaseCalibration_RxBase", cal.PhaseCalibration_RxBase, n, "%d");
  w.List("PhaseCalibration_Result", cal.PhaseCalibration_Result, n, "%.4f");
  w.Int("RxNeedRemap", cal.RxNeedRemap);
  w.List("RemapRxIndex", cal.RemapRxIndex, n, "%d");
  w.End();

  const tagTOURMALINE_CONFIG_INFO& tm = p->TOURMALINE_CONFIG_INFO;
  w.Header("TOURMALINE_CONFIG_INFO");
  w.Int("UseTourmaline", tm.UseTourmaline);
  w.Int("TourmalineCount", tm.TourmalineCount);
  for (int i = 0; i < RadarParameter_GetUsedTourmalineCount(p); ++i) {
    const tagTOURMALINE_CHIP_INFO& fe = tm.TourmalineInfo[i];
    char key[64];
    std::snprintf(key, sizeof key, "Tourmaline%d_TxRotation", i);
    w.Int(key, fe.TxRotation);
    std::snprintf(key, sizeof key, "Tourmaline%d_ChannelEnable", i);
    w.List(key, fe.ChannelEnable, TOURMALINE_CHANNEL_COUNT, "%d");
    std::snprintf(key, sizeof key, "Tourmaline%d_TxGain", i);
    w.List(key, fe.TxGain, TOURMALINE_CHANNEL_COUNT, "%.2f");
    std::snprintf(key, sizeof key, "Tourmaline%d_Phase", i);
    w.List(key, fe.Phase, TOURMALINE_CHANNEL_COUNT, "%.2f");
    for (int ch = 0; ch < TOURMALINE_CHANNEL_COUNT; ++ch) {
      std::snprintf(key, sizeof key, "Tourmaline%d_Channel%dRegister", i, ch);
      w.List(key, fe.ChannelRegister[ch], TOURMALINE_CHANNEL_REGISTER_COUNT, "0x%04x");
    }
    std::snprintf(key, sizeof key, "Tourmaline%d_GlobalRegister", i);
    w.List(key, fe.GlobalRegister, TOURMALINE_GLOBAL_REGISTER_COUNT, "0x%04x");
    std::snprintf(key, sizeof key, "Tourmaline%d_PhaseShiftEnable", i);
    w.Int(key, fe.PhaseShiftEnable);
    std::snprintf(key, sizeof key, "Tourmaline%d_PhaseShift", i);
    for (int g = 0; g + 4 <= fe.PhaseShift.GetCount(); g += 4) {
      double step[4];
      for (int k = 0; k < 4; ++k) step[k] = RadarParameter_PhaseShiftValue(fe.PhaseShift.GetU64(g + k));
      w.List(key, step, 4, "%.2f");
    }
  }
  w.End();

  const tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  const int txPerChip = RadarParameter_GetChipTypeTxChannels(c.ChipType);
  const int rxPerChip = RadarParameter_GetChipTypeRxChannels(c.ChipType);
  w.Header("CHIPCONFIGINFO");
  w.Comment("#ChipType = Sensor_GarnetD, Sensor_GarnetE, Sensor_GarnetEH");
  w.Comment("# Sensor_Quartz, Sensor_QuartzB, Sensor_QuartzC");
  w.Comment("# Sensor_OnyxIV, Sensor_OnyxV");
  w.Comment("# Sensor_Malachite, Sensor_Peridot");
  w.Keyword("ChipType", S::ChipType, c.ChipType);
  w.Keyword("PackageType", S::PackageType, c.PackageType);
  w.Int("ChipCount", c.ChipCount);
  w.Int("ChipAddrSupport", c.ChipAddrSupport);
  w.Out()->AppendFormat("ChipAddr = 0x%02x, 0x%02x, 0x%02x, 0x%02x\r\n", c.ChipAddr[0], c.ChipAddr[1], c.ChipAddr[2],
                        c.ChipAddr[3]);
  w.Comment("#SourceType = radar_tty, radar_libusb, radar_talon2, radar_talon4, radar_usb_adapter");
  w.Keyword("SourceType", S::SourceType, c.SourceType);
  w.Comment("#DriverType = transfer, factory, algorithm_ztg, algorithm_vs, algorithm_abd, algorithm_gr");
  w.Keyword("DriverType", S::DriverType, c.DriverType);
  w.Comment("#ConfigInterface = config_iic, config_spi, config_uart");
  w.Keyword("ConfigInterface", S::ConfigInterface, c.ConfigInterface);
  w.Comment("#DspOutputType = adc_io, dsp_spi, dsp_uart");
  w.Keyword("DspOutputType", S::DspOutputType, c.DspOutputType);
  w.Comment("#WaveType = CW, SAW_CW, TRI_CW");
  w.Keyword("WaveType", S::WaveType, c.WaveType);
  w.Comment("#DataType =");
  w.Comment("# io_raw, ds_raw, 1dfft, 2dfft, 2dfft_peak, has_raw, has_rdm, has_fft");
  w.Text("DataType", RadarParameter_GetDataTypeName(c.DataType));
  w.Int("BistData", c.BistData);
  w.List("TxChannelBit", c.TxChannelBit, chips, "%d");
  w.List("RxChannelBit", c.RxChannelBit, chips, "%d");
  w.Groups("TxPOutdBm", c.TxPOutdBm, chips, txPerChip, "%.2f");
  w.Groups("RxGaindB", c.RxGaindB, chips, rxPerChip, "%.2f");
  w.List("DMAThreshold", c.DMAThreshold, chips, "%d");
  w.List("SPISlaveMode", c.SPISlaveMode, chips, "%d");
  w.List("SPIClockMHz", c.SPIClockMHz, chips, "%.4f");
  w.List("SPIChannels", c.SPIChannels, chips, "%d");
  w.List("LVDSClockMHz", c.LVDSClockMHz, chips, "%.4f");
  w.List("LVDSChannels", c.LVDSChannels, chips, "%d");
  w.List("UARTBaudrate", c.UARTBaudrate, chips, "%d");
  w.Int("IIREnable", c.IIREnable);
  w.Int("IIRCoef", c.IIRCoef);
  w.Keyword("HPFType", S::HPFType, c.HPFType);
  w.Int("AdcOvfDetectEnable", c.AdcOvfDetectEnable);
  w.Int("AdcOvfDetectThreshold", c.AdcOvfDetectThreshold);
  w.Int("CFarCoef1Index", c.CFarCoef1Index);
  w.Int("CFarCoef2Index", c.CFarCoef2Index);
  w.Int("CFarCoef1Value", c.CFarCoef1Value);
  w.Int("CFarCoef2Value", c.CFarCoef2Value);
  w.Int("CFarCoef3Value", c.CFarCoef3Value);
  w.Int("FrameHeaderAutoReset", c.FrameHeaderAutoReset);
  w.Int("ChirpHeaderAutoReset", c.ChirpHeaderAutoReset);
  w.Int("RegisterAutoBootup", c.RegisterAutoBootup);
  w.Int("NewDataFormat", c.NewDataFormat);
  w.Int("LowPowerLevel", c.LowPowerLevel);
  w.Keyword("RegisterBitType", S::RegisterBitType, c.RegisterBitType);
  w.Keyword("FpgaRegisterBitType", S::RegisterBitType, c.FpgaRegisterBitType);
  w.Int("EnableHWAdcReset", c.EnableHWAdcReset);
  w.Int("MCUDSRate", c.MCUDSRate);
  w.Int("MCUDataWrapper", c.MCUDataWrapper);
  w.Int("StartDelayTimeMS", c.StartDelayTimeMS);
  w.Int("2DFFTPeakDetectGateMin", c._2DFFTPeakDetectGateMin);
  w.Int("2DFFTPeakDetectGateMax", c._2DFFTPeakDetectGateMax);
  w.Int("2DFFTPeakDetectVelocityMin", c._2DFFTPeakDetectVelocityMin);
  w.Int("2DFFTPeakDetectVelocityMax", c._2DFFTPeakDetectVelocityMax);
  w.Int("2DFFTPeakActiveFrameCount", c._2DFFTPeakActiveFrameCount);
  w.Int("2DFFTPeakInactiveFrameCount", c._2DFFTPeakInactiveFrameCount);
  w.List("2DFFTPeakThreshold", c._2DFFTPeakThreshold, RADAR_2DFFT_PEAK_THRESHOLD_COUNT, "%d");
  w.End();

  const tagRADAR_MULTI_WAVE_INFO& mw = p->MULTI_WAVE_INFO;
  w.Header("MULTI_WAVE_INFO");
  w.Int("WaveCount", mw.WaveCount);
  w.Int("WaveCombineMode", mw.WaveCombineMode);
  w.Groups("TxWaveSelect", mw.TxWaveSelect, chips, txPerChip, "%d");
  w.End();

  for (int i = 0; i < RadarParameter_GetUsedWaveCount(p); ++i) {
    const tagRADAR_WAVE_INFO& wi = mw.WaveInfo[i];
    char header[32];
    std::snprintf(header, sizeof header, "WAVE_INFO_%d", i);
    w.Header(header);
    w.Real("IdleFreq", "%.6e", wi.IdleFreq);
    w.Real("TopFreq", "%.6e", wi.TopFreq);
    w.Groups("TxAntiPhase", wi.TxAntiPhase, chips, txPerChip, "%d");
    w.Groups("TxPOutdBm", wi.TxPOutdBm, chips, txPerChip, "%.2f");
    w.Int("SamplesPerChirp", wi.SamplesPerChirp);
    w.Int("ChirpsPerFrame", wi.ChirpsPerFrame);
    w.Real("ChirpStartTimeUS", "%.6f", wi.ChirpStartTimeUS);
    w.Real("ChirpUpTimeUS", "%.6f", wi.ChirpUpTimeUS);
    w.Real("ChirpDownTimeUS", "%.6f", wi.ChirpDownTimeUS);
    w.Real("ChirpStopTimeUS", "%.6f", wi.ChirpStopTimeUS);
    w.Real("FramePreTimeUS", "%.6f", wi.FramePreTimeUS);
    w.Real("FrameNOPTimeUS", "%.6f", wi.FrameNOPTimeUS);
    w.Real("Frame2PDTimeUS", "%.6f", wi.Frame2PDTimeUS);
    w.Real("FrameTimeUS", "%.6f", wi.FrameTimeUS);
    w.Int("ChirpUpDownStepWidth", wi.ChirpUpDownStepWidth);
    w.Int("RawSampleOffset", wi.RawSampleOffset);
    w.Comment("#RawSampleRate = 1, 2, 3, 4 (fft output);1, 2, 4, 8 (raw output)");
    w.Int("RawSampleRate", wi.RawSampleRate);
    w.Comment("#RawSampleSize = 64, 128, 256, 512, 1024");
    w.Int("RawSampleSize", wi.RawSampleSize);
    w.Int("1DFFTScaleEnable", wi._1DFFTScaleEnable);
    w.Comment("#1DFFTWindowType = 0-no-window, 1-hamming, 2-hanning, 3-blackman");
    w.Int("1DFFTWindowType", wi._1DFFTWindowType);
    w.Int("1DFFTOutputCutbitCount", wi._1DFFTOutputCutbitCount);
    w.Comment("#1DFFTInputMagnification = input Magnification");
    w.Int("1DFFTInputMagnification", wi._1DFFTInputMagnification);
    w.Comment("#1DFFTCalcSize = 64, 128, 256");
    w.Int("1DFFTCalcSize", wi._1DFFTCalcSize);
    w.Int("1DFFTWinCoefEnable", wi._1DFFTWinCoefEnable);
    w.Int("1DFFTWinCoefStart", wi._1DFFTWinCoefStart);
    w.Int("1DFFTWinCoefSize", wi._1DFFTWinCoefSize);
    w.Int("1DFFTOutputStartCol", wi._1DFFTOutputStartCol);
    w.Int("1DFFTOutputCols", wi._1DFFTOutputCols);
    w.Int("1DFFTOutputStartRow", wi._1DFFTOutputStartRow);
    w.Int("1DFFTOutputRows", wi._1DFFTOutputRows);
    w.Int("2DFFTScaleEnable", wi._2DFFTScaleEnable);
    w.Comment("#2DFFTWindowType = 0-no-window, 1-hamming, 2-hanning, 3-blackman");
    w.Int("2DFFTWindowType", wi._2DFFTWindowType);
    w.Comment("#2DFFTCalcSize = 8, 16, 32, 64, 128");
    w.Int("2DFFTCalcSize", wi._2DFFTCalcSize);
    w.Int("2DFFTOutputStartCol", wi._2DFFTOutputStartCol);
    w.Int("2DFFTOutputCols", wi._2DFFTOutputCols);
    w.Int("2DFFTOutputStartRow", wi._2DFFTOutputStartRow);
    w.Int("2DFFTOutputRows", wi._2DFFTOutputRows);
    w.End();
  }
}

// ---------------------------------------------------------------------------
// Reading

constexpr const char* kBlanks = " \t";

std::string_view Trim(std::string_view s) {
  size_t a = s.find_first_not_of(kBlanks);
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(kBlanks);
  return s.substr(a, b - a + 1);
}

std::string WithoutBlanks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != ' ' && c != '\t') out += c;
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualNoCase(s.substr(0, prefix.size()), prefix);
}

std::vector<std::string_view> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  size_t pos = 0;
  while (true) {
    size_t end = text.find(separator, pos);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(pos));
      return parts;
    }
    parts.push_back(text.substr(pos, end - pos));
    pos = end + separator.size();
  }
}

std::vector<std::string_view> SplitAny(std::string_view text, const char* separators) {
  std::vector<std::string_view> parts;
  size_t pos = 0;
  while (true) {
    size_t end = text.find_first_of(separators, pos);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(pos));
      return parts;
    }
    parts.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
}

// atoi: optional sign and decimal digits up to the first other character;
// no digits give 0; values beyond the int range saturate.
int AtoI(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  long long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
  }
  v = negative ? -v : v;
  return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

double AtoF(std::string_view s) {
  std::string text(s);
  return std::strtod(text.c_str(), nullptr);
}

// Hexadecimal with or without "0x"; stops at the first other character.
uint32_t HexToU32(std::string_view s) {
  s = Trim(s);
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
  uint32_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  return v;
}

// A list value: hexadecimal when written "0x...", else decimal.
int64_t ListInt(std::string_view s) {
  s = Trim(s);
  bool negative = !s.empty() && s[0] == '-';
  std::string_view digits = negative ? s.substr(1) : s;
  if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    int64_t v = HexToU32(digits);
    return negative ? -v : v;
  }
  return AtoI(s);
}

template <typename T>
int ReadIntList(std::string_view value, T* out, int capacity, const char* separators = ",;") {
  int count = 0;
  for (std::string_view part : SplitAny(value, separators)) {
    if (count >= capacity) break;
    out[count++] = static_cast<T>(ListInt(part));
  }
  return count;
}

int ReadRealList(std::string_view value, double* out, int capacity, const char* separators = ",;") {
  int count = 0;
  for (std::string_view part : SplitAny(value, separators)) {
    if (count >= capacity) break;
    out[count++] = AtoF(part);
  }
  return count;
}

// Groups split at ";" (one per chip), values of a group at ",".
template <typename T, typename Read>
void ReadGroups(std::string_view value, T (*rows)[RADAR_MAX_CHANNEL_COUNT], Read read) {
  std::vector<std::string_view> groups = Split(value, ";");
  for (int g = 0; g < static_cast<int>(groups.size()) && g < RADAR_MAX_CHIP_COUNT; ++g)
    read(groups[g], rows[g], RADAR_MAX_CHANNEL_COUNT, ",");
}

void ReadIntGroups(std::string_view value, int32_t (*rows)[RADAR_MAX_CHANNEL_COUNT]) {
  ReadGroups(value, rows, [](std::string_view v, int32_t* out, int cap, const char* sep) {
    ReadIntList(v, out, cap, sep);
  });
}
void ReadRealGroups(std::string_view value, double (*rows)[RADAR_MAX_CHANNEL_COUNT]) {
  ReadGroups(value, rows, ReadRealList);
}

// One "Key = value" line of a block body.
struct KeyLine {
  std::string key;       // blanks removed
  std::string value;     // blanks removed
  std::string rawValue;  // trimmed, inner blanks kept
};

// firstLine: the number of the body's first line in the file, for the log.
std::vector<KeyLine> KeyLines(std::string_view body, int firstLine) {
  std::vector<KeyLine> lines;
  int number = firstLine;
  for (std::string_view line : Split(body, "\r\n")) {
    const int lineNumber = number++;
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;
    KeyLine k;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      DbgOutputA(3, "Radar configuration: line %d is not \"key = value\" and is not read: %.*s\r\n", lineNumber,
                 static_cast<int>(std::min<size_t>(line.size(), 60)), line.data());
      k.key = WithoutBlanks(line) + "\n";  // matches no key
    } else {
      k.key = WithoutBlanks(line.substr(0, eq));
      // The record keeps C strings: a value ends at a NUL byte. Trimmed
      // after the cut, so a blank before the NUL is not kept (the next load
      // would lose it).
      std::string_view value = line.substr(eq + 1);
      k.rawValue = std::string(Trim(value.substr(0, value.find('\0'))));
      k.value = WithoutBlanks(k.rawValue);
    }
    lines.push_back(std::move(k));
  }
  return lines;
}

using Handler = std::function<void(const KeyLine&)>;
struct KeyHandler {
  std::string key;
  Handler handle;
};

// Hands each line to the handler of its key; unmatched lines are logged
// under the section's name when one is given.
void Dispatch(const std::vector<KeyLine>& lines, const std::vector<KeyHandler>& handlers, const char* reportAs) {
  for (const KeyLine& line : lines) {
    bool matched = false;
    for (const KeyHandler& h : handlers)
      if (EqualNoCase(line.key, h.key)) {
        h.handle(line);
        matched = true;
        break;
      }
    if (!matched && reportAs) DbgOutputA(2, "Unknown tag in [%s] Field!\r\n", reportAs);
  }
}

Handler IntTo(int32_t* field) {
  return [field](const KeyLine& l) { *field = AtoI(l.value); };
}
Handler ByteTo(uint8_t* field) {
  return [field](const KeyLine& l) { *field = static_cast<uint8_t>(AtoI(l.value)); };
}
Handler RealTo(double* field) {
  return [field](const KeyLine& l) { *field = AtoF(l.value); };
}
Handler HexTo(int32_t* field) {
  return [field](const KeyLine& l) { *field = static_cast<int32_t>(HexToU32(l.value)); };
}
Handler KeywordTo(int32_t* field, S set) {
  return [field, set](const KeyLine& l) { *field = RadarKeyword_Read(set, l.value.c_str()); };
}
Handler CountTo(int32_t* field, int lo, int hi) {
  return [field, lo, hi](const KeyLine& l) { *field = std::clamp(AtoI(l.value), lo, hi); };
}

// State of one load: the legacy gain keys' levels and codes belong to the
// file being read, never to the process.
struct LoadContext {
  tagRADARPARAMETER* p;
  bool older = false;
  int txLevel[RADAR_MAX_CHIP_COUNT] = {};
  int txCode[RADAR_MAX_CHIP_COUNT] = {};
  int rxCode[RADAR_MAX_CHIP_COUNT] = {};
};

void ReadProtocol(LoadContext& ctx, const std::vector<KeyLine>& lines) {
  tagRADAR_PROTOCOL_INFO& pr = ctx.p->PROTOCOL;
  Dispatch(lines,
           {{"SupportVersion", IntTo(&pr.SupportVersion)},
            {"ReadVersionInfo", IntTo(&pr.ReadVersionInfo)},
            {"ReadSNInfo", IntTo(&pr.ReadSNInfo)},
            {"SetDriverType", IntTo(&pr.SetDriverType)},
            {"WriteRegister", IntTo(&pr.WriteRegister)},
            {"WriteFPGARegister", IntTo(&pr.WriteFPGARegister)},
            {"ConfigSysParam", IntTo(&pr.ConfigSysParam)}},
           "PROTOCOL");
  if (ctx.older) Dispatch(lines, {{"UpdateHWInfo", IntTo(&pr.ReadVersionInfo)}}, nullptr);
}

void ReadNetData(LoadContext& ctx, const std::vector<KeyLine>& lines) {
  tagRADAR_NETDATA_INFO& nd = ctx.p->NETDATA;
  Dispatch(lines,
           {{"EnableOutput", IntTo(&nd.EnableOutput)},
            {"ServerAddr",
             [&nd](const KeyLine& l) {
               // Cut to the field, then trimmed again: a blank left at the
               // cut would be lost by the next load.
               std::string_view cut(l.rawValue);
               cut = Trim(cut.substr(0, RADAR_SERVER_ADDR_LENGTH - 1));
               std::memset(nd.ServerAddr, 0, sizeof(nd.ServerAddr));
               if (!cut.empty()) std::memcpy(nd.ServerAddr, cut.data(), cut.size());
             }},
            {"DataPort", IntTo(&nd.DataPort)},
            {"CmdPort", IntTo(&nd.CmdPort)}},
           "NETDATA");
}

void ReadPeripheral(LoadContext& ctx, const std::vector<KeyLine>& lines) {
  tagRADAR_PERIPHERAL_DEVICE_INFO& pd = ctx.p->PERIPHERALDEVICE;
  Dispatch(lines,
           {{"COMPort", IntTo(&pd.COMPort)},
            {"Baudrate", IntTo(&pd.Baudrate)},
            {"ByteSize", ByteTo(&pd.ByteSize)},
            {"ParityMode", ByteTo(&pd.ParityMode)},
            {"StopBits", ByteTo(&pd.StopBits)},
            {"USBBus", IntTo(&pd.USBBus)},
            {"USBPort", IntTo(&pd.USBPort)},
            {"USBVID", HexTo(&pd.USBVID)},
            {"USBPID", HexTo(&pd.USBPID)},
            {"QPN_COMPort", IntTo(&pd.QPN_COMPort)},
            {"QPN_BaudRate", IntTo(&pd.QPN_BaudRate)},
            {"QPN_ByteSize", ByteTo(&pd.QPN_ByteSize)},
            {"QPN_ParityMode", ByteTo(&pd.QPN_ParityMode)},
            {"QPN_StopBits", ByteTo(&pd.QPN_StopBits)}},
           "PERIPHERALDEVICE");
}

void ReadDataSave(LoadContext& ctx, const std::vector<KeyLine>& lines) {
  tagRADAR_DATASAVE_INFO& ds = ctx.p->DATASAVE;
  Dispatch(lines,
           {{"SaveData", IntTo(&ds.SaveData)},
            {"SaveChannelData", IntTo(&ds.SaveChannelData)},
            {"UseOverrideMode", IntTo(&ds.UseOverrideMode)},
            {"CompressData", IntTo(&ds.CompressData)},
            {"FileNameUseSystemTime", IntTo(&ds.FileNameUseSystemTime)},
            {"DataSizeLimitMB", IntTo(&ds.DataSizeLimitMB)},
            {"DataCountLimit", IntTo(&ds.DataCountLimit)},
            {"DataPath",
             [&ds](const KeyLine& l) {
               CBaseStringA absolute;
               GetFileAbsolutePathA(&absolute, l.rawValue.c_str(), GetProgramFolder().c_str());
               std::wstring wide = Utf8ToWide(absolute.GetString());
               std::wmemset(ds.DataPath, 0, RADAR_PATH_LENGTH);
               std::wcsncpy(ds.DataPath, wide.c_str(), RADAR_PATH_LENGTH - 1);
             }}},
           "DATASAVE");
}

void ReadBGRemove(LoadContext& ctx, const std::vector<KeyLine>& lines) {
  tagRADAR_BGREMOVE_INFO& bg = ctx.p->BGREMOVE;
  Dispatch(lines,
           {{"BGAccRemoveEnable", IntTo(&bg.BGAccRemoveEnable)},
            {"BGAccAvgCount", IntTo(&bg.BGAccAvgCount)},
            {"NoiseRemoveEnable", IntTo(&bg.NoiseRemoveEnable)},
            {"NoiseCoef", RealTo(&bg.NoiseCoef)},
            {"BGClusterRemoveEnable", IntTo(&bg.BGClusterRemoveEnable)},
            {"BGClusterAlpha", RealTo(&bg.BGClusterAlpha)},
            {"BGClusterBeta", RealTo(&bg.BGClusterBeta)}},
           "BGREMOVE");
  if (ctx.older) Dispatch(lines, {{"BGRemoveEnable", IntTo(&bg.BGAccRemoveEnable)}}, nullptr);
}

// Resets the whole table, then group k (split at ";") fills entry k when it
// has exactly four parts.
Handler AngleTableTo(tagRADAR_ANGLE_PAIR_INFO* table) {
  return [table](const KeyLine& l) {
    for (int i = 0; i < RADAR_MAX_ANGLE_PAIR_COUNT; ++i) table[i] = tagRADAR_ANGLE_PAIR_INFO{};
    std::vector<std::string_view> groups = Split(l.value, ";");
    for (int k = 0; k < static_cast<int>(groups.size()) && k < RADAR_MAX_ANGLE_PAIR_COUNT; ++k) {
      std::vector<std::string_view> parts = Split(groups[k], ",");
      if (parts.size() != 4) continue;
      table[k].ChannelA = AtoI(parts[0]);
      table[k].ChannelB = AtoI(parts[1]);
      table[k].PhaseInvert = AtoI(parts[2]);
      table[k].Spacing = AtoF(parts[3]);
    }
  };
}

void ReadObjectDetect(LoadContext& ctx, const std::vector<KeyLine>& lines) {
  tagRADAR_OBJECT_DETECT_INFO& od = ctx.p->OBJECTDETECT;
  Dispatch(lines,
           {{"RangeGateCount", IntTo(&od.RangeGateCount)},
            {"RangeGateMin", IntTo(&od.RangeGateMin)},
            {"RangeGateMax", IntTo(&od.RangeGateMax)},
            {"HorzAngleInfo", AngleTableTo(od.HorzAngleInfo)},
            {"VertAngleInfo", AngleTableTo(od.VertAngleInfo)},
            {"AngleCalcType", IntTo(&od.AngleCalcType)},
            {"MultiObjectTrack", IntTo(&od.MultiObjectTrack)},
            {"ObjectMinEnergy", RealTo(&od.ObjectMinEnergy)},
            {"ObjectDetectType", KeywordTo(&od.ObjectDetectType, S::ObjectDetectType)},
            {"MOD_ObjectAreaRadius", RealTo(&od.MOD_ObjectAreaRadius)},
            {"MOD_TrackMaxDistance", RealTo(&od.MOD_TrackMaxDistance)},
            {"ZMR_InterpolationRate", IntTo(&od.ZMR_InterpolationRate)},
            {"ZMR_MTIFuncType", IntTo(&od.ZMR_MTIFuncType)},
            {"ZMR_Threshold", RealTo(&od.ZMR_Threshold)},
            {"ZMR_DetectFrameRate", IntTo(&od.ZMR_DetectFrameRate)},
            {"ZMR_DisappearCount", IntTo(&od.ZMR_DisappearCount)},
            {"ZTG_Version", IntTo(&od.ZTG_Version)},
            {"ZTG_UsbOutputMode", IntTo(&od.ZTG_UsbOutputMode)},
            {"ZTG_RdmRoiRidxMin", IntTo(&od.ZTG_RdmRoiRidxMin)},
            {"ZTG_RdmRoiRidxMax", IntTo(&od.ZTG_RdmRoiRidxMax)},
            {"ZTG_TrackEnergyThd", IntTo(&od.ZTG_TrackEnergyThd)},
            {"ZTG_PhaseCalcRe", IntTo(&od.ZTG_PhaseCalcRe)},
            {"ZTG_PhaseCalcIm", IntTo(&od.ZTG_PhaseCalcIm)},
            {"ZTG_RangeResolution", IntTo(&od.ZTG_RangeResolution)},
            {"ZTG_RoiAngleMax", IntTo(&od.ZTG_RoiAngleMax)}},
           "OBJECTDETECT");
}

void ReadGesture(LoadContext& ctx, const std::vector<KeyLine>& lines) {
  tagRADAR_GESTURE_INFO& g = ctx.p->GESTURE;
  Dispatch(lines,
           {{"MoveWinLen", [&g](const KeyLine& l) { g.MoveWinLen = std::max(AtoI(l.value), 2); }},
            {"UD_SpeedMin", RealTo(&g.UD_SpeedMin)}},
           "GESTURE");
}

void ReadVitalSign(LoadContext& ctx, const std::vector<KeyLine>& lines) {
  tagRADAR_VITALSIGN_INFO& vs = ctx.p->VITALSIGN;
  Dispatch(lines,
           {{"Version", KeywordTo(&vs.Version, S::VitalSignVersion)},
            {"DrawAngleLine", IntTo(&vs.DrawAngleLine)},
            {"DrawPhaseLine", IntTo(&vs.DrawAngleLine)}},
           "VITALSIGN");
}

void ReadCalibration(LoadContext& ctx, const std::vector<KeyLine>& lines) {
  tagRADAR_CALIBRATION_INFO& cal = ctx.p->CALIBRATIONINFO;
  Dispatch(lines,
           {{"IsIVCMCalibration", IntTo(&cal.IsIVCMCalibration)},
            {"IVCMOffset", [&cal](const KeyLine& l) { ReadIntList(l.value, cal.IVCMOffset, RADAR_IVCM_OFFSET_COUNT); }},
            {"IsPhaseCalibration", IntTo(&cal.IsPhaseCalibration)},
            {"PhaseCalibration_RxBase",
             [&cal](const KeyLine& l) {
               ReadIntList(l.value, cal.PhaseCalibration_RxBase, RADAR_MAX_VIRTUAL_CHANNEL_COUNT);
             }},
            {"PhaseCalibration_Result",
             [&cal](const KeyLine& l) {
               ReadRealList(l.value, cal.PhaseCalibration_Result, RADAR_MAX_VIRTUAL_CHANNEL_COUNT);
             }},
            {"RxNeedRemap", IntTo(&cal.RxNeedRemap)},
            {"RemapRxIndex",
             [&cal](const KeyLine& l) { ReadIntList(l.value, cal.RemapRxIndex, RADAR_MAX_VIRTUAL_CHANNEL_COUNT); }}},
           "CALIBRATIONINFO");
}

// Decimal text of a small number (std::to_string would add a process-wide
// symbol to the library's exports).
std::string DecimalText(int v) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", v);
  return text;
}

void AppendPhaseShiftStep(tagTOURMALINE_CHIP_INFO* fe, std::string_view value) {
  double step[4] = {0.0, 0.0, 0.0, 0.0};
  ReadRealList(value, step, 4);
  for (double v : step) fe->PhaseShift.AddU64(RadarParameter_PhaseShiftItem(v));
}

// The keys of one front-end: prefix "Tourmaline%d_" for the current form,
// none for the legacy keys of front-end 0.
std::vector<KeyHandler> FrontEndHandlers(tagTOURMALINE_CHIP_INFO* fe, const std::string& prefix, bool legacy) {
  std::vector<KeyHandler> h;
  if (!legacy) h.push_back({prefix + "TxRotation", IntTo(&fe->TxRotation)});
  h.push_back({prefix + "ChannelEnable",
               [fe](const KeyLine& l) { ReadIntList(l.value, fe->ChannelEnable, TOURMALINE_CHANNEL_COUNT); }});
  h.push_back({prefix + "TxGain", [fe](const KeyLine& l) { ReadRealList(l.value, fe->TxGain, TOURMALINE_CHANNEL_COUNT); }});
  h.push_back({prefix + "Phase", [fe](const KeyLine& l) { ReadRealList(l.value, fe->Phase, TOURMALINE_CHANNEL_COUNT); }});
  for (int ch = 0; ch < TOURMALINE_CHANNEL_COUNT; ++ch)
    h.push_back({prefix + "Channel" + DecimalText(ch) + "Register", [fe, ch](const KeyLine& l) {
                   ReadIntList(l.value, fe->ChannelRegister[ch], TOURMALINE_CHANNEL_REGISTER_COUNT);
                 }});
  h.push_back({prefix + "GlobalRegister", [fe](const KeyLine& l) {
                 ReadIntList(l.value, fe->GlobalRegister, TOURMALINE_GLOBAL_REGISTER_COUNT);
               }});
  h.push_back({prefix + "PhaseShiftEnable", IntTo(&fe->PhaseShiftEnable)});
  if (legacy)
    h.push_back({"ChannelPhase", [fe](const KeyLine& l) { AppendPhaseShiftStep(fe, l.value); }});
  else
    h.push_back({prefix + "PhaseShift", [fe](const KeyLine& l) { AppendPhaseShiftStep(fe, l.value); }});
  return h;
}

void ReadTourmaline(LoadContext& ctx, const std::vector<KeyLine>& lines) {
  tagTOURMALINE_CONFIG_INFO& tm = ctx.p->TOURMALINE_CONFIG_INFO;
  Dispatch(lines,
           {{"UseTourmaline", IntTo(&tm.UseTourmaline)},
            {"TourmalineCount", CountTo(&tm.TourmalineCount, 0, RADAR_MAX_TOURMALINE_COUNT)}},
           nullptr);
  for (int i = 0; i < RadarParameter_GetUsedTourmalineCount(ctx.p); ++i)
    Dispatch(lines, FrontEndHandlers(&tm.TourmalineInfo[i], "Tourmaline" + DecimalText(i) + "_", false), nullptr);
  if (ctx.older) Dispatch(lines, FrontEndHandlers(&tm.TourmalineInfo[0], "", true), nullptr);
}

// Reads the wave keys into wave w; the output rows fall back to the chirps
// per frame, and a frame has at least one chirp.
void ReadWave(LoadContext& ctx, const std::vector<KeyLine>& lines, int w) {
  tagRADAR_WAVE_INFO& wi = ctx.p->MULTI_WAVE_INFO.WaveInfo[w];
  wi._1DFFTOutputStartRow = 0;
  wi._1DFFTOutputRows = -1;
  Dispatch(lines,
           {{"IdleFreq", RealTo(&wi.IdleFreq)},
            {"TopFreq", RealTo(&wi.TopFreq)},
            {"TxAntiPhase", [&wi](const KeyLine& l) { ReadIntGroups(l.value, wi.TxAntiPhase); }},
            {"TxPOutdBm", [&wi](const KeyLine& l) { ReadRealGroups(l.value, wi.TxPOutdBm); }},
            {"SamplesPerChirp", IntTo(&wi.SamplesPerChirp)},
            {"ChirpsPerFrame", IntTo(&wi.ChirpsPerFrame)},
            {"ChirpStartTimeUS", RealTo(&wi.ChirpStartTimeUS)},
            {"ChirpUpTimeUS", RealTo(&wi.ChirpUpTimeUS)},
            {"ChirpDownTimeUS", RealTo(&wi.ChirpDownTimeUS)},
            {"ChirpStopTimeUS", RealTo(&wi.ChirpStopTimeUS)},
            {"FramePreTimeUS", RealTo(&wi.FramePreTimeUS)},
            {"FrameNOPTimeUS", RealTo(&wi.FrameNOPTimeUS)},
            {"Frame2PDTimeUS", RealTo(&wi.Frame2PDTimeUS)},
            {"FrameTimeUS", RealTo(&wi.FrameTimeUS)},
            {"ChirpUpDownStepWidth", IntTo(&wi.ChirpUpDownStepWidth)},
            {"RawSampleOffset", IntTo(&wi.RawSampleOffset)},
            {"RawSampleRate", IntTo(&wi.RawSampleRate)},
            {"RawSampleStep", IntTo(&wi.RawSampleRate)},
            {"RawSampleSize", IntTo(&wi.RawSampleSize)},
            {"1DFFTScaleEnable", IntTo(&wi._1DFFTScaleEnable)},
            {"1DFFTWindowType", IntTo(&wi._1DFFTWindowType)},
            {"1DFFTOutputCutbitCount", IntTo(&wi._1DFFTOutputCutbitCount)},
            {"1DFFTInputMagnification", IntTo(&wi._1DFFTInputMagnification)},
            {"1DFFTCalcSize", IntTo(&wi._1DFFTCalcSize)},
            {"1DFFTWinCoefEnable", IntTo(&wi._1DFFTWinCoefEnable)},
            {"1DFFTWinCoefStart", IntTo(&wi._1DFFTWinCoefStart)},
            {"1DFFTWinCoefSize", IntTo(&wi._1DFFTWinCoefSize)},
            {"1DFFTOutputStartCol", IntTo(&wi._1DFFTOutputStartCol)},
            {"1DFFTOutputCols", IntTo(&wi._1DFFTOutputCols)},
            {"1DFFTOutputSize", IntTo(&wi._1DFFTOutputCols)},
            {"1DFFTOutputStartRow", IntTo(&wi._1DFFTOutputStartRow)},
            {"1DFFTOutputRows", IntTo(&wi._1DFFTOutputRows)},
            {"2DFFTScaleEnable", IntTo(&wi._2DFFTScaleEnable)},
            {"2DFFTWindowType", IntTo(&wi._2DFFTWindowType)},
            {"2DFFTCalcSize", IntTo(&wi._2DFFTCalcSize)},
            {"2DFFTOutputStartCol", IntTo(&wi._2DFFTOutputStartCol)},
            {"2DFFTOutputCols", IntTo(&wi._2DFFTOutputCols)},
            {"2DFFTOutputSize", IntTo(&wi._2DFFTOutputCols)},
            {"2DFFTOutputStartRow", IntTo(&wi._2DFFTOutputStartRow)},
            {"2DFFTOutputRows", IntTo(&wi._2DFFTOutputRows)}},
           nullptr);
  if (wi._1DFFTOutputRows <= 0 || wi._1DFFTOutputRows > wi.ChirpsPerFrame) wi._1DFFTOutputRows = wi.ChirpsPerFrame;
  if (wi.ChirpsPerFrame < 1) wi.ChirpsPerFrame = 1;
}

// The TX power of the legacy gain keys: row 0, 13 or 25 by level plus the
// chip's code. Rows outside the table give row 0.
void ApplyLegacyTxGain(LoadContext& ctx, int chip) {
  tagRADAR_CHIP_CONFIG_INFO& c = ctx.p->CHIPCONFIGINFO;
  static const int kLevelRow[3] = {0, 13, 25};
  int64_t row = int64_t{kLevelRow[std::clamp(ctx.txLevel[chip], 0, 2)]} + ctx.txCode[chip];
  int index = row < 0 || row > INT_MAX ? -1 : static_cast<int>(row);
  double pout = GetTxGainConfig(RadarChipType(c.ChipType), RadarPackageType(c.PackageType), index)->POutdBm;
  std::fill(std::begin(c.TxPOutdBm[chip]), std::end(c.TxPOutdBm[chip]), pout);
}

std::vector<KeyHandler> LegacyChipHandlers(LoadContext& ctx) {
  tagRADAR_CHIP_CONFIG_INFO& c = ctx.p->CHIPCONFIGINFO;
  auto allChips = [](int32_t* field, int32_t v) {
    for (int k = 0; k < RADAR_MAX_CHIP_COUNT; ++k) field[k] = v;
  };
  return {
      {"CascadingMode",
       [&c](const KeyLine& l) {
         if (EqualNoCase(l.value, "1Chip")) c.ChipCount = 1;
         if (EqualNoCase(l.value, "2Chip")) c.ChipCount = 2;
         if (EqualNoCase(l.value, "4Chip")) c.ChipCount = 4;
       }},
      {"TxOff", [&c](const KeyLine& l) { c.TxChannelBit[0] = AtoI(l.value) == 0 ? 1 : 0; }},
      {"TxType",
       [&c, allChips](const KeyLine& l) {
         if (EqualNoCase(l.value, "TxOFF")) allChips(c.TxChannelBit, 0);
         if (EqualNoCase(l.value, "Tx1")) allChips(c.TxChannelBit, -1);
       }},
      {"RxType",
       [&c, allChips](const KeyLine& l) {
         static const struct {
           const char* name;
           int bits;
         } kTypes[] = {{"RxOFF", 0}, {"Rx_ALL", -1}, {"Rx1", 1}, {"Rx2", 2}, {"Rx3", 4}, {"Rx4", 8}};
         for (const auto& t : kTypes)
           if (EqualNoCase(l.value, t.name)) allChips(c.RxChannelBit, t.bits);
       }},
      {"DSInterval", IntTo(&c.MCUDSRate)},
      {"DSRate", IntTo(&c.MCUDSRate)},
      {"EnableLowPower", IntTo(&c.LowPowerLevel)},
      {"DMAThreshold", [&c, allChips](const KeyLine& l) { allChips(c.DMAThreshold, AtoI(l.value)); }},
      {"SPISlaveMode", [&c, allChips](const KeyLine& l) { allChips(c.SPISlaveMode, AtoI(l.value)); }},
      {"SPIClockDiv",
       [&c](const KeyLine& l) {
         double base = 0;
         if (RadarParameter_IsGarnetChip(c.ChipType)) base = 50;
         if (c.ChipType == RADAR_CHIP_QUARTZ_A || c.ChipType == RADAR_CHIP_ONYX_IV) base = 600;
         if (c.ChipType == RADAR_CHIP_QUARTZ_B || c.ChipType == RADAR_CHIP_QUARTZ_C || c.ChipType == RADAR_CHIP_ONYX_V)
           base = 1000;
         if (base == 0) return;
         double div[RADAR_MAX_CHIP_COUNT];
         int n = ReadRealList(l.value, div, RADAR_MAX_CHIP_COUNT);
         for (int k = 0; k < n; ++k)
           if (div[k] != 0) c.SPIClockMHz[k] = base / div[k];  // a zero divisor leaves the clock
       }},
      {"SPIMerged",
       [&c](const KeyLine& l) {
         int flags[RADAR_MAX_CHIP_COUNT] = {};
         ReadIntList(l.value, flags, RADAR_MAX_CHIP_COUNT);
         for (int k = 0; k < RADAR_MAX_CHIP_COUNT; ++k) c.SPIChannels[k] = flags[k] ? 1 : 2;
       }},
      {"LVDSClock", [&c](const KeyLine& l) { ReadRealList(l.value, c.LVDSClockMHz, RADAR_MAX_CHIP_COUNT); }},
      {"HighPassFilterFreq", KeywordTo(&c.HPFType, S::HPFType)},
      {"TxPOutdBm",
       [&c](const KeyLine& l) {
         double v[RADAR_MAX_CHIP_COUNT];
         int n = ReadRealList(l.value, v, RADAR_MAX_CHIP_COUNT, ",");
         for (int k = 0; k < n; ++k) std::fill(std::begin(c.TxPOutdBm[k]), std::end(c.TxPOutdBm[k]), v[k]);
       }},
      {"RxGaindB",
       [&c](const KeyLine& l) {
         double v[RADAR_MAX_CHIP_COUNT];
         int n = ReadRealList(l.value, v, RADAR_MAX_CHIP_COUNT, ",");
         for (int k = 0; k < n; ++k) std::fill(std::begin(c.RxGaindB[k]), std::end(c.RxGaindB[k]), v[k]);
       }},
      {"TxGainLevel",
       [&ctx](const KeyLine& l) {
         int k = 0;
         for (std::string_view name : SplitAny(l.value, ",;")) {
           if (k >= RADAR_MAX_CHIP_COUNT) break;
           ctx.txLevel[k++] = EqualNoCase(name, "Professional") ? 0 : (EqualNoCase(name, "Special") ? 2 : 1);
         }
         for (int chip = 0; chip < RADAR_MAX_CHIP_COUNT; ++chip) ApplyLegacyTxGain(ctx, chip);
       }},
      {"TxGainCode",
       [&ctx](const KeyLine& l) {
         int n = ReadIntList(l.value, ctx.txCode, RADAR_MAX_CHIP_COUNT);
         for (int chip = 0; chip < n; ++chip) ApplyLegacyTxGain(ctx, chip);
       }},
      {"RxGainCode",
       [&ctx, &c](const KeyLine& l) {
         int n = ReadIntList(l.value, ctx.rxCode, RADAR_MAX_CHIP_COUNT);
         for (int chip = 0; chip < n; ++chip) {
           double gain =
               GetRxGainConfig(RadarChipType(c.ChipType), RadarPackageType(c.PackageType), ctx.rxCode[chip])->GaindB;
           std::fill(std::begin(c.RxGaindB[chip]), std::end(c.RxGaindB[chip]), gain);
         }
       }},
  };
}

void ReadChipConfig(LoadContext& ctx, const std::vector<KeyLine>& lines) {
  tagRADAR_CHIP_CONFIG_INFO& c = ctx.p->CHIPCONFIGINFO;
  // The chip type first: every other key may depend on it.
  for (const KeyLine& l : lines)
    if (EqualNoCase(l.key, "ChipType")) {
      c.ChipType = RadarKeyword_Read(S::ChipType, l.value.c_str());
      break;
    }
  Dispatch(lines, LegacyChipHandlers(ctx), nullptr);
  ReadWave(ctx, lines, 0);
  auto perChipInts = [](int32_t* field) {
    return [field](const KeyLine& l) { ReadIntList(l.value, field, RADAR_MAX_CHIP_COUNT); };
  };
  auto perChipReals = [](double* field) {
    return [field](const KeyLine& l) { ReadRealList(l.value, field, RADAR_MAX_CHIP_COUNT); };
  };
  Dispatch(lines,
           {{"ChipType", KeywordTo(&c.ChipType, S::ChipType)},
            {"PackageType", KeywordTo(&c.PackageType, S::PackageType)},
            {"ChipCount", CountTo(&c.ChipCount, 1, RADAR_MAX_CHIP_COUNT)},
            {"ChipAddrSupport", IntTo(&c.ChipAddrSupport)},
            {"ChipAddr", [&c](const KeyLine& l) { ReadIntList(l.value, c.ChipAddr, RADAR_MAX_CHIP_COUNT); }},
            {"SourceType", KeywordTo(&c.SourceType, S::SourceType)},
            {"DriverType", KeywordTo(&c.DriverType, S::DriverType)},
            {"ConfigInterface", KeywordTo(&c.ConfigInterface, S::ConfigInterface)},
            {"DspOutputType", KeywordTo(&c.DspOutputType, S::DspOutputType)},
            {"WaveType", KeywordTo(&c.WaveType, S::WaveType)},
            {"DataType", KeywordTo(&c.DataType, S::DataType)},
            {"BistData", IntTo(&c.BistData)},
            {"TxChannelBit", perChipInts(c.TxChannelBit)},
            {"RxChannelBit", perChipInts(c.RxChannelBit)},
            {"TxPOutdBm", [&c](const KeyLine& l) { ReadRealGroups(l.value, c.TxPOutdBm); }},
            {"RxGaindB", [&c](const KeyLine& l) { ReadRealGroups(l.value, c.RxGaindB); }},
            {"DMAThreshold", perChipInts(c.DMAThreshold)},
            {"SPISlaveMode", perChipInts(c.SPISlaveMode)},
            {"SPIClockMHz", perChipReals(c.SPIClockMHz)},
            {"SPIChannels", perChipInts(c.SPIChannels)},
            {"LVDSClockMHz", perChipReals(c.LVDSClockMHz)},
            {"LVDSChannels", perChipInts(c.LVDSChannels)},
            {"UARTBaudrate", perChipInts(c.UARTBaudrate)},
            {"IIREnable", IntTo(&c.IIREnable)},
            {"IIRCoef", IntTo(&c.IIRCoef)},
            {"HPFType", KeywordTo(&c.HPFType, S::HPFType)},
            {"AdcOvfDetectEnable", IntTo(&c.AdcOvfDetectEnable)},
            {"AdcOvfDetectThreshold", IntTo(&c.AdcOvfDetectThreshold)},
            {"CFarCoef1Index", IntTo(&c.CFarCoef1Index)},
            {"CFarCoef2Index", IntTo(&c.CFarCoef2Index)},
            {"CFarCoef1Value", IntTo(&c.CFarCoef1Value)},
            {"CFarCoef2Value", IntTo(&c.CFarCoef2Value)},
            {"CFarCoef3Value", IntTo(&c.CFarCoef3Value)},
            {"FrameHeaderAutoReset", IntTo(&c.FrameHeaderAutoReset)},
            {"ChirpHeaderAutoReset", IntTo(&c.ChirpHeaderAutoReset)},
            {"RegisterAutoBootup", IntTo(&c.RegisterAutoBootup)},
            {"RegisterAutoBootupEnable", IntTo(&c.RegisterAutoBootup)},
            {"NewDataFormat", IntTo(&c.NewDataFormat)},
            {"LowPowerLevel", IntTo(&c.LowPowerLevel)},
            {"RegisterBitType", KeywordTo(&c.RegisterBitType, S::RegisterBitType)},
            {"FpgaRegisterBitType", KeywordTo(&c.FpgaRegisterBitType, S::RegisterBitType)},
            {"EnableHWAdcReset", IntTo(&c.EnableHWAdcReset)},
            {"MCUDSRate", IntTo(&c.MCUDSRate)},
            {"MCUDataWrapper", IntTo(&c.MCUDataWrapper)},
            {"StartDelayTimeMS", IntTo(&c.StartDelayTimeMS)},
            {"2DFFTPeakDetectGateMin", IntTo(&c._2DFFTPeakDetectGateMin)},
            {"2DFFTPeakDetectGateMax", IntTo(&c._2DFFTPeakDetectGateMax)},
            {"2DFFTPeakDetectVelocityMin", IntTo(&c._2DFFTPeakDetectVelocityMin)},
            {"2DFFTPeakDetectVelocityMax", IntTo(&c._2DFFTPeakDetectVelocityMax)},
            {"2DFFTPeakActiveFrameCount", IntTo(&c._2DFFTPeakActiveFrameCount)},
            {"2DFFTPeakInactiveFrameCount", IntTo(&c._2DFFTPeakInactiveFrameCount)},
            {"2DFFTPeakThreshold",
             [&c](const KeyLine& l) { ReadIntList(l.value, c._2DFFTPeakThreshold, RADAR_2DFFT_PEAK_THRESHOLD_COUNT); }}},
           nullptr);
  // Counts set by the legacy key are bounded as well.
  c.ChipCount = std::clamp(c.ChipCount, 1, RADAR_MAX_CHIP_COUNT);
}

void ReadMultiWave(LoadContext& ctx, const std::vector<KeyLine>& lines) {
  tagRADAR_MULTI_WAVE_INFO& mw = ctx.p->MULTI_WAVE_INFO;
  Dispatch(lines,
           {{"WaveCount", CountTo(&mw.WaveCount, 1, RADAR_MAX_WAVE_COUNT)},
            {"WaveCombineMode", IntTo(&mw.WaveCombineMode)},
            {"TxWaveSelect", [&mw](const KeyLine& l) { ReadIntGroups(l.value, mw.TxWaveSelect); }}},
           "MULTI_WAVE_INFO");
}

struct Section {
  const char* header;
  void (*read)(LoadContext&, const std::vector<KeyLine>&);
};
const Section kSections[] = {
    {"[PROTOCOL]", ReadProtocol},
    {"[PROTOCAL]", ReadProtocol},
    {"[NETDATA]", ReadNetData},
    {"[PERIPHERALDEVICE]", ReadPeripheral},
    {"[DATASAVE]", ReadDataSave},
    {"[BGREMOVE]", ReadBGRemove},
    {"[OBJECTDETECT]", ReadObjectDetect},
    {"[GESTURE]", ReadGesture},
    {"[VITALSIGN]", ReadVitalSign},
    {"[CALIBRATIONINFO]", ReadCalibration},
    {"[TOURMALINE_CONFIG_INFO]", ReadTourmaline},
    {"[CHIPCONFIGINFO]", ReadChipConfig},
    {"[CHIPINFO]", ReadChipConfig},
    {"[MULTI_WAVE_INFO]", ReadMultiWave},
};

struct Block {
  std::string header;  // "[NAME]", blanks removed
  std::string_view body;
  int firstLine;  // number of the body's first line in the file, from 1
};

// Blocks of the text: lines trimmed at both ends, blocks separated by an
// empty line. A block's header runs from its first "[" to the first "]"
// followed by a line end; blocks without one or without a body are dropped.
std::vector<Block> SplitBlocks(const std::string& text) {
  std::vector<Block> blocks;
  const char* counted = text.data();  // line ends counted up to here
  int line = 1;
  for (std::string_view block : Split(text, "\r\n\r\n")) {
    size_t open = block.find('[');
    if (open == std::string_view::npos) continue;
    size_t close = block.find("]\r\n", open);
    if (close == std::string_view::npos) continue;
    std::string_view body = block.substr(close + 3);
    if (body.empty()) continue;
    line += static_cast<int>(std::count(counted, body.data(), '\n'));
    counted = body.data();
    blocks.push_back({WithoutBlanks(block.substr(open, close - open + 1)), body, line});
  }
  return blocks;
}

// The text with every line trimmed and ended by "\r\n". "\r\n" and "\n"
// both end a line, so a file written on Linux, or one with mixed line ends,
// reads line for line as the writer's own text; line k of the result is
// line k of the file.
std::string TrimmedLines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  bool first = true;
  for (std::string_view line : Split(text, "\n")) {
    if (!first) out += "\r\n";
    first = false;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out += Trim(line);
  }
  return out;
}

// The version text of the first [VERSION] block with a body; false when
// there is none.
bool FindVersion(const std::vector<Block>& blocks, std::string* version) {
  for (const Block& b : blocks) {
    if (!EqualNoCase(b.header, "[VERSION]")) continue;
    version->clear();
    for (const KeyLine& l : KeyLines(b.body, b.firstLine))
      if (EqualNoCase(l.key, "ver")) {
        *version = l.value;
        break;
      }
    return true;
  }
  return false;
}

bool IsWaveHeader(std::string_view header, int* wave) {
  constexpr std::string_view kPrefix = "[WAVE_INFO_";
  if (header.size() != kPrefix.size() + 2 || !StartsWithNoCase(header, kPrefix) || header.back() != ']') return false;
  char digit = header[kPrefix.size()];
  if (digit < '0' || digit >= '0' + RADAR_MAX_WAVE_COUNT) return false;
  *wave = digit - '0';
  return true;
}

std::string ResolveAgainstProgramFolder(const wchar_t* path) {
  CBaseStringA absolute;
  GetFileAbsolutePathA(&absolute, WideToUtf8(path).c_str(), GetProgramFolder().c_str());
  return absolute.GetString();
}

}  // namespace

void VRX_Interface_RadarParameter_SaveToBuffer(CBaseStringA* out, const tagRADARPARAMETER* p) {
  if (!out || !p) return;
  out->AppendFormat("[VERSION]\r\nVer=%s\r\n\r\n", RADAR_CONFIG_VERSION);
  Writer w(out);
  WriteSettings(w, p);
  auto* registers = const_cast<tagRADAR_REGISTER_INFO*>(&p->RegisterInfo);
  for (int chip = 0; chip < RadarParameter_GetUsedChipCount(p); ++chip)
    RadarParameter_GenerateChipRegisterInfo(chip, registers, "0x%08X = 0x%08X\r\n", out);
  RadarParameter_GenerateFPGARegisterInfo(registers, "0x%08X = 0x%08X\r\n", out);
}

int VRX_Interface_RadarParameter_SaveToFile(const wchar_t* path, const tagRADARPARAMETER* p) {
  if (!path || !*path || !p) {
    DbgOutputA(3, "VRX_Interface_RadarParameter_SaveToFile: no file or no record\r\n");
    return 0;
  }
  CBaseStringA text;
  VRX_Interface_RadarParameter_SaveToBuffer(&text, p);
  std::string file = ResolveAgainstProgramFolder(path);
  if (!WriteFileDataA(file.c_str(), text.GetString(), text.GetLength(), 0)) {
    // Callers read errno for the reason; the log must not overwrite it.
    const int error = errno;
    DbgOutputA(3, "VRX_Interface_RadarParameter_SaveToFile: writing %s failed\r\n", file.c_str());
    errno = error;
    return 0;
  }
  return 1;
}

int VRX_Interface_RadarParameter_LoadFromBuffer(const char* text, int length, tagRADARPARAMETER* p) {
  if (!p) return 0;
  VRX_Interface_RadarParameter_Init(p);
  if (!text) return 0;
  std::string_view all = length < 0 ? std::string_view(text) : std::string_view(text, static_cast<size_t>(length));
  std::string trimmed = TrimmedLines(all);
  std::vector<Block> blocks = SplitBlocks(trimmed);

  std::string version;
  if (!FindVersion(blocks, &version)) return 0;
  LoadContext ctx{p};
  ctx.older = version != RADAR_CONFIG_VERSION;

  for (const Block& b : blocks) {
    int wave = 0;
    if (IsWaveHeader(b.header, &wave)) {
      ReadWave(ctx, KeyLines(b.body, b.firstLine), wave);
      continue;
    }
    if (RadarParameter_Is_RegisterDomain(b.header.c_str(), static_cast<int>(b.header.size()))) {
      RadarParameter_Parse_RegisterSegmentInfo(b.header.c_str(), static_cast<int>(b.header.size()), b.body.data(),
                                               static_cast<int>(b.body.size()), &p->RegisterInfo);
      continue;
    }
    for (const Section& s : kSections)
      if (EqualNoCase(b.header, s.header)) {
        s.read(ctx, KeyLines(b.body, b.firstLine));
        break;
      }
  }
  p->Normalize();
  return 1;
}

int VRX_Interface_RadarParameter_LoadFromFile(const wchar_t* path, tagRADARPARAMETER* p) {
  if (!p) return 0;
  unsigned char* data = nullptr;
  int length = 0;
  if (!path || !*path) {
    DbgOutputA(3, "VRX_Interface_RadarParameter_LoadFromFile: no file name given\r\n");
  } else {
    const std::string file = ResolveAgainstProgramFolder(path);
    length = ReadFileDataA(file.c_str(), &data);
    if (length <= 0)
      DbgOutputA(3, "VRX_Interface_RadarParameter_LoadFromFile: reading %s failed: %s\r\n", file.c_str(),
                 GetReadFailureReasonA(file.c_str()).c_str());
  }
  if (length <= 0) {
    VRX_Interface_RadarParameter_Init(p);
    if (data) ReleaseFileData(data);
    return 0;
  }
  int result = VRX_Interface_RadarParameter_LoadFromBuffer(reinterpret_cast<const char*>(data), length, p);
  std::wmemset(p->ConfigPath, 0, RADAR_PATH_LENGTH);
  std::wcsncpy(p->ConfigPath, path, RADAR_PATH_LENGTH - 1);
  ReleaseFileData(data);
  return result;
}
