/*
 * Turns a radar parameter record into the texts of the register window and compares two register
 * texts. The statistics bring the record up to date, derive the timing, range and speed figures
 * from one wave, then average data rates over all used waves and set them against the link's
 * capacity. The register view splits both texts into blocks, pairs blocks by header and marks
 * lines that differ at the same position. The firmware text is built straight from the record's
 * lists, and writing it to disk is a separate step.
 */
#include "dialvex/regconfig/RegSettingInfo.h"

#include "dialvex/regconfig/RegSettingController.h"
#include "dialvex/regconfig/RegParamHelpers.h"
#include "dialvex/regconfig/RegShownTexts.h"

#include "commora/BaseString.h"
#include "commora/DbgOutput.h"
#include "commora/FileOps.h"
#include "commora/FileUtil.h"
#include "procyra/parameter/RadarChipTraits.h"
#include "procyra/parameter/RadarParameter.h"
#include "procyra/parameter/RadarRegisterInfo.h"
#include "ui/UiStrings.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <strings.h>

namespace {

// The UTF-8 bytes serve as printf formats and arguments. A temporary result lives until the end of
// the full expression, so constData() may be used within the same call but not kept.
QByteArray Utf8Of(UINT id) { return UiLoadString(id).toUtf8(); }

double FiniteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }

// A rate in bytes (or bits) per second as the file-size text, never from a
// non-finite or negative value.
QByteArray RateText(double perSecond) {
  const double value = FiniteOrZero(perSecond);
  if (value <= 0) return QByteArray(FormatFileSizeA(0).Str().c_str());
  const double bounded = std::min(value, static_cast<double>(std::numeric_limits<uint64_t>::max()));
  // The cast to an integer drops the fraction, so the text is made from whole units.
  return QByteArray(FormatFileSizeA(static_cast<double>(static_cast<uint64_t>(bounded))).Str().c_str());
}

// Rounds halves away from zero. A value beyond the int range gives 0, not the nearest limit,
// because converting it would be undefined.
int RoundedCount(double value) {
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<int>::max()) return 0;
  return static_cast<int>(std::lround(value));
}

double ChirpPeriodUS(const tagRADAR_WAVE_INFO& wave) {
  return wave.ChirpStartTimeUS + wave.ChirpUpTimeUS + wave.ChirpDownTimeUS + wave.ChirpStopTimeUS;
}

bool WindowedDataType(int dataType) {
  return dataType == 2 || dataType == 3 || dataType == 4 || dataType == 6 || dataType == 7;
}

// The part of the text up to and including its first ']', for matching
// blocks of one kind across chips; npos when there is none.
size_t HeaderEnd(const std::string& block) { return block.find(']'); }

// Both headers must have their ']' at the same index, so chip numbers with different digit counts
// do not match. A block without a header matches nothing, which also keeps the view's own heading
// out of the comparison.
bool SameKind(const std::string& a, const std::string& b) {
  const size_t k = HeaderEnd(a);
  if (k == std::string::npos || k != HeaderEnd(b)) return false;
  // Leaves out the two characters before ']', the chip digit among them. In
  // "[CHIPCONFIGREGISTER0]" the ']' is at index 20, so the 18 characters "[CHIPCONFIGREGISTE" are
  // compared.
  const size_t n = k >= 2 ? k - 2 : 0;
  return strncasecmp(a.c_str(), b.c_str(), n) == 0;
}

std::vector<std::string> Split(const std::string& text, const wchar_t* separator) {
  // The register texts are ASCII, so the wide split serves them unchanged.
  std::wstring wide(text.begin(), text.end());
  std::vector<std::string> parts;
  for (const std::wstring& part : DevideStringByStringListW(wide.c_str(), static_cast<int>(wide.size()), separator))
    parts.emplace_back(part.begin(), part.end());
  return parts;
}

// Comment lines go before any line is indexed, so a '#' line in one text does not shift the
// comparison by position.
std::vector<std::string> ShownLines(const std::string& block) {
  std::vector<std::string> lines;
  for (std::string& line : Split(block, L"\r\n"))
    if (line[0] != '#') lines.push_back(std::move(line));
  return lines;
}

}  // namespace

