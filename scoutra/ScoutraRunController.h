// The operator program's radar run without widgets: detect, start and stop
// (live or from a recording), pause, the target-count mode, the save flag
// and folder, the end of a replay, and the targets of a run. The main
// window (ScoutraDlg.h) is its view (ScoutraRunView.h) and hands it the
// operator's commands.
//
// It keeps a private copy of the radar parameter record as it was outside
// a run (gRadarParameter is the one a run uses), the operator's settings,
// the target slots and result log (ObjectResults.h) and the alarm light,
// and it is the one object the radar library calls back: the replay's data
// source and the target-list listener of both detectors (Attach).
//
// Construction loads "Radar_Config.ini" of the program folder into
// gRadarParameter with no device detected yet (SourceType 0) and copies
// it; the gate range of the settings starts as the record's.
//
// Each target list goes to the slots, the result log and the sector model
// (SetSector), then asks the view for one refresh. The refresh (that
// message and the run's timer) relabels and switches the light. A live
// run's recording that loses data (a full disk) is shown once per run in an
// error box with the file and the reason; the run goes on. A replay ends by
// itself 100 ms after its files are exhausted.
//
// Threads: GUI thread, except OnRadarObjectDisplayInfoList (the delivering
// thread) and OnFileRadarReadEnd (the replay's read thread).
#pragma once

#include "procyra/flow/RadarListeners.h"
#include "procyra/parameter/RadarParameter.h"
#include "scoutra/ObjectResults.h"
#include "scoutra/ScoutraRunView.h"
#include "scoutra/ScoutraSettings.h"
#include "scoutra/SerialLightCtrl_QPN.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

class CBaseStringA;
class CObjectSectorModel;
class XMLParser;

// The refresh after a target list; the replay's end.
constexpr UINT WM_OBJECT_INFO_REFRESH = WM_USER + 259;
constexpr UINT WM_FILE_REPLAY_END = WM_USER + 260;
// The run's refresh timer.
constexpr UINT IDT_OBJECT_INFO_REFRESH = 2;
constexpr UINT kObjectInfoRefreshMs = 1000;
constexpr uint32_t kReplayEndCheckMs = 100;

class CScoutraRunController : public IFileRadarDataSource, public IRadarObjectDetectListener {
public:
  // programFolder ends with '/'. The view and document outlive the controller.
  CScoutraRunController(IScoutraRunView* view, XMLParser& document, std::string programFolder);
  ~CScoutraRunController() override;
  CScoutraRunController(const CScoutraRunController&) = delete;
  CScoutraRunController& operator=(const CScoutraRunController&) = delete;

  CScoutraSettings& Settings() { return m_settings; }
  const CScoutraSettings& Settings() const { return m_settings; }
  CObjectResults& Results() { return m_results; }
  const tagRADARPARAMETER& PrivateParameter() const { return m_param; }
  // The sector display's model the lists and detection areas go to (null:
  // none). Set before Attach.
  void SetSector(CObjectSectorModel* sector) { m_sector = sector; }
  // The refreshes' clock (MS_GetTime unless a test gives its own).
  void SetRefreshClock(std::function<uint32_t()> clock);
  // The firmware switch's pause between polls (HQ_Sleep unless a test
  // gives its own).
  void SetSwitchPause(std::function<void(uint32_t)> pause);
  // The device detection (the view's dialog unless a test gives its own
  // result; null: the view's again).
  using DetectFunction = std::function<void(eRADAR_SOURCE_TYPE&, CBaseStringA&, CBaseStringA&, int&)>;
  void SetDetectFunction(DetectFunction detect) { m_detect = std::move(detect); }

  // Registers with the radar library: replay source (no loop) and the
  // target listener of both detectors.
  void Attach();
  // The end of the program: writes the save settings, stops and closes the
  // radar, removes the listeners (waiting for a running call) and closes
  // the result log.
  void Detach();

  // The operator's commands.
  void Detect();
  // Stops a running radar, else starts it.
  void StartOrStop();
  bool Start();
  void Stop();
  void SwitchMode();
  void Pause();
  // Stops a running radar, else asks for a recording folder and replays it.
  void Replay();
  void SetSaveData(bool save) { m_settings.saveData = save; }
  void ChooseSaveFolder();

  // The refresh (after a list, and the timer's): stale slots, labels,
  // light.
  void Refresh();
  // The run's timer: the refresh, the result log to disk, a recording that
  // lost data.
  void OnRefreshTimer();
  // The replay's end, as posted: stops the run once no data is left.
  void OnReplayEnd();

  // IRadarObjectDetectListener (delivering thread).
  void OnRadarObjectDisplayInfoList(uint64_t frame, CPtrCtrl* list, uint64_t context) override;
  // IFileRadarDataSource (replay's read thread): the files are exhausted.
  void OnFileRadarReadEnd(uint64_t user) override;

private:
  void SetButtons(int step);
  void ShowError(UINT textId);
  // "No Device Detected" with what detection looked for (the source kind of
  // gRadarParameter: the serial ports, the USB ids, the server) and what
  // to check.
  QString NoDeviceText() const;
  void RestoreParameter();
  // The polygons of the sector's detection areas to the host detector.
  void HandDetectionAreas();
  // A recording that lost data is shown once per run.
  void CheckRecording();

  IScoutraRunView* m_view;
  XMLParser& m_document;
  std::string m_programFolder;
  tagRADARPARAMETER m_param;  // gRadarParameter as it was outside a run
  CScoutraSettings m_settings;
  CObjectResults m_results;
  CSerialLightCtrl_QPN m_light;
  CObjectSectorModel* m_sector = nullptr;
  std::function<uint32_t()> m_clock;
  std::function<void(uint32_t)> m_switchPause;
  DetectFunction m_detect;
  bool m_saveFailureShown = false;
};
