/*
 * Carries the logic of a signal settings pane: it loads lists, check marks, edit fields and
 * sliders from a radar parameter record and writes changes back, reaching the controls through a
 * view interface. RefreshPane fills the lists and then runs the same handlers that user events
 * run, so dependent texts and record values follow one path; m_refreshing makes IsUser false
 * meanwhile, which keeps a load from being reported as an edit. Handlers write the shown chip's
 * entry and, for a user edit with m_chip at -1, copy it to the chips in use. m_wave, m_selectedTx
 * and m_selectedRx carry the current choices between handlers. Lists have to be filled before a
 * handler is rerun, because it reads its selection back from them.
 */
#include "dialvex/regconfig/SignalConfigController.h"

#include "dialvex/controls/DigitalRanges.h"
#include "dialvex/regconfig/RegFormModel.h"
#include "dialvex/regconfig/RegParamHelpers.h"
#include "dialvex/regconfig/RegSettingController.h"
#include "dialvex/regconfig/RegShownTexts.h"

#include "commora/BaseString.h"
#include "commora/NumberText.h"
#include "procyra/parameter/RadarChipTraits.h"
#include "procyra/parameter/RadarGainTable.h"
#include "procyra/parameter/RadarParameter.h"
#include "ui/UiStrings.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

IRegPaneView::~IRegPaneView() = default;

namespace {

// The channels the pane offers per chip type.
struct tagCHANNELS {
  // tx and rx size the check lists in RefreshChannels and bound the selector indexes that
  // OnTxPowerSelect and OnRxGainSelect accept.
  int tx;
  int rx;
  int txItems;  // "Tx1" .. beside "All" in the power selector
  int rxItems;  // "Rx1" .. beside "All" in the gain selector
};
// A chip with one common power or gain gets an item count of 0, so its selector holds just "All".
tagCHANNELS ChannelsOf(int chipType) {
  const tagRADAR_CHIP_TRAITS& t = RadarChipTraits(chipType);
  // The selectors list single channels only where the chip takes a power or gain per channel.
  return {t.txChannels, t.rxChannels, t.txPowerPerChannel ? t.txChannels : 0, t.rxGainPerChannel ? t.rxChannels : 0};
}

// The SPI clock list: base / divider MHz.
struct tagSPI_CLOCKS {
  double base;
  std::vector<double> dividers;
};
// Dividers ascend, so the clocks made from them descend. The position here becomes the list item's
// index and the index into m_spiClocks.
std::vector<double> SPIDividersOf(int chipType) {
  switch (chipType) {
    case RADAR_CHIP_GARNET_E:
    case RADAR_CHIP_GARNET_EH: {
      std::vector<double> dividers;
      for (int d = 2; d <= 35; ++d) dividers.push_back(d);
      for (int d : {37, 39, 41, 43, 45, 47, 50, 53, 56, 60, 65, 70, 80, 90, 100, 110, 120, 128}) dividers.push_back(d);
      return dividers;
    }
    case RADAR_CHIP_QUARTZ_A:
    case RADAR_CHIP_QUARTZ_B:
    case RADAR_CHIP_QUARTZ_C:
    case RADAR_CHIP_ONYX_V:
      return {20, 25, 29, 33, 40, 44, 50, 55, 60, 67, 80, 91, 100, 125, 143, 167, 200, 250, 333, 500, 666, 800,
              1000, 1024};
    case RADAR_CHIP_ONYX_IV:
      return {12, 15, 18, 20, 24, 27, 30, 33, 36, 40, 48, 55, 60, 75, 85, 100, 120, 150, 200, 250, 300, 400, 480,
              600, 800, 1024};
    default: {
      std::vector<double> dividers;
      for (int d = 3; d <= 32; ++d) dividers.push_back(d);
      return dividers;
    }
  }
}
tagSPI_CLOCKS SPIClocksOf(int chipType) { return {RadarChipTraits(chipType).spiClockListMHz, SPIDividersOf(chipType)}; }

// The SPI clock items show MHz with this many decimals.
constexpr int kSPIClockDecimals = 3;

constexpr double kLVDSBaseMHz = 3000.0;
// Runs from 3000 / 5 = 600 MHz down to 3000 / 15 = 200 MHz. OnLVDSClockSelected indexes this array
// with the list selection, so this order is also the item order.
constexpr double kLVDSDividers[] = {5, 6, 7, 7.5, 8, 15};

// Frequencies outside this range (MHz) only warn.
struct tagFREQ_RANGE {
  double min;
  double max;
};
tagFREQ_RANGE SuggestedFrequencies(int chipType) {
  switch (chipType) {
    case RADAR_CHIP_GARNET_E:
    case RADAR_CHIP_GARNET_EH: return {24000, 25000};
    case RADAR_CHIP_QUARTZ_A:
    case RADAR_CHIP_QUARTZ_C: return {23900, 25100};
    case RADAR_CHIP_QUARTZ_B: return {24100, 25100};
    case RADAR_CHIP_ONYX_IV: return {54000, 66000};
    case RADAR_CHIP_ONYX_V: return {57000, 64500};
    default: return {22500, 28500};
  }
}

// The item whose value is nearest to value (the first of equal
// distances); -1 for an empty list.
int NearestItem(const std::vector<double>& values, double value) {
  // -1 also marks that nothing has been compared yet, so the initial distance of 0 is never taken
  // for a perfect match.
  int best = -1;
  double bestDistance = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    double distance = std::fabs(values[i] - value);
    // Strictly smaller, so the earlier item wins a tie: for 600 and 500 against 550 both distances
    // are 50 and index 0 stays.
    if (best < 0 || distance < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = distance;
    }
  }
  return best;
}

// A clock item: its text, and the value the text shows, rounding as the
// text does (what a pick of the item stores).
void AddClockItem(CPaneListRecord<IRegPaneView>* lists, int id, double mhz, int decimals, std::vector<double>* values) {
  const std::string text = RegFormatFixed(mhz, decimals);
  lists->Add(id, QString::fromStdString(text), 0);
  // Parsed back from the text, so 3000 / 7 shown as "428.57" enters values as 428.57. Each call
  // adds one item and one value, which keeps their indexes equal.
  values->push_back(DigitalTextToDouble(QString::fromStdString(text)));
}

