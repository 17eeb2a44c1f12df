/*
 * Receives radar data over one TCP socket and exchanges commands over another. ThreadProc moves
 * bytes from the data socket into the ring, FetchDataBuffer lends them out and CommitDataBuffer
 * returns the slots, while command calls run in the caller's thread under m_cmdLock. The threads
 * meet through the atomic descriptors, m_stop, m_dataClosed and the ring's receiving flag. Close
 * stops the thread before it closes the socket that the thread polls, and ConnectServer begins
 * with Close.
 */
#include "procyra/device/RadarDevice_Talon4.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"
#include "commora/SocketUtil.h"

#include <algorithm>
#include <cerrno>

#include <poll.h>
#include <sys/socket.h>

namespace {
// Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 gives 0x20, 32
// ms.
uint32_t ElapsedMs(uint32_t start) { return MS_GetTime() - start; }
}  // namespace

CRadarDevice_Talon4::CRadarDevice_Talon4() = default;

CRadarDevice_Talon4::~CRadarDevice_Talon4() { Close(); }

void CRadarDevice_Talon4::SetServer(const char* address, int dataPort, int cmdPort) {
  m_address.Set(address ? address : "");
  m_dataPort = dataPort;
  m_cmdPort = cmdPort;
}

// ---- connection ----

int CRadarDevice_Talon4::Open(const char* address, int dataPort, int cmdPort, void* connectArg,
                              uint32_t protocolVersion, int keepCmdMode, int readVersion, int readSerial,
                              uint32_t timeoutMs, uint32_t cleanMs) {
  SetServer(address, dataPort, cmdPort);
  if (!ConnectServer(connectArg)) {
    // The data socket may already be connected when the command connect fails; Close releases it.
    Close();
    return 0;
  }
  // Runs before NotifyConnect, so listeners hear of the connection only once the handshake is
  // over.
  RunOpenHandshake(protocolVersion, keepCmdMode, readVersion, readSerial, timeoutMs, cleanMs);
  m_state.NotifyConnect(this);
  return 1;
}

int CRadarDevice_Talon4::ConnectServer(void* connectArg) {
  Close();
  m_connectError = 0;
  const char* address = m_address.GetString();
  if (m_dataPort > 0) {
    CAutoBaseLock guard(m_dataLock);
    DbgOutputA(2, "Connect To Data Server(%s:%d)...\r\n", address, m_dataPort);
    m_dataError = 0;
    m_dataClosed = 0;
    int error = 0;
    // The requested socket buffer, 0x4000000 bytes, equals the whole ring: 512 slots of 0x20000
    // bytes.
    int fd = AsyncConnect(address, m_dataPort, kConnectTimeoutMs, kSocketReceiveBuffer, connectArg, &error);
    if (fd < 0) {
      DbgOutputA(2, "Connect To Data Server(%s:%d) Failed\r\n", address, m_dataPort);
      m_connectError = error;
      return 0;
    }
    m_dataFd = fd;
  }
  if (m_cmdPort > 0) {
    CAutoBaseLock guard(m_cmdLock);
    DbgOutputA(2, "Connect To Command Server(%s:%d)...\r\n", address, m_cmdPort);
    m_cmdError = 0;
    int error = 0;
    int fd = AsyncConnect(address, m_cmdPort, kConnectTimeoutMs, 0, connectArg, &error);
    if (fd < 0) {
      DbgOutputA(2, "Connect To Command Server(%s:%d) Failed\r\n", address, m_cmdPort);
      m_connectError = error;
      return 0;
    }
    m_cmdFd = fd;
  }
  DbgOutputA(2, "Connect To Server Success\r\n");
  return 1;
}

int CRadarDevice_Talon4::ReConnect() {
  Close();
  if (!ConnectServer(nullptr)) return 0;
  m_state.NotifyConnect(this);
  return 1;
}

void CRadarDevice_Talon4::Close() {
  // Must come first: ThreadProc works on its own copy of the descriptor, whose number could be
  // reused once closed. It is also the thread that sets m_dataClosed, which is reset below.
  StopIOCP();
  {
    CAutoBaseLock guard(m_dataLock);
    if (m_dataFd >= 0) {
      SocketClose(m_dataFd);
      DbgOutputA(2, "Talon4: Close Data Socket...\r\n");
      m_dataFd = -1;
      m_dataError = 0;
    }
    m_dataClosed = 0;
  }
  {
    CAutoBaseLock guard(m_cmdLock);
    if (m_cmdFd >= 0) {
      SocketClose(m_cmdFd);
      DbgOutputA(2, "Talon4: Close Command Socket...\r\n");
      m_cmdFd = -1;
      m_cmdError = 0;
    }
  }
  m_state.NotifyDisconnect(this);
}

