/*
 * Converts a radar record into the ticks, list items and texts of two kinds of settings form, and
 * back. In both models Load must run first, because it fills the state and, for Garnet E, the
 * bounds that depend on the record; the caller then edits that state through State(), and Store
 * parses it into the same record. Range and IsEnabled answer from the current values, so they can
 * be asked again after each change. Numbers travel as text: Number writes them and
 * AdvSettingTextToInt reads them back, with unreadable text becoming 0.
 */
#include "dialvex/regconfig/ChipAdvSettingModel.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iterator>

namespace {

std::string Number(int value) { return std::to_string(value); }

// The item of list holding value; fallback when none does.
template <size_t N>
int ItemOf(const int (&list)[N], int value, int fallback) {
  // The first match wins, so 64 in kAdcThresholds gives item 4.
  auto found = std::find(std::begin(list), std::end(list), value);
  return found == std::end(list) ? fallback : static_cast<int>(found - std::begin(list));
}

// A selection of a list of count items: -1 (none) outside it.
int Selection(int value, int count) { return value >= 0 && value < count ? value : -1; }

}  // namespace

// Zero also stands for a number outside int, so a caller cannot tell "0" from text that failed to
// parse.
int AdvSettingTextToInt(const std::string& text) {
  // strtol sets errno on overflow but does not clear it on success; a stale ERANGE would turn a
  // good number into 0.
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  // An unmoved end means no digits were read. ERANGE catches overflow of long, and the INT_MIN and
  // INT_MAX tests catch values that fit a 64-bit long but not an int. Trailing text is ignored:
  // "12ab" gives 12.
  if (end == text.c_str() || errno == ERANGE || value < INT_MIN || value > INT_MAX) return 0;
  return static_cast<int>(value);
}

// ---- Garnet E and EH ----------------------------------------------------

CGarnetEAdvSettingModel::CGarnetEAdvSettingModel(tagRADARPARAMETER* record, int chip, int wave)
    : m_record(record),
      m_chip(std::clamp(chip, -1, RADAR_MAX_CHIP_COUNT - 1)),
      m_wave(std::clamp(wave, 0, RADAR_MAX_WAVE_COUNT - 1)) {}

void CGarnetEAdvSettingModel::Load() {
  const tagRADAR_CHIP_CONFIG_INFO& c = m_record->CHIPCONFIGINFO;
  const tagRADAR_WAVE_INFO& w = Wave();
  tagSTATE& s = m_state;
  // The near border stays below the second one and never above 29: index 20 gives 0..19, index 40
  // gives 0..29.
  m_near = {0, std::min(c.CFarCoef2Index - 1, 29)};
  m_midium = {c.CFarCoef1Index + 1, 30};

  // A threshold missing from the list shows item 0, so a later Store replaces, say, 3 with 4.
  s.adcThresholdItem = ItemOf(kAdcThresholds, c.AdcOvfDetectThreshold, 0);
  s.adcDetect = c.AdcOvfDetectEnable ? 1 : 0;
  // For "All" the values of chip 0 are shown, and Store then copies them to every chip in use.
  s.spiSlave = c.SPISlaveMode[Chip()] ? 1 : 0;
  // Zero and below show as "Default", which Store parses back to 0.
  s.dmaThreshold = c.DMAThreshold[Chip()] > 0 ? Number(c.DMAThreshold[Chip()]) : "Default";
  s.cfarNear = Number(c.CFarCoef1Index);
  s.cfarMidium = Number(c.CFarCoef2Index);
  // For display only; Store does not read it.
  s.cfarFar = Number(kCfarEnd);
  s.cfarNearCoef = Number(c.CFarCoef1Value);
  s.cfarMidiumCoef = Number(c.CFarCoef2Value);
  s.cfarFarCoef = Number(c.CFarCoef3Value);
  s.iirEnable = c.IIREnable ? 1 : 0;
  s.iirCoef = Number(c.IIRCoef);
  s.winCoefEnable = w._1DFFTWinCoefEnable ? 1 : 0;
  s.winCoefStart = Number(w._1DFFTWinCoefStart);
  // Going through the handler sets the item and the start's bounds together. A size not in the
  // list selects item 0, which is 128.
  OnWindowSizeSelected(ItemOf(kWindowSizes, w._1DFFTWinCoefSize, 0));
  s.window1D = w._1DFFTWindowType != 0;
  // With no window, or an unknown type, the radio rests on Hamming, so ticking the box later
  // always yields a valid type.
  s.window1DType = w._1DFFTWindowType == 2 || w._1DFFTWindowType == 3 ? w._1DFFTWindowType : 1;
  s.window2D = w._2DFFTWindowType != 0;
  s.window2DType = w._2DFFTWindowType == 2 || w._2DFFTWindowType == 3 ? w._2DFFTWindowType : 1;
  s.newDataFormat = c.NewDataFormat ? 1 : 0;
  s.autoBootup = c.RegisterAutoBootup ? 1 : 0;
  s.frameReset = c.FrameHeaderAutoReset ? 1 : 0;
  s.chirpReset = c.ChirpHeaderAutoReset ? 1 : 0;
}