// A lane count item: its data is the count its text shows.
void AddLanesItem(CPaneListRecord<IRegPaneView>* lists, int id, int lanes) {
  lists->Add(id, UiLoadString(IDS_REGTEXT_LANES).arg(lanes), lanes);
}

// Mask 0b110 gives 1. An empty mask gives 0, so callers always get a usable channel index.
int LowestBit(int32_t bits) {
  for (int k = 0; k < RADAR_MAX_CHANNEL_COUNT; ++k)
    if (bits & (1 << k)) return k;
  return 0;
}

// value with at most decimals decimals, no trailing zeros ("24000",
// "24125.5").
QString DoubleText(double value, int decimals) {
  CBaseStringW format;
  GetDoubleSuitableDisplayFormatW(value, decimals, &format);
  return QString::asprintf(QString::fromStdWString(format.Str()).toUtf8().constData(), value);
}

// The loaded string serves as a printf format, so its text in every language needs exactly one
// floating-point conversion.
QString FormatString(UINT id, double value) {
  return QString::asprintf(UiLoadString(id).toUtf8().constData(), value);
}

}  // namespace

// The chip whose values are shown: -1 (all chips) reads from chip 0. Code that must tell "all"
// from chip 0 tests m_chip itself.
int CSignalConfigController::Chip() const { return std::clamp(m_chip, 0, RADAR_MAX_CHIP_COUNT - 1); }

int CSignalConfigController::UsedChips() const { return RadarParameter_GetUsedChipCount(m_record); }

int CSignalConfigController::UsedWaves() const { return RadarParameter_GetUsedWaveCount(m_record); }

// A refresh runs the handlers too, wherever the focus is: never the user's.
bool CSignalConfigController::IsUser(int id) const {
  return !m_refreshing && m_view->IsPaneVisible() && m_view->IsUserInputIn(id);
}

// For the sliders, which also move through their two step buttons: input in a button is then as
// much the user's as input in the slider.
bool CSignalConfigController::IsUser(int id, int alsoA, int alsoB) const {
  return !m_refreshing && m_view->IsPaneVisible() &&
         (m_view->IsUserInputIn(id) || m_view->IsUserInputIn(alsoA) || m_view->IsUserInputIn(alsoB));
}

void CSignalConfigController::EnableControl(int id, bool enable) {
  // Read-only can only take away: ids in kReadOnlyUsable get the state asked for, every other id
  // is disabled even when enable is true.
  if (m_readOnly && std::ranges::find(kReadOnlyUsable, id) == std::end(kReadOnlyUsable)) enable = false;
  m_view->EnableControl(id, enable);
}

// Runs a selection handler on the item already selected, so that whatever depends on it is brought
// up to date without an event. The handler's own IsUser test decides whether the window hears of
// it.
void CSignalConfigController::Reselect(int id, void (CSignalConfigController::*handler)(int index, int data)) {
  (this->*handler)(m_lists.Selection(id), m_lists.SelectedData(id));
}

// m_itemChecks mirrors the view's check marks, one entry per item, and CheckedBits reads the
// mirror instead of the view. Resetting, adding and setting items therefore have to change both.
void CSignalConfigController::ResetCheckList(int id) {
  m_view->ResetCheckList(id);
  m_itemChecks[id].clear();
}

void CSignalConfigController::AddCheckItem(int id, const QString& text) {
  m_view->AddCheckItem(id, text);
  m_itemChecks[id].push_back(0);
}

void CSignalConfigController::SetItemCheck(int id, int index, int checked) {
  m_view->SetItemCheck(id, index, checked);
  RecordItemCheck(id, index, checked);
}

// Updates the mirror alone, for clicks where the view has already changed its mark. An index
// outside the list, such as -1, changes nothing.
void CSignalConfigController::RecordItemCheck(int id, int index, int checked) {
  std::vector<int>& checks = m_itemChecks[id];
  if (index >= 0 && index < static_cast<int>(checks.size())) checks[static_cast<size_t>(index)] = checked ? 1 : 0;
}

int32_t CSignalConfigController::CheckedBits(int id) const {
  int32_t bits = 0;
  // A lookup rather than operator[], which would insert an entry and is not allowed in a const
  // method. A list that was never filled gives 0.
  const auto found = m_itemChecks.find(id);
  if (found == m_itemChecks.end()) return 0;
  // Item k becomes bit k: marks 1, 0, 1 give 0b101 = 5.
  for (size_t k = 0; k < found->second.size(); ++k)
    if (found->second[k]) bits |= 1 << k;
  return bits;
}

void CSignalConfigController::Init() {
  m_lists.Reset(IDC_SIG_WAVE_TYPE);
  // RefreshPane selects ci.WaveType as an item index, so the items have to stand in the order of
  // the RADAR_WAVE_ values.
  m_lists.Add(IDC_SIG_WAVE_TYPE, QStringLiteral("CW"), RADAR_WAVE_CW);
  m_lists.Add(IDC_SIG_WAVE_TYPE, QStringLiteral("CW+SAW"), RADAR_WAVE_SAW_CW);
  m_lists.Add(IDC_SIG_WAVE_TYPE, QStringLiteral("CW+TRI"), RADAR_WAVE_TRI_CW);
  // -1 stands for "All" in both selectors.
  m_selectedTx = -1;
  m_selectedRx = -1;
}

