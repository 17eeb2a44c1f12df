/*
 * Serves many TCP clients from one server thread that polls the wake descriptor, the listening
 * socket and every client socket. It accepts connections, passes received bytes to the listener
 * and is alone in removing records while it runs; Close empties the list after that thread has
 * ended. SendData runs on its callers' threads and never deletes a client: on failure it marks the
 * record, shuts the socket down and wakes the server thread, which then removes it. m_clientLock
 * guards the list, and m_cancelFd releases senders waiting in poll.
 */
#include "commora/TcpServer.h"

#include "commora/BaseBuffer.h"
#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"
#include "commora/SocketUtil.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

IServerSocketListener::~IServerSocketListener() = default;

namespace {

// Bytes taken from one client per read.
constexpr int kReadChunk = 64 * 1024;
// Connections waiting to be accepted.
constexpr int kListenBacklog = 16;
// How long the server thread pauses when the process is out of descriptors.
constexpr uint32_t kAcceptBackoffMs = 100;
// Without a cancel descriptor a waiting send looks at the cancel flag this often.
constexpr int kCancelPollMs = 100;

// Adds one to the eventfd counter, which stays readable until drained, so a signal sent before
// poll starts is not lost.
void SignalEventFd(int fd) {
  if (fd < 0) return;
  uint64_t one = 1;
  ssize_t n = write(fd, &one, sizeof(one));
  (void)n;
}

// One read takes the whole counter back to 0, however many signals were sent; on an empty counter
// the non-blocking read returns at once.
void DrainEventFd(int fd) {
  if (fd < 0) return;
  uint64_t value;
  ssize_t n = read(fd, &value, sizeof(value));
  (void)n;
}

}  // namespace

// The record behind every tagCLIENTSOCKETINFO handed out. The code casts back to it unchecked, so
// only pointers obtained from this server may be passed to SendData.
struct CTCPSocketServer::Client : tagCLIENTSOCKETINFO {
  std::atomic<int> dropped{0};  // set by the sending thread; the server thread closes the client
  CBaseBuffer pending;          // received bytes the listener has not consumed; server thread only
};

