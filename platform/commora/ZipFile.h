// A gzip file read or written as a plain byte stream (zlib; reading runs
// inflate itself so the bytes decoded in a call that meets damage are kept).
//
// Offsets and positions count uncompressed bytes and are 64-bit, so
// streams of 2 GiB and more work. Opened for reading, a file that is not in
// gzip format is read as it is (its bytes are the stream).
//
// Errors: Read answers -1 and Write 0 when the stream is broken (a
// truncated or corrupt file, a failed write); GetErrorText then says why.
// Every byte decoded before the damage is handed out first: a file cut
// short keeps giving its decodable bytes, and Eof answers nonzero only
// once a read gave nothing (or the data itself is corrupt).
//
// Not thread-safe: one thread uses an object at a time. Destroying it
// closes the file.
#pragma once

#include "commora/CommoraExport.h"

#include <cstdint>
#include <string>

class COMMORA_API CZipFile {
public:
  CZipFile();
  ~CZipFile();
  CZipFile(const CZipFile&) = delete;
  CZipFile& operator=(const CZipFile&) = delete;

  // Closes what is open, then opens path (UTF-8) with a zlib mode: "rb"
  // reads, "wb" writes a new file, "ab" appends a new gzip member; a digit
  // after the mode letters sets the compression level. 1 when open, else 0
  // (GetErrorText says why).
  int Open(const char* path, const char* mode);
  int OpenW(const wchar_t* path, const char* mode);
  // Flushes and closes. 1 when nothing was open or every byte reached the
  // file, 0 when the final write failed.
  int Close();
  int IsOpen() const { return m_file != nullptr || m_reader != nullptr; }

  // Reads up to length uncompressed bytes. Answers the count (0 at the end
  // of the stream or for length <= 0), or -1 when the stream is broken.
  int Read(void* data, int length);
  // Compresses length bytes into the file. Answers length, or 0 on failure.
  int Write(const void* data, int length);
  // Pushes what is buffered to the file (compression restarts at a block
  // boundary). 1 on success.
  int Flush();
  // Moves to offset uncompressed bytes counted from the start (origin 0) or
  // from the current position (origin 1). Reading, a forward move
  // decompresses up to the target and a backward one starts over; a target
  // past the end leaves the next Read at the end. Writing, only forward
  // moves (filled with zero bytes) work. Answers the new position or -1.
  int64_t Seek(int64_t offset, int origin);
  // The uncompressed position, -1 when nothing is open.
  int64_t Tell();
  // The position in the compressed file itself, -1 when nothing is open.
  int64_t GetCompressedOffset();
  // Nonzero when nothing is open, when a read met the end of the stream
  // or gave nothing, or when the compressed data is corrupt.
  int Eof();
  // Nonzero after a read, write or seek found the stream broken.
  int HasError();
  // Why the last operation failed ("" when nothing failed).
  const char* GetErrorText() const { return m_error.c_str(); }

private:
  struct Reader;
  void TakeError();

  void* m_file = nullptr;      // gzFile of a file opened for writing; owned
  Reader* m_reader = nullptr;  // a file opened for reading; owned
  int m_readEnded = 0;     // a read gave nothing since the open or the last seek
  std::string m_path;      // of the open file
  std::string m_error;
};
