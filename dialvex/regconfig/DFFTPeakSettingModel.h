// The controller of the "2DFFT Peak Setting" dialog (CDFFTPeakSettingDlg):
// the on-chip 2D-FFT peak detection of a Garnet D record. Sixteen gate
// thresholds are stored as power values and shown in the chosen unit:
// "Energy" as 10 x log10(power) dB, "Modulus" as sqrt(power), both with
// three decimals (a result not above 0 shows "0.000").
//
// A threshold whose text is still the one last shown keeps its stored
// value on OK: reading the three-decimal text back would move it (6992
// shows "38.446", which is 6991 in power). Texts the user changed are
// converted back from the unit.
//
// Reset writes the defaults into the record at once; Cancel keeps them.
//
// The record belongs to the caller and must outlive the controller. GUI
// thread only.
#pragma once

#include "dialvex/regconfig/RegFormModel.h"

#include "procyra/parameter/RadarParameter.h"

#include <array>
#include <string>

constexpr int IDD_DFFT_PEAK_SETTING = 52300;
constexpr int IDC_PEAK_GATE_MIN = 52301;
constexpr int IDC_PEAK_GATE_MAX = 52302;
constexpr int IDC_PEAK_VELOCITY_MIN = 52303;
constexpr int IDC_PEAK_VELOCITY_MAX = 52304;
constexpr int IDC_PEAK_ACTIVE_FRAMES = 52305;
constexpr int IDC_PEAK_INACTIVE_FRAMES = 52306;
constexpr int IDC_PEAK_RESET = 52307;
constexpr int IDC_PEAK_UNIT_ENERGY = 52308;
constexpr int IDC_PEAK_UNIT_MODULUS = 52309;
// Gate k's threshold is IDC_PEAK_THRESHOLD_0 + k.
constexpr int IDC_PEAK_THRESHOLD_0 = 52311;

class CDFFTPeakSettingModel : public CRegFormModel {
public:
  explicit CDFFTPeakSettingModel(tagRADARPARAMETER* record) : m_record(record) {}

  // Selects "Energy" and shows the record.
  void Load();
  // A click on a unit radio (52308, 52309): the stored values again, in
  // that unit.
  void SelectUnit(int radioId);
  // The default window, frame counts and thresholds into the record, then
  // shown.
  void Reset();
  // The six fields (a text that is no number gives 0) and the thresholds
  // into the record.
  void Save();

private:
  void Display();
  double ShownValue(int power) const;
  int PowerOf(double shown) const;

  tagRADARPARAMETER* m_record;
  std::array<std::string, RADAR_2DFFT_PEAK_THRESHOLD_COUNT> m_shown;
};