int CRadarDevice_Talon4::IsConnected() {
  // Each descriptor is loaded once, so the range check and the socket check see the same value. No
  // lock is taken, so a long command read does not hold up the answer.
  int dataFd = m_dataFd.load();
  int cmdFd = m_cmdFd.load();
  if (m_dataPort >= 0 && dataFd >= 0 && !m_dataClosed.load() && !IsSocketClosed(dataFd)) return 1;
  if (m_cmdPort >= 0 && cmdFd >= 0 && !IsSocketClosed(cmdFd)) return 1;
  return 0;
}

// ---- the receive thread ----

void CRadarDevice_Talon4::Start() {
  DbgOutputA(2, "StartIOCP +++\r\n");
  if (!m_ring.IsReceiving()) {
    m_ring.PostAll();
    // StopIOCP leaves the flag at 1; it must be cleared before the thread starts, or the thread
    // would end at once.
    m_stop = 0;
    if (m_dataFd.load() < 0) {
      DbgOutputA(3, "Invalid Socket Handle!\r\n");
    } else if (m_dataClosed.load()) {
      DbgOutputA(3, "Socket Closed!\r\n");
    } else {
      m_ring.SetReceiving(m_thread.StartThread("Talon4_IOCP_DataRecv", this, 0, 0, 0x400000, 0));
    }
  }
  DbgOutputA(2, "StartIOCP ---\r\n");

  DbgOutputA(2, "Clear Socket Cache Data +++\r\n");
  long long total = 0;
  uint32_t start = MS_GetTime();
  // The limit is checked only between fetches. With the default 100 ms, a fetch begun at 99 ms may
  // wait another 100, so the drain can take about 200 ms.
  while (ElapsedMs(start) <= m_startDrainMs) {
    tagRADAR_DATA_BUFFER block;
    if (FetchDataBuffer(&block, 100)) {
      total += block.length;
      CommitDataBuffer(&block);
    } else if (!m_ring.IsReceiving()) {
      break;
    }
  }
  DbgOutputA(2, "Clear Socket Cache Data: %lld Bytes ---\r\n", total);
  // The receive thread counted the dropped bytes too; the reset keeps them out of the speed shown
  // for the run.
  m_state.ResetTransferSpeed();
}

void CRadarDevice_Talon4::Stop() { StopIOCP(); }

void CRadarDevice_Talon4::StopIOCP() {
  DbgOutputA(2, "StopIOCP +++\r\n");
  // Set before Wake, otherwise the woken thread could see 0 and go back to waiting. The slots are
  // idled only after StopThread, since the thread may still be filling one.
  m_stop = 1;
  m_ring.Wake();
  m_thread.StopThread();
  m_ring.SetReceiving(0);
  m_ring.IdleAll();
  DbgOutputA(2, "StopIOCP ---\r\n");
}

// Runs on the receive thread, so it leaves the socket for Close, which has to stop this very
// thread. The flags change before SignalData so that a woken fetcher finds them already set.
void CRadarDevice_Talon4::DataConnectionEnded(const char* why) {
  DbgOutputA(3, "%s", why);
  m_dataClosed = 1;
  m_ring.SetReceiving(0);
  m_ring.SignalData();
  m_state.NotifyDisconnect(this);
}

