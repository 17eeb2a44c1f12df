/*
 * Replays recorded files, plain or gzip, behind the device interface. Start lists and measures the
 * files and opens the first; each FetchDataBuffer reads one block through ReadReplayData, which
 * also carries out seeks and moves on to the next file; Stop closes the file and frees the list.
 * Seeks and forced switches are requests left in atomics for the next read to take. Positions and
 * sizes count delivered, uncompressed bytes, with all files laid end to end.
 */
#include "procyra/device/RadarDevice_File.h"

#include "commora/DbgOutput.h"
#include "commora/FileUtil.h"
#include "commora/FolderUtil.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <cwctype>
#include <string>

namespace {

constexpr const char* kVersion = "FILE_1.0.1";

wchar_t* NewWideCopy(const wchar_t* text) {
  size_t length = std::wcslen(text);
  auto* copy = new wchar_t[length + 1];
  std::wmemcpy(copy, text, length + 1);
  return copy;
}

std::string Utf8(const wchar_t* text) { return WideToUtf8(text ? text : L""); }

constexpr int64_t k4GiB = int64_t{1} << 32;

// The size a gzip stream states in its trailer (ISIZE: the uncompressed
// size modulo 4 GiB, little-endian in the last four bytes), raised by
// 4 GiB steps to what the compressed size needs at least (deflate never
// grows data by more than 5 bytes per 64 KiB block plus headers). -1 when
// the file does not start like a gzip stream. *wrapped: the stated size
// was too small, so the stream holds 4 GiB or more and the estimate may be
// off by multiples of 4 GiB.
int64_t GzipStatedSize(FILE* file, int64_t compressed, bool* wrapped) {
  *wrapped = false;
  unsigned char head[2] = {0, 0}, tail[4] = {0, 0, 0, 0};
  // 18 bytes is the least a gzip stream can take: a 10-byte header and an 8-byte trailer.
  if (compressed < 18 || fseeko(file, 0, SEEK_SET) != 0 || std::fread(head, 1, 2, file) != 2 || head[0] != 0x1f ||
      head[1] != 0x8b)
    return -1;
  if (fseeko(file, compressed - 4, SEEK_SET) != 0 || std::fread(tail, 1, 4, file) != 4) return -1;
  // Widened before the shift: as an int, a last byte of 0x80 or more would shift into the sign
  // bit.
  int64_t size = static_cast<int64_t>(tail[0]) | static_cast<int64_t>(tail[1]) << 8 |
                 static_cast<int64_t>(tail[2]) << 16 | static_cast<int64_t>(tail[3]) << 24;
  // For a 5 GiB file, least is 5,368,052,736. A trailer saying 1 GiB falls short of it, so one
  // step makes the size 5 GiB and sets *wrapped.
  const int64_t least = compressed - 1024 - compressed / 8192;
  while (size < least) {
    size += k4GiB;
    *wrapped = true;
  }
  return size;
}

}  // namespace

CRadarDevice_File::CRadarDevice_File() : m_block(new unsigned char[kBlockSize]) {}

CRadarDevice_File::~CRadarDevice_File() {
  CloseReplayFile();
  FreeFileList();
  delete[] m_block;
}

// ---- settings ----

void CRadarDevice_File::SetFolder(const wchar_t* folder) { m_folder.Set(folder ? folder : L""); }

void CRadarDevice_File::SetFileRadarDataSource(IFileRadarDataSource* source, uint64_t context) {
  m_source = source;
  m_sourceContext = context;
}

// With a total of 200 MB, 25 percent asks for 50 MB; more than 100 percent is cut to the total. A
// later request replaces one not yet taken.
void CRadarDevice_File::SeekToPercent(int percent) {
  double total = m_totalMB.load();
  double target = total * 0.01 * percent;
  m_seekTargetMB.store(target > total ? total : target);
}

// A negative position has no effect: ReadReplayData takes values below 0 as no request.
void CRadarDevice_File::SeekToPos(double mb) {
  double total = m_totalMB.load();
  m_seekTargetMB.store(mb > total ? total : mb);
}

