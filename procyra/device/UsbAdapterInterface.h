// The two USB-to-I2C/UART adapter families, reached through their makers'
// libraries, which are loaded by name when an adapter is opened.
//
// Library names are settings: by default "libUSB2XXX.so" (the tmUSB
// adapters) and "libUSB2UARTSPIIICDLL.so"; SetDefaultLibraryNames changes
// the names used by interfaces made afterwards, SetLibraryNames those of
// one interface. The entry points bound by name, with what this side passes
// and expects (ints little-endian, the C calling convention):
//
//   tmUSB library
//     int     USB_ScanDevice(int* handles)            adapters found (> 0: the first handle is used);
//                                                     handles must hold kMaxScanHandles ints
//     uint8_t USB_OpenDevice(int handle)              non-zero: open
//     uint8_t USB_CloseDevice(int handle)             result ignored
//     int     IIC_Init(int handle, int channel, const void* config9)      0: done
//             config9: u32 400000, u16 0, bytes 1, 7, 1
//     int     IIC_WriteBytes(int handle, int channel, uint16_t chip, const uint8_t* bytes, int count,
//                            int timeoutMs)                                0: done
//     int     IIC_WriteReadBytes(int handle, int channel, uint16_t chip, const uint8_t* addr, int addrCount,
//                                uint8_t* read, int readCount, int timeoutMs)   0: done
//     int     UART_Init(int handle, uint8_t channel, const void* config8)  0: done
//             config8: u32 baud rate, bytes 0, 0, 6, 0
//     int     UART_ReadBytes(int handle, uint8_t channel, uint8_t* buffer, int timeoutMs)
//                                                     bytes read (at most 32768), 0 none, < 0 error
//   USB2UARTSPIIIC library (adapter index 0-9)
//     uint8_t OpenUsb(int index), CloseUsb(int index)
//     uint8_t ConfigIICParam(int rate, int index)
//     uint8_t IICRegisterSend(int mode, int chip, const uint8_t* addr, const uint8_t* data, uint8_t addrCount,
//                             int dataCount, int index)
//     uint8_t IICRegisterRead(int mode, int chip, const uint8_t* addr, uint8_t* read, uint8_t addrCount,
//                             int readCount, int index)
//     uint8_t ConfigUARTParam(int baud, int a, int b, int index)     (passed 2 and 0)
//     int     UARTRcvData(uint8_t* buffer, int count, int index)     bytes, 0 none, < 0 error
//   non-zero uint8_t results mean success.
//
// Register bytes on I2C are big-endian: type A8_D16 one address byte and
// two data bytes, A16_D16 two and two, A32_D32 four and four; another type
// carries none.
//
// Threads: any. Opening and closing take the use lock exclusively; every
// call into a library holds it shared, so a library is never unloaded (and
// its adapter never closed) while a call into it runs. A caller must not
// hold the use lock (it is not re-entrant): the operations take it.
#pragma once

#include "commora/BaseString.h"
#include "commora/DynamicLibrary.h"

#include <atomic>
#include <cstdint>
#include <shared_mutex>

// The tmUSB library's entry points.
class CTmUSB {
public:
  typedef int (*ScanDeviceFunc)(int* handles);
  typedef uint8_t (*OpenDeviceFunc)(int handle);
  typedef uint8_t (*CloseDeviceFunc)(int handle);
  typedef int (*IICInitFunc)(int handle, int channel, const void* config);
  typedef int (*IICWriteBytesFunc)(int handle, int channel, uint16_t chip, const uint8_t* bytes, int count,
                                   int timeoutMs);
  typedef int (*IICWriteReadBytesFunc)(int handle, int channel, uint16_t chip, const uint8_t* addr, int addrCount,
                                       uint8_t* read, int readCount, int timeoutMs);
  typedef int (*UARTInitFunc)(int handle, uint8_t channel, const void* config);
  typedef int (*UARTReadBytesFunc)(int handle, uint8_t channel, uint8_t* buffer, int timeoutMs);

  ~CTmUSB() { Free(); }
  // Loads the library and binds every entry point it has (missing ones stay null).
  int Load(const char* name, CBaseStringA* errorText);
  void Free();  // unloads and clears every entry

  ScanDeviceFunc USB_ScanDevice = nullptr;
  OpenDeviceFunc USB_OpenDevice = nullptr;
  CloseDeviceFunc USB_CloseDevice = nullptr;
  IICInitFunc IIC_Init = nullptr;
  IICWriteBytesFunc IIC_WriteBytes = nullptr;
  IICWriteReadBytesFunc IIC_WriteReadBytes = nullptr;
  UARTInitFunc UART_Init = nullptr;
  UARTReadBytesFunc UART_ReadBytes = nullptr;

private:
  // Calls f(symbol name, &entry) for every entry point above.
  template <typename F>
  void ForEachEntry(F&& f);

  CDynamicLibrary m_library;
};

