// What the run controller (ScoutraRunController.h) asks of the main window:
// the window implements it over its widgets, tests over a recording fake.
//
// Buttons are named by their ids (eSCOUTRA_CONTROL, eRUN_BUTTON). Texts are
// looked up through the view, so the controller needs no string table of
// its own.
//
// Threads: GUI thread, except PostObjectInfoRefresh and PostReplayEnd,
// which the radar library's delivering and read threads call.
#pragma once

#include "procyra/parameter/RadarParameter.h"
#include "scoutra/ObjectResults.h"
#include "ui/UiWinTypes.h"

#include <QString>

#include <string>

class CBaseStringA;

class IScoutraRunView {
public:
  virtual ~IScoutraRunView();

  // The program's text of a string id.
  virtual QString Text(UINT id) const = 0;
  // The waiting box over the window.
  virtual void ShowWaiting(const QString& text) = 0;
  virtual void HideWaiting() = 0;
  // A modal message box (MB_* type); returns when it is closed.
  virtual void ShowMessage(const QString& text, const QString& caption, UINT type) = 0;
  virtual void EnableButton(int id, bool enable) = 0;
  virtual void CheckButton(int id, int check) = 0;
  // The folder chooser under caption starting at start; false when it was
  // cancelled.
  virtual bool ChooseFolder(const QString& caption, const QString& start, QString* folder) = 0;
  // The device detection with its dialog: the source kind found (0: none),
  // its version and serial number, and the port of a serial board.
  virtual void DetectDevice(eRADAR_SOURCE_TYPE& source, CBaseStringA& version, CBaseStringA& serial,
                            int& port) = 0;

  // The sector display: the settings and stored areas applied anew (old
  // trail points expire), and a repaint.
  virtual void ApplySectorSettings() = 0;
  virtual void RepaintSector() = 0;
  // The target labels and the title and mode pictures.
  virtual void ShowObjectInfo(const ObjectInfoSlots& shown) = 0;
  virtual void ShowTargetMode() = 0;

  // The run's refresh timer (1000 ms) and the screen saver held off.
  virtual void StartRun() = 0;
  virtual void EndRun() = 0;
  // One refresh after the current target list (any thread).
  virtual void PostObjectInfoRefresh() = 0;
  // The replay's end, handled after delayMs (any thread), and the waiting
  // ones dropped (GUI thread).
  virtual void PostReplayEnd(uint32_t delayMs) = 0;
  virtual void CancelReplayEnd() = 0;
  // Nothing posted for a run that stopped is handled any more.
  virtual void DropRunMessages() = 0;
};