const wchar_t* CRadarDevice_File::GetFilePath(int index) const {
  const auto* path = static_cast<const wchar_t*>(m_fileList.GetAt(index));
  return path ? path : L"";
}

// Shorter paths come first, so within a folder run_9 sorts before run_10, which plain text order
// would swap. Equal lengths are compared without regard to case, and a null sorts before a path.
int CRadarDevice_File::CompareReplayFileName(const void* a, const void* b) {
  const auto* left = static_cast<const wchar_t*>(a);
  const auto* right = static_cast<const wchar_t*>(b);
  if (!left || !right) return (left ? 1 : 0) - (right ? 1 : 0);
  size_t leftLength = std::wcslen(left);
  size_t rightLength = std::wcslen(right);
  if (leftLength != rightLength) return leftLength < rightLength ? -1 : 1;
  for (size_t i = 0; i < leftLength; ++i) {
    wint_t l = std::towlower(static_cast<wint_t>(left[i]));
    wint_t r = std::towlower(static_cast<wint_t>(right[i]));
    if (l != r) return l < r ? -1 : 1;
  }
  return 0;
}

// ---- IRadarDevice ----

void CRadarDevice_File::GetVersion(CBaseStringA* out) {
  if (out) out->Set(kVersion);
}

void CRadarDevice_File::Start() {
  m_cancel.store(0);
  m_state.NotifyConnect(this);
  m_state.ResetTransferSpeed();
  m_totalMB.store(0.0);
  m_positionBytes = 0;
  // -1 means no seek is pending; a target left from the previous run would move this one at its
  // first read.
  m_seekTargetMB.store(-1.0);
  // A switch asked for after the previous replay ended is not this one's.
  m_forceSwitch.store(0);
  // A Start without the Stop of the previous run would list files twice.
  CloseReplayFile();
  FreeFileList();

  BuildFileList();

  m_index = 0;
  m_ended = 0;
  if (!OpenReplayFile(0, 0)) {
    if (m_source) m_source->OnFileRadarReadEnd(m_sourceContext);
    // Once this is set, reads return 0 and seeks are not carried out until the next Start.
    m_ended = 1;
  }
  if (m_source) m_source->OnFileRadarReadStart(m_sourceContext);
}

void CRadarDevice_File::Stop() {
  CloseReplayFile();
  FreeFileList();
  m_state.NotifyDisconnect(this);
}

// The data is lent: it points into m_block, which the next fetch overwrites. A 0 need not mean the
// replay is over: a plain file whose length is an exact multiple of the block size gives one empty
// read before its end is noticed, and the fetch after that moves on.
int CRadarDevice_File::FetchDataBuffer(tagRADAR_DATA_BUFFER* out, uint32_t /*timeoutMs*/) {
  if (!out) return 0;
  int count = ReadReplayData(m_block, m_blockSize);
  if (count <= 0) return 0;
  out->data = m_block;
  out->length = count;
  out->handle = nullptr;
  return 1;
}

// ---- file list ----

void CRadarDevice_File::BuildFileList() {
  CPtrArrayCtrl listed;
  bool fromSource = m_source && m_source->OnFileRadarGetFileList(&listed, m_sourceContext);
  if (!fromSource) {
    // Entries a declining source may have left are its own: forget them.
    listed.DeleteAll();
    if (!m_folder.IsEmpty()) {
      if (GetLocalFolderFileListW(m_folder.GetString(), kReplayFileFilter, &listed) < 0)
        DbgOutputA(3, "replay folder %s cannot be read\r\n", Utf8(m_folder.GetString()).c_str());
      listed.QuickSort(-1, -1, CompareReplayFileName);
    }
  }

  int64_t totalBytes = 0;
  for (int i = 0; i < listed.GetCount(); ++i) {
    const auto* path = static_cast<const wchar_t*>(listed.GetAt(i));
    if (!path) continue;
    bool exact = true;
    int64_t bytes = MeasureFileBytes(path, &exact);
    if (bytes < 0) {
      DbgOutputA(3, "replay file %s does not open and is left out\r\n", Utf8(path).c_str());
      continue;
    }
    totalBytes += bytes;
    // A file's path, size and exact flag share one index in three lists, so a file that does not
    // open is skipped before any of them grows.
    m_fileList.AddData(NewWideCopy(path));
    m_fileBytes.push_back(bytes);
    m_fileExact.push_back(exact ? 1 : 0);
  }
  m_totalMB.store(static_cast<double>(totalBytes) / kBytesPerMB);

  // Whoever made the entries frees them; m_fileList holds its own copies by now.
  if (fromSource)
    m_source->OnFileRadarReleaseFileList(&listed, m_sourceContext);
  else
    FreeFileListW(&listed);
}

