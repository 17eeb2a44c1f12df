/*
 * Streams a USB board's bulk input through a ring of 256 transfer slots and sends commands over a
 * bulk output endpoint. Opening queues the slots from 0 upward. An event pass fills a slot, and a
 * fetch or command read takes its bytes and queues it again, so a slot goes from submitted to
 * ready, perhaps to lent, and back to submitted. Two indices walk the ring: the ready index marks
 * the next slot due to complete, and the read index the next one to consume. Fetches and command
 * reads share the read index, so a byte taken by one is gone for the other. Open must succeed
 * before data moves, and Close returns each slot to idle for the next Open.
 */
#include "procyra/device/RadarDevice_LibUSB.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"

#include <algorithm>
#include <cstring>

namespace {

// The unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0 to 0x10
// it gives 32.
uint32_t ElapsedMs(uint32_t start) { return MS_GetTime() - start; }

// One field line of a descriptor dump: indent, "name:" padded to a common
// column, the value.
void DumpField(int indent, const char* name, const char* format, int value) {
  // format must take exactly one int. A name too long for the label is cut by snprintf, and a
  // label wider than 22 characters only pushes its value to the right.
  char label[64];
  snprintf(label, sizeof(label), "%s:", name);
  char text[32];
  snprintf(text, sizeof(text), format, value);
  DbgOutputA(2, "%*s%-22s%s\n", indent, "", label, text);
}

}  // namespace

CRadarDevice_LibUSB::CRadarDevice_LibUSB(const tagLIBUSB_API* api)
    : m_api(api ? api : LibUsb_SystemApi()) {
  // The buffers are allocated once and serve every later Open, while the transfers are allocated
  // anew by each Open.
  for (int i = 0; i < kTransferCount; ++i) {
    m_slots[i].index = i;
    m_slots[i].state = SLOT_IDLE;
    m_slots[i].length = 0;
    m_slots[i].offset = 0;
    m_slots[i].buffer = new unsigned char[kTransferSize];
    m_slots[i].transfer = nullptr;
    m_slots[i].owner = this;
  }
}

CRadarDevice_LibUSB::~CRadarDevice_LibUSB() {
  Close();
  CAutoBaseLock guard(m_lock);
  // The slot buffers can go before the context ends: after Close no slot has a transfer in flight,
  // and a parked transfer has taken its own buffer along.
  for (auto& slot : m_slots) delete[] slot.buffer;
  if (m_context) m_api->exit(m_context);
  m_context = nullptr;
  // Without a context no callback can come any more.
  for (const auto& parked : m_parked) {
    m_api->free_transfer(parked.transfer);
    delete[] parked.buffer;
  }
  m_parked.clear();
}

// Call with the lock held. The context is created once and kept until the destructor; after a
// failed init it stays null, so the next call tries again.
int CRadarDevice_LibUSB::EnsureContext() {
  if (m_context) return 1;
  libusb_context* context = nullptr;
  int rc = m_api->init(&context);
  if (rc != 0) {
    DbgOutputA(3, "CRadarDevice_LibUSB: libusb init failed: %s\r\n", m_api->error_name(rc));
    return 0;
  }
  m_context = context;
  return 1;
}

libusb_context* CRadarDevice_LibUSB::GetLibUsbContext() {
  CAutoBaseLock guard(m_lock);
  return EnsureContext() ? m_context : nullptr;
}

// ---- transfers ----

void LIBUSB_CALL CRadarDevice_LibUSB::TransferCallback(libusb_transfer* transfer) {
  auto* slot = static_cast<tagTRANSFER_SLOT*>(transfer->user_data);
  if (slot && slot->owner) slot->owner->OnTransferDone(slot, transfer);
}

void LIBUSB_CALL CRadarDevice_LibUSB::ParkedCallback(libusb_transfer* transfer) {
  static_cast<CRadarDevice_LibUSB*>(transfer->user_data)->OnParkedDone(transfer);
}