void CSignalConfigController::RefreshPane(int chip, int wave) {
  // Has to come before the first Reselect below, or the handlers could take the load for a user
  // edit and notify the window.
  const CRefreshing refreshing(&m_refreshing);
  // -1 survives the clamp as "all chips". The wave is taken as given; RefreshWaveList brings it
  // into range.
  m_chip = std::clamp(chip, -1, RADAR_MAX_CHIP_COUNT - 1);
  m_wave = wave;
  tagRADAR_CHIP_CONFIG_INFO& ci = m_record->CHIPCONFIGINFO;
  const int c = Chip();

  RefreshWaveList();
  m_view->ClearSuggestBounds(IDC_SIG_START_FREQ);
  m_view->ClearSuggestBounds(IDC_SIG_STOP_FREQ);
  EnableControl(IDC_SIG_MULTI_WAVE, RadarChip_IsFamily(ci.ChipType, eRadarChipFamily::Quartz));

  // A wave type outside 0..2 shows no selection, and the record keeps it because no handler runs
  // here.
  m_lists.Select(IDC_SIG_WAVE_TYPE, ci.WaveType >= 0 && ci.WaveType < 3 ? ci.WaveType : -1);
  EnableFrequencies();
  UpdatePLLSuggestion();

  FillSPIClockList();
  m_lists.Reset(IDC_SIG_SPI_LANES);
  AddLanesItem(&m_lists, IDC_SIG_SPI_LANES, 1);
  AddLanesItem(&m_lists, IDC_SIG_SPI_LANES, 2);
  if (ci.ChipType == RADAR_CHIP_QUARTZ_C) AddLanesItem(&m_lists, IDC_SIG_SPI_LANES, 4);
  const bool spi = ci.DspOutputType == RADAR_DSP_OUTPUT_DSP_SPI;
  EnableControl(IDC_SIG_SPI_CLOCK, spi && ci.SPISlaveMode[c] == 0);
  EnableControl(IDC_SIG_SPI_LANES, spi && RadarParameter_GetChipRxChannelCount(m_record, c) != 3);

  // The record's clock may match no item. The nearest one is selected, and OnSPIClockSelected
  // writes it back if the two differ at three decimals: 17 with 16.667 as nearest item becomes
  // 16.667.
  m_lists.Select(IDC_SIG_SPI_CLOCK, NearestItem(m_spiClocks, ci.SPIClockMHz[c]));
  Reselect(IDC_SIG_SPI_CLOCK, &CSignalConfigController::OnSPIClockSelected);
  // A lane count the chip does not offer is replaced in the record too: 4 on a chip other than
  // Quartz C becomes 1.
  ci.SPIChannels[c] = SelectSPILanes(ci.SPIChannels[c]);

  m_lists.Reset(IDC_SIG_LVDS_CLOCK);
  // Emptied together with the list, since NearestItem returns an index that is used for both.
  m_lvdsClocks.clear();
  for (double divider : kLVDSDividers) AddClockItem(&m_lists, IDC_SIG_LVDS_CLOCK, kLVDSBaseMHz / divider, 2, &m_lvdsClocks);
  m_lists.Reset(IDC_SIG_LVDS_LANES);
  if (ci.ChipType == RADAR_CHIP_QUARTZ_C) {
    AddLanesItem(&m_lists, IDC_SIG_LVDS_LANES, 1);
    AddLanesItem(&m_lists, IDC_SIG_LVDS_LANES, 2);
  }
  AddLanesItem(&m_lists, IDC_SIG_LVDS_LANES, 4);
  const bool lvds = ci.DspOutputType == RADAR_DSP_OUTPUT_ADC_LVDS;
  EnableControl(IDC_SIG_LVDS_CLOCK, lvds);
  EnableControl(IDC_SIG_LVDS_LANES, lvds);
  // Here the handler stores the item's clock even during a refresh: 430 selects "428.57" and is
  // stored as 3000 / 7.
  m_lists.Select(IDC_SIG_LVDS_CLOCK, NearestItem(m_lvdsClocks, ci.LVDSClockMHz[c]));
  Reselect(IDC_SIG_LVDS_CLOCK, &CSignalConfigController::OnLVDSClockSelected);
  // A count that is not offered falls back to the first item, and the record follows: 2 lanes
  // become 4, except on Quartz C, where 2 is offered.
  int lanes = m_lists.ItemWithData(IDC_SIG_LVDS_LANES, ci.LVDSChannels[c]);
  if (lanes < 0) {
    lanes = 0;
    ci.LVDSChannels[c] = m_lists.Data(IDC_SIG_LVDS_LANES, 0);
  }
  m_lists.Select(IDC_SIG_LVDS_LANES, lanes);

  EnableControl(IDC_SIG_UART, ci.DspOutputType == RADAR_DSP_OUTPUT_DSP_UART || ci.ConfigInterface == RADAR_CONFIG_UART);
  m_view->SetText(IDC_SIG_UART, QString::number(ci.UARTBaudrate[c]));
  EnableControl(IDC_SIG_TOURMALINE, m_record->TOURMALINE_CONFIG_INFO.UseTourmaline != 0);

  // Comes after the lane list is filled and enabled, because the receiver rules may select another
  // lane count and disable that list again.
  RefreshChannels();

  const tagFREQ_RANGE range = SuggestedFrequencies(ci.ChipType);
  m_view->SetSuggestBounds(IDC_SIG_START_FREQ, range.min, range.max);
  m_view->SetSuggestBounds(IDC_SIG_STOP_FREQ, range.min, range.max);
}

void CSignalConfigController::RefreshWaveList() {
  tagRADAR_MULTI_WAVE_INFO& waves = m_record->MULTI_WAVE_INFO;
  m_lists.Reset(IDC_SIG_WAVE);
  for (int i = 0; i < UsedWaves(); ++i) m_lists.Add(IDC_SIG_WAVE, QString::asprintf("Wave_%c", 'A' + i), i);
  // A wave that is no longer in use falls back to the first: wave 3 with a count of 2 becomes 0.
  if (m_wave < 0 || m_wave >= waves.WaveCount) m_wave = 0;
  // The TX channels' wave choices are indexes into the same waves, so those beyond the count also
  // go back to wave 0. Chips not in use keep theirs.
  for (int chip = 0; chip < UsedChips(); ++chip)
    for (int32_t& select : waves.TxWaveSelect[chip])
      if (select >= waves.WaveCount) select = 0;
  m_lists.Select(IDC_SIG_WAVE, m_wave < m_lists.Count(IDC_SIG_WAVE) ? m_wave : -1);
  Reselect(IDC_SIG_WAVE, &CSignalConfigController::OnWaveSelected);
}

