// The replay device: hands the bytes of recorded files to the pipeline as
// a live transport hands received bytes.
//
// A recording is the raw byte stream as it came from a board, without a
// header, either plain or gzip-compressed. The compressed flag chooses the
// reader for the whole replay (set: every file is read as a gzip stream;
// clear: every file is read as it is), never the file's extension.
//
// Files: a registered IFileRadarDataSource may supply the list; otherwise
// the folder's ".dat" and ".gz" files are listed and sorted by
// CompareReplayFileName (shorter paths first, then ignoring case), so
// RadarData_9.dat comes before RadarData_10.dat. Files are measured at
// Start; all sizes and positions count the bytes the replay delivers (for
// gzip streams the uncompressed bytes) and are reported in MB of 1048576
// bytes. A gzip stream's size is read from its trailer, never by
// decompressing at Start: exact below 4 GiB; a larger stream is
// decompressed to measure it only when a seek needs its size, and a stream
// read to its end corrects its size (and the total) with what it gave.
// CancelRead (the source's Stop) cuts such measuring and the skipping of a
// gzip start offset short; it holds until the next Start. A block never spans two files: the fetch that meets the end of a
// file returns what was left, and the next fetch opens the next file.
//
// Threads: Start, FetchDataBuffer, Stop and with them every data-source
// callback and listener call run on the pipeline source's read thread.
// SetLoopReadFile, ForceSwitchFile, SeekToPercent and SeekToPos may be
// called from any thread while a replay runs; the read thread takes the
// new value at its next fetch. SetFileRadarDataSource, SetFolder and
// SetCompressData are called only while the pipeline is stopped. Fetches
// never wait.
#pragma once

#include "commora/BaseString.h"
#include "commora/PtrCtrl.h"
#include "commora/ZipFile.h"
#include "procyra/device/FileRadarDataSource.h"
#include "procyra/device/RadarDevice.h"
#include "procyra/device/RadarDeviceBase.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <vector>

class CRadarDevice_File : public CRadarDeviceBase {
public:
  static constexpr int kBlockSize = 0x8000;
  // Wide characters of the path buffer handed to OnFileRadarReadFileStart.
  static constexpr int kPathBufferLength = 260;

  CRadarDevice_File();
  // Closes the open file and frees the file list; never calls listeners
  // or the data source.
  ~CRadarDevice_File() override;
  CRadarDevice_File(const CRadarDevice_File&) = delete;
  CRadarDevice_File& operator=(const CRadarDevice_File&) = delete;

  // The folder whose ".dat" and ".gz" files are replayed (copied).
  void SetFolder(const wchar_t* folder);
  const wchar_t* GetFolder() const { return m_folder.GetString(); }
  // Nonzero: every file is a gzip stream.
  void SetCompressData(int compressed) { m_compressed = compressed ? 1 : 0; }
  int GetCompressData() const { return m_compressed; }
  // The client told about the replay (null: none; the folder is listed).
  // The device never frees it; it must stay alive until replaced.
  void SetFileRadarDataSource(IFileRadarDataSource* source, uint64_t context);
  void SetLoopReadFile(int loop) { m_loop.store(loop ? 1 : 0); }
  // Ends the current file at the next fetch as if it had reached its end.
  void ForceSwitchFile() { m_forceSwitch.store(1); }
  // Repositions the next fetch to percent of the total (at most the
  // total); a negative result asks for nothing.
  void SeekToPercent(int percent);
  // Repositions the next fetch to mb (at most the total).
  void SeekToPos(double mb);

  // What the replay has reached (read thread; for the caller's display).
  double GetTotalMB() const { return m_totalMB.load(); }
  double GetPositionMB() const { return static_cast<double>(m_positionBytes) / kBytesPerMB; }
  int IsReadEnded() const { return m_ended; }
  int GetFileCount() const { return m_fileList.GetCount(); }
  const wchar_t* GetFilePath(int index) const;
  // The path of the open file as finally used ("" when none).
  const wchar_t* GetCurrentFileName() const { return m_currentName.GetString(); }

