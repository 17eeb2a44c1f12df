// The recorder of the live byte stream.
//
// A recording is one folder under the root folder: a date-and-time named
// folder (a "_<n>" suffix when that name is taken), or with override mode
// the fixed folder "RadarData_Update", which is removed with everything in
// it first. It holds
//   - "FILE_Radar_Config.ini": the live parameter record at the start,
//     with SaveData 0 and an empty DataPath, so a replay of it does not
//     record again;
//   - the data files: every block of the run in the order read, no header
//     or padding, named "RadarData_<n>.dat" (n counted from 1) or, with
//     date-time names, "RadarData_YYYY_MM_DD_hh_mm_ss.dat" ("_<n>" added
//     when a second file would get the same name); ".gz" instead of ".dat"
//     when compressing (a gzip stream at level 2). A file is closed and
//     the next one opened before a block once the whole megabytes written
//     to it exceed the size limit (limit 0: one file), and with a count
//     limit above 0 the oldest files of the recording are deleted so that
//     at most that many remain;
//   - with channel data on, "ChannelData/Rx<r>_RadarData.dat" for each
//     receiver r (0..15) that the data filters pass bytes for.
// The root folder, when empty or relative, is taken inside the program
// folder.
//
// Failures never stop the pipeline. A recording whose folder cannot be
// made does not start (StartSaveToFile answers 0). A data file that cannot
// be opened ends the recording of data blocks for this recording; a write
// that fails is logged (level 3, at most once per second) and the stream
// goes on. Each failure is logged at level 3; the first of a recording is
// kept with its file and reason for GetFailure.
//
// Threads: every operation takes the recorder's lock, so settings and
// start/stop (GUI thread), block writes (the source's read thread) and
// receiver writes (the data filters on the source's write thread) never
// overlap; no other lock is taken while it is held. Settings take effect
// at the next StartSaveToFile (limits and modes also at the next file).
#pragma once

#include <ctime>

#include "commora/BaseLock.h"
#include "commora/BaseString.h"
#include "commora/DbgOutput.h"
#include "commora/PtrCtrl.h"
#include "commora/ZipFile.h"

#include <cstdint>
#include <cstdio>
#include <string>

class CRadarDataSaver {
public:
  static constexpr int kChannelFileCount = 16;

  CRadarDataSaver();
  // Closes every open file.
  virtual ~CRadarDataSaver();
  CRadarDataSaver(const CRadarDataSaver&) = delete;
  CRadarDataSaver& operator=(const CRadarDataSaver&) = delete;

  // null: empty.
  void SetRootPath(const wchar_t* path);
  void GetRootPath(CBaseStringW* out);
  void SetLimitSize(int megabytes);
  void SetLimitCount(int count);
  void SetOverrideMode(int on);
  void SetCompress(int on);
  void SetNameUseSystemTime(int on);

  // Starts a new recording (the previous one's files are closed first).
  // 1 when recording; 0 when the folder could not be made (logged; then
  // nothing is recorded until the next start).
  int StartSaveToFile(int channelData);
  void StopSaveToFile();
  int IsSaving();
  // The folder of the current (or last) recording; empty before the first.
  void GetCurrentFolder(CBaseStringW* out);
  // 1 when a folder or file of the current (or last) recording could not be
  // made or written; out gets its first failure as "<file>: <reason>".
  int GetFailure(CBaseStringA* out);

  // One block of the live stream (the source's read thread). Nothing
  // happens unless recording. data is only read during the call.
  void WriteBlock(const unsigned char* data, int length);
  // Bytes of receiver rx (0..15) appended to its file and flushed. Nothing
  // happens unless recording with channel data on, or for length <= 0.
  void SaveChannelData(int rx, const void* data, int length);

private:
  // Lock held. Opens the next data file when none is open or the current
  // one is full.
  void SwitchSaveFile();
  // Lock held. The name of the next data file.
  std::wstring NextDataFileName();
  void CloseDataFile();
  void CloseChannelFiles();
  // Frees every path of the file list and empties it.
  void ForgetFileList();
  std::wstring ChannelFileName(int rx) const;
  // Lock held. Keeps the first failure of the recording.
  void NoteFailure(const std::wstring& file, const char* reason);

  CBaseLock m_lock;                  // guards every member below
  std::wstring m_root;               // root folder of recordings
  std::wstring m_folder;             // current recording's folder
  std::wstring m_channelFolder;      // its "ChannelData" folder
  int m_limitSizeMB = 0;
  int m_limitCount = 1;
  double m_writtenMB = 0.0;          // into the current data file
  int m_override = 0;
  int m_compress = 0;
  CZipFile m_zipFile;                // current compressed data file
  FILE* m_plainFile = nullptr;       // current plain data file
  int m_fileCounter = 0;             // data files opened in this recording
  int m_useSystemTime = 0;
  int m_openFailed = 0;              // no further data file in this recording
  CPtrListCtrl m_files;              // std::wstring* (owned) paths of this recording's data files, oldest first
  std::wstring m_dataPath;           // the data file written now
  std::string m_failure;             // first failure of this recording, "" when none
  FILE* m_channelFiles[kChannelFileCount] = {};
  int m_saving = 0;
  int m_channelData = 0;
  uint32_t m_flushTick = 0;
  time_t m_lastStampTime = 0;        // time in the last date-time data file name, 0 before the first
  CDbgRateLimiter m_errorLog;        // write failures: one line per second
};
