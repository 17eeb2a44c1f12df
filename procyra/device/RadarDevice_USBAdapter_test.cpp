#include "procyra/device/RadarDevice_USBAdapter.h"

#include "procyra/device/testlib/FakeAdapterState.h"

#include "commora/DbgOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <dlfcn.h>

namespace {

using Bytes = std::vector<unsigned char>;

// One stand-in library, kept loaded by the test so its state outlives the
// device's own loads and unloads.
struct FakeLibrary {
  // Loading a path that is already loaded yields the same library, so the state found here is the
  // one the device's own load works on. It stays null when the library or its function is not
  // found, which SetUp asserts on.
  explicit FakeLibrary(const char* path) : path(path) {
    handle = dlopen(path, RTLD_NOW);
    if (handle) {
      auto get = reinterpret_cast<FakeAdapterStateFunc>(dlsym(handle, "FakeAdapter_State"));
      state = get ? get() : nullptr;
    }
  }
  ~FakeLibrary() {
    if (handle) dlclose(handle);
  }
  const char* path;
  void* handle = nullptr;
  tagFAKE_ADAPTER_STATE* state = nullptr;
};

struct Listener : IRadarDeviceListener {
  int connects = 0, disconnects = 0;
  void OnRadarDeviceConnect(IRadarDevice*, uint64_t) override { ++connects; }
  void OnRadarDeviceDisconnect(IRadarDevice*, uint64_t) override { ++disconnects; }
};

class UsbAdapterTest : public ::testing::Test {
public:
  void SetUp() override {
    ASSERT_NE(tmUsb.state, nullptr) << dlerror();
    ASSERT_NE(usb2All.state, nullptr) << dlerror();
    tmUsb.state->Clear();
    usb2All.state->Clear();
    // -1 makes this family answer at no index, so an open fails until a test provides an adapter.
    usb2All.state->openIndex = -1;
    device.GetAdapterInterface()->SetLibraryNames(tmUsb.path, usb2All.path);
    device.AddRadarDeviceListener(&listener, 0);
  }
  void TearDown() override { device.DelAllRadarDeviceListener(); }
  // A tmUSB adapter with handle 77, or a USB2UARTSPIIIC adapter at index 3.
  void OpenTmUsb(int configInterface = 0, int dspOutput = 3) {
    tmUsb.state->scanHandles = {77};
    ASSERT_EQ(device.Open(0, configInterface, dspOutput, 500000), 1);
  }
  void OpenUsb2All() {
    // With no handle to find, the device passes over the tmUSB family and tries the other one.
    tmUsb.state->scanHandles.clear();
    usb2All.state->openIndex = 3;
    ASSERT_EQ(device.Open(0, 0, 3, 921600), 1);
  }

