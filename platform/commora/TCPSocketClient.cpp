/*
 * Runs one outgoing TCP connection: the owner thread connects and closes, a receive thread hands
 * chunks to the listener, and other threads may send. m_fd stays valid from a successful connect
 * until CloseClient, even after the peer has gone; m_peerClosed marks that state in between. The
 * receive thread never closes the descriptor, so CloseClient is still needed after a remote close.
 */
#include "commora/TCPSocketClient.h"

#include "commora/DbgOutput.h"
#include "commora/SocketUtil.h"

#include <cerrno>
#include <vector>

#include <sys/socket.h>

IClientSocketListener::~IClientSocketListener() = default;

CTCPSocketClient::~CTCPSocketClient() { CloseClient(); }

int CTCPSocketClient::CreateClient(const char* address, uint16_t port, IClientSocketListener* listener,
                                   uint64_t parameter, const char* name, uint32_t timeoutMs) {
  CAutoBaseLock guard(m_ownerLock);
  CloseClient();
  if (port == 0) return 0;
  int error = 0;
  int fd = AsyncConnect(address, port, timeoutMs, 0, nullptr, &error);
  if (fd < 0) {
    DbgOutputA(2, "%s: connect to %s:%u failed, error(%d)\r\n", name ? name : "TCPClient", address ? address : "",
               static_cast<unsigned>(port), error);
    return 0;
  }
  m_listener = listener;
  m_parameter = parameter;
  m_name.Set(name ? name : "TCPClient");
  m_stop = 0;
  m_peerClosed = 0;
  m_fd = fd;
  m_closeNotified = 0;
  if (m_listener) m_listener->OnClientSocketCreate(m_parameter, this);
  if (!m_thread.StartThread(m_name.GetString(), this, 0, 0, 0, 0)) {
    // CloseClient also gives the close notice that pairs with the create notice above.
    CloseClient();
    return 0;
  }
  return 1;
}

void CTCPSocketClient::NotifyClosed() {
  // The exchange lets only the first caller through, so a remote close followed by CloseClient is
  // reported once.
  if (m_closeNotified.exchange(1)) return;
  if (m_listener) m_listener->OnClientSocketClose(m_parameter, this);
}

void CTCPSocketClient::CloseClient() {
  CAutoBaseLock guard(m_ownerLock);
  int fd = m_fd.load();
  if (fd < 0) return;
  m_stop = 1;
  shutdown(fd, SHUT_RDWR);  // wakes a waiting receive
  m_thread.StopThread();
  {
    // Taking the send lock waits for a running Send, which the shutdown above makes fail; no Send
    // can then use a descriptor number the system has given out again.
    CAutoBaseLock sendGuard(m_sendLock);
    m_fd = -1;
    SocketClose(fd);
  }
  NotifyClosed();
}

int CTCPSocketClient::IsConnected() {
  int fd = m_fd.load();
  return fd >= 0 && !m_peerClosed.load() ? 1 : 0;
}

int CTCPSocketClient::Send(const void* data, int length) {
  if (!data || length <= 0) return 0;
  CAutoBaseLock guard(m_sendLock);
  int fd = m_fd.load();
  if (fd < 0 || m_peerClosed.load()) return 0;
  int sent = SocketSendAll(fd, data, length);
  return sent > 0 ? sent : 0;
}

unsigned int CTCPSocketClient::ThreadProc(uint64_t /*parameter*/) {
  int fd = m_fd.load();
  std::vector<unsigned char> chunk(kReceiveChunk);
  while (!m_stop.load()) {
    ssize_t n = recv(fd, chunk.data(), chunk.size(), 0);
    if (n > 0) {
      if (m_listener &&
          !m_listener->OnClientSocketRecv(m_parameter, this, chunk.data(), static_cast<int>(n))) {
        break;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (!m_stop.load())
      DbgOutputA(2, "%s: connection closed, error(%d)\r\n", m_name.GetString(), n < 0 ? errno : 0);
    break;
  }
  // Without m_stop the end came from the peer, an error or the listener answering 0; after m_stop
  // the notice is left to CloseClient.
  if (!m_stop.load()) {
    m_peerClosed = 1;
    NotifyClosed();
  }
  return 0;
}
