/*
 * Drives a device over one serial port, where streamed data and command replies arrive mixed in a
 * single ring of slots. The receive thread fills the slots, FetchDataBuffer lends them out, and
 * command reads, draining and cleaning are built on that same fetch and commit pair. Two flags
 * link the thread to its callers: m_stop asks it to end, and m_portLost says that it ended because
 * the port failed.
 */
#include "procyra/device/RadarDevice_Serial.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
// Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 gives 0x20, or
// 32 ms.
uint32_t ElapsedMs(uint32_t start) { return MS_GetTime() - start; }
}  // namespace

CRadarDevice_Serial::CRadarDevice_Serial() = default;

CRadarDevice_Serial::~CRadarDevice_Serial() { Close(); }

// ---- open and close ----

int CRadarDevice_Serial::OpenByPortNum(int portNumber, int baud, int byteSize, int parity, int stopBits,
                                       uint32_t protocolVersion, int keepCmdMode, int readVersion, int readSerial,
                                       uint32_t timeoutMs, uint32_t cleanMs) {
  Close();
  if (!m_port.OpenSerial(portNumber, baud, byteSize, parity, stopBits)) return 0;
  return SetupOpenedPort(protocolVersion, keepCmdMode, readVersion, readSerial, timeoutMs, cleanMs);
}

int CRadarDevice_Serial::OpenByPortName(const char* portName, int baud, int byteSize, int parity, int stopBits,
                                        uint32_t protocolVersion, int keepCmdMode, int readVersion, int readSerial,
                                        uint32_t timeoutMs, uint32_t cleanMs) {
  Close();
  if (!m_port.OpenSerial(portName, baud, byteSize, parity, stopBits)) return 0;
  return SetupOpenedPort(protocolVersion, keepCmdMode, readVersion, readSerial, timeoutMs, cleanMs);
}

int CRadarDevice_Serial::SetupOpenedPort(uint32_t protocolVersion, int keepCmdMode, int readVersion, int readSerial,
                                         uint32_t timeoutMs, uint32_t cleanMs) {
  if (!m_port.IsOpened()) return 0;
  // The thread must run before the handshake, since ReadCmdData gets new bytes only from slots the
  // thread has filled.
  if (!StartIOCP()) {
    StopIOCP();
    Close();
    return 0;
  }
  tagOPEN_HANDSHAKE handshake =
      RunOpenHandshake(protocolVersion, keepCmdMode, readVersion, readSerial, timeoutMs, cleanMs);
  if (handshake.requested && !handshake.cmdModeOk) {
    StopIOCP();
    Close();
    return 0;
  }
  m_state.NotifyConnect(this);
  return 1;
}

// Runs no handshake, unlike the two Open calls, so command mode is not requested here.
int CRadarDevice_Serial::ReConnect() {
  Close();
  if (!m_port.ReOpen()) return 0;
  if (StartIOCP()) {
    m_state.NotifyConnect(this);
    return 1;
  }
  StopIOCP();
  Close();
  return 0;
}

void CRadarDevice_Serial::Close() {
  // The thread stops first so that it is not reading while the port closes. m_sendLock then lets a
  // running write finish, and a later write finds the port closed. Surplus bytes are dropped so
  // they cannot pass for a reply in the next session.
  StopIOCP();
  {
    CAutoBaseLock guard(m_sendLock);
    m_port.CloseSerial();
  }
  m_surplus.SetAvailSize(0);
  m_state.NotifyDisconnect(this);
}

// A lost port stays open until Close, so the flag is needed as well; the next StartIOCP that
// starts a thread clears it.
int CRadarDevice_Serial::IsConnected() { return m_port.IsOpened() && !m_portLost.load() ? 1 : 0; }

