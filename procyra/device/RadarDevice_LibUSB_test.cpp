#include "procyra/device/RadarDevice_LibUSB.h"
#include "procyra/device/DeviceTestSupport.h"
#include "procyra/device/FakeUsbTransfers.h"

#include "commora/DbgOutput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace device_test;

Bytes Block(int n, size_t size) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<unsigned char>(n * 7 + static_cast<int>(i));
  return b;
}

// ---- a stand-in libusb: devices, transfers and a board behind them ----

struct FakeDevice {
  uint16_t vid, pid;
  uint8_t bus, port;
  bool opens;
};

struct FakeHandle {
  int device;
};

struct FakeUsb : FakeTransferQueue {
  std::vector<FakeDevice> devices;
  int claimResult = 0;
  int submitFailures = 0;   // the next this many submits fail
  int submitLimit = -1;     // submits that succeed before every further one fails (-1: no limit)
  int submits = 0;
  std::set<FakeHandle*> handles;
  std::vector<int> openedDevices;  // device index per successful open
  int claimed = -1, released = 0;
  std::vector<Bytes> written;           // bulk OUT writes
  std::function<Bytes(const Bytes&)> board;  // answers a write with bytes on the IN endpoint
  // When set, the next submitted transfer completes with these bytes at
  // once, as if another thread's event pass ran right after the submit.
  Bytes completeOnSubmit;

  // The board sends bytes: they fill the queued transfers in order.
  void Deliver(const Bytes& data, size_t chunk = 8192) {
    for (size_t at = 0; at < data.size(); at += chunk) {
      size_t n = std::min(chunk, data.size() - at);
      Complete(0, Bytes(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n)));
    }
  }
};

FakeUsb* g_usb = nullptr;

int FakeInit(libusb_context** context) {
  *context = reinterpret_cast<libusb_context*>(g_usb);
  return 0;
}
void FakeExit(libusb_context*) {}
int FakeSetLogLevel(libusb_context*, int) { return 0; }
ssize_t FakeGetDeviceList(libusb_context*, libusb_device*** list) {
  auto** array = new libusb_device*[g_usb->devices.size() + 1];
  for (size_t i = 0; i < g_usb->devices.size(); ++i) array[i] = reinterpret_cast<libusb_device*>(&g_usb->devices[i]);
  array[g_usb->devices.size()] = nullptr;
  *list = array;
  return static_cast<ssize_t>(g_usb->devices.size());
}
void FakeFreeDeviceList(libusb_device** list, int) { delete[] list; }
FakeDevice* Dev(libusb_device* d) { return reinterpret_cast<FakeDevice*>(d); }
int FakeGetDeviceDescriptor(libusb_device* d, libusb_device_descriptor* out) {
  memset(out, 0, sizeof(*out));
  out->idVendor = Dev(d)->vid;
  out->idProduct = Dev(d)->pid;
  out->bNumConfigurations = 1;
  return 0;
}
uint8_t FakeGetBus(libusb_device* d) { return Dev(d)->bus; }
uint8_t FakeGetPort(libusb_device* d) { return Dev(d)->port; }
int FakeGetConfig(libusb_device*, uint8_t, libusb_config_descriptor**) { return LIBUSB_ERROR_NOT_FOUND; }
void FakeFreeConfig(libusb_config_descriptor*) {}
int FakeOpen(libusb_device* d, libusb_device_handle** handle) {
  if (!Dev(d)->opens) return LIBUSB_ERROR_ACCESS;
  int index = static_cast<int>(Dev(d) - g_usb->devices.data());
  auto* h = new FakeHandle{index};
  g_usb->handles.insert(h);
  g_usb->openedDevices.push_back(index);
  *handle = reinterpret_cast<libusb_device_handle*>(h);
  return 0;
}
void FakeClose(libusb_device_handle* handle) {
  g_usb->CloseHandle(handle);
  auto* h = reinterpret_cast<FakeHandle*>(handle);
  g_usb->handles.erase(h);
  delete h;
}
int FakeAutoDetach(libusb_device_handle*, int) { return 0; }
int FakeClaim(libusb_device_handle* handle, int) {
  if (g_usb->claimResult == 0) g_usb->claimed = reinterpret_cast<FakeHandle*>(handle)->device;
  return g_usb->claimResult;
}
int FakeRelease(libusb_device_handle*, int) {
  ++g_usb->released;
  return 0;
}
libusb_transfer* FakeAlloc(int) { return g_usb->Alloc(); }
int FakeSubmit(libusb_transfer* t) {
  if (g_usb->submitFailures > 0) {
    --g_usb->submitFailures;
    return LIBUSB_ERROR_IO;
  }
  if (g_usb->submitLimit >= 0 && g_usb->submits >= g_usb->submitLimit) return LIBUSB_ERROR_IO;
  int rc = g_usb->Submit(t);
  if (rc != 0) return rc;
  ++g_usb->submits;
  if (!g_usb->completeOnSubmit.empty()) {
    Bytes data;
    data.swap(g_usb->completeOnSubmit);
    g_usb->Complete(g_usb->queued.size() - 1, data);
    g_usb->done.pop_back();
    t->callback(t);
  }
  return 0;
}
int FakeCancel(libusb_transfer* t) { return g_usb->Cancel(t); }
void FakeFree(libusb_transfer* t) { g_usb->Free(t); }
int FakeHandleEvents(libusb_context*, timeval*, int*) {
  g_usb->CallBackDone();
  return 0;
}
int FakeBulk(libusb_device_handle*, unsigned char endpoint, unsigned char* data, int length, int* transferred,
             unsigned int) {
  EXPECT_EQ(endpoint, 0x01);
  Bytes bytes(data, data + length);
  g_usb->written.push_back(bytes);
  *transferred = length;
  if (g_usb->board) g_usb->Deliver(g_usb->board(bytes), 64);
  return 0;
}

