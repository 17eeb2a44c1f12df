// The main window (template 1000): a borderless window that fills the
// primary screen, with a title picture, a column of skinned command
// buttons, one or three target labels and the sector display. It holds a
// private copy of the radar parameter record, the operator's settings, the
// target slots and result log (ObjectResults.h) and the alarm light, and
// it is the one object the radar library calls back: the replay call-back
// object and the target-list listener of both detectors.
//
// Construction loads "Radar_Config.ini" of the program folder into
// gRadarParameter with no device detected yet (SourceType 0) and copies
// it. Set-up reads the settings, creates the dialog library's user
// agreement (shown when its stored state asks) and waiting dialogs, lays
// the window out over the whole primary screen (children and fonts in
// proportion; the layout scale is the smaller factor), skins the controls
// and registers with the radar library. No device is opened.
//
// Input: the window is dragged by any point of its own background (not
// while an area is drawn); WM_CLOSE, the close button 1004 and Esc end it
// with IDCANCEL, Enter ends nothing. Ctrl+F2 is the service engineer's
// chord for the parameter dialog; F2 and Ctrl are swallowed either way.
// Alt+Space opens the window's own menu with "About(&A)...", which shows
// the agreement again.
//
// The window goes when its object is deleted: it writes the save settings,
// stops and closes the radar, removes its listeners (waiting for a running
// call), closes the result log and destroys its dialogs, in that order.
//
// Commands: detect, start/stop, the area dialog, mode, pause, replay, save
// data and save folder (1090-1103; ScoutraDlgRun.cpp); a replay ends by
// itself 100 ms after its files are exhausted (1284). The area dialog's
// commands, the drawing of areas on the sector and the stored areas are in
// ScoutraDlgAreas.cpp; Ctrl+F2 opens the parameter dialog (ConfigDlg.h).
// While a run is active the screen saver and idle sleep are held off. A
// live run's recording that loses data (a full disk) is shown once in an
// error box with the file and the reason; the run goes on.
//
// Threads: GUI thread, except OnRadarObjectDisplayInfoList, which the
// radar library calls on its delivering thread.
#pragma once

#include "dialvex/controls/DialvexInterface.h"
#include "dialvex/controls/WndResizeTool.h"
#include "procyra/parameter/RadarParameter.h"
#include "procyra/pipeline/flow/RadarListeners.h"
#include "scoutra/AreaMonitorDlg.h"
#include "scoutra/ObjectResults.h"
#include "scoutra/ScoutraSettings.h"
#include "scoutra/SerialLightCtrl_QPN.h"
#include "ui/UiDialog.h"
#include "ui/UiGdiplus.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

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

constexpr UINT WM_OBJECT_INFO_REFRESH = WM_USER + 259;
constexpr UINT WM_FILE_REPLAY_END = WM_USER + 260;
constexpr UINT IDT_OBJECT_INFO_REFRESH = 2;
// The window menu's command that shows the agreement.
constexpr UINT IDM_ABOUTBOX = 16;