  // Members are destroyed in reverse order, so the device closes while the listener and both
  // libraries still exist. Keep it declared last.
  FakeLibrary tmUsb{VRX_FAKE_TMUSB_PATH};
  FakeLibrary usb2All{VRX_FAKE_USB2ALL_PATH};
  Listener listener;
  CRadarDevice_USBAdapter device;
};

TEST_F(UsbAdapterTest, OpenConfiguresI2CAndUartOfTheTmUsbAdapter) {
  OpenTmUsb();
  EXPECT_EQ(device.IsConnected(), 1);
  EXPECT_EQ(listener.connects, 1);
  EXPECT_EQ(tmUsb.state->Count("USB_OpenDevice"), 1);
  EXPECT_EQ(tmUsb.state->iicConfig, Bytes({0x80, 0x1A, 0x06, 0x00, 0x00, 0x00, 1, 7, 1}));
  EXPECT_EQ(tmUsb.state->uartConfig, Bytes({0x20, 0xA1, 0x07, 0x00, 0, 0, 6, 0}));
  // Finding a tmUSB adapter ends the search; the other family is not even probed.
  EXPECT_EQ(usb2All.state->Count("OpenUsb"), 0);
  device.Close();
  EXPECT_EQ(device.IsConnected(), 0);
  EXPECT_EQ(listener.disconnects, 1);
  EXPECT_EQ(tmUsb.state->Count("USB_CloseDevice"), 1);
}

TEST_F(UsbAdapterTest, OtherFamilyOpensAtTheFirstIndexThatAnswers) {
  OpenUsb2All();
  EXPECT_EQ(usb2All.state->Count("OpenUsb"), 4);  // indices 0 to 3
  // Asserted before the loop, because the loop's checks would pass unnoticed if no such call had
  // been recorded.
  ASSERT_EQ(usb2All.state->Count("ConfigUARTParam"), 1);
  for (const auto& call : usb2All.state->calls) {
    if (call.function == "ConfigIICParam") {
      // The trailing 3 is the index at which the adapter answered; the UART call below carries it
      // too, behind the rate given to Open.
      EXPECT_EQ(call.args, std::vector<int>({400000, 3}));
    }
    if (call.function == "ConfigUARTParam") {
      EXPECT_EQ(call.args, std::vector<int>({921600, 2, 0, 3}));
    }
  }
}

TEST_F(UsbAdapterTest, OpenFailures) {
  struct Case {
    const char* what;
    std::function<void(UsbAdapterTest*)> setUp;
  } cases[] = {
      {"tmUSB adapter found but does not open, the other family is not tried",
       [](UsbAdapterTest* t) {
         t->tmUsb.state->scanHandles = {5};
         t->tmUsb.state->openResult = 0;
         t->usb2All.state->openIndex = 0;
       }},
      {"tmUSB handle -1", [](UsbAdapterTest* t) { t->tmUsb.state->scanHandles = {-1}; }},
      {"tmUSB UART set-up refused", [](UsbAdapterTest* t) {
         t->tmUsb.state->scanHandles = {5};
         t->tmUsb.state->uartInitResult = 1;
       }},
      {"other family I2C set-up refused", [](UsbAdapterTest* t) {
         t->usb2All.state->openIndex = 0;
         t->usb2All.state->iicInitResult = 1;
       }},
      {"no adapter of either family", [](UsbAdapterTest*) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from cleared libraries so that the previous case's results and call counts
    // do not carry over. The listener is not reset, so its 0 covers all cases so far.
    tmUsb.state->Clear();
    usb2All.state->Clear();
    usb2All.state->openIndex = -1;
    c.setUp(this);
    EXPECT_EQ(device.Open(0, 0, 3, 500000), 0);
    EXPECT_EQ(device.IsConnected(), 0);
    EXPECT_EQ(listener.connects, 0);
  }
  // Depends on the case without any adapter staying last in the table, since the counts are
  // cleared at the start of each turn.
  EXPECT_EQ(usb2All.state->Count("OpenUsb"), 10);  // the last case tried every index
}

TEST_F(UsbAdapterTest, UnloadableLibraryIsLoggedAndTheOtherStillServes) {
  device.GetAdapterInterface()->SetLibraryNames("/nonexistent/libUSB2XXX.so", nullptr);
  std::vector<std::string> lines;
  DbgOutputHook previous = DbgSetOutputHook(
      [](int, const char* text, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(text); },
      &lines);
  OpenUsb2All();
  // Put back before the lines vector goes out of scope, as the hook writes into it. A failed
  // assertion inside OpenUsb2All returns only from that helper, so this line is still reached.
  DbgSetOutputHook(previous, nullptr);
  bool logged = false;
  for (const auto& l : lines) logged = logged || l.find("Load /nonexistent/libUSB2XXX.so failed") == 0;
  EXPECT_TRUE(logged);
}

struct WriteCase {
  eREGISTER_BITTYPE type;
  Bytes sent;
};

// The item's address 0x1234 and value 0xABCD go out high byte first, at the widths of the type: an
// 8-bit address keeps only 0x34, while 32-bit fields are padded with leading zero bytes.
TEST_F(UsbAdapterTest, RegisterWritesSendBigEndianBytesThroughEitherFamily) {
  const WriteCase cases[] = {
      {REGISTER_A16_D16, {0x12, 0x34, 0xAB, 0xCD}},
      {REGISTER_A8_D16, {0x34, 0xAB, 0xCD}},
      {REGISTER_A32_D32, {0x00, 0x00, 0x12, 0x34, 0x00, 0x00, 0xAB, 0xCD}},
  };
  const tagRADAR_REGISTER_ITEM item = {0x1234, 0xABCD};
  for (int family = 0; family < 2; ++family) {
    // The second turn needs no explicit close, because Open closes the tmUSB adapter first.
    if (family == 0) OpenTmUsb(); else OpenUsb2All();
    tagFAKE_ADAPTER_STATE* s = family == 0 ? tmUsb.state : usb2All.state;
    const char* function = family == 0 ? "IIC_WriteBytes" : "IICRegisterSend";
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(function) + " type " + std::to_string(c.type));
      // Dropping the calls of the open and of earlier cases lets the size check prove that one
      // register write is exactly one transfer.
      s->calls.clear();
      ASSERT_EQ(device.WriteRegisterItemList(c.type, 1, 0x40, 1, &item), 1);
      ASSERT_EQ(s->calls.size(), 1u);
      EXPECT_EQ(s->calls[0].function, function);
      EXPECT_EQ(s->calls[0].chip, 0x40);
      EXPECT_EQ(s->calls[0].bytes, c.sent);
      if (family == 0) {
        EXPECT_EQ(s->calls[0].args, std::vector<int>({77, 0, 2000}));
      }
    }
  }
}

