/*
 * Records data blocks into a folder per recording, as plain or gzip files, next to a snapshot of
 * the parameters and optional files per receiver. StartSaveToFile resets the state and makes the
 * folder; WriteBlock then lets SwitchSaveFile open or rotate the data file before it writes, and
 * StopSaveToFile closes everything. The entry points take m_lock, and helpers such as
 * SwitchSaveFile, CloseDataFile and NoteFailure rely on their caller holding it. The first failure
 * of a recording is kept for GetFailure, also after the stop, until the next start.
 */
#include "procyra/flow/RadarDataSaver.h"

#include "commora/BaseTime.h"
#include "commora/FileOps.h"
#include "commora/FileUtil.h"
#include "commora/PathUtil.h"
#include "procyra/parameter/RadarConfigFile.h"
#include "procyra/parameter/RadarParameter.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

constexpr double kBytesPerMB = 1048576.0;
// Checked only when a block is written to a plain file, so an idle file is not flushed by time.
constexpr uint32_t kFlushIntervalMs = 1000;
constexpr const wchar_t* kOverrideFolder = L"RadarData_Update";
constexpr const wchar_t* kSnapshotName = L"FILE_Radar_Config.ini";

// Keys for m_errorLog.Allow. Opening and writing a receiver file share one key.
enum ErrorKind { kWriteError = 1, kFlushError = 2, kChannelError = 3 };

// An empty folder gives the bare name, and a trailing slash is not doubled: "/a/" and "b" give
// "/a/b".
std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty() || folder.back() == L'/') return folder + name;
  return folder + L"/" + name;
}

bool Exists(const std::wstring& path) { return IsFileExistW(path.c_str()) || IsDirExistW(path.c_str()); }

FILE* OpenWide(const std::wstring& path, const char* mode) { return fopen(WideToUtf8(path.c_str()).c_str(), mode); }

}  // namespace

CRadarDataSaver::CRadarDataSaver() = default;

CRadarDataSaver::~CRadarDataSaver() {
  CAutoBaseLock guard(m_lock);
  CloseChannelFiles();
  CloseDataFile();
  ForgetFileList();
}

// ---------------------------------------------------------------- settings

void CRadarDataSaver::SetRootPath(const wchar_t* path) {
  // A running recording keeps its folder; the new root counts from the next StartSaveToFile. Null
  // is stored as an empty path.
  CAutoBaseLock guard(m_lock);
  m_root = path ? path : L"";
}

void CRadarDataSaver::GetRootPath(CBaseStringW* out) {
  CAutoBaseLock guard(m_lock);
  if (out) out->Set(m_root.c_str());
}

// In megabytes of data before compression. A value below 1 turns rotation by size off; a change
// counts from the next block.
void CRadarDataSaver::SetLimitSize(int megabytes) {
  CAutoBaseLock guard(m_lock);
  m_limitSizeMB = megabytes;
}

// Zero or less keeps every file. Otherwise the limit covers the data files of the current
// recording, not its receiver files.
void CRadarDataSaver::SetLimitCount(int count) {
  CAutoBaseLock guard(m_lock);
  m_limitCount = count;
}

void CRadarDataSaver::SetOverrideMode(int on) {
  CAutoBaseLock guard(m_lock);
  m_override = on;
}

// Read when a data file is opened, so a change during a recording waits for the next rotation.
void CRadarDataSaver::SetCompress(int on) {
  CAutoBaseLock guard(m_lock);
  m_compress = on;
}

void CRadarDataSaver::SetNameUseSystemTime(int on) {
  CAutoBaseLock guard(m_lock);
  m_useSystemTime = on;
}

int CRadarDataSaver::IsSaving() {
  CAutoBaseLock guard(m_lock);
  return m_saving;
}

void CRadarDataSaver::GetCurrentFolder(CBaseStringW* out) {
  CAutoBaseLock guard(m_lock);
  if (out) out->Set(m_folder.c_str());
}

// ---------------------------------------------------------- files and list

