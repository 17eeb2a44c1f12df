#include "procyra/device/CyUSBInterface.h"

#include "procyra/device/FakeUsbTransfers.h"
#include "commora/BaseTime.h"
#include "procyra/device/RadarDevice_Talon2.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace device_test;

// ---- a stand-in libusb with one Talon2 board behind it ----

struct ControlSetup {
  // Bit 7 of requestType gives the direction: 0xC0 is a vendor IN request to the device, 0x40 a
  // vendor OUT request.
  uint8_t requestType, request;
  uint16_t value, index;
  Bytes data;  // OUT: the data stage sent; IN: the length asked for, zero filled
};

struct FakeCyUsb : FakeTransferQueue {
  struct Device {
    uint16_t vid, pid;
    bool opens;
  };
  // FList and FOpen work with pointers into this vector, so replacing it invalidates every device
  // listed before. Tests swap it only between two Open calls.
  std::vector<Device> devices = {{0x04B4, 0x00F1, true}};
  std::vector<ControlSetup> requests;
  // Answers an IN request (the bytes of its data stage); empty: the request fails.
  std::function<Bytes(const ControlSetup&)> answerIn = [](const ControlSetup& s) -> Bytes {
    // Read big-endian this is 0x00010203: major 1, minor 2, patch 3.
    if (s.request == 0xF0) return {0x00, 0x01, 0x02, 0x03};
    // As many zero bytes as were asked for make the request succeed with value 0; an empty answer
    // would make it fail.
    return Bytes(s.data.size(), 0);
  };
  bool failOut = false;
  // Counts down in FSubmit. Once it reaches 0 every further submit fails, until a test sets it
  // back to -1.
  int submitsBeforeFailure = -1;  // submits that succeed before one fails (-1: none fails)
  // The board streams: an event pass with nothing to call back completes
  // the oldest queued transfer with a block of 256 counting bytes.
  bool streaming = false;
  // Numbers the streamed blocks; the number modulo 256 is also the first byte of the block.
  std::atomic<int> streamed{0};
  // One heap int per open handle, added by FOpen and erased by FClose, so an entry left at the end
  // of a test is a handle that was not closed.
  std::set<int*> handles;
  int claimed = -1, released = 0;
  // Runs at the start of every event pass (another thread acting while the
  // code under test waits for libusb).
  std::function<void()> onEventPass;

  // Returns copies in the order sent, so the result outlives a later requests.clear().
  std::vector<ControlSetup> Requests(uint8_t request) const {
    std::vector<ControlSetup> out;
    for (const auto& s : requests)
      if (s.request == request) out.push_back(s);
    return out;
  }
};

// The libusb functions are plain function pointers, and several get no argument that leads back to
// the fake, so they find it here. Only one fake can be active at a time.
FakeCyUsb* g_cy = nullptr;

// 256 bytes counting up from first.
Bytes CountingBlock(int first) {
  Bytes b(256);
  // The cast wraps at 256: with first = 250 the bytes run 250 to 255, then 0 at index 6, and end
  // with 249.
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<unsigned char>(first + static_cast<int>(i));
  return b;
}

// Interface 0 with a bulk OUT endpoint 0x02 and a bulk IN endpoint 0x86.
libusb_endpoint_descriptor g_endpoints[2] = {
    {7, LIBUSB_DT_ENDPOINT, 0x02, LIBUSB_TRANSFER_TYPE_BULK, 512, 0, 0, 0, nullptr, 0},
    {7, LIBUSB_DT_ENDPOINT, 0x86, LIBUSB_TRANSFER_TYPE_BULK, 512, 0, 0, 0, nullptr, 0},
};
// The OUT endpoint comes first, so a search that took the first bulk endpoint without looking at
// the direction bit would pick 0x02 instead of 0x86.
libusb_interface_descriptor g_altsetting = {9, LIBUSB_DT_INTERFACE, 0, 0, 2, 0xFF, 0, 0, 0, g_endpoints, nullptr, 0};
libusb_interface g_interface = {&g_altsetting, 1};
// The total length 32 is 9 for the configuration, 9 for the interface and 2 times 7 for the
// endpoints.
libusb_config_descriptor g_config = {9, LIBUSB_DT_CONFIG, 32, 1, 1, 0, 0x80, 50, &g_interface, nullptr, 0};