// Looks the transfer up by its pointer and frees it together with the buffer it took from its
// slot. libusb allows a transfer to be freed inside its own callback.
void CRadarDevice_LibUSB::OnParkedDone(libusb_transfer* transfer) {
  CAutoBaseLock guard(m_lock);
  for (auto it = m_parked.begin(); it != m_parked.end(); ++it) {
    if (it->transfer != transfer) continue;
    m_api->free_transfer(transfer);
    delete[] it->buffer;
    m_parked.erase(it);
    return;
  }
}

// Sorts one finished transfer into its slot by the state the slot is in. Example: with the ready
// index at 0, slot 1 completes first and becomes EARLY. Slot 0 then completes and becomes READY,
// the index moves to 1, the loop at the end turns slot 1 READY too, and the index stops at 2.
void CRadarDevice_LibUSB::OnTransferDone(tagTRANSFER_SLOT* slot, libusb_transfer* transfer) {
  CAutoBaseLock guard(m_lock);
  if (slot->state == SLOT_CANCELLING) {  // closing: whatever it brought, it has ended
    slot->state = SLOT_IDLE;
    return;
  }
  // A failed transfer does not move the ready index, so later completions can only become EARLY
  // and no reader gets bytes from beyond the gap.
  if (transfer->status != LIBUSB_TRANSFER_COMPLETED) {
    if (transfer->status != LIBUSB_TRANSFER_CANCELLED) {
      DbgOutputA(3, "transfer[%d] return invalid status: %d\r\n", slot->index, static_cast<int>(transfer->status));
      DbgOutputA(3, "Transfer Buffer[%d] Error.\r\n", slot->index);
      m_transferError = 1;
    }
    slot->state = SLOT_IDLE;
    return;
  }
  slot->length = transfer->actual_length;
  slot->offset = 0;
  if (slot->index != m_readyIndex) {
    DbgOutputA(4, "Buffer[%d] Pending, Ready ID=[%d].\r\n", slot->index, m_readyIndex);
    slot->state = SLOT_EARLY;
    return;
  }
  m_state.UpdateTransferSpeed(this, static_cast<uint64_t>(slot->length));
  slot->state = SLOT_READY;
  m_readyIndex = (m_readyIndex + 1) % kTransferCount;
  // Counts only a completion that gives the reader its next block; one that arrived early leaves
  // the flag of the event pass at 0.
  ++m_completed;
  for (int i = 0; i < kTransferCount && m_slots[m_readyIndex].state == SLOT_EARLY; ++i) {
    m_slots[m_readyIndex].state = SLOT_READY;
    m_readyIndex = (m_readyIndex + 1) % kTransferCount;
  }
}

// Returns 0 with the slot idle when the transfer cannot be queued. The caller decides what that
// means: Open merely stops queueing, Resubmit reports the stream as broken.
int CRadarDevice_LibUSB::Submit(tagTRANSFER_SLOT* slot) {
  // Marked before the submit: a completion can never find the slot in an
  // older state, and a failed submit is undone at once.
  slot->state = SLOT_SUBMITTED;
  if (!slot->transfer || m_api->submit_transfer(slot->transfer) != 0) {
    slot->state = SLOT_IDLE;
    DbgOutputA(3, "Submit transfer failed\r\n");
    return 0;
  }
  return 1;
}

void CRadarDevice_LibUSB::Resubmit(tagTRANSFER_SLOT* slot) {
  // Cleared before the submit, because a completion may set both fields as soon as the transfer is
  // queued.
  slot->length = 0;
  slot->offset = 0;
  if (slot->transfer && m_handle.load()) {
    slot->transfer->actual_length = 0;
    slot->transfer->flags = 0;
    if (Submit(slot)) return;
  } else {
    slot->state = SLOT_IDLE;
  }
  // The stream stops at this slot: the same as a transfer that ended with
  // an error.
  m_transferError = 1;
}

// Runs one libusb event pass, in which the transfer callbacks are called. A timeout of 1500 ms
// becomes 1 s and 500000 us; 0 handles what is pending without waiting.
int CRadarDevice_LibUSB::PumpEvents(uint32_t timeoutMs) {
  if (!m_context) return 0;
  struct timeval tv;
  tv.tv_sec = static_cast<time_t>(timeoutMs / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeoutMs % 1000) * 1000);
  // A value left from the last pass would tell libusb that the awaited completion has already
  // happened, and it would return without handling events.
  m_completed = 0;
  return m_api->handle_events_timeout_completed(m_context, &tv, &m_completed);
}

