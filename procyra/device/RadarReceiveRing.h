// The receive-slot ring shared by the devices whose receive thread reads a
// byte stream (serial port, data socket) into fixed slots.
//
// Slots are filled strictly in ring order by one receive thread and handed
// out by FetchDataBuffer in the same order; a slot is read into again only
// after it was committed. The ring also owns the eventfd that cuts the
// receive thread's wait short and the "receiving" flag (a receive thread
// runs and committed slots go back to it).
//
// Threads: PostAll/IdleAll from the thread that starts and stops the
// receive thread (never while it runs); NextToFill/Filled/WaitForFreeSlot
// from the receive thread; Take/WaitAndTake/Commit from the reader; Wake,
// SignalData and the receiving flag from any thread. The slot lock is
// internal and is never held while calling out of the ring.
#pragma once

#include "commora/BaseEvent.h"
#include "commora/BaseLock.h"
#include "procyra/device/RadarDevice.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CRadarReceiveRing {
public:
  struct tagRECV_SLOT {
    int index;
    int state;              // guarded by m_lock
    int length;             // guarded by m_lock
    unsigned char* buffer;  // SlotSize() bytes, owned by the ring for its life
  };

  // Allocates slotCount slots of slotSize bytes (all idle) and the wake
  // eventfd (WakeFd() is -1 when it could not be made).
  CRadarReceiveRing(int slotCount, int slotSize);
  ~CRadarReceiveRing();  // frees the slots, closes the wake eventfd
  CRadarReceiveRing(const CRadarReceiveRing&) = delete;
  CRadarReceiveRing& operator=(const CRadarReceiveRing&) = delete;

  int SlotSize() const { return m_slotSize; }
  int WakeFd() const { return m_wakeFd; }

  // Before the receive thread starts: every slot posted and empty, both
  // positions back to the first slot, both events reset, pending wake-ups
  // drained.
  void PostAll();
  // After the receive thread stopped: every slot idle and empty; a waiting
  // fetch returns.
  void IdleAll();

  // Receive thread: the next slot in order when it is posted; otherwise
  // nullptr (the slot-free event is reset; wait with WaitForFreeSlot).
  tagRECV_SLOT* NextToFill();
  void WaitForFreeSlot(uint32_t ms) { m_slotFree.Wait(ms); }
  // Receive thread: slot (from NextToFill) holds length bytes; it becomes
  // ready, the fill position moves on and a waiting fetch wakes.
  void Filled(tagRECV_SLOT* slot, int length);

  // Reader: resets the data-ready event and takes the next slot in order
  // when it is ready (1), else 0.
  int Take(tagRADAR_DATA_BUFFER* out);
  // Reader: waits up to timeoutMs for data-ready, then tries once more.
  int WaitAndTake(tagRADAR_DATA_BUFFER* out, uint32_t timeoutMs);
  // Reader: gives a handed-out slot back (posted again while receiving,
  // else idle); unknown or not handed-out handles are ignored.
  void Commit(tagRADAR_DATA_BUFFER* block);

  // Any thread: cuts the receive thread's wait short (eventfd and
  // slot-free event).
  void Wake();
  // Any thread: wakes a waiting fetch (used when the source went away).
  void SignalData() { m_dataReady.Set(); }

  // Whether a receive thread runs: decides whether a committed slot is
  // posted again or left idle.
  int IsReceiving() const { return m_receiving.load(); }
  void SetReceiving(int receiving) { m_receiving = receiving; }

private:
  enum eSlotState { SLOT_IDLE = 0, SLOT_POSTED = 1, SLOT_READY = 2, SLOT_HANDED_OUT = 3 };

  int TakeReadySlot(tagRADAR_DATA_BUFFER* out);  // m_lock held
  tagRECV_SLOT* SlotFromHandle(void* handle);    // m_lock held
  void SetAll(int state);                        // m_lock held

  const int m_slotCount;
  const int m_slotSize;
  std::unique_ptr<tagRECV_SLOT[]> m_slots;  // the array itself never changes

  CBaseLock m_lock;
  CBaseEvent m_dataReady{nullptr, 1};  // set when a slot became ready (or the source went)
  CBaseEvent m_slotFree{nullptr, 1};   // set when a slot was committed
  int m_fetchPos = 0;                  // guarded by m_lock
  int m_recvPos = 0;                   // the receive thread's next slot; guarded by m_lock
  std::atomic<int> m_receiving{0};     // a receive thread fills the ring
  int m_wakeFd = -1;                   // eventfd that cuts the receive thread's wait short
};