tagADV_RANGE CGarnetEAdvSettingModel::Range(int id) const {
  switch (id) {
    case IDC_GE_IIR_COEF: return {1, 6};
    case IDC_GE_CFAR_NEAR: return m_near;
    case IDC_GE_CFAR_MIDIUM: return m_midium;
    case IDC_GE_CFAR_NEAR_COEF:
    case IDC_GE_CFAR_MIDIUM_COEF:
    case IDC_GE_CFAR_FAR_COEF: return {0, 255};
    case IDC_GE_WIN_COEF_START: return m_start;
    default: return {0, 0};
  }
}

bool CGarnetEAdvSettingModel::IsEnabled(int id) const {
  switch (id) {
    // Reads the live state, so a changed tick counts at once without a call to the model.
    case IDC_GE_ADC_THRESHOLD: return m_state.adcDetect;
    case IDC_GE_IIR_COEF: return m_state.iirEnable;
    case IDC_GE_1DFFT_HAMMING:
    case IDC_GE_1DFFT_HAMMING + 1:
    case IDC_GE_1DFFT_HAMMING + 2: return m_state.window1D;
    case IDC_GE_WIN_COEF_START:
    case IDC_GE_WIN_COEF_SIZE: return m_state.winCoefEnable;
    case IDC_GE_2DFFT_HAMMING:
    case IDC_GE_2DFFT_HAMMING + 1:
    case IDC_GE_2DFFT_HAMMING + 2: return m_state.window2D;
    default: return true;
  }
}

void CGarnetEAdvSettingModel::OnWindowSizeSelected(int item) {
  // An item outside the list becomes -1 and counts as size 0, which leaves the start the whole FFT
  // length.
  m_state.winCoefSizeItem = Selection(item, static_cast<int>(std::size(kWindowSizes)));
  int size = m_state.winCoefSizeItem < 0 ? 0 : kWindowSizes[m_state.winCoefSizeItem];
  // Widened to 64 bits before subtracting. An FFT of 256 with a window of 64 gives 0..192.
  m_start = {0, int64_t{Wave()._1DFFTCalcSize} - size};
}

// Leaving the near edit at 10 gives the other border 11..31; widening first keeps the sum from
// overflowing at INT_MAX.
void CGarnetEAdvSettingModel::OnNearLeft(int value) { m_midium = {int64_t{value} + 1, kCfarEnd}; }

void CGarnetEAdvSettingModel::OnMidiumLeft(int value) { m_near = {0, int64_t{value} - 1}; }

