// CRadarRegisterSettingDlg: the register configuration window (template
// 51000). It edits a private copy of a parameter record through three
// panes (Signal, Data Output, Firmware Setting, each a child dialog laid
// over its frame), shows the chip registers generated from it, and saves
// the copy to a file or into the caller's record. Its logic is
// CRegSettingController; the window binds it to the controls, the panes
// and the modal dialogs.
//
// Made only by the VRX_RegisterSettingDlg_* exports: modal (the export
// returns IDOK after a save, IDCANCEL after Close) or modeless (hidden at
// first; Close and a save only hide it). Enter neither saves nor closes:
// it moves the focus on, so an edit being typed is taken. The panes tell the window of
// their edits with the notifications of RegSettingNotes.h; a burst of
// posted ParamChanged costs one regeneration.
//
// Three releases of the left button on the "Chip Information" label with
// Ctrl held, each within 500 ms of the one before, open the Developer
// Setting dialog.
//
// Threads: GUI thread only.
#pragma once

#include "dialvex/controls/DropTarget.h"
#include "dialvex/controls/WndResizeTool.h"
#include "dialvex/regconfig/ConfigFileDlg.h"
#include "dialvex/regconfig/RegSettingController.h"
#include "ui/UiDialog.h"

#include <optional>

class CColorStatic;
class CUiRichTextView;
class QComboBox;

// Controls of template 51000.
constexpr int IDD_RADAR_REGISTER_SETTING = 51000;
constexpr int IDC_REGSET_WAVE_INFO = 51002;
constexpr int IDC_REGSET_STATISTICS = 51003;
constexpr int IDC_REGSET_REGISTER_VIEW = 51006;
constexpr int IDC_REGSET_SIGNAL_FRAME = 51009;
constexpr int IDC_REGSET_DATA_FRAME = 51010;
constexpr int IDC_REGSET_FIRMWARE_FRAME = 51012;
constexpr int IDC_REGSET_WAVE_DIAGRAM = 51013;
constexpr int IDC_REGSET_CHIP_LABEL = 51020;
constexpr int IDC_REGSET_CHIP_COUNT = 51021;
constexpr int IDC_REGSET_CHIP_NUMBER = 51022;
constexpr int IDC_REGSET_EDIT_MODE = 51023;
constexpr int IDC_REGSET_EDIT_REGISTER = 51024;
constexpr int IDC_REGSET_LOAD = 51030;
constexpr int IDC_REGSET_SAVE = 51031;
constexpr int IDC_REGSET_FIRMWARE_TEXT = 51032;
constexpr int IDC_REGSET_DEFAULT_PROFILE = 51033;
// Templates of the panes.
constexpr int IDD_REGSET_SIGNAL_PANE = 51100;
constexpr int IDD_REGSET_DATA_PANE = 51200;
constexpr int IDD_REGSET_FIRMWARE_PANE = 51300;
// Resources.
constexpr int IDI_REGSET_APP_ICON = 50128;
constexpr int IDB_REGSET_WAVE_CW = 50140;
constexpr int IDB_REGSET_WAVE_TRI = 50141;
constexpr int IDB_REGSET_WAVE_DIAGRAM = 50142;  // every other wave type

class CRadarRegisterSettingDlg : public CUiDialog,
                                 public IOleDropTargetListener,
                                 public IRegSettingView,
                                 public IRegSettingNotes {
public:
  // File mode on iniPath (null: "Radar_Config.ini" of the program folder).
  CRadarRegisterSettingDlg(int modal, int readOnly, const wchar_t* iniPath, QWidget* parent);
  // Record mode on the caller's record (null: the defaults).
  CRadarRegisterSettingDlg(int modal, int readOnly, tagRADARPARAMETER* record, QWidget* parent);
  ~CRadarRegisterSettingDlg() override;

  CRegSettingController& Controller() { return m_controller; }
  void SetListener(IRegisterSettingDlgListener* listener, unsigned long long userData) {
    m_controller.SetListener(listener, userData);
  }
  // VRX_RegisterSettingDlg_Reload.
  void Reload() { m_controller.Reload(); }
  // Statistics and wave-diagram text are drawn at (int)(Scale() x 9).
  double Scale() const { return m_scale; }
  IRegSettingPane* Pane(eREGSET_PANE which) const { return m_panes[which]; }
  CUiRichTextView* RegisterView() const { return m_registerView; }

  // IRegSettingNotes: the panes' notifications.
  void SendNote(const tagREGSET_NOTE& note) override { m_controller.OnNote(note); }
  void PostNote(const tagREGSET_NOTE& note) override;

  // IOleDropTargetListener.
  BOOL OnOleDragEnter(HDROP files) override;
  void OnOleDrop(HDROP files) override;

  // IRegSettingView.
  int MessageBox(const QString& text, const QString& caption, UINT type) override;
  bool ChooseOpenFile(const QString& start, const QString& filter, QString* path) override;
  bool ChooseSaveFile(const QString& start, const QString& filter, const QString& defaultExt, QString* path) override;
  void SelectChipCount(int index) override;
  void FillChipNumbers(const std::vector<QString>& items, int enable) override;
  void SelectChipNumber(int index) override;
  void ShowRegisterText(const std::string& text) override;
  void ClearRegisterText() override;
  std::string GetRegisterText() override;
  void SetRegisterEditMode(int editMode) override;
  void UpdateChipLabel() override;
  void UpdateStatistics() override;
  void UpdateWaveDiagram() override;
  long long RunApplicationSetting() override;
  long long RunDefaultProfile() override;
  long long RunDeveloperSetting() override;
  long long RunRegisterEdit(const tagRADARPARAMETER* record, tagRADAR_REGISTER_INFO* lists) override;
  void CloseAfterSave() override;
  void ShowNotLoaded(const QString& note) override;

protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void InitCommon();
  void CreatePanes();
  // Lays pane over its frame and hands it to the controller. pane: a child
  // dialog of this window that is also an IRegSettingPane.
  template <class Pane>
  void PlacePane(eREGSET_PANE which, Pane* pane) {
    PlacePane(which, static_cast<CUiDialog*>(pane), static_cast<IRegSettingPane*>(pane));
  }
  void PlacePane(eREGSET_PANE which, CUiDialog* dialog, IRegSettingPane* pane);
  void OnChipLabelMouse(QMouseEvent* event, bool release);

  CRegSettingController m_controller;
  // Made once, over the record copy; shown on every save.
  CConfigFileDlg m_applicationSetting;
  CWndResizeTool m_resizeTool;
  CDropTarget m_dropTarget;
  double m_scale = 1.0;
  // The regeneration asked by a burst of posted ParamChanged not yet
  // handled; empty when none waits.
  std::optional<bool> m_pendingParamChange;
  // The title without the note on a file that did not load.
  QString m_title;
  IRegSettingPane* m_panes[REGSET_PANE_COUNT] = {};
  CUiRichTextView* m_registerView = nullptr;
};