// The USB2UARTSPIIIC library's entry points.
class CUSB2All {
public:
  typedef uint8_t (*OpenUsbFunc)(int index);
  typedef uint8_t (*CloseUsbFunc)(int index);
  typedef uint8_t (*ConfigIICParamFunc)(int rate, int index);
  typedef uint8_t (*IICRegisterSendFunc)(int mode, int chip, const uint8_t* addr, const uint8_t* data,
                                         uint8_t addrCount, int dataCount, int index);
  typedef uint8_t (*IICRegisterReadFunc)(int mode, int chip, const uint8_t* addr, uint8_t* read, uint8_t addrCount,
                                         int readCount, int index);
  typedef uint8_t (*ConfigUARTParamFunc)(int baud, int a, int b, int index);
  typedef int (*UARTRcvDataFunc)(uint8_t* buffer, int count, int index);

  ~CUSB2All() { Free(); }
  int Load(const char* name, CBaseStringA* errorText);
  void Free();

  OpenUsbFunc OpenUsb = nullptr;
  CloseUsbFunc CloseUsb = nullptr;
  ConfigIICParamFunc ConfigIICParam = nullptr;
  IICRegisterSendFunc IICRegisterSend = nullptr;
  IICRegisterReadFunc IICRegisterRead = nullptr;
  ConfigUARTParamFunc ConfigUARTParam = nullptr;
  UARTRcvDataFunc UARTRcvData = nullptr;

private:
  // Calls f(symbol name, &entry) for every entry point above.
  template <typename F>
  void ForEachEntry(F&& f);

  CDynamicLibrary m_library;
};

class CUsbAdapterInterface {
public:
  static constexpr int kMaxScanHandles = 64;
  static constexpr int kIICRate = 400000;
  static constexpr int kIICTimeoutMs = 2000;
  static constexpr int kUSB2AllReadSize = 1024;
  static constexpr int kTries = 3;
  static constexpr uint32_t kRetryPauseMs = 10;

  // Results of ReadUart.
  static constexpr int UART_NO_FUNCTION = -0x10000;

  CUsbAdapterInterface();
  ~CUsbAdapterInterface();  // closes the adapter and frees both libraries
  CUsbAdapterInterface(const CUsbAdapterInterface&) = delete;
  CUsbAdapterInterface& operator=(const CUsbAdapterInterface&) = delete;

  static void SetDefaultLibraryNames(const char* tmUsbName, const char* usb2AllName);
  // Names used from the next OpenUsbAdapter on (null keeps a name).
  void SetLibraryNames(const char* tmUsbName, const char* usb2AllName);

  // Loads both libraries afresh and opens one adapter with I2C at 400000 Hz
  // and its UART at the rate: a tmUSB adapter when that library finds one
  // (the other family is not tried then), else the first USB2UARTSPIIIC
  // adapter index 0-9 that opens. 1 when open.
  int OpenUsbAdapter(uint32_t uartRate);
  // Closes the open adapter through its library, frees both libraries.
  // Waits for calls into the libraries that run on other threads.
  void CloseUsbAdapter();
  // Closes only when the adapter is still the one opened as generation.
  void CloseUsbAdapterIf(uint64_t generation);

  // Register access; 0 when no adapter is open. The write refuses a
  // configuration interface other than I2C (0) and tries three times with
  // a 10 ms pause after each failed try.
  int WriteI2CRegister(int configInterface, int type, uint8_t chip, uint32_t reg, uint32_t value);
  // One read try through the library in use.
  int ReadI2CRegister(int type, uint8_t chip, uint32_t reg, uint32_t* value);
  int TmUSB_ReadI2CRegister(int type, uint8_t chip, uint32_t reg, int* value);
  int USBAdapter_ReadI2CRegister(int type, uint8_t chip, uint32_t reg, int* value);

  // One UART read into buffer (size bytes; the tmUSB library may fill up
  // to 32768). Answers the count; 0 when none came, no adapter is open or
  // the USB2UARTSPIIIC library has no read function; a negative library
  // error; or UART_NO_FUNCTION when the tmUSB library has no read
  // function. *generation gets the open generation the read ran under.
  int ReadUart(uint8_t* buffer, int size, uint32_t timeoutMs, uint64_t* generation);

  int IsOpen() const { return m_handle.load() != -1 ? 1 : 0; }
  int GetLibraryInUse() const { return m_libraryInUse.load(); }

private:
  int OpenTmUsb(uint32_t uartRate);   // m_useLock held exclusively
  int OpenUsb2All(uint32_t uartRate); // m_useLock held exclusively
  void CloseLocked();                 // m_useLock held exclusively
  int WriteOnce(int type, uint8_t chip, uint32_t reg, uint32_t value);  // m_useLock held shared

  std::shared_mutex m_useLock;         // exclusive: open/close/load; shared: a call into a library
  std::atomic<int> m_libraryInUse{0};  // 1 tmUSB, 0 the other; changed under m_useLock exclusively
  std::atomic<int> m_handle{-1};       // likewise
  std::atomic<uint64_t> m_generation{0};
  int m_iicChannel = 0;                // under m_useLock
  int m_uartChannel = 1;               // under m_useLock
  CTmUSB m_tmUsb;                      // loaded and freed under m_useLock exclusively
  CUSB2All m_usb2All;                  // likewise
  CBaseStringA m_tmUsbName;            // under m_useLock exclusively
  CBaseStringA m_usb2AllName;          // likewise
};
