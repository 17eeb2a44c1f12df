// Zeroed memory for buffers the size of a window (frames, masks): mapped on
// huge-page boundaries and offered to the kernel for huge pages, as such a
// buffer is touched whole right after it is made and each small page would
// cost a fault of its own. Small requests come from the heap, also zeroed.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace commora_large {

constexpr size_t kHugePage = size_t{2} << 20;
// Below this a buffer is not worth a mapping of its own.
constexpr size_t kMapFrom = size_t{1} << 20;

inline size_t PageRounded(size_t bytes) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

}  // namespace commora_large

// Zeroed bytes, or null when there is no memory; free with FreeLargeZeroed
// and the same size.
inline void* AllocateLargeZeroed(size_t bytes) {
  using namespace commora_large;
  if (bytes < kMapFrom) return std::calloc(1, bytes ? bytes : 1);
  const size_t length = PageRounded(bytes);
  // Map a huge page more and trim both ends, so the buffer starts on a
  // huge-page boundary.
  void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  const size_t tail = (start + length + kHugePage) - (aligned + length);
  if (tail) munmap(reinterpret_cast<void*>(aligned + length), tail);
  void* buffer = reinterpret_cast<void*>(aligned);
  madvise(buffer, length, MADV_HUGEPAGE);  // advice only: small pages still work
  return buffer;
}

inline void FreeLargeZeroed(void* buffer, size_t bytes) {
  using namespace commora_large;
  if (!buffer) return;
  if (bytes < kMapFrom) std::free(buffer);
  else munmap(buffer, PageRounded(bytes));
}

template <class T>
struct CLargeBufferAllocator {
  using value_type = T;

  CLargeBufferAllocator() = default;
  template <class U>
  CLargeBufferAllocator(const CLargeBufferAllocator<U>&) {}

  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    void* p = AllocateLargeZeroed(n * sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) { FreeLargeZeroed(p, n * sizeof(T)); }

  template <class U>
  bool operator==(const CLargeBufferAllocator<U>&) const {
    return true;
  }
};

template <class T>
using CLargeBuffer = std::vector<T, CLargeBufferAllocator<T>>;
