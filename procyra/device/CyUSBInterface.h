// The Talon2 board's USB transport: a USB controller (vendor 0x04B4,
// product 0x00F1) whose bulk IN endpoint carries the radar data and whose
// control endpoint carries vendor requests that read and write registers of
// devices on the board's internal bus, selected by a chip address.
//
// ICyUSBInterface is the seam between the board device and USB. CCyUSBBase
// implements it over libusb-1.0 (interface 0; the bulk endpoints are the
// first bulk IN and OUT endpoints of its configuration descriptor; every
// transfer has a 2000 ms time-out); the two firmware generations add their
// request sets:
//   CCyUSB_V10 (firmware 1.0 on): requests 0xA1-0xA9, version request 0xF0.
//     IN request: Value = parameter bits 15-0, Index = bits 31-16, a 4-byte
//     data stage read big-endian. OUT request: the same setup and a 4-byte
//     data stage holding the data little-endian.
//   CCyUSB_Old (older firmware): requests 0xB0-0xBC; OUT requests carry a
//     512-byte data stage whose first byte is 1 (register data for 0xB2).
//
// Bulk IN: StartBulkIn queues 16 transfers; WaitBulkIn hands out the next
// one in queue order once it has completed; ResubmitBulkIn queues a handed
// out slot again. A wait that times out answers null and leaves the
// transfers queued. A transfer that ended with an error, or one that could
// not be queued (at the start or again), marks the transport failed
// (IsOpen then answers 0 until the next Open). A block handed out stays
// valid until it is committed, also across a stop and a new start: a
// commit that comes after the queue was stopped only frees the block.
//
// Threads: every operation but ResubmitBulkIn, GetVersionNumbers,
// GetVersionString and GetDeviceName takes the transport lock. libusb
// events are processed only inside WaitBulkIn and StopBulkIn (under that
// lock); the slot lock guards the slots and is the only lock the transfer
// callback takes.
#pragma once

#include "commora/BaseLock.h"
#include "commora/BaseString.h"
#include "procyra/device/RadarCyUsbApi.h"

#include <atomic>
#include <cstdint>

class ICyUSBInterface {
public:
  virtual ~ICyUSBInterface() = default;
  // Opens the first attached device with the ids; 1 on success.
  virtual int Open(int vid, int pid) = 0;
  virtual void Close() = 0;
  // 1 while open with these ids and not failed.
  virtual int IsOpen(int vid, int pid) = 0;
  // "Unknown" while major and minor are 0, else "V%d.%d.%d".
  virtual void GetVersionString(CBaseStringA* out) = 0;
  virtual void GetVersionNumbers(int* major, int* minor, uint32_t* patch) = 0;
  // A slot without a use of its own: answers 0.
  virtual int Reserved() { return 0; }
  virtual void GetDeviceName(CBaseStringA* out) = 0;
  // Queues 16 bulk IN transfers of size bytes; 1 when all were queued.
  virtual int StartBulkIn(int size) = 0;
  // Cancels and frees the transfers (no block may still be lent out).
  virtual void StopBulkIn() = 0;
  // Waits at most ms for the next slot in queue order; on completion hands
  // out its byte count, its index and its buffer (lent until resubmitted).
  virtual unsigned char* WaitBulkIn(int* length, int* slotIndex, uint32_t ms) = 0;
  virtual void ResubmitBulkIn(int slotIndex) = 0;
  // Register access on the board's bus: type 0 A8_D16, 1 A16_D16,
  // 2 A32_D32 (others fail). 1 on success.
  virtual int ReadRegister(int type, uint8_t chip, uint32_t reg, int* value) = 0;
  virtual int WriteRegister(int type, uint8_t chip, uint32_t reg, uint32_t value) = 0;
  virtual int ReadFirmwareVersion() = 0;
  virtual int ReadDeviceName() = 0;
};

class CCyUSBBase : public ICyUSBInterface {
public:
  static constexpr int kSlotCount = 16;
  static constexpr int kInterface = 0;
  static constexpr unsigned int kTimeoutMs = 2000;

  // api: the libusb functions (null: the installed libusb-1.0); not owned.
  explicit CCyUSBBase(const tagCYUSB_API* api = nullptr);
  ~CCyUSBBase() override;  // stops the transfers, closes, ends the libusb context
  CCyUSBBase(const CCyUSBBase&) = delete;
  CCyUSBBase& operator=(const CCyUSBBase&) = delete;

