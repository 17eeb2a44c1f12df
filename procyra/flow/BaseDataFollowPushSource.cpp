#include "procyra/flow/BaseDataFollowPushSource.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"
#include "procyra/flow/PipelineReplayFlag.h"
#include "procyra/parameter/RadarParameter.h"

namespace {

// A live queue holding more than 128 MiB is dropped; a replay keeps all.
constexpr tagFOLLOW_QUEUE_POLICY kQueuePolicy = {
    -1, 0, 0, 0, 134217728, FOLLOW_QUEUE_DROP, FOLLOW_QUEUE_KEEP, 0, 1000, "%s: source queue over %llu bytes, dropped\r\n"};
// Shortest replay frame time in microseconds.
constexpr double kMinFrameTimeUs = 100.0;
// A replay read thread lets the reader settle this long first.
constexpr uint32_t kReplayStartDelayMs = 20;

enum ThreadIndex : uint64_t { kReadThread = 0, kWriteThread = 1 };

}  // namespace

CBaseDataFollowPushSource::CBaseDataFollowPushSource() : m_queue(kQueuePolicy) { m_queue.Stop(); }

CBaseDataFollowPushSource::~CBaseDataFollowPushSource() {
  m_state = 0;
  StopThreads();
}

void CBaseDataFollowPushSource::StopThreads() {
  m_resumeEvent.Set();
  m_readStop = 1;
  m_readEvent.Set();
  m_queue.Stop();
  m_pacing.Stop();
  m_readThread.StopThread();
  m_writeThread.StopThread();
}

// ------------------------------------------------------------ filter basics

void CBaseDataFollowPushSource::SetName(const char* name) { m_name.Set(name ? name : ""); }
const char* CBaseDataFollowPushSource::GetName() { return m_name.GetString(); }
int CBaseDataFollowPushSource::GetState() { return m_state.load(); }

int CBaseDataFollowPushSource::AddOutput(IBaseDataFollowFilter* output) {
  return m_outputs.Add(GetName(), m_state.load() != 0, output);
}

int CBaseDataFollowPushSource::RemoveOutput(IBaseDataFollowFilter* output) {
  return m_outputs.Remove(GetName(), m_state.load() != 0, output);
}

void CBaseDataFollowPushSource::RemoveAllOutput() {
  DbgOutputA(2, "%s: Remove All Output!\r\n", GetName());
  m_outputs.RemoveAll(GetName(), m_state.load() != 0);
}

void CBaseDataFollowPushSource::GetStatusText(CBaseStringA*) {}

int CBaseDataFollowPushSource::HasIncompleteData() {
  if (m_queue.GetInFlight() > 0) return 1;
  for (int i = 0; i < m_outputs.GetCount(); ++i) {
    CBaseDataFollowPushOutput* output = m_outputs.GetAt(i);
    if (output->IsProcessing() || output->HasIncompleteData()) return 1;
  }
  return 0;
}

void CBaseDataFollowPushSource::AddSourceDataListener(IRadarSourceDataListener* listener, uint64_t context) {
  m_listeners.AddListener(listener, context);
}

void CBaseDataFollowPushSource::DelSourceDataListener(IRadarSourceDataListener* listener) {
  m_listeners.DelListener(listener);
}

void CBaseDataFollowPushSource::DelAllSourceDataListener() { m_listeners.DelAllListener(); }

void CBaseDataFollowPushSource::OnStart() {}
void CBaseDataFollowPushSource::OnStop() {}
void CBaseDataFollowPushSource::OnPause() {}
void CBaseDataFollowPushSource::OnResume() {}

void CBaseDataFollowPushSource::SetReplayFrameTimeUS(double us) {
  m_frameTimeUs = us;
  if (m_state.load() != 0 && Pipeline_IsReplaying()) m_pacing.SetFrameTimeUS(us);
}

// ------------------------------------------------------------- life cycle

