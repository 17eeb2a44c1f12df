/*
 * Talks to a USB device through libusb: opens it by vendor and product id, sends vendor control
 * requests for register access, and streams bulk IN data through a ring of transfers. A slot goes
 * from queued to done in the callback, is lent out by WaitBulkIn and queued again by
 * ResubmitBulkIn. m_lock guards the device and comes before m_slotLock, which guards the slot
 * states; nested calls take m_lock again, so it must be re-entrant. A broken stream sets m_failed
 * until the next successful Open. Two derived classes supply the request formats of different
 * firmware.
 */
#include "procyra/device/CyUSBInterface.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"

#include <cstring>
#include <sys/time.h>

namespace {

constexpr uint8_t kVendorIn = 0xC0;   // IN, vendor, device
constexpr uint8_t kVendorOut = 0x40;  // OUT, vendor, device
constexpr int kOldDataStage = 512;
constexpr uint32_t kStopDrainMs = 1000;

uint32_t BigEndian(const unsigned char* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

// ---- the common part ----

CCyUSBBase::CCyUSBBase(const tagCYUSB_API* api) : m_api(api ? api : CyUsb_SystemApi()) {
  for (int i = 0; i < kSlotCount; ++i) m_slots[i] = {i, SLOT_IDLE, 0, 0, nullptr, nullptr, nullptr, this};
}

CCyUSBBase::~CCyUSBBase() {
  Close();
  CAutoBaseLock guard(m_lock);
  // Comes after Close, since the handle must be closed before its libusb context ends.
  if (m_context) m_api->usb->exit(m_context);
  m_context = nullptr;
  for (auto& slot : m_slots) delete[] slot.retired;
}

void CCyUSBBase::SetVersion(int major, int minor, uint32_t patch) {
  m_major = major;
  m_minor = minor;
  m_patch = patch;
}

void CCyUSBBase::SetDeviceName(const char* name) {
  CAutoBaseLock guard(m_nameLock);
  m_name.Set(name ? name : "");
}

int CCyUSBBase::FindBulkEndpoints(libusb_device* device) {
  // 0 means not found, as endpoint 0 is the control endpoint and cannot be bulk. The first bulk
  // endpoint of each direction in alternate setting 0 is kept; a missing OUT endpoint is accepted,
  // a missing IN endpoint is not.
  m_endpointIn = m_endpointOut = 0;
  libusb_config_descriptor* config = nullptr;
  if (m_api->usb->get_config_descriptor(device, 0, &config) != 0 || !config) return 0;
  for (int i = 0; i < config->bNumInterfaces; ++i) {
    const libusb_interface& iface = config->interface[i];
    if (iface.num_altsetting < 1 || iface.altsetting[0].bInterfaceNumber != kInterface) continue;
    const libusb_interface_descriptor& alt = iface.altsetting[0];
    for (int e = 0; e < alt.bNumEndpoints; ++e) {
      const libusb_endpoint_descriptor& ep = alt.endpoint[e];
      if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK) continue;
      if ((ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) && !m_endpointIn) m_endpointIn = ep.bEndpointAddress;
      if (!(ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) && !m_endpointOut) m_endpointOut = ep.bEndpointAddress;
    }
  }
  m_api->usb->free_config_descriptor(config);
  return m_endpointIn ? 1 : 0;
}

// Closes the current device, then tries the devices with matching ids until one can be opened and
// claimed. The libusb context is kept for later calls. On failure m_failed stays set by Close. The
// results of the version and name reads are ignored, so a device that does not answer them still
// counts as open.
int CCyUSBBase::Open(int vid, int pid) {
  CAutoBaseLock guard(m_lock);
  Close();
  if (!m_context && m_api->usb->init(&m_context) != 0) {
    m_context = nullptr;
    DbgOutputA(3, "CCyUSBBase::Open: libusb cannot start\r\n");
    return 0;
  }
  libusb_device** list = nullptr;
  ssize_t count = m_api->usb->get_device_list(m_context, &list);
  int opened = 0;
  for (ssize_t i = 0; i < count && !opened; ++i) {
    libusb_device_descriptor descriptor;
    if (m_api->usb->get_device_descriptor(list[i], &descriptor) != 0) continue;
    if (descriptor.idVendor != vid || descriptor.idProduct != pid) continue;
    libusb_device_handle* handle = nullptr;
    if (m_api->usb->open(list[i], &handle) != 0 || !handle) continue;
    m_api->usb->set_auto_detach_kernel_driver(handle, 1);
    if (!FindBulkEndpoints(list[i]) || m_api->usb->claim_interface(handle, kInterface) != 0) {
      DbgOutputA(3, "CCyUSBBase::Open: device %04x:%04x has no usable interface %d\r\n", vid, pid, kInterface);
      m_api->usb->close(handle);
      continue;
    }
    m_handle = handle;
    m_vid = vid;
    m_pid = pid;
    opened = 1;
  }
  if (list) m_api->usb->free_device_list(list, 1);
  if (!opened) return 0;
  // 0xFF stands for no chip selected yet, so a first access to chip 0, for example, sends a select
  // request.
  m_selectedChip = 0xFF;
  ReadFirmwareVersion();
  ReadDeviceName();
  m_failed = 0;
  return 1;
}

void CCyUSBBase::ReleaseDevice() {
  libusb_device_handle* handle = m_handle.exchange(nullptr);
  if (handle) {
    m_api->usb->release_interface(handle, kInterface);
    m_api->usb->close(handle);
  }
}

void CCyUSBBase::Close() {
  CAutoBaseLock guard(m_lock);
  // The stream stops first, because its transfers use the handle that ReleaseDevice closes.
  if (m_started.load()) StopBulkIn();
  ReleaseDevice();
  m_endpointIn = m_endpointOut = 0;
  m_selectedChip = 0xFF;
  m_failed = 1;
  SetVersion(0, 0, 0);
  SetDeviceName("");
}

int CCyUSBBase::IsOpen(int vid, int pid) {
  CAutoBaseLock guard(m_lock);
  // After a transport error the answer is 0 although the handle is still held; the next Open or
  // Close releases it.
  return !m_failed.load() && m_handle.load() && m_vid == vid && m_pid == pid ? 1 : 0;
}

void CCyUSBBase::GetVersionString(CBaseStringA* out) {
  if (!out) return;
  int major = m_major.load(), minor = m_minor.load();
  if (major == 0 && minor == 0)
    out->Set("Unknown");
  else
    out->Format("V%d.%d.%u", major, minor, m_patch.load());
}

void CCyUSBBase::GetVersionNumbers(int* major, int* minor, uint32_t* patch) {
  if (major) *major = m_major.load();
  if (minor) *minor = m_minor.load();
  if (patch) *patch = m_patch.load();
}

void CCyUSBBase::GetDeviceName(CBaseStringA* out) {
  if (!out) return;
  // A separate lock, so reading the name does not wait for a WaitBulkIn that holds m_lock.
  CAutoBaseLock guard(m_nameLock);
  *out = m_name;
}

// ---- vendor requests ----

int CCyUSBBase::VendorIn(uint8_t request, uint16_t value, uint16_t index, unsigned char* data, int length) {
  CAutoBaseLock guard(m_lock);
  libusb_device_handle* handle = m_handle.load();
  if (!handle) return 0;
  int n = m_api->control_transfer(handle, kVendorIn, request, value, index, data, static_cast<uint16_t>(length),
                                  kTimeoutMs);
  // A short transfer fails as well: 2 bytes where 4 were asked for give 0.
  return n == length ? 1 : 0;
}

int CCyUSBBase::VendorOut(uint8_t request, uint16_t value, uint16_t index, const unsigned char* data, int length) {
  CAutoBaseLock guard(m_lock);
  libusb_device_handle* handle = m_handle.load();
  if (!handle) return 0;
  // libusb takes a writable buffer, so the const data is copied. More than 512 bytes are refused
  // before anything is sent.
  unsigned char stage[kOldDataStage];
  if (length > static_cast<int>(sizeof(stage))) return 0;
  if (length > 0) memcpy(stage, data, static_cast<size_t>(length));
  int n = m_api->control_transfer(handle, kVendorOut, request, value, index, stage, static_cast<uint16_t>(length),
                                  kTimeoutMs);
  return n == length ? 1 : 0;
}

// ---- bulk IN ----

void LIBUSB_CALL CCyUSBBase::TransferCallback(libusb_transfer* transfer) {
  // Runs inside libusb's event handling, so the event calls in this class are made without
  // m_slotLock held. It just records the outcome; WaitBulkIn judges the status and ResubmitBulkIn
  // queues the transfer again.
  auto* slot = static_cast<tagBULK_SLOT*>(transfer->user_data);
  CAutoBaseLock guard(slot->owner->m_slotLock);
  slot->status = transfer->status;
  slot->length = transfer->actual_length;
  slot->state = SLOT_DONE;
}

// Called with m_slotLock held, so the callback cannot set SLOT_DONE before submit_transfer
// returns. A failed submit leaves the slot idle, which WaitBulkIn treats as the end of the stream.
int CCyUSBBase::Submit(tagBULK_SLOT* slot) {
  slot->state = SLOT_QUEUED;
  slot->length = 0;
  slot->transfer->actual_length = 0;
  int rc = m_api->usb->submit_transfer(slot->transfer);
  if (rc != 0) slot->state = SLOT_IDLE;
  return rc;
}

int CCyUSBBase::StartBulkIn(int size) {
  CAutoBaseLock guard(m_lock);
  libusb_device_handle* handle = m_handle.load();
  if (!handle || !m_endpointIn || size <= 0) return 0;
  if (m_started.load()) StopBulkIn();
  m_nextSlot = 0;
  CAutoBaseLock slotGuard(m_slotLock);
  // Set before the transfers are queued: if one fails, StopBulkIn still sees a started queue and
  // releases those queued before it.
  m_started = 1;
  for (auto& slot : m_slots) {
    slot.buffer = new unsigned char[static_cast<size_t>(size)];
    memset(slot.buffer, 0xEF, static_cast<size_t>(size));
    slot.transfer = m_api->usb->alloc_transfer(0);
    int rc = LIBUSB_ERROR_NO_MEM;
    if (slot.transfer) {
      // The timeout of 0 lets a transfer wait for data without limit; WaitBulkIn applies the
      // caller's limit instead.
      libusb_fill_bulk_transfer(slot.transfer, handle, m_endpointIn, slot.buffer, size, &CCyUSBBase::TransferCallback,
                                &slot, 0);
      rc = Submit(&slot);
    }
    if (rc != 0) {
      // The stream would stop at this slot: the transport has failed.
      DbgOutputA(3, "CCyUSBBase::StartBulkIn: transfer %d not queued, %s\r\n", slot.index, m_api->usb->error_name(rc));
      m_failed = 1;
      return 0;
    }
  }
  return 1;
}

// Cancels the queued transfers, handles events until their callbacks have run or 1000 ms have
// passed, then frees what libusb no longer owns. m_lock stays held throughout, which keeps
// WaitBulkIn and StartBulkIn on other threads out.
void CCyUSBBase::StopBulkIn() {
  CAutoBaseLock guard(m_lock);
  m_nextSlot = 0;
  int queued = 0;
  {
    // A resubmit runs wholly before (its transfer is cancelled here) or
    // after (it finds the queue stopped).
    CAutoBaseLock slotGuard(m_slotLock);
    if (!m_started.exchange(0)) return;
    for (auto& slot : m_slots) {
      if (slot.state != SLOT_QUEUED) continue;
      m_api->usb->cancel_transfer(slot.transfer);
      ++queued;
    }
  }
  // Whatever the cancels answered, a queued transfer is libusb's until its
  // callback ran.
  uint32_t start = MS_GetTime();
  while (queued > 0 && MS_GetTime() - start < kStopDrainMs) {
    timeval tv = {0, 10000};
    m_api->usb->handle_events_timeout_completed(m_context, &tv, nullptr);
    queued = 0;
    // Taken after the event call, as the callbacks run there need this lock.
    CAutoBaseLock slotGuard(m_slotLock);
    for (auto& slot : m_slots) queued += slot.state == SLOT_QUEUED ? 1 : 0;
  }
  CAutoBaseLock slotGuard(m_slotLock);
  for (auto& slot : m_slots) {
    if (slot.state == SLOT_QUEUED) {
      // Still owned by libusb: keep its memory rather than free it under a
      // running transfer.
      DbgOutputA(3, "CCyUSBBase::StopBulkIn: transfer %d did not end\r\n", slot.index);
    } else {
      if (slot.transfer) m_api->usb->free_transfer(slot.transfer);
      if (slot.state == SLOT_LENT) {
        // The consumer still reads this block: its buffer goes when the
        // block is committed.
        delete[] slot.retired;
        slot.retired = slot.buffer;
      } else {
        delete[] slot.buffer;
      }
    }
    slot.transfer = nullptr;
    slot.buffer = nullptr;
    slot.state = SLOT_IDLE;
  }
}

// Returns the next block in ring order, or null on timeout, error or a block still lent. The block
// stays lent until ResubmitBulkIn gets its slotIndex. m_lock is held for the whole wait, so
// register access from another thread waits as well.
unsigned char* CCyUSBBase::WaitBulkIn(int* length, int* slotIndex, uint32_t ms) {
  CAutoBaseLock guard(m_lock);
  if (!m_started.load() || !m_handle.load()) return nullptr;
  // Slots are taken in the order they were queued, so blocks come out in stream order even when a
  // later slot is done too.
  tagBULK_SLOT& slot = m_slots[m_nextSlot];
  uint32_t start = MS_GetTime();
  for (;;) {
    {
      CAutoBaseLock slotGuard(m_slotLock);
      if (slot.state == SLOT_DONE) break;
      if (slot.state == SLOT_LENT) return nullptr;  // lent and not given back yet
      if (slot.state == SLOT_IDLE) {
        // Never queued, or its resubmit failed: the stream cannot go on.
        DbgOutputA(3, "CCyUSBBase::WaitBulkIn: transfer %d is idle\r\n", slot.index);
        m_failed = 1;
        return nullptr;
      }
    }
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    uint32_t elapsed = MS_GetTime() - start;
    // With ms 0 no events are handled here, so a block is returned only if it was already done.
    if (elapsed >= ms) return nullptr;  // no data yet: the transfers stay queued
    uint32_t left = ms - elapsed;
    timeval tv = {static_cast<time_t>(left / 1000), static_cast<suseconds_t>((left % 1000) * 1000)};
    int completed = 0;
    // May return for another slot's transfer or for none, so the loop checks this slot again.
    m_api->usb->handle_events_timeout_completed(m_context, &tv, &completed);
  }
  CAutoBaseLock slotGuard(m_slotLock);
  if (slot.status != LIBUSB_TRANSFER_COMPLETED) {
    DbgOutputA(3, "CCyUSBBase::WaitBulkIn: transfer %d ended with status %d\r\n", slot.index, slot.status);
    slot.state = SLOT_IDLE;
    m_failed = 1;
    return nullptr;
  }
  slot.state = SLOT_LENT;
  if (length) *length = slot.length;
  if (slotIndex) *slotIndex = slot.index;
  m_nextSlot = (m_nextSlot + 1) % kSlotCount;
  return slot.buffer;
}

// Takes back a lent block and queues its transfer again. It does not take m_lock, so a consumer
// can give back a block while another thread waits in WaitBulkIn.
void CCyUSBBase::ResubmitBulkIn(int slotIndex) {
  if (slotIndex < 0 || slotIndex >= kSlotCount) return;
  tagBULK_SLOT& slot = m_slots[slotIndex];
  // The check and the submit under one lock: a stop or start in between
  // cannot free or queue the transfer under the resubmit.
  CAutoBaseLock guard(m_slotLock);
  if (slot.state != SLOT_LENT) {
    // A block lent out before the queue was stopped: the slot has moved on
    // and only the block's buffer is left to free.
    delete[] slot.retired;
    slot.retired = nullptr;
    return;
  }
  if (!m_started.load()) {
    // The queue is being stopped: a transfer queued now would outlive the
    // stop. The block is back; the stop frees it with its slot.
    slot.state = SLOT_IDLE;
    return;
  }
  int rc = Submit(&slot);
  if (rc != 0) {
    DbgOutputA(3, "CCyUSBBase::ResubmitBulkIn: transfer %d not queued, %s\r\n", slotIndex, m_api->usb->error_name(rc));
    m_failed = 1;
  }
}

// ---- firmware 1.0 and later ----

int CCyUSB_V10::RequestIn(uint8_t code, uint32_t parameter, uint32_t* value) {
  // The 32-bit parameter is split over two 16-bit setup fields: 0x00123456 gives value 0x3456 and
  // index 0x0012. The reply 12 34 56 78 is read as 0x12345678; on failure *value is left alone.
  unsigned char data[4] = {};
  if (!VendorIn(code, static_cast<uint16_t>(parameter), static_cast<uint16_t>(parameter >> 16), data, 4)) return 0;
  *value = BigEndian(data, 4);
  return 1;
}

int CCyUSB_V10::RequestOut(uint8_t code, uint32_t parameter, uint32_t data) {
  unsigned char bytes[4] = {static_cast<unsigned char>(data), static_cast<unsigned char>(data >> 8),
                            static_cast<unsigned char>(data >> 16), static_cast<unsigned char>(data >> 24)};
  return VendorOut(code, static_cast<uint16_t>(parameter), static_cast<uint16_t>(parameter >> 16), bytes, 4);
}

int CCyUSB_V10::SelectChip(uint8_t chip) {
  if (m_selectedChip == chip) return 1;
  if (!RequestOut(0xA1, 0, chip)) return 0;
  // Remembered after a successful request only, so a failed select is tried again at the next
  // access.
  m_selectedChip = chip;
  return 1;
}

int CCyUSB_V10::ReadRegister(int type, uint8_t chip, uint32_t reg, int* value) {
  static const uint8_t kCodes[] = {0xA2, 0xA4, 0xA8};
  if (type < 0 || type > 2 || !value) return 0;
  // Held over select and read, so another thread cannot select a different chip in between.
  CAutoBaseLock guard(m_lock);
  if (!SelectChip(chip)) return 0;
  uint32_t v = 0;
  if (!RequestIn(kCodes[type], reg, &v)) return 0;
  *value = static_cast<int>(v);
  return 1;
}

int CCyUSB_V10::WriteRegister(int type, uint8_t chip, uint32_t reg, uint32_t value) {
  if (type < 0 || type > 2) return 0;
  CAutoBaseLock guard(m_lock);
  if (!SelectChip(chip)) return 0;
  if (type == 2) return RequestOut(0xA9, reg, value);
  // Types 0 and 1 send 16 bits: value 0x12345 is cut to 0x2345.
  return RequestOut(type == 0 ? 0xA3 : 0xA5, reg & 0xFFFF, value & 0xFFFF);
}

// A reply of 0x00010203 is version 1.2.3. A failed request sets 0.0.0, which GetVersionString
// shows as Unknown, and still returns 1.
int CCyUSB_V10::ReadFirmwareVersion() {
  CAutoBaseLock guard(m_lock);
  uint32_t v = 0;
  if (RequestIn(0xF0, 0, &v))
    SetVersion(static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF), v & 0xFF);
  else
    SetVersion(0, 0, 0);
  return 1;
}

