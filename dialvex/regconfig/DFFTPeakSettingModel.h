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
// The gate and velocity windows must lie in the frame of the wave shown:
// gates 0 to its 1DFFT output columns less one, velocities 0 to its
// Doppler size less one, and a minimum never above its maximum (each end
// is bounded by the other end's text).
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

// Must bounds of a window edit, both inclusive.
struct tagPEAK_RANGE {
  int min;
  int max;
  bool operator==(const tagPEAK_RANGE&) const = default;
};

class CDFFTPeakSettingModel : public CRegFormModel {
public:
  static constexpr int kWindowIds[] = {IDC_PEAK_GATE_MIN, IDC_PEAK_GATE_MAX, IDC_PEAK_VELOCITY_MIN,
                                       IDC_PEAK_VELOCITY_MAX};

  // wave: the wave whose frame bounds the windows (out of range: 0).
  explicit CDFFTPeakSettingModel(tagRADARPARAMETER* record, int wave = 0);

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
  // The bounds of window edit id (kWindowIds) from the frame and the
  // texts now shown; {0, 0} for another id.
  tagPEAK_RANGE Range(int id) const;
  // The first window edit whose text lies outside its bounds, else 0.
  int FirstInvalid() const;

private:
  void Display();
  double ShownValue(int power) const;
  int PowerOf(double shown) const;

  tagRADARPARAMETER* m_record;
  int m_wave;
  std::array<std::string, RADAR_2DFFT_PEAK_THRESHOLD_COUNT> m_shown;
};