void CRadarDataSaver::CloseDataFile() {
  // What was still buffered reaches the disk only now: a full disk shows
  // here (at every rotation, not only at the end of the recording).
  if (m_plainFile) {
    if (fclose(m_plainFile) != 0) {
      NoteFailure(m_dataPath, strerror(errno));
      DbgOutputA(3, "RadarDataSaver: closing the data file failed: %s\r\n", strerror(errno));
    }
    // The stream is gone after fclose even when it reports an error, so the pointer is cleared
    // either way.
    m_plainFile = nullptr;
  }
  if (m_zipFile.IsOpen() && !m_zipFile.Close()) {
    NoteFailure(m_dataPath, m_zipFile.GetErrorText());
    DbgOutputA(3, "RadarDataSaver: closing the compressed data file failed: %s\r\n", m_zipFile.GetErrorText());
  }
}

void CRadarDataSaver::CloseChannelFiles() {
  for (int rx = 0; rx < kChannelFileCount; ++rx) {
    FILE*& file = m_channelFiles[rx];
    if (file && fclose(file) != 0) {
      NoteFailure(ChannelFileName(rx), strerror(errno));
      DbgOutputA(3, "RadarDataSaver: closing the file of receiver %d failed: %s\r\n", rx, strerror(errno));
    }
    file = nullptr;
  }
}

// The list holds bare pointers to strings allocated in SwitchSaveFile, so they are deleted before
// the list is emptied. The files on disk stay.
void CRadarDataSaver::ForgetFileList() {
  for (int i = 0; i < m_files.GetCount(); ++i) delete static_cast<std::wstring*>(m_files.GetAt(i));
  m_files.DeleteAll();
}

// ---------------------------------------------------------------- start/stop

int CRadarDataSaver::StartSaveToFile(int channelData) {
  CAutoBaseLock guard(m_lock);
  // The lock is held until the return, so no writer sees this flag before the folder exists; the
  // failure path below takes it back.
  m_saving = 1;
  m_failure.clear();
  m_channelData = channelData;
  m_flushTick = MS_GetTime();
  m_writtenMB = 0.0;
  // A start during a recording is allowed: the old files are closed before their folder may be
  // removed below.
  CloseDataFile();
  CloseChannelFiles();
  m_fileCounter = 0;
  m_openFailed = 0;
  ForgetFileList();
  m_lastStampTime = 0;

  // Folders are resolved against the program folder.
  // (a Windows drive path such as "C:\RadarData" is that folder under the
  // program folder, as the configuration file reads it).
  CBaseStringA absolute;
  GetFileAbsolutePathA(&absolute, WideToUtf8(m_root.c_str()).c_str(), GetProgramFolder().c_str());
  std::wstring root = Utf8ToWide(absolute.GetString());
  if (m_override) {
    m_folder = Join(root, kOverrideFolder);
    // The folder name is fixed, so the last recording has to go. Otherwise old data files would
    // mix with new ones, and receiver files, opened for appending, would continue the old ones.
    RemoveFileW(m_folder.c_str());
  } else {
    CBaseStringW stamp;
    GetFileNameByDateW(&stamp, nullptr, nullptr);
    // A recording started within the same second as the last one gets a
    // folder of its own.
    m_folder = Join(root, FreeName(root, stamp.Str(), L"", 0));
  }
  m_channelFolder = Join(m_folder, L"ChannelData");
  bool made = RecursiveCreateDirectoryW(m_folder.c_str()) != 0;
  if (made && channelData) made = RecursiveCreateDirectoryW(m_channelFolder.c_str()) != 0;
  if (!made) {
    NoteFailure(m_folder, strerror(errno));
    DbgOutputW(3, L"StartSaveToFile: cannot create the folder %ls\r\n", m_folder.c_str());
    // With the flag cleared, later blocks are ignored. The reason stays available through
    // GetFailure.
    m_saving = 0;
    m_channelData = 0;
    return 0;
  }
  DbgOutputW(2, L"StartSaveToFile: data path=%ls\r\n", m_folder.c_str());

  // The snapshot replays without recording again.
  auto snapshot = std::make_unique<tagRADARPARAMETER>();
  // The changes are made to a copy, so the live parameters keep their save settings.
  VRX_Interface_RadarParameter_Copy(snapshot.get(), &gRadarParameter);
  snapshot->DATASAVE.SaveData = 0;
  snapshot->DATASAVE.DataPath[0] = 0;
  CBaseStringA text;
  std::wstring snapshotPath = Join(m_folder, kSnapshotName);
  VRX_Interface_RadarParameter_SaveToBuffer(&text, snapshot.get());
  // A missing snapshot does not stop the recording: the failure is noted and the start still
  // returns 1.
  if (!WriteFileDataW(snapshotPath.c_str(), text.GetString(), text.GetLength(), 0)) {
    NoteFailure(snapshotPath, strerror(errno));
    DbgOutputW(3, L"StartSaveToFile: cannot write %ls\r\n", snapshotPath.c_str());
  }
  return 1;
}