void CBaseDataFollowPushSource::Start() {
  if (m_state.load() != 0) {
    DbgOutputA(2, "<%s> Already Start!\r\n", GetName());
    return;
  }
  bool replaying = Pipeline_IsReplaying() != 0;
  m_nextBlock = 0;
  m_state = 1;
  m_resumeEvent.Set();
  m_pauseAck.Reset();

  double frameTime = m_frameTimeUs.load();
  if (!(frameTime > 0)) frameTime = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0].FrameTimeUS;
  if (!(frameTime >= kMinFrameTimeUs)) frameTime = kMinFrameTimeUs;
  m_frameTimeUs = frameTime;
  if (replaying) {
    m_pacing.SetFrameTimeUS(frameTime);
    m_pacing.Start();
  }

  DbgOutputA(2, "Source<%s> Start +++\r\n", GetName());
  for (int i = 0; i < m_outputs.GetCount(); ++i) m_outputs.GetAt(i)->Start();
  DbgOutputA(2, "Source<%s> OnStart Start\r\n", GetName());
  if (!replaying && gRadarParameter.DATASAVE.SaveData) m_saver.StartSaveToFile(gRadarParameter.DATASAVE.SaveChannelData);
  OnStart();

  // Both threads' events are prepared before either thread runs: a write
  // event cleared after the read thread queued its first block would
  // leave both threads waiting for each other.
  m_readStop = 0;
  m_readEvent.Set();
  m_queue.Open();
  CBaseStringA threadName;
  threadName.Format("%s_Read", GetName());
  m_readThread.StartThread(threadName.GetString(), this, kReadThread, 0, 0x400000, 0);
  threadName.Format("%s_Write", GetName());
  m_writeThread.StartThread(threadName.GetString(), this, kWriteThread, 0, 0x400000, 0);
  DbgOutputA(2, "Source<%s> Start ---\r\n", GetName());
}

void CBaseDataFollowPushSource::Stop() {
  if (m_state.load() == 0) {
    DbgOutputA(2, "<%s> Has Stopped!\r\n", GetName());
    return;
  }
  DbgOutputA(2, "Source<%s> Stop +++ !\r\n", GetName());
  m_state = 0;
  m_resumeEvent.Set();
  m_readStop = 1;
  m_readEvent.Set();
  m_queue.Stop();
  CancelRead();
  m_pacing.Stop();
  m_frameTimeUs = -1.0;
  // Every output is told to stop (a write thread waiting for room below
  // is let go) before any thread is waited for.
  for (int i = 0; i < m_outputs.GetCount(); ++i) m_outputs.GetAt(i)->PrepareStop();
  StopThreads();
  OnStop();
  m_saver.StopSaveToFile();
  for (int i = 0; i < m_outputs.GetCount(); ++i) m_outputs.GetAt(i)->FinishStop();
  {
    CAutoBaseLock guard(m_queue.GetLock());
    m_unwrapper.Reset();
    m_queue.DropAllLocked();
  }
  DbgOutputA(2, "Source<%s> Stop --- !\r\n", GetName());
}

void CBaseDataFollowPushSource::Pause() {
  int state = m_state.load();
  if (state == 0) {
    DbgOutputA(2, "Source<%s> has Stopped!\r\n", GetName());
    return;
  }
  if (state == 2) {
    DbgOutputA(2, "Source<%s> already Paused!\r\n", GetName());
    return;
  }
  DbgOutputA(2, "Source<%s> Pause +++ !\r\n", GetName());
  m_resumeEvent.Reset();
  m_state = 2;
  // A read thread waiting for the queue to be taken goes round once more
  // and parks at the top of its loop.
  m_readEvent.Set();
  // The reader may be busy in a long call (a device starting on many
  // files): Pause does not hang on it; the thread parks when it is back.
  uint32_t bound = m_pauseWaitMs.load();
  if (!m_readThread.IsThreadExit() && !m_pauseAck.Wait(bound))
    DbgOutputA(3, "Source<%s> Pause: the read thread did not park within %u ms; it parks when its call returns\r\n",
               GetName(), bound);
  OnPause();
  DbgOutputA(2, "Source<%s> Pause --- !\r\n", GetName());
}

void CBaseDataFollowPushSource::Resume() {
  if (m_state.load() == 0) {
    DbgOutputA(2, "Source<%s> has Stopped!\r\n", GetName());
    return;
  }
  DbgOutputA(2, "Source<%s> Resume +++ !\r\n", GetName());
  m_state = 1;
  m_resumeEvent.Set();
  OnResume();
  DbgOutputA(2, "Source<%s> Resume --- !\r\n", GetName());
}

void CBaseDataFollowPushSource::ResetData() {
  m_queue.RequestReset();
  m_queue.SignalData();
  m_pacing.Reset();
}

// ------------------------------------------------------------- read thread

unsigned int CBaseDataFollowPushSource::ThreadProc(uint64_t index) {
  return index == kReadThread ? ReadLoop() : WriteLoop();
}

void CBaseDataFollowPushSource::OnMCUDataUnwrapAvailble(int type, int subType, CSmartPtr<CBaseBuffer>& payload,
                                                        uint64_t) {
  m_queue.AddLocked(DataFollowBuffer_Wrap(m_nextBlock, type, subType, payload));
  ++m_nextBlock;
}