  int Open(int vid, int pid) override;
  // Closes the device (stopping transfers that still run first); version
  // 0.0.0, name empty, failed.
  void Close() override;
  int IsOpen(int vid, int pid) override;
  void GetVersionString(CBaseStringA* out) override;
  void GetVersionNumbers(int* major, int* minor, uint32_t* patch) override;
  void GetDeviceName(CBaseStringA* out) override;
  int StartBulkIn(int size) override;
  void StopBulkIn() override;
  unsigned char* WaitBulkIn(int* length, int* slotIndex, uint32_t ms) override;
  void ResubmitBulkIn(int slotIndex) override;

  int IsFailed() const { return m_failed.load(); }
  unsigned char GetBulkInEndpoint() const { return m_endpointIn; }

protected:
  // Vendor requests to the device on the control endpoint. 1 when the
  // whole data stage moved.
  int VendorIn(uint8_t request, uint16_t value, uint16_t index, unsigned char* data, int length);
  int VendorOut(uint8_t request, uint16_t value, uint16_t index, const unsigned char* data, int length);
  void SetVersion(int major, int minor, uint32_t patch);
  void SetDeviceName(const char* name);
  CBaseLock m_lock;          // the transport lock (re-entrant)
  int m_selectedChip = 0xFF; // the chip the last chip select chose (0xFF: none); guarded by m_lock

private:
  enum eSlotState { SLOT_IDLE = 0, SLOT_QUEUED = 1, SLOT_DONE = 2, SLOT_LENT = 3 };
  struct tagBULK_SLOT {
    int index;
    int state;                  // guarded by m_slotLock
    int status;                 // libusb transfer status of the last completion; guarded by m_slotLock
    int length;                 // bytes of the last completion; guarded by m_slotLock
    unsigned char* buffer;      // the transfer size while started (0xEF filled)
    unsigned char* retired;     // the buffer of a block lent before a stop, until its commit
    libusb_transfer* transfer;  // allocated and filled by StartBulkIn, freed by StopBulkIn
    CCyUSBBase* owner;
  };

  static void LIBUSB_CALL TransferCallback(libusb_transfer* transfer);
  int Submit(tagBULK_SLOT* slot);  // m_slotLock held; answers the libusb code
  void ReleaseDevice();            // m_lock held
  int FindBulkEndpoints(libusb_device* device);

  const tagCYUSB_API* m_api;
  libusb_context* m_context = nullptr;                   // guarded by m_lock
  std::atomic<libusb_device_handle*> m_handle{nullptr};  // changed under m_lock
  int m_vid = 0, m_pid = 0;                              // guarded by m_lock
  unsigned char m_endpointIn = 0, m_endpointOut = 0;     // guarded by m_lock
  std::atomic<int> m_failed{1};
  CBaseLock m_slotLock;              // guards the slots and the start of the queue
  tagBULK_SLOT m_slots[kSlotCount];
  int m_nextSlot = 0;                   // guarded by m_lock
  std::atomic<int> m_started{0};        // changed under m_lock and m_slotLock
  std::atomic<int> m_major{0}, m_minor{0};
  std::atomic<uint32_t> m_patch{0};
  CBaseLock m_nameLock;
  CBaseStringA m_name;                  // guarded by m_nameLock
};

// Firmware 1.0 and later.
class CCyUSB_V10 : public CCyUSBBase {
public:
  explicit CCyUSB_V10(const tagCYUSB_API* api = nullptr) : CCyUSBBase(api) {}
  ~CCyUSB_V10() override = default;
  int ReadRegister(int type, uint8_t chip, uint32_t reg, int* value) override;
  int WriteRegister(int type, uint8_t chip, uint32_t reg, uint32_t value) override;
  // Request 0xF0: bits 23-16 major, 15-8 minor, 7-0 patch (0.0.0 when the
  // request fails). Answers 1.
  int ReadFirmwareVersion() override;
  int ReadDeviceName() override;

private:
  int RequestIn(uint8_t code, uint32_t parameter, uint32_t* value);
  int RequestOut(uint8_t code, uint32_t parameter, uint32_t data);
  int SelectChip(uint8_t chip);  // m_lock held
};

// Older firmware.
class CCyUSB_Old : public CCyUSBBase {
public:
  explicit CCyUSB_Old(const tagCYUSB_API* api = nullptr) : CCyUSBBase(api) {}
  ~CCyUSB_Old() override = default;
  int ReadRegister(int type, uint8_t chip, uint32_t reg, int* value) override;
  int WriteRegister(int type, uint8_t chip, uint32_t reg, uint32_t value) override;
  // No request: the version is 0.1.0. Answers 1.
  int ReadFirmwareVersion() override;
  int ReadDeviceName() override;

private:
  int RequestOut(uint8_t code, uint16_t index, uint16_t value, const unsigned char* data512 = nullptr);
  int SelectChip(uint8_t chip);  // m_lock held
};