const tagLIBUSB_API kFakeApi = {
    FakeInit,      FakeExit,       FakeSetLogLevel, FakeGetDeviceList, FakeFreeDeviceList, FakeGetDeviceDescriptor,
    FakeGetBus,    FakeGetPort,    FakeGetConfig,   FakeFreeConfig,    FakeOpen,           FakeClose,
    FakeAutoDetach, FakeClaim,     FakeRelease,     libusb_error_name, FakeAlloc,          FakeSubmit,
    FakeCancel,    FakeFree,       FakeHandleEvents, FakeBulk,
};

constexpr int kVid = 0x0483, kPid = 0x5740;

class LibUsbTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_usb = &usb;
    usb.devices = {{kVid, kPid, 1, 1, true}};
    device = new CRadarDevice_LibUSB(&kFakeApi);
    device->AddRadarDeviceListener(&listener, 0);
  }
  void TearDown() override {
    device->DelAllRadarDeviceListener();
    delete device;
    EXPECT_TRUE(usb.allocated.empty()) << "transfers left allocated";
    EXPECT_TRUE(usb.handles.empty()) << "handles left open";
    g_usb = nullptr;
  }
  bool OpenPlain() { return device->Open(-1, -1, kVid, kPid, 2, 0, 0, 0, 100, 10) == 1; }
  Bytes FetchOne() {
    tagRADAR_DATA_BUFFER block;
    if (!device->FetchDataBuffer(&block, 0)) return {};
    Bytes out(block.data, block.data + block.length);
    device->CommitDataBuffer(&block);
    return out;
  }

  FakeUsb usb;
  CRadarDevice_LibUSB* device = nullptr;
  CountingListener listener;
};

TEST(LibUsbDevice, WithoutABoardTheListIsEmptyAndOpenFailsCleanly) {
  CRadarDevice_LibUSB device;  // the installed libusb-1.0
  CountingListener listener;
  device.AddRadarDeviceListener(&listener, 0);
  CPtrListCtrl list;
  list.AddU64(99);
  device.GetDeviceCount(0xFFFE, 0xFFFE, &list);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(device.Open(-1, -1, 0xFFFE, 0xFFFE, 2, 1, 1, 1, 100, 10), 0);
  EXPECT_EQ(device.IsConnected(), 0);
  EXPECT_EQ(listener.connects, 0);
  tagRADAR_DATA_BUFFER block;
  EXPECT_EQ(device.FetchDataBuffer(&block, 10), 0);
  unsigned char byte = 0;
  EXPECT_EQ(device.WriteCmdData(&byte, 1, 10), 0);
  EXPECT_EQ(device.ReadCmdData(&byte, 1, 10, 1), 0);
  EXPECT_EQ(device.StartCmdMode(2, 10, 10), 0);
  EXPECT_EQ(device.ReConnect(), 0);
  device.Close();
  EXPECT_EQ(listener.disconnects, 0);
  device.DelAllRadarDeviceListener();
}

