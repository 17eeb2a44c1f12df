// The radar board on USB through libusb-1.0 (source kind 2, keyword
// "radar_libusb"): one bulk IN endpoint (0x81) carries everything the board
// sends, the data stream and the answers to commands; one bulk OUT endpoint
// (0x01) takes commands.
//
// From Open to Close 256 bulk IN transfers of 8192 bytes stay queued. Their
// completions are put back into submission order by the ready index, so the
// stream handed to FetchDataBuffer and to command reads is the board's byte
// stream in order even when completions are reported out of order. The
// device has no thread: libusb events are processed inside its own calls
// (fetch, command read, close), always under the device lock.
//
// Close cancels the queued transfers and frees a transfer only once its
// callback ran, whatever the cancel answered (libusb can own a transfer
// that completed but has not been called back, or whose board is gone).
// It waits for the callbacks at most the close wait; a transfer still
// out then is parked with its own buffer, away from the slot that the
// next Open queues again. A stream that stops because a slot cannot be
// queued again reads as not connected, as one that ended with an error.
//
// Linux access: the user needs write access to the board's USB device node,
// usually given by a udev rule (see the README).
//
// Threads: every operation that touches libusb takes the device lock (it is
// re-entrant), so one thread at a time pumps events and the transfer
// callback always runs under it. IsConnected and CancelRead may be called
// from any thread.
#pragma once

#include "commora/BaseLock.h"
#include "commora/PtrCtrl.h"
#include "procyra/device/RadarLibUsbApi.h"
#include "procyra/device/RadarProtocolDeviceBase.h"

#include <atomic>
#include <vector>

class CRadarDevice_LibUSB : public CRadarProtocolDeviceBase {
public:
  static constexpr int kTransferCount = 256;
  static constexpr int kTransferSize = 8192;
  static constexpr unsigned char kEndpointIn = 0x81;
  static constexpr unsigned char kEndpointOut = 0x01;
  static constexpr int kInterface = 1;

  // api: the libusb functions to use (null: the installed libusb-1.0);
  // not owned, must outlive the device.
  explicit CRadarDevice_LibUSB(const tagLIBUSB_API* api = nullptr);
  // Closes, frees the slots and ends the libusb context.
  ~CRadarDevice_LibUSB() override;
  CRadarDevice_LibUSB(const CRadarDevice_LibUSB&) = delete;
  CRadarDevice_LibUSB& operator=(const CRadarDevice_LibUSB&) = delete;

  // Opens the last listed device with the ids vid/pid that opens (bus or
  // port -1: any; else exactly that bus and port), claims interface 1,
  // queues the transfers and runs the handshake; answers 1 only when every
  // requested step succeeded (a failure closes again).
  int Open(int bus, int port, int vid, int pid, uint32_t protocolVersion, int keepCmdMode, int readVersion,
           int readSerial, uint32_t timeoutMs, uint32_t cleanMs);
  // Fills list (emptied first) with one u64 per device with the ids:
  // (port << 32) | bus.
  void GetDeviceCount(int vid, int pid, CPtrCtrl* list);
  // Level-2 log dumps of the descriptors (lines end in "\n").
  void DumpDeviceDescriptor(libusb_device* device, int bus, int port, const libusb_device_descriptor* descriptor);
  void DumpConfigDescriptor(const libusb_config_descriptor* config);
  // The device lock and its libusb context (created on first use, null
  // when libusb cannot start), for callers that enumerate through them;
  // use the context only while holding the lock.
  CBaseLock* GetDeviceLock() { return &m_lock; }
  // How long Close waits for the callbacks of cancelled transfers (5000 ms
  // unless set).
  void SetCloseWaitMs(uint32_t ms) { m_closeWaitMs = ms; }
  libusb_context* GetLibUsbContext();
  const tagLIBUSB_API* GetLibUsbApi() const { return m_api; }

