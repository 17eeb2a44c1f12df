// The main window (template 1000): a borderless window that fills the
// primary screen, with a title picture, a column of skinned command
// buttons, one or three target labels and the sector display. It is the
// view and the event wiring of the radar run (ScoutraRunController.h, which
// keeps the record, the settings, the target slots and result log and the
// alarm light, and which the radar library calls back) and of the areas
// (ScoutraAreaController.h: the sector's settings, stored areas, the area
// dialog's commands and the drawing of areas).
//
// Set-up reads the settings, creates the dialog library's user agreement
// (shown when its stored state asks) and waiting dialogs, lays the window
// out over the whole primary screen (children and fonts in proportion; the
// layout scale is the smaller factor), skins the controls and registers the
// run controller with the radar library. No device is opened.
//
// Input: the window is dragged by any point of its own background (not
// while an area is drawn); WM_CLOSE, the close button 1004 and Esc end it
// with IDCANCEL, Enter ends nothing. Ctrl+F2 is the service engineer's
// chord for the parameter dialog; F2 and Ctrl are swallowed either way.
// Alt+Space and a right click (or the menu key) open the window's own menu
// with "About(&A)...", which shows the agreement again; the right click that
// finishes an area opens nothing.
//
// The window goes when its object is deleted: the run controller writes the
// save settings, stops and closes the radar, removes its listeners (waiting
// for a running call) and closes the result log; then the dialogs go.
//
// Commands: detect, start/stop, the area dialog, mode, pause, replay, save
// data and save folder (1090-1103) go to the run controller; each target
// list posts one message (WM_OBJECT_INFO_REFRESH) that refreshes the labels
// and repaints the sector. The view's part of the run is in
// ScoutraDlgRun.cpp, its part of the areas (the area dialog, the clicks
// and their marks on the sector) in ScoutraDlgAreas.cpp; Ctrl+F2 opens
// the parameter dialog (ConfigDlg.h). While a run is active the screen
// saver and idle sleep are held off.
//
// Threads: GUI thread.
#pragma once

#include "dialvex/controls/DialvexInterface.h"
#include "dialvex/controls/WndResizeTool.h"
#include "procyra/parameter/RadarParameter.h"
#include "scoutra/AreaMonitorDlg.h"
#include "scoutra/ScoutraAreaController.h"
#include "scoutra/ScoutraRunController.h"
#include "ui/UiDialog.h"
#include "ui/UiGdiplus.h"

#include <memory>
#include <string>

class CASkinButton;
class CAreaDrawOverlay;
class CColorStatic;
class CObjectSectorWnd;
class QMenu;

// Controls of template 1000.
enum eSCOUTRA_CONTROL {
  IDC_TITLE = 1001,
  IDC_CLOSE = 1004,
  IDC_OBJECT_INFO = 1084,  // the one target
  IDC_OBJECT_INFO1 = 1085,  // three targets: 1085, 1086, 1087
  IDC_DETECT_DEVICE = 1090,
  IDC_START = 1091,
  IDC_AREA_MONITOR = 1092,
  IDC_MODE_SWITCH = 1093,
  IDC_PAUSE = 1100,
  IDC_REPLAY = 1101,
  IDC_SAVE_DATA = 1102,
  IDC_SAVE_PATH = 1103,
  IDC_SECTOR = 1200,
};

// The window menu's command that shows the agreement.
constexpr UINT IDM_ABOUTBOX = 16;

class CScoutraDlg : public CUiDialog, public IScoutraRunView, public IScoutraAreaView {
public:
  CScoutraDlg(XMLParser& settingsDocument, const std::string& programFolder);
  ~CScoutraDlg() override;

  // Runs the window as the program's main window until it ends (its
  // EndDialog code; -1 when set-up failed).
  long long RunMainWindow();

  CScoutraRunController& Run() { return m_run; }
  CScoutraAreaController& Areas() { return m_areas; }
  VRX_DLG_HANDLE EULAHandle() const { return m_eula; }
  VRX_DLG_HANDLE WaitingHandle() const { return m_waiting; }
  QMenu* WindowMenu() const { return m_windowMenu; }
  CObjectSectorWnd* Sector() const { return m_sector; }

  // Timer 2 runs the refresh.
  void OnTimer(UINT id) override;
  void UpdateObjectInfoLabels(const ObjectInfoSlots& shown);
  void UpdateModeImages();
  CAreaMonitorDlg& AreaDialog() { return m_areaDlg; }
  // A click on command button id, as the operator's (nothing when it is
  // disabled).
  void PressButton(int id);

  // IScoutraRunView
  QString Text(UINT id) const override;
  void ShowWaiting(const QString& text) override;
  void HideWaiting() override;
  void ShowMessage(const QString& text, const QString& caption, UINT type) override;
  void EnableButton(int id, bool enable) override;
  void CheckButton(int id, int check) override;
  bool ChooseFolder(const QString& caption, const QString& start, QString* folder) override;
  void DetectDevice(eRADAR_SOURCE_TYPE& source, CBaseStringA& version, CBaseStringA& serial, int& port) override;
  void ApplySectorSettings() override { m_areas.ApplySectorSettings(); }
  void RepaintSector() override;
  void ShowObjectInfo(const ObjectInfoSlots& shown) override { UpdateObjectInfoLabels(shown); }
  void ShowTargetMode() override { UpdateModeImages(); }
  void StartRun() override;
  void EndRun() override;
  void PostObjectInfoRefresh() override;
  void PostReplayEnd(uint32_t delayMs) override;
  void CancelReplayEnd() override;
  void DropRunMessages() override;

  // IScoutraAreaView
  double LayoutScale() const override { return m_layoutScale; }
  void LayOutSector() override;
  void BeginAreaDrawing() override;
  void EndAreaDrawing() override;
  void MarkAreaPoint(const tagPOLYGON_POINT& point) override;
  COLORREF AreaInactiveColour() const override { return m_areaDlg.InactiveColour(); }
  COLORREF AreaActiveColour() const override { return m_areaDlg.ActiveColour(); }

protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override {}
  long long OnMessage(UINT msg, uint64_t wParam, int64_t lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnSysCommand(UINT id);

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void LoadSkins();
  void LayOutOnScreen();
  void OnDestroy();
  CASkinButton* Button(int id) const;
  CColorStatic* Static(int id) const;

  void SetUpAreaDialog();
  void OpenParameterDialog();
  void OnRunCommand(int id);
  void OnLButtonUp(const QPoint& point);

  XMLParser& m_document;
  std::string m_programFolder;
  CScoutraRunController m_run;
  CScoutraSettings& m_settings;  // the run controller's
  CScoutraAreaController m_areas;
  VRX_DLG_HANDLE m_eula = nullptr;
  VRX_DLG_HANDLE m_waiting = nullptr;
  CWndResizeTool m_resizeTool;
  double m_layoutScale = 1.0;
  CAreaDrawOverlay* m_drawOverlay = nullptr;  // the red click marks, owned by the window
  CAreaMonitorDlg m_areaDlg{this};
  std::unique_ptr<Gdiplus::Bitmap> m_background;  // "Custom_Background/SectorBackGround.png"
  QMenu* m_windowMenu = nullptr;  // owned by the window
  CObjectSectorWnd* m_sector = nullptr;  // control 1200, owned by the window
  bool m_dragging = false;
  bool m_rightClickEndedArea = false;  // the press finished an area: no menu
  QPoint m_dragOffset;  // pointer minus window position
};
