// The register configuration window's logic, without widgets: the window
// (CRadarRegisterSettingDlg) binds it to its controls, panes and modal
// dialogs through IRegSettingView and IRegSettingPane.
//
// The controller owns the window's private copy of the parameter record;
// the panes and the modal dialogs edit that copy by pointer, and only a
// save writes it out: to a "Radar_Config.ini" file (file mode, the window
// opened on a path or on none) or into the caller's record (record mode).
//
// Chip index -1 means "All" (chip 0 shown, per-chip edits go to every
// chip); the selected chip is max(chip index, 0). Per chip the controller
// keeps the register text shown for it, and one FPGA text: what the
// generators made from the lists, or what the user applied. A record
// without any register (a file whose register sections are empty) shows
// the registers generated from it; they enter its lists only with a
// change or an Apply. An Apply puts the text into the lists, and a save
// writes the lists as they are; a text set otherwise (SetRegisterText) is
// parsed into the lists by the save.
//
// Registers typed into the view are never lost without a word: while the
// view holds text the user typed in the register edit mode (it differs
// from what the view showed), whatever would show the view afresh (a
// pane's change, the chip count or chip shown, a profile, a loaded or
// dropped file, Register Edit, Developer Setting) first asks whether to
// replace the typed registers with those of the new settings. "No" puts
// the record back as it was before the change, shows every control from
// it again and leaves the typed text and the edit mode alone. A reload
// the caller asks for (Reload) is not the user's choice and asks nothing.
//
// Failures lose nothing: a file that does not load leaves the copy as it
// was and says why (the window opened on a missing file starts from the
// defaults); a save that does not write keeps the window open and says
// why. A window whose own file is there but did not load opens on the
// defaults, says so once and in its title, and asks where to save until a
// save succeeds, so that file is written over only by the user's choice.
//
// Threads: GUI thread only. The record copy, the texts and the caller's
// record are touched only in calls made there.
#pragma once

#include "dialvex/controls/DialvexInterface.h"
#include "dialvex/regconfig/RegSettingNotes.h"
#include "dialvex/regconfig/RegSettingPane.h"

#include "procyra/parameter/RadarParameter.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Strings of the window (the dialog library's table).
constexpr UINT IDS_REGSET_ERROR = 60000;        // "Error"
constexpr UINT IDS_REGSET_PROMPT = 60001;       // "Prompt"
constexpr UINT IDS_REGSET_MODIFY_REG = 60062;   // "Modify Reg."
constexpr UINT IDS_REGSET_APPLY_REG = 60063;    // "Apply Reg."
constexpr UINT IDS_REGSET_SAVE_FAILED = 60064;  // "Save Failed"; the path and the reason follow
constexpr UINT IDS_REGSET_OPEN_FAILED = 60065;  // the window's own file did not load: %1 path, %2 reason
constexpr UINT IDS_REGSET_LOAD_FAILED = 60066;  // a file chosen or dropped did not load: %1, %2
constexpr UINT IDS_REGSET_NOT_LOADED = 60067;   // the title's note: %1 the file name
constexpr UINT IDS_REGSET_REPLACE_TYPED = 60068;  // replace the typed registers? (Yes/No)

enum eREGSET_PANE { REGSET_PANE_SIGNAL = 0, REGSET_PANE_DATA = 1, REGSET_PANE_FIRMWARE = 2, REGSET_PANE_COUNT = 3 };

// Three ctrl-clicks on the chip label, each within this time of the one
// before, open the Developer Setting dialog.
constexpr uint32_t REGSET_HIDDEN_CLICK_MS = 500;
constexpr int REGSET_HIDDEN_CLICK_COUNT = 3;