int FInit(libusb_context** c) {
  *c = reinterpret_cast<libusb_context*>(g_cy);
  return 0;
}
void FExit(libusb_context*) {}
int FLog(libusb_context*, int) { return 0; }
ssize_t FList(libusb_context*, libusb_device*** list) {
  // One entry more than there are devices, because libusb ends the list with a null pointer; the
  // count returned leaves that entry out.
  auto** array = new libusb_device*[g_cy->devices.size() + 1];
  for (size_t i = 0; i < g_cy->devices.size(); ++i) array[i] = reinterpret_cast<libusb_device*>(&g_cy->devices[i]);
  array[g_cy->devices.size()] = nullptr;
  *list = array;
  return static_cast<ssize_t>(g_cy->devices.size());
}
// Frees only the array; the devices themselves belong to the vector in the fake.
void FFreeList(libusb_device** list, int) { delete[] list; }
FakeCyUsb::Device* Dev(libusb_device* d) { return reinterpret_cast<FakeCyUsb::Device*>(d); }
int FDescriptor(libusb_device* d, libusb_device_descriptor* out) {
  memset(out, 0, sizeof(*out));
  out->idVendor = Dev(d)->vid;
  out->idProduct = Dev(d)->pid;
  return 0;
}
uint8_t FBus(libusb_device*) { return 1; }
uint8_t FPort(libusb_device*) { return 1; }
int FConfig(libusb_device*, uint8_t, libusb_config_descriptor** config) {
  *config = &g_config;
  return 0;
}
void FFreeConfig(libusb_config_descriptor*) {}
int FOpen(libusb_device* d, libusb_device_handle** handle) {
  // Stands for a board that is attached but cannot be opened, as when the user lacks the rights.
  if (!Dev(d)->opens) return LIBUSB_ERROR_ACCESS;
  // The handle is the address of a new int holding the device's index, so two opens of one device
  // give two distinct handles.
  int* h = new int(static_cast<int>(Dev(d) - g_cy->devices.data()));
  g_cy->handles.insert(h);
  *handle = reinterpret_cast<libusb_device_handle*>(h);
  return 0;
}
void FClose(libusb_device_handle* handle) {
  // The queue is told of the close while the handle is still a live pointer; the int behind it is
  // deleted last.
  g_cy->CloseHandle(handle);
  int* h = reinterpret_cast<int*>(handle);
  g_cy->handles.erase(h);
  delete h;
}
int FDetach(libusb_device_handle*, int) { return 0; }
int FClaim(libusb_device_handle*, int number) {
  g_cy->claimed = number;
  return 0;
}
int FRelease(libusb_device_handle*, int) {
  ++g_cy->released;
  return 0;
}
libusb_transfer* FAlloc(int) { return g_cy->Alloc(); }
int FSubmit(libusb_transfer* t) {
  // Tested before the countdown: a start value of 5 lets five submits through and fails the sixth.
  // With -1 neither branch is taken.
  if (g_cy->submitsBeforeFailure == 0) return LIBUSB_ERROR_IO;
  if (g_cy->submitsBeforeFailure > 0) --g_cy->submitsBeforeFailure;
  return g_cy->Submit(t);
}
int FCancel(libusb_transfer* t) { return g_cy->Cancel(t); }
void FFree(libusb_transfer* t) { g_cy->Free(t); }
// Ignores the time-out and returns at once. The order matters: first the hook, then pending
// callbacks, and new streamed data only in a pass that called nothing back.
int FEvents(libusb_context*, timeval*, int*) {
  if (g_cy->onEventPass) g_cy->onEventPass();
  if (g_cy->CallBackDone() > 0) return 0;
  if (g_cy->streaming) g_cy->CompleteFront(CountingBlock(g_cy->streamed++));
  // Since a pass does not block, code waiting for an event spins through here; yielding gives the
  // other threads of a test a chance to run.
  std::this_thread::yield();
  return 0;
}
int FBulk(libusb_device_handle*, unsigned char, unsigned char*, int, int*, unsigned int) { return LIBUSB_ERROR_IO; }
int FControl(libusb_device_handle*, uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
             unsigned char* data, uint16_t length, unsigned int timeoutMs) {
  // Every control request in every test is thereby checked for the transport's 2000 ms time-out.
  EXPECT_EQ(timeoutMs, 2000u);
  ControlSetup s{requestType, request, value, index, Bytes(data, data + length)};
  // For an IN request the buffer holds only what the caller left in it, so the record keeps its
  // length and drops the contents.
  if (requestType & 0x80) std::fill(s.data.begin(), s.data.end(), 0);
  // Recorded before the outcome is decided, so requests that fail are listed too.
  g_cy->requests.push_back(s);
  if (requestType & 0x80) {
    Bytes answer = g_cy->answerIn(s);
    if (answer.empty()) return LIBUSB_ERROR_PIPE;
    // Copies no more than the caller's buffer holds and returns the count moved. A 2-byte answer
    // to a 4-byte request returns 2, which the caller can tell from a whole data stage.
    memcpy(data, answer.data(), std::min<size_t>(answer.size(), length));
    return static_cast<int>(std::min<size_t>(answer.size(), length));
  }
  return g_cy->failOut ? static_cast<int>(LIBUSB_ERROR_PIPE) : static_cast<int>(length);
}