void CRadarDevice_File::FreeFileList() {
  for (int i = 0; i < m_fileList.GetCount(); ++i) delete[] static_cast<wchar_t*>(m_fileList.GetAt(i));
  m_fileList.DeleteAll();
  m_fileBytes.clear();
  m_fileExact.clear();
}

// Gives -1 when the file does not open. *exact turns false when the trailer's size had to be
// raised, which makes SeekSizeOfFile decompress the file later.
int64_t CRadarDevice_File::MeasureFileBytes(const wchar_t* path, bool* exact) {
  *exact = true;
  std::string name = Utf8(path);
  FILE* file = std::fopen(name.c_str(), "rb");
  if (!file) return -1;
  int64_t bytes = 0;
  if (fseeko(file, 0, SEEK_END) == 0) bytes = ftello(file);
  if (bytes < 0) bytes = 0;
  if (m_compressed) {
    // Sizes count the bytes a stream delivers, the unit of every position
    // and seek. The trailer tells them without decompressing; a file that
    // is not gzip is read as it is.
    bool wrapped = false;
    int64_t stated = GzipStatedSize(file, bytes, &wrapped);
    if (stated >= 0) {
      bytes = stated;
      *exact = !wrapped;
    }
  }
  std::fclose(file);
  return bytes;
}

// Reads the whole stream through a CZipFile of its own, so the replay's m_zipFile keeps its place;
// m_block is overwritten as scratch. Damage ends the count there, and a cancel gives -1 so that a
// partial count is not stored.
int64_t CRadarDevice_File::DecompressedSize(const wchar_t* path) {
  std::string name = Utf8(path);
  CZipFile zip;
  if (!zip.Open(name.c_str(), "rb")) return -1;
  int64_t bytes = 0;
  int count = 0;
  while (!m_cancel.load() && (count = zip.Read(m_block, m_blockSize)) > 0) bytes += count;
  if (m_cancel.load()) return -1;
  if (count < 0)
    DbgOutputA(3, "replay file %s is damaged after %lld bytes: %s\r\n", name.c_str(), static_cast<long long>(bytes),
               zip.GetErrorText());
  return bytes;
}

int64_t CRadarDevice_File::SkipZip(int64_t bytes) {
  int64_t skipped = 0;
  while (skipped < bytes && !m_cancel.load()) {
    int count = m_zipFile.Read(m_block, static_cast<int>(std::min<int64_t>(bytes - skipped, m_blockSize)));
    if (count <= 0) break;
    skipped += count;
  }
  return skipped;
}

// Shifts m_totalMB by the difference: a file listed at 300 MB that delivers 280 lowers the total
// by 20.
void CRadarDevice_File::SetFileBytes(int index, int64_t bytes) {
  if (index < 0 || index >= static_cast<int>(m_fileBytes.size())) return;
  int64_t change = bytes - m_fileBytes[index];
  m_fileBytes[index] = bytes;
  m_fileExact[index] = 1;
  if (change != 0) m_totalMB.store(m_totalMB.load() + static_cast<double>(change) / kBytesPerMB);
}

// ---- reading ----

void CRadarDevice_File::CloseReplayFile() {
  if (m_plainFile) {
    std::fclose(m_plainFile);
    m_plainFile = nullptr;
  }
  m_zipFile.Close();
}

// feof turns true only after a read has run into the end. An error counts as the end too, so an
// unreadable file is left instead of retried.
bool CRadarDevice_File::AtEndOfReplayFile() {
  if (m_plainFile) return std::feof(m_plainFile) || std::ferror(m_plainFile);
  return m_zipFile.Eof() != 0;
}