int CCyUSB_V10::ReadDeviceName() {
  SetDeviceName("Unknown");
  return 1;
}

// ---- older firmware ----

int CCyUSB_Old::RequestOut(uint8_t code, uint16_t index, uint16_t value, const unsigned char* data512) {
  // The data stage is 512 bytes in either case: the caller's block, which must have that size, or
  // a 1 followed by zeros.
  unsigned char stage[kOldDataStage] = {};
  if (data512)
    memcpy(stage, data512, sizeof(stage));
  else
    stage[0] = 1;
  return VendorOut(code, value, index, stage, kOldDataStage);
}

int CCyUSB_Old::SelectChip(uint8_t chip) {
  if (m_selectedChip == chip) return 1;
  if (!RequestOut(0xBC, 0, chip)) return 0;
  m_selectedChip = chip;
  return 1;
}

int CCyUSB_Old::ReadRegister(int type, uint8_t chip, uint32_t reg, int* value) {
  if (type < 0 || type > 2 || !value) return 0;
  CAutoBaseLock guard(m_lock);
  if (!SelectChip(chip)) return 0;
  unsigned char data[4] = {};
  int ok;
  // Type 2 replies with 4 bytes and takes the high half of reg in the value field; the other types
  // reply with 2 bytes and use the low 16 bits of reg.
  int n = type == 2 ? 4 : 2;
  if (type == 2)
    ok = VendorIn(0xB3, static_cast<uint16_t>(reg >> 16), static_cast<uint16_t>(reg), data, 4);
  else
    ok = VendorIn(type == 0 ? 0xBB : 0xB1, 0, static_cast<uint16_t>(reg), data, 2);
  if (!ok) return 0;
  *value = static_cast<int>(BigEndian(data, n));
  return 1;
}