CTCPSocketServer::CTCPSocketServer() {
  m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  m_cancelFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

CTCPSocketServer::~CTCPSocketServer() {
  Close();
  if (m_wakeFd >= 0) close(m_wakeFd);
  if (m_cancelFd >= 0) close(m_cancelFd);
}

// Takes no lock itself; the server thread may remove the record whenever m_clientLock is free.
tagCLIENTSOCKETINFO* CTCPSocketServer::GetClient(int index) const {
  return static_cast<Client*>(m_clients.GetAt(index));
}

// ------------------------------------------------------------ create / close

int CTCPSocketServer::Create(uint16_t port, int sendOnly, int maxClients, IServerSocketListener* listener,
                             int serverId, const char* name, const char* bindAddress) {
  // Close comes before the fields change, so an old server thread never sees the new listener or
  // settings.
  Close();
  m_name.Set(name && *name ? name : "TcpServer");
  m_listener = listener;
  m_serverId = serverId;
  m_sendOnly = sendOnly;
  m_maxClients = maxClients > 0 ? maxClients : 0;
  const char* address = bindAddress && *bindAddress ? bindAddress : "0.0.0.0";

  errno = 0;
  int bound = 0;
  int fd = SocketListen(address, port, kListenBacklog, &bound);
  if (fd < 0) {
    int error = errno;
    DbgOutputA(3, "%s: Cannot listen on %s:%u: %s\r\n", GetName(), address, static_cast<unsigned>(port),
               error ? strerror(error) : "address not usable");
    return 0;
  }
  // Readiness can go stale (a peer resets before accept): never block in accept.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  m_listenFd = fd;
  m_stopping = 0;
  DrainEventFd(m_wakeFd);
  // Close leaves the cancel flag set; without this call SendData on the new server would stop
  // before its first byte.
  ResumeSend();

  CBaseStringA threadName;
  threadName.Format("%s_Sock", GetName());
  if (!m_thread.StartThread(threadName.GetString(), this, 0, 0, 0, 0)) {
    DbgOutputA(3, "%s: Cannot start the server thread for port %u\r\n", GetName(), static_cast<unsigned>(port));
    close(m_listenFd);
    m_listenFd = -1;
    return 0;
  }
  m_port = bound;
  m_created = 1;
  DbgOutputA(2, "%s: Listening on %s:%d\r\n", GetName(), address, bound);
  if (m_listener) m_listener->OnServerSocketCreate(m_serverId, bound);
  return 1;
}

void CTCPSocketServer::Close() {
  if (!m_created.load()) return;
  m_created = 0;
  CancelSend();  // a sender holding the client lock lets go at once
  // The flag goes before the wake: woken first, the thread could see it still clear and go back
  // into a poll without time-out.
  m_stopping = 1;
  Wake();
  m_thread.StopThread();
  {
    CAutoBaseLock guard(m_clientLock);
    // The thread has ended, so these clients get their close notice on the calling thread.
    while (m_clients.GetCount() > 0) {
      auto* client = static_cast<Client*>(m_clients.DeleteHead());
      SocketClose(client->socket);
      client->socket = -1;
      if (m_listener) m_listener->OnServerCloseClient(m_serverId, client);
      delete client;
    }
  }
  close(m_listenFd);
  m_listenFd = -1;
  m_port = -1;
  DbgOutputA(2, "%s: Closed\r\n", GetName());
}

// ---------------------------------------------------------------- sending

void CTCPSocketServer::CancelSend() {
  m_cancelled = 1;
  SignalEventFd(m_cancelFd);
}

// Senders do not drain m_cancelFd, so one cancel releases all that are waiting, and later sends
// stop too until this is called.
void CTCPSocketServer::ResumeSend() {
  m_cancelled = 0;
  DrainEventFd(m_cancelFd);
}

void CTCPSocketServer::Wake() { SignalEventFd(m_wakeFd); }

void CTCPSocketServer::Drop(Client* client, const char* reason) {
  if (client->dropped.exchange(1)) return;
  DbgOutputA(3, "%s: Client %s:%d dropped: %s\r\n", GetName(), client->address, client->port, reason);
  // The server thread sees the connection end and removes the record
  // once it can take the client lock.
  shutdown(client->socket, SHUT_RDWR);
  Wake();
}

// Answers size when all was sent, a smaller count when cancelled, and -1 for bad arguments or a
// client that is or gets dropped. The time-out counts from the last progress, not from the call:
// with 1000 ms and bytes accepted 300 ms ago it waits 700 ms more. A timeoutMs of 0 waits without
// limit until room appears or the send is cancelled.
int CTCPSocketServer::SendData(tagCLIENTSOCKETINFO* info, const void* data, int size, uint32_t timeoutMs) {
  auto* client = static_cast<Client*>(info);
  if (!client || client->socket < 0 || client->dropped.load()) return -1;
  if (size < 0 || (size > 0 && !data)) return -1;
  const auto* bytes = static_cast<const unsigned char*>(data);
  uint32_t lastProgress = MS_GetTime();
  int sent = 0;
  while (sent < size) {
    if (m_cancelled.load()) return sent;
    ssize_t n = send(client->socket, bytes + sent, static_cast<size_t>(size - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<int>(n);
      lastProgress = MS_GetTime();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
      Drop(client, n == 0 ? "connection refuses data" : strerror(errno));
      return -1;
    }
    int waitMs = -1;
    if (timeoutMs > 0) {
      uint32_t elapsed = MS_GetTime() - lastProgress;
      if (elapsed >= timeoutMs) {
        Drop(client, "send timed out");
        return -1;
      }
      waitMs = static_cast<int>(timeoutMs - elapsed);
    }
    // poll ignores a negative descriptor, so without m_cancelFd the wait is cut to slices of at
    // most 100 ms and the loop looks at the flag again.
    if (m_cancelFd < 0 && (waitMs < 0 || waitMs > kCancelPollMs)) waitMs = kCancelPollMs;
    pollfd wait[2] = {{client->socket, POLLOUT, 0}, {m_cancelFd, POLLIN, 0}};
    if (poll(wait, 2, waitMs) < 0 && errno != EINTR) {
      Drop(client, strerror(errno));
      return -1;
    }
  }
  return sent;
}

// ------------------------------------------------------------ server thread

unsigned int CTCPSocketServer::ThreadProc(uint64_t) {
  std::vector<pollfd> fds;
  std::vector<Client*> owners;
  while (!m_stopping.load()) {
    fds.assign({{m_wakeFd, POLLIN, 0}, {m_listenFd, POLLIN, 0}});
    owners.clear();
    {
      // The list is copied so that the lock is not held during poll, which has no time limit.
      CAutoBaseLock guard(m_clientLock);
      for (int i = 0; i < m_clients.GetCount(); ++i) {
        auto* client = static_cast<Client*>(m_clients.GetAt(i));
        fds.push_back({client->socket, POLLIN | POLLRDHUP, 0});
        owners.push_back(client);
      }
    }
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      DbgOutputA(3, "%s: Waiting for sockets failed: %s\r\n", GetName(), strerror(errno));
      HQ_Sleep(kAcceptBackoffMs);
      continue;
    }
    if (fds[0].revents) DrainEventFd(m_wakeFd);
    if (m_stopping.load()) break;
    // A client accepted here is not in owners and is first polled on the next pass.
    if (fds[1].revents & POLLIN) AcceptOne();
    // Only this thread removes records, so every one listed is still alive.
    for (size_t k = 0; k < owners.size(); ++k)
      if (fds[k + 2].revents) ReadFrom(owners[k]);
  }
  return 0;
}

void CTCPSocketServer::AcceptOne() {
  sockaddr_in peer{};
  socklen_t length = sizeof(peer);
  int fd;
  do {
    fd = accept4(m_listenFd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // With descriptors short, the waiting connection keeps the listening socket readable; without
    // the pause the loop would spin.
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
      static CDbgRateLimiter limiter;
      if (limiter.Allow(0)) DbgOutputA(3, "%s: Cannot accept a client: %s\r\n", GetName(), strerror(errno));
      HQ_Sleep(kAcceptBackoffMs);
    }
    return;
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));

  auto* client = new Client;
  client->socket = fd;
  client->serverId = m_serverId;
  inet_ntop(AF_INET, &peer.sin_addr, client->address, sizeof(client->address));
  client->port = ntohs(peer.sin_port);

  CAutoBaseLock guard(m_clientLock);
  if (m_maxClients > 0 && m_clients.GetCount() >= m_maxClients) {
    DbgOutputA(3, "%s: Client %s:%d refused: %d clients connected\r\n", GetName(), client->address, client->port,
               m_clients.GetCount());
    SocketClose(fd);
    delete client;
    return;
  }
  // Added before the listener is asked, with the lock held throughout, so DeleteTail below removes
  // this same client. A refused client gets no close notice.
  m_clients.AddData(client);
  if (m_listener && !m_listener->OnServerClientConnect(m_serverId, client)) {
    DbgOutputA(2, "%s: Client %s:%d refused\r\n", GetName(), client->address, client->port);
    m_clients.DeleteTail();
    SocketClose(fd);
    delete client;
    return;
  }
  DbgOutputA(2, "%s: Client %s:%d connected\r\n", GetName(), client->address, client->port);
}