// May be called when nothing is being saved; the receiver files are closed in either case.
// m_failure is left alone so that an error from these last closes can still be read.
void CRadarDataSaver::StopSaveToFile() {
  CAutoBaseLock guard(m_lock);
  if (m_saving) {
    m_saving = 0;
    CloseDataFile();
    ForgetFileList();
    m_writtenMB = 0.0;
  }
  m_channelData = 0;
  CloseChannelFiles();
}

// ---------------------------------------------------------------- rotation

std::wstring CRadarDataSaver::NextDataFileName() {
  // Without system time the names count from 1. The counter grows only after a successful open,
  // hence the + 1.
  const std::wstring ext = m_compress ? L".gz" : L".dat";
  if (!m_useSystemTime) return L"RadarData_" + std::to_wstring(m_fileCounter + 1) + ext;
  // A file opened within the same second as the last one takes the next
  // second not yet used: names stay unique (none replaces another, nor one
  // the count limit already deleted), keep their length, and so replay in
  // the order they were written.
  time_t stampTime = time(nullptr);
  // Three files opened at 12:00:05 are named :05, :06 and :07, since each is compared with the
  // last stamp given out and not with the clock.
  if (m_lastStampTime != 0 && stampTime <= m_lastStampTime) stampTime = m_lastStampTime + 1;
  CBaseStringW stamp;
  // Names are in local time, so they can repeat when the clocks go back although stampTime grows;
  // a name already on disk is stepped over.
  for (;; ++stampTime) {
    struct tm local {};
    localtime_r(&stampTime, &local);
    stamp.Format(L"RadarData_%04d_%02d_%02d_%02d_%02d_%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                 local.tm_hour, local.tm_min, local.tm_sec);
    if (!Exists(Join(m_folder, stamp.Str() + ext))) break;
  }
  m_lastStampTime = stampTime;
  return stamp.Str() + ext;
}

void CRadarDataSaver::SwitchSaveFile() {
  // A failed open is final for this recording; the next start clears it.
  if (m_openFailed) return;
  bool open = m_plainFile || m_zipFile.IsOpen();
  // The cast drops the fraction, so with a limit of 10 a file at 10.9 MB goes on and one at 11.0
  // MB is replaced. With no file open, the first one is opened here.
  if (open && !(m_limitSizeMB >= 1 && static_cast<int64_t>(m_writtenMB) > m_limitSizeMB)) return;

  CloseDataFile();
  // Receiver files close with the data file and are appended to again.
  CloseChannelFiles();
  m_writtenMB = 0.0;
  if (m_limitCount > 0) {
    // Makes room for the file about to be opened: with a limit of 3 and 3 files, one goes and the
    // new one brings the count back to 3. With a limit of 1 even the file just closed goes, so
    // closing has to come first.
    while (m_files.GetCount() > 0 && m_files.GetCount() > m_limitCount - 1) {
      auto* oldest = static_cast<std::wstring*>(m_files.DeleteHead());
      RemoveFileW(oldest->c_str());
      delete oldest;
    }
  }
  std::wstring path = Join(m_folder, NextDataFileName());
  bool opened;
  if (m_compress)
    opened = m_zipFile.OpenW(path.c_str(), "wb2") != 0;
  else
    opened = (m_plainFile = OpenWide(path, "wb")) != nullptr;
  if (!opened) {
    NoteFailure(path, m_compress ? m_zipFile.GetErrorText() : strerror(errno));
    DbgOutputW(3, L"RadarDataSaver: cannot open %ls, recording of data ends\r\n", path.c_str());
    // m_saving stays set: data blocks are dropped from now on while receiver files continue.
    m_openFailed = 1;
    return;
  }
  // Listed only once it is open, so a failed name never counts towards the limit. The list owns
  // the string.
  m_files.AddData(new std::wstring(path));
  m_dataPath = path;
  ++m_fileCounter;
}

// ------------------------------------------------------------------ writes

void CRadarDataSaver::WriteBlock(const unsigned char* data, int length) {
  CAutoBaseLock guard(m_lock);
  if (!m_saving) return;
  // Rotation comes before the write, so a block is never split over two files. It also comes
  // before the check of the data, so an empty block can open the first file.
  SwitchSaveFile();
  if (!data || length <= 0 || !(m_plainFile || m_zipFile.IsOpen())) return;
  // Counts the bytes handed in, also for gzip, where the file on disk is usually smaller.
  m_writtenMB += length / kBytesPerMB;
  bool ok;
  std::string reason;
  // Asks which file is open, not m_compress, because that setting may have changed since the file
  // was opened.
  if (m_zipFile.IsOpen()) {
    ok = m_zipFile.Write(data, length) == length;
    if (!ok) reason = m_zipFile.GetErrorText();
  } else {
    ok = WriteAll(m_plainFile, data, static_cast<size_t>(length));
    if (!ok) reason = strerror(errno);
    uint32_t now = MS_GetTime();
    if (now - m_flushTick > kFlushIntervalMs) {
      m_flushTick = now;
      if (fflush(m_plainFile) != 0) {
        NoteFailure(m_dataPath, strerror(errno));
        if (m_errorLog.Allow(kFlushError))
          DbgOutputA(3, "RadarDataSaver: flushing the data file failed: %s\r\n", strerror(errno));
      }
    }
  }
  if (!ok) NoteFailure(m_dataPath, reason.c_str());
  if (!ok && m_errorLog.Allow(kWriteError))
    DbgOutputA(3, "RadarDataSaver: writing %d bytes to the data file failed\r\n", length);
}

void CRadarDataSaver::SaveChannelData(int rx, const void* data, int length) {
  CAutoBaseLock guard(m_lock);
  if (!m_saving || !m_channelData || !data || length <= 0 || rx < 0 || rx >= kChannelFileCount) return;
  FILE*& file = m_channelFiles[rx];
  if (!file) {
    // Appending lets a receiver keep a single file for the whole recording, although each rotation
    // closes it. It is opened at the first block for that receiver.
    file = OpenWide(ChannelFileName(rx), "ab");
    if (!file) {
      NoteFailure(ChannelFileName(rx), strerror(errno));
      if (m_errorLog.Allow(kChannelError))
        DbgOutputA(3, "RadarDataSaver: cannot open the file of receiver %d\r\n", rx);
      // The slot stays null, so the next block tries to open the file again, unlike the data file.
      return;
    }
  }
  // Each block is flushed at once, so a full disk shows with the block that met it.
  if (!WriteAll(file, data, static_cast<size_t>(length)) || fflush(file) != 0) {
    NoteFailure(ChannelFileName(rx), strerror(errno));
    if (m_errorLog.Allow(kChannelError)) DbgOutputA(3, "RadarDataSaver: writing receiver %d failed\r\n", rx);
  }
}

// ---------------------------------------------------------------- failures

std::wstring CRadarDataSaver::ChannelFileName(int rx) const {
  CBaseStringW name;
  name.Format(L"Rx%d_RadarData.dat", rx);
  return Join(m_channelFolder, name.Str());
}

void CRadarDataSaver::NoteFailure(const std::wstring& file, const char* reason) {
  // The first failure wins, so later errors cannot hide the one that began the trouble.
  if (!m_failure.empty()) return;
  // The separator makes the text non-empty even without a reason, which lets GetFailure take an
  // empty string as no failure.
  m_failure = WideToUtf8(file.c_str()) + ": " + (reason && *reason ? reason : "unknown error");
}

// out may be null when only the answer matters, and it is left untouched when there was no
// failure.
int CRadarDataSaver::GetFailure(CBaseStringA* out) {
  CAutoBaseLock guard(m_lock);
  if (m_failure.empty()) return 0;
  if (out) out->Set(m_failure.c_str());
  return 1;
}
