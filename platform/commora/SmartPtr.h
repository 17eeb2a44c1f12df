// Reference-counted holders.
//
// A share is the held storage plus one count; every holder that refers to
// the share holds one count. Copies join the share (no element is copied);
// the holder that releases the last count deletes the storage:
// CSmartArray<T> with delete[], CSmartPtr<T> with delete (through T's
// virtual destructor where T has one). The count is atomic, so holders of
// one share may be copied and destroyed on different threads; the held
// data itself is not guarded.
#pragma once

#include <atomic>
#include <utility>

namespace commora_detail {

template <typename T, bool IsArray>
class CSharedHolder {
public:
  explicit CSharedHolder(T* p = nullptr) : m_count(new std::atomic<int>(1)), m_ptr(p) {}
  CSharedHolder(const CSharedHolder& other) : m_count(other.m_count), m_ptr(other.m_ptr) {
    m_count->fetch_add(1, std::memory_order_relaxed);
  }
  CSharedHolder& operator=(const CSharedHolder& other) {
    if (this != &other && m_count != other.m_count) {
      Release();
      m_count = other.m_count;
      m_ptr = other.m_ptr;
      m_count->fetch_add(1, std::memory_order_relaxed);
    }
    return *this;
  }
  ~CSharedHolder() { Release(); }

  // Number of holders of this share (for diagnostics and tests).
  int GetRefCount() const { return m_count->load(std::memory_order_acquire); }
  bool IsNull() const { return m_ptr == nullptr; }

protected:
  void Release() {
    if (m_count->fetch_sub(1, std::memory_order_acq_rel) == 1) {
      if constexpr (IsArray)
        delete[] m_ptr;
      else
        delete m_ptr;
      delete m_count;
    }
    m_count = nullptr;
    m_ptr = nullptr;
  }

  std::atomic<int>* m_count;
  T* m_ptr;
};

}  // namespace commora_detail

template <typename T>
class CSmartArray : public commora_detail::CSharedHolder<T, true> {
public:
  explicit CSmartArray(T* array = nullptr) : commora_detail::CSharedHolder<T, true>(array) {}
  T* GetArray() const { return this->m_ptr; }
};

template <typename T>
class CSmartPtr : public commora_detail::CSharedHolder<T, false> {
public:
  explicit CSmartPtr(T* object = nullptr) : commora_detail::CSharedHolder<T, false>(object) {}
  T* GetPtr() const { return this->m_ptr; }
  T* operator->() const { return this->m_ptr; }
  T& operator*() const { return *this->m_ptr; }
};
