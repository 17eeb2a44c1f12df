#include "scoutra/ObjectResults.h"

#include "scoutra/SerialLightCtrl_QPN.h"

#include "commora/BaseString.h"
#include "commora/DbgOutput.h"
#include "commora/FileOps.h"
#include "commora/FileUtil.h"
#include "ui/UiModule.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr UINT IDS_OBJECT_INFO = 60300;

void ClearSlot(tagOBJECT_INFO_SLOT& slot) {
  slot.id = -1;
  slot.range = 0.0;
  slot.angle = 0.0;
  slot.velocity = 0.0;
}

}  // namespace

tagLOG_TIME LocalLogTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  localtime_r(&now.tv_sec, &local);
  return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 1000000)};
}

std::string FormatResultLogLine(const tagLOG_TIME& t, const tagRADAR_OBJECT_DISPLAY_INFO& entry) {
  char line[160];
  int n = snprintf(line, sizeof line, "[%02d:%02d:%02d.%03d], %lld, %.2f, %.2f, %.2f\r\n", t.hour, t.minute, t.second,
                   t.millisecond, static_cast<long long>(entry.id), entry.range, entry.horzAngle, entry.velocity);
  if (n < 0) return std::string();
  // Absurd values (1e300 m) are cut, but the line still ends with CR LF.
  if (static_cast<size_t>(n) >= sizeof line) return std::string(line, sizeof line - 3) + "\r\n";
  return std::string(line, static_cast<size_t>(n));
}

QString FormatObjectInfoText(const tagOBJECT_INFO_SLOT& slot, int index, int countMode) {
  QByteArray suffix = countMode != 1 ? QByteArray(" ") + QByteArray::number(index + 1) : QByteArray();
  return QString::asprintf(UiLoadString(IDS_OBJECT_INFO).toUtf8().constData(), suffix.constData(), slot.range,
                           slot.angle, slot.velocity);
}

CObjectResults::CObjectResults() : m_logClock(&LocalLogTime) {}

CObjectResults::~CObjectResults() { CloseResultLog(); }

void CObjectResults::SetLogClock(std::function<tagLOG_TIME()> clock) {
  m_logClock = clock ? std::move(clock) : std::function<tagLOG_TIME()>(&LocalLogTime);
}

void CObjectResults::ResetObjectInfo() {
  CAutoBaseLock guard(m_slotLock);
  m_slots = ObjectInfoSlots{};
}

ObjectInfoSlots CObjectResults::GetSlots() const {
  CAutoBaseLock guard(m_slotLock);
  return m_slots;
}

void CObjectResults::OnObjectList(const CPtrCtrl* list, CObjectSectorModel* sector) {
  if (!list) return;
  const int count = list->GetCount();
  {
    CAutoBaseLock guard(m_slotLock);
    for (int i = 0; i < count && i < kObjectInfoSlotCount; ++i) {
      const auto* entry = static_cast<const tagRADAR_OBJECT_DISPLAY_INFO*>(list->GetAt(i));
      if (!entry) continue;
      tagOBJECT_INFO_SLOT& slot = m_slots[static_cast<size_t>(i)];
      if (entry->range >= 0) {
        slot.id = static_cast<int32_t>(static_cast<uint32_t>(entry->id));
        slot.range = entry->range;
        slot.angle = entry->horzAngle;
        slot.velocity = entry->velocity;
      } else {
        ClearSlot(slot);
      }
    }
  }
  if (sector) {
    std::vector<tagSECTOR_OBJECT_INFO> records;
    records.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      const auto* entry = static_cast<const tagRADAR_OBJECT_DISPLAY_INFO*>(list->GetAt(i));
      if (!entry) continue;
      tagSECTOR_OBJECT_INFO& record = records.emplace_back();
      record.id = entry->id;
      record.range = entry->rangeIndex;
      record.angle = entry->horzAngle - 90.0;  // the display's angle
      record.spare = entry->power;
    }
    CPtrListCtrl recordList;
    for (tagSECTOR_OBJECT_INFO& record : records) recordList.AddData(&record);
    sector->SetObjectList(&recordList);
  }
  WriteLogLines(list);
}

CObjectResults::tagREFRESH CObjectResults::Refresh(uint32_t now, int lightState) {
  tagREFRESH result;
  bool present = false;
  {
    CAutoBaseLock guard(m_slotLock);
    for (tagOBJECT_INFO_SLOT& slot : m_slots) {
      const uint32_t age = now - slot.stamp;
      if (slot.id >= 0) present = true;
      if (age > kObjectInfoExpireMs) {
        ClearSlot(slot);
        result.relabel = true;
      } else if (slot.id >= 0 && age > kObjectInfoRelabelMs) {
        result.relabel = true;
      }
    }
    if (result.relabel)
      for (tagOBJECT_INFO_SLOT& slot : m_slots) slot.stamp = now;
    result.shown = m_slots;
  }
  if (present) {
    if (lightState != CSerialLightCtrl_QPN::LIGHT_TARGET) result.light = CSerialLightCtrl_QPN::LIGHT_TARGET;
    m_lastTargetTime = now;
  } else if (now - m_lastTargetTime > kObjectInfoExpireMs && lightState != CSerialLightCtrl_QPN::LIGHT_IDLE) {
    result.light = CSerialLightCtrl_QPN::LIGHT_IDLE;
  }
  return result;
}

int CObjectResults::OpenResultLog(const std::string& programFolder, int64_t unixTime) {
  CloseResultLog();
  const std::string folder = programFolder + "Log";
  if (!RecursiveCreateDirectoryA(folder.c_str())) {
    DbgOutputA(3, "Result log: cannot create the folder %s\r\n", folder.c_str());
    return 0;
  }
  CBaseStringW stamp;
  GetFileNameByDateW(&stamp, L"Scoutra_Result_", nullptr, unixTime);
  // Two runs in one second (the mode switch) each keep their own log.
  const std::string path = folder + "/" + WideToUtf8(FreeName(Utf8ToWide(folder.c_str()), stamp.Str(), L".txt", 0).c_str());
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) {
    DbgOutputA(3, "Result log: cannot create %s: %s\r\n", path.c_str(), strerror(errno));
    return 0;
  }
  CAutoBaseLock guard(m_logLock);
  m_log = file;
  m_logPath = path;
  return 1;
}

void CObjectResults::CloseResultLog() {
  CAutoBaseLock guard(m_logLock);
  if (m_log) fclose(m_log);
  m_log = nullptr;
  m_logPath.clear();
}

bool CObjectResults::IsResultLogOpen() const {
  CAutoBaseLock guard(m_logLock);
  return m_log != nullptr;
}

std::string CObjectResults::ResultLogPath() const {
  CAutoBaseLock guard(m_logLock);
  return m_logPath;
}

void CObjectResults::WriteLogLines(const CPtrCtrl* list) {
  CAutoBaseLock guard(m_logLock);
  if (!m_log) return;
  // One list is one moment.
  const tagLOG_TIME now = m_logClock();
  for (int i = 0; i < list->GetCount(); ++i) {
    const auto* entry = static_cast<const tagRADAR_OBJECT_DISPLAY_INFO*>(list->GetAt(i));
    if (!entry) continue;
    const std::string line = FormatResultLogLine(now, *entry);
    // An error ends this line only; the next one tries again.
    clearerr(m_log);
    WriteAll(m_log, line.data(), line.size());
  }
}
