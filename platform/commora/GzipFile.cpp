/*
 * Wraps one zlib gzFile, kept as a void pointer so that the header needs no zlib.h. Open closes an
 * earlier stream before it starts a new one; while m_file is null, reading, writing and seeking
 * answer their failure values.
 */
#include "commora/GzipFile.h"

#include "commora/BaseString.h"
#include "commora/DbgOutput.h"

#include <zlib.h>

// Seek narrows its int64_t to z_off_t; with a 32-bit type, offsets of 2 GiB and more would be cut.
static_assert(sizeof(z_off_t) == 8, "gzip offsets must be 64-bit");

namespace {
gzFile File(void* handle) { return static_cast<gzFile>(handle); }
}  // namespace

CGzipFile::~CGzipFile() { Close(); }

int CGzipFile::Open(const char* path, const char* mode) {
  Close();
  if (!path || !*path || !mode || !*mode) {
    DbgOutputA(3, "CGzipFile::Open: no path or mode\r\n");
    return 0;
  }
  m_file = gzopen(path, mode);
  if (!m_file) {
    DbgOutputA(3, "CGzipFile::Open: cannot open %s (%s)\r\n", path, mode);
    return 0;
  }
  return 1;
}

int CGzipFile::OpenW(const wchar_t* path, const char* mode) {
  // Passing null on lets Open close the earlier file and log the failure.
  if (!path) return Open(nullptr, mode);
  return Open(WideToUtf8(path).c_str(), mode);
}

int CGzipFile::Close() {
  if (!m_file) return 1;
  int result = gzclose(File(m_file));
  // gzclose releases the stream even when it reports an error, so the pointer is cleared before
  // the result is looked at.
  m_file = nullptr;
  if (result != Z_OK) {
    DbgOutputA(3, "CGzipFile::Close: error %d\r\n", result);
    return 0;
  }
  return 1;
}

int CGzipFile::Write(const void* data, int length) {
  if (!m_file || !data || length <= 0) return 0;
  int written = gzwrite(File(m_file), data, static_cast<unsigned>(length));
  return written == length ? length : 0;
}

int CGzipFile::Read(void* buffer, int length) {
  if (!m_file || !buffer || length < 0) return -1;
  if (length == 0) return 0;
  return gzread(File(m_file), buffer, static_cast<unsigned>(length));
}

int CGzipFile::Flush() {
  if (!m_file) return 0;
  return gzflush(File(m_file), Z_SYNC_FLUSH) == Z_OK ? 1 : 0;
}

int64_t CGzipFile::Seek(int64_t offset, int whence) {
  if (!m_file) return -1;
  return gzseek(File(m_file), static_cast<z_off_t>(offset), whence);
}

int64_t CGzipFile::Tell() { return m_file ? gztell(File(m_file)) : -1; }

int64_t CGzipFile::GetCompressedOffset() { return m_file ? gzoffset(File(m_file)) : -1; }
