/*
 * Spreads each delivered target list over three places: the label slots, the sector display's
 * model and the text waiting for the result log. OnObjectList visits them in turn and lets go of
 * one of this class's locks before taking the next. Refresh later ages the slots by the caller's
 * clock and returns what the labels and the light should do, without touching either. Log text
 * gathers in memory and reaches the file through FlushLogLocked, which runs on closing, on an
 * explicit flush, or when a list finds the text old or large enough.
 */
#include "scoutra/ObjectResults.h"

#include "scoutra/SerialLightCtrl_QPN.h"

#include "commora/BaseString.h"
#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"
#include "commora/FileOps.h"
#include "commora/FileUtil.h"
#include "ui/UiStrings.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr UINT IDS_OBJECT_INFO = 60300;
// The slot's number in the label: apart from the English words, set
// against the Chinese characters on both sides ("目标1信息").
const tagUI_STRING kObjectNumber{0, " %1", "%1"};
// Waiting lines go to disk after this long, or once this many bytes wait.
constexpr uint32_t kLogFlushMs = 1000;
// 65536 bytes, some 1600 lines of 40 bytes. It is compared after a whole list is added, so the
// waiting text can pass it by one list.
constexpr size_t kLogFlushBytes = 64 * 1024;

// Leaves the stamp alone, so a list that empties a slot does not disturb the common age Refresh
// works with.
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
  // Integer division cuts the nanoseconds: 999999999 gives 999, so the field never reaches 1000.
  return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 1000000)};
}

std::string FormatResultLogLine(const tagLOG_TIME& t, const tagRADAR_OBJECT_DISPLAY_INFO& entry) {
  // Holds 159 characters and the terminator. A cut line keeps 157 of them and adds CR LF, which
  // makes 159 again.
  char line[160];
  int n = snprintf(line, sizeof line, "[%02d:%02d:%02d.%03d], %lld, %.2f, %.2f, %.2f\r\n", t.hour, t.minute, t.second,
                   t.millisecond, static_cast<long long>(entry.id), entry.range, entry.horzAngle, entry.velocity);
  if (n < 0) return std::string();
  // Absurd values (1e300 m) are cut, but the line still ends with CR LF.
  if (static_cast<size_t>(n) >= sizeof line) return std::string(line, sizeof line - 3) + "\r\n";
  return std::string(line, static_cast<size_t>(n));
}

QString FormatObjectInfoText(const tagOBJECT_INFO_SLOT& slot, int index, int countMode) {
  const QByteArray suffix = countMode != 1 ? UiLoadString(kObjectNumber).arg(index + 1).toUtf8() : QByteArray();
  // The format comes from the string table, so every translation must keep one string and three
  // floating-point conversions in this order. The suffix is a named variable so that its bytes
  // live until the call is done.
  return QString::asprintf(UiLoadString(IDS_OBJECT_INFO).toUtf8().constData(), suffix.constData(), slot.range,
                           slot.angle, slot.velocity);
}

CObjectResults::CObjectResults() : m_logClock(&LocalLogTime), m_flushClock(&MS_GetTime) {}

CObjectResults::~CObjectResults() { CloseResultLog(); }

void CObjectResults::SetLogClock(std::function<tagLOG_TIME()> clock) {
  // An empty function brings the default back, so WriteLogLines can call the clock without a
  // check.
  m_logClock = clock ? std::move(clock) : std::function<tagLOG_TIME()>(&LocalLogTime);
}

void CObjectResults::SetFlushClock(std::function<uint32_t()> clock) {
  m_flushClock = clock ? std::move(clock) : std::function<uint32_t()>(&MS_GetTime);
}

// With stamps of 0 the next Refresh at a time above 2000 finds all slots expired and relabels at
// once. The last target time is kept.
void CObjectResults::ResetObjectInfo() {
  CAutoBaseLock guard(m_slotLock);
  m_slots = ObjectInfoSlots{};
}

ObjectInfoSlots CObjectResults::GetSlots() const {
  CAutoBaseLock guard(m_slotLock);
  return m_slots;
}