// What the controller needs of its window. Every operation has a harmless
// default so a test's fake overrides only what it watches.
class IRegSettingView {
public:
  virtual ~IRegSettingView();
  // What the user is asked: a message box (MB_* flags; returns IDOK,
  // IDCANCEL, ...) and the open and save choosers (filter in Qt's form;
  // a name chosen without an extension gets defaultExt). A chooser returns
  // false when the user cancelled and then leaves *path alone.
  virtual int MessageBox(const QString& text, const QString& caption, UINT type) {
    (void)text, (void)caption, (void)type;
    return IDCANCEL;
  }
  virtual bool ChooseOpenFile(const QString& start, const QString& filter, QString* path) {
    (void)start, (void)filter, (void)path;
    return false;
  }
  virtual bool ChooseSaveFile(const QString& start, const QString& filter, const QString& defaultExt, QString* path) {
    (void)start, (void)filter, (void)defaultExt, (void)path;
    return false;
  }
  // Chip-count list: select item index (ChipCount - 1).
  virtual void SelectChipCount(int index) { (void)index; }
  // "Num." list: these items, the first selected; enabled or not.
  virtual void FillChipNumbers(const std::vector<QString>& items, int enable) { (void)items, (void)enable; }
  // "Num." list: select item index (chip index + 1).
  virtual void SelectChipNumber(int index) { (void)index; }
  // Shows one chip's register text followed by the FPGA text.
  virtual void ShowRegisterText(const std::string& text) { (void)text; }
  // Empties the register view (the next display marks nothing changed).
  virtual void ClearRegisterText() {}
  // The register view's whole text, as the user may have edited it.
  virtual std::string GetRegisterText() { return std::string(); }
  // 0: the view is read-only ("Modify Reg."); 1: editable ("Apply Reg.").
  virtual void SetRegisterEditMode(int editMode) { (void)editMode; }
  virtual void UpdateChipLabel() {}
  virtual void UpdateStatistics() {}
  virtual void UpdateWaveDiagram() {}
  // The modal dialogs over the record copy; each returns its end code.
  virtual long long RunApplicationSetting() { return IDCANCEL; }
  virtual long long RunDefaultProfile() { return IDCANCEL; }
  virtual long long RunDeveloperSetting() { return IDCANCEL; }
  // The dialog starts from record (its register lists included); on IDOK,
  // lists holds the register lists the dialog ends with.
  virtual long long RunRegisterEdit(const tagRADARPARAMETER* record, tagRADAR_REGISTER_INFO* lists) {
    (void)record, (void)lists;
    return IDCANCEL;
  }
  // After a save: a modal window ends with IDOK, a modeless one hides.
  virtual void CloseAfterSave() {}
  // The title's note that the window's own file did not load; empty: none.
  virtual void ShowNotLoaded(const QString& note) { (void)note; }
};

class CRegSettingController {
public:
  // File mode on iniPath; null: "Radar_Config.ini" of the program folder,
  // and every save asks for its file.
  CRegSettingController(int modal, int readOnly, const wchar_t* iniPath);
  // Record mode on the caller's record (not owned; it must outlive the
  // controller); null: the defaults, and saves write nothing out.
  CRegSettingController(int modal, int readOnly, tagRADARPARAMETER* callerRecord);
  CRegSettingController(const CRegSettingController&) = delete;
  CRegSettingController& operator=(const CRegSettingController&) = delete;

