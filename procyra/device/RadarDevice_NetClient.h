// The radar device that takes its stream from another instance of this
// library (source kind 6, keyword "radar_net_client").
//
// The other instance's network output serves the raw stream on a data port
// and takes register requests on a command port. Start connects to both as
// a TCP client ("NetDataClient", "NetCmdClient"; a port of 0 or less is not
// used); Stop closes both. The stream is gathered in a ring buffer and lent
// out in blocks of up to 32768 bytes; register lists become requests on the
// command connection:
//   request: u32 id (counted from 1 after each Start), u32 command
//            (16 read, 18 write, 20 write without acknowledgement),
//            u32 payload length, payload
//   payload: u8 register bit type, i32 withChipAddr, u8 chip address,
//            u8 0, i32 count n, then n addresses (16) or n {address, value}
//            pairs (18, 20)
//   reply:   u32 id, u32 (not read), u32 payload length, payload: n values
//            for 16, one int result for 18 and 20
// All integers little-endian. Replies are reassembled from the byte stream;
// a reply whose stated length exceeds kMaxReplyPayload cannot be framed, so
// the buffered bytes are dropped and every waiting request fails. A request
// waits at most the reply time-out (2000 ms unless set) and then fails;
// when it ends so with part of a reply buffered, the command connection is
// made again, so the next reply is not read as that one's rest.
//
// The stream and the register requests have locks of their own: a fetch
// never waits for a request's reply. CancelRead ends the running fetch and
// every later one until the next Start.
//
// Start reports connect whether or not the connections came up (fetches
// then find no data); IsConnected tells whether they are up. When the ring
// is full the data connection's receive thread waits for the reader to
// make room (TCP then slows the server down), so no stream byte is lost;
// Stop ends such a wait.
//
// Threads: Start, Stop, FetchDataBuffer on the pipeline source's read
// thread; register requests from the GUI thread or a dialog's worker;
// CancelRead from any thread. The receive and close callbacks run on the
// clients' receive threads. Lock order: m_requestLock, m_cmdConnLock,
// m_pendingLock.
#pragma once

#include "commora/BaseBuffer.h"
#include "commora/BaseEvent.h"
#include "commora/BaseLock.h"
#include "commora/BaseString.h"
#include "commora/DbgOutput.h"
#include "commora/PtrCtrl.h"
#include "commora/RingBuffer.h"
#include "commora/TCPSocketClient.h"
#include "procyra/device/RadarDeviceBase.h"

#include <atomic>
#include <vector>

class CRadarDevice_NetClient : public CRadarDeviceBase, public IClientSocketListener {
public:
  static constexpr int kBlockSize = 0x8000;
  static constexpr int kRingSize = 0x1000000;
  static constexpr uint32_t kCmdReadRegister = 16;
  static constexpr uint32_t kCmdWriteRegister = 18;
  static constexpr uint32_t kCmdWriteRegisterNoAck = 20;
  static constexpr int kHeaderSize = 12;
  static constexpr int kMaxReplyPayload = 0x100000;
  static constexpr int kMaxItemCount = (kMaxReplyPayload - 11) / 8;
  static constexpr uint32_t kDefaultReplyTimeoutMs = 2000;

  // ringSize: bytes of stream the device holds for the reader.
  explicit CRadarDevice_NetClient(int ringSize = kRingSize);
  // Closes both connections and reports disconnect.
  ~CRadarDevice_NetClient() override;
  CRadarDevice_NetClient(const CRadarDevice_NetClient&) = delete;
  CRadarDevice_NetClient& operator=(const CRadarDevice_NetClient&) = delete;

  // The server used by the next Start (set while the pipeline is stopped).
  void SetServer(const char* address, int dataPort, int cmdPort);
  const char* GetServerAddress() const { return m_address.GetString(); }
  int GetDataPort() const { return m_dataPort; }
  int GetCmdPort() const { return m_cmdPort; }
  // How long a register request waits for its reply.
  void SetReplyTimeoutMs(uint32_t ms) { m_replyTimeoutMs = ms; }

