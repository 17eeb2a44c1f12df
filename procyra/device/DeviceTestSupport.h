// Helpers shared by the device tests: command frame and acknowledgement
// builders, a log capture and a connection listener that counts edges, and
// a command channel base whose interface bodies do nothing. Header only;
// included by tests only (this folder's and the pipeline's serial board).
#pragma once

#include "commora/BaseEvent.h"
#include "commora/DbgOutput.h"
#include "procyra/device/RadarDevice.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace device_test {

using Bytes = std::vector<unsigned char>;

// One command frame: header FD FC FB FA, little-endian length (id + data),
// little-endian id, the data, trailer 04 03 02 01.
inline Bytes Frame(uint16_t id, const Bytes& data) {
  Bytes f = {0xFD, 0xFC, 0xFB, 0xFA};
  uint16_t L = static_cast<uint16_t>(data.size() + 2);
  f.push_back(L & 0xFF);
  f.push_back(L >> 8);
  f.push_back(id & 0xFF);
  f.push_back(id >> 8);
  f.insert(f.end(), data.begin(), data.end());
  for (unsigned char b : {0x04, 0x03, 0x02, 0x01}) f.push_back(b);
  return f;
}

// Little-endian 16-bit words.
inline Bytes U16s(std::initializer_list<uint16_t> words) {
  Bytes out;
  for (uint16_t w : words) {
    out.push_back(w & 0xFF);
    out.push_back(w >> 8);
  }
  return out;
}

// A command as the board saw it.
struct Command {
  uint16_t id;
  Bytes data;
  bool operator==(const Command&) const = default;
};

// The ids of commands, in order.
inline std::vector<uint16_t> IdsOf(const std::vector<Command>& commands) {
  std::vector<uint16_t> ids;
  for (const Command& c : commands) ids.push_back(c.id);
  return ids;
}

// Collects log lines while alive.
class LogCapture {
public:
  LogCapture() { m_old = DbgSetOutputHook(&LogCapture::Hook, this); }
  ~LogCapture() { DbgSetOutputHook(m_old, nullptr); }
  bool Contains(const std::string& text) const {
    for (const auto& line : lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;

private:
  static void Hook(int, const char* text, void* self) { static_cast<LogCapture*>(self)->lines.push_back(text); }
  DbgOutputHook m_old;
};

// Counts connect and disconnect reports (from any thread); `disconnected`
// is set at each disconnect.
class CountingListener : public IRadarDeviceListener {
public:
  std::atomic<int> connects{0}, disconnects{0};
  CBaseEvent disconnected{nullptr, 1};
  void OnRadarDeviceConnect(IRadarDevice*, uint64_t) override { ++connects; }
  void OnRadarDeviceDisconnect(IRadarDevice*, uint64_t) override {
    ++disconnects;
    disconnected.Set();
  }
};

// A command channel for driving the protocol part: every interface call
// does nothing except IsConnected (answers `connected`); a test derives
// from it and supplies the command reads, writes and clean.
class CommandChannelBase : public IRadarDevice {
public:
  int connected = 1;

  void AddRadarDeviceListener(IRadarDeviceListener*, uint64_t) override {}
  void DelRadarDeviceListener(IRadarDeviceListener*) override {}
  void DelAllRadarDeviceListener() override {}
  int IsConnected() override { return connected; }
  int ReConnect() override { return 0; }
  void Close() override {}
  void Start() override {}
  void Stop() override {}
  int StartCmdMode(uint32_t, uint32_t, uint32_t) override { return 0; }
  int StopCmdMode(uint32_t) override { return 0; }
  int IsInCmdMode() override { return 0; }
  int FetchDataBuffer(tagRADAR_DATA_BUFFER*, uint32_t) override { return 0; }
  void CommitDataBuffer(tagRADAR_DATA_BUFFER*) override {}
  void CancelRead() override {}
  int GetRegisterItemReadMaxCount(eREGISTER_BITTYPE, int) override { return 0; }
  int GetRegisterItemWriteMaxCount(eREGISTER_BITTYPE, int) override { return 0; }
  int ReadRegisterItemList(eREGISTER_BITTYPE, int, uint8_t, int, tagRADAR_REGISTER_ITEM*) override { return 0; }
  int WriteRegisterItemList(eREGISTER_BITTYPE, int, uint8_t, int, const tagRADAR_REGISTER_ITEM*) override { return 0; }
  int WriteRegisterItemList_NoCheckAck(eREGISTER_BITTYPE, int, uint8_t, int, const tagRADAR_REGISTER_ITEM*) override {
    return 0;
  }
  int ReadFPGARegisterItemList(eREGISTER_BITTYPE, uint8_t, int, tagRADAR_REGISTER_ITEM*) override { return 0; }
  int WriteFPGARegisterItemList(eREGISTER_BITTYPE, uint8_t, int, const tagRADAR_REGISTER_ITEM*) override { return 0; }
  int GetSourceType() override { return 1; }
  void GetVersion(CBaseStringA*) override {}
  int SetSerialNumber(const unsigned char*, int) override { return 0; }
  void GetSerialNumber(CBaseStringA*) override {}
};

}  // namespace device_test
