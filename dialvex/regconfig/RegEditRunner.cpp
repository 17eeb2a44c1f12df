/*
 * Carries out a text of registers as a write or read run on a worker thread. Start copies the run
 * into the worker of its kind, and ThreadProc parses the text, passes the registers to RunOne one
 * by one and reports to the listener from the worker thread. Each kind has its own worker, so a
 * write and a read can overlap, while a second run of a busy kind is refused.
 */
#include "dialvex/regconfig/RegEditRunner.h"

#include "dialvex/regconfig/RegEditDevices.h"
#include "dialvex/regconfig/RegEditText.h"
#include "procyra/control/RadarDeviceExports.h"
#include "procyra/control/RadarRegisterListWrite.h"

#include <cstdio>

namespace {

// format with "%1" and "%2" replaced by done and count.
std::string ProgressText(const std::string& format, int done, int count) {
  std::string text = format;
  // Replaces the first occurrence of each mark and leaves a format without marks as it is; 4 and 5
  // turn "%1 / %2" into "4 / 5".
  for (const auto& [mark, value] : {std::pair{"%1", done}, std::pair{"%2", count}})
    if (size_t at = text.find(mark); at != std::string::npos) text.replace(at, 2, std::to_string(value));
  return text;
}

}  // namespace

IRegEditRunListener::~IRegEditRunListener() = default;
void IRegEditRunListener::OnRegEditRunProgress(int, const std::string&) {}
void IRegEditRunListener::OnRegEditRunDone(int, int, const std::string&, const std::string&) {}

CRegEditRunner::CRegEditRunner(const CRegEditDevices* devices, IRegEditRunListener* listener)
    : m_devices(devices), m_listener(listener) {}

CRegEditRunner::~CRegEditRunner() {
  // Both threads use the members of this object, so they must end before it goes.
  Stop(RUN_WRITE);
  Stop(RUN_READ);
}

int CRegEditRunner::Start(int kind, const tagREGEDIT_RUN& run) {
  if (kind != RUN_WRITE && kind != RUN_READ) return 0;
  tagWORKER& worker = m_workers[kind];
  if (worker.busy) return 0;
  // A worker that has sent its end report may still be on its way out.
  worker.thread.StopThread();
  worker.run = run;
  worker.stop = 0;
  // Set before the thread starts, because ThreadProc clears it; set afterwards, it could mark a
  // run that has already ended as busy.
  worker.busy = 1;
  if (!worker.thread.StartThread(kind == RUN_WRITE ? "WriteRegister" : "ReadRegister", this,
                                 static_cast<uint64_t>(kind), 0, 0x400000, 0)) {
    worker.busy = 0;
    return 0;
  }
  return 1;
}

void CRegEditRunner::Stop(int kind) {
  if (kind != RUN_WRITE && kind != RUN_READ) return;
  m_workers[kind].stop = 1;
  m_workers[kind].thread.StopThread();
}

int CRegEditRunner::IsRunning(int kind) const {
  return (kind == RUN_WRITE || kind == RUN_READ) && m_workers[kind].busy ? 1 : 0;
}

bool CRegEditRunner::RunOne(int kind, const tagREGEDIT_RUN& run, uint32_t address, uint32_t value) {
  // Looked up for each register, so a device that disconnects during a run makes the next register
  // fail.
  IRadarDevice* device = m_devices->DeviceOf(run.sourceType);
  if (!device || !VRX_Interface_RadarDevice_IsConnected(device)) return false;
  const auto bitType = static_cast<eREGISTER_BITTYPE>(run.bitType);
  if (kind == RUN_WRITE) {
    tagRADAR_REGISTER_ITEM item = {address, value};
    return VRX_Interface_RadarDevice_WriteRegisterItemList(device, bitType, run.useChipAddress, run.chipAddress, 1,
                                                           &item) != 0;
  }
  tagRADAR_REGISTER_ITEM item = {address, 0xFFFFFFFFu};
  if (!VRX_Interface_RadarDevice_ReadRegisterItemList(device, bitType, run.useChipAddress, run.chipAddress, 1, &item))
    return false;
  m_readText += RegEditReadLine(run.bitType, item.address, item.value);
  return true;
}

unsigned int CRegEditRunner::ThreadProc(uint64_t kindParameter) {
  const int kind = kindParameter == RUN_WRITE ? RUN_WRITE : RUN_READ;
  tagWORKER& worker = m_workers[kind];
  const tagREGEDIT_RUN& run = worker.run;
  const std::string prepared = RegEditPrepareText(run.text);
  CPtrListCtrl registers;
  RadarParameter_ParseRegisterItem(prepared.c_str(), static_cast<int>(prepared.size()), &registers);
  const int count = registers.GetCount();
  bool ok = true;
  // A stop request takes effect between registers, not during one. Empty text gives a count of 0
  // and leaves ok true.
  for (int i = 0; i < count && !worker.stop; ++i) {
    const uint64_t item = registers.GetU64(i);
    if (!RunOne(kind, run, RadarRegister_ItemAddress(item), RadarRegister_ItemValue(item))) {
      ok = false;
      break;
    }
    const std::string& format = kind == RUN_WRITE ? m_endTexts.writeProgress : m_endTexts.readProgress;
    m_listener->OnRegEditRunProgress(kind, ProgressText(format, i, count));
  }
  const std::string& status = kind == RUN_WRITE ? (ok ? m_endTexts.writeDone : m_endTexts.writeFailed)
                                                : (ok ? m_endTexts.readDone : m_endTexts.readFailed);
  // Cleared before the report, so IsRunning already gives 0 when the listener learns of the end.
  worker.busy = 0;
  m_listener->OnRegEditRunDone(kind, ok ? 1 : 0, status, kind == RUN_READ ? m_readText : std::string());
  return 0;
}
