// TCP server of the base library: one listening socket and its clients,
// served by one thread of its own ("<name>_Sock").
//
// The server thread accepts connections, reads what clients send and
// notices when they go away; it tells the server's listener about each of
// these. Sending is done by the owner's threads with SendData, which never
// blocks for ever when asked not to: a send has a time limit, and
// CancelSend makes every running and later send return at once (owners
// call it when they stop, so a client that stopped reading can never hold
// them up).
//
// Clients. Each connection is one tagCLIENTSOCKETINFO record owned by the
// server. The list of records is guarded by the client lock (LockClient /
// UnlockClient, re-entrant). A record is added, and later removed and
// freed, only by the server thread (or by Close) with the client lock
// held, so a record stays valid for as long as its user holds the lock.
// A client whose send failed or timed out is dropped: its connection is
// shut down at once, SendData refuses it from then on, and the server
// thread closes and removes it (OnServerCloseClient) as soon as it can
// take the client lock.
//
// Lock order: the client lock is taken before any lock of the listener's
// that a listener call takes. Close must not be called from a listener
// call (it waits for the server thread).
#pragma once

#include "commora/CommoraExport.h"

#include "commora/BaseLock.h"
#include "commora/BaseString.h"
#include "commora/BaseThread.h"
#include "commora/PtrCtrl.h"

#include <atomic>
#include <cstdint>

struct tagCLIENTSOCKETINFO {
  int socket = -1;           // the connection; -1 once closed (written under the client lock)
  int userFlag = 0;          // free for the listener (e.g. 1 = ready); guarded by the client lock
  void* userData = nullptr;  // free for the listener; guarded by the client lock
  char address[16] = {};     // the peer's dotted IPv4 address
  int port = 0;              // the peer's port
  int serverId = 0;          // the id of the server that accepted it
};

// What a server tells its owner. Every call has a harmless default body.
class COMMORA_API IServerSocketListener {
public:
  virtual ~IServerSocketListener();
  // The server now listens; port is the bound port. Called on the thread
  // that called Create, before Create returns.
  virtual void OnServerSocketCreate(int serverId, int port) {
    (void)serverId;
    (void)port;
  }
  // A client connected. Server thread, client lock held: no send to any
  // client of this server runs during the call. 0 refuses the client (its
  // connection is closed at once, without OnServerCloseClient); the
  // default accepts it.
  virtual int OnServerClientConnect(int serverId, tagCLIENTSOCKETINFO* client) {
    (void)serverId;
    (void)client;
    return 1;
  }
  // The client is gone (peer closed, failed or timed-out send, too much
  // unconsumed data, or the server closes). Client lock held; the socket
  // is already -1 and the record is freed right after the call. Server
  // thread, or the thread that calls Close.
  virtual void OnServerCloseClient(int serverId, tagCLIENTSOCKETINFO* client) {
    (void)serverId;
    (void)client;
  }
  // Bytes from a client of a server that reads (not send-only). Server
  // thread, client lock NOT held (the record stays valid: only this thread
  // removes records). data holds the bytes left unconsumed by earlier
  // calls followed by the new ones. Answers how many bytes from the front
  // it consumed (0..size); the rest is handed again, with whatever comes
  // next. A negative answer drops the client. The default consumes all.
  virtual int OnServerReceiveData(int serverId, tagCLIENTSOCKETINFO* client, const unsigned char* data, int size) {
    (void)serverId;
    (void)client;
    (void)data;
    return size;
  }
};

class COMMORA_API CTCPSocketServer : private IThreadFuncInterface {
public:
  // Unconsumed bytes a reading server keeps per client at most; a client
  // whose listener lets more pile up is dropped.
  static constexpr int kMaxPendingBytes = 256 * 1024;

  CTCPSocketServer();
  ~CTCPSocketServer() override;  // Close
  CTCPSocketServer(const CTCPSocketServer&) = delete;
  CTCPSocketServer& operator=(const CTCPSocketServer&) = delete;

  // Listens on bindAddress:port (bindAddress null or "": every interface;
  // port 0: any free port) and starts the server thread. A server that is
  // already created is closed first. sendOnly non-zero: what clients send
  // is read and thrown away (only their closing is noticed) and
  // OnServerReceiveData is never called. maxClients above 0 refuses
  // further connections while that many clients are connected (each
  // refusal logged at level 3); 0 sets no limit. listener may be null.
  // Answers 1, or 0 when the socket cannot be made (port in use, address
  // not local, ...), which is logged at level 3 with the name, address,
  // port and the system's reason. Call from the owner's thread.
  int Create(uint16_t port, int sendOnly, int maxClients, IServerSocketListener* listener, int serverId,
             const char* name, const char* bindAddress = nullptr);
  // Stops the server thread, closes every client (OnServerCloseClient for
  // each) and the listening socket. Harmless when not created. Cancels
  // running sends first so it never waits on a stalled client.
  void Close();

  int IsCreated() const { return m_created.load(); }
  // The bound port, -1 when not created.
  int GetPort() const { return m_port.load(); }
  const char* GetName() const { return m_name.GetString(); }

  void LockClient() { m_clientLock.Lock(); }
  void UnlockClient() { m_clientLock.Unlock(); }
  // Client lock held by the caller.
  int GetClientCount() const { return m_clients.GetCount(); }
  tagCLIENTSOCKETINFO* GetClient(int index) const;

  // Sends all size bytes to one client of this server; the caller holds
  // the client lock. The send times out when the client has taken no byte
  // for timeoutMs (0: no limit). The answer is size when everything went
  // out; -1 for a bad argument or when the client is closed, was dropped
  // before, or fails now: a failure or time-out drops the client (logged
  // at level 3). While sends are cancelled the call returns at once with
  // the count sent so far (less than size; the client stays).
  int SendData(tagCLIENTSOCKETINFO* client, const void* data, int size, uint32_t timeoutMs = 0);
  // Makes running and later SendData calls return at once until
  // ResumeSend or the next Create. Any thread.
  void CancelSend();
  void ResumeSend();

private:
  struct Client;

  unsigned int ThreadProc(uint64_t parameter) override;  // the server thread's loop
  void AcceptOne();            // server thread
  void ReadFrom(Client* client);  // server thread
  // Client lock taken inside. Closes, tells the listener, frees.
  void RemoveClient(Client* client, const char* reason);
  // Shuts the connection down and marks the client for the server thread.
  void Drop(Client* client, const char* reason);
  void Wake();

  CBaseStringA m_name;                          // set by Create (owner thread), then only read
  IServerSocketListener* m_listener = nullptr;  // set by Create while no server thread runs
  int m_serverId = 0;                           // as m_listener
  int m_sendOnly = 0;                           // as m_listener
  int m_maxClients = 0;                         // as m_listener
  std::atomic<int> m_created{0};
  std::atomic<int> m_port{-1};
  int m_listenFd = -1;                          // owner thread creates/closes; server thread reads
  int m_wakeFd = -1;                            // eventfd that ends the server thread's wait
  int m_cancelFd = -1;                          // eventfd readable while sends are cancelled
  std::atomic<int> m_stopping{0};               // set by Close for the server thread
  std::atomic<int> m_cancelled{0};              // CancelSend / ResumeSend
  CBaseLock m_clientLock;                       // guards m_clients and every record's fields
  CPtrListCtrl m_clients;                       // Client*, owned; guarded by m_clientLock
  CBaseThread m_thread;                         // "<name>_Sock"; started and stopped by the owner thread
};
