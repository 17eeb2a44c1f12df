// Test support for the stand-in libusb libraries of the USB device tests:
// the transfers the code under test allocated, submitted and got back,
// handled the way libusb-1.0 (1.0.26) handles them on Linux with real
// hardware, which is less kind than a plain queue:
//  - a transfer can complete in the kernel before its callback runs (the
//    callback comes at the next event pass); cancelling it then answers
//    LIBUSB_ERROR_NOT_FOUND, yet libusb still owns it and calls it back;
//  - cancelling a transfer twice answers LIBUSB_ERROR_NOT_FOUND;
//  - submitting a transfer that is still in flight answers
//    LIBUSB_ERROR_BUSY;
//  - after an unplug every submit fails with LIBUSB_ERROR_NO_DEVICE, every
//    pending transfer ends with LIBUSB_TRANSFER_NO_DEVICE and a cancel
//    answers LIBUSB_ERROR_NO_DEVICE (the callback still comes);
//  - a halted endpoint ends every transfer, also one submitted later, with
//    LIBUSB_TRANSFER_STALL;
//  - closing a handle walks every transfer still in flight on it, clears
//    its device handle and drops it: it is never called back.
// Freeing a transfer that libusb still owns is a fault of the code under
// test: the fake reports it as a test failure.
//
// Thread-safe: one thread may pump events while another submits. Callbacks
// run without the fake's lock held, as libusb runs them. Header only;
// included by *_test.cpp files of this folder.
#pragma once

#include "procyra/device/DeviceTestSupport.h"
#include "procyra/device/RadarLibUsbApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <vector>

namespace device_test {

struct FakeTransferQueue {
  std::recursive_mutex lock;  // guards every member below
  std::set<libusb_transfer*> allocated;
  std::deque<libusb_transfer*> queued;   // in the kernel, in submission order
  std::vector<libusb_transfer*> done;    // finished, called back at the next event pass
  std::set<libusb_transfer*> cancelling; // a cancel was accepted or answered NOT_FOUND
  bool unplugged = false;
  bool halted = false;
  // A cancel is accepted but the kernel gives the transfer back only when
  // the test completes it (a slow host controller).
  bool holdCancels = false;
  // libusb_close drops the transfers still in flight (as libusb does);
  // false keeps them, so a late callback can still arrive.
  bool closeDropsInFlight = true;

  // Finishes the transfer at position pos of the queue; its callback comes
  // at the next event pass.
  void Complete(size_t pos, const Bytes& data, libusb_transfer_status status = LIBUSB_TRANSFER_COMPLETED) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    ASSERT_LT(pos, queued.size());
    libusb_transfer* t = queued[pos];
    queued.erase(queued.begin() + static_cast<long>(pos));
    size_t n = std::min(data.size(), static_cast<size_t>(t->length));
    if (n) memcpy(t->buffer, data.data(), n);
    t->actual_length = static_cast<int>(n);
    t->status = status;
    done.push_back(t);
  }
  // Completes the oldest queued transfer with data; false when none is queued.
  bool CompleteFront(const Bytes& data) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (queued.empty()) return false;
    Complete(0, data);
    return true;
  }
  libusb_transfer* Alloc() {
    auto* t = static_cast<libusb_transfer*>(calloc(1, sizeof(libusb_transfer)));
    std::lock_guard<std::recursive_mutex> guard(lock);
    allocated.insert(t);
    return t;
  }
  int Submit(libusb_transfer* t) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (!t || !allocated.count(t)) {
      ADD_FAILURE() << "submit of a transfer that was never allocated";
      return LIBUSB_ERROR_INVALID_PARAM;
    }
    if (InFlight(t)) return LIBUSB_ERROR_BUSY;
    if (unplugged) return LIBUSB_ERROR_NO_DEVICE;
    cancelling.erase(t);
    queued.push_back(t);
    if (halted) Complete(queued.size() - 1, {}, LIBUSB_TRANSFER_STALL);
    return 0;
  }
  int Cancel(libusb_transfer* t) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (!InFlight(t) || cancelling.count(t)) return LIBUSB_ERROR_NOT_FOUND;
    cancelling.insert(t);
    auto at = std::find(queued.begin(), queued.end(), t);
    if (at == queued.end()) return unplugged ? LIBUSB_ERROR_NO_DEVICE : LIBUSB_ERROR_NOT_FOUND;
    if (!holdCancels) Complete(static_cast<size_t>(at - queued.begin()), {}, LIBUSB_TRANSFER_CANCELLED);
    return 0;
  }
  void Free(libusb_transfer* t) {
    if (!t) return;
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (InFlight(t)) {
      ADD_FAILURE() << "a transfer was freed while libusb still owns it";
      Forget(t);
    }
    allocated.erase(t);
    free(t);
  }
  // The board goes away: pending transfers end with NO_DEVICE.
  void Unplug() {
    std::lock_guard<std::recursive_mutex> guard(lock);
    unplugged = true;
    while (!queued.empty()) Complete(0, {}, LIBUSB_TRANSFER_NO_DEVICE);
  }
  // The endpoint halts: pending and later transfers end with STALL.
  void Halt() {
    std::lock_guard<std::recursive_mutex> guard(lock);
    halted = true;
    while (!queued.empty()) Complete(0, {}, LIBUSB_TRANSFER_STALL);
  }
  // libusb_close of a handle: the transfers still in flight on it.
  void CloseHandle(libusb_device_handle* handle) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (!closeDropsInFlight) return;
    std::vector<libusb_transfer*> flying(queued.begin(), queued.end());
    flying.insert(flying.end(), done.begin(), done.end());
    for (libusb_transfer* t : flying) {
      if (t->dev_handle != handle) continue;
      Forget(t);
      t->dev_handle = nullptr;
    }
  }
  // One event pass: calls back every transfer finished since the last one;
  // answers how many.
  size_t CallBackDone() {
    std::vector<libusb_transfer*> finished;
    {
      std::lock_guard<std::recursive_mutex> guard(lock);
      finished.swap(done);
      for (libusb_transfer* t : finished) cancelling.erase(t);
    }
    for (libusb_transfer* t : finished) t->callback(t);
    return finished.size();
  }
  size_t QueuedCount() {
    std::lock_guard<std::recursive_mutex> guard(lock);
    return queued.size();
  }

private:
  bool InFlight(libusb_transfer* t) {
    return std::find(queued.begin(), queued.end(), t) != queued.end() ||
           std::find(done.begin(), done.end(), t) != done.end();
  }
  void Forget(libusb_transfer* t) {
    queued.erase(std::remove(queued.begin(), queued.end(), t), queued.end());
    done.erase(std::remove(done.begin(), done.end(), t), done.end());
    cancelling.erase(t);
  }
};

}  // namespace device_test