void CSignalConfigController::ShowFrequencies() {
  const tagRADAR_WAVE_INFO& wave = m_record->MULTI_WAVE_INFO.WaveInfo[std::clamp(m_wave, 0, RADAR_MAX_WAVE_COUNT - 1)];
  // Stored in Hz, shown in MHz: 24.1255e9 appears as "24125.5".
  m_view->SetText(IDC_SIG_START_FREQ, DoubleText(wave.IdleFreq * 1e-6, 2));
  m_view->SetText(IDC_SIG_STOP_FREQ, DoubleText(wave.TopFreq * 1e-6, 2));
}

void CSignalConfigController::EnableFrequencies() {
  EnableControl(IDC_SIG_START_FREQ, true);
  EnableControl(IDC_SIG_STOP_FREQ, m_record->CHIPCONFIGINFO.WaveType != RADAR_WAVE_CW);
}

void CSignalConfigController::UpdatePLLSuggestion() {
  const tagRADAR_CHIP_CONFIG_INFO& ci = m_record->CHIPCONFIGINFO;
  m_view->ShowControl(IDC_SIG_PLL, RadarChip_IsGarnet(ci.ChipType) && ci.WaveType != RADAR_WAVE_CW);
  const tagRADAR_WAVE_INFO& wave = m_record->MULTI_WAVE_INFO.WaveInfo[std::clamp(m_wave, 0, RADAR_MAX_WAVE_COUNT - 1)];
  // The distance counts, not the direction. Both limits are inclusive: 24000 to 24250 MHz is
  // exactly 250e6 and still picks the 65K text, while anything above 1000e6 picks the 250K one.
  const double sweep = std::fabs(wave.TopFreq - wave.IdleFreq);
  const UINT text = sweep <= 250e6 ? IDS_SIG_PLL_65K : sweep <= 1000e6 ? IDS_SIG_PLL_110K : IDS_SIG_PLL_250K;
  m_view->SetText(IDC_SIG_PLL, UiLoadString(text));
}

void CSignalConfigController::FillSPIClockList() {
  const tagSPI_CLOCKS clocks = SPIClocksOf(m_record->CHIPCONFIGINFO.ChipType);
  m_lists.Reset(IDC_SIG_SPI_CLOCK);
  // Rebuilt in step with the list items, because OnSPIClockSelected uses the item index to read
  // this vector.
  m_spiClocks.clear();
  for (double divider : clocks.dividers)
    AddClockItem(&m_lists, IDC_SIG_SPI_CLOCK, clocks.base / divider, kSPIClockDecimals, &m_spiClocks);
}

// Selects the item for lanes, or the first item if there is none, and returns the count really
// selected so that the caller can store it.
int CSignalConfigController::SelectSPILanes(int lanes) {
  int item = m_lists.ItemWithData(IDC_SIG_SPI_LANES, lanes);
  if (item < 0) item = 0;
  m_lists.Select(IDC_SIG_SPI_LANES, item);
  return m_lists.Data(IDC_SIG_SPI_LANES, item);
}

void CSignalConfigController::OnWaveSelected(int index, int) {
  m_lists.Shows(IDC_SIG_WAVE, index);
  const int selection = m_lists.Selection(IDC_SIG_WAVE);
  // With no selection m_wave stays as it was, and the frequencies of that wave are shown.
  if (selection >= 0 && selection < RADAR_MAX_WAVE_COUNT) m_wave = selection;
  ShowFrequencies();
  UpdatePLLSuggestion();
  if (IsUser(IDC_SIG_WAVE)) m_view->SendToWindow(RegSetNote::WaveSelected{m_wave});
}

void CSignalConfigController::OnWaveTypeSelected(int index, int data) {
  m_lists.Shows(IDC_SIG_WAVE_TYPE, index);
  if (m_lists.Selection(IDC_SIG_WAVE_TYPE) >= 0) m_record->CHIPCONFIGINFO.WaveType = data;
  EnableFrequencies();
  UpdatePLLSuggestion();
  if (IsUser(IDC_SIG_WAVE_TYPE)) m_view->SendToWindow(RegSetNote::WaveTypeChanged{});
}

// Does not ask IsUser and notifies every time, so it is meant for commits, not for texts set by a
// refresh. Any id other than the start frequency writes TopFreq.
void CSignalConfigController::OnFrequencyCommitted(int id, const QString& text) {
  tagRADAR_WAVE_INFO& wave = m_record->MULTI_WAVE_INFO.WaveInfo[std::clamp(m_wave, 0, RADAR_MAX_WAVE_COUNT - 1)];
  // The field holds MHz, the record Hz: "24125.5" becomes 24125500000.
  const double hz = DigitalTextToDouble(text) * 1e6;
  (id == IDC_SIG_START_FREQ ? wave.IdleFreq : wave.TopFreq) = hz;
  UpdatePLLSuggestion();
  m_view->SendToWindow(RegSetNote::FreqChanged{});
}

void CSignalConfigController::OnFixClicked() {
  if (IsUser(IDC_SIG_FIX)) m_view->SendToWindow(RegSetNote::FreqFix{});
}

void CSignalConfigController::OnSPIClockSelected(int index, int) {
  tagRADAR_CHIP_CONFIG_INFO& ci = m_record->CHIPCONFIGINFO;
  const int c = Chip();
  const bool user = IsUser(IDC_SIG_SPI_CLOCK);
  m_lists.Shows(IDC_SIG_SPI_CLOCK, index);
  const int selection = m_lists.Selection(IDC_SIG_SPI_CLOCK);
  if (selection >= 0 && selection < static_cast<int>(m_spiClocks.size())) {
    const double clock = m_spiClocks[static_cast<size_t>(selection)];
    // A stored clock the item only rounds (a file's 16.6667 shown as
    // "16.667") stays, so showing a record does not change it.
    if (user || RegFormatFixed(ci.SPIClockMHz[c], kSPIClockDecimals) != RegFormatFixed(clock, kSPIClockDecimals))
      ci.SPIClockMHz[c] = clock;
    // Only a user's pick spreads to the other chips. A refresh with all chips shown leaves their
    // differing clocks alone.
    if (user && m_chip < 0)
      for (int k = 0; k < UsedChips(); ++k) ci.SPIClockMHz[k] = clock;
  }
  // Computed from the stored clock, which may be the unrounded 16.6667 rather than the item's
  // 16.667.
  m_view->SetText(IDC_SIG_SPI_SPEED, FormatString(IDS_SIG_SPI_SPEED, ci.SPIClockMHz[c] * kMbPerMHz));
  if (!user) return;
  // ClockChanged is handled at once; the regeneration follows after the current event, when the
  // record is complete.
  m_view->SendToWindow(RegSetNote::ClockChanged{});
  m_view->PostToWindow(RegSetNote::ParamChanged{true});
}

