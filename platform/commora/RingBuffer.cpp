/*
 * Stores bytes in a fixed array whose waiting part starts at m_readPos and runs for m_size bytes,
 * wrapping at the end. The write position is derived from these two, and keeping the size tells a
 * full ring from an empty one. Each operation holds m_lock throughout, copies included.
 */
#include "commora/RingBuffer.h"

#include <algorithm>
#include <cstring>

// The capacity is at least 1, because the positions are taken modulo it.
CRingBuffer::CRingBuffer(int capacity) : m_capacity(capacity > 0 ? capacity : 1) {
  m_data.resize(static_cast<size_t>(m_capacity));
}

int CRingBuffer::Write(const void* data, int length) {
  if (!data || length <= 0) return 0;
  std::lock_guard<std::mutex> guard(m_lock);
  int room = m_capacity - m_size;
  int n = std::min(room, length);
  if (n < length) m_dropped += static_cast<uint64_t>(length - n);
  const auto* src = static_cast<const unsigned char*>(data);
  int writePos = (m_readPos + m_size) % m_capacity;
  // With capacity 8, read position 4 and 2 bytes waiting, writing 6 starts at 6: 2 bytes go to the
  // end and 4 to the start.
  int first = std::min(n, m_capacity - writePos);
  if (first > 0) memcpy(m_data.data() + writePos, src, static_cast<size_t>(first));
  if (n > first) memcpy(m_data.data(), src + first, static_cast<size_t>(n - first));
  m_size += n;
  return n;
}

int CRingBuffer::Read(void* buffer, int length) {
  if (!buffer || length <= 0) return 0;
  std::lock_guard<std::mutex> guard(m_lock);
  int n = std::min(m_size, length);
  auto* dst = static_cast<unsigned char*>(buffer);
  int first = std::min(n, m_capacity - m_readPos);
  if (first > 0) memcpy(dst, m_data.data() + m_readPos, static_cast<size_t>(first));
  if (n > first) memcpy(dst + first, m_data.data(), static_cast<size_t>(n - first));
  m_readPos = (m_readPos + n) % m_capacity;
  m_size -= n;
  return n;
}

int CRingBuffer::GetDataSize() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_size;
}

uint64_t CRingBuffer::GetDroppedBytes() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_dropped;
}

void CRingBuffer::Reset() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_readPos = 0;
  m_size = 0;
  m_dropped = 0;
}