  // IRadarDevice
  // 1 while a handle is open and no transfer ended with an error.
  int IsConnected() override;
  // Open again with the stored ids, without any command exchange.
  int ReConnect() override;
  void Close() override;
  void Start() override {}
  void Stop() override {}
  int StartCmdMode(uint32_t protocolVersion, uint32_t timeoutMs, uint32_t cleanMs) override;
  int StopCmdMode(uint32_t timeoutMs) override;
  // The next block in stream order: the slot's bytes from where command
  // reads left off. The block stays valid until committed.
  int FetchDataBuffer(tagRADAR_DATA_BUFFER* out, uint32_t timeoutMs) override;
  // Queues the block's transfer again.
  void CommitDataBuffer(tagRADAR_DATA_BUFFER* block) override;
  void CancelRead() override { m_abort = 1; }
  // Board registers are not reachable on this board: 0 without a transfer.
  int ReadFPGARegisterItemList(eREGISTER_BITTYPE, uint8_t, int, tagRADAR_REGISTER_ITEM*) override { return 0; }
  int WriteFPGARegisterItemList(eREGISTER_BITTYPE, uint8_t, int, const tagRADAR_REGISTER_ITEM*) override { return 0; }
  int GetSourceType() override { return RADAR_SOURCE_LIBUSB; }
  int ReadCmdData(unsigned char* buffer, int length, uint32_t timeoutMs, int readAll) override;
  // A synchronous bulk write; the bytes transferred, 0 on a libusb error.
  int WriteCmdData(const unsigned char* data, int length, uint32_t timeoutMs) override;
  void CleanCmdBuffer(uint32_t ms) override;

private:
  // SLOT_LENT: handed out by FetchDataBuffer and not yet committed; neither
  // a command read nor a later fetch touches it.
  enum eSlotState {
    SLOT_IDLE = 0,
    SLOT_SUBMITTED = 1,
    SLOT_CANCELLING = 2,
    SLOT_READY = 3,
    SLOT_EARLY = 4,
    SLOT_LENT = 5
  };
  struct tagTRANSFER_SLOT {
    int index;
    int state;                  // all slot fields guarded by m_lock
    int length;
    int offset;                 // bytes already taken by command reads
    unsigned char* buffer;      // kTransferSize bytes, owned (a parked transfer takes it along)
    libusb_transfer* transfer;  // allocated by Open, freed by Close
    CRadarDevice_LibUSB* owner;
  };

  // A transfer that was still owned by libusb when its slot was closed:
  // it keeps its own buffer and is freed by its callback, or with the
  // context when none comes.
  struct tagPARKED_TRANSFER {
    libusb_transfer* transfer;
    unsigned char* buffer;
  };

  static void LIBUSB_CALL TransferCallback(libusb_transfer* transfer);
  static void LIBUSB_CALL ParkedCallback(libusb_transfer* transfer);
  void OnTransferDone(tagTRANSFER_SLOT* slot, libusb_transfer* transfer);
  void OnParkedDone(libusb_transfer* transfer);
  void Park(tagTRANSFER_SLOT* slot);  // m_lock held
  int EnsureContext();
  int Submit(tagTRANSFER_SLOT* slot);  // m_lock held
  void Resubmit(tagTRANSFER_SLOT* slot);  // m_lock held
  int PumpEvents(uint32_t timeoutMs);     // m_lock held
  int CountReadySlots();                  // m_lock held
  tagTRANSFER_SLOT* SlotFromHandle(void* handle);

  CBaseLock m_lock;  // re-entrant; guards libusb calls, the slots and the indices
  std::atomic<int> m_abort{0};
  int m_bus = -1, m_port = -1, m_vid = 0x0483, m_pid = 0x5740;  // guarded by m_lock
  const tagLIBUSB_API* m_api;
  libusb_context* m_context = nullptr;              // guarded by m_lock
  std::atomic<libusb_device_handle*> m_handle{nullptr};  // changed under m_lock
  std::atomic<int> m_transferError{0};
  tagTRANSFER_SLOT m_slots[kTransferCount];
  int m_readIndex = 0;   // guarded by m_lock
  int m_readyIndex = 0;  // guarded by m_lock
  int m_completed = 0;   // guarded by m_lock; the completion flag of an event pass
  std::atomic<uint32_t> m_closeWaitMs{5000};
  std::vector<tagPARKED_TRANSFER> m_parked;  // guarded by m_lock
};