// A list shorter than ten leaves the slots past its end as they were; they empty only when Refresh
// finds them expired. An empty list still reaches the sector model and can still trigger a log
// write.
void CObjectResults::OnObjectList(const CPtrCtrl* list, CObjectSectorModel* sector) {
  if (!list) return;
  const int count = list->GetCount();
  {
    CAutoBaseLock guard(m_slotLock);
    for (int i = 0; i < count && i < kObjectInfoSlotCount; ++i) {
      const auto* entry = static_cast<const tagRADAR_OBJECT_DISPLAY_INFO*>(list->GetAt(i));
      if (!entry) continue;
      tagOBJECT_INFO_SLOT& slot = m_slots[static_cast<size_t>(i)];
      // A range of exactly 0 counts as a target, while a NaN compares false and empties the slot
      // like a negative range.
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
    // The buffer keeps its records' room from list to list.
    CAutoBaseLock guard(m_sectorLock);
    m_sectorRecords.clear();
    for (int i = 0; i < count; ++i) {
      const auto* entry = static_cast<const tagRADAR_OBJECT_DISPLAY_INFO*>(list->GetAt(i));
      if (!entry) continue;
      tagSECTOR_OBJECT_INFO& record = m_sectorRecords.emplace_back();
      record.id = entry->id;
      record.range = entry->rangeIndex;
      record.angle = entry->horzAngle - 90.0;  // the display's angle
      record.spare = entry->power;
    }
    // Still under the lock, because another delivering thread could otherwise refill the buffer
    // during the hand-over.
    sector->SetObjectList(m_sectorRecords);
  }
  WriteLogLines(list);
}

CObjectResults::tagREFRESH CObjectResults::Refresh(uint32_t now, int lightState) {
  tagREFRESH result;
  bool present = false;
  {
    CAutoBaseLock guard(m_slotLock);
    for (tagOBJECT_INFO_SLOT& slot : m_slots) {
      // The unsigned difference stays right when the millisecond clock wraps past zero.
      const uint32_t age = now - slot.stamp;
      // Noted before the expiry below, so a slot cleared in this very refresh still counts as a
      // target for the light.
      if (slot.id >= 0) present = true;
      if (age > kObjectInfoExpireMs) {
        ClearSlot(slot);
        result.relabel = true;
      } else if (slot.id >= 0 && age > kObjectInfoRelabelMs) {
        result.relabel = true;
      }
    }
    // Renewed only after the loop, so that every slot was judged by its old stamp; one slot that
    // is due renews all ten.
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
  // Comes first so that lines still waiting go to the log they belong to.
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
  // O_EXCL fails instead of writing into a file that took the name since FreeName looked. O_APPEND
  // puts each write at the current end, also after a cut.
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
  if (file < 0) {
    DbgOutputA(3, "Result log: cannot create %s: %s\r\n", path.c_str(), strerror(errno));
    return 0;
  }
  CAutoBaseLock guard(m_logLock);
  m_log = file;
  m_logPath = path;
  m_logWaiting.clear();
  // Lets the new log report its own first failure.
  m_logFailed = false;
  return 1;
}

void CObjectResults::CloseResultLog() {
  CAutoBaseLock guard(m_logLock);
  // Must run while the descriptor is still open. With no log open it returns at once, so closing
  // twice does no harm.
  FlushLogLocked();
  if (m_log >= 0) close(m_log);
  m_log = -1;
  m_logPath.clear();
}

bool CObjectResults::IsResultLogOpen() const {
  CAutoBaseLock guard(m_logLock);
  return m_log >= 0;
}

std::string CObjectResults::ResultLogPath() const {
  CAutoBaseLock guard(m_logLock);
  return m_logPath;
}

void CObjectResults::FlushResultLog() {
  CAutoBaseLock guard(m_logLock);
  FlushLogLocked();
}

void CObjectResults::FlushLogLocked() {
  if (m_log < 0 || m_logWaiting.empty()) return;
  // The size before this write is the point to cut back to; if the seek fails, nothing is cut.
  const off_t whole = lseek(m_log, 0, SEEK_END);
  size_t done = 0;
  int error = 0;
  while (done < m_logWaiting.size()) {
    const ssize_t n = write(m_log, m_logWaiting.data() + done, m_logWaiting.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, so a reason is supplied here, and leaving the loop keeps
      // it from spinning.
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // Emptied after a failure too, so the text does not pile up in memory while the disk stays full.
  m_logWaiting.clear();
  if (!error) return;
  // Part of a line on disk would glue to the next one: cut it off.
  if (whole >= 0 && done > 0 && ftruncate(m_log, whole) != 0)
    DbgOutputA(3, "Result log: cannot cut %s back to its last whole line: %s\r\n", m_logPath.c_str(), strerror(errno));
  if (!m_logFailed)
    DbgOutputA(3, "Result log: writing %s failed: %s; its lines are lost until it can be written again\r\n",
               m_logPath.c_str(), strerror(error));
  m_logFailed = true;
}

void CObjectResults::WriteLogLines(const CPtrCtrl* list) {
  CAutoBaseLock guard(m_logLock);
  if (m_log < 0) return;
  // One list is one moment.
  const tagLOG_TIME now = m_logClock();
  const uint32_t tick = m_flushClock();
  // Set only when nothing waits, so it keeps the time of the oldest line and later lists do not
  // put the write off.
  if (m_logWaiting.empty()) m_logWaitingSince = tick;
  for (int i = 0; i < list->GetCount(); ++i) {
    const auto* entry = static_cast<const tagRADAR_OBJECT_DISPLAY_INFO*>(list->GetAt(i));
    if (entry) m_logWaiting += FormatResultLogLine(now, *entry);
  }
  if (tick - m_logWaitingSince >= kLogFlushMs || m_logWaiting.size() >= kLogFlushBytes) FlushLogLocked();
}
