// What the energy distribution grid shows, without widgets: the numbers of
// transmitters, receivers and range gates, the user's choices, the newest
// values with their base noise, the colour scale and the heat ramp.
//
// Gates are laid out ten per row: row r holds gates 10r to 10r + 9 in
// columns 1 to 10 and is labelled "10r ~ last gate of the row".
//
// Threads: one thread (the dialog's GUI thread).
#pragma once

#include "commora/HotImage.h"
#include "ui/UiWinTypes.h"

#include <QString>

#include <cfloat>
#include <vector>

class CEnergyInfoData {
public:
  static constexpr int kGatesPerRow = 10;
  static constexpr COLORREF kDefaultColor1 = 0xFFFF00;
  static constexpr COLORREF kDefaultColor2 = 0x0080FF;

  CEnergyInfoData();

  // The heat ramp from colour1 (lowest) to colour2 (highest), COLORREF.
  void SetColors(COLORREF colour1, COLORREF colour2);

  // Counts the grid holds: each channel is an entry of a list, each ten
  // gates a row of the table.
  static constexpr int kMaxChannels = 256;
  static constexpr int kMaxGates = 65536;

  // New dimensions: the values become gateCount zeros and the base noise 0.
  // False, changing nothing, when they equal the current ones; also when
  // any of them is negative or above its maximum (logged at level 3).
  bool SetDimensions(int txCount, int rxCount, int gateCount);
  int GetTxCount() const { return m_txCount; }
  int GetRxCount() const { return m_rxCount; }
  int GetGateCount() const { return m_gateCount; }

  // fixedScale nonzero: the scale is scaleMin to scaleMax; else it follows
  // the values, ignoring those below floor (but never the first value).
  void SetThreshold(int fixedScale, double scaleMin, double scaleMax, double floor);
  // Keeps count values and baseNoise when count is the gate count; false,
  // keeping nothing, otherwise.
  bool Update(double baseNoise, const double* values, int count);
  double GetBaseNoise() const { return m_baseNoise; }

  // The user's choices: transmitter and receiver (-1 the average, -2 none
  // chosen) and the view (0 values minus the base noise, 1 raw values).
  int selectedTx = -1;
  int selectedRx = -1;
  int view = 0;

  int RowCount() const { return m_gateCount / kGatesPerRow + (m_gateCount % kGatesPerRow != 0 ? 1 : 0); }
  QString RowLabel(int row) const;
  // The colour scale's ends now.
  void Scale(double* lo, double* hi) const;
  // Gate g's text in the current view ("%.1f").
  QString CellText(int gate) const;
  // Every gate's background on the heat ramp, COLORREF.
  std::vector<COLORREF> CellColors() const;

private:
  int m_txCount = 1;
  int m_rxCount = 2;
  int m_gateCount = 64;
  std::vector<double> m_values;
  double m_baseNoise = 0;
  int m_fixedScale = 0;
  double m_scaleMin = DBL_MAX;
  double m_scaleMax = -DBL_MAX;
  double m_floor = 0;
  uint32_t m_ramp[HOT_IMAGE_COLORS];
};