// Texts are stored as parsed, without applying Range, so the edits must have kept their bounds
// before this runs.
void CGarnetEAdvSettingModel::Store() {
  tagRADAR_CHIP_CONFIG_INFO& c = m_record->CHIPCONFIGINFO;
  tagRADAR_WAVE_INFO& w = Wave();
  const tagSTATE& s = m_state;
  // Keeps the loops below inside the per-chip arrays whatever ChipCount holds.
  const int chips = std::clamp(c.ChipCount, 0, RADAR_MAX_CHIP_COUNT);
  // Per-chip fields: the chip shown, or every chip for "All".
  auto forChips = [&](auto write) {
    if (m_chip >= 0) write(m_chip);
    else
      for (int i = 0; i < chips; ++i) write(i);
  };

  c.AdcOvfDetectEnable = s.adcDetect;
  // A selection outside the list leaves the record's threshold as it was.
  if (s.adcThresholdItem >= 0 && s.adcThresholdItem < static_cast<int>(std::size(kAdcThresholds)))
    c.AdcOvfDetectThreshold = kAdcThresholds[s.adcThresholdItem];
  c.IIREnable = s.iirEnable;
  c.IIRCoef = AdvSettingTextToInt(s.iirCoef);
  forChips([&](int i) { c.SPISlaveMode[i] = s.spiSlave; });
  // The clock goes to all chips in use even when one chip is shown. Clearing slave mode does not
  // restore the former clocks.
  if (s.spiSlave)
    for (int i = 0; i < chips; ++i) c.SPIClockMHz[i] = 10.0;
  // "Default" parses to 0 and negative numbers are raised to 0, the value Load shows as "Default".
  const int dma = std::max(AdvSettingTextToInt(s.dmaThreshold), 0);
  forChips([&](int i) { c.DMAThreshold[i] = dma; });
  c.CFarCoef1Index = AdvSettingTextToInt(s.cfarNear);
  c.CFarCoef2Index = AdvSettingTextToInt(s.cfarMidium);
  c.CFarCoef1Value = AdvSettingTextToInt(s.cfarNearCoef);
  c.CFarCoef2Value = AdvSettingTextToInt(s.cfarMidiumCoef);
  c.CFarCoef3Value = AdvSettingTextToInt(s.cfarFarCoef);

  w._1DFFTWinCoefEnable = s.winCoefEnable;
  w._1DFFTWinCoefStart = AdvSettingTextToInt(s.winCoefStart);
  w._1DFFTWinCoefSize = s.winCoefSizeItem < 0 ? 0 : kWindowSizes[s.winCoefSizeItem];
  // A window as large as the FFT is no window; one that runs past the FFT
  // starts at its beginning.
  if (w._1DFFTWinCoefSize >= w._1DFFTCalcSize) w._1DFFTWinCoefEnable = 0;
  // Start 80 with size 64 ends at 144, past an FFT of 128, so the start becomes 0; start 64 ends
  // exactly at 128 and stays.
  if (w._1DFFTCalcSize < w._1DFFTWinCoefSize + w._1DFFTWinCoefStart) w._1DFFTWinCoefStart = 0;
  // Unticking drops the chosen type: 0 is stored, and the next Load shows Hamming again.
  w._1DFFTWindowType = s.window1D ? s.window1DType : 0;
  w._2DFFTWindowType = s.window2D ? s.window2DType : 0;

  c.NewDataFormat = s.newDataFormat;
  c.RegisterAutoBootup = s.autoBootup;
  c.FrameHeaderAutoReset = s.frameReset;
  c.ChirpHeaderAutoReset = s.chirpReset;
}

// ---- Quartz B, Quartz C and Onyx V --------------------------------------

namespace {

constexpr int kHighPassItems = 4;  // "Bypass", "75kHz", "150kHz", "300kHz"
constexpr int kCutbitItems = 9;    // "0" .. "8"
constexpr int kWindowItems = 4;    // "None", "Hamming", "Hanning", "Blackman"

}  // namespace

