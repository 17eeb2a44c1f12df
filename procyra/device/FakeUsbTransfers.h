// Test support for the stand-in libusb libraries of the USB device tests:
// the transfers the code under test allocated, submitted and got back.
// Header only; included by *_test.cpp files of this folder.
#pragma once

#include "procyra/device/DeviceTestSupport.h"
#include "procyra/device/RadarLibUsbApi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <vector>

namespace device_test {

struct FakeTransferQueue {
  std::set<libusb_transfer*> allocated;
  std::deque<libusb_transfer*> queued;  // submitted, in submission order
  std::vector<libusb_transfer*> done;   // finished, called back at the next event pass

  // Finishes the transfer at position pos of the queue.
  void Complete(size_t pos, const Bytes& data, libusb_transfer_status status = LIBUSB_TRANSFER_COMPLETED) {
    ASSERT_LT(pos, queued.size());
    libusb_transfer* t = queued[pos];
    queued.erase(queued.begin() + static_cast<long>(pos));
    if (!data.empty()) memcpy(t->buffer, data.data(), data.size());
    t->actual_length = static_cast<int>(data.size());
    t->status = status;
    done.push_back(t);
  }
  libusb_transfer* Alloc() {
    auto* t = static_cast<libusb_transfer*>(calloc(1, sizeof(libusb_transfer)));
    allocated.insert(t);
    return t;
  }
  // A queued transfer finishes as cancelled; any other is not found.
  int Cancel(libusb_transfer* t) {
    for (size_t i = 0; i < queued.size(); ++i) {
      if (queued[i] != t) continue;
      Complete(i, {}, LIBUSB_TRANSFER_CANCELLED);
      return 0;
    }
    return LIBUSB_ERROR_NOT_FOUND;
  }
  void Free(libusb_transfer* t) {
    allocated.erase(t);
    free(t);
  }
  // One event pass: calls back every transfer finished since the last one;
  // answers how many.
  size_t CallBackDone() {
    std::vector<libusb_transfer*> finished;
    finished.swap(done);
    for (libusb_transfer* t : finished) t->callback(t);
    return finished.size();
  }
};

}  // namespace device_test
