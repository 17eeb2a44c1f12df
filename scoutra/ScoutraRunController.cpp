/*
 * Runs the radar on behalf of a view: finds a device, starts and stops live or replayed runs, and
 * passes detected objects on to the display and the light. gRadarParameter is the record a run
 * works from; m_param is the copy taken at construction and after a successful detection, and Stop
 * copies it back so that a replay's configuration does not outlive the replay. Attach must come
 * before a run, since it registers this object as file source and object listener, and Detach
 * undoes that. Object lists enter through OnRadarObjectDisplayInfoList, are kept in m_results, and
 * reach labels and light in Refresh, which the timer also drives.
 */
#include "scoutra/ScoutraRunController.h"

#include "dialvex/controls/BoardTexts.h"
#include "procyra/control/RadarCtrlExports.h"
#include "procyra/control/RadarDeviceExports.h"
#include "procyra/control/RadarFilterExports.h"
#include "procyra/device/FileRadarDataSource.h"
#include "procyra/parameter/RadarConfigFile.h"
#include "scoutra/AreaMonitorModel.h"
#include "scoutra/ObjectSectorModel.h"
#include "scoutra/RunControl.h"
#include "scoutra/XMLParser.h"

#include "commora/BaseString.h"
#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"
#include "commora/FileUtil.h"
#include "commora/FolderUtil.h"
#include "commora/PtrCtrl.h"
#include "commora/SerialUtil.h"

#include <QDir>
#include <QStringList>

#include <cwchar>
#include <unistd.h>
#include <memory>

namespace {

// These ids are resolved through the view's Text, so the wording follows the view and not this
// code.
constexpr UINT IDS_ERROR = 60000;
constexpr UINT IDS_PROMPT = 60002;
constexpr UINT IDS_CONFIG_LOAD_FAILED = 60100;
constexpr UINT IDS_CONFIG_NOT_LOADED = 60101;
constexpr UINT IDS_NO_DEVICE = 60109;
constexpr UINT IDS_LOOKED_FOR = 60110;
constexpr UINT IDS_CHECK_DEVICE = 60118;
constexpr UINT IDS_STARTING = 60200;
constexpr UINT IDS_SWITCH_FAILED = 60201;
constexpr UINT IDS_START_FAILED = 60202;
constexpr UINT IDS_SAVE_FAILED = 60203;
// Takes three arguments in this order: the length limit, the refused folder, the folder kept.
constexpr UINT IDS_SAVE_FOLDER_TOO_LONG = 60204;
// Takes two arguments: the file or folder concerned, then the reason.
constexpr UINT IDS_REPLAY_FAILED = 60205;
constexpr UINT IDS_PATH_TOO_LONG = 60206;
constexpr UINT IDS_NO_CONFIGURATION = 60207;
constexpr UINT IDS_NO_RECORDING = 60209;
constexpr UINT IDS_OR = 60210;
constexpr UINT IDS_START_FAILED_TEXT = 60700;
// The folder choosers' captions: what is chosen.
constexpr UINT IDS_CHOOSE_SAVE_FOLDER = 60701;
constexpr UINT IDS_CHOOSE_REPLAY_FOLDER = 60702;
constexpr UINT MB_ERROR_BOX = MB_ICONERROR | MB_TOPMOST;

// The detection text of a source kind; 0 for none that runs a radar.
UINT DetectedText(int source) {
  switch (source) {
    case RADAR_SOURCE_SERIAL: return 60103;
    case RADAR_SOURCE_LIBUSB: return 60104;
    case RADAR_SOURCE_TALON2: return 60105;
    case RADAR_SOURCE_TALON4: return 60106;
    case RADAR_SOURCE_USB_ADAPTER: return 60107;
    case RADAR_SOURCE_SIMULATOR: return 60108;
    default: return 0;
  }
}

bool FolderTooLong(const QString& folder) {
  // Counts wide characters, not UTF-8 bytes: ten Chinese characters count as 10, although they
  // take 30 bytes in a std::string.
  return folder.toStdWString().size() > static_cast<size_t>(kMaxSaveFolderLength);
}

// The serial ports detection tries, in its order: the record's port when
// its device is there, then every port present.
QString SerialPortsTried(const tagRADARPARAMETER& record) {
  QStringList ports;
  // Drops duplicates but keeps the order: with port 3 configured and ports 3 and 5 present, the
  // text names 3 once, then 5.
  auto add = [&](int number) {
    const QString port = BoardSerialPortText(number);
    if (!ports.contains(port)) ports << port;
  };
  const int configured = record.PERIPHERALDEVICE.COMPort;
  // F_OK asks only whether the device node exists, not whether it may be opened. Number 0 means
  // that no port is configured.
  if (configured != 0 && access(CSerialUtil::PortPathFromNumber(configured).c_str(), F_OK) == 0) add(configured);
  wchar_t** names = nullptr;
  EnumSerialPortNameW(&names);
  // The list ends with a null entry. The number is read after a three-character prefix, so COM7
  // gives 7.
  for (wchar_t** name = names; name && *name; ++name) add(static_cast<int>(std::wcstol(*name + 3, nullptr, 10)));
  FreeSerialPortNameA(names);
  return ports.join(", ");
}

// Whether the replay device finds a recording to replay in folder (it
// lists the folder by the same filter).
bool HoldsRecording(const QString& folder) {
  CPtrArrayCtrl listed;
  const int count = GetLocalFolderFileListW(folder.toStdWString().c_str(), kReplayFileFilter, &listed);
  FreeFileListW(&listed);
  return count > 0;
}

// A folder as a record's data path. False, and nothing written, when it
// does not fit (it would be cut to another folder).
bool SetDataPath(const QString& folder, wchar_t (&path)[RADAR_PATH_LENGTH]) {
  const std::wstring wide = folder.toStdWString();
  if (FolderTooLong(folder)) {
    DbgOutputA(3, "Run control: folder of %zu characters refused: %s\r\n", wide.size(),
               folder.toUtf8().constData());
    return false;
  }
  // The extra character is the terminating zero; whatever followed it in the old path stays in the
  // array.
  std::wmemcpy(path, wide.c_str(), wide.size() + 1);
  return true;
}

}  // namespace