int CRadarDevice_Serial::IsRadarDevice(const char* portName, int baud, int byteSize, int parity, int stopBits,
                                       uint32_t protocolVersion, int keepCmdMode, int readVersion, int readSerial,
                                       uint32_t timeoutMs, uint32_t cleanMs, CBaseStringA* versionOut,
                                       CBaseStringA* serialOut) {
  auto device = std::make_unique<CRadarDevice_Serial>();
  device->Close();
  // The early returns leave closing the port to the temporary device's destructor.
  if (!device->GetSerialPort()->OpenSerial(portName, baud, byteSize, parity, stopBits)) return 0;
  if (!device->SetupOpenedPort(protocolVersion, keepCmdMode, readVersion, readSerial, timeoutMs, cleanMs)) return 0;
  if (readVersion && versionOut) device->GetVersionText(versionOut);
  if (readSerial && serialOut) device->GetSerialText(serialOut);
  device->Close();
  return 1;
}

int CRadarDevice_Serial::IsRadarDevice(int portNumber, int baud, int byteSize, int parity, int stopBits,
                                       uint32_t protocolVersion, int keepCmdMode, int readVersion, int readSerial,
                                       uint32_t timeoutMs, uint32_t cleanMs, CBaseStringA* versionOut,
                                       CBaseStringA* serialOut) {
  CBaseStringA name;
  name.Format("COM%d", portNumber);
  return IsRadarDevice(name.GetString(), baud, byteSize, parity, stopBits, protocolVersion, keepCmdMode, readVersion,
                       readSerial, timeoutMs, cleanMs, versionOut, serialOut);
}

// ---- the receive thread ----

int CRadarDevice_Serial::StartIOCP() {
  DbgOutputA(2, "StartIOCP +++\r\n");
  int ok = 0;
  if (!m_port.IsOpened() || m_ring.WakeFd() < 0) {
    DbgOutputA(3, "StartIOCP: serial port not open\r\n");
  } else if (m_ring.IsReceiving()) {
    ok = 1;
  } else {
    m_ring.PostAll();
    // Cleared before the thread starts: with m_stop still 1 from the last StopIOCP, its loop would
    // end at once.
    m_stop = 0;
    m_portLost = 0;
    ok = m_thread.StartThread("Serial_IOCP_DataRecv", this, 0, 0, 0x400000, 0);
    m_ring.SetReceiving(ok);
  }
  DbgOutputA(2, "StartIOCP ---\r\n");
  return ok;
}

void CRadarDevice_Serial::StopIOCP() {
  DbgOutputA(2, "StopIOCP +++\r\n");
  // Set before the wake, so that a thread woken out of Read sees it. The slots are idled only
  // after the thread was told to stop and no longer fills them.
  m_stop = 1;
  m_ring.Wake();
  m_thread.StopThread();
  m_ring.SetReceiving(0);
  m_ring.IdleAll();  // a waiting fetch returns
  DbgOutputA(2, "StopIOCP ---\r\n");
}

unsigned int CRadarDevice_Serial::ThreadProc(uint64_t /*parameter*/) {
  while (!m_stop.load()) {
    CRadarReceiveRing::tagRECV_SLOT* slot = m_ring.NextToFill();
    // With no free slot the port is not read. The wait is limited so that m_stop is checked again.
    if (!slot) {
      m_ring.WaitForFreeSlot(100);
      continue;
    }
    int n = m_port.Read(slot->buffer, kRecvSlotSize, 100, m_ring.WakeFd());
    if (n > 0) {
      m_ring.Filled(slot, n);
      m_state.UpdateTransferSpeed(this, static_cast<uint64_t>(n));
    } else if (n == 0) {
      m_state.UpdateTransferSpeed(this, 0);
    } else {
      if (!m_stop.load()) {
        DbgOutputA(3, "Serial port %s has gone, err=%d\r\n", m_port.GetPortPath().c_str(), m_port.GetLastError());
        // Set before waiters are woken, so a ReadCmdData whose fetch returns empty sees
        // IsConnected as 0 and gives up. The disconnect notice below is made on the receive
        // thread, while the one in Close is made on its caller's thread.
        m_portLost = 1;
        m_ring.SignalData();
        m_state.NotifyDisconnect(this);
      }
      break;
    }
  }
  return 0;
}

// ---- data ----

