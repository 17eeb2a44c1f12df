/*
 * Passes fixed buffers between one receive thread and one reader without copying. A slot goes from
 * posted to ready to handed out and back to posted. NextToFill and TakeReadySlot each look only at
 * the slot at their own position, so a reader that stops committing stalls the filling instead of
 * having data overwritten. Slot states and both positions change under m_lock, and the events are
 * set or reset beside them.
 */
#include "procyra/device/RadarReceiveRing.h"

#include <sys/eventfd.h>
#include <unistd.h>

CRadarReceiveRing::CRadarReceiveRing(int slotCount, int slotSize)
    : m_slotCount(slotCount), m_slotSize(slotSize), m_slots(new tagRECV_SLOT[slotCount]) {
  for (int i = 0; i < m_slotCount; ++i) {
    m_slots[i].index = i;
    m_slots[i].state = SLOT_IDLE;
    m_slots[i].length = 0;
    m_slots[i].buffer = new unsigned char[m_slotSize];
  }
  m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

CRadarReceiveRing::~CRadarReceiveRing() {
  for (int i = 0; i < m_slotCount; ++i) delete[] m_slots[i].buffer;
  if (m_wakeFd >= 0) close(m_wakeFd);
}

void CRadarReceiveRing::SetAll(int state) {
  for (int i = 0; i < m_slotCount; ++i) {
    m_slots[i].state = state;
    m_slots[i].length = 0;
  }
}

void CRadarReceiveRing::PostAll() {
  {
    CAutoBaseLock guard(m_lock);
    SetAll(SLOT_POSTED);
    m_fetchPos = 0;
    m_recvPos = 0;
    m_dataReady.Reset();
    m_slotFree.Reset();
  }
  // A Wake left over from an earlier run would end the new thread's first wait. The descriptor is
  // non-blocking, so the read fails once the counter is zero and the loop ends.
  uint64_t drain;
  while (m_wakeFd >= 0 && read(m_wakeFd, &drain, sizeof(drain)) > 0) {
  }
}

void CRadarReceiveRing::IdleAll() {
  CAutoBaseLock guard(m_lock);
  SetAll(SLOT_IDLE);
  m_dataReady.Set();  // a waiting fetch returns
}

void CRadarReceiveRing::Wake() {
  uint64_t one = 1;
  if (m_wakeFd >= 0 && write(m_wakeFd, &one, sizeof(one)) < 0) {
    // The counter is already non-zero: the thread wakes anyway.
  }
  m_slotFree.Set();
}

CRadarReceiveRing::tagRECV_SLOT* CRadarReceiveRing::NextToFill() {
  CAutoBaseLock guard(m_lock);
  tagRECV_SLOT* slot = &m_slots[m_recvPos];
  if (slot->state == SLOT_POSTED) return slot;
  // Every slot is full: wait until the next one in order comes back.
  m_slotFree.Reset();
  return nullptr;
}

void CRadarReceiveRing::Filled(tagRECV_SLOT* slot, int length) {
  CAutoBaseLock guard(m_lock);
  slot->length = length;
  slot->state = SLOT_READY;
  // Wraps at the end: with 4 slots, position 3 moves to 0.
  m_recvPos = (m_recvPos + 1) % m_slotCount;
  m_dataReady.Set();
}

int CRadarReceiveRing::TakeReadySlot(tagRADAR_DATA_BUFFER* out) {
  tagRECV_SLOT& slot = m_slots[m_fetchPos];
  if (slot.state != SLOT_READY) return 0;
  slot.state = SLOT_HANDED_OUT;
  out->data = slot.buffer;
  out->length = slot.length;
  out->handle = &slot;
  m_fetchPos = (m_fetchPos + 1) % m_slotCount;
  return 1;
}

CRadarReceiveRing::tagRECV_SLOT* CRadarReceiveRing::SlotFromHandle(void* handle) {
  for (int i = 0; i < m_slotCount; ++i)
    if (&m_slots[i] == handle) return &m_slots[i];
  return nullptr;
}

int CRadarReceiveRing::Take(tagRADAR_DATA_BUFFER* out) {
  CAutoBaseLock guard(m_lock);
  // Resetting before the check, under the lock Filled also takes, means a slot filled afterwards
  // still ends the wait in WaitAndTake.
  m_dataReady.Reset();
  return TakeReadySlot(out);
}

int CRadarReceiveRing::WaitAndTake(tagRADAR_DATA_BUFFER* out, uint32_t timeoutMs) {
  m_dataReady.Wait(timeoutMs);
  CAutoBaseLock guard(m_lock);
  return TakeReadySlot(out);
}

void CRadarReceiveRing::Commit(tagRADAR_DATA_BUFFER* block) {
  if (!block || !block->handle) return;
  CAutoBaseLock guard(m_lock);
  tagRECV_SLOT* slot = SlotFromHandle(block->handle);
  // After IdleAll or PostAll an outstanding block's slot is no longer handed out, so its late
  // commit changes nothing.
  if (!slot || slot->state != SLOT_HANDED_OUT) return;
  slot->length = 0;
  slot->state = m_receiving.load() ? SLOT_POSTED : SLOT_IDLE;
  m_slotFree.Set();
}