IScoutraRunView::~IScoutraRunView() = default;

CScoutraRunController::CScoutraRunController(IScoutraRunView* view, XMLParser& document, std::string programFolder)
    : m_view(view),
      m_document(document),
      m_programFolder(std::move(programFolder)),
      m_clock(&MS_GetTime),
      m_switchPause(&HQ_Sleep) {
  m_results.ResetObjectInfo();
  const std::wstring config = Utf8ToWide((m_programFolder + "Radar_Config.ini").c_str());
  VRX_Interface_RadarCtrl_LoadConfigFromFile(config.c_str());
  // Set after the load, so that a source type from the file does not count as a detected device.
  gRadarParameter.CHIPCONFIGINFO.SourceType = 0;  // no device detected yet
  VRX_Interface_RadarParameter_Copy(&m_param, &gRadarParameter);
  // The gate range in the settings starts from the configuration file's values.
  m_settings.gateMin = m_param.OBJECTDETECT.RangeGateMin;
  m_settings.gateMax = m_param.OBJECTDETECT.RangeGateMax;
}

CScoutraRunController::~CScoutraRunController() = default;

void CScoutraRunController::SetRefreshClock(std::function<uint32_t()> clock) {
  // An empty function brings back the default clock, because calling an empty std::function would
  // throw.
  m_clock = clock ? std::move(clock) : std::function<uint32_t()>(&MS_GetTime);
}

void CScoutraRunController::SetSwitchPause(std::function<void(uint32_t)> pause) {
  m_switchPause = pause ? std::move(pause) : std::function<void(uint32_t)>(&HQ_Sleep);
}

void CScoutraRunController::Attach() {
  VRX_Interface_RadarDevice_File_SetFileRadarDataSource(this, 0);
  VRX_Interface_RadarDevice_File_SetLoopReadFile(0);
  VRX_Interface_RadarProcessFilter_MOD_Add_ObjectDetectListener(this, 0);
  VRX_Interface_RadarDataFilter_ZTG_Add_ObjectDetectListener(this, 0);
}

