// The channel-data output: hands every element of every frame the current
// data filter emits (one transmit row and I/Q lane of one frame, as signed
// 16-bit samples) to the channel-data listeners. The chain builder
// attaches it behind the data filter only when a listener is registered
// at start.
//
// Limits, taken at every start from the record: TX = the transmit
// channels the chips (or front-ends) have, RX = the receive channels the
// chips have, each clamped to 1..16. An element is delivered only when its
// row is below TX and its channel below 2 x RX. Frames are counted by
// their id ("Processed Count=%lld" in the status text), delivered or not.
//
// Threads: OnStart while the pipeline starts; ProcessData on the data
// filter's delivery thread, which calls the listeners under the
// dispatcher's lock (the samples are valid only during the call).
// Listener registration from any thread at any time; a removal waits for
// a running call.
#pragma once

#include "procyra/device/RadarListenerDispatcher.h"
#include "procyra/flow/BaseDataFollowPushOutput.h"
#include "procyra/flow/RadarListeners.h"
#include "procyra/parameter/RadarParameter.h"

#include <atomic>
#include <cstdint>

class CRadarOutputFilter_Chirp : public CBaseDataFollowPushOutput {
public:
  static constexpr int kMaxLimit = 16;
  CRadarOutputFilter_Chirp();
  ~CRadarOutputFilter_Chirp() override;

  // Per run: the limits from the record; frame counter and last id 0.
  void OnStart() override;
  void ProcessData(tagDATA_FOLLOW_BUFFER* item, int reset) override;
  void GetStatusText(CBaseStringA* out) override;

  // Null ignored; a registered listener takes the new context.
  void AddChannelDataListener(IRadarChannelDataListener* listener, uint64_t context);
  void DelChannelDataListener(IRadarChannelDataListener* listener);
  void DelAllChannelDataListener();
  int GetChannelDataListenerCount();

  // The record read at every start; null (the default) is gRadarParameter.
  // Not owned; set while stopped.
  void SetParameterRecord(const tagRADARPARAMETER* record) { m_record = record; }

  int GetTxLimit() const { return m_txLimit; }
  int GetRxLimit() const { return m_rxLimit; }
  uint64_t GetFrameCount() const { return m_frameCount.load(); }

private:
  CRadarListenerDispatcher<IRadarChannelDataListener> m_listeners;  // its own lock
  const tagRADARPARAMETER* m_record = nullptr;  // set while stopped
  int m_txLimit = 1;                            // set by OnStart
  int m_rxLimit = 1;                            // set by OnStart
  std::atomic<uint64_t> m_frameCount{0};        // delivery thread; read by any thread
  uint64_t m_lastFrameId = 0;                   // delivery thread
};