TEST_F(LibUsbTest, OpenChoosesTheDeviceByIdsBusAndPort) {
  struct Case {
    std::vector<FakeDevice> devices;
    int bus, port;
    int expected;  // device index claimed, -1 none
  } cases[] = {
      {{{kVid, kPid, 1, 1, true}, {kVid, kPid, 2, 3, true}, {0x1111, kPid, 4, 4, true}}, -1, -1, 1},
      {{{kVid, kPid, 1, 1, true}, {kVid, kPid, 2, 3, true}}, 1, 1, 0},
      {{{kVid, kPid, 1, 1, true}, {kVid, kPid, 2, 3, true}}, 2, 3, 1},
      {{{kVid, kPid, 1, 1, true}, {kVid, kPid, 2, 3, true}}, 2, 9, -1},
      {{{kVid, kPid, 1, 1, true}, {kVid, kPid, 2, 3, false}}, -1, -1, 0},
      {{{0x1111, 0x2222, 1, 1, true}}, -1, -1, -1},
  };
  for (const auto& c : cases) {
    usb.devices = c.devices;
    usb.claimed = -1;
    EXPECT_EQ(device->Open(c.bus, c.port, kVid, kPid, 2, 0, 0, 0, 100, 10), c.expected >= 0 ? 1 : 0);
    EXPECT_EQ(usb.claimed, c.expected);
    EXPECT_EQ(usb.handles.size(), c.expected >= 0 ? 1u : 0u);  // earlier candidates were closed
    EXPECT_EQ(device->IsConnected(), c.expected >= 0 ? 1 : 0);
    device->Close();
  }
  CPtrListCtrl list;
  usb.devices = {{kVid, kPid, 1, 2, true}, {0x1111, kPid, 3, 3, true}, {kVid, kPid, 5, 7, false}};
  device->GetDeviceCount(kVid, kPid, &list);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetU64(0), (uint64_t{2} << 32) | 1);
  EXPECT_EQ(list.GetU64(1), (uint64_t{7} << 32) | 5);
}

TEST_F(LibUsbTest, OpenQueuesAllTransfersAndCloseCancelsAndFreesThem) {
  ASSERT_TRUE(OpenPlain());
  EXPECT_EQ(listener.connects, 1);
  EXPECT_EQ(usb.queued.size(), 256u);
  EXPECT_EQ(usb.queued[0]->endpoint, 0x81);
  EXPECT_EQ(usb.queued[0]->length, 8192);
  EXPECT_EQ(usb.queued[0]->type, LIBUSB_TRANSFER_TYPE_BULK);
  device->Close();
  device->Close();
  EXPECT_EQ(listener.disconnects, 1);
  EXPECT_TRUE(usb.queued.empty());
  EXPECT_EQ(usb.released, 1);
  EXPECT_EQ(device->IsConnected(), 0);
}

TEST_F(LibUsbTest, CompletionsOutOfOrderAreHandedOutInSubmissionOrder) {
  ASSERT_TRUE(OpenPlain());
  LogCapture log;
  usb.Complete(1, Block(1, 100));
  usb.Complete(0, Block(0, 50));
  EXPECT_EQ(FetchOne(), Block(0, 50));
  EXPECT_EQ(FetchOne(), Block(1, 100));
  EXPECT_TRUE(log.Contains("Buffer[1] Pending, Ready ID=[0]."));
  EXPECT_TRUE(FetchOne().empty());
  EXPECT_EQ(usb.queued.size(), 256u);  // both committed transfers went back in the queue
}