// Filled by position, so the order must follow the fields of tagLIBUSB_API. FBus and FPort, like
// FSubmit and FCancel, have the same signature, and swapping them would still compile.
const tagLIBUSB_API kUsb = {FInit,  FExit,   FLog,     FList,   FFreeList, FDescriptor, FBus,  FPort,
                            FConfig, FFreeConfig, FOpen, FClose, FDetach,  FClaim,  FRelease,  libusb_error_name,
                            FAlloc, FSubmit, FCancel, FFree,   FEvents,   FBulk};
const tagCYUSB_API kApi = {&kUsb, FControl};

class CyUsbTest : public ::testing::Test {
protected:
  void SetUp() override { g_cy = &usb; }
  void TearDown() override {
    // Runs after the locals of the test body are destroyed, so what a transport's destructor
    // releases counts as released.
    EXPECT_TRUE(usb.allocated.empty()) << "transfers left allocated";
    EXPECT_TRUE(usb.handles.empty()) << "handles left open";
    g_cy = nullptr;
  }
  FakeCyUsb usb;
};

TEST_F(CyUsbTest, FirmwareVersionChoosesTheRequestSetOfTheDevice) {
  struct Case {
    Bytes answer;
    const char* version;
    uint8_t selectRequest;  // the chip-select request a register write then uses
  } cases[] = {
      {{0x00, 0x01, 0x02, 0x03}, "V1.2.3", 0xA1},
      {{0x00, 0x00, 0x07, 0x09}, "V0.1.0", 0xBC},  // major 0: the older set, version fixed
      {{}, "V0.1.0", 0xBC},                       // no answer to 0xF0 at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    usb.requests.clear();
    // Holds c by reference, which is valid only within this round; the device is destroyed before
    // the round ends.
    usb.answerIn = [&](const ControlSetup& s) -> Bytes { return s.request == 0xF0 ? c.answer : Bytes(s.data.size(), 0); };
    {
      CRadarDevice_Talon2 device(&kApi);
      ASSERT_EQ(device.Open(RADAR_CHIP_GARNET_E), 1);
      CBaseStringA version;
      device.GetVersion(&version);
      EXPECT_STREQ(version.GetString(), c.version);
      // The version request goes out whichever set is chosen in the end: the answer 00 00 07 09
      // reads as 0.7.9, but major 0 selects the older set, which reports its fixed 0.1.0.
      auto f0 = usb.Requests(0xF0);
      ASSERT_FALSE(f0.empty());
      EXPECT_EQ(f0[0].requestType, 0xC0);
      EXPECT_EQ(f0[0].data.size(), 4u);
      // Drops the requests made by Open, so that entry 0 below is the first one StartCmdMode
      // sends.
      usb.requests.clear();
      EXPECT_EQ(device.StartCmdMode(0, 0, 0), 1);
      ASSERT_FALSE(usb.requests.empty());
      EXPECT_EQ(usb.requests[0].request, c.selectRequest);
      EXPECT_EQ(usb.claimed, 0);
    }
    // Close was not called; the device's destructor has to give the handle back.
    EXPECT_TRUE(usb.handles.empty());
  }
}