tagREG_STATISTICS RegStatistics(tagRADARPARAMETER* record, int wave, int chip) {
  // Must come before the calculations, which read the FrameTimeUS it writes. This is why the
  // record is not const.
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(record);
  const tagRADAR_CHIP_CONFIG_INFO& ci = record->CHIPCONFIGINFO;
  const int w = std::clamp(wave, 0, RADAR_MAX_WAVE_COUNT - 1);
  const int k = std::clamp(chip, 0, RADAR_MAX_CHIP_COUNT - 1);
  const tagRADAR_WAVE_INFO& wi = record->MULTI_WAVE_INFO.WaveInfo[w];
  tagREG_STATISTICS out;

  const double clk = GetChipClockMHz(record);
  const double bandwidth = RadarParameter_GetSampleBandwidth(record, w);
  const int ramp = static_cast<int>(clk * wi.ChirpUpTimeUS);
  // Sample positions are counted in clocks from the start of the up ramp. At 2.5 MHz a start time
  // of 40 us is 100 clocks, so an offset of 110 begins 10 clocks into the ramp.
  int start = wi.RawSampleOffset - static_cast<int>(clk * wi.ChirpStartTimeUS);
  int end = start + wi.RawSampleRate * wi.RawSampleSize;
  // Here only the windowed samples count, so start moves to the window's first sample and end is
  // computed again from the moved start.
  if (RadarChip_IsGarnetEDesign(ci.ChipType) && wi._1DFFTWinCoefEnable) {
    start += wi.RawSampleRate * wi._1DFFTWinCoefStart;
    end = start + wi.RawSampleRate * wi._1DFFTWinCoefSize;
  }
  // Samples outside the ramp add nothing to the range figure. The inner max keeps the upper bound
  // from falling below 0, as std::clamp is undefined for reversed bounds.
  start = std::clamp(start, 0, std::max(ramp, 0));
  end = std::clamp(end, 0, std::max(ramp, 0));
  // Half the speed of light over the bandwidth, scaled by the share of the FFT that samples fill:
  // 256 samples in a 512-point FFT halve the cell. The lower bound of 1 Hz avoids dividing by a
  // zero bandwidth.
  const double rangeRes = 1.5e8 / std::max(bandwidth, 1.0) * (end - start) /
                          (static_cast<double>(wi.RawSampleRate) * wi._1DFFTCalcSize);
  const double carrier = ci.WaveType == RADAR_WAVE_CW ? wi.IdleFreq : (wi.IdleFreq + wi.TopFreq) * 0.5;
  const double period = ChirpPeriodUS(wi);
  // Wavelength over twice the observation time. The chirp period is multiplied by the active Tx
  // count and MCUDSRate, and 1e-6 turns its microseconds into seconds.
  const double speedRes = 3e8 / (period * (2.0 * wi._2DFFTCalcSize) *
                                 (GetActiveTxChannelCount(record) * static_cast<double>(ci.MCUDSRate) * carrier * 1e-6));
  // Half of the Doppler bins serve each direction of movement, so 32 bins reach 16 times the
  // resolution.
  const double maxSpeed = (wi._2DFFTCalcSize / 2) * speedRes;
  // The loaded strings are the printf formats. Their conversions must agree with these arguments
  // in order and type, so a changed text needs a matching change here.
  if (ci.WaveType == RADAR_WAVE_CW)
    out.radio = QString::asprintf(Utf8Of(IDS_STAT_CW).constData(), clk, wi.IdleFreq * 1e-9, maxSpeed, speedRes);
  else
    out.radio = QString::asprintf(Utf8Of(IDS_STAT_CHIRP).constData(), clk, bandwidth * 1e-9, maxSpeed, speedRes,
                                  wi._1DFFTOutputCols * rangeRes, rangeRes);

  const int used = wi._1DFFTWinCoefEnable && WindowedDataType(ci.DataType) ? wi.RawSampleRate * wi._1DFFTWinCoefSize
                                                                            : wi.RawSampleRate * wi.RawSampleSize;
  out.timing = QString::asprintf(Utf8Of(IDS_STAT_TIMING).constData(),
                                 RoundedCount(wi.ChirpsPerFrame * 1e6 / wi.FrameTimeUS), period,
                                 wi.RawSampleRate * wi.RawSampleSize / clk, wi.FrameTimeUS * 0.001, ramp, used);

  double rate = 0;
  double time = 0;
  VRX_Interface_RadarParameter_CalcChirpWaveTranferTime(record, k, w, &rate, &time);
  double bytes = 0;
  for (int c = 0; c < RadarParameter_GetUsedChipCount(record); ++c)
    bytes += VRX_Interface_RadarParameter_CalcChipTotalBytesPerFrame(record, c);
  const int waves = RadarParameter_GetUsedWaveCount(record);
  double chirpTime = 0;
  double frameTime = 0;
  for (int i = 0; i < waves; ++i) {
    const tagRADAR_WAVE_INFO& each = record->MULTI_WAVE_INFO.WaveInfo[i];
    // A wave with a single chirp per frame counts its whole frame time, which makes its peak rate
    // equal to its mean rate.
    chirpTime += each.ChirpsPerFrame == 1 ? each.FrameTimeUS : each.ChirpsPerFrame * ChirpPeriodUS(each);
    frameTime += each.FrameTimeUS;
  }
  // Bytes per frame over the average chirp time of the waves; the mean rate below uses the average
  // frame time instead. Chirps that fill 31904 us of a 32000 us frame turn a mean of 515.62KB/s
  // into a peak of 517.18KB/s. Zero times give a non-finite quotient, which RateText shows as 0.
  const QByteArray peak = RateText(bytes * 1e6 / (chirpTime / std::max(waves, 1)));
  const QByteArray mean = RateText(bytes * 1e6 / (frameTime / std::max(waves, 1)));

  const char* name = nullptr;
  UINT nameId = 0;
  double capacity = 0;
  switch (ci.DspOutputType) {
    case RADAR_DSP_OUTPUT_DSP_SPI: nameId = IDS_STAT_SPI, capacity = ci.SPIClockMHz[k] * 1e6; break;
    case RADAR_DSP_OUTPUT_ADC_LVDS: nameId = IDS_STAT_LVDS, capacity = ci.LVDSClockMHz[k] * 1e6; break;
    case RADAR_DSP_OUTPUT_DSP_UART: nameId = IDS_STAT_UART, capacity = ci.UARTBaudrate[k]; break;
    default: break;
  }
  // Owns the bytes name points to, so it must outlive the asprintf calls below.
  const QByteArray nameText = nameId ? Utf8Of(nameId) : QByteArray();
  if (nameId) name = nameText.constData();
  if (name) {
    out.pc = QString::asprintf(Utf8Of(IDS_STAT_PC).constData(), peak.constData(), mean.constData());
    out.linkSpeed = QString::asprintf(Utf8Of(IDS_STAT_LINK_SPEED).constData(), name, RateText(rate).constData());
    out.linkTime = QString::asprintf(Utf8Of(IDS_STAT_LINK_TIME).constData(), name, time);
    out.linkOverload = rate > capacity;
  } else if (ci.DspOutputType == RADAR_DSP_OUTPUT_ADC_IO) {
    out.pc = QString::asprintf(Utf8Of(IDS_STAT_PC).constData(), mean.constData(), mean.constData());
  }
  return out;
}

