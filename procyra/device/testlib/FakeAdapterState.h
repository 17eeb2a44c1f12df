// What the stand-in adapter libraries hold and record. Each stand-in
// library has one such state; the tests reach it through the library's
// FakeAdapter_State() and set it up before the device opens.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct tagFAKE_ADAPTER_CALL {
  std::string function;
  int chip = -1;
  std::vector<unsigned char> bytes;   // bytes written (address bytes, then data bytes)
  std::vector<int> args;              // the further integer arguments in call order
};

struct tagFAKE_ADAPTER_STATE {
  std::mutex lock;  // guards every field below

  // Opening. tmUSB: handles the scan reports; USB2UARTSPIIIC: the index
  // that opens (-1: none).
  std::vector<int> scanHandles;
  int openResult = 1;
  int openIndex = 0;
  int iicInitResult = 0;   // tmUSB: 0 success; the other: non-zero success
  int uartInitResult = 0;
  std::vector<unsigned char> iicConfig;   // the record given to IIC_Init
  std::vector<unsigned char> uartConfig;  // the record given to UART_Init

  // Registers per chip address: address -> value (stored big-endian as sent).
  std::map<int, std::map<uint32_t, uint32_t>> registers;
  int failNextIIC = 0;  // the next this many I2C calls fail

  // The UART byte source: each entry is a chunk, or an error when error < 0.
  struct Chunk {
    std::vector<unsigned char> bytes;
    int error = 0;
  };
  std::deque<Chunk> uart;
  // Called (without the lock) inside every UART read before it answers.
  std::function<void()> uartHook;

  std::vector<tagFAKE_ADAPTER_CALL> calls;

  void Record(const char* function, int chip, std::vector<unsigned char> bytes, std::vector<int> args) {
    calls.push_back({function, chip, std::move(bytes), std::move(args)});
  }
  int Count(const std::string& function) {
    int n = 0;
    for (const auto& c : calls) n += c.function == function ? 1 : 0;
    return n;
  }
  void Clear() {
    scanHandles.clear();
    openResult = 1;
    openIndex = 0;
    iicInitResult = 0;
    uartInitResult = 0;
    iicConfig.clear();
    uartConfig.clear();
    registers.clear();
    failNextIIC = 0;
    uart.clear();
    uartHook = nullptr;
    calls.clear();
  }
};

typedef tagFAKE_ADAPTER_STATE* (*FakeAdapterStateFunc)();
