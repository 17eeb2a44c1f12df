// A serial board for tests: the master side of a pseudo-terminal pair
// that answers the command frames a serial device writes (protocol
// version 2, 64-byte buffer), keeps the registers written to it, and can
// fall silent or close its end after a number of answers; and the frame
// helpers it uses.
#pragma once

#include "commora/BaseTime.h"
#include "procyra/device/DeviceTestSupport.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace serial_board_test {

// The command frames and the command record are the device tests' own.
using device_test::Bytes;
using device_test::Command;
using device_test::Frame;
using device_test::U16s;

// A serial board: the master side of a pseudo-terminal pair, answering
// every command frame the device writes (protocol version 2, 64-byte
// buffer, every command acknowledged).
class PtyBoard {
public:
  PtyBoard() {
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0) m_path = ptsname(m_master);
    if (m_master >= 0) fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_thread = std::thread([this] { Loop(); });
  }
  ~PtyBoard() {
    m_stop = true;
    m_thread.join();
    if (m_master >= 0) close(m_master);
  }
  PtyBoard(const PtyBoard&) = delete;
  PtyBoard& operator=(const PtyBoard&) = delete;
  const std::string& Path() const { return m_path; }
  int Number() const { return atoi(m_path.c_str() + strlen("/dev/pts/")); }
  std::vector<Command> Commands() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_commands;
  }
  // Commands with this id are answered with the status failStatus.
  std::atomic<int> failId{-1};
  std::atomic<int> failStatus{1};
  // Chip count the board reports in its factory configuration (the other
  // words: 2 receive lanes, data kind 1dfft, 64 columns, 32 chirps, rate 1).
  std::atomic<int> factoryChipCount{1};
  // Version reads are answered "v1.2.3" unless refused.
  std::atomic<bool> refuseVersion{false};
  // Commands are still read and recorded, but never answered.
  std::atomic<bool> silent{false};
  // Register commands (0x01 write, 0x02 read) carry a leading chip
  // address word (the device writes one when asked to address a chip).
  std::atomic<bool> chipAddressed{false};
  // The frames the device wrote, byte for byte.
  std::vector<Bytes> Frames() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_frames;
  }
  // Answers of the test's own: a non-empty result replaces the standard
  // answer. The test may set it while the board runs.
  class AnswerSlot {
  public:
    AnswerSlot& operator=(std::function<Bytes(const Command&)> fn) {
      std::lock_guard<std::mutex> guard(m_lock);
      m_fn = std::move(fn);
      return *this;
    }
    // The answer of the test, empty when it has none.
    Bytes Call(const Command& c) {
      std::lock_guard<std::mutex> guard(m_lock);
      return m_fn ? m_fn(c) : Bytes();
    }

  private:
    std::mutex m_lock;
    std::function<Bytes(const Command&)> m_fn;  // guarded by m_lock
  };
  AnswerSlot answer;
  // Bytes of the board's data stream.
  void Stream(const Bytes& bytes) { Send(bytes); }

  // The registers: written ones keep their value, a read of any other
  // answers 0. Register widths follow the register bit type the host set
  // (system parameter 7; 16-bit addresses and values until then).
  void SetRegister(uint32_t address, uint32_t value) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_registers[address] = value;
  }
  std::map<uint32_t, uint32_t> Registers() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_registers;
  }
  // Answers the next `answers` commands, then records the later ones
  // without answering.
  void SilentAfter(int answers) {
    m_closeWhenDone = false;
    m_answersLeft = answers;
  }
  // Answers the next `answers` commands, then closes its end of the pair
  // when the following one arrives (the host sees the port go).
  void CloseAfter(int answers) {
    m_closeWhenDone = true;
    m_answersLeft = answers;
  }
  // Whether the board closed its end.
  bool Closed() const { return m_closed; }

