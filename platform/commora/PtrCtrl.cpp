/*
 * Keeps raw pointers in one ordered vector and puts range checks in front of the indexed
 * operations, so a bad index yields 0, null or an append. Searching is stateful: FindFirst stores
 * key, comparator and position in the object, and FindNext resumes from them. The key is held as a
 * pointer, so with a comparator it must stay valid until the last FindNext. Edits between the two
 * calls shift the items but not the stored position.
 */
#include "commora/PtrCtrl.h"

#include "commora/DbgOutput.h"

#include <algorithm>

// Out of line, so the virtual tables live in the base library only.
CPtrCtrl::~CPtrCtrl() = default;
CPtrListCtrl::~CPtrListCtrl() = default;
CPtrArrayCtrl::~CPtrArrayCtrl() = default;

int CPtrCtrl::Set(int index, void* item) {
  if (!IsDataAvailable(index)) return 0;
  m_items[static_cast<size_t>(index)] = item;
  return 1;
}

int CPtrCtrl::AddData(void* item, int index) {
  if (index < 0 || index >= GetCount()) {
    m_items.push_back(item);
    return GetCount() - 1;
  }
  m_items.insert(m_items.begin() + index, item);
  return index;
}

int CPtrCtrl::AddPtrCtrl(const CPtrCtrl* other) {
  if (!other || other == this) {
    if (other == this) {
      // Inserting a vector's own range into itself is not allowed, since growth would invalidate
      // the source iterators; hence the copy.
      std::vector<void*> copy = m_items;
      m_items.insert(m_items.end(), copy.begin(), copy.end());
      return static_cast<int>(copy.size());
    }
    return 0;
  }
  m_items.insert(m_items.end(), other->m_items.begin(), other->m_items.end());
  return other->GetCount();
}

int CPtrCtrl::CopyPtrCtrl(const CPtrCtrl* other) {
  if (other == this) return GetCount();
  if (!other) {
    m_items.clear();
    return 0;
  }
  m_items = other->m_items;
  return GetCount();
}

void CPtrCtrl::Reserve(int count) {
  if (count > 0) m_items.reserve(static_cast<size_t>(count));
}

void* CPtrCtrl::GetAt(int index) const {
  return IsDataAvailable(index) ? m_items[static_cast<size_t>(index)] : nullptr;
}

int CPtrCtrl::FindFirst(const void* key, PtrCompareFunc compare) {
  m_findKey = key;
  m_findCompare = compare;
  // FindNext starts one past this position, so -1 makes it begin at index 0.
  m_findIndex = -1;
  return FindNext();
}

int CPtrCtrl::FindNext() {
  for (int i = m_findIndex + 1; i < GetCount(); ++i) {
    void* item = m_items[static_cast<size_t>(i)];
    bool match = m_findCompare ? m_findCompare(item, m_findKey) == 0 : item == m_findKey;
    if (match) {
      m_findIndex = i;
      return i;
    }
  }
  // Parks the position at the count, so another FindNext on an unchanged container returns -1
  // again instead of starting over.
  m_findIndex = GetCount();
  return -1;
}

int CPtrCtrl::FindAll(const void* key, PtrCompareFunc compare, CPtrCtrl* out) const {
  int found = 0;
  for (void* item : m_items) {
    bool match = compare ? compare(item, key) == 0 : item == key;
    if (!match) continue;
    ++found;
    // Appending to this container would invalidate the iterators of the running loop, so matches
    // are then just counted.
    if (out && out != this) out->AddData(item);
  }
  return found;
}

void* CPtrCtrl::DeleteAt(int index, int count) {
  if (!IsDataAvailable(index) || count <= 0) return nullptr;
  void* first = m_items[static_cast<size_t>(index)];
  // A count past the end is cut: with 5 items, DeleteAt(3, 10) removes items 3 and 4.
  int end = std::min(GetCount(), index + count);
  m_items.erase(m_items.begin() + index, m_items.begin() + end);
  return first;
}

int CPtrCtrl::MoveData(int from, int count, int to) {
  if (!IsDataAvailable(from) || count <= 0) return 0;
  int end = std::min(GetCount(), from + count);
  std::vector<void*> moved(m_items.begin() + from, m_items.begin() + end);
  m_items.erase(m_items.begin() + from, m_items.begin() + end);
  // The target index is checked after the removal, against the shortened container. Moving 2 items
  // from 1 to 2 in A B C D E first leaves A D E, then gives A D B C E. A target out of range
  // appends.
  if (to < 0 || to > GetCount()) to = GetCount();
  m_items.insert(m_items.begin() + to, moved.begin(), moved.end());
  return 1;
}

int CPtrCtrl::Compare(const CPtrCtrl* other) const {
  if (!other) return 0;
  return m_items == other->m_items ? 1 : 0;
}

void CPtrCtrl::QuickSort(int from, int to, PtrCompareFunc compare) {
  if (!compare || m_items.empty()) return;
  if (from < 0) from = 0;
  // Makes -1 mean the last item and pulls an end past the container back to it.
  if (to < 0 || to >= GetCount()) to = GetCount() - 1;
  if (from >= to) return;
  auto less = [compare](const void* a, const void* b) { return compare(a, b) < 0; };
  // Short ranges (a frame's areas, a few tracks) sort in place: stable_sort
  // takes a buffer from the heap on every call.
  constexpr int kInPlaceLimit = 32;
  if (to - from + 1 > kInPlaceLimit) {
    std::stable_sort(m_items.begin() + from, m_items.begin() + to + 1, less);
    return;
  }
  for (int i = from + 1; i <= to; ++i) {
    void* item = m_items[static_cast<size_t>(i)];
    int j = i;
    // Only strictly smaller items move ahead: equal items keep their order.
    for (; j > from && less(item, m_items[static_cast<size_t>(j - 1)]); --j)
      m_items[static_cast<size_t>(j)] = m_items[static_cast<size_t>(j - 1)];
    // The loop has shifted the larger items up by one, so slot j is free for the item.
    m_items[static_cast<size_t>(j)] = item;
  }
}

void CPtrCtrl::Dump(int level) const {
  DbgOutputA(level, "%s: count=%d\r\n", m_name.empty() ? "CPtrCtrl" : m_name.c_str(), GetCount());
  for (int i = 0; i < GetCount(); ++i)
    DbgOutputA(level, "  [%d] 0x%016llX\r\n", i, static_cast<unsigned long long>(U64FromPtr(m_items[static_cast<size_t>(i)])));
}
