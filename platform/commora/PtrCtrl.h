// Containers of raw pointer-sized items.
//
// A container stores items (void*, or any 64-bit value stored in the slot)
// in order and never frees them: the owner of the items frees them.
// CPtrListCtrl and CPtrArrayCtrl behave alike; the two names say how a
// caller means to use them (mostly appends and removals, or mostly indexed
// reads). Not thread safe: owners guard a container with their own lock.
#pragma once

#include "commora/CommoraExport.h"

#include <cstdint>
#include <string>
#include <vector>

// Compares a stored item with a key: 0 when they match; for sorting,
// negative when a goes before b and positive when after.
using PtrCompareFunc = int (*)(const void* a, const void* b);

inline void* PtrFromU64(uint64_t value) { return reinterpret_cast<void*>(static_cast<uintptr_t>(value)); }
inline uint64_t U64FromPtr(const void* item) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(item)); }

class COMMORA_API CPtrCtrl {
public:
  explicit CPtrCtrl(const char* name = nullptr) : m_name(name ? name : "") {}
  CPtrCtrl(const CPtrCtrl& other) = default;
  CPtrCtrl& operator=(const CPtrCtrl& other) = default;
  virtual ~CPtrCtrl();  // leaves the items alone

  // Replaces the item at index; 0 when the index is outside the container.
  int Set(int index, void* item);
  // Inserts item before index (0 = head); -1 or an index past the end
  // appends. Returns the index where the item now stands.
  int AddData(void* item, int index = -1);
  int AddU64(uint64_t value, int index = -1) { return AddData(PtrFromU64(value), index); }
  // Appends every item of other; returns how many were added.
  int AddPtrCtrl(const CPtrCtrl* other);
  // Makes this container an item-for-item copy of other; returns the count.
  int CopyPtrCtrl(const CPtrCtrl* other);

  int IsDataAvailable(int index) const { return index >= 0 && index < GetCount() ? 1 : 0; }
  // The item at index, null outside the container.
  void* GetAt(int index) const;
  uint64_t GetU64(int index) const { return U64FromPtr(GetAt(index)); }
  void* GetHead() const { return GetAt(0); }
  void* GetTail() const { return GetAt(GetCount() - 1); }

  // Index of the first item matching key (no comparator: the same pointer
  // value), negative when there is none. FindNext continues the last search.
  int FindFirst(const void* key, PtrCompareFunc compare = nullptr);
  int FindNext();
  // Appends every matching item to out (when given); returns the number found.
  int FindAll(const void* key, PtrCompareFunc compare, CPtrCtrl* out) const;

  // Removes count items from index on; returns the first removed item
  // (null when nothing was removed).
  void* DeleteAt(int index, int count = 1);
  void* DeleteHead() { return DeleteAt(0, 1); }
  void* DeleteTail() { return DeleteAt(GetCount() - 1, 1); }
  // Empties the container; the room it had stays (see Reserve).
  void DeleteAll() { m_items.clear(); }
  // Makes room for count items in all, so that adding up to that many
  // takes no memory from the heap, also after DeleteAll; never drops room
  // or items. A copy gets only the room its items need.
  void Reserve(int count);

  // Moves count items starting at from so that they start at index to
  // (counted in the container without them). Returns 1 on success.
  int MoveData(int from, int count, int to);
  // 1 when both hold the same items in the same order.
  int Compare(const CPtrCtrl* other) const;
  // Sorts items from..to (inclusive; -1, -1 sorts all) with compare.
  void QuickSort(int from, int to, PtrCompareFunc compare);

  int GetCount() const { return static_cast<int>(m_items.size()); }
  int IsEmpty() const { return m_items.empty() ? 1 : 0; }
  const char* GetPtrCtrlName() const { return m_name.c_str(); }
  void SetPtrCtrlName(const char* name) { m_name = name ? name : ""; }
  // Logs the container's name, count and items at the given level.
  void Dump(int level) const;

private:
  std::string m_name;
  std::vector<void*> m_items;
  const void* m_findKey = nullptr;
  PtrCompareFunc m_findCompare = nullptr;
  int m_findIndex = -1;
};

class COMMORA_API CPtrListCtrl : public CPtrCtrl {
public:
  explicit CPtrListCtrl(const char* name = nullptr) : CPtrCtrl(name) {}
  ~CPtrListCtrl() override;
};

class COMMORA_API CPtrArrayCtrl : public CPtrCtrl {
public:
  explicit CPtrArrayCtrl(const char* name = nullptr) : CPtrCtrl(name) {}
  ~CPtrArrayCtrl() override;
};