int CRadarDevice_LibUSB::CountReadySlots() {
  int count = 0;
  for (const auto& slot : m_slots)
    if (slot.state == SLOT_READY) ++count;
  return count;
}

// Compares addresses only and never dereferences the handle, so a foreign pointer gives null.
CRadarDevice_LibUSB::tagTRANSFER_SLOT* CRadarDevice_LibUSB::SlotFromHandle(void* handle) {
  for (auto& slot : m_slots)
    if (&slot == handle) return &slot;
  return nullptr;
}

// ---- open and close ----

int CRadarDevice_LibUSB::Open(int bus, int port, int vid, int pid, uint32_t protocolVersion, int keepCmdMode,
                              int readVersion, int readSerial, uint32_t timeoutMs, uint32_t cleanMs) {
  CAutoBaseLock guard(m_lock);
  if (!EnsureContext()) return 0;
  Close();
  m_api->set_log_level(m_context, 0);
  // Stored before the search, so ReConnect can look for the same board even after this attempt
  // fails.
  m_bus = bus;
  m_port = port;
  m_vid = vid;
  m_pid = pid;

  libusb_device** list = nullptr;
  ssize_t count = m_api->get_device_list(m_context, &list);
  if (count < 0 || !list) return 0;
  libusb_device_handle* candidate = nullptr;
  for (ssize_t i = 0; i < count; ++i) {
    libusb_device_descriptor descriptor;
    if (m_api->get_device_descriptor(list[i], &descriptor) != 0) {
      DbgOutputA(3, "failed to get device descriptor\n");
      // Ends the search but keeps a candidate that was opened earlier in the list.
      break;
    }
    if (descriptor.idVendor != vid || descriptor.idProduct != pid) continue;
    int deviceBus = m_api->get_bus_number(list[i]);
    int devicePort = m_api->get_port_number(list[i]);
    // One negative value drops both checks: bus 2 with port -1 accepts a board on any bus. Bus 2
    // with port 9 accepts only that exact place.
    if (!(bus < 0 || port < 0 || (bus == deviceBus && port == devicePort))) continue;
    DumpDeviceDescriptor(list[i], deviceBus, devicePort, &descriptor);
    libusb_device_handle* handle = nullptr;
    if (m_api->open(list[i], &handle) == 0 && handle) {
      // A later match replaces an earlier one, whose handle is closed here so that just one stays
      // open.
      if (candidate) m_api->close(candidate);
      candidate = handle;
    }
  }
  // Also drops the list's device references; the open candidate holds a reference of its own.
  m_api->free_device_list(list, 1);
  if (!candidate) return 0;

  // Must come before the claim, which is where libusb detaches a kernel driver. The answer is not
  // checked, as the claim shows whether the interface can be used.
  m_api->set_auto_detach_kernel_driver(candidate, 1);
  int rc = m_api->claim_interface(candidate, kInterface);
  if (rc != 0) {
    DbgOutputA(3, "cannot claim interface, err:%s\n", m_api->error_name(rc));
    m_api->close(candidate);  // a board we cannot use is not kept open
    return 0;
  }
  // Set before the handshake, since the command calls return 0 without a handle, and Close does
  // its work only when one is set.
  m_handle = candidate;
  m_transferError = 0;

  m_state.ResetTransferSpeed();
  // Both indices start at 0 because the loop below submits the slots in that order.
  m_readIndex = 0;
  m_readyIndex = 0;
  for (auto& slot : m_slots) {
    slot.transfer = m_api->alloc_transfer(0);
    // A failed allocation or submit ends the queueing, not the open. The slots already queued
    // carry the handshake, and Close later frees a transfer that was allocated but not submitted.
    if (!slot.transfer) break;
    slot.length = 0;
    slot.offset = 0;
    // The last argument, 0, means no timeout: a transfer stays queued until data, an error or a
    // cancel ends it. The slot's address goes along as user data, so the slot array must not move
    // while transfers are out.
    libusb_fill_bulk_transfer(slot.transfer, candidate, kEndpointIn, slot.buffer, kTransferSize,
                              &CRadarDevice_LibUSB::TransferCallback, &slot, 0);
    slot.transfer->flags = 0;
    if (!Submit(&slot)) break;
  }

  // Runs after the queueing because the board's answers arrive in the same transfers as its data.
  tagOPEN_HANDSHAKE handshake =
      RunOpenHandshake(protocolVersion, keepCmdMode, readVersion, readSerial, timeoutMs, cleanMs);
  m_transferError = 0;
  if (handshake.cmdModeOk && handshake.readsOk) {
    m_state.NotifyConnect(this);
    return 1;
  }
  Close();
  return 0;
}

