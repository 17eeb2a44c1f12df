// CEnergyInfoDlg: the modeless energy distribution grid (template 52000),
// one colour-coded value per range gate, ten gates per row, with the base
// noise above the table. Hosts reach it through the VRX_EnergyInfoDlg_*
// exports (DialvexInterface.h).
//
// New values are drawn on the GUI thread: UpdateValue keeps them and, while
// the window is visible, posts WM_ENERGYINFO_UPDATE; the redraw removes the
// further updates already queued, so a burst is drawn once. Values given
// while the window is hidden are kept and drawn by the next update after
// it shows. The transmitter, receiver and view choices take effect at the
// next redraw.
//
// Threads: GUI thread only.
#pragma once

#include "dialvex/controls/EnergyInfo.h"

#include "ui/UiDialog.h"
#include "ui/UiImageList.h"

class CXListCtrl;
class QComboBox;

constexpr UINT WM_ENERGYINFO_UPDATE = WM_USER + 257;

class CEnergyInfoDlg : public CUiDialog {
public:
  explicit CEnergyInfoDlg(QWidget* parent = nullptr);
  ~CEnergyInfoDlg() override;

  void SetColors(COLORREF colour1, COLORREF colour2) { m_data.SetColors(colour1, colour2); }
  // New dimensions (see CEnergyInfoData); a live window refills its
  // transmitter and receiver lists and its rows and redraws.
  void SetEnergyInfo(int txCount, int rxCount, int gateCount);
  void SetThreshold(int fixedScale, double scaleMin, double scaleMax, double floor) {
    m_data.SetThreshold(fixedScale, scaleMin, scaleMax, floor);
  }
  void UpdateValue(double baseNoise, const double* values, int count);
  const CEnergyInfoData& Data() const { return m_data; }

protected:
  bool OnInitDialog() override;
  long long OnMessage(UINT msg, uint64_t wParam, int64_t lParam) override;

private:
  void FillChannelList(QComboBox* combo, UINT avgText, const char* format, int count, int* selected);
  void FillChannelLists();
  void SetUpTable();
  void MakeRows();
  void Redraw();

  CEnergyInfoData m_data;
  CXListCtrl* m_table = nullptr;
  CImageList m_rowHeight;  // gives the table its row height
};
