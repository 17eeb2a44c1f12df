/*
 * Wraps IPv4 TCP sockets: connecting with a time limit, listening, accepting, sending, and asking
 * for a socket's state. Descriptors are plain ints that the caller owns and hands back to
 * SocketClose. AsyncConnect returns a blocking socket, on which SocketSend and SocketSendAll may
 * wait without limit, while SocketSendAllWithin avoids blocking call by call and waits in poll.
 */
#include "commora/SocketUtil.h"

#include "commora/BaseTime.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool ResolveIPv4(const char* address, int port, sockaddr_in* out) {
  memset(out, 0, sizeof(*out));
  out->sin_family = AF_INET;
  out->sin_port = htons(static_cast<uint16_t>(port));
  if (!address || !*address) address = "127.0.0.1";
  // A numeric address is taken directly; only other text goes to the resolver, whose first IPv4
  // result is used.
  if (inet_pton(AF_INET, address, &out->sin_addr) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(address, nullptr, &hints, &result) != 0 || !result) return false;
  out->sin_addr = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr;
  freeaddrinfo(result);
  return true;
}

void SetError(int* errorOut, int error) {
  if (errorOut) *errorOut = error;
}

}  // namespace

int AsyncConnect(const char* address, int port, uint32_t timeoutMs, int receiveBufferSize, void* /*connectArg*/,
                 int* errorOut) {
  SetError(errorOut, 0);
  sockaddr_in target;
  if (port <= 0 || port > 65535 || !ResolveIPv4(address, port, &target)) {
    SetError(errorOut, EINVAL);
    return -1;
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    SetError(errorOut, errno);
    return -1;
  }
  // The receive buffer is set before connect because TCP settles its window scaling during the
  // handshake.
  if (receiveBufferSize > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBufferSize, sizeof(receiveBufferSize));
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  int rc = connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof(target));
  // On a non-blocking socket EINPROGRESS means the handshake is under way, so the wait moves to
  // poll, where timeoutMs can limit it.
  if (rc != 0 && errno != EINPROGRESS) {
    SetError(errorOut, errno);
    close(fd);
    return -1;
  }
  if (rc != 0) {
    pollfd wait = {fd, POLLOUT, 0};
    int ready;
    do {
      ready = poll(&wait, 1, static_cast<int>(timeoutMs > 0x7FFFFFFF ? 0x7FFFFFFF : timeoutMs));
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
      SetError(errorOut, ready == 0 ? ETIMEDOUT : errno);
      close(fd);
      return -1;
    }
    int error = 0;
    socklen_t length = sizeof(error);
    // The socket turns writable when the connect succeeds and also when it fails; SO_ERROR tells
    // which, for example ECONNREFUSED.
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0) {
      SetError(errorOut, error);
      close(fd);
      return -1;
    }
  }
  int flags = fcntl(fd, F_GETFL);
  // Non-blocking mode served only the connect; without this step SocketSendAll would stop as soon
  // as the send buffer was full.
  fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

int IsSocketClosed(int fd) {
  if (fd < 0) return 1;
  pollfd check = {fd, POLLRDHUP, 0};
  // A timeout of 0 makes this a look at the present state, not a wait.
  int rc = poll(&check, 1, 0);
  if (rc < 0) return 1;
  if (check.revents & (POLLHUP | POLLERR | POLLNVAL)) return 1;
  if (check.revents & POLLRDHUP) {
    // The peer has finished sending; what is still queued can be read.
    return SocketBytesAvailable(fd) > 0 ? 0 : 1;
  }
  return 0;
}

int SocketBytesAvailable(int fd) {
  if (fd < 0) return 0;
  int count = 0;
  if (ioctl(fd, FIONREAD, &count) != 0) return 0;
  return count > 0 ? count : 0;
}

int SocketWaitReadable(int fd, uint32_t timeoutMs) {
  if (fd < 0) return -1;
  pollfd wait = {fd, POLLIN, 0};
  int rc = poll(&wait, 1, static_cast<int>(timeoutMs > 0x7FFFFFFF ? 0x7FFFFFFF : timeoutMs));
  if (rc < 0) return errno == EINTR ? 0 : -1;
  // A hang-up or error also counts as readable, so the caller learns of it from its next recv or
  // accept.
  return rc > 0 ? 1 : 0;
}

int SocketSend(int fd, const void* data, int size) {
  if (fd < 0 || !data || size < 0) {
    errno = EINVAL;
    return -1;
  }
  ssize_t n;
  do {
    // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of a SIGPIPE, which
    // would end the process by default.
    n = send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return static_cast<int>(n);
}

int SocketSendAll(int fd, const void* data, int size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  int sent = 0;
  while (sent < size) {
    int n = SocketSend(fd, bytes + sent, size - sent);
    // The caller sees a failure as a count below size; bytes sent before it are still counted.
    if (n <= 0) break;
    sent += n;
  }
  return sent;
}

int SocketSendAllWithin(int fd, const void* data, int size, uint32_t timeoutMs) {
  if (fd < 0 || !data || size <= 0) return 0;
  const auto* bytes = static_cast<const unsigned char*>(data);
  const uint32_t start = MS_GetTime();
  int sent = 0;
  while (sent < size) {
    // MSG_DONTWAIT affects this call alone, so the descriptor keeps its blocking mode for other
    // users.
    ssize_t n = send(fd, bytes + sent, static_cast<size_t>(size - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) break;
    uint32_t elapsed = MS_GetTime() - start;
    if (elapsed >= timeoutMs) {
      errno = ETIMEDOUT;
      break;
    }
    pollfd wait = {fd, POLLOUT, 0};
    // With a limit of 5000 ms and 1200 elapsed, poll waits at most 3800. When it times out, the
    // loop tries one more send before it reports ETIMEDOUT.
    if (poll(&wait, 1, static_cast<int>(timeoutMs - elapsed)) < 0 && errno != EINTR) break;
  }
  return sent;
}

void SocketClose(int fd) {
  if (fd < 0) return;
  // shutdown ends the connection itself, even while another descriptor still refers to the socket;
  // close alone would only drop this one.
  shutdown(fd, SHUT_RDWR);
  close(fd);
}

int SocketListen(const char* address, int port, int backlog, int* portOut) {
  sockaddr_in local;
  if (!ResolveIPv4(address, port < 0 ? 0 : port, &local)) return -1;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  // SO_REUSEADDR lets a restarted listener bind while old connections on the port are still in
  // TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 || listen(fd, backlog) != 0) {
    close(fd);
    return -1;
  }
  if (portOut) {
    socklen_t length = sizeof(local);
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    *portOut = ntohs(local.sin_port);
  }
  return fd;
}

int SocketAccept(int listenFd, uint32_t timeoutMs) {
  // A timeout, an interrupted wait and an error all end as -1 here.
  if (SocketWaitReadable(listenFd, timeoutMs) != 1) return -1;
  int fd;
  do {
    fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}
