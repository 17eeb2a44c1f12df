// A stand-in for one adapter family's library, built as a shared object for
// the device tests (FAKE_ADAPTER_TMUSB or FAKE_ADAPTER_USB2ALL chooses the
// family). Registers live in a map per chip address; the UART serves
// scripted chunks and errors.
#include "procyra/device/testlib/FakeAdapterState.h"

#include <cstring>

// C linkage keeps each symbol name unmangled, so a lookup by plain name such as "USB_ScanDevice"
// finds it, and default visibility exports it even in a build that hides symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The one state of this shared object, used by every entry point below. It lives inside the
// library, so a pointer from FakeAdapter_State holds only while the library stays loaded.
tagFAKE_ADAPTER_STATE g_state;

// Bytes 0x12 0x34 give 0x1234, and n = 0 gives 0. Beyond four bytes the earliest ones are shifted
// out.
uint32_t BigEndian(const unsigned char* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

// Needs g_state.lock held. Each scripted failure is used up by one I2C call: failNextIIC = 2 fails
// two calls and lets the third through. Callers record the call first, so failed tries are counted
// too.
bool TakeIICFailure() {
  if (g_state.failNextIIC <= 0) return false;
  --g_state.failNextIIC;
  return true;
}

// Splits a register write into address and data by its length (3: 1 + 2,
// 4: 2 + 2, 8: 4 + 4).
void StoreWrite(int chip, const unsigned char* addr, int addrCount, const unsigned char* data, int dataCount) {
  // Address width is not part of the key: the one-byte address 0x10 and the two-byte address
  // 0x0010 name the same register. A repeated write replaces the value.
  g_state.registers[chip][BigEndian(addr, addrCount)] = BigEndian(data, dataCount);
}

// Needs g_state.lock held. A register that was never written reads as 0, and the lookup adds an
// entry for it.
void LoadRead(int chip, const unsigned char* addr, int addrCount, unsigned char* read, int readCount) {
  uint32_t v = g_state.registers[chip][BigEndian(addr, addrCount)];
  // Most significant byte first: 0x1234 with readCount 2 gives 0x12, then 0x34. readCount must not
  // exceed 4, because a 32-bit value cannot be shifted by 32 or more.
  for (int i = 0; i < readCount; ++i) read[i] = static_cast<unsigned char>(v >> (8 * (readCount - 1 - i)));
}

// Serves one scripted entry per call, between two records, so a test can see from their order
// whether another library call ran during the read.
int ServeUart(unsigned char* buffer, int room) {
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> guard(g_state.lock);
    g_state.Record("UART_Read", -1, {}, {room});
    // The hook is copied under the lock but run after its release. It may therefore block or take
    // the lock itself; the mutex is not recursive, so calling it under the lock would deadlock.
    hook = g_state.uartHook;
  }
  if (hook) hook();
  std::lock_guard<std::mutex> guard(g_state.lock);
  g_state.Record("UART_Read_End", -1, {}, {});
  if (g_state.uart.empty()) return 0;
  // The entry leaves the queue whole, whether it is a chunk or an error, so an error is reported
  // once.
  auto chunk = g_state.uart.front();
  g_state.uart.pop_front();
  if (chunk.error < 0) return chunk.error;
  // Bytes beyond room are dropped with the entry: a chunk of 1500 with room 1024 answers 1024, and
  // the next read starts at the next entry.
  int n = static_cast<int>(chunk.bytes.size()) < room ? static_cast<int>(chunk.bytes.size()) : room;
  memcpy(buffer, chunk.bytes.data(), static_cast<size_t>(n));
  return n;
}

}  // namespace

// Hands out the state without locking; the caller takes its lock before touching fields that other
// threads may use.
FAKE_EXPORT tagFAKE_ADAPTER_STATE* FakeAdapter_State() { return &g_state; }

#if defined(FAKE_ADAPTER_TMUSB)

FAKE_EXPORT int USB_ScanDevice(int* handles) {
  std::lock_guard<std::mutex> guard(g_state.lock);
  g_state.Record("USB_ScanDevice", -1, {}, {});
  // Writes every scripted handle, so the caller's array must have room for all of them. An empty
  // list writes nothing and reports 0 adapters.
  for (size_t i = 0; i < g_state.scanHandles.size(); ++i) handles[i] = g_state.scanHandles[i];
  return static_cast<int>(g_state.scanHandles.size());
}

FAKE_EXPORT uint8_t USB_OpenDevice(int handle) {
  std::lock_guard<std::mutex> guard(g_state.lock);
  g_state.Record("USB_OpenDevice", -1, {}, {handle});
  return static_cast<uint8_t>(g_state.openResult);
}

FAKE_EXPORT uint8_t USB_CloseDevice(int handle) {
  std::lock_guard<std::mutex> guard(g_state.lock);
  g_state.Record("USB_CloseDevice", -1, {}, {handle});
  return 1;
}