TEST_F(LibUsbTest, StreamWrapsAroundTheRingInOrder) {
  ASSERT_TRUE(OpenPlain());
  int next = 0;
  for (int n = 0; n < 600; ++n) {
    // Two completions at a time, the later one first.
    if (n % 2 == 0) {
      usb.Complete(1, Block(n + 1, 8192));
      usb.Complete(0, Block(n, 8192));
    }
    Bytes got = FetchOne();
    ASSERT_EQ(got, Block(next, 8192)) << n;
    ++next;
  }
}

TEST_F(LibUsbTest, ACompletionRightAfterTheResubmitIsNotLost) {
  ASSERT_TRUE(OpenPlain());
  // Fill the whole ring once, so the resubmitted slot 0 is the next in order.
  for (int n = 0; n < 256; ++n) usb.Complete(0, Block(n, 16));
  tagRADAR_DATA_BUFFER first;
  ASSERT_EQ(device->FetchDataBuffer(&first, 0), 1);
  usb.completeOnSubmit = Block(256, 16);
  device->CommitDataBuffer(&first);  // slot 0 completes while being resubmitted
  for (int n = 1; n <= 256; ++n) ASSERT_EQ(FetchOne(), Block(n, 16)) << n;
}

TEST_F(LibUsbTest, ALentBlockIsNeverReadAgain) {
  ASSERT_TRUE(OpenPlain());
  usb.Complete(0, Block(0, 4));
  tagRADAR_DATA_BUFFER lent;
  ASSERT_EQ(device->FetchDataBuffer(&lent, 0), 1);
  for (int n = 1; n < 256; ++n) usb.Complete(0, Block(n, 4));
  // A command read runs round the ring up to the block still lent out.
  std::vector<unsigned char> buf(256 * 4);
  EXPECT_EQ(device->ReadCmdData(buf.data(), 256 * 4, 20, 1), 255 * 4);
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 4), Block(1, 4));
  tagRADAR_DATA_BUFFER none;
  EXPECT_EQ(device->FetchDataBuffer(&none, 0), 0);
  EXPECT_EQ(Bytes(lent.data, lent.data + lent.length), Block(0, 4));
  device->CommitDataBuffer(&lent);
  device->CommitDataBuffer(&lent);  // a second commit changes nothing
  EXPECT_EQ(usb.queued.size(), 256u);
}

TEST_F(LibUsbTest, ErrorStatusStopsTheStreamAndReportsNotConnected) {
  ASSERT_TRUE(OpenPlain());
  LogCapture log;
  usb.Complete(0, {}, LIBUSB_TRANSFER_ERROR);
  usb.Complete(0, Block(1, 10));
  EXPECT_TRUE(FetchOne().empty());
  EXPECT_EQ(device->IsConnected(), 0);
  EXPECT_TRUE(log.Contains("transfer[0] return invalid status: 1"));
  EXPECT_TRUE(FetchOne().empty());  // the stream stays stopped at the failed slot
  ASSERT_TRUE(OpenPlain());         // a new open starts over
  EXPECT_EQ(device->IsConnected(), 1);
}

TEST_F(LibUsbTest, CommandReadsTakePartsOfSlotsAndTheFetchContinuesFromThere) {
  ASSERT_TRUE(OpenPlain());
  Bytes sent = Block(3, 20);
  usb.Complete(0, sent);
  unsigned char buf[32];
  EXPECT_EQ(device->ReadCmdData(buf, 6, 100, 1), 6);
  EXPECT_EQ(Bytes(buf, buf + 6), Bytes(sent.begin(), sent.begin() + 6));
  EXPECT_EQ(device->ReadCmdData(buf, 4, 0, 1), 4);
  EXPECT_EQ(Bytes(buf, buf + 4), Bytes(sent.begin() + 6, sent.begin() + 10));
  // The pipeline gets only what the command reads left.
  EXPECT_EQ(FetchOne(), Bytes(sent.begin() + 10, sent.end()));

  // A read spanning slots, without readAll, returns what is there.
  usb.Complete(0, Block(4, 5));
  usb.Complete(0, Block(5, 5));
  EXPECT_EQ(device->ReadCmdData(buf, 32, 20, 0), 10);
  // CleanCmdBuffer(0) discards at most one ready block.
  usb.Complete(0, Block(6, 5));
  usb.Complete(0, Block(7, 5));
  device->CleanCmdBuffer(0);
  EXPECT_EQ(FetchOne(), Block(7, 5));
}

