// CRegEditDlg (template 51500, "Register Edit"): the modal dialog the
// register configuration window opens with "Edit Register...".
//
// "Modify Register" edits the register lists of a private copy of the
// caller's record through CRegEditController: one list at a time (chip and
// segment combos), hexadecimal address and value columns, the value edited
// in place, 32 bit buttons, a search by address, plus and minus buttons
// per row, new all-ones rows on a double click of empty list space, and
// imports from a file or the clipboard (menu 51590).
//
// "Read/Write Register" opens a board of the chosen kind (CRegEditDevices)
// and writes or reads the registers of its text box on the workers
// "WriteRegister" and "ReadRegister" (CRegEditRunner). A worker's reports
// come back as posted messages 1280 to 1283, each carrying a copy of its
// texts: progress shows in the waiting dialog (the dialog is disabled
// meanwhile; of a burst of queued progress messages the newest text
// shows), the end hides it, a successful read puts the whole read text in
// the text box, and the outcome shows for 3 seconds in a notice ("Prompt"
// or "Error"). While a worker runs, the write, read and open/close
// buttons stay disabled: one thread at a time talks to a board.
//
// Read-only (opened from a read-only window): the lists can be looked at
// and read from a board, but not edited, imported, saved or written to a
// board.
//
// DoModal ends only by the close box: IDOK when "Save" was pressed, else
// IDCANCEL; Enter and Escape do not close it. The owner then copies the
// register lists out of GetRadarParameter() (RadarParameter_CopyRegisterInfo).
// When the dialog closes, or is deleted, its workers are stopped first,
// then the waiting dialog and the five devices go.
//
// Threads: GUI thread, except the run listener's calls (workers), which
// only post.
#pragma once

#include "dialvex/controls/DialvexInterface.h"
#include "dialvex/controls/XListCtrl.h"
#include "dialvex/regconfig/RegEditController.h"
#include "dialvex/regconfig/RegEditDevices.h"
#include "dialvex/regconfig/RegEditRunner.h"
#include "ui/UiDialog.h"
#include "ui/UiGdiplus.h"
#include "ui/UiImageList.h"

#include <memory>
#include <string>

class QMenu;

// Private messages of the dialog.
constexpr UINT WM_REGEDIT_WRITE_PROGRESS = WM_USER + 256;
constexpr UINT WM_REGEDIT_WRITE_DONE = WM_USER + 257;
constexpr UINT WM_REGEDIT_READ_PROGRESS = WM_USER + 258;
constexpr UINT WM_REGEDIT_READ_DONE = WM_USER + 259;
// wParam: column << 32 | row of a clicked cell button; lParam: its data.
constexpr UINT WM_REGEDIT_CELL_ACTION = WM_USER + 272;

class CRegEditDlg : public CUiDialog,
                    public IXListCtrlCreateEditListener,
                    public IXListCtrlListener,
                    public IRegEditRunListener {
public:
  static constexpr int kFirstBitButton = 51540;

  // Copies record; the caller keeps it.
  explicit CRegEditDlg(const tagRADARPARAMETER* record, QWidget* parent = nullptr, int readOnly = 0);
  ~CRegEditDlg() override;

  // Runs the dialog; IDOK when "Save" was pressed before it was closed.
  long long DoModal();
  // The record copy with the edited register lists.
  tagRADARPARAMETER* GetRadarParameter() { return m_controller.Record(); }
  const CRegEditController& Controller() const { return m_controller; }
  VRX_DLG_HANDLE GetWaitingDlg() const { return m_waiting; }

  // IXListCtrlCreateEditListener: a hexadecimal-only editor.
  CXEdit* CreateXListCtrlEdit(uint64_t user) override;
  // IXListCtrlListener.
  int CanXListCtrlEditCell(uint64_t user, int row, int col) override;
  int OnXListCtrlEditText(uint64_t user, int row, int col, QString& text) override;
  void OnXListCtrlButtonClicked(uint64_t user, int row, int col, uint64_t buttonData) override;
  // IRegEditRunListener (worker threads): posts the texts to the dialog.
  void OnRegEditRunProgress(int kind, const std::string& status) override;
  void OnRegEditRunDone(int kind, int ok, const std::string& status, const std::string& readText) override;

protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override {}
  void OnCancel() override {}
  long long OnMessage(UINT msg, uint64_t wParam, int64_t lParam) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  CXListCtrl* List() const;
  // The current list into the list view, the bit buttons after.
  void ShowList();
  void SetRowCells(int row);
  void Renumber(int fromRow);
  void ShowBits();
  int SelectedRow() const;
  void SelectRow(int row);
  void SyncCombos();
  // Control events.
  void OnChipChanged();
  void OnSegmentChanged();
  void OnSourceChanged();
  void OnInterfaceChanged();
  void OnSearchChanged();
  void OnListClicked(int row);
  void OnEmptyDoubleClick();
  void OnCellAction(int row, int col);
  void OnImportButton();
  void OnImportFile();
  void OnImportClipboard();
  // The notice after an import that replaced every list: which lists it
  // filled, which it left empty, and sections of missing chips left out.
  void ReportImport(int leftOut);
  void OnOpenCloseDevice();
  void OnRun(int kind);
  void ShowDeviceState();
  void EnableRunButtons();
  void OnProgress(UINT msg, const std::string& status);
  void OnDone(UINT msg, int ok, const std::string& status, const std::string& readText);
  // The dialog's WM_DESTROY: workers, menu, waiting dialog, devices.
  void Teardown();

  CRegEditController m_controller;
  std::unique_ptr<CRegEditDevices> m_devices;
  std::unique_ptr<CRegEditRunner> m_runner;
  VRX_DLG_HANDLE m_waiting = nullptr;
  QMenu* m_menu = nullptr;
  CImageList m_rowHeight;
  // The cell buttons' pictures: plus, plus pressed, minus, minus pressed.
  std::unique_ptr<Gdiplus::Bitmap> m_pictures[4];
  int m_save = 0;
  int m_readOnly = 0;
  // A burst of progress messages: the newest text.
  bool m_inBurst = false;
  std::string m_burstStatus;
};