int CRadarDevice_Serial::FetchDataBuffer(tagRADAR_DATA_BUFFER* out, uint32_t timeoutMs) {
  if (!out || !m_port.IsOpened()) return 0;
  // Filled slots go out before the loss is checked, so data received before the port failed can
  // still be fetched until Close.
  if (m_ring.Take(out)) return 1;
  if (m_portLost.load() || !m_ring.IsReceiving()) return 0;
  return m_ring.WaitAndTake(out, timeoutMs);
}

void CRadarDevice_Serial::CommitDataBuffer(tagRADAR_DATA_BUFFER* block) { m_ring.Commit(block); }

void CRadarDevice_Serial::Start() {
  DbgOutputA(2, "Clear Serial Cache Data +++\r\n");
  long long total = 0;
  uint32_t start = MS_GetTime();
  // The limit is checked only between fetches, so one begun at 90 ms may end near 190. Without the
  // IsConnected exit, a lost port would make the loop spin.
  while (ElapsedMs(start) <= 100) {
    tagRADAR_DATA_BUFFER block;
    if (FetchDataBuffer(&block, 100)) {
      total += block.length;
      CommitDataBuffer(&block);
    } else if (!IsConnected()) {
      break;
    }
  }
  DbgOutputA(2, "Clear Serial Cache Data: %lld Bytes ---\r\n", total);
  m_state.ResetTransferSpeed();
}

// ---- command channel ----

int CRadarDevice_Serial::ReadCmdData(unsigned char* buffer, int length, uint32_t timeoutMs, int readAll) {
  if (!m_port.IsOpened() || !buffer || length <= 0) return 0;
  // Kept bytes come first because they are older than the ring's. With 6 kept and length 4, 4 are
  // copied and 2 move to the front.
  int copied = std::min(length, m_surplus.GetAvailSize());
  if (copied > 0) {
    memcpy(buffer, m_surplus.GetBuffer(), static_cast<size_t>(copied));
    int rest = m_surplus.GetAvailSize() - copied;
    memmove(m_surplus.GetBuffer(), m_surplus.GetBuffer() + copied, static_cast<size_t>(rest));
    m_surplus.SetAvailSize(rest);
    if (copied == length) return copied;
  }
  uint32_t start = MS_GetTime();
  for (;;) {
    uint32_t elapsed = ElapsedMs(start);
    // Clamped because the unsigned difference would wrap to a huge wait. At 0, one last fetch
    // still takes a block that is ready.
    uint32_t remaining = elapsed >= timeoutMs ? 0 : timeoutMs - elapsed;
    tagRADAR_DATA_BUFFER block;
    if (FetchDataBuffer(&block, remaining)) {
      int take = std::min(length - copied, block.length);
      memcpy(buffer + copied, block.data, static_cast<size_t>(take));
      copied += take;
      // The surplus is empty here, so appending keeps the stream order. With 2 of 10 bytes copied
      // and a block of 50, 8 are taken and 42 kept.
      if (take < block.length) m_surplus.AppendBuffer(block.data + take, block.length - take);
      CommitDataBuffer(&block);
    }
    if (copied >= length || remaining == 0 || (!readAll && copied > 0)) break;
    if (!IsConnected()) break;
  }
  return copied;
}

int CRadarDevice_Serial::WriteCmdData(const unsigned char* data, int length, uint32_t timeoutMs) {
  if (!data || length <= 0) return 0;
  CAutoBaseLock guard(m_sendLock);
  if (!m_port.IsOpened()) return 0;
  return m_port.Write(data, length, timeoutMs);
}

void CRadarDevice_Serial::CleanCmdBuffer(uint32_t ms) {
  if (!m_port.IsOpened()) return;
  uint32_t start = MS_GetTime();
  // The body runs once even for ms 0, which then drops at most one ready block.
  do {
    tagRADAR_DATA_BUFFER block;
    if (FetchDataBuffer(&block, ms)) CommitDataBuffer(&block);
  } while (ms != 0 && ElapsedMs(start) <= ms && IsConnected());
  m_surplus.SetAvailSize(0);
}
