// The Signal Setting pane's logic, without widgets: for the chip shown and
// the current wave, the wave type and frequencies, the data-link clocks
// (SPI clock and lanes, LVDS clock and lanes, UART baud rate), the TX and
// RX channels and the rows of the chip's TX power and RX gain tables the
// two sliders pick, with the chip-family rules that force or forbid
// channels. It opens the Multi-Wave and Tourmaline dialogs.
//
// Every change is written into the record at once and announced to the
// register configuration window (RegSettingNotes.h). A change counts as the
// user's only when the pane is visible and the user works the control,
// focused or turned by the wheel (the view says so); only user changes are copied to every chip when the
// chip index is -1 ("All"), and only they send or post notifications (the
// frequency and UART edits excepted, whose changes are always the user's).
//
// The record belongs to the window and must outlive the controller, as
// must the view. The chip shown is max(chip index, 0). GUI thread only.
#pragma once

#include "dialvex/regconfig/PaneListRecord.h"
#include "dialvex/regconfig/RegPaneView.h"

#include <QString>

#include <map>
#include <vector>

struct tagRADARPARAMETER;

// Template and controls of the pane.
constexpr int IDD_SIGNAL_CONFIG = 51100;
constexpr int IDC_SIG_WAVE = 51101;          // list: current wave ("Wave_A" ..)
constexpr int IDC_SIG_MULTI_WAVE = 51102;    // "Setting": Multi-Wave Setting
constexpr int IDC_SIG_WAVE_TYPE = 51103;     // list: WaveType
constexpr int IDC_SIG_START_FREQ = 51104;    // numeric edit: IdleFreq in MHz
constexpr int IDC_SIG_STOP_FREQ = 51105;     // numeric edit: TopFreq in MHz
constexpr int IDC_SIG_FIX = 51106;           // "Fix"
constexpr int IDC_SIG_PLL = 51107;           // label: PLL loop bandwidth suggestion
constexpr int IDC_SIG_SPI_CLOCK = 51108;     // list: SPIClockMHz
constexpr int IDC_SIG_SPI_SPEED = 51109;     // label
constexpr int IDC_SIG_SPI_LANES = 51110;     // list: SPIChannels
constexpr int IDC_SIG_LVDS_DIVIDER = 51111;  // label
constexpr int IDC_SIG_LVDS_CLOCK = 51112;    // list: LVDSClockMHz
constexpr int IDC_SIG_LVDS_SPEED = 51113;    // label
constexpr int IDC_SIG_LVDS_LANES = 51114;    // list: LVDSChannels
constexpr int IDC_SIG_UART = 51115;          // numeric edit: UARTBaudrate
constexpr int IDC_SIG_TOURMALINE = 51121;    // "Tourmaline Config"
constexpr int IDC_SIG_TX = 51130;            // check list: TxChannelBit
constexpr int IDC_SIG_RX = 51131;            // check list: RxChannelBit
constexpr int IDC_SIG_TX_POWER = 51132;      // label
constexpr int IDC_SIG_TX_SELECT = 51133;     // list: "All", "Tx1" ..
constexpr int IDC_SIG_TX_SLIDER = 51134;
constexpr int IDC_SIG_TX_DOWN = 51135;       // "-": next (lower) TX row
constexpr int IDC_SIG_TX_UP = 51136;         // "+": previous TX row
constexpr int IDC_SIG_RX_GAIN = 51137;       // label
constexpr int IDC_SIG_RX_SELECT = 51138;     // list: "All", "Rx1" ..
constexpr int IDC_SIG_RX_SLIDER = 51139;
constexpr int IDC_SIG_RX_DOWN = 51140;
constexpr int IDC_SIG_RX_UP = 51141;
constexpr int IDC_SIG_ISOLATION = 51142;     // label: TX/RX isolation suggestion

// The pane's strings.
constexpr UINT IDS_SIG_PLL_65K = 60100;
constexpr UINT IDS_SIG_PLL_110K = 60101;
constexpr UINT IDS_SIG_PLL_250K = 60102;
constexpr UINT IDS_SIG_ISOLATION = 60103;   // "Suggest:Tx/Rx ISO > %.2fdB"
constexpr UINT IDS_SIG_SPI_SPEED = 60104;   // "SPI speed:%.2fMb/s"
constexpr UINT IDS_SIG_LVDS_DIVIDER = 60105;  // "LVDS %.1f DivClock(MHz)"
constexpr UINT IDS_SIG_LVDS_SPEED = 60106;  // "LVDS speed:%.2fMb/s"