TEST_F(CyUsbTest, V10RegisterRequests) {
  CCyUSB_V10 usbIf(&kApi);
  ASSERT_EQ(usbIf.Open(0x04B4, 0x00F1), 1);
  EXPECT_EQ(usbIf.IsOpen(0x04B4, 0x00F1), 1);
  EXPECT_EQ(usbIf.IsOpen(0x04B4, 0x00F2), 0);
  usb.requests.clear();
  ASSERT_EQ(usbIf.WriteRegister(1, 0x61, 0x12345, 0xABCDE), 1);
  ASSERT_EQ(usbIf.WriteRegister(1, 0x61, 0x0104, 50), 1);
  ASSERT_EQ(usbIf.WriteRegister(2, 0x3A, 0x60001100, 0x201C), 1);
  ASSERT_EQ(usb.requests.size(), 5u);
  // Chip select once for two writes to 0x61, again for 0x3A.
  EXPECT_EQ(usb.requests[0].request, 0xA1);
  EXPECT_EQ(usb.requests[0].requestType, 0x40);
  EXPECT_EQ(usb.requests[0].data, Bytes({0x61, 0, 0, 0}));
  EXPECT_EQ(usb.requests[1].request, 0xA5);
  EXPECT_EQ(usb.requests[1].value, 0x2345);  // register cut to 16 bits
  EXPECT_EQ(usb.requests[1].index, 0);
  EXPECT_EQ(usb.requests[1].data, Bytes({0xDE, 0xBC, 0, 0}));  // value cut to 16 bits, little-endian
  EXPECT_EQ(usb.requests[2].request, 0xA5);
  EXPECT_EQ(usb.requests[3].request, 0xA1);
  EXPECT_EQ(usb.requests[3].data, Bytes({0x3A, 0, 0, 0}));
  EXPECT_EQ(usb.requests[4].request, 0xA9);
  // The 32-bit register 0x60001100 is split: the low half 0x1100 travels in Value, the high half
  // 0x6000 in Index.
  EXPECT_EQ(usb.requests[4].value, 0x1100);
  EXPECT_EQ(usb.requests[4].index, 0x6000);
  EXPECT_EQ(usb.requests[4].data, Bytes({0x1C, 0x20, 0, 0}));

  usb.answerIn = [](const ControlSetup&) { return Bytes({0x12, 0x34, 0x56, 0x78}); };
  int value = 0;
  ASSERT_EQ(usbIf.ReadRegister(0, 0x3A, 0x73, &value), 1);
  EXPECT_EQ(static_cast<uint32_t>(value), 0x12345678u);
  EXPECT_EQ(usb.requests.back().request, 0xA2);
  EXPECT_EQ(usb.requests.back().value, 0x73);

  size_t before = usb.requests.size();
  // An unknown register type is refused before anything goes to the board, so the request count
  // stays as it was.
  EXPECT_EQ(usbIf.ReadRegister(3, 0x3A, 0x73, &value), 0);
  EXPECT_EQ(usbIf.WriteRegister(-1, 0x3A, 0x73, 1), 0);
  EXPECT_EQ(usb.requests.size(), before);
  usbIf.Close();
  EXPECT_EQ(usbIf.IsOpen(0x04B4, 0x00F1), 0);
  CBaseStringA version;
  usbIf.GetVersionString(&version);
  EXPECT_STREQ(version.GetString(), "Unknown");
}