unsigned int CRadarDevice_Talon4::ThreadProc(uint64_t /*parameter*/) {
  int fd = m_dataFd.load();
  while (!m_stop.load()) {
    CRadarReceiveRing::tagRECV_SLOT* slot = m_ring.NextToFill();
    if (!slot) {
      // Without a free slot nothing is read: the bytes stay in the socket buffer and TCP slows the
      // board down. The 100 ms limit lets m_stop be checked again.
      m_ring.WaitForFreeSlot(100);
      continue;
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_ring.WakeFd(), POLLIN, 0}};
    int ready = poll(fds, 2, 100);
    if (ready < 0 && errno != EINTR) {
      DataConnectionEnded("Talon4 data socket poll failed\r\n");
      break;
    }
    // A timeout, EINTR or a wake-up alone counts as zero bytes and returns to the m_stop check.
    // POLLHUP and POLLERR go on to recv, which delivers any remaining bytes before it reports the
    // end.
    if (ready <= 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      m_state.UpdateTransferSpeed(this, 0);
      continue;
    }
    ssize_t n = recv(fd, slot->buffer, kRecvSlotSize, MSG_DONTWAIT);
    if (n > 0) {
      m_ring.Filled(slot, static_cast<int>(n));
      m_state.UpdateTransferSpeed(this, static_cast<uint64_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    // An error that arrives during a requested stop is not reported as a lost connection.
    if (m_stop.load()) break;
    if (n == 0) {
      DataConnectionEnded("Socket Closed!\r\n");
    } else {
      {
        CAutoBaseLock guard(m_dataLock);
        m_dataError = errno;
      }
      DbgOutputA(2, "WSARecv Error=%d\r\n", errno);
      DataConnectionEnded("Socket Closed!\r\n");
    }
    break;
  }
  return 0;
}

// ---- data ----

int CRadarDevice_Talon4::FetchDataBuffer(tagRADAR_DATA_BUFFER* out, uint32_t timeoutMs) {
  if (!out) return 0;
  // Tried before the receiving flag, so blocks that arrived before the connection ended are still
  // delivered.
  if (m_ring.Take(out)) return 1;
  if (!m_ring.IsReceiving()) return 0;  // nothing more can come
  return m_ring.WaitAndTake(out, timeoutMs);
}

void CRadarDevice_Talon4::CommitDataBuffer(tagRADAR_DATA_BUFFER* block) { m_ring.Commit(block); }

// Takes no lock, because the read to be cut short holds m_cmdLock. ReadCmdData clears the flag as
// it begins, so a cancel reaches only a read already under way.
void CRadarDevice_Talon4::CancelRead() { m_abort = 1; }

// ---- command socket ----

int CRadarDevice_Talon4::ReadCmdData(unsigned char* buffer, int length, uint32_t timeoutMs, int readAll) {
  if (m_cmdFd.load() < 0 || !buffer || length <= 0) return 0;
  CAutoBaseLock guard(m_cmdLock);
  // Loaded again under the lock, since Close may have run after the first check.
  int fd = m_cmdFd.load();
  if (fd < 0) return 0;
  m_abort = 0;
  uint32_t start = MS_GetTime();
  int copied = 0;
  while (copied < length) {
    uint32_t elapsed = ElapsedMs(start);
    // A timeout of 0 still gets one pass with a 1 ms wait: min(10, 0 - 0 + 1).
    if (elapsed > timeoutMs || m_abort.load()) break;
    if (SocketBytesAvailable(fd) == 0) {
      // Wait in short turns so that CancelRead is seen within about 10 ms.
      uint32_t wait = std::min<uint32_t>(10, timeoutMs - elapsed + 1);
      if (SocketWaitReadable(fd, wait) == 1 && SocketBytesAvailable(fd) == 0 && IsSocketClosed(fd)) break;
      continue;
    }
    ssize_t n = recv(fd, buffer + copied, static_cast<size_t>(length - copied), MSG_DONTWAIT);
    if (n > 0) {
      copied += static_cast<int>(n);
      // With readAll 0 the first chunk ends the read: 20 bytes of a requested 100 answer 20.
      // Otherwise it waits for the rest and, on timeout, returns what it has.
      if (!readAll) break;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    // An orderly close gives 0 and sets no errno, so ECONNRESET stands for it. Only the first
    // error is logged until m_cmdError is reset.
    int error = n < 0 ? errno : ECONNRESET;
    if (m_cmdError == 0) DbgOutputA(2, "ReadCmdData failed, error(%d) ----\r\n", error);
    m_cmdError = error;
    break;
  }
  return copied;
}

int CRadarDevice_Talon4::WriteCmdData(const unsigned char* data, int length, uint32_t timeoutMs) {
  if (!data || length <= 0) return 0;
  CAutoBaseLock guard(m_cmdLock);
  int fd = m_cmdFd.load();
  if (fd < 0) return 0;
  // Bounded: a board that stops reading its command port must not hold
  // the caller, nor Close, which waits for the command lock.
  int sent = SocketSendAllWithin(fd, data, length, timeoutMs);
  if (sent <= 0) {
    DbgOutputA(2, "WriteCmdData failed, error(%d) ----\r\n", errno);
    return 0;
  }
  return sent;
}

void CRadarDevice_Talon4::CleanCmdBuffer(uint32_t ms) {
  CAutoBaseLock guard(m_cmdLock);
  int fd = m_cmdFd.load();
  if (fd < 0) return;
  uint32_t start = MS_GetTime();
  unsigned char scratch[1024];
  // Listens for the full time even when nothing is queued, to catch late replies. With ms 0 it
  // still drops what is already there.
  for (;;) {
    int available = SocketBytesAvailable(fd);
    uint32_t elapsed = ElapsedMs(start);
    if (available > 0) {
      ssize_t n = recv(fd, scratch, std::min<size_t>(sizeof(scratch), static_cast<size_t>(available)), MSG_DONTWAIT);
      if (n <= 0 || elapsed > ms) break;
      continue;
    }
    if (elapsed >= ms) break;
    if (SocketWaitReadable(fd, std::min<uint32_t>(10, ms - elapsed)) == 1 && SocketBytesAvailable(fd) == 0 &&
        IsSocketClosed(fd))
      break;
  }
}
