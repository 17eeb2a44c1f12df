// Callbacks of the file replay device.
//
// A client registers one IFileRadarDataSource with a 64-bit context that
// every call hands back last. The calls come on the pipeline source's read
// thread. The default bodies let a client override only what it needs.
#pragma once

#include "commora/PtrCtrl.h"
#include "procyra/ProcyraExport.h"

#include <cstdint>

// The files the device replays from its folder when no client lists them:
// names ending in one of these ';'-separated extensions, ASCII case
// ignored (GetLocalFolderFileListW's filter).
inline constexpr const wchar_t* kReplayFileFilter = L".dat;.gz";

class VRX_EXPORT IFileRadarDataSource {
public:
  IFileRadarDataSource();
  IFileRadarDataSource(const IFileRadarDataSource&);
  IFileRadarDataSource& operator=(const IFileRadarDataSource&);
  virtual ~IFileRadarDataSource();

  virtual void OnFileRadarReadStart(uint64_t context);
  virtual void OnFileRadarReadLoopStart(uint64_t context);
  virtual void OnFileRadarReadEnd(uint64_t context);
  // Nonzero when the client filled list with wide path strings (wchar_t*,
  // still the client's); 0 lets the device list its folder.
  virtual int OnFileRadarGetFileList(CPtrCtrl* list, uint64_t context);
  // Hands back the list filled by OnFileRadarGetFileList once copied.
  virtual void OnFileRadarReleaseFileList(CPtrCtrl* list, uint64_t context);
  // Before a file is opened: path (260 writable characters) and byte offset
  // may be changed; 0 skips the file.
  virtual int OnFileRadarReadFileStart(wchar_t* path, int* offset, uint64_t context);
  virtual void OnFileRadarReadFileEnd(const wchar_t* path, uint64_t context);
  virtual void OnFileRadarReadProcess(double totalMB, double positionMB, uint64_t context);
};