  // view and panes are not owned; the window sets them before the first
  // refresh. A missing pane is skipped.
  void SetView(IRegSettingView* view) { m_view = view; }
  void SetPane(eREGSET_PANE which, IRegSettingPane* pane) { m_panes[which] = pane; }
  // The listener is not owned; null switches the call-back off.
  void SetListener(IRegisterSettingDlgListener* listener, unsigned long long userData);
  // The time base of the hidden Developer Setting access (default
  // MS_GetTime).
  void SetClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }

  tagRADARPARAMETER& Record() { return m_record; }
  int IsModal() const { return m_modal; }
  int IsReadOnly() const { return m_readOnly; }
  int IsFileMode() const { return m_fileMode; }
  int ChipIndex() const { return m_chip; }
  int SelectedChip() const { return m_chip < 0 ? 0 : m_chip; }
  int WaveIndex() const { return m_wave; }
  const std::wstring& LoadPath() const { return m_loadPath; }
  const std::wstring& SavePath() const { return m_savePath; }
  int RegisterEditMode() const { return m_registerEditMode; }
  // The window's own file when it is there but did not load (the copy
  // holds the defaults or a file loaded since); empty otherwise. Saves
  // ask for their file while it is set.
  const std::wstring& UnloadedPath() const { return m_unloadedPath; }
  // The title's note for it (empty without one).
  QString NotLoadedNote() const;
  // Says once which file did not load and why; the window calls it when it
  // shows. Nothing without such a file.
  void ReportOpenFailure();

  // The register texts (8-bit, "\r\n" lines); chips 0..3.
  const std::string& RegisterText(int chip) const;
  void SetRegisterText(int chip, const std::string& text);
  const std::string& FpgaText() const { return m_fpgaText; }

  // Everything shown again from the record copy: chip lists (chip index
  // back to "All"), panes, labels, register view.
  void RefreshAll();
  // The copy built again from its source (the save path in file mode, the
  // caller's record in record mode), then shown from scratch.
  void Reload();
  // A pane's notification (RegSettingNotes.h).
  void OnNote(const tagREGSET_NOTE& note);

  // Commands.
  void OnChipCountSelected(int selection);
  void OnChipNumberSelected(int selection);
  // "Gen. App ini". True when the record was written out (or, in record
  // mode without a caller's record, accepted).
  bool Save();
  // "Load App ini": asks for a file and loads it.
  void LoadWithChooser();
  // Loads a file into the copy; on failure, or when the user keeps the
  // registers typed into the view, the copy stays as it was. True when the
  // copy took the file.
  bool LoadFile(const std::wstring& path);
  // Dropped files: taken when any has the extension "ini" (any case); a
  // drop loads its first file.
  bool AcceptsDrop(const QStringList& files) const;
  void OnDrop(const QStringList& files);
  void OnDefaultProfile();
  void OnEditRegister();
  // "Modify Reg." enters the register edit mode; "Apply Reg." leaves it
  // and takes the view's text as the selected chip's: prepared, parsed
  // into the lists (each section named replaces its list, the others
  // stay), decoded into the copy, the panes refilled (no regeneration, so
  // the view keeps the edited text).
  void OnRegisterEditModeClicked();
  // "Gen. FW txt": the selected chip's items to a file the user chooses;
  // a file that cannot be written is reported with its reason.
  void OnFirmwareText();
  // A mouse button on the window: release or press, inside the chip label
  // or not, with Ctrl held or not.
  void OnChipLabelMouse(bool release, bool insideLabel, bool ctrl);

  // The texts of chips 0..ChipCount - 1 and the FPGA text from the lists
  // (from generated ones while the record has no register).
  void GenerateRegisterTexts();
  // The selected chip's text followed by the FPGA text, to the view.
  void ShowSelectedChipText();
  // Decodes chip's five lists into the copy's fields with the chip
  // family's parser; registers the lists lack count as the copy generates
  // them, and only fields the lists decode differently change.
  void DecodeChipRegisters(int chip);
  // Leaves the register edit mode without applying the view's text.
  void LeaveRegisterEditMode();
  // In the register edit mode, the view holds text the user typed (it
  // differs from what the view showed).
  bool HasTypedText() const;

  // The save's clamp of the range gates against the current wave's
  // 1DFFTOutputCols.
  void ClampRangeGates();
  // Each chip's lists (and the FPGA list) parsed again from its text.
  void RebuildListsFromTexts();
  // Whether the texts stand for the lists as they are: made from them (or
  // applied into them), no text set since, and neither the lists nor the
  // chip count changed. A save parses the texts only when they do not.
  bool TextsMatchLists() const;