// byteOffset is added to m_positionBytes, so the caller must first bring that to the sum of the
// files before this one. A 0 means no file is open: the source declined, or the file is gone or
// does not open.
int CRadarDevice_File::OpenReplayFile(int index, int64_t byteOffset) {
  CloseReplayFile();
  m_currentName.Free();
  m_readErrorLogged = false;

  const auto* listed = static_cast<const wchar_t*>(m_fileList.GetAt(index));
  if (!listed) listed = L"";

  if (m_source) {
    wchar_t buffer[kPathBufferLength];
    std::wcsncpy(buffer, listed, kPathBufferLength - 1);
    buffer[kPathBufferLength - 1] = L'\0';
    // The callback's offset is an int: a larger one is shown clamped and
    // kept as it is unless the source writes another value.
    const int shownOffset = byteOffset > INT_MAX ? INT_MAX : static_cast<int>(byteOffset);
    int offset = shownOffset;
    if (!m_source->OnFileRadarReadFileStart(buffer, &offset, m_sourceContext)) return 0;
    buffer[kPathBufferLength - 1] = L'\0';
    // A path longer than the buffer is kept whole unless the source wrote
    // another one.
    bool cutButUnchanged = std::wcslen(listed) >= static_cast<size_t>(kPathBufferLength) &&
                           std::wcsncmp(buffer, listed, kPathBufferLength - 1) == 0 &&
                           std::wcslen(buffer) == static_cast<size_t>(kPathBufferLength - 1);
    m_currentName.Set(cutButUnchanged ? listed : buffer);
    // An offset of 3,000,000,000 is shown as 2,147,483,647; if that comes back unchanged the full
    // offset stands, while a source writing 0 starts the file at its beginning.
    if (offset != shownOffset) byteOffset = offset;
  } else {
    m_currentName.Set(listed);
  }

  const std::string name = Utf8(m_currentName.GetString());
  if (!IsFileExistW(m_currentName.GetString())) {
    if (!name.empty()) DbgOutputA(3, "replay file %s is gone\r\n", name.c_str());
    return 0;
  }
  if (m_compressed) {
    if (!m_zipFile.Open(name.c_str(), "rb")) {
      DbgOutputA(3, "replay file %s does not open: %s\r\n", name.c_str(), m_zipFile.GetErrorText());
      return 0;
    }
  } else {
    m_plainFile = std::fopen(name.c_str(), "rb");
    if (!m_plainFile) {
      DbgOutputA(3, "replay file %s does not open\r\n", name.c_str());
      return 0;
    }
  }

  m_fileDelivered = 0;
  if (byteOffset > 0) {
    bool moved;
    if (m_plainFile) {
      moved = fseeko(m_plainFile, static_cast<off_t>(byteOffset), SEEK_SET) == 0;
      m_fileDelivered = byteOffset;
    } else {
      // Skipped block by block so that Stop can cut it short.
      m_fileDelivered = SkipZip(byteOffset);
      moved = m_fileDelivered == byteOffset;
    }
    if (!moved) DbgOutputA(3, "replay file %s: cannot move to byte %lld\r\n", name.c_str(), (long long)byteOffset);
    m_positionBytes += static_cast<uint64_t>(byteOffset);
  }
  DbgOutputA(2, "read data file %s\r\n", name.c_str());
  return 1;
}

// A plain file is measured anew at each seek, so a changed length is noticed; one that does not
// open counts as 0.
int64_t CRadarDevice_File::SeekSizeOfFile(int index) {
  if (m_compressed) {
    if (index >= static_cast<int>(m_fileBytes.size())) return 0;
    // Gzip sizes come from Start; only a stream of 4 GiB or more, whose
    // trailer cannot tell, is decompressed to learn it, once.
    if (!m_fileExact[index]) {
      int64_t bytes = DecompressedSize(GetFilePath(index));
      if (bytes >= 0) SetFileBytes(index, bytes);
    }
    return m_fileBytes[index];
  }
  bool exact = true;
  int64_t bytes = MeasureFileBytes(GetFilePath(index), &exact);
  return bytes < 0 ? 0 : bytes;
}