class CSignalConfigController {
public:
  // Clock MHz to link speed in Mb/s (10^6 / 2^20).
  static constexpr double kMbPerMHz = 0.95367431640625;

  // Read-only, only the channel selectors stay usable: they show each
  // channel's power and gain.
  static constexpr int kReadOnlyUsable[] = {IDC_SIG_TX_SELECT, IDC_SIG_RX_SELECT};

  CSignalConfigController(int readOnly, tagRADARPARAMETER* record) : m_readOnly(readOnly), m_record(record) {}
  int IsReadOnly() const { return m_readOnly; }
  CSignalConfigController(const CSignalConfigController&) = delete;
  CSignalConfigController& operator=(const CSignalConfigController&) = delete;

  // Not owned; set before Init.
  void SetView(IRegPaneView* view) {
    m_view = view;
    m_lists.SetView(view);
  }
  // The fixed lists (wave types); TX and RX channel "All".
  void Init();

  // Every control from the record for chip index chip and wave index wave.
  void RefreshPane(int chip, int wave);

  int ChipIndex() const { return m_chip; }
  int WaveIndex() const { return m_wave; }
  int SelectedTx() const { return m_selectedTx; }
  int SelectedRx() const { return m_selectedRx; }

  // Handlers: the view calls them after the control changed, with its
  // value (a click; a committed edit with its text; a list's pick with the
  // item's index and data; a check list item's index and new state).
  void OnWaveSelected(int index, int data);
  void OnWaveTypeSelected(int index, int data);
  void OnFrequencyCommitted(int id, const QString& text);
  void OnFixClicked();
  void OnSPIClockSelected(int index, int data);
  void OnSPILanesSelected(int index, int data);
  void OnLVDSClockSelected(int index, int data);
  void OnLVDSLanesSelected(int index, int data);
  void OnUARTCommitted(const QString& text);
  void OnMultiWaveClicked();
  void OnTourmalineClicked();
  void OnTxChannelsChanged(int index, int checked);
  void OnRxChannelsChanged(int index, int checked);
  void OnTxPowerSelect(int index, int data);
  void OnRxGainSelect(int index, int data);
  // The step buttons: IDC_SIG_TX_DOWN, _TX_UP, _RX_DOWN or _RX_UP.
  void OnStep(int id);
  // A slider's new position (IDC_SIG_TX_SLIDER or IDC_SIG_RX_SLIDER).
  void OnSliderPosChanged(int id, int pos);

  // ChirpsPerFrame of every wave in use up to a whole number of
  // (waves x active TX channels) rounds, with its FFT rows.
  static void RoundChirpsToTxRounds(tagRADARPARAMETER* record);

private:
  int Chip() const;
  bool IsUser(int id) const;
  bool IsUser(int id, int alsoA, int alsoB) const;
  void EnableControl(int id, bool enable);
  // Runs list id's handler for the item the list shows now.
  void Reselect(int id, void (CSignalConfigController::*handler)(int index, int data));
  // The check lists, through the view, recorded.
  void ResetCheckList(int id);
  void AddCheckItem(int id, const QString& text);
  void SetItemCheck(int id, int index, int checked);
  // An item's state as the controller set it or the user's toggle left it.
  void RecordItemCheck(int id, int index, int checked);
  int32_t CheckedBits(int id) const;
  // The channels the check lists show now, into the record.
  void TxChannelsChanged();
  void RxChannelsChanged();
  int UsedChips() const;
  int UsedWaves() const;
  void RefreshWaveList();
  void UpdatePLLSuggestion();
  void FillSPIClockList();
  int SelectSPILanes(int lanes);
  void RefreshChannels();
  void ShowFrequencies();
  void EnableFrequencies();
  // TX channel shown: the selected one, else the chip's lowest enabled.
  int TxInUse() const;
  int RxInUse() const;
  double TxPowerInUse(int tx) const;
  // The slider position of a table row, and back.
  void PlaceSlider(int id);
  void StepSlider(int id, int delta);

  int m_readOnly;
  tagRADARPARAMETER* m_record;
  IRegPaneView* m_view = nullptr;
  int m_chip = -1;
  int m_wave = 0;
  int m_selectedTx = -1;
  int m_selectedRx = -1;
  int m_refreshing = 0;
  // What the lists and the check lists show.
  CPaneListRecord<IRegPaneView> m_lists;
  std::map<int, std::vector<int>> m_itemChecks;
  // The values the clock lists show, item by item.
  std::vector<double> m_spiClocks;
  std::vector<double> m_lvdsClocks;
};