// Does nothing without an open handle, so repeated calls are harmless. The listeners' disconnect
// notice is given with the device lock still held.
void CRadarDevice_LibUSB::Close() {
  CAutoBaseLock guard(m_lock);
  libusb_device_handle* handle = m_handle.load();
  if (!handle) return;
  DbgOutputA(2, "CRadarDevice_LibUSB::Close...\r\n");
  // Whatever the cancel answers, libusb may still own the transfer: it may
  // have completed with its callback still to come (NOT_FOUND), or the
  // board is gone (NO_DEVICE). Only its callback ends it.
  for (auto& slot : m_slots) {
    // Slots in other states have no transfer with libusb, so there is nothing to cancel or wait
    // for.
    if (slot.state != SLOT_SUBMITTED) continue;
    // Set before the cancel, so that the callback finds this state and drops whatever the transfer
    // brought.
    slot.state = SLOT_CANCELLING;
    m_api->cancel_transfer(slot.transfer);
  }
  auto anyCancelling = [this] {
    for (const auto& slot : m_slots)
      if (slot.state == SLOT_CANCELLING) return true;
    return false;
  };
  // Pumps in steps of at most 10 ms so that the close wait is checked often. With a close wait of
  // 0 no event is handled and each cancelled transfer is parked.
  uint32_t start = MS_GetTime();
  while (anyCancelling() && ElapsedMs(start) < m_closeWaitMs.load()) PumpEvents(10);
  for (auto& slot : m_slots) {
    if (slot.state == SLOT_CANCELLING) {
      DbgOutputA(3, "CRadarDevice_LibUSB::Close: transfer[%d] never returned\r\n", slot.index);
      Park(&slot);
    } else if (slot.transfer) {
      // The callback has run or the transfer was never queued, so libusb no longer uses it.
      m_api->free_transfer(slot.transfer);
    }
    slot.transfer = nullptr;
    slot.state = SLOT_IDLE;
    slot.length = 0;
    slot.offset = 0;
  }
  m_api->release_interface(handle, kInterface);
  m_api->close(handle);
  m_handle = nullptr;
  m_state.NotifyDisconnect(this);
}

// The slot must still hold its transfer; Close clears the pointer afterwards.
void CRadarDevice_LibUSB::Park(tagTRANSFER_SLOT* slot) {
  // The transfer keeps the slot's buffer, which the slot replaces: a late
  // completion can touch neither the slot nor a block of the next run.
  libusb_transfer* transfer = slot->transfer;
  // The callback can be exchanged while libusb owns the transfer because event passes run under
  // the device lock, which is held here.
  transfer->callback = &CRadarDevice_LibUSB::ParkedCallback;
  transfer->user_data = this;
  m_parked.push_back({transfer, slot->buffer});
  slot->buffer = new unsigned char[kTransferSize];
}

// Reads two atomics without the lock, so it does not wait behind a fetch that is pumping events.
int CRadarDevice_LibUSB::IsConnected() { return m_handle.load() && !m_transferError.load() ? 1 : 0; }

int CRadarDevice_LibUSB::ReConnect() {
  CAutoBaseLock guard(m_lock);
  // Protocol version 2, no command mode, no version or serial read, 500 ms timeout and 150 ms
  // clean time. Before any Open the stored bus and port are -1, which accepts any place.
  return Open(m_bus, m_port, m_vid, m_pid, 2, 0, 0, 0, 500, 150);
}

