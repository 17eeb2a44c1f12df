// The main window's radar commands: detect, start and stop (live or from a
// recording), pause, the target-count mode, the save flag and folder, and
// the end of a replay.
#include "scoutra/ScoutraDlg.h"

#include "procyra/parameter/RadarConfigFile.h"
#include "procyra/pipeline/control/RadarCtrlExports.h"
#include "procyra/pipeline/control/RadarDeviceExports.h"
#include "procyra/pipeline/control/RadarFilterExports.h"
#include "scoutra/ASkinButton.h"
#include "scoutra/AreaMonitorModel.h"
#include "scoutra/ObjectSectorWnd.h"
#include "scoutra/RunControl.h"

#include "commora/BaseString.h"
#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"
#include "commora/DelayPostMsg.h"
#include "commora/FileUtil.h"
#include "ui/UiChooser.h"
#include "ui/UiInhibit.h"
#include "ui/UiMessages.h"
#include "ui/UiModule.h"

#include <cwchar>

namespace {

constexpr UINT IDS_ERROR = 60000;
constexpr UINT IDS_PROMPT = 60002;
constexpr UINT IDS_CONFIG_LOAD_FAILED = 60100;
constexpr UINT IDS_CONFIG_NOT_LOADED = 60101;
constexpr UINT IDS_NO_DEVICE = 60109;
constexpr UINT IDS_STARTING = 60200;
constexpr UINT IDS_SWITCH_FAILED = 60201;
constexpr UINT IDS_START_FAILED = 60202;
constexpr UINT IDS_SAVE_FAILED = 60203;
constexpr UINT MB_ERROR_BOX = MB_ICONERROR | MB_TOPMOST;

// The detection text of a source kind; 0 for none that runs a radar.
UINT DetectedText(int source) {
  switch (source) {
    case 1: return 60103;
    case 2: return 60104;
    case 3: return 60105;
    case 4: return 60106;
    case 5: return 60107;
    case 7: return 60108;
    default: return 0;
  }
}

// A folder as a record's data path. False, and nothing written, when it
// does not fit (it would be cut to another folder).
bool SetDataPath(const QString& folder, wchar_t (&path)[RADAR_PATH_LENGTH]) {
  const std::wstring wide = folder.toStdWString();
  if (wide.size() > static_cast<size_t>(kMaxSaveFolderLength)) {
    DbgOutputA(3, "Run control: folder of %zu characters refused: %s\r\n", wide.size(),
               folder.toUtf8().constData());
    return false;
  }
  std::wmemcpy(path, wide.c_str(), wide.size() + 1);
  return true;
}

}  // namespace

void CScoutraDlg::SetSwitchPause(std::function<void(uint32_t)> pause) {
  m_switchPause = pause ? std::move(pause) : std::function<void(uint32_t)>(&HQ_Sleep);
}

void CScoutraDlg::SetDetectFunction(DetectFunction detect) {
  m_detect = detect ? std::move(detect) : DetectFunction(&VRX_DetectDeviceDlg_DoModal);
}

void CScoutraDlg::OnRunCommand(int id) {
  switch (id) {
    case IDC_DETECT_DEVICE: OnBnClickedDetectDevice(); break;
    case IDC_START: OnBnClickedStart(); break;
    case IDC_AREA_MONITOR: m_areaDlg.show(); break;
    case IDC_MODE_SWITCH: OnBnClickedModeSwitch(); break;
    case IDC_PAUSE: OnBnClickedPause(); break;
    case IDC_REPLAY: OnBnClickedReplay(); break;
    case IDC_SAVE_DATA: m_settings.saveData = Button(IDC_SAVE_DATA)->GetCheck(); break;
    case IDC_SAVE_PATH: OnBnClickedSavePath(); break;
    default: break;
  }
}

void CScoutraDlg::SetButtons(int step) {
  for (const tagRUN_BUTTON_STATE& b :
       RunButtonStates(static_cast<eRUN_STEP>(step), gRadarParameter.CHIPCONFIGINFO.SourceType)) {
    if (b.enable >= 0) GetDlgItem(b.id)->setEnabled(b.enable != 0);
    if (b.check >= 0) Button(b.id)->SetCheck(b.check);
  }
}

void CScoutraDlg::ShowError(int textId) {
  UiMessageBox(this, UiLoadString(textId), UiLoadString(IDS_ERROR), MB_ERROR_BOX);
}

void CScoutraDlg::RestoreParameter() { VRX_Interface_RadarParameter_Copy(&gRadarParameter, &m_param); }