// The write event is set after the queue lock is released: set under it,
// it wakes the write thread only to block on that lock, which costs every
// block two more thread switches. The write thread takes nothing before
// the event, so it still finds the block in the queue.
void CBaseDataFollowPushSource::QueueBlock(const tagRADAR_DATA_BUFFER& block, bool replaying) {
  if (gRadarParameter.CHIPCONFIGINFO.MCUDataWrapper) {
    bool signal = true;
    {
      CAutoBaseLock guard(m_queue.GetLock());
      m_unwrapper.UnwrapData(block.data, block.length, this, 0);
      if (m_queue.GetQueuedCountLocked() == 0) {
        m_readEvent.Set();  // nothing complete yet: read on
        signal = false;
      } else if (m_queue.MakeRoomLocked(GetName(), replaying) != FOLLOW_ROOM_DROPPED) {
        m_readEvent.Reset();
      }
    }
    if (signal) m_queue.SignalData();
  } else {
    tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Create(m_nextBlock, 0, -1, block.data, block.length);
    {
      CAutoBaseLock guard(m_queue.GetLock());
      m_queue.AddLocked(item);
      // Checked with the new block in: a drop takes it too, and the reader
      // reads on.
      if (m_queue.MakeRoomLocked(GetName(), replaying) != FOLLOW_ROOM_DROPPED) m_readEvent.Reset();
    }
    m_queue.SignalData();
    ++m_nextBlock;
  }
}

unsigned int CBaseDataFollowPushSource::ReadLoop() {
  if (Pipeline_IsReplaying()) HQ_Sleep(kReplayStartDelayMs);
  OnReadThreadStart();
  while (!m_readStop.load()) {
    if (m_state.load() == 2) {
      m_pauseAck.Set();
      m_resumeEvent.Wait();
      m_pauseAck.Reset();
      if (m_readStop.load()) break;
    }
    m_readEvent.Wait();
    if (m_readStop.load()) break;
    bool replaying = Pipeline_IsReplaying() != 0;
    tagRADAR_DATA_BUFFER block{};
    if (!ReadData(&block)) {
      // The end of a replay: keep the filters below flushing what they hold.
      if (replaying && HasIncompleteData()) m_queue.SignalData();
      continue;
    }
    if (!replaying) m_saver.WriteBlock(block.data, block.length);
    m_listeners.ForEach([&](IRadarSourceDataListener* listener, uint64_t context) {
      listener->OnRadarSourceDataAvailble(block.data, block.length, context);
    });
    QueueBlock(block, replaying);
    ReleaseData(&block);
  }
  OnReadThreadStop();
  return 0;
}

// ------------------------------------------------------------ write thread

void CBaseDataFollowPushSource::DropForReset(CDataFollowBufferList& batch) {
  m_queue.Forget(batch);
  CAutoBaseLock guard(m_queue.GetLock());
  m_unwrapper.Reset();
  m_queue.DropAllLocked();
  m_readEvent.Set();
}

void CBaseDataFollowPushSource::DeliverToOutputs(tagDATA_FOLLOW_BUFFER* item, int reset) {
  for (int i = 0; i < m_outputs.GetCount(); ++i) {
    if (m_queue.IsStopped() || m_state.load() == 0) return;
    m_outputs.GetAt(i)->PushData(item, reset);
  }
}

unsigned int CBaseDataFollowPushSource::WriteLoop() {
  CDataFollowBufferList batch;
  while (!m_queue.IsStopped()) {
    if (m_state.load() == 2) m_resumeEvent.Wait();
    m_queue.WaitData();
    if (m_queue.IsStopped()) break;
    {
      CAutoBaseLock guard(m_queue.GetLock());
      m_queue.TakeAllLocked(batch);
    }
    // Past the lock, as the write event above: the reader's next block
    // needs that lock at once.
    m_readEvent.Set();
    int resets = m_queue.GetPendingResets();
    if (resets) DropForReset(batch);
    while (!m_queue.IsStopped()) {
      // A reset during the batch drops the rest of it.
      if (!resets && (resets = m_queue.GetPendingResets()) != 0) DropForReset(batch);
      tagDATA_FOLLOW_BUFFER* item = batch.RemoveHead();
      if (!item) {
        if (resets)
          DeliverToOutputs(nullptr, 1);
        else if (HasIncompleteData())
          DeliverToOutputs(nullptr, 0);
        break;
      }
      if (item->row == 0) {
        DeliverToOutputs(item, 0);
      } else {
        m_listeners.ForEach([&](IRadarSourceDataListener* listener, uint64_t context) {
          listener->OnRadarExtraDataAvailble(item->row, item->channel, DataFollowBuffer_GetData(item),
                                             DataFollowBuffer_GetSize(item), context);
        });
      }
      DataFollowBuffer_Release(item);
      // Counted out only now: the item has reached every output.
      m_queue.Delivered();
    }
    if (resets) m_queue.ResetsPassedOn(resets);
  }
  m_queue.Forget(batch);
  return 0;
}
