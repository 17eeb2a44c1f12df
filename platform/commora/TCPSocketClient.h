// A TCP client connection with its own receive thread.
//
// CreateClient connects (within a time-out) and starts a receive thread of
// the given name that hands every received chunk to the listener. TCP keeps
// no message boundaries: a chunk is whatever one receive gave, so a
// listener that expects messages must reassemble them itself.
//
// The listener's close notice comes once per connection, whichever way it
// ended: on the receive thread when the peer closed or the connection
// failed, or on the thread that calls CloseClient. Listener calls never
// overlap for one client.
//
// Threads: CreateClient and CloseClient from one owner thread at a time;
// Send and IsConnected from any thread. A listener must not call
// CloseClient or CreateClient of its own client from inside a call.
#pragma once

#include "commora/CommoraExport.h"

#include "commora/BaseLock.h"
#include "commora/BaseString.h"
#include "commora/BaseThread.h"

#include <atomic>
#include <cstdint>

class CTCPSocketClient;

class COMMORA_API IClientSocketListener {
public:
  virtual ~IClientSocketListener();
  // Bytes arrived (valid during the call only). Answer 1 to go on
  // receiving, 0 to end the connection.
  virtual int OnClientSocketRecv(uint64_t parameter, CTCPSocketClient* client, const unsigned char* data,
                                 int length) = 0;
  // The connection ended.
  virtual void OnClientSocketClose(uint64_t parameter, CTCPSocketClient* client) = 0;
  // The connection came up (on the creating thread, before receiving starts).
  virtual void OnClientSocketCreate(uint64_t /*parameter*/, CTCPSocketClient* /*client*/) {}
};

class COMMORA_API CTCPSocketClient : public IThreadFuncInterface {
public:
  static constexpr int kReceiveChunk = 0x10000;

  CTCPSocketClient() = default;
  ~CTCPSocketClient() override;  // closes
  CTCPSocketClient(const CTCPSocketClient&) = delete;
  CTCPSocketClient& operator=(const CTCPSocketClient&) = delete;

  // Closes a previous connection, then connects to address:port within
  // timeoutMs and starts the receive thread "name". listener is not owned
  // and must stay alive until CloseClient. 1 on success, 0 when the
  // connection or the thread could not be made.
  int CreateClient(const char* address, uint16_t port, IClientSocketListener* listener, uint64_t parameter,
                   const char* name, uint32_t timeoutMs = 5000);
  // Ends the connection and waits for the receive thread; harmless when
  // not connected.
  void CloseClient();
  // 1 while connected and the peer has not closed.
  int IsConnected();
  // Sends all bytes; answers the count sent (less than length when the
  // connection failed), 0 when not connected.
  int Send(const void* data, int length);

  unsigned int ThreadProc(uint64_t parameter) override;

private:
  void NotifyClosed();

  CBaseLock m_ownerLock;              // serialises CreateClient and CloseClient
  CBaseLock m_sendLock;               // one sender at a time
  std::atomic<int> m_fd{-1};          // changed under m_ownerLock
  std::atomic<int> m_stop{0};
  std::atomic<int> m_peerClosed{0};
  std::atomic<int> m_closeNotified{1};  // the listener has had its close notice
  IClientSocketListener* m_listener = nullptr;  // changed under m_ownerLock while no thread runs
  uint64_t m_parameter = 0;                    // likewise
  CBaseStringA m_name;                         // likewise
  CBaseThread m_thread;
};