TEST_F(CyUsbTest, OldRegisterRequests) {
  CCyUSB_Old usbIf(&kApi);
  ASSERT_EQ(usbIf.Open(0x04B4, 0x00F1), 1);
  usb.requests.clear();
  // Only 0xB3, the 32-bit read, gets four bytes; the 16-bit reads get two, which are also
  // big-endian: AB CD is 0xABCD.
  usb.answerIn = [](const ControlSetup& s) { return s.request == 0xB3 ? Bytes({0xFE, 0xDC, 0xBA, 0x98}) : Bytes({0xAB, 0xCD}); };
  int value = 0;
  ASSERT_EQ(usbIf.ReadRegister(2, 0x40, 0x60001074, &value), 1);
  EXPECT_EQ(static_cast<uint32_t>(value), 0xFEDCBA98u);  // all 32 bits
  ASSERT_EQ(usb.requests.size(), 2u);
  EXPECT_EQ(usb.requests[0].request, 0xBC);
  EXPECT_EQ(usb.requests[0].value, 0x40);
  EXPECT_EQ(usb.requests[0].data.size(), 512u);
  EXPECT_EQ(usb.requests[0].data[0], 1);
  EXPECT_EQ(usb.requests[1].request, 0xB3);
  // The halves lie the other way round than in the V10 set: here Value carries the high half of
  // the register and Index the low half.
  EXPECT_EQ(usb.requests[1].value, 0x6000);
  EXPECT_EQ(usb.requests[1].index, 0x1074);
  ASSERT_EQ(usbIf.ReadRegister(1, 0x40, 0x0073, &value), 1);
  EXPECT_EQ(value, 0xABCD);
  EXPECT_EQ(usb.requests.back().request, 0xB1);
  EXPECT_EQ(usb.requests.back().index, 0x73);

  ASSERT_EQ(usbIf.WriteRegister(2, 0x40, 0x60000814, 0x882B), 1);
  // A reference into the requests vector, valid only until the next request is recorded, so w must
  // not be used after the next register access.
  const ControlSetup& w = usb.requests.back();
  EXPECT_EQ(w.request, 0xB2);
  EXPECT_EQ(w.value, 0x882B);
  EXPECT_EQ(w.index, 0x0814);
  ASSERT_EQ(w.data.size(), 512u);
  // The data stage starts with the register and then the value, both big-endian in four bytes; the
  // rest is padding, of which the ninth byte is checked. The request's Value repeats the low 16
  // bits, 0x882B.
  EXPECT_EQ(Bytes(w.data.begin(), w.data.begin() + 9), Bytes({0x60, 0x00, 0x08, 0x14, 0x00, 0x00, 0x88, 0x2B, 0x00}));
  ASSERT_EQ(usbIf.WriteRegister(0, 0x40, 0x71, 0x5021), 1);
  EXPECT_EQ(usb.requests.back().request, 0xBA);
  EXPECT_EQ(usb.requests.back().index, 0x71);
  EXPECT_EQ(usb.requests.back().value, 0x5021);
  EXPECT_EQ(usb.requests.back().data[0], 1);

  usb.failOut = true;
  // Chip 0x41 differs from the selected 0x40, so a chip select is due first, and its failure has
  // to fail the whole write.
  EXPECT_EQ(usbIf.WriteRegister(0, 0x41, 0x71, 1), 0);  // the chip select fails
  usbIf.Close();
}