void CSignalConfigController::OnSPILanesSelected(int index, int lanes) {
  tagRADAR_CHIP_CONFIG_INFO& ci = m_record->CHIPCONFIGINFO;
  const bool user = IsUser(IDC_SIG_SPI_LANES);
  m_lists.Shows(IDC_SIG_SPI_LANES, index);
  if (m_lists.Selection(IDC_SIG_SPI_LANES) >= 0) {
    ci.SPIChannels[Chip()] = lanes;
    if (user && m_chip < 0)
      for (int k = 0; k < UsedChips(); ++k) ci.SPIChannels[k] = lanes;
  }
  if (user) m_view->PostToWindow(RegSetNote::ParamChanged{true});
}

void CSignalConfigController::OnLVDSClockSelected(int index, int) {
  tagRADAR_CHIP_CONFIG_INFO& ci = m_record->CHIPCONFIGINFO;
  const int c = Chip();
  const bool user = IsUser(IDC_SIG_LVDS_CLOCK);
  m_lists.Shows(IDC_SIG_LVDS_CLOCK, index);
  const int selection = m_lists.Selection(IDC_SIG_LVDS_CLOCK);
  // The selection indexes kLVDSDividers directly, so no selection ends here with record and texts
  // untouched.
  if (selection < 0 || selection >= static_cast<int>(std::size(kLVDSDividers))) return;
  const double divider = kLVDSDividers[selection];
  // Stores the exact quotient, not the rounded value in m_lvdsClocks: the item "428.57" stores
  // 3000 / 7.
  ci.LVDSClockMHz[c] = kLVDSBaseMHz / divider;
  if (user && m_chip < 0)
    for (int k = 0; k < UsedChips(); ++k) ci.LVDSClockMHz[k] = ci.LVDSClockMHz[c];
  m_view->SetText(IDC_SIG_LVDS_DIVIDER, FormatString(IDS_SIG_LVDS_DIVIDER, divider));
  m_view->SetText(IDC_SIG_LVDS_SPEED, FormatString(IDS_SIG_LVDS_SPEED, ci.LVDSClockMHz[c] * kMbPerMHz));
  if (!user) return;
  m_view->SendToWindow(RegSetNote::ClockChanged{});
  m_view->PostToWindow(RegSetNote::ParamChanged{true});
}

void CSignalConfigController::OnLVDSLanesSelected(int index, int lanes) {
  tagRADAR_CHIP_CONFIG_INFO& ci = m_record->CHIPCONFIGINFO;
  const bool user = IsUser(IDC_SIG_LVDS_LANES);
  m_lists.Shows(IDC_SIG_LVDS_LANES, index);
  if (m_lists.Selection(IDC_SIG_LVDS_LANES) >= 0) {
    ci.LVDSChannels[Chip()] = lanes;
    if (user && m_chip < 0)
      for (int k = 0; k < UsedChips(); ++k) ci.LVDSChannels[k] = lanes;
  }
  if (user) m_view->PostToWindow(RegSetNote::ParamChanged{true});
}

void CSignalConfigController::OnUARTCommitted(const QString& text) {
  tagRADAR_CHIP_CONFIG_INFO& ci = m_record->CHIPCONFIGINFO;
  const int baud = RegParseInt(text.toStdString());
  // Leaving the field without a change posts nothing and so costs no regeneration.
  if (baud == ci.UARTBaudrate[Chip()]) return;
  ci.UARTBaudrate[Chip()] = baud;
  if (m_chip < 0)
    for (int k = 0; k < UsedChips(); ++k) ci.UARTBaudrate[k] = baud;
  m_view->PostToWindow(RegSetNote::ParamChanged{true});
}

void CSignalConfigController::OnMultiWaveClicked() {
  tagRADAR_MULTI_WAVE_INFO& waves = m_record->MULTI_WAVE_INFO;
  // The dialog may switch waves on: they start as the last wave in use.
  const int last = std::max(UsedWaves(), 1) - 1;
  // With two waves in use, last is 1 and waves 2 and 3 become copies of wave 1. The max above
  // keeps last at 0 if no wave is in use.
  for (int i = last + 1; i < RADAR_MAX_WAVE_COUNT; ++i) waves.WaveInfo[i] = waves.WaveInfo[last];
  if (m_view->RunMultiWaveSetting() != IDOK) return;
  // The dialog may have changed the wave count. The list and the TX wave choices are brought
  // within it first, then the chirps are rounded for the new number of waves.
  RefreshWaveList();
  RoundChirpsToTxRounds(m_record);
  m_view->PostToWindow(RegSetNote::WaveSelected{0});
}

void CSignalConfigController::OnTourmalineClicked() {
  if (m_view->RunTourmalineSetting() == IDOK) m_view->PostToWindow(RegSetNote::ParamChanged{true});
}

// Makes each used wave's chirp count a multiple of waves times active TX channels, so that a frame
// holds whole rounds. The window calls for it by record, and it sends no note itself.
void CSignalConfigController::RoundChirpsToTxRounds(tagRADARPARAMETER* record) {
  tagRADAR_MULTI_WAVE_INFO& waves = record->MULTI_WAVE_INFO;
  const int used = RadarParameter_GetUsedWaveCount(record);
  // At least 1, so that the remainders below never divide by zero when no TX channel is active.
  const int m = std::max(used * GetActiveTxChannelCount(record), 1);
  for (int w = 0; w < used; ++w) {
    tagRADAR_WAVE_INFO& wave = waves.WaveInfo[w];
    const int n = wave.ChirpsPerFrame;
    // A count that already fits keeps its FFT output windows as well.
    if (n % m == 0) continue;
    // Rounds up: with 2 waves and 2 TX channels m is 4, so 130 chirps become 130 + 4 - 2 = 132,
    // and the second FFT gets 132 / 4 = 33.
    const int rounded = n + m - n % m;
    wave.ChirpsPerFrame = rounded;
    // The output windows were set for the old frame length, so both are opened to the full new
    // one.
    wave._1DFFTOutputStartRow = 0;
    wave._1DFFTOutputRows = rounded;
    wave._2DFFTCalcSize = rounded / m;
    wave._2DFFTOutputStartRow = 0;
    wave._2DFFTOutputRows = rounded / m;
  }
}