int CCyUSB_Old::WriteRegister(int type, uint8_t chip, uint32_t reg, uint32_t value) {
  if (type < 0 || type > 2) return 0;
  CAutoBaseLock guard(m_lock);
  if (!SelectChip(chip)) return 0;
  if (type != 2)
    return RequestOut(type == 0 ? 0xBA : 0xB0, static_cast<uint16_t>(reg), static_cast<uint16_t>(value));
  // Type 2 sends the full numbers in the block, high byte first, while the request fields repeat
  // the low halves. reg 0x102 with value 0xA0B0C0D0 gives 00 00 01 02 A0 B0 C0 D0.
  unsigned char stage[kOldDataStage] = {};
  for (int i = 0; i < 4; ++i) {
    stage[i] = static_cast<unsigned char>(reg >> (24 - 8 * i));
    stage[4 + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
  }
  return RequestOut(0xB2, static_cast<uint16_t>(reg), static_cast<uint16_t>(value), stage);
}

int CCyUSB_Old::ReadFirmwareVersion() {
  // No request is sent. With minor 1, GetVersionString answers V0.1.0 rather than Unknown.
  SetVersion(0, 1, 0);
  return 1;
}

int CCyUSB_Old::ReadDeviceName() {
  SetDeviceName("Unknown");
  return 1;
}