TEST_F(LibUsbTest, HandshakeAndRegisterWritesOverTheBulkEndpoints) {
  usb.board = [](const Bytes& frame) {
    uint16_t id = static_cast<uint16_t>(frame[6] | (frame[7] << 8));
    if (id == 0xFF) return Frame(0x1FF, U16s({0, 2, 64}));
    if (id == 0x00) {
      Bytes b = U16s({0, 6});
      for (char ch : std::string("v4.5.6")) b.push_back(static_cast<unsigned char>(ch));
      return Frame(0x100, b);
    }
    return Frame(static_cast<uint16_t>(id + 0x100), U16s({0}));
  };
  ASSERT_EQ(device->Open(-1, -1, kVid, kPid, 2, 1, 1, 0, 100, 10), 1);
  EXPECT_EQ(device->IsInCmdMode(), 1);
  CBaseStringA version;
  device->GetVersion(&version);
  EXPECT_STREQ(version.GetString(), "v4.5.6");
  std::vector<tagRADAR_REGISTER_ITEM> items(30, tagRADAR_REGISTER_ITEM{0x12, 0x34});
  usb.written.clear();
  EXPECT_EQ(device->WriteRegisterItemList(REGISTER_A8_D16, 1, 0x40, 30, items.data()), 1);
  EXPECT_EQ(usb.written.size(), 3u);
  EXPECT_EQ(device->ReadFPGARegisterItemList(REGISTER_A8_D16, 0x40, 1, items.data()), 0);
  EXPECT_EQ(device->WriteFPGARegisterItemList(REGISTER_A8_D16, 0x40, 1, items.data()), 0);
  EXPECT_EQ(usb.written.size(), 3u);
  EXPECT_EQ(device->StopCmdMode(100), 1);

  // ReConnect opens again without any command exchange.
  usb.written.clear();
  EXPECT_EQ(device->ReConnect(), 1);
  EXPECT_TRUE(usb.written.empty());
  EXPECT_EQ(listener.connects, 2);
  EXPECT_EQ(listener.disconnects, 1);
}

TEST_F(LibUsbTest, FailedStepsCloseTheDevice) {
  struct Case {
    const char* what;
    int claimResult;
    int readVersion;
  } cases[] = {{"claim refused", LIBUSB_ERROR_BUSY, 0}, {"board silent", 0, 1}};
  for (const auto& c : cases) {
    usb.claimResult = c.claimResult;
    LogCapture log;
    EXPECT_EQ(device->Open(-1, -1, kVid, kPid, 2, 0, c.readVersion, 0, 10, 5), 0) << c.what;
    EXPECT_EQ(device->IsConnected(), 0) << c.what;
    EXPECT_TRUE(usb.handles.empty()) << c.what;
    EXPECT_TRUE(usb.allocated.empty()) << c.what;
    if (c.claimResult) {
      EXPECT_TRUE(log.Contains("cannot claim interface, err:LIBUSB_ERROR_BUSY"));
    }
  }
  EXPECT_EQ(listener.connects, 0);
  EXPECT_EQ(listener.disconnects, 0);
}

TEST_F(LibUsbTest, FailedSubmitsLeaveSlotsIdleAndCloseStillEnds) {
  usb.submitLimit = 10;
  ASSERT_TRUE(OpenPlain());  // a short queue does not fail the open
  EXPECT_EQ(usb.queued.size(), 10u);
  usb.submitLimit = -1;
  usb.Complete(0, Block(0, 8));
  tagRADAR_DATA_BUFFER block;
  ASSERT_EQ(device->FetchDataBuffer(&block, 0), 1);
  usb.submitFailures = 1;
  LogCapture log;
  device->CommitDataBuffer(&block);
  EXPECT_TRUE(log.Contains("Submit transfer failed"));
  EXPECT_EQ(usb.queued.size(), 9u);
  device->Close();  // only the transfers really queued are cancelled; nothing hangs
  EXPECT_TRUE(usb.queued.empty());
}

