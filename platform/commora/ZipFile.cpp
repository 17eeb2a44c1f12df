#ifndef _LARGEFILE64_SOURCE
#define _LARGEFILE64_SOURCE 1
#endif
#include "commora/ZipFile.h"

#include "commora/BaseString.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

static_assert(sizeof(z_off64_t) == 8, "gzip offsets must be 64-bit");
static_assert(sizeof(off_t) == 8, "file offsets must be 64-bit");

namespace {
// Large reads and writes go through a bigger buffer than zlib's default.
constexpr unsigned kGzBufferSize = 128 * 1024;

gzFile AsGz(void* file) { return static_cast<gzFile>(file); }
}  // namespace

// Reading side. gzread drops what inflate wrote into the caller's buffer in
// the call that meets corrupt data, so the decoding is done here.
struct CZipFile::Reader {
  int fd = -1;
  z_stream z{};
  bool inflateReady = false;
  bool formatKnown = false;  // gzip or plain decided from the first bytes
  bool plain = false;        // not gzip: the file's bytes are the stream
  bool inMember = false;     // inside a gzip member (its end not yet seen)
  bool inputEnded = false;   // the file gave its last byte
  bool streamEnded = false;  // nothing more will decode
  bool past = false;         // a read asked for more than the stream held
  int err = Z_OK;            // Z_BUF_ERROR: cut short; Z_DATA_ERROR; Z_ERRNO
  std::string errText;
  int64_t pos = 0;   // uncompressed bytes handed out
  int64_t skip = 0;  // bytes a forward seek still has to pass
  int64_t fileOffset = 0;
  std::vector<unsigned char> in = std::vector<unsigned char>(kGzBufferSize);

  ~Reader() {
    if (inflateReady) inflateEnd(&z);
    if (fd >= 0) ::close(fd);
  }

  void Fail(int code, const char* text) {
    err = code;
    errText = text && *text ? text : "stream error";
  }

  // Reads more of the file behind what is still unused; false on a read error.
  bool Fill() {
    if (inputEnded || z.avail_in == in.size()) return true;
    if (z.avail_in > 0 && z.next_in != in.data()) std::memmove(in.data(), z.next_in, z.avail_in);
    z.next_in = in.data();
    ssize_t n;
    do n = ::read(fd, in.data() + z.avail_in, in.size() - z.avail_in);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
      Fail(Z_ERRNO, std::strerror(errno));
      return false;
    }
    if (n == 0) inputEnded = true;
    z.avail_in += static_cast<uInt>(n);
    fileOffset += n;
    return true;
  }

  // At least count unused bytes unless the file ends first.
  bool Ensure(unsigned count) {
    while (z.avail_in < count && !inputEnded)
      if (!Fill()) return false;
    return true;
  }

  bool AtGzipMagic() const { return z.avail_in >= 2 && z.next_in[0] == 0x1F && z.next_in[1] == 0x8B; }

  // Decodes up to length bytes into out; fewer at the end or the damage.
  unsigned Produce(unsigned char* out, unsigned length) {
    unsigned got = 0;
    while (got < length && !streamEnded && err == Z_OK) {
      if (!formatKnown) {
        if (!Ensure(2)) break;
        formatKnown = true;
        plain = !AtGzipMagic();
        if (!plain) {
          if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
            Fail(Z_MEM_ERROR, "out of memory");
            break;
          }
          inflateReady = true;
          inMember = true;
        }
      }
      if (plain) {
        if (z.avail_in == 0 && !Fill()) break;
        if (z.avail_in == 0) {
          streamEnded = true;
          break;
        }
        unsigned n = std::min(z.avail_in, length - got);
        std::memcpy(out + got, z.next_in, n);
        z.next_in += n;
        z.avail_in -= n;
        got += n;
        continue;
      }
      if (!inMember) {
        // Another member follows, or the stream ends (what follows the last
        // member is not data, as zlib itself treats it).
        if (!Ensure(2)) break;
        if (!AtGzipMagic()) {
          streamEnded = true;
          break;
        }
        inflateReset(&z);
        inMember = true;
      }
      if (z.avail_in == 0 && !Fill()) break;
      z.next_out = out + got;
      z.avail_out = length - got;
      int rc = inflate(&z, Z_NO_FLUSH);
      got = length - z.avail_out;
      if (rc == Z_STREAM_END) {
        inMember = false;
      } else if (rc == Z_BUF_ERROR) {
        // No progress without more input.
        if (inputEnded && z.avail_in == 0) Fail(Z_BUF_ERROR, "unexpected end of file");
      } else if (rc != Z_OK) {
        Fail(rc == Z_MEM_ERROR ? Z_MEM_ERROR : Z_DATA_ERROR, z.msg ? z.msg : "compressed data error");
      }
    }
    return got;
  }

  // Passes the bytes a forward seek asked for; false when the stream ends
  // or breaks first.
  bool PassSkip() {
    unsigned char scratch[16384];
    while (skip > 0) {
      unsigned n = Produce(scratch, static_cast<unsigned>(std::min<int64_t>(skip, sizeof scratch)));
      pos += n;
      skip -= n;
      if (n == 0) return false;
    }
    return true;
  }

  bool Rewind() {
    if (::lseek(fd, 0, SEEK_SET) != 0) {
      Fail(Z_ERRNO, std::strerror(errno));
      return false;
    }
    if (inflateReady) inflateEnd(&z);
    z = z_stream{};
    inflateReady = formatKnown = plain = inMember = inputEnded = streamEnded = past = false;
    err = Z_OK;
    errText.clear();
    pos = skip = fileOffset = 0;
    return true;
  }
};