// ---- Channels, power and gain. ----

int CSignalConfigController::TxInUse() const {
  // With "All" selected, the lowest enabled channel stands for the rest: mask 0b110 gives channel
  // 1, shown as Tx2.
  if (m_selectedTx >= 0) return std::min(m_selectedTx, RADAR_MAX_CHANNEL_COUNT - 1);
  return LowestBit(m_record->CHIPCONFIGINFO.TxChannelBit[Chip()]);
}

int CSignalConfigController::RxInUse() const {
  if (m_selectedRx >= 0) return std::min(m_selectedRx, RADAR_MAX_CHANNEL_COUNT - 1);
  return LowestBit(m_record->CHIPCONFIGINFO.RxChannelBit[Chip()]);
}

double CSignalConfigController::TxPowerInUse(int tx) const {
  const tagRADAR_CHIP_CONFIG_INFO& ci = m_record->CHIPCONFIGINFO;
  // Quartz C keeps its power per wave.
  if (ci.ChipType == RADAR_CHIP_QUARTZ_C)
    return m_record->MULTI_WAVE_INFO.WaveInfo[std::clamp(m_wave, 0, RADAR_MAX_WAVE_COUNT - 1)].TxPOutdBm[Chip()][tx];
  return ci.TxPOutdBm[Chip()][tx];
}

// Applies the chip's fixed channel rules to the record before it shows the masks, so a refresh can
// change TxChannelBit and RxChannelBit. The masks come first, then the selectors, then the
// sliders, as each step reads the one before.
void CSignalConfigController::RefreshChannels() {
  tagRADAR_CHIP_CONFIG_INFO& ci = m_record->CHIPCONFIGINFO;
  const int c = Chip();
  const tagCHANNELS channels = ChannelsOf(ci.ChipType);
  m_view->ShowControl(IDC_SIG_ISOLATION, RadarChip_IsGarnet(ci.ChipType) && ci.PackageType == RADAR_PACKAGE_AIP);

  ResetCheckList(IDC_SIG_TX);
  for (int k = 0; k < channels.tx; ++k) AddCheckItem(IDC_SIG_TX, QString::asprintf("Tx%d", k + 1));
  if (ci.ChipType == RADAR_CHIP_ONYX_V && c != 0) {
    // Every chip transmits on chip 0's channels.
    for (int k = 1; k < UsedChips(); ++k) ci.TxChannelBit[k] = ci.TxChannelBit[0];
    for (int k = 0; k < channels.tx; ++k) m_view->DisableCheckItem(IDC_SIG_TX, k);
  }
  // The bit is cleared before the checks are set below, so a stored mask of 0b11 shows and keeps
  // only Tx1.
  if (RadarChip_IsSecondGenerationQuartz(ci.ChipType) && c == 0 && ci.ChipCount > 1) {
    // Cascaded: the first chip gives up its second TX channel.
    ci.TxChannelBit[0] &= ~0x2;
    m_view->DisableCheckItem(IDC_SIG_TX, 1);
  }
  for (int k = 0; k < channels.tx; ++k) SetItemCheck(IDC_SIG_TX, k, (ci.TxChannelBit[c] >> k) & 1);

  ResetCheckList(IDC_SIG_RX);
  for (int k = 0; k < channels.rx; ++k) AddCheckItem(IDC_SIG_RX, QString::asprintf("Rx%d", k + 1));
  if (ci.ChipType == RADAR_CHIP_ONYX_IV) {
    // 7 is Rx1 to Rx3. The mask is fixed whatever the record held, hence the disabled items.
    ci.RxChannelBit[c] = 7;
    for (int k = 0; k < channels.rx; ++k) m_view->DisableCheckItem(IDC_SIG_RX, k);
  }
  // With automatic boot-up Rx1 is forced on and cannot be unchecked; the other receivers stay the
  // user's choice.
  if (RadarChip_IsGarnetEDesign(ci.ChipType) && ci.RegisterAutoBootup) {
    ci.RxChannelBit[c] |= 1;
    m_view->DisableCheckItem(IDC_SIG_RX, 0);
  }
  for (int k = 0; k < channels.rx; ++k) SetItemCheck(IDC_SIG_RX, k, (ci.RxChannelBit[c] >> k) & 1);
  // Writes the mask back from the check marks, which drops bits beyond the chip's receivers, and
  // applies the lane rule. It runs before the gain selector is refilled, so OnRxGainSelect still
  // reads the previous selection and m_selectedRx carries it over to the new list.
  RxChannelsChanged();

  m_lists.Reset(IDC_SIG_TX_SELECT);
  m_lists.Add(IDC_SIG_TX_SELECT, UiLoadString(IDS_REGTEXT_ALL), -1);
  for (int k = 0; k < channels.txItems; ++k) m_lists.Add(IDC_SIG_TX_SELECT, QString::asprintf("Tx%d", k + 1), k);
  // Item 0 is "All", so channel k is item k + 1: m_selectedTx 2 selects "Tx3". A channel the new
  // chip does not list falls back to "All".
  const int txItem = m_selectedTx + 1;
  m_lists.Select(IDC_SIG_TX_SELECT, txItem > 0 && txItem <= channels.txItems ? txItem : 0);
  m_lists.Reset(IDC_SIG_RX_SELECT);
  m_lists.Add(IDC_SIG_RX_SELECT, UiLoadString(IDS_REGTEXT_ALL), -1);
  for (int k = 0; k < channels.rxItems; ++k) m_lists.Add(IDC_SIG_RX_SELECT, QString::asprintf("Rx%d", k + 1), k);
  const int rxItem = m_selectedRx + 1;
  m_lists.Select(IDC_SIG_RX_SELECT, rxItem > 0 && rxItem <= channels.rxItems ? rxItem : 0);

  // Last, because the slider position depends on the channel in use, which follows from the masks
  // and selectors above.
  PlaceSlider(IDC_SIG_TX_SLIDER);
  PlaceSlider(IDC_SIG_RX_SLIDER);
}