void CScoutraDlg::OnBnClickedDetectDevice() {
  if (VRX_Interface_RadarCtrl_IsStarted()) StopRadar();
  const std::wstring config = Utf8ToWide((m_programFolder + "Radar_Config.ini").c_str());
  if (!VRX_Interface_RadarCtrl_LoadConfigFromFile(config.c_str())) {
    SetButtons(RUN_NO_DEVICE);
    ShowError(IDS_CONFIG_LOAD_FAILED);
    return;
  }
  eRADAR_SOURCE_TYPE source{};
  CBaseStringA version, serial;
  int port = 0;
  m_detect(this, source, version, serial, port);
  const UINT text = DetectedText(source);
  if (!text) {
    SetButtons(RUN_NO_DEVICE);
    ShowError(IDS_NO_DEVICE);
    return;
  }
  UiMessageBox(this, UiLoadString(text), UiLoadString(IDS_PROMPT), MB_ICONINFORMATION);
  SetButtons(RUN_DEVICE_DETECTED);
  gRadarParameter.CHIPCONFIGINFO.SourceType = source;
  gRadarParameter.PERIPHERALDEVICE.COMPort = port;
  if (source == RADAR_SOURCE_SERIAL) {
    // The next start of the program finds the board where it was found now.
    auto file = std::make_unique<tagRADARPARAMETER>();
    VRX_Interface_RadarParameter_Init(file.get());
    if (VRX_Interface_RadarParameter_LoadFromFile(config.c_str(), file.get()) &&
        file->PERIPHERALDEVICE.COMPort != port) {
      file->PERIPHERALDEVICE.COMPort = port;
      VRX_Interface_RadarParameter_SaveToFile(config.c_str(), file.get());
    }
  }
  VRX_Interface_RadarParameter_Copy(&m_param, &gRadarParameter);
  ApplySectorSettings();
  UpdateObjectInfoLabels(m_results.GetSlots());
}

void CScoutraDlg::OnBnClickedStart() {
  if (VRX_Interface_RadarCtrl_IsStarted()) StopRadar();
  else StartRadar();
}

BOOL CScoutraDlg::StartRadar() {
  const std::wstring starting = UiLoadString(IDS_STARTING).toStdWString();
  VRX_WaitingDlg_Show(m_waiting, 0, 0, starting.c_str());
  const bool live = gRadarParameter.ReplayFlag == 0;
  bool ready = true;
  if (!VRX_Interface_RadarCtrl_IsConfigLoad()) {
    VRX_WaitingDlg_Hide(m_waiting);
    ShowError(IDS_CONFIG_NOT_LOADED);
    ready = false;
  } else if (live) {
    gRadarParameter.DATASAVE.SaveData = m_settings.saveData;
    if (m_settings.saveData &&
        !SetDataPath(QString::fromStdString(m_settings.saveFolder), gRadarParameter.DATASAVE.DataPath)) {
      VRX_WaitingDlg_Hide(m_waiting);
      ready = false;
    }
  }
  if (ready && live && m_settings.switchAppModeOnStart &&
      !SwitchFirmwareToTargetMode(gRadarParameter, m_settings.switchAppRetryCount, m_switchPause)) {
    VRX_WaitingDlg_Hide(m_waiting);
    ShowError(IDS_SWITCH_FAILED);
    ready = false;
  }
  if (ready) {
    CBaseStringA error;
    if (!VRX_Interface_RadarCtrl_OpenDevice(&error, 0)) {
      VRX_WaitingDlg_Hide(m_waiting);
      UiMessageBox(this, QString::fromLocal8Bit(error.GetString()), UiLoadString(IDS_START_FAILED), MB_ERROR_BOX);
      ready = false;
    }
  }
  if (!ready) {
    SetButtons(RUN_START_FAILED);
    return FALSE;
  }
  VRX_WaitingDlg_Hide(m_waiting);
  m_saveFailureShown = false;
  m_results.OpenResultLog(m_programFolder);
  ApplySectorSettings();
  m_results.ResetObjectInfo();
  UpdateObjectInfoLabels(m_results.GetSlots());

  if (gRadarParameter.CHIPCONFIGINFO.DriverType == RADAR_DRIVER_ALGORITHM_ZTG) {
    // The board reports the targets itself.
    VRX_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(0);
    if (live) SetBoardTargetCount(gRadarParameter, m_settings.objectCountType);
  } else {
    VRX_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(1);
  }
  HandDetectionAreas();
  VRX_Interface_RadarCtrl_Start();

  SetButtons(live ? RUN_LIVE_STARTED : RUN_REPLAY_STARTED);
  m_light.OpenLight();
  SetTimer(IDT_OBJECT_INFO_REFRESH, 1000);
  UiInhibitIdle("Scoutra", "Radar run");
  return TRUE;
}

void CScoutraDlg::HandDetectionAreas() {
  VRX_Interface_RadarProcessFilter_MOD_ClearHorzDetectBound();
  const RECT sector = m_sector->SectorRect();
  const int width = sector.right - sector.left;
  const int height = sector.bottom - sector.top;
  for (int slot = 0; slot < kSectorAreaSlots; ++slot) {
    const tagSECTOR_AREA* area = m_sector->AlgorithmArea(slot);
    if (!area || !area->used || area->hitPolygon.empty()) continue;
    std::vector<tagPOLYGON_POINT> drawn = area->hitPolygon;
    for (tagPOLYGON_POINT& p : drawn) p = {p.x - sector.top, p.y - sector.left};
    const std::vector<int32_t> gates =
        DetectionPolygonGates(drawn, gRadarParameter.OBJECTDETECT.RangeGateCount,
                              gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTOutputCols, width, height,
                              m_settings.topViewMode);
    VRX_Interface_RadarProcessFilter_MOD_AddHorzDetectBound(gates.data(), static_cast<int>(drawn.size()));
  }
}