CZipFile::CZipFile() = default;

CZipFile::~CZipFile() { Close(); }

int CZipFile::Open(const char* path, const char* mode) {
  Close();
  m_error.clear();
  if (!path || !*path || !mode || !*mode) {
    m_error = "no path or mode";
    return 0;
  }
  m_readEnded = 0;
  m_path = path;
  if (std::strchr(mode, 'r')) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      m_error = std::strerror(errno);
      return 0;
    }
    m_reader = new Reader;
    m_reader->fd = fd;
    return 1;
  }
  errno = 0;
  gzFile file = gzopen64(path, mode);
  if (!file) {
    m_error = errno ? std::strerror(errno) : "cannot open";
    return 0;
  }
  gzbuffer(file, kGzBufferSize);
  m_file = file;
  return 1;
}

int CZipFile::OpenW(const wchar_t* path, const char* mode) {
  if (!path) return Open(nullptr, mode);
  return Open(WideToUtf8(path).c_str(), mode);
}

int CZipFile::Close() {
  delete m_reader;
  m_reader = nullptr;
  if (!m_file) return 1;
  int result = gzclose(AsGz(m_file));
  m_file = nullptr;
  if (result != Z_OK) {
    m_error = result == Z_ERRNO ? std::strerror(errno) : "close failed";
    return 0;
  }
  return 1;
}

void CZipFile::TakeError() {
  if (m_reader) {
    if (m_reader->err != Z_OK) m_error = m_reader->errText;
    return;
  }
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
  if (!m_reader) return -1;  // nothing open, or open for writing
  if (!data || length <= 0) return 0;
  Reader& r = *m_reader;
  int count = 0;
  if (r.PassSkip()) {
    count = static_cast<int>(r.Produce(static_cast<unsigned char*>(data), static_cast<unsigned>(length)));
    r.pos += count;
    if (count < length && r.err == Z_OK) r.past = true;
  }
  if (count == 0) m_readEnded = 1;
  if (r.err != Z_OK) {
    // The bytes decoded before the damage go out first; the next read fails.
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

int64_t CZipFile::GetCompressedOffset() {
  if (m_reader) return m_reader->fileOffset - m_reader->z.avail_in;
  return m_file ? static_cast<int64_t>(gzoffset64(AsGz(m_file))) : -1;
}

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
  m_readEnded = 0;
  if (m_reader) {
    Reader& r = *m_reader;
    if (r.err != Z_OK && r.err != Z_BUF_ERROR) {
      TakeError();
      return -1;
    }
    int64_t target = origin == 1 ? r.pos + r.skip + offset : offset;
    if (target < 0) {
      m_error = "seek failed";
      return -1;
    }
    if (target < r.pos && !r.Rewind()) {
      TakeError();
      return -1;
    }
    // Forward moves decode lazily, on the next read.
    r.skip = target - r.pos;
    r.past = false;
    return target;
  }
  if (!m_file) return -1;
  int whence = origin == 1 ? SEEK_CUR : SEEK_SET;
  z_off64_t position = gzseek64(AsGz(m_file), static_cast<z_off64_t>(offset), whence);
  if (position < 0) {
    TakeError();
    if (m_error.empty()) m_error = "seek failed";
    return -1;
  }
  return static_cast<int64_t>(position);
}

int64_t CZipFile::Tell() {
  if (m_reader) return m_reader->pos + m_reader->skip;
  if (!m_file) return -1;
  return static_cast<int64_t>(gztell64(AsGz(m_file)));
}

int CZipFile::Eof() {
  if (m_reader) {
    const Reader& r = *m_reader;
    // A stream cut short still holds decoded bytes: the end comes when a
    // read gives nothing.
    return m_readEnded || r.past || (r.err != Z_OK && r.err != Z_BUF_ERROR) ? 1 : 0;
  }
  return m_file ? 0 : 1;
}

int CZipFile::HasError() {
  if (m_reader) return m_reader->err != Z_OK ? 1 : 0;
  if (!m_file) return 0;
  int code = Z_OK;
  gzerror(AsGz(m_file), &code);
  return code != Z_OK ? 1 : 0;
}