private:
  void InitCommon(int modal, int readOnly);
  void FillChipNumberList();
  void RefreshPane(eREGSET_PANE which, int validate);
  void StoreFirmwareControls();
  // One handler per notification.
  void Handle(const RegSetNote::ParamChanged& note);
  void Handle(const RegSetNote::WaveSelected& note);
  void Handle(const RegSetNote::WaveTypeChanged&);
  void Handle(const RegSetNote::FreqChanged&);
  void Handle(const RegSetNote::SourceChanged&);
  void Handle(const RegSetNote::InterfaceChanged&);
  void Handle(const RegSetNote::DspInterfaceChanged&);
  void Handle(const RegSetNote::FreqFix&);
  void Handle(const RegSetNote::ChipsChanged&);
  void Handle(const RegSetNote::TxChanged&);
  void Handle(const RegSetNote::ClockChanged&);
  void Handle(const RegSetNote::RefreshPanes&);
  void OnParamChanged(bool regenerate);
  // Every change that would show the view afresh goes through here: with
  // nothing typed into the view, or the user letting the typed text go,
  // apply runs and true is returned. When the user keeps the text, undo
  // takes back what the change did before asking (what the panes say
  // meanwhile is no change of the user's) and apply does not run.
  bool TakeChange(const std::function<void()>& apply, const std::function<void()>& undo);
  // A pane already wrote its change into the record: undone to the record
  // the view stands for.
  bool TakePaneChange(const std::function<void()>& apply);
  // Runs a dialog of the view that writes into the record; after OK the
  // change is taken as above, undone to the record before the dialog.
  // False too when it ended otherwise.
  bool TakeRecordDialog(long long (IRegSettingView::*run)(), const std::function<void()>& apply);
  // The record back to before (the wave shown too), every control shown
  // from it again; the view's text and the edit mode stay.
  void PutBack(const tagRADARPARAMETER& before, int wave);
  // The chip count the user picked, further chips set up as chip 0.
  void SetChipCount(int count);
  // What the view shows now is what the record stands for.
  void RememberShownView();
  // The record as it is now is what a change the user declines goes back to.
  void SettleRecord();
  bool SaveRecord();
  // The lists as they are now are what the texts stand for.
  void RememberTextItems();
  void AfterLoad();
  void SetWaveIndex(int wave);
  // The copy from the window's own file; a file there that does not load
  // is remembered (and reported when the window shows).
  void LoadOwnFile(const std::wstring& path);
  void SetUnloaded(const std::wstring& path);
  void ErrorBox(const QString& text);
  // "Save Failed", the file and why.
  void ReportWriteFailure(const QString& path, const QString& reason);

  int m_modal = 0;
  int m_readOnly = 0;
  int m_fileMode = 0;
  int m_callerPath = 0;
  tagRADARPARAMETER* m_callerRecord = nullptr;
  tagRADARPARAMETER m_record;
  std::wstring m_loadPath;
  std::wstring m_savePath;
  std::wstring m_unloadedPath;
  QString m_unloadedReason;
  bool m_openFailureReported = false;
  int m_chip = -1;
  int m_wave = 0;
  int m_registerEditMode = 0;
  // The view's text as shown; and, in the edit mode, the record (and wave)
  // it stood for, which a change the user declines brings back.
  std::string m_shownText;
  std::unique_ptr<tagRADARPARAMETER> m_shownRecord;
  int m_shownWave = 0;
  // Above 0 while the user is asked or the record is put back: what the
  // panes say then is no user's change.
  int m_keepingTypedText = 0;
  std::string m_chipTexts[RADAR_MAX_CHIP_COUNT];
  std::string m_fpgaText;
  // The items the texts stand for, list by list, and the chips they cover
  // (-1 once a text was set without entering the lists).
  std::vector<uint64_t> m_textItems[RADAR_REGISTER_LIST_COUNT];
  int m_textChips = -1;
  IRegSettingView* m_view = nullptr;
  IRegSettingPane* m_panes[REGSET_PANE_COUNT] = {};
  IRegisterSettingDlgListener* m_listener = nullptr;
  unsigned long long m_userData = 0;
  std::function<uint32_t()> m_clock;
  uint32_t m_lastHiddenClick = 0;
  int m_hiddenClicks = 0;
};

// The item format of RegisterBitType: 1 "%04X=%04X\r\n", 2 "%08X=%08X\r\n",
// any other "%02X=%04X\r\n".
const char* RegSettingItemFormat(int registerBitType);
