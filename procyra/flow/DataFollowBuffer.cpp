/*
 * Makes, shares and frees the item records of the push pipeline and keeps lists of them with a
 * running byte total. Records enter a list through AddTail or TakeAll and leave it through
 * RemoveHead, which hands ownership back, or through Clear, which frees them. The total is
 * adjusted on each of these moves and never recounted.
 */
#include "procyra/flow/DataFollowBuffer.h"

#include "commora/BaseTime.h"

tagDATA_FOLLOW_BUFFER* DataFollowBuffer_Create(uint64_t id, int row, int channel, const void* data, int n) {
  auto* item = new tagDATA_FOLLOW_BUFFER;
  item->time = MS_GetTime();
  item->id = id;
  item->row = row;
  item->channel = channel;
  item->payload = CSmartPtr<CBaseBuffer>(new CBaseBuffer);
  if (data && n > 0) item->payload->SetBuffer(data, n);
  return item;
}

tagDATA_FOLLOW_BUFFER* DataFollowBuffer_Wrap(uint64_t id, int row, int channel, const CSmartPtr<CBaseBuffer>& payload) {
  auto* item = new tagDATA_FOLLOW_BUFFER;
  item->time = MS_GetTime();
  item->id = id;
  item->row = row;
  item->channel = channel;
  // A null payload is replaced by an empty buffer, so a wrapped record has a buffer behind its
  // payload pointer.
  item->payload = payload.GetPtr() ? payload : CSmartPtr<CBaseBuffer>(new CBaseBuffer);
  return item;
}

tagDATA_FOLLOW_BUFFER* DataFollowBuffer_Share(const tagDATA_FOLLOW_BUFFER* item) {
  return item ? new tagDATA_FOLLOW_BUFFER(*item) : nullptr;
}

void DataFollowBuffer_Release(tagDATA_FOLLOW_BUFFER* item) { delete item; }

int DataFollowBuffer_GetSize(const tagDATA_FOLLOW_BUFFER* item) {
  return item && item->payload.GetPtr() ? item->payload->GetAvailSize() : 0;
}

const unsigned char* DataFollowBuffer_GetData(const tagDATA_FOLLOW_BUFFER* item) {
  return item && item->payload.GetPtr() ? item->payload->GetBuffer() : nullptr;
}

CDataFollowBufferList::~CDataFollowBufferList() { Clear(); }

void CDataFollowBufferList::Clear() {
  for (int i = 0; i < m_items.GetCount(); ++i) DataFollowBuffer_Release(GetAt(i));
  m_items.DeleteAll();
  m_total = 0;
}

void CDataFollowBufferList::AddTail(tagDATA_FOLLOW_BUFFER* item) {
  if (!item) return;
  m_items.AddData(item);
  m_total += static_cast<uint64_t>(DataFollowBuffer_GetSize(item));
}

tagDATA_FOLLOW_BUFFER* CDataFollowBufferList::RemoveHead() {
  if (m_items.GetCount() == 0) return nullptr;
  auto* item = static_cast<tagDATA_FOLLOW_BUFFER*>(m_items.DeleteHead());
  // The size is measured again here, so a payload must keep its length while its record is in a
  // list, or the total drifts.
  m_total -= static_cast<uint64_t>(DataFollowBuffer_GetSize(item));
  return item;
}

void CDataFollowBufferList::TakeAll(CDataFollowBufferList& other) {
  // Moving a list into itself would end in DeleteAll on the same list and lose its records
  // unreleased.
  if (&other == this) return;
  m_items.AddPtrCtrl(&other.m_items);
  m_total += other.m_total;
  other.m_items.DeleteAll();
  other.m_total = 0;
}

int CDataFollowBufferList::GetTimeSpan() const {
  if (GetCount() < 2) return 0;
  // The unsigned subtraction wraps with the 32-bit tick: head 0xFFFFFF00 and tail 0x100 give
  // 0x200, so 512.
  return static_cast<int32_t>(static_cast<uint32_t>(GetTail()->time) - static_cast<uint32_t>(GetHead()->time));
}
