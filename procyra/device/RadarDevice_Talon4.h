// The radar device of the Ethernet edition of the Talon development board
// (source kind 4, keywords "radar_ethernet" and "radar_talon4").
//
// The board serves two TCP ports at one address: a data port that streams
// the radar data and a command port that takes framed commands. Open
// connects both (a port of 0 or less is not connected) and runs the
// optional handshake; the sockets then stay connected until Close, so
// command exchanges work between runs. Start starts one receive thread
// ("Talon4_IOCP_DataRecv") that reads the data socket into 512 receive
// slots of 0x20000 bytes strictly in ring order, and drains what arrives
// in its first 100 ms; Stop ends the thread. FetchDataBuffer lends the
// slots out in the same order. When the board closes the data connection
// the thread ends and a disconnect is reported once.
//
// Threads: open, close and command exchanges from one thread at a time;
// Start, Stop, FetchDataBuffer and CommitDataBuffer from the pipeline
// source's read thread; CancelRead (cuts a waiting command read short) and
// IsConnected from any thread. Lock order: the data and command locks are
// never held together with the slot lock taken first.
#pragma once

#include "commora/BaseLock.h"
#include "commora/BaseString.h"
#include "commora/BaseThread.h"
#include "procyra/device/RadarProtocolDeviceBase.h"
#include "procyra/device/RadarReceiveRing.h"

#include <atomic>

class CRadarDevice_Talon4 : public IThreadFuncInterface, public CRadarProtocolDeviceBase {
public:
  static constexpr int kRecvSlotCount = 512;
  static constexpr int kRecvSlotSize = 0x20000;
  static constexpr int kSocketReceiveBuffer = 0x4000000;
  static constexpr uint32_t kConnectTimeoutMs = 5000;

  CRadarDevice_Talon4();
  ~CRadarDevice_Talon4() override;  // closes, frees the slots
  CRadarDevice_Talon4(const CRadarDevice_Talon4&) = delete;
  CRadarDevice_Talon4& operator=(const CRadarDevice_Talon4&) = delete;

  // Stores address and ports and connects (ConnectServer); a failed
  // connect closes and answers 0. Then the optional handshake, whose
  // failure does not fail the open; reports connect; answers 1.
  int Open(const char* address, int dataPort, int cmdPort, void* connectArg, uint32_t protocolVersion,
           int keepCmdMode, int readVersion, int readSerial, uint32_t timeoutMs, uint32_t cleanMs);
  // Closes, then connects the data socket (data port above 0) and the
  // command socket (command port above 0), each within 5000 ms.
  int ConnectServer(void* connectArg);
  // Stops the receive thread; the sockets stay connected.
  void StopIOCP();

  // The address and ports used by ConnectServer (set by Open, or directly
  // by the controller before a ConnectServer).
  void SetServer(const char* address, int dataPort, int cmdPort);
  const char* GetServerAddress() const { return m_address.GetString(); }
  int GetDataPort() const { return m_dataPort; }
  int GetCmdPort() const { return m_cmdPort; }
  // The system error of the last connect that failed; 0 after one that
  // succeeded.
  int GetConnectError() const { return m_connectError; }

  unsigned int ThreadProc(uint64_t parameter) override;

  // IRadarDevice
  int IsConnected() override;
  // Close and ConnectServer again (no handshake; Start must follow).
  int ReConnect() override;
  void Close() override;
  void Start() override;
  void Stop() override;
  int FetchDataBuffer(tagRADAR_DATA_BUFFER* out, uint32_t timeoutMs) override;
  void CommitDataBuffer(tagRADAR_DATA_BUFFER* block) override;
  void CancelRead() override;
  int GetSourceType() override { return RADAR_SOURCE_TALON4; }
  int ReadCmdData(unsigned char* buffer, int length, uint32_t timeoutMs, int readAll) override;
  // Sends the whole buffer on the command socket within timeoutMs (a board
  // that stops reading holds the caller no longer); answers the bytes
  // sent, 0 when none.
  int WriteCmdData(const unsigned char* data, int length, uint32_t timeoutMs) override;
  void CleanCmdBuffer(uint32_t ms) override;

  // How long Start reads and drops what the board sent before it (100 ms).
  void SetStartDrainMs(uint32_t ms) { m_startDrainMs = ms; }

private:
  void DataConnectionEnded(const char* why);

  CBaseStringA m_address;  // owner thread
  int m_dataPort = -1;     // owner thread
  int m_cmdPort = -1;      // owner thread

  CBaseLock m_dataLock;
  std::atomic<int> m_dataFd{-1};      // set and closed under m_dataLock
  int m_dataError = 0;                // guarded by m_dataLock
  std::atomic<int> m_dataClosed{0};   // the board closed the data connection
  CBaseLock m_cmdLock;
  std::atomic<int> m_cmdFd{-1};       // set and closed under m_cmdLock
  int m_cmdError = 0;                 // guarded by m_cmdLock
  std::atomic<int> m_abort{0};
  std::atomic<int> m_connectError{0};

  CRadarReceiveRing m_ring{kRecvSlotCount, kRecvSlotSize};  // the slots, the wake eventfd, "receiving"

  CBaseThread m_thread;
  std::atomic<int> m_stop{0};
  uint32_t m_startDrainMs = 100;  // set before Start, read by it
};