  // Name order of the folder listing: a null entry before any path, a
  // shorter path before a longer one, equal lengths compared character by
  // character ignoring case. Entries are const wchar_t*.
  static int CompareReplayFileName(const void* a, const void* b);

  // IRadarDevice (the rest as CRadarDeviceBase answers)
  int IsConnected() override { return 1; }
  int ReConnect() override { return 1; }
  void Close() override {}
  // Reports connect, builds and measures the file list and opens the first
  // file (an empty list or a first file that does not open ends the replay
  // at once: OnFileRadarReadEnd, then OnFileRadarReadStart).
  void Start() override;
  // Closes the file, frees the list, reports disconnect. Loop flag, data
  // source, folder and compressed flag stay.
  void Stop() override;
  // Reads the next block into the device's one block buffer (valid until
  // the next fetch); 1 with a block of at least one byte, else 0. Never
  // waits: timeoutMs is not used.
  int FetchDataBuffer(tagRADAR_DATA_BUFFER* out, uint32_t timeoutMs) override;
  void CancelRead() override { m_cancel.store(1); }
  int GetSourceType() override { return RADAR_DEVICE_SOURCE_FILE; }
  void GetVersion(CBaseStringA* out) override;

private:
  static constexpr double kBytesPerMB = 1048576.0;

  // Opens list entry index (the data source may rewrite path and offset)
  // and moves to byteOffset; 1 when a file is open.
  int OpenReplayFile(int index, int64_t byteOffset);
  // The bytes delivered into data (0: nothing this time).
  int ReadReplayData(unsigned char* data, int length);
  void CloseReplayFile();
  bool IsReplayFileOpen() const { return m_plainFile || m_zipFile.IsOpen(); }
  bool AtEndOfReplayFile();
  // Bytes the file delivers in the current mode, -1 when it does not open;
  // *exact false when a gzip trailer could not tell (4 GiB or more).
  int64_t MeasureFileBytes(const wchar_t* path, bool* exact);
  // Decompresses a whole gzip stream to count it; -1 when it does not open
  // or CancelRead came.
  int64_t DecompressedSize(const wchar_t* path);
  // Reads and drops up to bytes of the open gzip stream (fewer when it
  // ends or CancelRead comes first); answers the count dropped.
  int64_t SkipZip(int64_t bytes);
  // The true size of list entry index, known now; the total follows.
  void SetFileBytes(int index, int64_t bytes);
  // Size of list entry index for a seek (0 when it does not open).
  int64_t SeekSizeOfFile(int index);
  void RepositionTo(double targetMB);
  void BuildFileList();
  void FreeFileList();
  int ReadPlain(unsigned char* data, int length);
  int ReadZip(unsigned char* data, int length);

  IFileRadarDataSource* m_source = nullptr;  // set while stopped
  uint64_t m_sourceContext = 0;              // set while stopped
  unsigned char* m_block = nullptr;          // kBlockSize bytes, owned for the object's life
  int m_blockSize = kBlockSize;
  CBaseStringW m_folder;  // set while stopped
  int m_compressed = 0;   // set while stopped

  // Everything below is touched only by the read thread (or while stopped),
  // except the atomics, which other threads store into.
  CBaseStringW m_currentName;
  CZipFile m_zipFile;
  FILE* m_plainFile = nullptr;
  int m_ended = 0;
  std::atomic<int> m_forceSwitch{0};
  CPtrArrayCtrl m_fileList;            // owned wchar_t[] path copies
  std::vector<int64_t> m_fileBytes;    // delivered bytes per list entry, measured at Start
  std::vector<char> m_fileExact;       // per list entry: its size is known exactly
  int64_t m_fileDelivered = 0;         // bytes of the open file delivered (start offset included)
  std::atomic<int> m_cancel{0};        // CancelRead came; cleared by Start
  int m_index = 0;
  std::atomic<int> m_loop{0};
  std::atomic<double> m_totalMB{0.0};  // written at Start, read by the seek requests
  uint64_t m_positionBytes = 0;        // bytes of this pass (skipped files and offsets included)
  std::atomic<double> m_seekTargetMB{-1.0};  // below 0: no seek pending
  bool m_readErrorLogged = false;      // the open file's read damage was logged
};