void CSignalConfigController::OnTxChannelsChanged(int index, int checked) {
  RecordItemCheck(IDC_SIG_TX, index, checked);
  TxChannelsChanged();
}

void CSignalConfigController::OnRxChannelsChanged(int index, int checked) {
  RecordItemCheck(IDC_SIG_RX, index, checked);
  RxChannelsChanged();
}

void CSignalConfigController::TxChannelsChanged() {
  tagRADAR_CHIP_CONFIG_INFO& ci = m_record->CHIPCONFIGINFO;
  const bool user = IsUser(IDC_SIG_TX);
  const int32_t bits = CheckedBits(IDC_SIG_TX);
  ci.TxChannelBit[Chip()] = bits;
  if (user && m_chip < 0)
    for (int k = 0; k < UsedChips(); ++k) ci.TxChannelBit[k] = bits;
  // With "All" selected, the power slider shows the lowest enabled channel, which a new mask can
  // change, so the selector's handler runs again.
  Reselect(IDC_SIG_TX_SELECT, &CSignalConfigController::OnTxPowerSelect);
  if (!user) return;
  // The number of active TX channels decides the length of a round, so the chirps are adjusted
  // before the window handles TxChanged and reads the record.
  RoundChirpsToTxRounds(m_record);
  m_view->SendToWindow(RegSetNote::TxChanged{});
  m_view->PostToWindow(RegSetNote::ParamChanged{true});
}

void CSignalConfigController::RxChannelsChanged() {
  tagRADAR_CHIP_CONFIG_INFO& ci = m_record->CHIPCONFIGINFO;
  const int c = Chip();
  const bool user = IsUser(IDC_SIG_RX);
  const int32_t bits = CheckedBits(IDC_SIG_RX);
  ci.RxChannelBit[c] = bits;
  if (user && m_chip < 0)
    for (int k = 0; k < UsedChips(); ++k) ci.RxChannelBit[k] = bits;
  Reselect(IDC_SIG_RX_SELECT, &CSignalConfigController::OnRxGainSelect);
  if (RadarChip_IsSecondGenerationQuartz(ci.ChipType)) {
    // Keeps record and lane list together. With all chips shown it writes every chip in use, even
    // during a refresh.
    auto setLanes = [&](int lanes) {
      ci.SPIChannels[c] = lanes;
      if (m_chip < 0)
        for (int k = 0; k < UsedChips(); ++k) ci.SPIChannels[k] = lanes;
      m_lists.Select(IDC_SIG_SPI_LANES, m_lists.ItemWithData(IDC_SIG_SPI_LANES, lanes));
    };
    if (RadarParameter_GetChipRxChannelCount(m_record, c) == 3) {
      // Three receivers cannot share lanes.
      setLanes(1);
      EnableControl(IDC_SIG_SPI_LANES, false);
    } else if (user) {
      // Any user change that leaves a number other than three selects two lanes. A refresh does
      // not get here, so a stored single lane survives loading.
      setLanes(2);
      EnableControl(IDC_SIG_SPI_LANES, ci.DspOutputType == RADAR_DSP_OUTPUT_DSP_SPI);
    }
  }
  if (user) m_view->PostToWindow(RegSetNote::ParamChanged{true});
}

void CSignalConfigController::OnTxPowerSelect(int index, int) {
  m_lists.Shows(IDC_SIG_TX_SELECT, index);
  const int s = m_lists.Selection(IDC_SIG_TX_SELECT);
  const int channels = ChannelsOf(m_record->CHIPCONFIGINFO.ChipType).tx;
  // Item 3 becomes channel 2. "All", no selection and an item beyond the chip's channels all
  // become -1.
  m_selectedTx = s <= 0 || s > channels ? -1 : s - 1;
  PlaceSlider(IDC_SIG_TX_SLIDER);
  if (IsUser(IDC_SIG_TX_SELECT)) m_view->PostToWindow(RegSetNote::ParamChanged{true});
}

void CSignalConfigController::OnRxGainSelect(int index, int) {
  m_lists.Shows(IDC_SIG_RX_SELECT, index);
  const int s = m_lists.Selection(IDC_SIG_RX_SELECT);
  const int channels = ChannelsOf(m_record->CHIPCONFIGINFO.ChipType).rx;
  m_selectedRx = s <= 0 || s > channels ? -1 : s - 1;
  PlaceSlider(IDC_SIG_RX_SLIDER);
  if (IsUser(IDC_SIG_RX_SELECT)) m_view->PostToWindow(RegSetNote::ParamChanged{true});
}

// Moves a slider to the gain table row that matches the record. Positions run against the rows, so
// with n = 16 row 3 sits at position 12 and row 0 at position 15.
void CSignalConfigController::PlaceSlider(int id) {
  const tagRADAR_CHIP_CONFIG_INFO& ci = m_record->CHIPCONFIGINFO;
  const auto type = RadarChipType(ci.ChipType);
  const auto package = RadarPackageType(ci.PackageType);
  int n = 0;
  int row = 0;
  if (id == IDC_SIG_TX_SLIDER) {
    n = GetTxGainConfigCount(type, package);
    row = GetMatchTxGainConfigIndexByPOut(type, package, TxPowerInUse(TxInUse()));
  } else {
    n = GetRxGainConfigCount(type, package);
    row = GetMatchRxGainConfigIndexByGain(type, package, ci.RxGaindB[Chip()][RxInUse()]);
  }
  m_view->SetSliderRange(id, 0, n - 1);
  m_view->SetSliderPos(id, n - 1 - row);
  // Called directly so that the value text follows. It also replaces a stored value lying between
  // two table rows with that of the matched row.
  OnSliderPosChanged(id, n - 1 - row);
}

