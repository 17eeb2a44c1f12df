// Queue items of the push pipeline and lists of them.
//
// An item record belongs to exactly one holder (a queue, a frame list, a
// local batch). Its payload is shared: every record that refers to the
// same bytes holds one count of one CSmartPtr<CBaseBuffer>, and the last
// record released frees the buffer. Payload bytes are never copied between
// filters; a producer copies its bytes once into a new payload.
//
// Nothing here locks: a list is guarded by whoever owns it (a filter's
// queue lock, or a single thread for a local list). The payload count is
// atomic, so records sharing one payload may be released on different
// threads.
#pragma once

#include "commora/BaseBuffer.h"
#include "commora/PtrCtrl.h"
#include "commora/SmartPtr.h"

#include <cstdint>

struct tagDATA_FOLLOW_BUFFER {
  uint64_t time = 0;    // MS_GetTime tick (zero-extended) when this record was made
  uint64_t id = 0;      // source block number or frame number
  int row = 0;          // 0 for source stream data; else payload type or frame row
  int channel = -1;     // -1 for a whole source block; else sub-type or frame channel
  CSmartPtr<CBaseBuffer> payload;  // shared bytes; the used length is the size
};

// A new record with a new payload holding a copy of n bytes (n <= 0 or a
// null data pointer gives an empty payload). time is now. The caller owns
// the record and frees it with DataFollowBuffer_Release.
tagDATA_FOLLOW_BUFFER* DataFollowBuffer_Create(uint64_t id, int row, int channel, const void* data, int n);
// A new record holding a share of payload (count + 1; a null payload
// gives an empty one). time is now. Freed with DataFollowBuffer_Release.
tagDATA_FOLLOW_BUFFER* DataFollowBuffer_Wrap(uint64_t id, int row, int channel, const CSmartPtr<CBaseBuffer>& payload);
// A new record sharing item's payload (count + 1) with every field copied.
// Null for a null item.
tagDATA_FOLLOW_BUFFER* DataFollowBuffer_Share(const tagDATA_FOLLOW_BUFFER* item);
// Frees the record and its count of the payload; null is ignored.
void DataFollowBuffer_Release(tagDATA_FOLLOW_BUFFER* item);
// Payload size in bytes (0 for a null item or payload).
int DataFollowBuffer_GetSize(const tagDATA_FOLLOW_BUFFER* item);
// Payload bytes (null for a null item or payload).
const unsigned char* DataFollowBuffer_GetData(const tagDATA_FOLLOW_BUFFER* item);

// An ordered list of item records that owns them, with the byte total of
// their payloads. It is one frame of a data filter or one queue.
class CDataFollowBufferList {
public:
  CDataFollowBufferList() = default;
  CDataFollowBufferList(const CDataFollowBufferList&) = delete;
  CDataFollowBufferList& operator=(const CDataFollowBufferList&) = delete;
  virtual ~CDataFollowBufferList();  // releases every item

  // Releases every item (null entries skipped) and sets the total to 0.
  void Clear();
  // Appends a record the list now owns; a null item is ignored.
  void AddTail(tagDATA_FOLLOW_BUFFER* item);
  // Removes the head and hands it to the caller; null when empty.
  tagDATA_FOLLOW_BUFFER* RemoveHead();
  // Moves every item of other to the end of this list (totals move too);
  // other is left empty.
  void TakeAll(CDataFollowBufferList& other);

  int GetCount() const { return m_items.GetCount(); }
  bool IsEmpty() const { return m_items.GetCount() == 0; }
  tagDATA_FOLLOW_BUFFER* GetAt(int index) const { return static_cast<tagDATA_FOLLOW_BUFFER*>(m_items.GetAt(index)); }
  tagDATA_FOLLOW_BUFFER* GetHead() const { return GetAt(0); }
  tagDATA_FOLLOW_BUFFER* GetTail() const { return GetAt(GetCount() - 1); }
  uint64_t GetTotalSize() const { return m_total; }
  // Signed 32-bit difference of the tail's and the head's time (0 when
  // fewer than two items).
  int GetTimeSpan() const;

private:
  CPtrListCtrl m_items;  // tagDATA_FOLLOW_BUFFER*, owned; guarded by the list's owner
  uint64_t m_total = 0;  // sum of payload sizes; guarded by the list's owner
};
