// TCP sockets of the base library (POSIX sockets, IPv4 addresses and host
// names). Every function takes and answers plain descriptors; -1 is "no
// socket". Nothing here raises SIGPIPE: sends use MSG_NOSIGNAL.
// All functions may be called from any thread; one socket's reads and
// writes may run on two threads at once, closing must not overlap them.
#pragma once

#include "commora/CommoraExport.h"

#include <cstdint>

// Creates a TCP socket (non-blocking while it connects) and connects it to
// address:port within timeoutMs. receiveBufferSize above 0 sets SO_RCVBUF
// first. connectArg is not used: it is accepted for callers that hand
// their own value through. Answers the connected socket (blocking mode
// again), or -1 with errorOut (when given) set to the system error
// (ETIMEDOUT when the time ran out).
COMMORA_API int AsyncConnect(const char* address, int port, uint32_t timeoutMs, int receiveBufferSize, void* connectArg,
                 int* errorOut = nullptr);

// Nonzero when the peer has closed or reset the connection, or the socket
// is invalid; bytes still waiting to be read do not count as closed unless
// the peer has also gone.
COMMORA_API int IsSocketClosed(int fd);

// Bytes waiting to be read (FIONREAD); 0 when none or on error.
COMMORA_API int SocketBytesAvailable(int fd);

// Waits at most timeoutMs until the socket is readable (or closed).
// 1 readable, 0 time-out, -1 error.
COMMORA_API int SocketWaitReadable(int fd, uint32_t timeoutMs);

// One send of up to size bytes, without SIGPIPE. Answers the count sent,
// or -1 with errno set.
COMMORA_API int SocketSend(int fd, const void* data, int size);
// Sends all size bytes (blocking socket). Answers the count sent, which is
// less than size when the connection failed.
COMMORA_API int SocketSendAll(int fd, const void* data, int size);

// Sends all size bytes within timeoutMs, blocking or not: a peer that
// stops reading holds the caller at most that long. Answers the count
// sent (less than size on time-out, errno ETIMEDOUT, or when the
// connection failed).
COMMORA_API int SocketSendAllWithin(int fd, const void* data, int size, uint32_t timeoutMs);

// Shuts the socket down both ways and closes it; -1 is ignored.
COMMORA_API void SocketClose(int fd);

// A listening TCP socket on address (null: 127.0.0.1) and port (0: any
// free port); *portOut (when given) receives the bound port. -1 on failure.
COMMORA_API int SocketListen(const char* address, int port, int backlog, int* portOut);
// Accepts one connection within timeoutMs; -1 on time-out or error.
COMMORA_API int SocketAccept(int listenFd, uint32_t timeoutMs);