TEST_F(UsbAdapterTest, ReadOfTypeTwoStoresTheFourBytesBigEndian) {
  for (int family = 0; family < 2; ++family) {
    SCOPED_TRACE(family);
    if (family == 0) OpenTmUsb(); else OpenUsb2All();
    tagFAKE_ADAPTER_STATE* s = family == 0 ? tmUsb.state : usb2All.state;
    s->registers[0x40][0x10] = 0x01020304;
    s->registers[0x40][0x11] = 0xBEEF;
    tagRADAR_REGISTER_ITEM items[2] = {{0x10, 0}, {0x11, 0}};
    ASSERT_EQ(device.ReadRegisterItemList(REGISTER_A32_D32, 0, 0x40, 2, items), 1);
    EXPECT_EQ(items[0].value, 0x01020304u);
    EXPECT_EQ(items[1].value, 0xBEEFu);
    // The same register is read again at 16 bits: of the stored 0x01020304 only the low half
    // 0x0304 may come back, and starting from 0 shows that this read supplied it.
    items[0].value = 0;
    ASSERT_EQ(device.ReadRegisterItemList(REGISTER_A16_D16, 0, 0x40, 1, items), 1);
    EXPECT_EQ(items[0].value, 0x0304u);  // two bytes read
  }
}

TEST_F(UsbAdapterTest, RetriesThreeTimesAndStopsAtTheFirstFailingItem) {
  OpenTmUsb();
  const tagRADAR_REGISTER_ITEM items[2] = {{1, 0x11}, {2, 0x22}};
  // Two failures leave the third try to succeed, so the write answers 1 after three transfers.
  // With three failures, as below, the tries for the first item are used up and the list ends
  // there.
  tmUsb.state->failNextIIC = 2;
  EXPECT_EQ(device.WriteRegisterItemList(REGISTER_A16_D16, 0, 0x40, 1, items), 1);
  EXPECT_EQ(tmUsb.state->Count("IIC_WriteBytes"), 3);

  tmUsb.state->calls.clear();
  tmUsb.state->failNextIIC = 3;
  EXPECT_EQ(device.WriteRegisterItemList(REGISTER_A16_D16, 0, 0x40, 2, items), 0);
  EXPECT_EQ(tmUsb.state->Count("IIC_WriteBytes"), 3);  // the second item was never tried

  tagRADAR_REGISTER_ITEM read = {1, 0x5555};
  tmUsb.state->failNextIIC = 3;
  EXPECT_EQ(device.ReadRegisterItemList(REGISTER_A16_D16, 0, 0x40, 1, &read), 0);
  EXPECT_EQ(read.value, 0x5555u);  // a failed read leaves the item alone
}

TEST_F(UsbAdapterTest, NonI2CInterfaceRefusesRegistersWithoutTraffic) {
  OpenTmUsb(RADAR_CONFIG_SPI);
  // The open itself makes library calls; clearing them lets the final check show that the two
  // refused lists caused none.
  tmUsb.state->calls.clear();
  tagRADAR_REGISTER_ITEM item = {1, 2};
  EXPECT_EQ(device.WriteRegisterItemList(REGISTER_A16_D16, 0, 0x40, 1, &item), 0);
  EXPECT_EQ(device.ReadRegisterItemList(REGISTER_A16_D16, 0, 0x40, 1, &item), 0);
  EXPECT_TRUE(tmUsb.state->calls.empty());
}