void CTCPSocketServer::ReadFrom(Client* client) {
  unsigned char chunk[kReadChunk];
  ssize_t n;
  do {
    n = recv(client->socket, chunk, sizeof(chunk), MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
  if (n <= 0) {
    RemoveClient(client, n == 0 ? "closed" : strerror(errno));
    return;
  }
  // Bytes are read even when they are discarded, since unread data would keep poll returning at
  // once.
  if (m_sendOnly || client->dropped.load()) return;

  CBaseBuffer& pending = client->pending;
  if (!pending.AppendBuffer(chunk, static_cast<int>(n))) {
    RemoveClient(client, "out of memory");
    return;
  }
  int size = pending.GetAvailSize();
  // pending holds what earlier reads left over plus the new chunk, so the listener sees unconsumed
  // bytes again from the start. With 100 bytes and 60 consumed, the last 40 move to the front.
  int used = m_listener ? m_listener->OnServerReceiveData(m_serverId, client, pending.GetBuffer(), size) : size;
  if (used < 0) {
    RemoveClient(client, "refused by the receiver");
    return;
  }
  if (used > size) used = size;
  if (used > 0) {
    memmove(pending.GetBuffer(), pending.GetBuffer() + used, static_cast<size_t>(size - used));
    pending.SetAvailSize(size - used);
  }
  if (pending.GetAvailSize() > kMaxPendingBytes) {
    DbgOutputA(3, "%s: Client %s:%d sent %d bytes that were not consumed\r\n", GetName(), client->address,
               client->port, pending.GetAvailSize());
    RemoveClient(client, "too much unconsumed data");
  }
}

// The record is out of the list before the listener hears of it and is deleted right after, so the
// listener must not keep the pointer past the close notice.
void CTCPSocketServer::RemoveClient(Client* client, const char* reason) {
  {
    CAutoBaseLock guard(m_clientLock);
    for (int i = 0; i < m_clients.GetCount(); ++i) {
      if (m_clients.GetAt(i) == client) {
        m_clients.DeleteAt(i);
        break;
      }
    }
    SocketClose(client->socket);
    client->socket = -1;
    if (m_listener) m_listener->OnServerCloseClient(m_serverId, client);
  }
  DbgOutputA(2, "%s: Client %s:%d %s\r\n", GetName(), client->address, client->port, reason);
  delete client;
}