// Starts from the row that matches the record, not from the slider's position, so each click moves
// exactly one table row.
void CSignalConfigController::StepSlider(int id, int delta) {
  const tagRADAR_CHIP_CONFIG_INFO& ci = m_record->CHIPCONFIGINFO;
  const auto type = RadarChipType(ci.ChipType);
  const auto package = RadarPackageType(ci.PackageType);
  const bool tx = id == IDC_SIG_TX_SLIDER;
  const int n = tx ? GetTxGainConfigCount(type, package) : GetRxGainConfigCount(type, package);
  const int row = tx ? GetMatchTxGainConfigIndexByPOut(type, package, TxPowerInUse(TxInUse()))
                     : GetMatchRxGainConfigIndexByGain(type, package, ci.RxGaindB[Chip()][RxInUse()]);
  const int next = row + delta;
  // A step past either end of the table is dropped, and the window is not told.
  if (next < 0 || next > n - 1) return;
  m_view->SetSliderPos(id, n - 1 - next);
  OnSliderPosChanged(id, n - 1 - next);
}

void CSignalConfigController::OnStep(int id) {
  switch (id) {
    // "Down" adds to the row because rows and slider positions run in opposite directions: the
    // next row is one position lower.
    case IDC_SIG_TX_DOWN: StepSlider(IDC_SIG_TX_SLIDER, +1); break;
    case IDC_SIG_TX_UP: StepSlider(IDC_SIG_TX_SLIDER, -1); break;
    case IDC_SIG_RX_DOWN: StepSlider(IDC_SIG_RX_SLIDER, +1); break;
    case IDC_SIG_RX_UP: StepSlider(IDC_SIG_RX_SLIDER, -1); break;
    default: break;
  }
}

// Every slider move ends here, whether by drag, step button or PlaceSlider. It turns the position
// into a table row, stores that row's value, and spreads it to further channels and chips only for
// a user's move.
void CSignalConfigController::OnSliderPosChanged(int id, int pos) {
  tagRADAR_CHIP_CONFIG_INFO& ci = m_record->CHIPCONFIGINFO;
  const auto type = RadarChipType(ci.ChipType);
  const auto package = RadarPackageType(ci.PackageType);
  const int c = Chip();
  const int tx = TxInUse();
  const int rx = RxInUse();
  bool user = false;
  if (id == IDC_SIG_RX_SLIDER) {
    user = IsUser(IDC_SIG_RX_SLIDER, IDC_SIG_RX_DOWN, IDC_SIG_RX_UP);
    const int n = GetRxGainConfigCount(type, package);
    // Undoes PlaceSlider's mirroring: with n = 16, position 12 is row 3. Positions outside the
    // range end on the first or last row.
    const int row = std::clamp(n - 1 - pos, 0, n - 1);
    // Compared before the new gain is stored. The calibration flag is cleared only if the row
    // really changes, so a refresh that puts the slider on the matching row keeps it.
    if (GetMatchRxGainConfigIndexByGain(type, package, ci.RxGaindB[c][rx]) != row)
      m_record->CALIBRATIONINFO.IsIVCMCalibration = 0;
    const double gain = GetRxGainConfig(type, package, row)->GaindB;
    ci.RxGaindB[c][rx] = gain;
    if (user) {
      // Covers all chips in use when m_chip is -1, otherwise just c.
      for (int k = m_chip < 0 ? 0 : c; k < (m_chip < 0 ? UsedChips() : c + 1); ++k) {
        // With "All" selected, every channel entry of the chip gets the gain, disabled channels
        // included, so one enabled later starts with the same value.
        if (m_selectedRx < 0) std::fill(std::begin(ci.RxGaindB[k]), std::end(ci.RxGaindB[k]), gain);
        else ci.RxGaindB[k][rx] = gain;
      }
    }
    m_view->SetText(IDC_SIG_RX_GAIN, QString::asprintf("%.1f dB", gain));
  } else if (id == IDC_SIG_TX_SLIDER) {
    user = IsUser(IDC_SIG_TX_SLIDER, IDC_SIG_TX_DOWN, IDC_SIG_TX_UP);
    const int n = GetTxGainConfigCount(type, package);
    const int row = std::clamp(n - 1 - pos, 0, n - 1);
    // TxPowerInUse still returns the old power here, as the record is written further down.
    if (GetMatchTxGainConfigIndexByPOut(type, package, TxPowerInUse(tx)) != row)
      m_record->CALIBRATIONINFO.IsIVCMCalibration = 0;
    const double power = GetTxGainConfig(type, package, row)->POutdBm;
    const bool perWave = ci.ChipType == RADAR_CHIP_QUARTZ_C;
    tagRADAR_WAVE_INFO& wave = m_record->MULTI_WAVE_INFO.WaveInfo[std::clamp(m_wave, 0, RADAR_MAX_WAVE_COUNT - 1)];
    // Written for Quartz C as well, although its power is kept per wave, because the isolation
    // below is computed from this field.
    ci.TxPOutdBm[c][tx] = power;
    if (perWave) wave.TxPOutdBm[c][tx] = power;
    if (user) {
      for (int k = m_chip < 0 ? 0 : c; k < (m_chip < 0 ? UsedChips() : c + 1); ++k) {
        // The null entry stands for chips without a power per wave and is skipped. For Quartz C
        // only the current wave's powers change.
        for (double* powers : {ci.TxPOutdBm[k], perWave ? wave.TxPOutdBm[k] : nullptr}) {
          if (!powers) continue;
          if (m_selectedTx < 0) std::fill(powers, powers + RADAR_MAX_CHANNEL_COUNT, power);
          else powers[tx] = power;
        }
      }
    }
    m_view->SetText(IDC_SIG_TX_POWER,
                    QString::asprintf(ci.PackageType == RADAR_PACKAGE_AIP ? "Eirp: %.1f dBm" : "%.1f dBm", power));
  } else {
    return;
  }
  // Depends on both power and gain, so a move of either slider recomputes it from the values now
  // in the record.
  const double isolation = GetAntennaIsolation(type, package, ci.TxPOutdBm[c][tx], ci.RxGaindB[c][rx]);
  m_view->SetText(IDC_SIG_ISOLATION, FormatString(IDS_SIG_ISOLATION, isolation));
  // A drag can pass many positions; posting lets the window handle them with one regeneration.
  if (user) m_view->PostToWindow(RegSetNote::ParamChanged{true});
}