void CRadarDevice_LibUSB::GetDeviceCount(int vid, int pid, CPtrCtrl* list) {
  if (!list) return;
  // Emptied before anything can fail, so the caller finds no entries from an earlier call.
  list->DeleteAll();
  CAutoBaseLock guard(m_lock);
  if (!EnsureContext()) return;
  libusb_device** devices = nullptr;
  ssize_t count = m_api->get_device_list(m_context, &devices);
  if (count < 0 || !devices) return;
  for (ssize_t i = 0; i < count; ++i) {
    libusb_device_descriptor descriptor;
    if (m_api->get_device_descriptor(devices[i], &descriptor) != 0) {
      DbgOutputA(3, "failed to get device descriptor\n");
      break;
    }
    if (descriptor.idVendor != vid || descriptor.idProduct != pid) continue;
    int bus = m_api->get_bus_number(devices[i]);
    int port = m_api->get_port_number(devices[i]);
    DumpDeviceDescriptor(devices[i], bus, port, &descriptor);
    // Port 2 on bus 1 gives 0x0000000200000001. The casts through uint32_t keep a sign from
    // spreading into the other half.
    list->AddU64((static_cast<uint64_t>(static_cast<uint32_t>(port)) << 32) | static_cast<uint32_t>(bus));
    libusb_device_handle* handle = nullptr;
    // The outcome does not change the list: a device that cannot be opened is still in it.
    if (m_api->open(devices[i], &handle) == 0 && handle) m_api->close(handle);
  }
  m_api->free_device_list(devices, 1);
}

// ---- dumps ----

void CRadarDevice_LibUSB::DumpDeviceDescriptor(libusb_device* device, int bus, int port,
                                               const libusb_device_descriptor* d) {
  if (!d) return;
  DbgOutputA(2, "Device descriptor(bus:%d, port:%d):\n", bus, port);
  DumpField(2, "bDescriptorType", "%d", d->bDescriptorType);
  DumpField(2, "bcdUSB", "0x%04x", d->bcdUSB);
  DumpField(2, "bDeviceClass", "%d", d->bDeviceClass);
  DumpField(2, "bDeviceSubClass", "%d", d->bDeviceSubClass);
  DumpField(2, "bDeviceProtocol", "%d", d->bDeviceProtocol);
  DumpField(2, "bMaxPacketSize0", "%d", d->bMaxPacketSize0);
  DumpField(2, "idVendor", "0x%04x", d->idVendor);
  DumpField(2, "idProduct", "0x%04x", d->idProduct);
  DumpField(2, "bNumConfigurations", "%d", d->bNumConfigurations);
  // A null device prints the fields above and skips the configurations, which have to be asked
  // from the device.
  for (int i = 0; device && i < d->bNumConfigurations; ++i) {
    libusb_config_descriptor* config = nullptr;
    if (m_api->get_config_descriptor(device, static_cast<uint8_t>(i), &config) != 0 || !config) {
      DbgOutputA(2, "Couldn't retrieve descriptors\n");
      // One unreadable configuration does not keep the others from being dumped.
      continue;
    }
    DumpConfigDescriptor(config);
    m_api->free_config_descriptor(config);
  }
}

