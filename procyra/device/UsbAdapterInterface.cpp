/*
 * Drives a USB adapter for I2C registers and UART input through one of two vendor libraries loaded
 * at run time. OpenUsbAdapter loads both, picks one by scanning for a device, and records the
 * choice in m_libraryInUse and the device in m_handle, where -1 means closed. Register and UART
 * calls then branch on that choice and turn the libraries' differing results into one convention.
 * They hold m_useLock shared during a transfer, while opening and closing take it exclusively, so
 * a library is not unloaded under a running call.
 */
#include "procyra/device/UsbAdapterInterface.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"

#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex g_defaultNamesLock;
std::string g_defaultTmUsbName = "libUSB2XXX.so";        // guarded by g_defaultNamesLock
std::string g_defaultUsb2AllName = "libUSB2UARTSPIIICDLL.so";  // guarded by g_defaultNamesLock

// The type of the member pointer decides the cast, so its declaration must match the library's
// real signature. Code that calls an entry tests it for null first.
template <typename T>
void Bind(const CDynamicLibrary& library, const char* name, T* entry) {
  *entry = reinterpret_cast<T>(library.GetSymbol(name));
}

// Address and data bytes of one register, big-endian, by register type.
struct tagI2C_BYTES {
  uint8_t addr[4];
  int addrCount;
  uint8_t data[4];
  int dataCount;
};