class CScoutraDlg : public CUiDialog,
                    public IFileRadarDataSource,
                    public IRadarObjectDetectListener,
                    public IAreaMonitorDlgListener {
public:
  CScoutraDlg(XMLParser& settingsDocument, const std::string& programFolder);
  ~CScoutraDlg() override;

  const CScoutraSettings& Settings() const { return m_settings; }
  double LayoutScale() const { return m_layoutScale; }
  CObjectResults& Results() { return m_results; }
  const tagRADARPARAMETER& PrivateParameter() const { return m_param; }
  VRX_DLG_HANDLE EULAHandle() const { return m_eula; }
  VRX_DLG_HANDLE WaitingHandle() const { return m_waiting; }
  QMenu* WindowMenu() const { return m_windowMenu; }
  CObjectSectorWnd* Sector() const { return m_sector; }
  // The refreshes' clock (MS_GetTime unless a test gives its own).
  void SetRefreshClock(std::function<uint32_t()> clock);

  // Target lists of both detectors (delivering thread): slots, the result
  // log, the sector display, then one refresh request.
  void OnRadarObjectDisplayInfoList(uint64_t frame, CPtrCtrl* list, uint64_t context) override;

  // The refresh (WM_OBJECT_INFO_REFRESH, timer 2): stale slots, labels,
  // light. Returns 1.
  long long OnObjectInfoRefresh();
  // Timer 2 runs the refresh.
  void OnTimer(UINT id) override;
  void UpdateObjectInfoLabels(const ObjectInfoSlots& shown);
  void UpdateModeImages();
  void ApplySectorSettings();
  CAreaMonitorDlg& AreaDialog() { return m_areaDlg; }
  // A click on command button id, as the operator's (nothing when it is
  // disabled).
  void PressButton(int id);
  // Areas drawn so far (row, column relative to the sector rectangle).
  const std::vector<tagPOLYGON_POINT>& DrawnPoints() const { return m_drawPoints; }
  int DrawMode() const { return m_drawMode; }

  // Radar run control.
  void OnBnClickedDetectDevice();
  void OnBnClickedStart();
  void OnBnClickedModeSwitch();
  void OnBnClickedPause();
  void OnBnClickedReplay();
  void OnBnClickedSavePath();
  BOOL StartRadar();
  void StopRadar();
  // Replay read thread: the files are exhausted.
  void OnFileRadarReadEnd(uint64_t user) override;
  long long OnFileReplayEnd();
  // The firmware switch's pause between polls (HQ_Sleep unless a test
  // gives its own).
  void SetSwitchPause(std::function<void(uint32_t)> pause);
  // The device detection with its dialog (VRX_DetectDeviceDlg_DoModal
  // unless a test gives its own result).
  using DetectFunction =
      std::function<long long(QWidget*, eRADAR_SOURCE_TYPE&, CBaseStringA&, CBaseStringA&, int&)>;
  void SetDetectFunction(DetectFunction detect);

  // IAreaMonitorDlgListener
  void OnAreaMonitorGateRangeApply(double gateMin, double gateMax, uint64_t user) override;
  void OnAreaMonitorAddMonitorArea(COLORREF inactiveColour, COLORREF activeColour, uint64_t user) override;
  void OnAreaMonitorDelAllMonitorArea(uint64_t user) override;
  void OnAreaMonitorAddDetectArea(COLORREF inactiveColour, COLORREF activeColour, uint64_t user) override;
  void OnAreaMonitorDelAllDetectArea(uint64_t user) override;

protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override {}
  long long OnMessage(UINT msg, uint64_t wParam, int64_t lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnSysCommand(UINT id);

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void LoadSkins();
  void LayOutOnScreen();
  void OnDestroy();
  CASkinButton* Button(int id) const;
  CColorStatic* Static(int id) const;

  void SetUpAreaDialog();
  void LoadMonitorAreas();
  void LoadMonitorArea2();
  void LoadMonitorPoints();
  void OpenParameterDialog();
  void OnRunCommand(int id);
  void EndRunSuppression();
  // A recording that lost data is shown once per run (refresh timer).
  void CheckRecording();
  void SetButtons(int step);
  void ShowError(int textId);
  // The polygons of the sector's detection areas to the host detector.
  void HandDetectionAreas();
  void StartDrawing(int mode);
  void OnLButtonUp(const QPoint& point);
  void OnRButtonDown();
  void RestoreParameter();

  XMLParser& m_document;
  std::string m_programFolder;
  VRX_DLG_HANDLE m_eula = nullptr;
  VRX_DLG_HANDLE m_waiting = nullptr;
  CWndResizeTool m_resizeTool;
  double m_layoutScale = 1.0;
  tagRADARPARAMETER m_param;  // gRadarParameter as it was outside a run
  CScoutraSettings m_settings;
  int m_drawMode = 0;  // 0: no area is drawn, 1: a monitor area, 2: a detection area
  std::vector<tagPOLYGON_POINT> m_drawPoints;  // (row, column) in the sector rectangle
  CAreaDrawOverlay* m_drawOverlay = nullptr;  // the red click marks, owned by the window
  CAreaMonitorDlg m_areaDlg{this};
  CObjectResults m_results;
  CSerialLightCtrl_QPN m_light;
  std::unique_ptr<Gdiplus::Bitmap> m_background;  // "Custom_Background/SectorBackGround.png"
  std::function<uint32_t()> m_clock;
  std::function<void(uint32_t)> m_switchPause;
  DetectFunction m_detect;
  QMenu* m_windowMenu = nullptr;  // owned by the window
  CObjectSectorWnd* m_sector = nullptr;  // control 1200, owned by the window
  bool m_saveFailureShown = false;
  bool m_dragging = false;
  QPoint m_dragOffset;  // pointer minus window position
};