// Walks interfaces, their alternate settings and the endpoints of each, two columns deeper per
// level. A null array at any level is skipped, whatever its count says.
void CRadarDevice_LibUSB::DumpConfigDescriptor(const libusb_config_descriptor* c) {
  if (!c) return;
  DbgOutputA(2, "  Configuration descriptor:\n");
  DumpField(4, "wTotalLength", "%d", c->wTotalLength);
  DumpField(4, "bNumInterfaces", "%d", c->bNumInterfaces);
  DumpField(4, "bConfigurationValue", "%d", c->bConfigurationValue);
  DumpField(4, "iConfiguration", "%d", c->iConfiguration);
  DumpField(4, "bmAttributes", "0x%02x", c->bmAttributes);
  DumpField(4, "MaxPower", "%d", c->MaxPower);
  for (int i = 0; c->interface && i < c->bNumInterfaces; ++i) {
    const libusb_interface& interface = c->interface[i];
    for (int a = 0; interface.altsetting && a < interface.num_altsetting; ++a) {
      const libusb_interface_descriptor& alt = interface.altsetting[a];
      DbgOutputA(2, "    Interface descriptor:\n");
      DumpField(6, "bInterfaceNumber", "%d", alt.bInterfaceNumber);
      DumpField(6, "bAlternateSetting", "%d", alt.bAlternateSetting);
      DumpField(6, "bNumEndpoints", "%d", alt.bNumEndpoints);
      DumpField(6, "bInterfaceClass", "%d", alt.bInterfaceClass);
      DumpField(6, "bInterfaceSubClass", "%d", alt.bInterfaceSubClass);
      DumpField(6, "bInterfaceProtocol", "%d", alt.bInterfaceProtocol);
      DumpField(6, "iInterface", "%d", alt.iInterface);
      for (int e = 0; alt.endpoint && e < alt.bNumEndpoints; ++e) {
        const libusb_endpoint_descriptor& ep = alt.endpoint[e];
        DbgOutputA(2, "      Endpoint descriptor:\n");
        DumpField(8, "bEndpointAddress", "0x%02x", ep.bEndpointAddress);
        DumpField(8, "bmAttributes", "0x%02x", ep.bmAttributes);
        DumpField(8, "wMaxPacketSize", "%d", ep.wMaxPacketSize);
        DumpField(8, "bInterval", "%d", ep.bInterval);
        DumpField(8, "bRefresh", "%d", ep.bRefresh);
        DumpField(8, "bSynchAddress", "%d", ep.bSynchAddress);
      }
    }
  }
}

// ---- data and command channel ----

int CRadarDevice_LibUSB::FetchDataBuffer(tagRADAR_DATA_BUFFER* out, uint32_t timeoutMs) {
  // The first check spares a closed device the wait for the lock; the second one is needed because
  // Close may have run during that wait.
  if (!out || !m_handle.load()) return 0;
  CAutoBaseLock guard(m_lock);
  if (!m_handle.load()) return 0;
  tagTRANSFER_SLOT* slot = &m_slots[m_readIndex];
  if (slot->state != SLOT_READY) {
    // Makes one event pass only. It can end for another slot's completion, so a return of 0 may
    // come before timeoutMs is over.
    PumpEvents(timeoutMs);
    if (slot->state != SLOT_READY) return 0;
  }
  // Bytes that a command read already took are not handed out again.
  out->data = slot->buffer + slot->offset;
  out->length = slot->length - slot->offset;
  out->handle = slot;
  slot->state = SLOT_LENT;
  // Moves on before the block is committed, so several blocks can be lent at the same time.
  m_readIndex = (m_readIndex + 1) % kTransferCount;
  return 1;
}

void CRadarDevice_LibUSB::CommitDataBuffer(tagRADAR_DATA_BUFFER* block) {
  if (!block || !block->handle) return;
  CAutoBaseLock guard(m_lock);
  tagTRANSFER_SLOT* slot = SlotFromHandle(block->handle);
  // Only a lent slot is queued again. A second commit, or one after Close has set the slot idle,
  // therefore changes nothing.
  if (!slot || slot->state != SLOT_LENT) return;
  Resubmit(slot);
}