FAKE_EXPORT int IIC_Init(int handle, int channel, const void* config) {
  std::lock_guard<std::mutex> guard(g_state.lock);
  g_state.Record("IIC_Init", -1, {}, {handle, channel});
  const auto* p = static_cast<const unsigned char*>(config);
  // Copies exactly nine bytes, so the record can still be examined after the caller's own has
  // gone.
  g_state.iicConfig.assign(p, p + 9);
  return g_state.iicInitResult;
}

FAKE_EXPORT int IIC_WriteBytes(int handle, int channel, uint16_t chip, const uint8_t* bytes, int count,
                               int timeoutMs) {
  std::lock_guard<std::mutex> guard(g_state.lock);
  g_state.Record("IIC_WriteBytes", chip, std::vector<unsigned char>(bytes, bytes + count), {handle, channel, timeoutMs});
  if (TakeIICFailure()) return -1;
  // The call carries only a total length, so the split is inferred from it: bytes 10 12 34 (hex)
  // become address 0x10 and value 0x1234.
  int addrCount = count == 3 ? 1 : count / 2;
  StoreWrite(chip, bytes, addrCount, bytes + addrCount, count - addrCount);
  return 0;
}

FAKE_EXPORT int IIC_WriteReadBytes(int handle, int channel, uint16_t chip, const uint8_t* addr, int addrCount,
                                   uint8_t* read, int readCount, int timeoutMs) {
  std::lock_guard<std::mutex> guard(g_state.lock);
  g_state.Record("IIC_WriteReadBytes", chip, std::vector<unsigned char>(addr, addr + addrCount),
                 {handle, channel, readCount, timeoutMs});
  // Answers before LoadRead, so a failed read leaves the caller's buffer untouched.
  if (TakeIICFailure()) return -1;
  LoadRead(chip, addr, addrCount, read, readCount);
  return 0;
}

FAKE_EXPORT int UART_Init(int handle, uint8_t channel, const void* config) {
  std::lock_guard<std::mutex> guard(g_state.lock);
  g_state.Record("UART_Init", -1, {}, {handle, channel});
  const auto* p = static_cast<const unsigned char*>(config);
  g_state.uartConfig.assign(p, p + 8);
  return g_state.uartInitResult;
}

// This call passes no buffer size, so the room is fixed at 32768 bytes and the caller's buffer
// must hold that many if a chunk is that long.
FAKE_EXPORT int UART_ReadBytes(int, uint8_t, uint8_t* buffer, int) { return ServeUart(buffer, 0x8000); }

#elif defined(FAKE_ADAPTER_USB2ALL)

FAKE_EXPORT uint8_t OpenUsb(int index) {
  std::lock_guard<std::mutex> guard(g_state.lock);
  g_state.Record("OpenUsb", -1, {}, {index});
  return index == g_state.openIndex ? 1 : 0;
}

FAKE_EXPORT uint8_t CloseUsb(int index) {
  std::lock_guard<std::mutex> guard(g_state.lock);
  g_state.Record("CloseUsb", -1, {}, {index});
  return 1;
}

FAKE_EXPORT uint8_t ConfigIICParam(int rate, int index) {
  std::lock_guard<std::mutex> guard(g_state.lock);
  g_state.Record("ConfigIICParam", -1, {}, {rate, index});
  // The setting means the same for both families, 0 for success; here it is turned into this
  // family's non-zero success result.
  return g_state.iicInitResult == 0 ? 1 : 0;
}

FAKE_EXPORT uint8_t IICRegisterSend(int mode, int chip, const uint8_t* addr, const uint8_t* data, uint8_t addrCount,
                                    int dataCount, int index) {
  std::lock_guard<std::mutex> guard(g_state.lock);
  std::vector<unsigned char> bytes(addr, addr + addrCount);
  // Address and data arrive separately and are joined, so the record has the same layout as one
  // from IIC_WriteBytes.
  bytes.insert(bytes.end(), data, data + dataCount);
  g_state.Record("IICRegisterSend", chip, bytes, {mode, addrCount, dataCount, index});
  // Failure is 0 in this family, where the other one answers -1.
  if (TakeIICFailure()) return 0;
  StoreWrite(chip, addr, addrCount, data, dataCount);
  return 1;
}

FAKE_EXPORT uint8_t IICRegisterRead(int mode, int chip, const uint8_t* addr, uint8_t* read, uint8_t addrCount,
                                    int readCount, int index) {
  std::lock_guard<std::mutex> guard(g_state.lock);
  g_state.Record("IICRegisterRead", chip, std::vector<unsigned char>(addr, addr + addrCount),
                 {mode, addrCount, readCount, index});
  if (TakeIICFailure()) return 0;
  LoadRead(chip, addr, addrCount, read, readCount);
  return 1;
}

FAKE_EXPORT uint8_t ConfigUARTParam(int baud, int a, int b, int index) {
  std::lock_guard<std::mutex> guard(g_state.lock);
  g_state.Record("ConfigUARTParam", -1, {}, {baud, a, b, index});
  return g_state.uartInitResult == 0 ? 1 : 0;
}

FAKE_EXPORT int UARTRcvData(uint8_t* buffer, int count, int) { return ServeUart(buffer, count); }

#endif