QString RegChipLabel(const tagRADARPARAMETER* record) {
  static const struct {
    int type;
    const char* name;
  } kNames[] = {
      {0x000, "Sensor_GarnetD"},      {0x100, "Sensor_GarnetE"}, {0x102, "Sensor_QuartzA"},
      {0x110, "Sensor_Malachite2VA"}, {0x120, "Sensor_Peridot"}, {0x200, "Sensor_GarnetEH"},
      {0x202, "Sensor_QuartzB"},      {0x203, "Sensor_OnyxIV"},  {0x210, "Sensor_Malachite2VB"},
      {0x302, "Sensor_QuartzC"},      {0x303, "Sensor_OnyxV"},
  };
  const tagRADAR_CHIP_CONFIG_INFO& ci = record->CHIPCONFIGINFO;
  QString label = UiLoadString(IDS_REGTEXT_UNKNOWN);
  // A type without a row in the table keeps the "unknown" text, so a new chip needs its own entry.
  for (const auto& n : kNames)
    if (n.type == ci.ChipType) label = QString::fromLatin1(n.name);
  if (ci.PackageType == RADAR_PACKAGE_AIP) label += QStringLiteral(" + AIP");
  if (ci.PackageType == RADAR_PACKAGE_ECO_QFN) label += QStringLiteral(" + ECO_QFN");
  if (record->TOURMALINE_CONFIG_INFO.UseTourmaline) label += QStringLiteral(" + Tourmaline");
  return label;
}