  // IRadarDevice (the rest as CRadarDeviceBase answers)
  // 1 when every used connection (port above 0) is connected.
  int IsConnected() override;
  // Creates again each used connection that is down (data first).
  int ReConnect() override;
  // Nothing: the connections live from Start to Stop.
  void Close() override {}
  void Start() override;
  void Stop() override;
  // Sets the command-mode flag (stream data is dropped while it is set);
  // nothing is sent.
  int StartCmdMode(uint32_t protocolVersion, uint32_t timeoutMs, uint32_t cleanMs) override;
  int StopCmdMode(uint32_t timeoutMs) override;
  // Up to 32768 bytes from the ring; the block lives in the device's one
  // block buffer and is valid until the next fetch.
  int FetchDataBuffer(tagRADAR_DATA_BUFFER* out, uint32_t timeoutMs) override;
  void CancelRead() override;
  int GetRegisterItemReadMaxCount(eREGISTER_BITTYPE, int) override { return 100; }
  int GetRegisterItemWriteMaxCount(eREGISTER_BITTYPE, int) override { return 100; }
  // 1 when the reply carried exactly count values (stored in the items).
  int ReadRegisterItemList(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int count,
                           tagRADAR_REGISTER_ITEM* items) override;
  // The reply's int result, 0 when there was no well-formed reply.
  int WriteRegisterItemList(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int count,
                            const tagRADAR_REGISTER_ITEM* items) override;
  int WriteRegisterItemList_NoCheckAck(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int count,
                                       const tagRADAR_REGISTER_ITEM* items) override;
  int GetSourceType() override { return RADAR_SOURCE_NET_CLIENT; }
  void GetVersion(CBaseStringA* out) override;

  // IClientSocketListener (parameter 0: data connection, 1: command).
  int OnClientSocketRecv(uint64_t parameter, CTCPSocketClient* client, const unsigned char* data,
                         int length) override;
  void OnClientSocketClose(uint64_t parameter, CTCPSocketClient* client) override;
  // Stream bytes thrown away in command mode (since construction).
  uint64_t GetCmdModeDiscardedBytes() { return m_cmdModeDiscarded.load(); }
  // Bytes of a reply not yet whole (for tests).
  int GetPartialReplyBytes() const { return m_replyPartial.load(); }

private:
  enum ePendingStatus { PENDING_WAITING = 0, PENDING_FAILED = 1, PENDING_ANSWERED = 2 };
  struct tagPENDING_REQUEST {
    uint32_t id;
    int status;          // guarded by m_pendingLock
    CBaseBuffer reply;   // guarded by m_pendingLock
    CBaseEvent event{nullptr, 1};
  };

  // Sends one request and waits for its reply; answers the final status
  // (the reply is in pending.reply).
  int Exchange(uint32_t command, const std::vector<unsigned char>& payload, tagPENDING_REQUEST* pending);
  int WriteRequest(uint32_t command, eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int count,
                   const tagRADAR_REGISTER_ITEM* items);
  void FailAllPending();   // takes m_pendingLock
  void HandleReplyBytes(const unsigned char* data, int length);  // command receive thread
  int ConnectData();
  int ConnectCmd(uint32_t timeoutMs = 5000);
  // After a request that ended without its reply: when part of a reply is
  // buffered, makes the command connection again (not while stopping).
  void Resynchronise(uint32_t id);

  CBaseLock m_requestLock;  // held by a whole register request
  CBaseLock m_fetchLock;    // held by a fetch (the block buffer)
  CBaseLock m_cmdConnLock;  // making and ending the command connection
  std::atomic<int> m_cmdMode{0};
  std::atomic<int> m_abort{0};
  std::atomic<uint64_t> m_cmdModeDiscarded{0};
  CDbgRateLimiter m_logLimiter;
  unsigned char* m_block;   // kBlockSize bytes, owned; used under m_fetchLock
  int m_blockSize = kBlockSize;
  CTCPSocketClient m_dataClient;
  CBaseStringA m_address;   // set while stopped (owner thread)
  int m_dataPort = -1;      // likewise
  CRingBuffer m_ring;
  CBaseEvent m_dataEvent{nullptr, 0};
  CBaseEvent m_roomEvent{nullptr, 0};  // set by a fetch that took bytes
  std::atomic<int> m_closing{0};       // Stop is ending the connections
  CTCPSocketClient m_cmdClient;
  int m_cmdPort = -1;           // set while stopped (owner thread)
  uint32_t m_nextRequestId = 0; // guarded by m_requestLock
  std::atomic<uint32_t> m_replyTimeoutMs{kDefaultReplyTimeoutMs};
  CBaseLock m_pendingLock;
  CPtrListCtrl m_pending;       // tagPENDING_REQUEST* owned by the waiting callers; guarded by m_pendingLock
  std::vector<unsigned char> m_replyBytes;  // partial reply; command receive thread (and ConnectCmd while it is down)
  std::atomic<int> m_replyPartial{0};       // bytes in m_replyBytes after the last receive
};
