/*
 * Serves pipeline data to TCP clients and takes commands from them on a second port. ProcessData
 * queues a share of each item, and the send thread takes items from the queue and writes their
 * bytes to the connected clients, so a slow client holds up the pushing thread only through the
 * queue policy. Command bytes are cut into messages in OnServerReceiveData and passed to the
 * handler. The queue's stop flag ties it together: OnStart opens the queue before the thread
 * starts, and a stop sets the flag, ends the thread and then drops what is left.
 */
#include "procyra/pipeline/RadarOutputFilter_Net.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"
#include "procyra/flow/PipelineReplayFlag.h"

#include <chrono>

namespace {

// The pushing thread waits while 4 blocks or more are queued and their
// time stamps span more than 500 ms, looking again after at most 100 ms.
constexpr tagFOLLOW_QUEUE_POLICY kQueuePolicy = {
    3, 500, 0, 0, 0, FOLLOW_QUEUE_WAIT, FOLLOW_QUEUE_WAIT, 100, 1000, "%s: Process timeout, buffer count = %llu\r\n"};
// A command message starts with three u32 words; the third is the payload length.
constexpr int kCommandHeaderBytes = 12;

// Builds the value byte by byte, lowest first, so neither alignment nor the host's byte order
// matters: 01 02 00 00 reads as 513.
uint32_t ReadU32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

CRadarOutputFilter_Net::CRadarOutputFilter_Net() : m_queue(kQueuePolicy) {
  SetName("RadarOutputFilter_Net");
  // Stays stopped until OnStart opens it for a run.
  m_queue.Stop();
}

CRadarOutputFilter_Net::~CRadarOutputFilter_Net() {
  // The send thread uses both the queue and the data server, so it is stopped before either is
  // taken down.
  StopSendThread();
  {
    CAutoBaseLock guard(m_queue.GetLock());
    m_queue.DropAllLocked();
  }
  CloseServers();
}

void CRadarOutputFilter_Net::CloseServers() {
  m_dataServer.Close();
  m_cmdServer.Close();
  // No 16-bit port equals -1, so the next CreateServers cannot mistake a closed server for one
  // already on its port.
  m_dataPort = -1;
  m_cmdPort = -1;
}

// ---------------------------------------------------------------- servers

int CRadarOutputFilter_Net::CreateServer(CTCPSocketServer& server, int& port, uint16_t requested, int sendOnly,
                                         int serverId, const char* name, const char* bindAddress) {
  if (server.IsCreated() && port == requested) return 1;
  port = requested;
  if (server.Create(requested, sendOnly, 0, this, serverId, name, bindAddress)) return 1;
  DbgOutputA(3, "%s: %s cannot be created on port %u\r\n", GetName(), name, static_cast<unsigned>(requested));
  return 0;
}

int CRadarOutputFilter_Net::CreateServers(uint16_t dataPort, uint16_t cmdPort, const char* bindAddress) {
  int data = CreateServer(m_dataServer, m_dataPort, dataPort, 1, kDataServerId, "DataServer", bindAddress);
  // Tried even when the data server failed, so one occupied port does not keep the other server
  // from coming up.
  int cmd = CreateServer(m_cmdServer, m_cmdPort, cmdPort, 0, kCmdServerId, "CmdServer", bindAddress);
  return data && cmd ? 1 : 0;
}

void CRadarOutputFilter_Net::SetCommandHandler(IRadarNetCommandHandler* handler, void* context) {
  CAutoBaseLock guard(m_handlerLock);
  m_handler = handler;
  m_handlerContext = context;
}

int CRadarOutputFilter_Net::OnServerClientConnect(int, tagCLIENTSOCKETINFO* client) {
  // SendToClients writes only to clients that carry this mark.
  client->userFlag = 1;
  return 1;
}

int CRadarOutputFilter_Net::OnServerReceiveData(int serverId, tagCLIENTSOCKETINFO* client, const unsigned char* data,
                                                int size) {
  // Input on the data port has no meaning; reporting it all as used discards it.
  if (serverId != kCmdServerId) return size;
  int used = 0;
  // Handles every complete message in the buffer and returns the bytes used. With 30 bytes and a
  // first payload of 4, 16 are used; if the second message declares 8, only 2 of them are there,
  // so the loop ends and 16 is returned.
  while (size - used >= kCommandHeaderBytes) {
    const unsigned char* message = data + used;
    uint32_t length = ReadU32(message + 8);
    // Checked before waiting for the payload, so an oversized message is refused on its header
    // alone.
    if (length > kMaxCommandPayload) {
      DbgOutputA(3, "%s: CmdServer client %s:%d declared a message of %u bytes (at most %u); closing it\r\n",
                 GetName(), client->address, client->port, length, kMaxCommandPayload);
      return -1;
    }
    if (static_cast<uint32_t>(size - used - kCommandHeaderBytes) < length) break;  // the rest comes later
    {
      // Held during the call, so once SetCommandHandler returns, the previous handler is no longer
      // running on this path. A handler that blocks also blocks SetCommandHandler.
      CAutoBaseLock guard(m_handlerLock);
      if (m_handler)
        m_handler->OnNetCommand(m_handlerContext, ReadU32(message), ReadU32(message + 4),
                                length ? message + kCommandHeaderBytes : nullptr, length);
    }
    used += kCommandHeaderBytes + static_cast<int>(length);
  }
  return used;
}

// ------------------------------------------------------------------ queueing

int CRadarOutputFilter_Net::AddOutput(IBaseDataFollowFilter*) {
  DbgOutputA(3, "%s: Cannot add output: the network output has none!\r\n", GetName());
  return 0;
}

void CRadarOutputFilter_Net::ProcessData(tagDATA_FOLLOW_BUFFER* item, int) {
  if (!item) return;  // end-of-batch flush
  PushOutputBuffer(item);
  if (!m_dataServer.IsCreated()) return;  // no client could take it
  {
    CAutoBaseLock guard(m_queue.GetLock());
    // Stopping, or no send thread this run: the stop flag is tested under
    // the queue lock (a stop clears the queue after it sets the flag, so
    // nothing queued here can outlive the run).
    if (!GetState()) return;
    // May wait for the send thread to make room, as the policy says; a stop ends the wait and the
    // item is not queued.
    if (m_queue.MakeRoomLocked(GetName(), Pipeline_IsReplaying() != 0) == FOLLOW_ROOM_STOPPED) return;
    // The queue needs its own share, since the item is sent after this call has returned;
    // ThreadProc releases it.
    m_queue.AddLocked(DataFollowBuffer_Share(item));
  }
  m_queue.SignalData();
}

int CRadarOutputFilter_Net::IsProcessing() {
  CAutoBaseLock guard(m_queue.GetLock());
  return m_queue.GetQueuedCountLocked() ? 1 : 0;
}

void CRadarOutputFilter_Net::GetStatusText(CBaseStringA* out) {
  if (out)
    out->Format("Frames=%lld, Time=%.3fs", static_cast<long long>(m_sentCount.load()), m_sendSeconds.load());
}

// ---------------------------------------------------------------- sending

void CRadarOutputFilter_Net::SendToClients(const tagDATA_FOLLOW_BUFFER* item) {
  const unsigned char* data = DataFollowBuffer_GetData(item);
  int size = DataFollowBuffer_GetSize(item);
  if (size <= 0) return;
  // Replayed data is never dropped: wait for a slow client until it reads or Stop.
  uint32_t timeoutMs = Pipeline_IsReplaying() ? 0 : m_sendTimeoutMs.load();
  // Keeps the client list unchanged while it is walked by index. The stop flag is tested again
  // before each client, so a stop does not have to work through the rest of them.
  m_dataServer.LockClient();
  for (int i = 0; i < m_dataServer.GetClientCount() && !m_queue.IsStopped(); ++i) {
    tagCLIENTSOCKETINFO* client = m_dataServer.GetClient(i);
    if (client->socket >= 0 && client->userFlag == 1) m_dataServer.SendData(client, data, size, timeoutMs);
  }
  m_dataServer.UnlockClient();
}

unsigned int CRadarOutputFilter_Net::ThreadProc(uint64_t) {
  while (!m_queue.IsStopped()) {
    tagDATA_FOLLOW_BUFFER* item;
    {
      CAutoBaseLock guard(m_queue.GetLock());
      item = m_queue.RemoveHeadLocked();
    }
    // Wakes a pushing thread that waits for room, after the lock is released so that it can take
    // it.
    m_queue.SignalSpace();
    if (!item) {
      // The wait may end because of new data or a stop, so the loop tests both again.
      m_queue.WaitData();
      continue;
    }
    // Counts items taken from the queue, whether or not a client is connected.
    ++m_sentCount;
    auto begin = std::chrono::steady_clock::now();
    SendToClients(item);
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - begin;
    // A separate load and store is enough, because only this thread writes the value while it
    // runs; OnStart resets it with the thread stopped.
    m_sendSeconds.store(m_sendSeconds.load() + spent.count());
    DataFollowBuffer_Release(item);
    m_queue.Delivered();
  }
  return 0;
}

// ------------------------------------------------------------ start / stop

void CRadarOutputFilter_Net::OnStart() {
  StopSendThread();  // a run that was only prepared to stop
  m_sentCount = 0;
  m_sendSeconds = 0;
  // Must come before StartThread: ThreadProc leaves its loop at once if it finds the queue
  // stopped.
  m_queue.Open();
  // Undoes the CancelSend of the last SignalStop.
  m_dataServer.ResumeSend();
  CBaseStringA threadName;
  threadName.Format("%s_Send", GetName());
  if (m_sendThread.StartThread(threadName.GetString(), this, 0, 0x400000, 0, 0))
    m_sendThreadStarted = 1;
  else
    m_queue.Stop();
}

void CRadarOutputFilter_Net::SignalStop() {
  m_queue.Stop();
  // Stopping the queue does not end a send already under way, and during replay that send has no
  // time limit, so it is cancelled too.
  m_dataServer.CancelSend();
}

void CRadarOutputFilter_Net::StopSendThread() {
  SignalStop();
  m_sendThread.StopThread();
  m_sendThreadStarted = 0;
}

void CRadarOutputFilter_Net::PrepareStop() {
  CBaseDataFollowPushOutput::PrepareStop();
  // Only signals, without waiting for the thread; OnStop does that.
  SignalStop();
}

void CRadarOutputFilter_Net::OnStop() {
  // The loop may have ended already (PrepareStop told it to): it ran this run all the same.
  if (m_sendThreadStarted)
    DbgOutputA(2, "%s: Processed Count=%lld, time=%.3fs\r\n", GetName(), static_cast<long long>(m_sentCount.load()),
               m_sendSeconds.load());
  // The thread goes first, so that nothing takes items from the queue while the rest is dropped.
  StopSendThread();
  CAutoBaseLock guard(m_queue.GetLock());
  m_queue.DropAllLocked();
}
