/*
 * Bridges a byte stream and numbered register requests, each on its own TCP connection, to the
 * blocking calls of the radar device interface. Stream bytes go from the receive callback into the
 * ring, and a fetch copies them out; two events link the sides, one for new data and one for freed
 * room. A register call builds a payload, lists a request living on its own stack, sends it and
 * sleeps until the command receive thread fills in the reply or fails it. The closing flag must be
 * set before the connections are closed, so that a receive callback waiting for room gives up.
 */
#include "procyra/device/RadarDevice_NetClient.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"

#include <algorithm>
#include <cstring>

namespace {

void PutU32(std::vector<unsigned char>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more shifted by 24
// would reach the sign bit.
uint32_t GetU32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

std::vector<unsigned char> BuildPayload(int withValues, eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr,
                                        int count, const tagRADAR_REGISTER_ITEM* items) {
  std::vector<unsigned char> payload;
  // The fixed part is 1 + 4 + 1 + 1 + 4 = 11 bytes. With two items a read takes 11 + 2 * 4 = 19
  // bytes and a write 11 + 2 * 8 = 27, so the reservation covers the larger form.
  payload.reserve(11 + static_cast<size_t>(count) * 8);
  payload.push_back(static_cast<unsigned char>(type));
  PutU32(&payload, static_cast<uint32_t>(withChipAddr));
  payload.push_back(chipAddr);
  payload.push_back(0);
  PutU32(&payload, static_cast<uint32_t>(count));
  for (int i = 0; i < count; ++i) {
    PutU32(&payload, items[i].address);
    if (withValues) PutU32(&payload, items[i].value);
  }
  return payload;
}

constexpr uint64_t kDataConnection = 0;
constexpr uint64_t kCmdConnection = 1;

}  // namespace

CRadarDevice_NetClient::CRadarDevice_NetClient(int ringSize)
    : m_block(new unsigned char[kBlockSize]), m_ring(ringSize) {}

CRadarDevice_NetClient::~CRadarDevice_NetClient() {
  // The connections are closed here in the body, while the ring, the events and the block that the
  // callbacks and fetches use still exist.
  m_closing = 1;
  m_roomEvent.Set();
  m_dataClient.CloseClient();
  m_cmdClient.CloseClient();
  m_state.NotifyDisconnect(this);
  delete[] m_block;
}

void CRadarDevice_NetClient::SetServer(const char* address, int dataPort, int cmdPort) {
  m_address.Set(address ? address : "");
  m_dataPort = dataPort;
  m_cmdPort = cmdPort;
}

void CRadarDevice_NetClient::GetVersion(CBaseStringA* out) {
  if (out) out->Set("NET_1.0.0");
}

// ---- connections ----

int CRadarDevice_NetClient::ConnectData() {
  return m_dataClient.CreateClient(m_address.GetString(), static_cast<uint16_t>(m_dataPort), this, kDataConnection,
                                   "NetDataClient");
}

// Holds m_cmdConnLock so that two threads never rebuild the connection at once. Resynchronise
// calls this with the lock already held, so the lock must let its owner enter again.
int CRadarDevice_NetClient::ConnectCmd(uint32_t timeoutMs) {
  CAutoBaseLock guard(m_cmdConnLock);
  m_cmdClient.CloseClient();  // its receive thread is the only other user of the partial reply
  m_replyBytes.clear();
  m_replyPartial = 0;
  return m_cmdClient.CreateClient(m_address.GetString(), static_cast<uint16_t>(m_cmdPort), this, kCmdConnection,
                                  "NetCmdClient", timeoutMs);
}

// Reads the atomic count rather than m_replyBytes, which belongs to the receive thread. With
// nothing buffered the next reply starts at a header, so the connection can stay. The reply
// time-out also serves as the connect time-out here.
void CRadarDevice_NetClient::Resynchronise(uint32_t id) {
  CAutoBaseLock guard(m_cmdConnLock);
  if (m_closing.load() || m_replyPartial.load() == 0 || !m_cmdClient.IsConnected()) return;
  DbgOutputA(3, "CRadarDevice_NetClient: request %u ended inside a reply; command connection made again\r\n", id);
  ConnectCmd(m_replyTimeoutMs.load());
}

int CRadarDevice_NetClient::IsConnected() {
  if (m_dataPort > 0 && !m_dataClient.IsConnected()) return 0;
  if (m_cmdPort > 0 && !m_cmdClient.IsConnected()) return 0;
  return 1;
}

int CRadarDevice_NetClient::ReConnect() {
  // Cleared first, since the receive callback stores no stream bytes while the flag is set.
  m_closing = 0;
  if (m_dataPort > 0 && !m_dataClient.IsConnected() && !ConnectData()) return 0;
  if (m_cmdPort > 0 && !m_cmdClient.IsConnected()) return ConnectCmd();
  return 1;
}

void CRadarDevice_NetClient::Start() {
  m_cmdMode = 0;
  m_closing = 0;
  m_abort = 0;
  {
    // Waits for a running register request to end before the numbering restarts; the increment
    // comes before use, so the next request gets id 1.
    CAutoBaseLock guard(m_requestLock);
    m_nextRequestId = 0;
  }
  // Emptied before connecting (and with no receive thread left writing):
  // the server may send as soon as it accepts.
  m_dataClient.CloseClient();
  m_dataEvent.Reset();
  m_ring.Reset();
  if (m_dataPort > 0) ConnectData();
  if (m_cmdPort > 0) ConnectCmd();
  m_state.NotifyConnect(this);
  m_state.ResetTransferSpeed();
}

void CRadarDevice_NetClient::Stop() {
  // Set before m_cmdConnLock is taken: a Resynchronise that gets the lock after this sees the flag
  // and does not reopen the connection that is closed here.
  m_closing = 1;
  m_roomEvent.Set();
  m_dataClient.CloseClient();
  {
    CAutoBaseLock guard(m_cmdConnLock);
    m_cmdClient.CloseClient();
  }
  m_state.NotifyDisconnect(this);
}

// The flag acts on blocks received from now on; bytes already in the ring can still be fetched.
int CRadarDevice_NetClient::StartCmdMode(uint32_t, uint32_t, uint32_t) {
  m_cmdMode = 1;
  return 1;
}

int CRadarDevice_NetClient::StopCmdMode(uint32_t) {
  m_cmdMode = 0;
  return 1;
}

// ---- stream ----

void CRadarDevice_NetClient::CancelRead() {
  // The flag goes up before the event, so a woken fetch finds it set. It is tested before each
  // read, so a cancelled fetch leaves bytes in the ring untouched.
  m_abort = 1;
  m_dataEvent.Set();  // a waiting fetch sees the flag at once
}

// Returns as soon as one read yields anything, so a block may be far shorter than m_blockSize.
// With a time-out of 0 the ring is still read once.
int CRadarDevice_NetClient::FetchDataBuffer(tagRADAR_DATA_BUFFER* out, uint32_t timeoutMs) {
  if (!out || !m_block) return 0;
  CAutoBaseLock guard(m_fetchLock);
  uint32_t start = MS_GetTime();
  int taken = 0;
  while (taken < m_blockSize && !m_abort.load()) {
    int n = m_ring.Read(m_block + taken, m_blockSize - taken);
    m_state.UpdateTransferSpeed(this, static_cast<uint64_t>(n));
    taken += n;
    if (n > 0) {
      m_roomEvent.Set();
      break;
    }
    // The unsigned difference stays right when the millisecond counter wraps. With a time-out of
    // 100 and 30 ms gone, the next wait is at most 70 ms, so early wake-ups do not extend the
    // total.
    uint32_t elapsed = MS_GetTime() - start;
    if (elapsed >= timeoutMs) break;
    m_dataEvent.Wait(timeoutMs - elapsed);
  }
  if (taken <= 0) return 0;
  out->data = m_block;
  out->length = taken;
  out->handle = nullptr;
  return 1;
}

// ---- register requests ----

int CRadarDevice_NetClient::Exchange(uint32_t command, const std::vector<unsigned char>& payload,
                                     tagPENDING_REQUEST* pending) {
  std::vector<unsigned char> message;
  message.reserve(kHeaderSize + payload.size());
  PutU32(&message, pending->id);
  PutU32(&message, command);
  PutU32(&message, static_cast<uint32_t>(payload.size()));
  message.insert(message.end(), payload.begin(), payload.end());
  {
    // Listed before sending, because the reply may arrive before Send has returned and would then
    // match nothing.
    CAutoBaseLock guard(m_pendingLock);
    m_pending.AddData(pending);
  }
  int sent = m_cmdClient.Send(message.data(), static_cast<int>(message.size()));
  if (sent == static_cast<int>(message.size())) {
    pending->event.Wait(m_replyTimeoutMs.load());
  } else {
    DbgOutputA(3, "CRadarDevice_NetClient: request %u (command %u) not sent\r\n", pending->id, command);
  }
  int status;
  {
    // Once the entry is off the list the receive thread can no longer reach the caller's stack
    // object. Reading the status under the same lock means a reply that slips in just after the
    // time-out still counts as answered.
    CAutoBaseLock guard(m_pendingLock);
    int index = m_pending.FindFirst(pending);
    if (index >= 0) m_pending.DeleteAt(index);
    status = pending->status;
  }
  if (status == PENDING_WAITING) {
    DbgOutputA(3, "CRadarDevice_NetClient: request %u (command %u) got no reply\r\n", pending->id, command);
    // A reply cut short would take the next reply's bytes for its rest.
    Resynchronise(pending->id);
  }
  return status;
}

int CRadarDevice_NetClient::ReadRegisterItemList(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr,
                                                 int count, tagRADAR_REGISTER_ITEM* items) {
  if (!m_cmdClient.IsConnected()) return 0;
  // kMaxItemCount is (1048576 - 11) / 8 = 131070, which keeps the largest write payload, 1048571
  // bytes, within kMaxReplyPayload and the int arithmetic on sizes far from overflow.
  if (count < 0 || count > kMaxItemCount || (count > 0 && !items)) return 0;
  // Held until the values are copied out, so register requests run one at a time and a second
  // caller waits for the first to finish or time out.
  CAutoBaseLock guard(m_requestLock);
  tagPENDING_REQUEST pending;
  pending.id = ++m_nextRequestId;
  pending.status = PENDING_WAITING;
  int status = Exchange(kCmdReadRegister, BuildPayload(0, type, withChipAddr, chipAddr, count, items), &pending);
  CAutoBaseLock pendingGuard(m_pendingLock);
  // The items are untouched unless the size fits exactly: 3 items need 12 bytes. A count of 0
  // succeeds on an empty reply.
  if (status != PENDING_ANSWERED || pending.reply.GetAvailSize() != 4 * count) return 0;
  const unsigned char* values = pending.reply.GetBuffer();
  for (int i = 0; i < count; ++i) items[i].value = GetU32(values + 4 * i);
  return 1;
}

int CRadarDevice_NetClient::WriteRequest(uint32_t command, eREGISTER_BITTYPE type, int withChipAddr,
                                         uint8_t chipAddr, int count, const tagRADAR_REGISTER_ITEM* items) {
  if (!m_cmdClient.IsConnected()) return 0;
  if (count < 0 || count > kMaxItemCount || (count > 0 && !items)) return 0;
  CAutoBaseLock guard(m_requestLock);
  tagPENDING_REQUEST pending;
  pending.id = ++m_nextRequestId;
  pending.status = PENDING_WAITING;
  int status = Exchange(command, BuildPayload(1, type, withChipAddr, chipAddr, count, items), &pending);
  CAutoBaseLock pendingGuard(m_pendingLock);
  if (status != PENDING_ANSWERED || pending.reply.GetAvailSize() != 4) return 0;
  // A result of 0 sent by the server looks the same to the caller as a failed request.
  return static_cast<int>(GetU32(pending.reply.GetBuffer()));
}

int CRadarDevice_NetClient::WriteRegisterItemList(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr,
                                                  int count, const tagRADAR_REGISTER_ITEM* items) {
  return WriteRequest(kCmdWriteRegister, type, withChipAddr, chipAddr, count, items);
}

int CRadarDevice_NetClient::WriteRegisterItemList_NoCheckAck(eREGISTER_BITTYPE type, int withChipAddr,
                                                             uint8_t chipAddr, int count,
                                                             const tagRADAR_REGISTER_ITEM* items) {
  return WriteRequest(kCmdWriteRegisterNoAck, type, withChipAddr, chipAddr, count, items);
}

// ---- socket callbacks ----

void CRadarDevice_NetClient::FailAllPending() {
  CAutoBaseLock guard(m_pendingLock);
  for (int i = 0; i < m_pending.GetCount(); ++i) {
    auto* pending = static_cast<tagPENDING_REQUEST*>(m_pending.GetAt(i));
    pending->status = PENDING_FAILED;
    pending->event.Set();
  }
}

// TCP keeps no message borders, so one call may bring part of a reply or several. With 44 bytes
// due as replies of 20 and 24 and only 40 here, the first is delivered, at becomes 20, and the
// last 20 bytes stay for the next call.
void CRadarDevice_NetClient::HandleReplyBytes(const unsigned char* data, int length) {
  m_replyBytes.insert(m_replyBytes.end(), data, data + length);
  size_t at = 0;
  while (m_replyBytes.size() - at >= static_cast<size_t>(kHeaderSize)) {
    const unsigned char* header = m_replyBytes.data() + at;
    uint32_t id = GetU32(header);
    uint32_t payloadLength = GetU32(header + 8);
    if (payloadLength > static_cast<uint32_t>(kMaxReplyPayload)) {
      // No way to find the next reply: drop what is buffered and let every
      // waiting request fail now rather than at its time-out.
      DbgOutputA(4, "CRadarDevice_NetClient: reply %u announces %u bytes, stream dropped\r\n", id, payloadLength);
      m_replyBytes.clear();
      m_replyPartial = 0;
      FailAllPending();
      return;
    }
    size_t whole = kHeaderSize + static_cast<size_t>(payloadLength);
    if (m_replyBytes.size() - at < whole) break;  // wait for the rest
    {
      CAutoBaseLock guard(m_pendingLock);
      int matched = 0;
      for (int i = 0; i < m_pending.GetCount(); ++i) {
        auto* pending = static_cast<tagPENDING_REQUEST*>(m_pending.GetAt(i));
        // A reply that comes after its request timed out finds no entry with its id and is
        // dropped, so it cannot answer a later request.
        if (pending->id != id || pending->status != PENDING_WAITING) continue;
        pending->reply.SetBuffer(header + kHeaderSize, static_cast<int>(payloadLength));
        pending->status = PENDING_ANSWERED;
        // Set while m_pendingLock is held: the waiter needs that lock to remove its entry, so the
        // event cannot be destroyed during this call.
        pending->event.Set();
        matched = 1;
        break;
      }
      if (!matched) DbgOutputA(3, "CRadarDevice_NetClient: reply %u matches no request, dropped\r\n", id);
    }
    at += whole;
  }
  m_replyBytes.erase(m_replyBytes.begin(), m_replyBytes.begin() + static_cast<long>(at));
  m_replyPartial = static_cast<int>(m_replyBytes.size());
}

int CRadarDevice_NetClient::OnClientSocketRecv(uint64_t parameter, CTCPSocketClient*, const unsigned char* data,
                                               int length) {
  if (parameter == kDataConnection) {
    if (m_cmdMode.load()) {
      m_cmdModeDiscarded += static_cast<uint64_t>(length);
    } else {
      // Store everything, waiting for room while the reader lags behind.
      while (length > 0 && !m_closing.load()) {
        int stored = m_ring.Write(data, length);
        data += stored;
        length -= stored;
        if (stored > 0) m_dataEvent.Set();
        // With 1000 bytes and room for 600, the reader is signalled for the 600 and this waits
        // before trying the other 400. The 100 ms limit makes the loop look at m_closing again
        // even if no fetch signals room.
        if (length > 0) m_roomEvent.Wait(100);
      }
      if (length > 0 && m_logLimiter.Allow(0))
        DbgOutputA(3, "CRadarDevice_NetClient: stopped with %d stream bytes not stored\r\n", length);
    }
  } else {
    HandleReplyBytes(data, length);
  }
  return 1;
}

void CRadarDevice_NetClient::OnClientSocketClose(uint64_t, CTCPSocketClient*) { FailAllPending(); }
