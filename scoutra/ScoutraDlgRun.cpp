// The main window as the run controller's view: its commands to the
// controller, and the waiting box, message boxes, buttons, folder chooser,
// timer and posted messages the controller asks for.
#include "scoutra/ScoutraDlg.h"

#include "scoutra/ASkinButton.h"
#include "scoutra/ObjectSectorWnd.h"

#include "commora/BaseString.h"
#include "commora/DelayPostMsg.h"
#include "ui/UiChooser.h"
#include "ui/UiInhibit.h"
#include "ui/UiMessages.h"
#include "ui/UiModule.h"

// A toggle button has already changed its state when its command arrives, so the save data case
// passes on the new state. An id without a case does nothing.
void CScoutraDlg::OnRunCommand(int id) {
  switch (id) {
    case IDC_DETECT_DEVICE: m_run.Detect(); break;
    case IDC_START: m_run.StartOrStop(); break;
    case IDC_AREA_MONITOR: m_areaDlg.show(); break;
    case IDC_MODE_SWITCH: m_run.SwitchMode(); break;
    case IDC_PAUSE: m_run.Pause(); break;
    case IDC_REPLAY: m_run.Replay(); break;
    case IDC_SAVE_DATA: m_run.SetSaveData(Button(IDC_SAVE_DATA)->GetCheck() != 0); break;
    case IDC_SAVE_PATH: m_run.ChooseSaveFolder(); break;
    default: break;
  }
}

QString CScoutraDlg::Text(UINT id) const { return UiLoadString(id); }

void CScoutraDlg::ShowWaiting(const QString& text) {
  // Held in a variable so that the characters outlive the call that reads them.
  const std::wstring wide = text.toStdWString();
  VRX_WaitingDlg_Show(m_waiting, 0, 0, wide.c_str());
}

void CScoutraDlg::HideWaiting() { VRX_WaitingDlg_Hide(m_waiting); }

void CScoutraDlg::ShowMessage(const QString& text, const QString& caption, UINT type) {
  UiMessageBox(this, text, caption, type);
}

// The id has to name a control of the template, since the result is used directly.
void CScoutraDlg::EnableButton(int id, bool enable) { GetDlgItem(id)->setEnabled(enable); }

void CScoutraDlg::CheckButton(int id, int check) { Button(id)->SetCheck(check); }

bool CScoutraDlg::ChooseFolder(const QString& caption, const QString& start, QString* folder) {
  return UiChooseFolder(this, caption, start, folder);
}

void CScoutraDlg::DetectDevice(eRADAR_SOURCE_TYPE& source, CBaseStringA& version, CBaseStringA& serial, int& port) {
  VRX_DetectDeviceDlg_DoModal(this, source, version, serial, port);
}

void CScoutraDlg::RepaintSector() { m_sector->RepaintChanged(); }

// Paired with EndRun: the timer drives OnRefreshTimer and the idle hold keeps the screen awake, so
// each start needs its end or both would outlast the run.
void CScoutraDlg::StartRun() {
  SetTimer(IDT_OBJECT_INFO_REFRESH, kObjectInfoRefreshMs);
  UiInhibitIdle("Scoutra", "Radar run");
}

void CScoutraDlg::EndRun() {
  KillTimer(IDT_OBJECT_INFO_REFRESH);
  UiReleaseIdle();
}

void CScoutraDlg::PostObjectInfoRefresh() { PostMessage(WM_OBJECT_INFO_REFRESH); }

// The end of a replay passes through two places. While the delay runs, CancelReplayEnd takes it
// out of the delay engine; once posted it sits in the window's queue, where only DropRunMessages
// reaches it. Ending a replay for good therefore needs both.
void CScoutraDlg::PostReplayEnd(uint32_t delayMs) { UiDelayPostMessage(delayMs, this, WM_FILE_REPLAY_END); }

void CScoutraDlg::CancelReplayEnd() { gDelayPostMsgEngine.RemoveDelayPostMsg(this, this, WM_FILE_REPLAY_END); }

void CScoutraDlg::DropRunMessages() { UiRemovePostedMessages(this, WM_OBJECT_INFO_REFRESH, WM_FILE_REPLAY_END); }