TEST_F(UsbAdapterTest, FetchReadsTheUartOnlyForUartOutput) {
  OpenTmUsb(0, RADAR_DSP_OUTPUT_DSP_SPI);
  // Queued before the refused fetch and still there after it: the same three bytes arrive once the
  // output type is switched to UART.
  tmUsb.state->uart.push_back({{1, 2, 3}, 0});
  tagRADAR_DATA_BUFFER block;
  EXPECT_EQ(device.FetchDataBuffer(&block, 50), 0);
  EXPECT_EQ(tmUsb.state->Count("UART_Read"), 0);

  device.SetDspOutputType(RADAR_DSP_OUTPUT_DSP_UART);
  ASSERT_EQ(device.FetchDataBuffer(&block, 50), 1);
  EXPECT_EQ(Bytes(block.data, block.data + block.length), Bytes({1, 2, 3}));
  EXPECT_EQ(device.FetchDataBuffer(&block, 50), 0);  // nothing more
}

TEST_F(UsbAdapterTest, UartErrorClosesTheAdapterWithoutADisconnectReport) {
  OpenTmUsb();
  tmUsb.state->uart.push_back({{}, -3});
  tagRADAR_DATA_BUFFER block;
  EXPECT_EQ(device.FetchDataBuffer(&block, 50), 0);
  EXPECT_EQ(device.IsConnected(), 0);
  EXPECT_EQ(tmUsb.state->Count("USB_CloseDevice"), 1);
  EXPECT_EQ(listener.disconnects, 0);
  // From here the record shows only the next fetch, which must find the adapter closed and make no
  // library call.
  tmUsb.state->calls.clear();
  EXPECT_EQ(device.FetchDataBuffer(&block, 50), 0);
  EXPECT_TRUE(tmUsb.state->calls.empty());
  // A later open starts afresh.
  OpenTmUsb();
  EXPECT_EQ(device.IsConnected(), 1);
}

TEST_F(UsbAdapterTest, CloseWaitsForAUartReadThatIsRunning) {
  OpenTmUsb();
  std::promise<void> inRead, closeCalled;
  std::shared_future<void> closeCalledFuture = closeCalled.get_future().share();
  std::promise<void> closeReturned;
  std::shared_future<void> closeReturnedFuture = closeReturned.get_future().share();
  tmUsb.state->uartHook = [&] {
    inRead.set_value();
    closeCalledFuture.wait();
    // A close that does not wait for this read would return meanwhile.
    closeReturnedFuture.wait_for(std::chrono::milliseconds(300));
  };
  auto fetch = std::async(std::launch::async, [&] {
    tagRADAR_DATA_BUFFER block;
    return device.FetchDataBuffer(&block, 50);
  });
  inRead.get_future().wait();
  auto closer = std::async(std::launch::async, [&] {
    device.Close();
    closeReturned.set_value();
  });
  closeCalled.set_value();
  // Both threads are finished before the record is read, so the loop below needs no lock.
  fetch.get();
  closer.get();
  std::vector<std::string> order;
  for (const auto& c : tmUsb.state->calls)
    if (c.function == "UART_Read_End" || c.function == "USB_CloseDevice") order.push_back(c.function);
  EXPECT_EQ(order, std::vector<std::string>({"UART_Read_End", "USB_CloseDevice"}));
  // The hook refers to locals of this test by reference, while the library state outlives them, so
  // it is removed before they go.
  tmUsb.state->uartHook = nullptr;
}

TEST(UsbAdapterFixed, ClosedDeviceAnswersFailureValues) {
  CRadarDevice_USBAdapter device;
  CBaseStringA text;
  device.GetVersion(&text);
  EXPECT_STREQ(text.GetString(), "UA_1.0.0");
  EXPECT_EQ(device.GetSourceType(), 5);
  tagRADAR_REGISTER_ITEM item = {1, 2};
  EXPECT_EQ(device.WriteRegisterItemList(REGISTER_A16_D16, 0, 0x40, 1, &item), 0);
  EXPECT_EQ(device.ReadRegisterItemList(REGISTER_A16_D16, 0, 0x40, 1, &item), 0);
  // A count of 0 is answered with success before the adapter is checked, so even a closed device
  // returns 1.
  EXPECT_EQ(device.ReadRegisterItemList(REGISTER_A16_D16, 0, 0x40, 0, &item), 1);
  tagRADAR_DATA_BUFFER block;
  EXPECT_EQ(device.FetchDataBuffer(&block, 10), 0);
  EXPECT_EQ(device.IsConnected(), 0);
}

}  // namespace