TEST_F(CyUsbTest, OpenFindsOnlyTheBoardsIds) {
  // Each device matches only one of the two ids, so both have to be compared.
  usb.devices = {{0x04B4, 0x1234, true}, {0x1111, 0x00F1, true}};
  CCyUSB_V10 usbIf(&kApi);
  EXPECT_EQ(usbIf.Open(0x04B4, 0x00F1), 0);
  EXPECT_TRUE(usb.handles.empty());
  // The first match cannot be opened; Open has to go on to the second instead of giving up.
  usb.devices = {{0x04B4, 0x00F1, false}, {0x04B4, 0x00F1, true}};
  EXPECT_EQ(usbIf.Open(0x04B4, 0x00F1), 1);
  EXPECT_EQ(usb.handles.size(), 1u);
  usbIf.Close();
  EXPECT_EQ(usb.released, 1);
}

TEST_F(CyUsbTest, BulkTransfersAreHandedOutInQueueOrderAndSurviveAQuietPause) {
  CCyUSB_V10 usbIf(&kApi);
  ASSERT_EQ(usbIf.Open(0x04B4, 0x00F1), 1);
  ASSERT_EQ(usbIf.StartBulkIn(40960), 1);
  ASSERT_EQ(usb.queued.size(), 16u);
  EXPECT_EQ(usb.queued[0]->endpoint, 0x86);
  EXPECT_EQ(usb.queued[0]->length, 40960);
  EXPECT_EQ(usb.queued[0]->buffer[0], 0xEF);

  // A pause longer than the wait: nothing is handed out, nothing cancelled.
  int length = 0, slot = -1;
  EXPECT_EQ(usbIf.WaitBulkIn(&length, &slot, 20), nullptr);
  EXPECT_EQ(usb.queued.size(), 16u);
  EXPECT_EQ(usbIf.IsOpen(0x04B4, 0x00F1), 1);

  // The second transfer completes first: it waits for the first.
  usb.Complete(1, Bytes(100, 0x22));
  EXPECT_EQ(usbIf.WaitBulkIn(&length, &slot, 0), nullptr);
  usb.Complete(0, Bytes(50, 0x11));
  unsigned char* block = usbIf.WaitBulkIn(&length, &slot, 1000);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(length, 50);
  EXPECT_EQ(block[0], 0x11);
  usbIf.ResubmitBulkIn(0);
  block = usbIf.WaitBulkIn(&length, &slot, 1000);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(slot, 1);
  EXPECT_EQ(length, 100);
  usbIf.ResubmitBulkIn(1);
  // Both blocks were given back: 14 transfers still waiting plus 2 queued again.
  EXPECT_EQ(usb.queued.size(), 16u);

  // A transfer that ends in an error marks the transport failed.
  usb.Complete(0, {}, LIBUSB_TRANSFER_ERROR);
  // Null stands for a time-out as well as for a failed transfer; only IsOpen tells them apart.
  EXPECT_EQ(usbIf.WaitBulkIn(&length, &slot, 1000), nullptr);
  EXPECT_EQ(usbIf.IsOpen(0x04B4, 0x00F1), 0);
  usbIf.StopBulkIn();
  EXPECT_TRUE(usb.queued.empty());
  EXPECT_TRUE(usb.allocated.empty());
  usbIf.Close();
}