// Takes each file's size off the target until the rest fits. With files of 100, 50 and 80 MB, a
// target of 120 opens the second at 20 MB: the walk brings m_positionBytes to 100 MB and
// OpenReplayFile adds the 20.
void CRadarDevice_File::RepositionTo(double targetMB) {
  const int count = m_fileList.GetCount();
  if (count <= 0) return;
  auto remaining = static_cast<int64_t>(targetMB * kBytesPerMB);
  m_positionBytes = 0;
  int chosen = 0;
  for (int i = 0; i < count; ++i) {
    chosen = i;
    int64_t size = SeekSizeOfFile(i);
    // The last file takes whatever is left. A target right on a border lands at the end of the
    // earlier file.
    if (i + 1 == count || remaining <= size) break;
    remaining -= size;
    m_positionBytes += static_cast<uint64_t>(size);
  }
  m_index = chosen;
  OpenReplayFile(chosen, remaining);
}

// Fills the buffer unless the file ends or fails; a block does not run on into the next file, so a
// file's last one may be short.
int CRadarDevice_File::ReadPlain(unsigned char* data, int length) {
  int done = 0;
  while (done < length) {
    size_t n = std::fread(data + done, 1, static_cast<size_t>(length - done), m_plainFile);
    done += static_cast<int>(n);
    if (n == 0 || std::feof(m_plainFile) || std::ferror(m_plainFile)) break;
  }
  if (std::ferror(m_plainFile) && !m_readErrorLogged) {
    m_readErrorLogged = true;
    DbgOutputA(3, "replay file %s: read error, the rest of it is skipped\r\n", Utf8(m_currentName.GetString()).c_str());
  }
  return done;
}

int CRadarDevice_File::ReadZip(unsigned char* data, int length) {
  int count = m_zipFile.Read(data, length);
  if (m_zipFile.HasError() && !m_readErrorLogged) {
    m_readErrorLogged = true;
    DbgOutputA(3, "replay file %s is damaged: %s; what follows the damage is lost\r\n",
               Utf8(m_currentName.GetString()).c_str(), m_zipFile.GetErrorText());
  }
  return count > 0 ? count : 0;
}

int CRadarDevice_File::ReadReplayData(unsigned char* data, int length) {
  if (m_ended || !IsReplayFileOpen() || !data || length <= 0) return 0;

  // exchange takes and clears the request in one step, so a seek asked for while this one runs
  // waits for the next read instead of being lost.
  double target = m_seekTargetMB.exchange(-1.0);
  if (target >= 0.0) {
    RepositionTo(target);
    if (!IsReplayFileOpen()) return 0;
  }

  bool forced = m_forceSwitch.exchange(0) != 0;
  if (forced || AtEndOfReplayFile()) {
    // A file read to its end tells its true size (a cut or appended-to
    // gzip stream differs from its trailer).
    if (!forced && m_compressed) SetFileBytes(m_index, m_fileDelivered);
    if (m_source) m_source->OnFileRadarReadFileEnd(m_currentName.GetString(), m_sourceContext);
    ++m_index;
    if (m_index >= m_fileList.GetCount() && m_loop.load()) {
      m_index = 0;
      m_positionBytes = 0;
      if (m_source) m_source->OnFileRadarReadLoopStart(m_sourceContext);
    }
    // A failed open ends the whole replay, even in the middle of the list; the files after it are
    // not tried.
    if (!OpenReplayFile(m_index, 0)) {
      if (m_source) m_source->OnFileRadarReadEnd(m_sourceContext);
      m_ended = 1;
      return 0;
    }
  }

  int count = m_plainFile ? ReadPlain(data, length) : ReadZip(data, length);
  m_fileDelivered += count;
  m_state.UpdateTransferSpeed(this, static_cast<uint64_t>(count));
  m_positionBytes += static_cast<uint64_t>(count);
  if (m_source)
    m_source->OnFileRadarReadProcess(m_totalMB.load(), static_cast<double>(m_positionBytes) / kBytesPerMB,
                                     m_sourceContext);
  return count;
}
