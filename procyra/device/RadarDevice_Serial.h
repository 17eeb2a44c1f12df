// The radar device on a serial port (source kind 1, keyword "radar_tty").
//
// The board streams its data and answers its commands over the same port,
// so the data stream and the command channel share one receive path: one
// receive thread ("Serial_IOCP_DataRecv") reads the port into 128 receive
// slots of 0x20000 bytes, strictly in ring order, from the open to the
// close. FetchDataBuffer lends the slots out in the same order; a slot is
// read into again only after it was committed. Command reads take their
// bytes from the same slots (surplus bytes are kept for the next read).
//
// Port numbers and names: CSerialUtil (commora/SerialUtil.h) turns a port
// number n into a device path by the port path pattern, "/dev/ttyUSB%d"
// unless VRX_SERIAL_PORT_PATTERN or CSerialUtil::SetPortPathPattern says
// otherwise; a name "COM<n>" means port number n, a name holding '/' is a
// path, any other name is "/dev/<name>". Parity codes 0 none, 1 odd,
// 2 even, 3 mark, 4 space; stop-bit codes 0 one, 1 one and a half, 2 two.
//
// Threads: open, close, reconnect and command exchanges from one thread at
// a time (the GUI thread); FetchDataBuffer/CommitDataBuffer from the
// pipeline source's read thread; IsConnected and CancelRead from any
// thread. Command reads and the pipeline compete for received blocks.
#pragma once

#include "commora/BaseBuffer.h"
#include "commora/BaseLock.h"
#include "commora/BaseThread.h"
#include "commora/SerialUtil.h"
#include "procyra/device/RadarProtocolDeviceBase.h"
#include "procyra/device/RadarReceiveRing.h"

#include <atomic>

class CRadarDevice_Serial : public IThreadFuncInterface, public CRadarProtocolDeviceBase {
public:
  static constexpr int kRecvSlotCount = 128;
  static constexpr int kRecvSlotSize = 0x20000;

  CRadarDevice_Serial();
  // Closes the port (reporting disconnect once) and frees the slots.
  ~CRadarDevice_Serial() override;
  CRadarDevice_Serial(const CRadarDevice_Serial&) = delete;
  CRadarDevice_Serial& operator=(const CRadarDevice_Serial&) = delete;

  // Close, open the port (by number through the port path pattern, or by
  // name), then SetupOpenedPort. 1 when open and, if asked, in touch.
  int OpenByPortNum(int portNumber, int baud, int byteSize, int parity, int stopBits, uint32_t protocolVersion,
                    int keepCmdMode, int readVersion, int readSerial, uint32_t timeoutMs, uint32_t cleanMs);
  int OpenByPortName(const char* portName, int baud, int byteSize, int parity, int stopBits, uint32_t protocolVersion,
                     int keepCmdMode, int readVersion, int readSerial, uint32_t timeoutMs, uint32_t cleanMs);
  // After the port was opened (GetSerialPort()->OpenSerial): starts the
  // receive thread and runs the handshake; reports connect and answers 1.
  // A failed receive start or a failed requested StartCmdMode closes the
  // port and answers 0 (failed version or serial reads do not).
  int SetupOpenedPort(uint32_t protocolVersion, int keepCmdMode, int readVersion, int readSerial, uint32_t timeoutMs,
                      uint32_t cleanMs);
  // Starts (1) and stops the receive thread.
  int StartIOCP();
  void StopIOCP();
  CSerialUtil* GetSerialPort() { return &m_port; }

  // Probes a port: opens it with a temporary device and runs the
  // handshake; on success copies the version (if readVersion) and serial
  // (if readSerial) texts, closes and answers 1; otherwise 0, port closed.
  static int IsRadarDevice(const char* portName, int baud, int byteSize, int parity, int stopBits,
                           uint32_t protocolVersion, int keepCmdMode, int readVersion, int readSerial,
                           uint32_t timeoutMs, uint32_t cleanMs, CBaseStringA* versionOut, CBaseStringA* serialOut);
  // The same for a port number (probed as the name "COM<n>").
  static int IsRadarDevice(int portNumber, int baud, int byteSize, int parity, int stopBits, uint32_t protocolVersion,
                           int keepCmdMode, int readVersion, int readSerial, uint32_t timeoutMs, uint32_t cleanMs,
                           CBaseStringA* versionOut, CBaseStringA* serialOut);

  // IThreadFuncInterface: the receive thread.
  unsigned int ThreadProc(uint64_t parameter) override;

  // IRadarDevice
  // Nonzero while the port is open and has not gone away.
  int IsConnected() override;
  int ReConnect() override;
  void Close() override;
  // Drains what arrives for 100 ms and restarts the rate measurement.
  void Start() override;
  void Stop() override {}
  int FetchDataBuffer(tagRADAR_DATA_BUFFER* out, uint32_t timeoutMs) override;
  void CommitDataBuffer(tagRADAR_DATA_BUFFER* block) override;
  void CancelRead() override {}
  int GetSourceType() override { return RADAR_SOURCE_SERIAL; }
  int ReadCmdData(unsigned char* buffer, int length, uint32_t timeoutMs, int readAll) override;
  // Writes within timeoutMs; answers the bytes actually written (0 when
  // the write failed or the port is closed).
  int WriteCmdData(const unsigned char* data, int length, uint32_t timeoutMs) override;
  void CleanCmdBuffer(uint32_t ms) override;

private:
  CSerialUtil m_port;  // opened/closed by the owner thread; read by the receive thread

  CRadarReceiveRing m_ring{kRecvSlotCount, kRecvSlotSize};  // the slots, the wake eventfd, "receiving"

  CBaseLock m_sendLock;  // serialises writes and the port's close

  CBaseBuffer m_surplus;  // command bytes received, not yet read; command reader only

  CBaseThread m_thread;
  std::atomic<int> m_stop{0};
  std::atomic<int> m_portLost{0};  // the receive thread found the port gone
};