TEST_F(CyUsbTest, DeviceFetchAnswersZeroOnAQuietBoardAndStaysConnected) {
  CRadarDevice_Talon2 device(&kApi);
  ASSERT_EQ(device.Open(RADAR_CHIP_GARNET_E), 1);
  device.Start();
  tagRADAR_DATA_BUFFER block;
  EXPECT_EQ(device.FetchDataBuffer(&block, 50), 0);
  EXPECT_EQ(device.IsConnected(), 1);
  EXPECT_EQ(usb.queued.size(), 16u);
  usb.Complete(0, Bytes(8, 0x5A));
  ASSERT_EQ(device.FetchDataBuffer(&block, 50), 1);
  EXPECT_EQ(block.length, 8);
  // The handle carries the slot index as a pointer, so null is a valid handle and cannot serve as
  // a sign for no block.
  EXPECT_EQ(block.handle, nullptr);  // slot 0
  device.CommitDataBuffer(&block);
  EXPECT_EQ(usb.queued.size(), 16u);
  device.Stop();
  EXPECT_TRUE(usb.queued.empty());
  device.Close();
}

// The read thread gives its block back while a stop waits for the
// cancelled transfers, between two frames (the board sends nothing).
TEST_F(CyUsbTest, ABlockCommittedWhileTheQueueStopsIsNotQueuedAgain) {
  CCyUSB_V10 usbIf(&kApi);
  ASSERT_EQ(usbIf.Open(0x04B4, 0x00F1), 1);
  ASSERT_EQ(usbIf.StartBulkIn(512), 1);
  usb.Complete(0, Bytes(16, 0x33));
  int length = 0, slot = -1;
  ASSERT_NE(usbIf.WaitBulkIn(&length, &slot, 1000), nullptr);
  ASSERT_EQ(slot, 0);
  LogCapture log;
  int commits = 0;
  // Runs inside StopBulkIn's wait. The counter counts event passes, not commits, and lets only the
  // first pass give the block back.
  usb.onEventPass = [&] {
    if (commits++ == 0) usbIf.ResubmitBulkIn(slot);
  };
  usbIf.StopBulkIn();
  // The hook refers to locals of this test and would otherwise run again in the event passes of
  // the later Close.
  usb.onEventPass = nullptr;
  EXPECT_GT(commits, 0) << "the stop waited for the cancelled transfers";
  EXPECT_EQ(usb.QueuedCount(), 0u);
  EXPECT_TRUE(usb.allocated.empty()) << "a transfer was left to libusb";
  EXPECT_FALSE(log.Contains("did not end"));
  // The queue starts again with every transfer.
  ASSERT_EQ(usbIf.StartBulkIn(512), 1);
  EXPECT_EQ(usb.QueuedCount(), 16u);
  usbIf.Close();
}

TEST_F(CyUsbTest, CloseWithTransfersRunningStopsThemFirst) {
  CCyUSB_V10 usbIf(&kApi);
  ASSERT_EQ(usbIf.Open(0x04B4, 0x00F1), 1);
  ASSERT_EQ(usbIf.StartBulkIn(512), 1);
  usbIf.Close();
  EXPECT_TRUE(usb.queued.empty());
  EXPECT_TRUE(usb.allocated.empty());
  EXPECT_EQ(usbIf.StartBulkIn(512), 0);  // nothing open
}