void CScoutraDlg::StopRadar() {
  m_light.CloseLight();
  VRX_Interface_RadarCtrl_Stop();
  VRX_Interface_RadarCtrl_CloseDevice();
  // No list comes after the stop: the log on disk is the whole run.
  m_results.FlushResultLog();
  RestoreParameter();
  SetButtons(RUN_STOPPED);
  m_sector->ClearObjects();
  m_sector->update();
  // The pipeline has stopped: nothing of the old run comes after this.
  UiRemovePostedMessages(this, WM_OBJECT_INFO_REFRESH, WM_FILE_REPLAY_END);
  KillTimer(IDT_OBJECT_INFO_REFRESH);
  EndRunSuppression();
}

void CScoutraDlg::EndRunSuppression() { UiReleaseIdle(); }

void CScoutraDlg::CheckRecording() {
  if (m_saveFailureShown || !VRX_Interface_RadarCtrl_IsStarted() || gRadarParameter.ReplayFlag ||
      !gRadarParameter.DATASAVE.SaveData)
    return;
  CBaseStringA failure;
  if (!VRX_Interface_RadarSourceFilter_GetSaveFileError(&failure)) return;
  // Once per run: the box's own loop runs this timer again.
  m_saveFailureShown = true;
  UiMessageBox(this, UiLoadString(IDS_SAVE_FAILED).arg(QString::fromUtf8(failure.GetString())),
               UiLoadString(IDS_ERROR), MB_ERROR_BOX);
}

void CScoutraDlg::OnBnClickedModeSwitch() {
  StopRadar();
  m_settings.objectCountType = m_settings.objectCountType == 3 ? 1 : 3;
  StartRadar();
  UpdateModeImages();
  UpdateObjectInfoLabels(m_results.GetSlots());
}

void CScoutraDlg::OnBnClickedPause() {
  if (!VRX_Interface_RadarCtrl_IsStarted()) return;
  if (VRX_Interface_RadarCtrl_IsPaused()) VRX_Interface_RadarCtrl_Resume(1);
  else VRX_Interface_RadarCtrl_Pause();
}

void CScoutraDlg::OnBnClickedReplay() {
  if (VRX_Interface_RadarCtrl_IsStarted()) {
    StopRadar();
    return;
  }
  QString start = QString::fromStdString(m_settings.saveFolder);
  if (const char* last = m_document.GetSettingsNode().GetAttribute("DataFilePath"); last && IsDirExistA(last))
    start = QString::fromUtf8(last);
  QString folder;
  if (!UiChooseFolder(this, QString(), start, &folder)) {
    SetButtons(RUN_REPLAY_CANCELLED);
    return;
  }
  const std::wstring config = (folder + "/FILE_Radar_Config.ini").toStdWString();
  if (!VRX_Interface_RadarCtrl_LoadConfigFromFile(config.c_str()) ||
      !SetDataPath(folder, gRadarParameter.DATASAVE.DataPath)) {
    RestoreParameter();
    SetButtons(RUN_REPLAY_NOT_STARTED);
    return;
  }
  gRadarParameter.ReplayFlag = 1;
  m_document.GetSettingsNode().SetAttribute("DataFilePath", folder.toUtf8().constData());
  if (StartRadar()) {
    GetDlgItem(IDC_START)->setEnabled(false);
  } else {
    RestoreParameter();
    SetButtons(RUN_REPLAY_NOT_STARTED);
  }
}

void CScoutraDlg::OnBnClickedSavePath() {
  QString folder;
  if (!UiChooseFolder(this, QString(), QString::fromStdString(m_settings.saveFolder), &folder)) return;
  if (folder.toStdWString().size() > static_cast<size_t>(kMaxSaveFolderLength)) {
    DbgOutputA(3, "Run control: save folder too long, kept %s\r\n", m_settings.saveFolder.c_str());
    return;
  }
  m_settings.saveFolder = folder.toStdString();
}

void CScoutraDlg::OnFileRadarReadEnd(uint64_t) { UiDelayPostMessage(100, this, WM_FILE_REPLAY_END); }

long long CScoutraDlg::OnFileReplayEnd() {
  gDelayPostMsgEngine.RemoveDelayPostMsg(this, this, WM_FILE_REPLAY_END);
  if (VRX_Interface_RadarCtrl_HasIncompleteData()) UiDelayPostMessage(100, this, WM_FILE_REPLAY_END);
  else if (VRX_Interface_RadarCtrl_IsStarted()) StopRadar();
  return 1;
}
