// What the main window keeps of the targets the radar reports: the ten
// label slots with their refresh rules, and the result log. No widgets:
// the window binds it to its labels, its sector display and its light.
//
// Slots. Every target list fills slot i from entry i (i below 10): an
// entry with a range of 0 or more sets id (its low 32 bits), range,
// horizontal angle and velocity; one with a negative range empties the
// slot. Lists never touch the stamps. A refresh (posted after every list
// and run by the 1000 ms timer) ages the slots by one common stamp: while
// a slot holds a target, a refresh more than 100 ms after the last
// relabelling relabels and renews every stamp; a slot is cleared only by a
// refresh more than 2000 ms after that. The refresh also says how the
// alarm light should switch: to target when a slot held an id, to idle
// once more than 2000 ms passed without one.
//
// Result log. "Log/Scoutra_Result_<YYYYMMDD_hhmmss>.txt" in the program
// folder (the folder is made when missing), one line per reported target:
// "[hh:mm:ss.mmm], id, range m, angle deg, velocity m/s" with CR LF, no
// header. A name already taken (a second run within the same second) gets
// the next free "_n". When the folder or file cannot be made there is no
// log (logged); the lists are handled all the same. Lines wait in memory
// and go to disk whole, at least once a second (FlushResultLog, and a list
// that comes a second after the oldest waiting line) and at Stop, so a
// killed program loses at most the last second and the file never ends
// inside a line. A write that fails (a full disk) is cut back to the last
// whole line and its lines are lost; the first failure of a log is logged
// with the file and the reason, the next lines try again.
//
// Sector display. Every entry of a list also goes to the sector display's
// model as a tagSECTOR_OBJECT_INFO: id, range := the range index (gates),
// angle := horizontal angle - 90 (display angle), spare := power, both
// area indexes -1 (the display decides). The records of a list are made
// once, into a buffer that is reused, and handed over as they lie.
//
// Threads: OnObjectList runs on the radar library's delivering thread,
// everything else on the GUI thread. One lock guards the slots (a refresh
// works on them under it and hands out a copy); the log has its own lock,
// so a slow write never holds up a refresh, and so has the sector buffer
// (both detectors may deliver). The log is opened and closed
// only while no list is delivered.
#pragma once

#include "commora/BaseLock.h"
#include "commora/PtrCtrl.h"
#include "procyra/flow/RadarListeners.h"
#include "scoutra/ObjectSectorModel.h"

#include <QString>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

constexpr int kObjectInfoSlotCount = 10;
// Slots older than this are relabelled, and cleared after the longer age.
constexpr uint32_t kObjectInfoRelabelMs = 100;
constexpr uint32_t kObjectInfoExpireMs = 2000;

struct tagOBJECT_INFO_SLOT {
  int32_t id = -1;  // -1: empty
  double range = 0.0;     // m
  double angle = 0.0;     // degrees, as the detector reports it
  double velocity = 0.0;  // m/s
  uint32_t stamp = 0;     // ms of MS_GetTime
};
using ObjectInfoSlots = std::array<tagOBJECT_INFO_SLOT, kObjectInfoSlotCount>;

// A local time of day for log lines.
struct tagLOG_TIME {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};
// The current local time of day.
tagLOG_TIME LocalLogTime();

// The log line of one reported target.
std::string FormatResultLogLine(const tagLOG_TIME& time, const tagRADAR_OBJECT_DISPLAY_INFO& entry);
// The label text of slot index (string 60300): "Object 2 Information ..."
// ("目标2信息 ...") with the slot's number unless countMode is 1.
QString FormatObjectInfoText(const tagOBJECT_INFO_SLOT& slot, int index, int countMode);

class CObjectResults {
public:
  CObjectResults();
  ~CObjectResults();  // closes the log
  CObjectResults(const CObjectResults&) = delete;
  CObjectResults& operator=(const CObjectResults&) = delete;

  // The clock of the log lines (LocalLogTime unless a test gives its own);
  // set before lists arrive.
  void SetLogClock(std::function<tagLOG_TIME()> clock);

  // Every slot empty with stamp 0.
  void ResetObjectInfo();
  ObjectInfoSlots GetSlots() const;

  // A list of tagRADAR_OBJECT_DISPLAY_INFO*: the slots of its first ten
  // entries, one sector record per entry handed to sector (when given),
  // and one log line per entry; null entries are skipped.
  void OnObjectList(const CPtrCtrl* list, CObjectSectorModel* sector = nullptr);

  struct tagREFRESH {
    bool relabel = false;   // the labels show the slots below
    ObjectInfoSlots shown;  // the slots after this refresh
    int light = 0;          // 0: leave the light, else the light state to switch to
  };
  // One refresh at now (ms of MS_GetTime) with the alarm light in
  // lightState (CSerialLightCtrl_QPN's states).
  tagREFRESH Refresh(uint32_t now, int lightState);
  uint32_t LastTargetTime() const { return m_lastTargetTime; }

  // Opens a new result log in programFolder (ends with '/'), closing one
  // still open first. unixTime names it (< 0: now). 1 when a log is open.
  int OpenResultLog(const std::string& programFolder, int64_t unixTime = -1);
  void CloseResultLog();
  bool IsResultLogOpen() const;
  // The open log's path ("" when none).
  std::string ResultLogPath() const;
  // Writes the waiting lines now (Stop, the refresh timer). Any thread.
  void FlushResultLog();
  // The clock of the once-a-second writes (MS_GetTime unless a test gives
  // its own); set before lists arrive.
  void SetFlushClock(std::function<uint32_t()> clock);

private:
  void WriteLogLines(const CPtrCtrl* list);
  // Under m_logLock.
  void FlushLogLocked();

  mutable CBaseLock m_slotLock;
  CBaseLock m_sectorLock;
  std::vector<tagSECTOR_OBJECT_INFO> m_sectorRecords;  // guarded by m_sectorLock
  ObjectInfoSlots m_slots;            // guarded by m_slotLock
  uint32_t m_lastTargetTime = 0;      // GUI thread only
  mutable CBaseLock m_logLock;
  // Guarded by m_logLock.
  int m_log = -1;                     // the file, appended to
  std::string m_logPath;
  std::string m_logWaiting;           // whole lines not yet written
  uint32_t m_logWaitingSince = 0;     // flush clock of the oldest of them
  bool m_logFailed = false;           // a failure of this log was logged
  std::function<tagLOG_TIME()> m_logClock;
  std::function<uint32_t()> m_flushClock;
};