// A bulk-in queue that could not be started leaves a stream that stops:
// the board reads as not connected at once, and what was queued still
// arrives.
TEST_F(CyUsbTest, AQueueThatCouldNotStartReadsAsNotConnectedAndLosesNothing) {
  struct Case {
    const char* what;
    bool unplug;
    int submitsBeforeFailure;
    int queued;
  } cases[] = {
      {"board unplugged between open and start", true, -1, 0},
      {"the sixth of sixteen submits fails", false, 5, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fake is shared by both cases, so the unplugged state of the first must be undone before
    // the next Open.
    usb.unplugged = false;
    CRadarDevice_Talon2 device(&kApi);
    device.SetPauseMs(1);
    ASSERT_EQ(device.Open(RADAR_CHIP_GARNET_E), 1);
    if (c.unplug) usb.Unplug();
    usb.submitsBeforeFailure = c.submitsBeforeFailure;
    device.Start();
    // Ends the injected failure right after the start, so that it cannot affect later submits.
    usb.submitsBeforeFailure = -1;
    EXPECT_EQ(device.IsConnected(), 0);
    ASSERT_EQ(usb.queued.size(), static_cast<size_t>(c.queued));
    // Block n is filled with the value n, so the fetch loop below checks the order as well as the
    // arrival.
    for (int n = 0; n < c.queued; ++n) usb.Complete(0, Bytes(8, static_cast<unsigned char>(n)));
    tagRADAR_DATA_BUFFER block;
    for (int n = 0; n < c.queued; ++n) {
      ASSERT_EQ(device.FetchDataBuffer(&block, 1000), 1);
      EXPECT_EQ(Bytes(block.data, block.data + block.length), Bytes(8, static_cast<unsigned char>(n)));
      device.CommitDataBuffer(&block);
    }
    EXPECT_EQ(device.FetchDataBuffer(&block, 20), 0);
    // Handing out the blocks that did arrive does not clear the failure; that takes a new Open.
    EXPECT_EQ(device.IsConnected(), 0);
    device.Stop();
    device.Close();
  }
}

// ReConnect from the application's thread while the pipeline's read thread
// fetches, reads and commits blocks: a block stays valid until committed,
// no transfer is used after it was freed or submitted while still queued,
// none is left behind, and the stream goes on after the last reconnect.
TEST_F(CyUsbTest, ReConnectWhileTheReadThreadFetchesAndCommits) {
  // A plain bool, so it is set before the reader thread starts and cleared only after the join.
  usb.streaming = true;
  CRadarDevice_Talon2 device(&kApi);
  ASSERT_EQ(device.Open(RADAR_CHIP_GARNET_E), 1);
  device.Start();
  LogCapture log;
  std::atomic<bool> stop{false};
  std::atomic<int> fetched{0}, badBlocks{0};
  std::thread reader([&] {
    tagRADAR_DATA_BUFFER block;
    while (!stop.load()) {
      // The short wait brings the loop back to the stop flag even when no block arrives.
      if (!device.FetchDataBuffer(&block, 5)) continue;
      ++fetched;
      HQ_Sleep(1);  // the block is held a while, as the recorder writes it out
      // The first byte may be anything, since blocks are numbered modulo 256, but each later byte
      // must be one higher than the one before. A buffer refilled or overwritten while held breaks
      // the run: the 0xEF fill already fails at index 1.
      bool counting = block.length == 256;
      for (int i = 1; counting && i < block.length; ++i)
        counting = block.data[i] == static_cast<unsigned char>(block.data[0] + i);
      if (!counting) ++badBlocks;
      device.CommitDataBuffer(&block);
    }
  });
  auto waitForBlocks = [&](int count) {
    int until = fetched.load() + count;
    // The 10 second limit turns a stream that has died into a failed expectation instead of a
    // hang.
    for (uint32_t start = MS_GetTime(); fetched.load() < until && MS_GetTime() - start < 10000;) HQ_Sleep(0);
    return fetched.load() >= until;
  };
  int reconnects = 0;
  bool streamed = true;
  for (int i = 0; i < 100 && streamed; ++i) {
    streamed = waitForBlocks(1);  // a block is held now, or about to be
    reconnects += device.ReConnect();
  }
  // 32 blocks are twice the 16 slots, so they cannot all come from the first round of transfers;
  // slots must have been queued again after the last reconnect.
  streamed = streamed && waitForBlocks(32);
  stop = true;
  // The reader uses the device and the counters by reference, so it has to end before the results
  // are read and the device is closed.
  reader.join();
  EXPECT_EQ(reconnects, 100);
  EXPECT_TRUE(streamed) << "the stream goes on";
  EXPECT_EQ(badBlocks.load(), 0);
  EXPECT_EQ(device.IsConnected(), 1);
  EXPECT_FALSE(log.Contains("did not end"));
  EXPECT_FALSE(log.Contains("not queued"));
  usb.streaming = false;
  device.Close();
}

}  // namespace