CSocAdvSettingModel::CSocAdvSettingModel(const tagSOC_ADV_IDS& ids, tagRADARPARAMETER* record, int wave)
    : m_ids(ids), m_record(record), m_wave(std::clamp(wave, 0, RADAR_MAX_WAVE_COUNT - 1)) {}

void CSocAdvSettingModel::Load() {
  tagRADAR_CHIP_CONFIG_INFO& c = m_record->CHIPCONFIGINFO;
  const tagRADAR_WAVE_INFO& w = Wave();
  tagSTATE& s = m_state;
  s.iirEnable = c.IIREnable ? 1 : 0;
  // Written to the record at once, so opening the dialog can change it even if Store never runs. A
  // coefficient of 9 becomes 6, item 3; -4 becomes 3, item 0.
  c.IIRCoef = std::clamp(c.IIRCoef, kIirCoefMin, kIirCoefMax);
  s.iirCoefItem = c.IIRCoef - kIirCoefMin;
  // Without "Bypass" the items are shifted by one: types 1..3 are items 0..2, and type 0 selects
  // nothing.
  s.highPassItem = m_ids.highPassWithoutBypass ? Selection(c.HPFType - 1, kHighPassItems - 1)
                                               : Selection(c.HPFType, kHighPassItems);
  s.cutbitsItem = Selection(w._1DFFTOutputCutbitCount, kCutbitItems);
  s.window1DItem = Selection(w._1DFFTWindowType, kWindowItems);
  s.window2DItem = Selection(w._2DFFTWindowType, kWindowItems);
  s.winCoefEnable = w._1DFFTWinCoefEnable ? 1 : 0;
  s.winCoefStart = Number(w._1DFFTWinCoefStart);
  s.winCoefSize = Number(w._1DFFTWinCoefSize);
  s.frameReset = c.FrameHeaderAutoReset ? 1 : 0;
  s.chirpReset = c.ChirpHeaderAutoReset ? 1 : 0;
}

tagADV_RANGE CSocAdvSettingModel::Range(int id) const {
  // Reads the FFT size from the record on each call; 512 gives 0..511. Wave() is not const, so the
  // wave is indexed directly here.
  if (id == m_ids.winCoefStart) return {0, int64_t{m_record->MULTI_WAVE_INFO.WaveInfo[m_wave]._1DFFTCalcSize} - 1};
  if (id == m_ids.winCoefSize) return {0, kWinCoefSizeMax};
  return {0, 0};
}

bool CSocAdvSettingModel::IsEnabled(int id) const {
  // The ids differ per dialog and are known only at run time, so they are compared one by one, not
  // in a switch.
  if (id == m_ids.iirCoef) return m_state.iirEnable;
  if (id == m_ids.winCoefStart || id == m_ids.winCoefSize) return m_state.winCoefEnable;
  return true;
}

void CSocAdvSettingModel::Store() {
  tagRADAR_CHIP_CONFIG_INFO& c = m_record->CHIPCONFIGINFO;
  tagRADAR_WAVE_INFO& w = Wave();
  const tagSTATE& s = m_state;
  c.IIREnable = s.iirEnable;
  c.IIRCoef = s.iirCoefItem + kIirCoefMin;
  // No selection, -1, becomes 0 in the shifted list, so a type of 0 survives an untouched Load and
  // Store.
  c.HPFType = m_ids.highPassWithoutBypass ? s.highPassItem + 1 : s.highPassItem;
  w._1DFFTOutputCutbitCount = s.cutbitsItem;
  w._1DFFTWindowType = s.window1DItem;
  w._1DFFTWinCoefEnable = s.winCoefEnable;
  w._1DFFTWinCoefStart = AdvSettingTextToInt(s.winCoefStart);
  w._1DFFTWinCoefSize = AdvSettingTextToInt(s.winCoefSize);
  w._2DFFTWindowType = s.window2DItem;
  c.FrameHeaderAutoReset = s.frameReset;
  c.ChirpHeaderAutoReset = s.chirpReset;
}
