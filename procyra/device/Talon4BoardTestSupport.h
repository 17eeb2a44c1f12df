// A Talon4 board for tests on 127.0.0.1: a data port and a command port
// whose peer answers the command frames and records them. Header only;
// included by tests only (this folder's and the controller's).
#pragma once

#include "commora/BaseTime.h"
#include "commora/SocketUtil.h"
#include "procyra/device/DeviceTestSupport.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/socket.h>

namespace device_test {

// The board on 127.0.0.1: a data port and a command port. The command
// peer answers each frame through `answer` (none: silent).
class LoopbackBoard {
public:
  std::function<Bytes(uint16_t id, const Bytes& data)> answer;

  LoopbackBoard() {
    m_dataListen = SocketListen("127.0.0.1", 0, 4, &dataPort);
    m_cmdListen = SocketListen("127.0.0.1", 0, 4, &cmdPort);
  }
  ~LoopbackBoard() {
    StopCommands();
    SocketClose(m_dataPeer);
    SocketClose(m_dataListen);
    SocketClose(m_cmdListen);
  }
  // Accepts the device's data connection.
  bool AcceptData() {
    m_dataPeer = SocketAccept(m_dataListen, 10000);
    return m_dataPeer >= 0;
  }
  // Accepts the command connection and answers frames on a thread.
  void ServeCommands() {
    m_cmdThread = std::thread([this] {
      int peer = SocketAccept(m_cmdListen, 10000);
      Bytes in;
      while (!m_stop && peer >= 0) {
        if (SocketWaitReadable(peer, 20) != 1) continue;
        unsigned char buf[4096];
        ssize_t n = recv(peer, buf, sizeof(buf), 0);
        if (n <= 0) break;
        in.insert(in.end(), buf, buf + n);
        while (in.size() >= 12) {
          size_t L = in[4] | (in[5] << 8);
          if (in.size() < L + 10) break;
          uint16_t id = static_cast<uint16_t>(in[6] | (in[7] << 8));
          Bytes data(in.begin() + 8, in.begin() + 6 + static_cast<long>(L));
          in.erase(in.begin(), in.begin() + static_cast<long>(L) + 10);
          if (answer) {
            Bytes reply = answer(id, data);
            SocketSendAll(peer, reply.data(), static_cast<int>(reply.size()));
          }
          {
            std::lock_guard<std::mutex> guard(m_lock);
            commands.push_back({id, data});  // after the answer went out
          }
        }
      }
      SocketClose(peer);
    });
  }
  void StopCommands() {
    m_stop = true;
    if (m_cmdThread.joinable()) m_cmdThread.join();
  }
  void SendData(const Bytes& bytes) { SocketSendAll(m_dataPeer, bytes.data(), static_cast<int>(bytes.size())); }
  void CloseData() {
    SocketClose(m_dataPeer);
    m_dataPeer = -1;
  }
  std::vector<uint16_t> Ids() {
    std::lock_guard<std::mutex> guard(m_lock);
    return IdsOf(commands);
  }
  // The commands answered so far, with their data.
  std::vector<Command> Commands() {
    std::lock_guard<std::mutex> guard(m_lock);
    return commands;
  }
  // The ids once at least n commands were answered (or after 10 s).
  std::vector<uint16_t> WaitIds(size_t n) {
    for (uint32_t start = MS_GetTime(); Ids().size() < n && MS_GetTime() - start < 10000;) HQ_Sleep(1);
    return Ids();
  }

  int dataPort = 0;
  int cmdPort = 0;

private:
  int m_dataListen = -1, m_cmdListen = -1, m_dataPeer = -1;
  std::thread m_cmdThread;
  std::atomic<bool> m_stop{false};
  std::mutex m_lock;
  std::vector<Command> commands;  // guarded by m_lock
};

inline Bytes GoodAnswer(uint16_t id, const Bytes&) {
  if (id == 0xFF) return Frame(0x1FF, U16s({0, 3, 512}));
  return Frame(static_cast<uint16_t>(id + 0x100), U16s({0}));
}

}  // namespace device_test
