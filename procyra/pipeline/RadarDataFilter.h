// The base of every data filter: the stage that turns the board's byte
// stream into frames (chip and raw filters) or into results (on-board
// result filters).
//
// It adds to the push output a list of parse-result listeners, the replay
// pacing it tells about every queued frame, the per-receiver recorder the
// chip filters hand their packets to, and the parameter record the filter
// reads at each start.
//
// Frame items, the convention of everything a data filter pushes down:
// one list per frame, every item with id = frame number (counted from 1
// after each start) and time = the tick at emission, ordered by row and
// then channel; row = transmit row, channel = lane (2x the I or real part
// and 2x + 1 the Q or imaginary part of receive channel x); payload = the
// lane's signed 16-bit little-endian values for the whole frame, chirp by
// chirp. The payload is newly allocated per frame and not touched by the
// filter once queued.
//
// Threads: listener registration and the setters run on the controlling
// thread (the setters only while the filter is stopped); the notifications
// run on the thread that pushes into the filter, the listeners being
// called under the dispatcher's lock.
#pragma once

#include "procyra/device/RadarListenerDispatcher.h"
#include "procyra/device/ReplaySpeedController.h"
#include "procyra/flow/BaseDataFollowPushOutput.h"
#include "procyra/flow/RadarListeners.h"
#include "procyra/parameter/RadarParameter.h"

#include <cstdint>

// Where a chip data filter records the packets of each receiver. The
// recorder decides whether anything is written (recording on, channel
// data on, receiver below 16). Called on the filter's parsing thread.
class IRadarChannelDataSaver {
public:
  virtual ~IRadarChannelDataSaver() = default;
  virtual void SaveChannelData(int rx, const void* data, int length) = 0;
};

class CRadarDataFilter : public CBaseDataFollowPushOutput {
public:
  CRadarDataFilter();
  // Forgets the listeners, then the base stops the delivery thread.
  ~CRadarDataFilter() override;

  // Only the base's start.
  void Start() override;

  // Parse-result listeners (null ignored; a registered one takes the new context).
  void AddDataParseResultListener(IRadarDataParseResultListener* listener, uint64_t context);
  void DelDataParseResultListener(IRadarDataParseResultListener* listener);
  void DelAllDataParseResultListener();
  int GetDataParseResultListenerCount();

  // Not owned; null detaches. Set while stopped.
  void SetReplaySpeedController(CReplaySpeedController* pacing) { m_pacing = pacing; }
  CReplaySpeedController* GetReplaySpeedController() const { return m_pacing; }
  void SetChannelDataSaver(IRadarChannelDataSaver* saver) { m_saver = saver; }
  IRadarChannelDataSaver* GetChannelDataSaver() const { return m_saver; }
  // The record read at every start; null (the default) is gRadarParameter.
  // Not owned; must outlive the run.
  void SetParameterRecord(const tagRADARPARAMETER* record) { m_record = record; }
  const tagRADARPARAMETER* GetParameterRecord() const { return m_record ? m_record : &gRadarParameter; }

  // Asks every listener, in order and under the dispatcher lock, whether
  // frame frameId is wanted; all share one skip value starting at 0.
  // Non-zero: do not emit the frame.
  int NotifyFrameDataParseReady(uint64_t frameId);
  // Hands the bytes of a parse pass to the listeners; only while started,
  // for len > 0 and when there are listeners.
  void NotifyRawDataParseResult(const unsigned char* data, int len, int frameCount);

protected:
  // Queues one frame (PushOutputBufferList) and, when it was taken and a
  // pacing is attached, tells the pacing. frame is left empty or untouched
  // as PushOutputBufferList leaves it. Returns its result.
  int QueueFrame(uint64_t frameId, CDataFollowBufferList* frame);

private:
  CRadarListenerDispatcher<IRadarDataParseResultListener> m_parseListeners;  // its own lock
  CReplaySpeedController* m_pacing = nullptr;  // set while stopped; read by the parsing thread
  IRadarChannelDataSaver* m_saver = nullptr;   // set while stopped; read by the parsing thread
  const tagRADARPARAMETER* m_record = nullptr; // set while stopped; read at start
};