void CScoutraRunController::Detach() {
  m_settings.SaveAppConfig(m_document, m_programFolder);
  // Read before the stop, which ends the started state; the view gets EndRun only if a run was
  // really under way.
  const bool wasStarted = VRX_Interface_RadarCtrl_IsStarted() != 0;
  VRX_Interface_RadarCtrl_Stop();
  VRX_Interface_RadarCtrl_CloseDevice();
  if (wasStarted) m_view->EndRun();
  VRX_Interface_RadarDataFilter_ZTG_Del_ObjectDetectListener(this);
  VRX_Interface_RadarProcessFilter_MOD_Del_ObjectDetectListener(this);
  // The file device keeps no pointer to an object that is gone.
  VRX_Interface_RadarDevice_File_SetFileRadarDataSource(nullptr, 0);
  // Closed last, once the listeners are removed and the results get no more lists.
  m_results.CloseResultLog();
}

void CScoutraRunController::SetButtons(int step) {
  for (const tagRUN_BUTTON_STATE& b :
       RunButtonStates(static_cast<eRUN_STEP>(step), gRadarParameter.CHIPCONFIGINFO.SourceType)) {
    // A negative enable or check means that the step leaves this property of the button as it is.
    if (b.enable >= 0) m_view->EnableButton(b.id, b.enable != 0);
    if (b.check >= 0) m_view->CheckButton(b.id, b.check);
  }
}

void CScoutraRunController::ShowError(UINT textId) {
  m_view->ShowMessage(m_view->Text(textId), m_view->Text(IDS_ERROR), MB_ERROR_BOX);
}

void CScoutraRunController::RestoreParameter() { VRX_Interface_RadarParameter_Copy(&gRadarParameter, &m_param); }

void CScoutraRunController::Detect() {
  // A running radar is stopped first, since the load below replaces the parameters it runs on.
  if (VRX_Interface_RadarCtrl_IsStarted()) Stop();
  const std::wstring config = Utf8ToWide((m_programFolder + "Radar_Config.ini").c_str());
  if (!VRX_Interface_RadarCtrl_LoadConfigFromFile(config.c_str())) {
    SetButtons(RUN_NO_DEVICE);
    ShowError(IDS_CONFIG_LOAD_FAILED);
    return;
  }
  eRADAR_SOURCE_TYPE source{};
  CBaseStringA version, serial;
  int port = 0;
  if (m_detect) m_detect(source, version, serial, port);
  else m_view->DetectDevice(source, version, serial, port);
  const UINT text = DetectedText(source);
  if (!text) {
    // Returning here leaves m_param as it was, so a later RestoreParameter goes back to the copy
    // from before this attempt.
    SetButtons(RUN_NO_DEVICE);
    m_view->ShowMessage(NoDeviceText(), m_view->Text(IDS_ERROR), MB_ERROR_BOX);
    return;
  }
  m_view->ShowMessage(m_view->Text(text), m_view->Text(IDS_PROMPT), MB_ICONINFORMATION);
  SetButtons(RUN_DEVICE_DETECTED);
  gRadarParameter.CHIPCONFIGINFO.SourceType = source;
  gRadarParameter.PERIPHERALDEVICE.COMPort = port;
  if (source == RADAR_SOURCE_SERIAL) {
    // The next start of the program finds the board where it was found now.
    auto file = std::make_unique<tagRADARPARAMETER>();
    VRX_Interface_RadarParameter_Init(file.get());
    // The file is read again into a record of its own and only the port is changed. Saving
    // gRadarParameter instead would also write run-time values such as the detected source type.
    // Nothing is written when the port is already the same.
    if (VRX_Interface_RadarParameter_LoadFromFile(config.c_str(), file.get()) &&
        file->PERIPHERALDEVICE.COMPort != port) {
      file->PERIPHERALDEVICE.COMPort = port;
      VRX_Interface_RadarParameter_SaveToFile(config.c_str(), file.get());
    }
  }
  // Copied once source and port are in place, so that RestoreParameter brings back the detected
  // device as well.
  VRX_Interface_RadarParameter_Copy(&m_param, &gRadarParameter);
  m_view->ApplySectorSettings();
  m_view->ShowObjectInfo(m_results.GetSlots());
}

QString CScoutraRunController::NoDeviceText() const {
  const QString tried = BoardTriedText(gRadarParameter, SerialPortsTried(gRadarParameter));
  return m_view->Text(IDS_NO_DEVICE) + "\r\n" + m_view->Text(IDS_LOOKED_FOR).arg(tried) + "\r\n" +
         m_view->Text(IDS_CHECK_DEVICE);
}

void CScoutraRunController::StartOrStop() {
  if (VRX_Interface_RadarCtrl_IsStarted()) Stop();
  else Start();
}

