// Network output: re-broadcasts the radar byte stream over TCP so other
// instances can read it with their network client device.
//
// Two TCP servers: "DataServer" sends every stream block pushed into the
// filter, unchanged and without any framing, to every ready client, in the
// order the blocks arrive (a client gets every block that starts after it
// connected; a block being sent while it connects is not sent to it; what
// data clients send is ignored). "CmdServer" accepts connections on a
// second port and reads messages {u32 word0, u32 word1, u32 length,
// length bytes} (little-endian) from them; a complete message goes to the
// command handler when one is set, and nothing is ever answered. A message
// that declares more than kMaxCommandPayload bytes gets its client closed
// (logged at level 3).
//
// Pipeline role: an output of the source (it never has outputs of its
// own). ProcessData runs on the pushing thread and queues a share of each
// block; the send thread "<name>_Send" sends them. The servers are made by
// CreateServers and stay open, with their clients, across stops and
// starts; CloseServers closes them (owners call it before the object's
// parts go: the servers' threads call back into it), the destructor too.
//
// Back-pressure: while 4 or more queued blocks span more than 500 ms the
// pushing thread waits in steps of 100 ms (live data logs "<name>: Process
// timeout, buffer count = <n>" at most once per 1000 ms). With live data
// a client that takes no byte for the send time-out (SetSendTimeout,
// default kDefaultSendTimeoutMs) is dropped, so a client that stops
// reading holds the pipeline up for about that long, once. Replayed data
// is never dropped: sends wait without a limit. Stopping cancels every
// send and ends every wait, so Stop never hangs on a client.
//
// Threads and locks: CreateServers, SetCommandHandler and start/stop run
// on the controlling thread while the pipeline is stopped. The queue lock
// guards the queue and the message tick and is never held while waiting or
// sending. The data server's client lock is held by the send thread for
// all sends of one block (connects and disconnects wait for it). The
// handler lock is held during a handler call (command server thread) and
// by SetCommandHandler. None of these is taken while another is held.
#pragma once

#include "commora/BaseEvent.h"
#include "commora/BaseLock.h"
#include "commora/BaseThread.h"
#include "commora/TcpServer.h"
#include "procyra/flow/BaseDataFollowPushOutput.h"
#include "procyra/flow/FollowQueue.h"

#include <atomic>
#include <cstdint>

// Receives the command messages of command-port clients.
class IRadarNetCommandHandler {
public:
  virtual ~IRadarNetCommandHandler() = default;
  // One complete message. Called on the command server's thread; payload
  // is valid during the call only (length bytes, null when 0).
  virtual void OnNetCommand(void* context, uint32_t word0, uint32_t word1, const unsigned char* payload,
                            uint32_t length) = 0;
};

class CRadarOutputFilter_Net : public CBaseDataFollowPushOutput, public IServerSocketListener {
public:
  static constexpr int kDataServerId = 0;
  static constexpr int kCmdServerId = 1;
  // Longest payload a command message may declare.
  static constexpr uint32_t kMaxCommandPayload = 64 * 1024;
  // With live data a client that takes no byte for this long is dropped.
  static constexpr uint32_t kDefaultSendTimeoutMs = 1000;

  // Named "RadarOutputFilter_Net"; no server is made, no thread started.
  CRadarOutputFilter_Net();
  // Stops the send thread, releases what is queued, closes both servers.
  ~CRadarOutputFilter_Net() override;

  // Makes each server that is not made yet or listens on another port
  // than asked (closing the old one with its clients); a server already on
  // its port is left alone. bindAddress null or "" listens on every
  // interface. 1 when both servers exist afterwards; a server that cannot
  // be made is logged at level 3 with its port (the filter then queues
  // nothing while "DataServer" is missing). Port 0 takes any free port.
  int CreateServers(uint16_t dataPort, uint16_t cmdPort, const char* bindAddress = nullptr);
  // Closes both servers with their clients (waiting for their threads);
  // harmless when none exists. A subclass or owner calls it before its
  // own members go, since the servers call back into the filter.
  void CloseServers();
  // The bound ports, -1 while a server does not exist.
  int GetDataServerPort() const { return m_dataServer.GetPort(); }
  int GetCmdServerPort() const { return m_cmdServer.GetPort(); }
  // Sets (or with null removes) the command handler; waits for a running
  // handler call. The handler belongs to the caller.
  void SetCommandHandler(IRadarNetCommandHandler* handler, void* context);
  // The live send time-out (0: none). Call while stopped.
  void SetSendTimeout(uint32_t ms) { m_sendTimeoutMs = ms; }

  // The send loop of "<name>_Send".
  unsigned int ThreadProc(uint64_t param) override;
  // Also ends a pushing thread's wait and cancels running sends.
  void PrepareStop() override;
  // 1 while blocks are queued for sending.
  int IsProcessing() override;
  // Resets the counters and starts the send thread (when the system
  // refuses the thread, logged at level 3, the run queues nothing).
  void OnStart() override;
  // Logs the counters, stops the send thread; queued blocks are released unsent.
  void OnStop() override;
  // Queues a share of the block for the send thread (null: nothing).
  void ProcessData(tagDATA_FOLLOW_BUFFER* item, int reset) override;
  // "Frames=<blocks taken by the send thread>, Time=<seconds spent sending>s".
  void GetStatusText(CBaseStringA* out) override;
  // The filter never has outputs: refused (logged at level 3), 0.
  int AddOutput(IBaseDataFollowFilter* output) override;

  // Marks every new client of either server ready.
  int OnServerClientConnect(int serverId, tagCLIENTSOCKETINFO* client) override;
  // Command messages of command-port clients.
  int OnServerReceiveData(int serverId, tagCLIENTSOCKETINFO* client, const unsigned char* data, int size) override;

private:
  // Makes one server when needed; 1 when it exists afterwards.
  int CreateServer(CTCPSocketServer& server, int& port, uint16_t requested, int sendOnly, int serverId,
                   const char* name, const char* bindAddress);
  // Tells the send loop and a waiting producer to stop; cancels sends.
  void SignalStop();
  void StopSendThread();
  // Sends one block to every ready client of "DataServer".
  void SendToClients(const tagDATA_FOLLOW_BUFFER* item);

  std::atomic<uint64_t> m_sentCount{0};   // blocks taken by the send thread since the start
  std::atomic<double> m_sendSeconds{0};   // time spent sending since the start
  CBaseThread m_sendThread;               // "<name>_Send"; started/stopped on the controlling thread
  int m_sendThreadStarted = 0;            // started this run and not joined yet; controlling thread
  // The blocks to send. Its stop flag ends the send loop and producer
  // waits; its data event wakes the send loop, its space event a waiting
  // producer (the send loop took a block).
  CFollowQueue m_queue;
  std::atomic<uint32_t> m_sendTimeoutMs{kDefaultSendTimeoutMs};
  CTCPSocketServer m_dataServer;          // "DataServer"; made/closed on the controlling thread
  int m_dataPort = -1;                    // port asked for "DataServer", -1 never made; controlling thread
  CTCPSocketServer m_cmdServer;           // "CmdServer"
  int m_cmdPort = -1;                     // as m_dataPort
  CBaseLock m_handlerLock;
  IRadarNetCommandHandler* m_handler = nullptr;  // guarded by m_handlerLock
  void* m_handlerContext = nullptr;              // guarded by m_handlerLock
};
