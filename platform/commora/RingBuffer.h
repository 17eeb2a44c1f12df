// A byte ring of fixed capacity between one producer and one consumer.
//
// Write copies what fits and drops the rest (the count of dropped bytes is
// kept, so a caller can tell that the stream lost bytes); Read takes the
// oldest bytes first. Every operation may be called from any thread: one
// thread may write while another reads.
#pragma once

#include "commora/CommoraExport.h"

#include <cstdint>
#include <mutex>
#include <vector>

class COMMORA_API CRingBuffer {
public:
  explicit CRingBuffer(int capacity = 0x1000000);
  CRingBuffer(const CRingBuffer&) = delete;
  CRingBuffer& operator=(const CRingBuffer&) = delete;

  // Copies up to length bytes in; answers the count stored (less than
  // length when the ring was full: the rest is dropped and counted).
  int Write(const void* data, int length);
  // Moves up to length of the oldest bytes out; answers the count.
  int Read(void* buffer, int length);
  // Bytes waiting to be read.
  int GetDataSize();
  int GetCapacity() const { return m_capacity; }
  // Bytes dropped because the ring was full, since construction or Reset.
  uint64_t GetDroppedBytes();
  // Empties the ring and clears the dropped count.
  void Reset();

private:
  std::mutex m_lock;                 // guards everything below
  std::vector<unsigned char> m_data; // m_capacity bytes
  int m_capacity;
  int m_readPos = 0;
  int m_size = 0;
  uint64_t m_dropped = 0;
};