bool CScoutraRunController::Start() {
  m_view->ShowWaiting(m_view->Text(IDS_STARTING));
  // Replay sets ReplayFlag before it calls Start; RestoreParameter puts back the copy's value
  // afterwards.
  const bool live = gRadarParameter.ReplayFlag == 0;
  bool ready = true;
  if (!VRX_Interface_RadarCtrl_IsConfigLoad()) {
    m_view->HideWaiting();
    ShowError(IDS_CONFIG_NOT_LOADED);
    ready = false;
  } else if (live) {
    // Only for a live run: in a replay DataPath already names the folder that is read, and must
    // not be replaced by the save folder.
    gRadarParameter.DATASAVE.SaveData = m_settings.saveData;
    if (m_settings.saveData &&
        !SetDataPath(QString::fromStdString(m_settings.saveFolder), gRadarParameter.DATASAVE.DataPath)) {
      m_view->HideWaiting();
      ready = false;
    }
  }
  // Done before the device is opened, and only for a live run with the setting on. The conditions
  // are tested left to right, so an earlier failure keeps the firmware from being touched.
  if (ready && live && m_settings.switchAppModeOnStart &&
      !SwitchFirmwareToTargetMode(gRadarParameter, m_settings.switchAppRetryCount, m_switchPause)) {
    m_view->HideWaiting();
    ShowError(IDS_SWITCH_FAILED);
    ready = false;
  }
  if (ready) {
    CBaseStringA error;
    if (!VRX_Interface_RadarCtrl_OpenDevice(&error, 0)) {
      m_view->HideWaiting();
      m_view->ShowMessage(m_view->Text(IDS_START_FAILED_TEXT).arg(QString::fromLocal8Bit(error.GetString())),
                          m_view->Text(IDS_START_FAILED), MB_ERROR_BOX);
      ready = false;
    }
  }
  if (!ready) {
    // Failures in the steps above all end here, before the log, the light or the view's run has
    // been started.
    SetButtons(RUN_START_FAILED);
    return false;
  }
  m_view->HideWaiting();
  m_saveFailureShown = false;
  m_results.OpenResultLog(m_programFolder);
  m_view->ApplySectorSettings();
  // Cleared before the labels are drawn, so that objects of the previous run do not show in the
  // new one.
  m_results.ResetObjectInfo();
  m_view->ShowObjectInfo(m_results.GetSlots());

  if (gRadarParameter.CHIPCONFIGINFO.DriverType == RADAR_DRIVER_ALGORITHM_ZTG) {
    // The board reports the targets itself.
    VRX_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(0);
    // Sent only in a live run; a replay has no board to set.
    if (live) SetBoardTargetCount(gRadarParameter, m_settings.objectCountType);
  } else {
    VRX_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(1);
  }
  // Handed over before the radar starts, so that the first frames are already checked against the
  // areas.
  HandDetectionAreas();
  VRX_Interface_RadarCtrl_Start();

  SetButtons(live ? RUN_LIVE_STARTED : RUN_REPLAY_STARTED);
  m_light.OpenLight();
  m_view->StartRun();
  return true;
}

void CScoutraRunController::HandDetectionAreas() {
  // Old bounds go first, or those of earlier runs would add up. Without a sector model the filter
  // is left with none.
  VRX_Interface_RadarProcessFilter_MOD_ClearHorzDetectBound();
  if (!m_sector) return;
  const RECT sector = m_sector->SectorRect();
  const int width = sector.right - sector.left;
  const int height = sector.bottom - sector.top;
  for (int slot = 0; slot < kSectorAreaSlots; ++slot) {
    const tagSECTOR_AREA* area = m_sector->AlgorithmArea(slot);
    // Unused slots and areas without a polygon add no bound.
    if (!area || !area->used || area->hitPolygon.empty()) continue;
    // A copy, because the points are changed below and the sector's own polygon must keep its
    // coordinates.
    std::vector<tagPOLYGON_POINT> drawn = area->hitPolygon;
    for (tagPOLYGON_POINT& p : drawn) p = {p.x - sector.top, p.y - sector.left};
    const std::vector<int32_t> gates =
        DetectionPolygonGates(drawn, gRadarParameter.OBJECTDETECT.RangeGateCount,
                              gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTOutputCols, width, height,
                              m_settings.topViewMode);
    // The count passed is the number of polygon points, not the number of integers in gates.
    VRX_Interface_RadarProcessFilter_MOD_AddHorzDetectBound(gates.data(), static_cast<int>(drawn.size()));
  }
}

