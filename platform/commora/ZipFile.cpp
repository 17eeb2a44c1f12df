#ifndef _LARGEFILE64_SOURCE
#define _LARGEFILE64_SOURCE 1
#endif
#include "commora/ZipFile.h"

#include "commora/BaseString.h"

#include <cerrno>
#include <cstring>
#include <zlib.h>

static_assert(sizeof(z_off64_t) == 8, "gzip offsets must be 64-bit");

namespace {
// Large reads and writes go through a bigger buffer than zlib's default.
constexpr unsigned kGzBufferSize = 128 * 1024;

gzFile AsGz(void* file) { return static_cast<gzFile>(file); }
}  // namespace

CZipFile::CZipFile() = default;

CZipFile::~CZipFile() { Close(); }

int CZipFile::Open(const char* path, const char* mode) {
  Close();
  m_error.clear();
  if (!path || !*path || !mode || !*mode) {
    m_error = "no path or mode";
    return 0;
  }
  errno = 0;
  gzFile file = gzopen64(path, mode);
  if (!file) {
    m_error = errno ? std::strerror(errno) : "cannot open";
    return 0;
  }
  gzbuffer(file, kGzBufferSize);
  m_file = file;
  m_readEnded = 0;
  m_path = path;
  return 1;
}

int CZipFile::OpenW(const wchar_t* path, const char* mode) {
  if (!path) return Open(nullptr, mode);
  return Open(WideToUtf8(path).c_str(), mode);
}

int CZipFile::Close() {
  if (!m_file) return 1;
  int result = gzclose(AsGz(m_file));
  m_file = nullptr;
  if (result != Z_OK && result != Z_BUF_ERROR) {
    // Z_BUF_ERROR only says the last read ended inside an incomplete stream,
    // which the reader was already told; a write-side failure is real.
    m_error = result == Z_ERRNO ? std::strerror(errno) : "close failed";
    return 0;
  }
  return 1;
}

void CZipFile::TakeError() {
  int code = Z_OK;
  const char* text = gzerror(AsGz(m_file), &code);
  if (code == Z_ERRNO)
    m_error = std::strerror(errno);
  else if (code != Z_OK)
    m_error = (text && *text) ? text : "stream error";
  // zlib puts the path before its message; the caller names the file itself.
  const std::string prefix = m_path + ": ";
  if (m_error.compare(0, prefix.size(), prefix) == 0) m_error.erase(0, prefix.size());
}

int CZipFile::Read(void* data, int length) {
  if (!m_file || !data || length <= 0) return m_file ? 0 : -1;
  z_off64_t before = gztell64(AsGz(m_file));
  int count = gzread(AsGz(m_file), data, static_cast<unsigned>(length));
  if (count < 0) {
    // zlib drops the count of the bytes it copied before the damage; the
    // position still tells it, and those bytes are data.
    z_off64_t after = gztell64(AsGz(m_file));
    if (before >= 0 && after > before && after - before <= length) count = static_cast<int>(after - before);
  }
  if (count <= 0) m_readEnded = 1;
  if (count < 0 || HasError()) {
    TakeError();
    return count > 0 ? count : -1;
  }
  return count;
}

int CZipFile::Flush() {
  if (!m_file) return 0;
  if (gzflush(AsGz(m_file), Z_SYNC_FLUSH) != Z_OK) {
    TakeError();
    return 0;
  }
  return 1;
}

int64_t CZipFile::GetCompressedOffset() { return m_file ? static_cast<int64_t>(gzoffset(AsGz(m_file))) : -1; }

int CZipFile::Write(const void* data, int length) {
  if (!m_file || !data || length <= 0) return 0;
  int count = gzwrite(AsGz(m_file), data, static_cast<unsigned>(length));
  if (count != length) {
    TakeError();
    return 0;
  }
  return count;
}

int64_t CZipFile::Seek(int64_t offset, int origin) {
  if (!m_file) return -1;
  int whence = origin == 1 ? SEEK_CUR : SEEK_SET;
  m_readEnded = 0;
  z_off64_t position = gzseek64(AsGz(m_file), static_cast<z_off64_t>(offset), whence);
  if (position < 0) {
    TakeError();
    if (m_error.empty()) m_error = "seek failed";
    return -1;
  }
  return static_cast<int64_t>(position);
}

int64_t CZipFile::Tell() {
  if (!m_file) return -1;
  return static_cast<int64_t>(gztell64(AsGz(m_file)));
}

int CZipFile::Eof() {
  if (!m_file) return 1;
  if (m_readEnded || gzeof(AsGz(m_file))) return 1;
  // A stream cut short (Z_BUF_ERROR) still holds decoded bytes: the end
  // comes when a read gives nothing.
  int code = Z_OK;
  gzerror(AsGz(m_file), &code);
  return code != Z_OK && code != Z_BUF_ERROR ? 1 : 0;
}

int CZipFile::HasError() {
  if (!m_file) return 0;
  int code = Z_OK;
  gzerror(AsGz(m_file), &code);
  return code != Z_OK ? 1 : 0;
}