// Whatever the cancel answers, libusb may still own a transfer: it can have
// completed in the kernel with its callback still to come (a board that
// kept streaming after the pipeline stopped answers NOT_FOUND), or the
// board is gone (NO_DEVICE). Close frees a transfer only after its callback
// ran; the fake fails the test when one is freed while libusb owns it.
TEST_F(LibUsbTest, CloseFreesATransferOnlyAfterItsCallbackWhateverTheCancelAnswered) {
  struct Case {
    const char* what;
    std::function<void(FakeUsb&)> before;
  } cases[] = {
      {"board unplugged while open and idle", [](FakeUsb& u) { u.Unplug(); }},
      {"board kept streaming after the pipeline stopped",
       [](FakeUsb& u) {
         for (int n = 0; n < 100; ++n) u.Complete(0, Block(n, 64));
       }},
  };
  int opens = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    usb.unplugged = false;
    ASSERT_TRUE(OpenPlain());
    ++opens;
    c.before(usb);
    device->Close();
    EXPECT_TRUE(usb.allocated.empty()) << "every transfer called back and was freed";
    EXPECT_TRUE(usb.handles.empty());
    EXPECT_EQ(usb.released, opens);
    EXPECT_EQ(listener.disconnects, opens);
  }
  // The board back: a new open streams from the first block.
  usb.unplugged = false;
  ASSERT_TRUE(OpenPlain());
  usb.Complete(0, Block(7, 32));
  EXPECT_EQ(FetchOne(), Block(7, 32));
}

// A transfer whose cancellation outlasts the close's wait is kept away from
// the slot, which the next open queues again: libusb drops it when the
// handle closes, or (a kinder library) calls it back late; neither frees it
// under libusb nor lets its bytes into the next run's stream.
TEST_F(LibUsbTest, ATransferThatOutlastsTheCloseNeverReachesTheNextRun) {
  device->SetCloseWaitMs(20);
  for (bool dropsAtClose : {true, false}) {
    SCOPED_TRACE(dropsAtClose ? "libusb drops it at close" : "its callback comes after the next open");
    usb.closeDropsInFlight = dropsAtClose;
    usb.holdCancels = true;
    ASSERT_TRUE(OpenPlain());
    LogCapture log;
    device->Close();  // returns within its wait, every transfer still held
    EXPECT_TRUE(usb.handles.empty());
    EXPECT_TRUE(log.Contains("never returned"));
    usb.holdCancels = false;
    size_t held = usb.QueuedCount();
    ASSERT_TRUE(OpenPlain());
    // The old transfers complete late, with stale bytes, ahead of the new ones.
    for (size_t n = 0; n < held; ++n) usb.Complete(0, Bytes(16, 0xEE));
    usb.Complete(0, Block(1, 16));
    usb.Complete(0, Block(2, 16));
    EXPECT_EQ(FetchOne(), Block(1, 16));
    EXPECT_EQ(FetchOne(), Block(2, 16));
    EXPECT_TRUE(FetchOne().empty());
    device->Close();
  }
}

// A stream that stops because a slot cannot be queued again reads as not
// connected, as one that ended with an error status does.
TEST_F(LibUsbTest, AStreamThatCanNoLongerBeQueuedReadsAsNotConnected) {
  struct Case {
    const char* what;
    std::function<void(FakeUsb&)> fault;
  } cases[] = {
      {"resubmit refused", [](FakeUsb& u) { u.submitFailures = 1; }},
      {"board unplugged", [](FakeUsb& u) { u.Unplug(); }},
      {"endpoint halted", [](FakeUsb& u) { u.Halt(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    usb.unplugged = usb.halted = false;
    ASSERT_TRUE(OpenPlain());
    usb.Complete(0, Block(0, 8));
    tagRADAR_DATA_BUFFER block;
    ASSERT_EQ(device->FetchDataBuffer(&block, 0), 1);
    c.fault(usb);
    device->CommitDataBuffer(&block);
    device->FetchDataBuffer(&block, 0);  // an event pass
    EXPECT_EQ(device->IsConnected(), 0);
    device->Close();
    EXPECT_TRUE(usb.allocated.empty());
  }
}

}  // namespace