void CScoutraRunController::Stop() {
  m_light.CloseLight();
  VRX_Interface_RadarCtrl_Stop();
  VRX_Interface_RadarCtrl_CloseDevice();
  // No list comes after the stop: the log on disk is the whole run.
  m_results.FlushResultLog();
  // Comes before SetButtons, which reads the source type from gRadarParameter: after a replay the
  // buttons must follow the detected device, not the recording's configuration.
  RestoreParameter();
  SetButtons(RUN_STOPPED);
  if (m_sector) m_sector->ClearObjects();
  m_view->RepaintSector();
  // The pipeline has stopped: nothing of the old run comes after this.
  m_view->DropRunMessages();
  m_view->EndRun();
}

void CScoutraRunController::CheckRecording() {
  // Only a live run that saves its data can have a save error to report.
  if (m_saveFailureShown || !VRX_Interface_RadarCtrl_IsStarted() || gRadarParameter.ReplayFlag ||
      !gRadarParameter.DATASAVE.SaveData)
    return;
  CBaseStringA failure;
  if (!VRX_Interface_RadarSourceFilter_GetSaveFileError(&failure)) return;
  // Once per run: the box's own loop runs the timer again.
  m_saveFailureShown = true;
  m_view->ShowMessage(m_view->Text(IDS_SAVE_FAILED).arg(QString::fromUtf8(failure.GetString())),
                      m_view->Text(IDS_ERROR), MB_ERROR_BOX);
}

void CScoutraRunController::SwitchMode() {
  Stop();
  // Toggles between 3 and 1; a value other than 3 becomes 3. Start sends it to the board, which is
  // why the run is stopped and started around the change.
  m_settings.objectCountType = m_settings.objectCountType == 3 ? 1 : 3;
  Start();
  // Runs even if Start failed, as the setting has changed either way.
  m_view->ShowTargetMode();
  m_view->ShowObjectInfo(m_results.GetSlots());
}

void CScoutraRunController::Pause() {
  if (!VRX_Interface_RadarCtrl_IsStarted()) return;
  if (VRX_Interface_RadarCtrl_IsPaused()) VRX_Interface_RadarCtrl_Resume(1);
  else VRX_Interface_RadarCtrl_Pause();
}

void CScoutraRunController::Replay() {
  if (VRX_Interface_RadarCtrl_IsStarted()) {
    Stop();
    return;
  }
  QString start = QString::fromStdString(m_settings.saveFolder);
  // The chooser opens at the last replayed folder if it still exists, otherwise at the save
  // folder.
  if (const char* last = m_document.GetSettingsNode().GetAttribute("DataFilePath"); last && IsDirExistA(last))
    start = QString::fromUtf8(last);
  QString folder;
  if (!m_view->ChooseFolder(m_view->Text(IDS_CHOOSE_REPLAY_FOLDER), start, &folder)) {
    SetButtons(RUN_REPLAY_CANCELLED);
    return;
  }
  const QString config = QDir(folder).filePath("FILE_Radar_Config.ini");
  QString failure;  // the file (or folder) and why it cannot be replayed
  // The checks run from cheap to specific, and the first that fails gives the reason. The length
  // comes first because the result of SetDataPath further down is not looked at.
  if (FolderTooLong(folder)) {
    failure = m_view->Text(IDS_REPLAY_FAILED).arg(folder, m_view->Text(IDS_PATH_TOO_LONG).arg(kMaxSaveFolderLength));
  } else if (!VRX_Interface_RadarCtrl_LoadConfigFromFile(config.toStdWString().c_str())) {
    const std::string path = config.toStdString();
    unsigned char* bytes = nullptr;
    // Tells two causes apart: a file that can be read but holds no usable configuration, and one
    // that cannot be read, for which the system's reason is shown.
    const bool read = ReadFileDataA(path.c_str(), &bytes) > 0;
    if (bytes) ReleaseFileData(bytes);
    const QString why =
        read ? m_view->Text(IDS_NO_CONFIGURATION) : QString::fromLocal8Bit(GetReadFailureReasonA(path.c_str()).c_str());
    failure = m_view->Text(IDS_REPLAY_FAILED).arg(config, why);
  } else if (!HoldsRecording(folder)) {
    // Started, it would end at once with nothing shown.
    QStringList kinds;
    // Quotes each pattern of the filter, so that two patterns separated by a semicolon appear as
    // two quoted ones joined by the word for "or".
    for (const QString& kind : QString::fromWCharArray(kReplayFileFilter).split(';')) kinds << '"' + kind + '"';
    failure = m_view->Text(IDS_REPLAY_FAILED).arg(folder, m_view->Text(IDS_NO_RECORDING).arg(kinds.join(m_view->Text(IDS_OR))));
  }
  if (!failure.isEmpty()) {
    // The failed attempt may already have loaded the recording's configuration, so the detected
    // device's parameters are put back before the buttons are set.
    RestoreParameter();
    SetButtons(RUN_REPLAY_NOT_STARTED);
    m_view->ShowMessage(failure, m_view->Text(IDS_ERROR), MB_ERROR_BOX);
    return;
  }
  SetDataPath(folder, gRadarParameter.DATASAVE.DataPath);  // fits: its length was checked above
  // Set after the configuration load, which fills the same record and could overwrite it.
  gRadarParameter.ReplayFlag = 1;
  // Remembered before the start, so the next chooser opens here even if Start fails.
  m_document.GetSettingsNode().SetAttribute("DataFilePath", folder.toUtf8().constData());
  if (Start()) {
    // Overrides the state Start has just given this button; during a replay, calling Replay again
    // is what stops it.
    m_view->EnableButton(IDC_RUN_START, false);
  } else {
    // Start has already shown its message and set the buttons for a failed start; this replaces
    // them with the replay's own state.
    RestoreParameter();
    SetButtons(RUN_REPLAY_NOT_STARTED);
  }
}

