/*
 * Manages one heap block and keeps the used length between 0 and the capacity. SetBuffer and
 * AppendBuffer grow it through Reserve, which calls SetBufferSize. Growth may move the block, so
 * pointers from GetBuffer must be fetched again afterwards.
 */
#include "commora/BaseBuffer.h"

#include <cstdlib>
#include <cstring>
#include <limits>

CBaseBuffer::CBaseBuffer(const CBaseBuffer& other) { SetBuffer(other.m_data, other.m_used); }

CBaseBuffer& CBaseBuffer::operator=(const CBaseBuffer& other) {
  if (this != &other) SetBuffer(other.m_data, other.m_used);
  return *this;
}

CBaseBuffer::~CBaseBuffer() { Delete(); }

int CBaseBuffer::SetBufferSize(int capacity) {
  if (capacity < 0) return 0;
  if (capacity == m_capacity) return 1;
  if (capacity == 0) {
    Delete();
    return 1;
  }
  auto* data = static_cast<unsigned char*>(std::realloc(m_data, static_cast<size_t>(capacity)));
  // A failed realloc leaves the old block valid, so the members change only after this test.
  if (!data) return 0;
  m_data = data;
  m_capacity = capacity;
  if (m_used > capacity) m_used = capacity;
  return 1;
}

int CBaseBuffer::Reserve(int capacity) {
  if (capacity <= m_capacity) return 1;
  // Doubling keeps repeated appends cheap: from 100, a need of 101 gives 200 and a need of 500
  // gives 500.
  int grown = m_capacity > std::numeric_limits<int>::max() / 2 ? std::numeric_limits<int>::max() : m_capacity * 2;
  return SetBufferSize(grown > capacity ? grown : capacity);
}

void CBaseBuffer::SetAvailSize(int used) {
  if (used < 0) used = 0;
  if (used > m_capacity) used = m_capacity;
  m_used = used;
}

int CBaseBuffer::SetBuffer(const void* data, int n) {
  if (n < 0 || (n > 0 && !data)) return 0;
  if (!Reserve(n)) return 0;
  if (n > 0) std::memmove(m_data, data, static_cast<size_t>(n));
  m_used = n;
  return 1;
}

int CBaseBuffer::AppendBuffer(const void* data, int n) {
  if (n < 0 || (n > 0 && !data)) return 0;
  // Subtracts, because the sum could overflow.
  if (n > std::numeric_limits<int>::max() - m_used) return 0;
  if (!Reserve(m_used + n)) return 0;
  if (n > 0) std::memmove(m_data + m_used, data, static_cast<size_t>(n));
  m_used += n;
  return 1;
}

void CBaseBuffer::Delete() {
  std::free(m_data);
  m_data = nullptr;
  m_capacity = 0;
  m_used = 0;
}
