// gzip files of the base library, over zlib.
//
// A CGzipFile is one gzip stream on disk, opened for reading or writing.
// Modes are zlib's: "rb" reads, "wb" writes (truncating), "ab" appends a
// new gzip member, and a digit after the mode sets the compression level
// ("wb2": level 2). Offsets are 64-bit: positions count uncompressed bytes,
// the compressed offset counts bytes of the file itself.
//
// Not thread-safe: the owner serialises calls under its own lock. The
// destructor closes an open file.
#pragma once

#include <cstdint>

class CGzipFile {
public:
  CGzipFile() = default;
  ~CGzipFile();
  CGzipFile(const CGzipFile&) = delete;
  CGzipFile& operator=(const CGzipFile&) = delete;

  // Opens path (UTF-8) with a zlib mode; an open file is closed first.
  // Returns 1 when the file is open, 0 otherwise (logged at level 3).
  int Open(const char* path, const char* mode);
  int OpenW(const wchar_t* path, const char* mode);
  // Flushes and closes. Returns 1 when everything written reached the
  // file (also when nothing was open), 0 when the close reported an error.
  int Close();
  int IsOpen() const { return m_file != nullptr ? 1 : 0; }

  // Compresses all length bytes into the stream. Returns length, or 0 when
  // nothing could be written (closed, read mode, or a write error).
  int Write(const void* data, int length);
  // Reads up to length uncompressed bytes. Returns the count (0 at the end
  // of the data), or -1 on an error or a damaged stream.
  int Read(void* buffer, int length);
  // Flushes what is buffered to the file (compression restarts at a block
  // boundary). Returns 1 on success.
  int Flush();
  // Moves the uncompressed position (whence: SEEK_SET or SEEK_CUR; a
  // writer can only move forward). Returns the new position or -1.
  int64_t Seek(int64_t offset, int whence);
  // The uncompressed position, -1 when closed.
  int64_t Tell();
  // The position in the compressed file, -1 when closed.
  int64_t GetCompressedOffset();

private:
  void* m_file = nullptr;  // gzFile; owner-serialised
};