// Writes the low count bytes of v, highest first: 0x1234 with count 2 shifts by 8, then 0, giving
// 12 34. Higher bytes are dropped, and count 0 writes nothing.
void PutBigEndian(uint8_t* out, uint32_t v, int count) {
  for (int i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(v >> (8 * (count - 1 - i)));
}

// Type 1 with reg 0x0102 and value 0xABCD gives address bytes 01 02 and data bytes AB CD. Type 0
// sends only the low byte of reg.
tagI2C_BYTES RegisterBytes(int type, uint32_t reg, uint32_t value) {
  tagI2C_BYTES b{};
  switch (type) {
    case 0: b.addrCount = 1; b.dataCount = 2; break;
    case 1: b.addrCount = 2; b.dataCount = 2; break;
    case 2: b.addrCount = 4; b.dataCount = 4; break;
    default: break;
  }
  PutBigEndian(b.addr, reg, b.addrCount);
  PutBigEndian(b.data, value, b.dataCount);
  return b;
}

// Must agree with the dataCount that RegisterBytes sets for types 0 to 2, so a register is read at
// the width it is written.
int ReadCount(int type) { return type == 2 ? 4 : 2; }

// The inverse of PutBigEndian: bytes 12 34 make v 0x12, then 0x1234.
uint32_t BigEndianValue(const uint8_t* p, int count) {
  uint32_t v = 0;
  for (int i = 0; i < count; ++i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

// ---- the two libraries ----

template <typename F>
void CTmUSB::ForEachEntry(F&& f) {
  // Load and Free both walk this list, so an entry added here is bound and cleared without
  // touching either of them.
  f("USB_ScanDevice", &USB_ScanDevice);
  f("USB_OpenDevice", &USB_OpenDevice);
  f("USB_CloseDevice", &USB_CloseDevice);
  f("IIC_Init", &IIC_Init);
  f("IIC_WriteBytes", &IIC_WriteBytes);
  f("IIC_WriteReadBytes", &IIC_WriteReadBytes);
  f("UART_Init", &UART_Init);
  f("UART_ReadBytes", &UART_ReadBytes);
}

// Succeeds once the library itself is loaded, whatever symbols it has; a caller must still test
// the entry it wants. Freeing first keeps pointers from a previous library from surviving a failed
// load.
int CTmUSB::Load(const char* name, CBaseStringA* errorText) {
  Free();
  if (!m_library.Load(name, errorText)) return 0;
  ForEachEntry([this](const char* symbol, auto* entry) { Bind(m_library, symbol, entry); });
  return 1;
}

// The pointers are cleared along with the unload, since they would otherwise point into code that
// is gone.
void CTmUSB::Free() {
  ForEachEntry([](const char*, auto* entry) { *entry = nullptr; });
  m_library.Free();
}

template <typename F>
void CUSB2All::ForEachEntry(F&& f) {
  f("OpenUsb", &OpenUsb);
  f("CloseUsb", &CloseUsb);
  f("ConfigIICParam", &ConfigIICParam);
  f("IICRegisterSend", &IICRegisterSend);
  f("IICRegisterRead", &IICRegisterRead);
  f("ConfigUARTParam", &ConfigUARTParam);
  f("UARTRcvData", &UARTRcvData);
}

// Follows the same rules as CTmUSB::Load, including success with entries that were not found.
int CUSB2All::Load(const char* name, CBaseStringA* errorText) {
  Free();
  if (!m_library.Load(name, errorText)) return 0;
  ForEachEntry([this](const char* symbol, auto* entry) { Bind(m_library, symbol, entry); });
  return 1;
}

void CUSB2All::Free() {
  ForEachEntry([](const char*, auto* entry) { *entry = nullptr; });
  m_library.Free();
}

// ---- the interface ----

CUsbAdapterInterface::CUsbAdapterInterface() {
  // The lock must cover both Set calls: SetDefaultLibraryNames may reassign the strings from
  // another thread, which would invalidate the c_str pointers.
  std::lock_guard<std::mutex> guard(g_defaultNamesLock);
  m_tmUsbName.Set(g_defaultTmUsbName.c_str());
  m_usb2AllName.Set(g_defaultUsb2AllName.c_str());
}

CUsbAdapterInterface::~CUsbAdapterInterface() { CloseUsbAdapter(); }

// A null name leaves that default as it is, so one can be changed without the other.
void CUsbAdapterInterface::SetDefaultLibraryNames(const char* tmUsbName, const char* usb2AllName) {
  std::lock_guard<std::mutex> guard(g_defaultNamesLock);
  if (tmUsbName) g_defaultTmUsbName = tmUsbName;
  if (usb2AllName) g_defaultUsb2AllName = usb2AllName;
}

// The names are read in OpenUsbAdapter, so a change has no effect on an adapter already open. A
// null name keeps the current one.
void CUsbAdapterInterface::SetLibraryNames(const char* tmUsbName, const char* usb2AllName) {
  std::unique_lock<std::shared_mutex> guard(m_useLock);
  if (tmUsbName) m_tmUsbName.Set(tmUsbName);
  if (usb2AllName) m_usb2AllName.Set(usb2AllName);
}

// Needs m_useLock held exclusively. The device is closed through the library that opened it, and
// only then are both libraries unloaded. With m_handle already -1 no device call is made, so
// closing twice does no harm.
void CUsbAdapterInterface::CloseLocked() {
  int handle = m_handle.load();
  if (handle != -1) {
    if (m_libraryInUse.load() == 1) {
      if (m_tmUsb.USB_CloseDevice) m_tmUsb.USB_CloseDevice(handle);
    } else if (m_usb2All.CloseUsb) {
      m_usb2All.CloseUsb(handle);
    }
  }
  m_handle = -1;
  m_tmUsb.Free();
  m_usb2All.Free();
}

// Waits for transfers that hold the lock shared to finish before it closes.
void CUsbAdapterInterface::CloseUsbAdapter() {
  std::unique_lock<std::shared_mutex> guard(m_useLock);
  CloseLocked();
}

// Closes only the session the caller saw, using the generation that ReadUart reported. If a read
// failed in generation 3 and another thread has since reopened the adapter as generation 4, the
// new session stays open.
void CUsbAdapterInterface::CloseUsbAdapterIf(uint64_t generation) {
  std::unique_lock<std::shared_mutex> guard(m_useLock);
  if (m_generation.load() == generation) CloseLocked();
}

// Any previous session is closed first. A library that fails to load is only logged, because its
// null entries make the later steps skip it. A device found by the tmUSB scan settles the choice:
// if opening it fails, the other library is not tried.
int CUsbAdapterInterface::OpenUsbAdapter(uint32_t uartRate) {
  std::unique_lock<std::shared_mutex> guard(m_useLock);
  CloseLocked();
  m_iicChannel = 0;
  m_uartChannel = 1;
  CBaseStringA error;
  if (!m_tmUsb.Load(m_tmUsbName.GetString(), &error))
    DbgOutputA(2, "Load %s failed, %s\r\n", m_tmUsbName.GetString(), error.GetString());
  if (!m_usb2All.Load(m_usb2AllName.GetString(), &error))
    DbgOutputA(2, "Load %s failed, %s\r\n", m_usb2AllName.GetString(), error.GetString());

  // Changed only after CloseLocked, which needs the old value to close the old device.
  m_libraryInUse = 0;
  int handles[kMaxScanHandles] = {};
  if (m_tmUsb.USB_ScanDevice && m_tmUsb.USB_ScanDevice(handles) > 0) {
    // Set before opening, so that CloseLocked after a failed setup goes through USB_CloseDevice.
    m_libraryInUse = 1;
    if (OpenTmUsb(uartRate)) {
      // Counted only on success and still under the exclusive lock, so no reader can pair the new
      // handle with the old generation.
      ++m_generation;
      return 1;
    }
    CloseLocked();
    return 0;
  }
  if (OpenUsb2All(uartRate)) {
    ++m_generation;
    return 1;
  }
  CloseLocked();
  return 0;
}

// Scans again with its own array and uses the first handle found. Failures return 0 and leave the
// cleanup to OpenUsbAdapter.
int CUsbAdapterInterface::OpenTmUsb(uint32_t uartRate) {
  const char* name = "CUsbAdapterInterface::OpenTmUsb";
  int handles[kMaxScanHandles] = {};
  if (!m_tmUsb.USB_ScanDevice || m_tmUsb.USB_ScanDevice(handles) <= 0) {
    DbgOutputA(2, "%s, No device connected!\r\n", name);
    return 0;
  }
  // -1 marks a closed adapter in m_handle, so it cannot serve as a device handle.
  if (handles[0] == -1) {
    DbgOutputA(2, "%s, Invalid tmUSB device handle!\r\n", name);
    return 0;
  }
  if (!m_tmUsb.USB_OpenDevice || !m_tmUsb.USB_OpenDevice(handles[0])) {
    DbgOutputA(2, "%s, open tmUSB device failed!\r\n", name);
    return 0;
  }
  // Stored before the I2C and UART setup, so that CloseLocked can close the device if either
  // fails.
  m_handle = handles[0];
  uint8_t iicConfig[9] = {};
  uint32_t rate = kIICRate;
  memcpy(iicConfig, &rate, 4);  // little-endian u32, then u16 0, then 1, 7, 1
  iicConfig[6] = 1;
  iicConfig[7] = 7;
  iicConfig[8] = 1;
  if (!m_tmUsb.IIC_Init || m_tmUsb.IIC_Init(m_handle.load(), m_iicChannel, iicConfig) != 0) {
    DbgOutputA(2, "%s, IIC_Init Failed!\r\n", name);
    return 0;
  }
  DbgOutputA(2, "%s, IIC_Init Success!\r\n", name);
  uint8_t uartConfig[8] = {};
  memcpy(uartConfig, &uartRate, 4);
  uartConfig[6] = 6;
  if (!m_tmUsb.UART_Init ||
      m_tmUsb.UART_Init(m_handle.load(), static_cast<uint8_t>(m_uartChannel), uartConfig) != 0) {
    DbgOutputA(2, "%s, UART_Init Failed!\r\n", name);
    return 0;
  }
  DbgOutputA(2, "%s, UART_Init Success!\r\n", name);
  return 1;
}

// Tries indexes 0 to 9 and keeps the first that opens; that index is then the handle. Without an
// OpenUsb entry the loop does not run and index stays -1. These functions report success as
// non-zero, whereas the tmUSB init calls return 0.
int CUsbAdapterInterface::OpenUsb2All(uint32_t uartRate) {
  const char* name = "CUsbAdapterInterface::OpenUsbAdapter";
  int index = -1;
  for (int i = 0; i < 10 && m_usb2All.OpenUsb; ++i) {
    if (m_usb2All.OpenUsb(i)) {
      index = i;
      break;
    }
  }
  if (index < 0) {
    DbgOutputA(2, "%s, Invalid tmUSB device handle!\r\n", name);
    return 0;
  }
  m_handle = index;
  if (!m_usb2All.ConfigIICParam || !m_usb2All.ConfigIICParam(kIICRate, index)) {
    DbgOutputA(2, "%s, IIC_Init Failed!\r\n", name);
    return 0;
  }
  DbgOutputA(2, "%s, IIC_Init Success!\r\n", name);
  if (!m_usb2All.ConfigUARTParam || !m_usb2All.ConfigUARTParam(static_cast<int>(uartRate), 2, 0, index)) {
    DbgOutputA(2, "%s, UART_Init Failed!\r\n", name);
    return 0;
  }
  DbgOutputA(2, "%s, UART_Init Success!\r\n", name);
  return 1;
}

// ---- registers ----

int CUsbAdapterInterface::WriteOnce(int type, uint8_t chip, uint32_t reg, uint32_t value) {
  // The caller holds m_useLock, which keeps this handle and the library entries valid until the
  // transfer returns.
  int handle = m_handle.load();
  if (handle == -1) return 0;
  tagI2C_BYTES b = RegisterBytes(type, reg, value);
  if (m_libraryInUse.load() == 1) {
    if (!m_tmUsb.IIC_WriteBytes) return 0;
    // This library takes address and data in one run. Type 2 needs 4 + 4 bytes and fills the array
    // exactly; type 1 uses 4 of the 8.
    uint8_t bytes[8];
    memcpy(bytes, b.addr, static_cast<size_t>(b.addrCount));
    memcpy(bytes + b.addrCount, b.data, static_cast<size_t>(b.dataCount));
    return m_tmUsb.IIC_WriteBytes(handle, m_iicChannel, chip, bytes, b.addrCount + b.dataCount, kIICTimeoutMs) == 0
               ? 1
               : 0;
  }
  if (!m_usb2All.IICRegisterSend) return 0;
  return m_usb2All.IICRegisterSend(0, chip, b.addr, b.data, static_cast<uint8_t>(b.addrCount), b.dataCount,
                                   handle)
             ? 1
             : 0;
}

int CUsbAdapterInterface::WriteI2CRegister(int configInterface, int type, uint8_t chip, uint32_t reg,
                                           uint32_t value) {
  if (!IsOpen() || configInterface != 0) return 0;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    int ok;
    int tmUsb;
    {
      // The lock is taken per attempt and released before the pause, so a close or reopen need not
      // wait for all the retries. The next attempt uses whatever adapter is open by then.
      std::shared_lock<std::shared_mutex> guard(m_useLock);
      tmUsb = m_libraryInUse.load();
      ok = WriteOnce(type, chip, reg, value);
    }
    if (ok) return 1;
    DbgOutputA(2, "%s, Write IIC(ChipAddr:0x%02x, RegAddr=0x%02x) Failed\r\n",
               tmUsb == 1 ? "CUsbAdapterInterface::TmUSB_WriteI2CRegister"
                          : "CUsbAdapterInterface::USBAdapter_WriteI2CRegister",
               chip, reg);
    HQ_Sleep(kRetryPauseMs);
  }
  return 0;
}

int CUsbAdapterInterface::TmUSB_ReadI2CRegister(int type, uint8_t chip, uint32_t reg, int* value) {
  std::shared_lock<std::shared_mutex> guard(m_useLock);
  int handle = m_handle.load();
  if (handle == -1 || !value) return 0;
  *value = 0;
  // Only the address bytes are used for a read, so the value passed is 0.
  tagI2C_BYTES b = RegisterBytes(type, reg, 0);
  uint8_t read[4] = {};
  int count = ReadCount(type);
  if (!m_tmUsb.IIC_WriteReadBytes ||
      m_tmUsb.IIC_WriteReadBytes(handle, m_iicChannel, chip, b.addr, b.addrCount, read, count, kIICTimeoutMs) != 0) {
    DbgOutputA(2, "%s, Read IIC(ChipAddr:0x%02x, RegAddr=0x%02x) Failed\r\n",
               "CUsbAdapterInterface::TmUSB_ReadI2CRegister", chip, reg);
    return 0;
  }
  *value = static_cast<int>(BigEndianValue(read, count));
  return 1;
}

int CUsbAdapterInterface::USBAdapter_ReadI2CRegister(int type, uint8_t chip, uint32_t reg, int* value) {
  // Held until the value is decoded, as in the tmUSB variant; the two differ in the library call
  // and in its success test, which is non-zero here.
  std::shared_lock<std::shared_mutex> guard(m_useLock);
  int handle = m_handle.load();
  if (handle == -1 || !value) return 0;
  *value = 0;
  tagI2C_BYTES b = RegisterBytes(type, reg, 0);
  uint8_t read[4] = {};
  int count = ReadCount(type);
  if (!m_usb2All.IICRegisterRead ||
      !m_usb2All.IICRegisterRead(0, chip, b.addr, read, static_cast<uint8_t>(b.addrCount), count, handle)) {
    DbgOutputA(2, "%s, Read IIC(ChipAddr:0x%02x, RegAddr=0x%02x) Failed\r\n",
               "CUsbAdapterInterface::USBAdapter_ReadI2CRegister", chip, reg);
    return 0;
  }
  *value = static_cast<int>(BigEndianValue(read, count));
  return 1;
}

int CUsbAdapterInterface::ReadI2CRegister(int type, uint8_t chip, uint32_t reg, uint32_t* value) {
  // Reading into a local leaves the caller's value untouched on failure and lets value be null.
  int v = 0;
  int ok = m_libraryInUse.load() == 1 ? TmUSB_ReadI2CRegister(type, chip, reg, &v)
                                      : USBAdapter_ReadI2CRegister(type, chip, reg, &v);
  if (ok && value) *value = static_cast<uint32_t>(v);
  return ok;
}

// ---- UART ----

int CUsbAdapterInterface::ReadUart(uint8_t* buffer, int size, uint32_t timeoutMs, uint64_t* generation) {
  // Held for the whole read, so a close waits until the read returns. The generation is taken
  // under the same lock and therefore belongs to the handle used; it is reported even when the
  // adapter is closed and 0 is returned.
  std::shared_lock<std::shared_mutex> guard(m_useLock);
  if (generation) *generation = m_generation.load();
  int handle = m_handle.load();
  if (handle == -1) return 0;
  if (m_libraryInUse.load() == 1) {
    if (!m_tmUsb.UART_ReadBytes) return UART_NO_FUNCTION;
    return m_tmUsb.UART_ReadBytes(handle, static_cast<uint8_t>(m_uartChannel), buffer, static_cast<int>(timeoutMs));
  }
  if (!m_usb2All.UARTRcvData) return 0;
  // A request larger than kUSB2AllReadSize is cut to it, so the caller may get less than size and
  // has to read again for the rest.
  int count = size < kUSB2AllReadSize ? size : kUSB2AllReadSize;
  return m_usb2All.UARTRcvData(buffer, count, handle);
}