void CScoutraRunController::ChooseSaveFolder() {
  QString folder;
  if (!m_view->ChooseFolder(m_view->Text(IDS_CHOOSE_SAVE_FOLDER), QString::fromStdString(m_settings.saveFolder),
                            &folder))
    return;
  if (FolderTooLong(folder)) {
    DbgOutputA(3, "Run control: save folder too long, kept %s\r\n", m_settings.saveFolder.c_str());
    // The two folders go into one arg call, which fills both places in a single pass. In chained
    // calls a folder name containing %3 would be taken for a placeholder.
    m_view->ShowMessage(m_view->Text(IDS_SAVE_FOLDER_TOO_LONG)
                            .arg(kMaxSaveFolderLength)
                            .arg(folder, QString::fromStdString(m_settings.saveFolder)),
                        m_view->Text(IDS_ERROR), MB_ERROR_BOX);
    return;
  }
  // Takes effect at the next live start, when Start copies it to DataPath; a run in progress goes
  // on saving to its old folder.
  m_settings.saveFolder = folder.toStdString();
}

void CScoutraRunController::Refresh() {
  const CObjectResults::tagREFRESH refresh = m_results.Refresh(m_clock(), m_light.GetLightState());
  if (refresh.relabel) m_view->ShowObjectInfo(refresh.shown);
  // Zero means no change, so the light is switched only when the results ask for it.
  if (refresh.light) m_light.SetLightState(refresh.light);
}

void CScoutraRunController::OnRefreshTimer() {
  Refresh();
  // Lines of a quiet second reach the disk too.
  m_results.FlushResultLog();
  CheckRecording();
}

void CScoutraRunController::OnReplayEnd() {
  // Cancels the pending request first, so that this check is not repeated unless it is posted
  // again below.
  m_view->CancelReplayEnd();
  // The file may be read to its end while data is still being processed. As long as some is
  // incomplete, the check is posted again after kReplayEndCheckMs; stopping now would lose the
  // last results.
  if (VRX_Interface_RadarCtrl_HasIncompleteData()) m_view->PostReplayEnd(kReplayEndCheckMs);
  else if (VRX_Interface_RadarCtrl_IsStarted()) Stop();
}

void CScoutraRunController::OnRadarObjectDisplayInfoList(uint64_t, CPtrCtrl* list, uint64_t) {
  // Stored first, so that the refresh requested next finds this list.
  m_results.OnObjectList(list, m_sector);
  m_view->PostObjectInfoRefresh();
}

// Only requests the check: stopping here would cut off data that has been read but not yet
// processed.
void CScoutraRunController::OnFileRadarReadEnd(uint64_t) { m_view->PostReplayEnd(kReplayEndCheckMs); }