tagREG_VIEW_TEXT RegCompareRegisterText(const std::string& oldText, const std::string& newText) {
  tagREG_VIEW_TEXT view;
  view.lines.push_back({UiLoadString(IDS_REGTEXT_VIEW_HEADER).toStdString(), false});
  view.lines.push_back({"", false});
  const std::vector<std::string> oldBlocks = Split(oldText, L"\r\n\r\n");
  int firstChange = -1;
  for (const std::string& block : Split(newText, L"\r\n\r\n")) {
    // Takes the first old block of the same kind. With no match oldLines stays empty, and every
    // item line of the new block is red.
    auto match = std::find_if(oldBlocks.begin(), oldBlocks.end(),
                              [&block](const std::string& old) { return SameKind(old, block); });
    const std::vector<std::string> oldLines = match == oldBlocks.end() ? std::vector<std::string>() : ShownLines(*match);
    const std::vector<std::string> lines = ShownLines(block);
    for (size_t i = 0; i < lines.size(); ++i) {
      // Lines are compared by index, not by address, so one inserted register also reddens the
      // lines after it wherever they differ from the old line at their index. Header lines are
      // never red.
      const bool red = lines[i][0] != '[' &&
                       (i >= oldLines.size() || strcasecmp(oldLines[i].c_str(), lines[i].c_str()) != 0);
      // The size before push_back is the index this line is about to get.
      if (red && firstChange < 0) firstChange = static_cast<int>(view.lines.size());
      view.lines.push_back({lines[i], red});
    }
    view.lines.push_back({"", false});
  }
  // Without an old text no block finds a match and every item would be red, so the marks are
  // cleared afterwards.
  if (oldText.empty()) {
    for (tagREG_VIEW_LINE& line : view.lines) line.red = false;
    firstChange = -1;
  }
  view.firstChange = std::max(firstChange, 0);
  return view;
}

std::string RegViewPlainText(const tagREG_VIEW_TEXT& view) {
  std::string text;
  for (const tagREG_VIEW_LINE& line : view.lines) text += line.text + "\r\n";
  return text;
}

std::string RegFirmwareText(const tagRADARPARAMETER* record, int chip) {
  const int k = std::clamp(chip, 0, RADAR_REGISTER_CHIP_MAX - 1);
  // The format supplies the line end too; nothing is appended after an item.
  const char* format = RegSettingItemFormat(record->CHIPCONFIGINFO.RegisterBitType);
  std::string text;
  char line[64];
  for (int segment = 0; segment < RADAR_REGISTER_SEGMENT_COUNT; ++segment) {
    const CPtrListCtrl* list = record->RegisterInfo.GetList(segment, k);
    for (int i = 0; i < list->GetCount(); ++i) {
      const uint64_t item = list->GetU64(i);
      std::snprintf(line, sizeof line, format, RadarRegister_ItemAddress(item), RadarRegister_ItemValue(item));
      text += line;
    }
  }
  return text;
}

bool RegWriteFirmwareFile(const std::string& path, const std::string& text, int* error) {
  // Clears an older error, so a failure that sets no errno reports 0 and not a stale code.
  errno = 0;
  if (WriteFileDataA(path.c_str(), text.data(), static_cast<int>(text.size()), 0)) return true;
  // Before the log line can change it.
  if (error) *error = errno;
  DbgOutputA(1, "Write firmware text failed: %s\r\n", path.c_str());
  return false;
}