private:
  Bytes Answer(const Command& c) {
    if (Bytes own = answer.Call(c); !own.empty()) return own;
    if (c.id == 0xFF) return Frame(0x1FF, U16s({0, 2, 64}));
    if (c.id == 0x24) {
      uint16_t chips = static_cast<uint16_t>(factoryChipCount.load());
      return Frame(0x124, U16s({0, 1, chips, 2, 0, 64, 32, 1}));
    }
    if (c.id == 0x00) {
      if (refuseVersion) return Frame(0x100, U16s({1}));
      const std::string version = "v1.2.3";
      Bytes b = U16s({0, static_cast<uint16_t>(version.size())});
      b.insert(b.end(), version.begin(), version.end());
      return Frame(0x100, b);
    }
    uint16_t status = c.id == failId.load() ? static_cast<uint16_t>(failStatus.load()) : 0;
    if (status == 0 && c.id == 0x12 && c.data.size() >= 6 && Word(c.data, 0, 2) == 7)
      m_bitType = static_cast<int>(Word(c.data, 2, 4));
    if (status == 0 && (c.id == 0x01 || c.id == 0x02)) return RegisterAnswer(c);
    return Frame(static_cast<uint16_t>(c.id + 0x100), U16s({status}));
  }
  static uint32_t Word(const Bytes& data, size_t at, int width) {
    uint32_t w = 0;
    for (int i = width - 1; i >= 0; --i) w = (w << 8) | (at + i < data.size() ? data[at + i] : 0);
    return w;
  }
  Bytes RegisterAnswer(const Command& c) {
    const int width = m_bitType == 2 ? 4 : 2;
    const bool write = c.id == 0x01;
    Bytes answer = U16s({0});
    std::lock_guard<std::mutex> guard(m_lock);
    for (size_t at = chipAddressed ? 2 : 0; at + width <= c.data.size(); at += write ? 2 * width : width) {
      uint32_t address = Word(c.data, at, width);
      if (write) {
        m_registers[address] = Word(c.data, at + width, width);
        continue;
      }
      uint32_t value = m_registers.count(address) ? m_registers[address] : 0;
      for (int i = 0; i < width; ++i) answer.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
    return Frame(static_cast<uint16_t>(c.id + 0x100), answer);
  }
  void Send(const Bytes& bytes) {
    size_t done = 0;
    while (done < bytes.size() && !m_stop && !m_closed) {
      ssize_t n = write(m_master, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else {
        pollfd fd = {m_master, POLLOUT, 0};
        poll(&fd, 1, 100);
      }
    }
  }
  void Loop() {
    Bytes in;
    while (!m_stop) {
      if (m_closed) {
        HQ_Sleep(5);
        continue;
      }
      pollfd fd = {m_master, POLLIN, 0};
      if (poll(&fd, 1, 20) <= 0) continue;
      unsigned char buf[4096];
      ssize_t n = read(m_master, buf, sizeof(buf));
      if (n <= 0) {
        HQ_Sleep(1);
        continue;
      }
      in.insert(in.end(), buf, buf + n);
      while (in.size() >= 12) {
        size_t L = in[4] | (in[5] << 8);
        if (in.size() < L + 10) break;
        Command c{static_cast<uint16_t>(in[6] | (in[7] << 8)), Bytes(in.begin() + 8, in.begin() + 6 + static_cast<long>(L))};
        Bytes frame(in.begin(), in.begin() + static_cast<long>(L) + 10);
        in.erase(in.begin(), in.begin() + static_cast<long>(L) + 10);
        {
          std::lock_guard<std::mutex> guard(m_lock);
          m_commands.push_back(c);
          m_frames.push_back(std::move(frame));
        }
        int left = m_answersLeft;
        if (left == 0 && m_closeWhenDone) {
          m_closed = true;
          close(m_master.exchange(-1));
          break;
        }
        if (left > 0) m_answersLeft = left - 1;
        if (!silent && left != 0) Send(Answer(c));
      }
    }
  }

  std::atomic<int> m_master{-1};  // closed by the board's thread only once it runs
  std::string m_path;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_closed{false};
  std::atomic<int> m_answersLeft{-1};  // -1: every command is answered
  std::atomic<bool> m_closeWhenDone{false};
  std::atomic<int> m_bitType{0};
  std::map<uint32_t, uint32_t> m_registers;  // guarded by m_lock
  std::mutex m_lock;
  std::vector<Command> m_commands;  // guarded by m_lock
  std::vector<Bytes> m_frames;      // guarded by m_lock
  std::thread m_thread;
};

}  // namespace serial_board_test