// Copies from the ready slots in stream order and returns the number of bytes copied, which may be
// less than length. Without readAll it stops waiting once it has any bytes: with two ready slots
// of 5 bytes and length 32 it returns 10.
int CRadarDevice_LibUSB::ReadCmdData(unsigned char* buffer, int length, uint32_t timeoutMs, int readAll) {
  if (!m_handle.load()) return 0;
  CAutoBaseLock guard(m_lock);
  if (!m_handle.load()) return 0;
  int startReady = CountReadySlots();
  if (startReady > 128)
    DbgOutputA(2, "Start Read [Read Idx=%d, Ready Idx=%d]: nReadyBufferCount = %d\r\n", m_readIndex, m_readyIndex,
               startReady);
  // Clears an earlier CancelRead, so a cancel counts only while a read is running. It is noticed
  // between event passes.
  m_abort = 0;
  uint32_t start = MS_GetTime();
  int copied = 0;
  if (buffer && length > 0) {
    while (!m_abort.load()) {
      for (int i = 0; i < kTransferCount && copied < length; ++i) {
        tagTRANSFER_SLOT* slot = &m_slots[m_readIndex];
        if (slot->state != SLOT_READY) break;
        // Takes the smaller of what the slot has left and what the caller still wants. Reading 6
        // bytes of a 20-byte slot leaves it READY at offset 6, and the read index stays on it for
        // the next read or fetch.
        int take = std::min(slot->length - slot->offset, length - copied);
        memcpy(buffer + copied, slot->buffer + slot->offset, static_cast<size_t>(take));
        slot->offset += take;
        copied += take;
        // Also true for a completion of zero bytes, which is queued again at once and so cannot
        // block the ring.
        if (slot->offset >= slot->length) {
          Resubmit(slot);
          m_readIndex = (m_readIndex + 1) % kTransferCount;
        }
      }
      uint32_t elapsed = ElapsedMs(start);
      bool wantMore = copied == 0 || (readAll && copied < length);
      uint32_t wait = elapsed < timeoutMs && wantMore ? timeoutMs - elapsed : 0;
      // Runs even with a wait of 0, to collect finished transfers without blocking. What this last
      // pass brings stays in the slots for the next read.
      PumpEvents(wait);
      if (wait == 0 || copied >= length || !m_handle.load()) break;
    }
  }
  int endReady = CountReadySlots();
  if (endReady > 128)
    DbgOutputA(2,
               "End Read [Read Idx=%d, Ready Idx=%d]: nStartReadyBufferCount = %d, nEndReadyBufferCount = %d\r\n",
               m_readIndex, m_readyIndex, startReady, endReady);
  return copied;
}

int CRadarDevice_LibUSB::WriteCmdData(const unsigned char* data, int length, uint32_t timeoutMs) {
  if (!data || length <= 0 || !m_handle.load()) return 0;
  CAutoBaseLock guard(m_lock);
  libusb_device_handle* handle = m_handle.load();
  if (!handle) return 0;
  int transferred = 0;
  // libusb handles events while this call waits, so callbacks of the queued input transfers can
  // run inside it. A timeout of 0 means no limit. The cast is sound because an OUT transfer only
  // reads the buffer.
  int rc = m_api->bulk_transfer(handle, kEndpointOut, const_cast<unsigned char*>(data), length, &transferred,
                                timeoutMs);
  if (rc != 0) {
    DbgOutputA(3, "WriteCmdData failed with %d\r\n", rc);
    return 0;
  }
  return transferred;
}

// Discards blocks by fetching and committing them at once. The body runs at least once, so with ms
// of 0 it drops at most one block; a lost connection ends the loop early.
void CRadarDevice_LibUSB::CleanCmdBuffer(uint32_t ms) {
  uint32_t start = MS_GetTime();
  do {
    tagRADAR_DATA_BUFFER block;
    if (FetchDataBuffer(&block, ms)) CommitDataBuffer(&block);
  } while (ms != 0 && ElapsedMs(start) < ms && IsConnected());
}

// ---- command mode under the device lock ----

int CRadarDevice_LibUSB::StartCmdMode(uint32_t protocolVersion, uint32_t timeoutMs, uint32_t cleanMs) {
  if (!m_handle.load()) return 0;
  // Held for the whole exchange, so no other thread can fetch the board's answer as stream data.
  // The command reads and writes take the lock again, which works because it is re-entrant.
  CAutoBaseLock guard(m_lock);
  return CRadarProtocolDeviceBase::StartCmdMode(protocolVersion, timeoutMs, cleanMs);
}

int CRadarDevice_LibUSB::StopCmdMode(uint32_t timeoutMs) {
  if (!m_handle.load()) return 0;
  CAutoBaseLock guard(m_lock);
  return CRadarProtocolDeviceBase::StopCmdMode(timeoutMs);
}
