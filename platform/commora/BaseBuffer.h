// A growable byte buffer with a capacity and a used length.
#pragma once

#include "commora/CommoraExport.h"

#include <cstdint>

class COMMORA_API CBaseBuffer {
public:
  CBaseBuffer() = default;
  explicit CBaseBuffer(int capacity) { SetBufferSize(capacity); }
  CBaseBuffer(const CBaseBuffer& other);
  CBaseBuffer& operator=(const CBaseBuffer& other);
  virtual ~CBaseBuffer();

  // Sets the capacity; the used bytes that fit are kept. Returns 1, or 0
  // for a negative size or when memory is short (the buffer is unchanged).
  int SetBufferSize(int capacity);
  unsigned char* GetBuffer() const { return m_data; }
  int GetBufferSize() const { return m_capacity; }
  int GetAvailSize() const { return m_used; }
  // Sets the used length, clamped to 0..capacity.
  void SetAvailSize(int used);
  // Replaces the content by n bytes (growing the capacity). Returns 1 or 0.
  int SetBuffer(const void* data, int n);
  // Appends n bytes (growing the capacity). Returns 1 or 0.
  // For SetBuffer and AppendBuffer, data must not point into this buffer.
  int AppendBuffer(const void* data, int n);
  // Frees the storage; capacity and length become 0.
  void Delete();

private:
  int Reserve(int capacity);

  unsigned char* m_data = nullptr;
  int m_capacity = 0;
  int m_used = 0;
};
