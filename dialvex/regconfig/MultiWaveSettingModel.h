// The controller of the "Multi-Wave Setting" dialog (CMultiWaveSettingDlg):
// up to three waves A, B and C with their frequency ranges (shown in MHz),
// the way TX channels and waves alternate, and the wave each active TX
// channel uses for the 2D-FFT (one list row per active channel).
//
// The wave check boxes and the rows' drop-downs edit a copy of WaveCount
// and TxWaveSelect; OK writes them with the frequencies and the
// arrangement, so Cancel leaves the record as it was.
//
// The record belongs to the caller and must outlive the controller. GUI
// thread only.
#pragma once

#include "dialvex/regconfig/RegFormModel.h"

#include "procyra/parameter/RadarParameter.h"

#include <string>
#include <vector>

constexpr int IDD_MULTI_WAVE_SETTING = 52500;
constexpr int IDC_WAVE_B = 52501;
constexpr int IDC_WAVE_C = 52502;
constexpr int IDC_WAVE_A = 52503;
// Idle and top frequency of wave A; B and C follow in pairs (52506 ..).
constexpr int IDC_WAVE_A_IDLE = 52504;
constexpr int IDC_WAVE_A_TOP = 52505;
constexpr int IDC_WAVE_B_IDLE = 52506;
constexpr int IDC_WAVE_B_TOP = 52507;
constexpr int IDC_WAVE_C_IDLE = 52508;
constexpr int IDC_WAVE_C_TOP = 52509;
// WaveCombineMode k is radio IDC_WAVE_COMBINE_0 + k.
constexpr int IDC_WAVE_COMBINE_0 = 52510;
constexpr int IDC_WAVE_LIST = 52520;

// List columns.
constexpr int MULTI_WAVE_COL_CHIP = 0;
constexpr int MULTI_WAVE_COL_TX = 1;
constexpr int MULTI_WAVE_COL_WAVE = 2;

class CMultiWaveSettingModel : public CRegFormModel {
public:
  // The frequency edits suggest (warn outside, accept) this range, MHz.
  static constexpr double kSuggestMinMHz = 23900.0;
  static constexpr double kSuggestMaxMHz = 25100.0;
  static constexpr int kFrequencyDecimals = 2;
  // Rows the list shows without a scroll bar.
  static constexpr int kVisibleRows = 4;

  struct tagROW {
    int chip;
    int tx;
  };

  explicit CMultiWaveSettingModel(tagRADARPARAMETER* record) : m_record(record) {}

  // Check boxes, frequencies of waves A, B and C (whatever WaveCount),
  // the arrangement radio and one row per active TX channel.
  void Load();
  // A click on "Wave B freq." or "Wave C freq.": the wave count follows
  // the boxes and rows on a wave past it go back to wave A.
  void OnWaveCheck(int id, int checked);
  // 1 + the ticked ones of B and C.
  int WaveCount() const { return 1 + Check(IDC_WAVE_B) + Check(IDC_WAVE_C); }

  const std::vector<tagROW>& Rows() const { return m_rows; }
  // "Chip_%d", "Tx_%d" or "Wave_%c"; empty outside the rows and columns.
  std::string RowText(int row, int col) const;
  // The items of a row's wave drop-down, one per wave of the count, and
  // the row's wave as the selected one. False for another cell.
  bool DropDown(int row, int col, std::vector<std::string>* items, int* selected) const;
  // The user chose item index in a row's wave drop-down.
  void ChooseWave(int row, int index);
  // More active TX channels than the list shows at once.
  bool NeedsVerticalScrollBar() const;

  // Frequencies (B's and C's into the next free wave slots), WaveCount,
  // the arrangement and the channels' waves into the record.
  void Save();

private:
  int& WaveOf(const tagROW& row) { return m_txWaveSelect[row.chip][row.tx]; }
  int WaveOf(const tagROW& row) const { return m_txWaveSelect[row.chip][row.tx]; }

  tagRADARPARAMETER* m_record;
  int m_txWaveSelect[RADAR_MAX_CHIP_COUNT][RADAR_MAX_CHANNEL_COUNT] = {};
  std::vector<tagROW> m_rows;
};
