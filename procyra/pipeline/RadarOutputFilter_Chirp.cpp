/*
 * Passes each non-null item on to the filter's own outputs, counts frames by the change of item
 * id, and offers the items within the limits to the listeners. OnStart has to run before the items
 * of a run, because it sets the limits and clears the counter and last id that ProcessData relies
 * on.
 */
#include "procyra/pipeline/RadarOutputFilter_Chirp.h"

#include <algorithm>

CRadarOutputFilter_Chirp::CRadarOutputFilter_Chirp() = default;

CRadarOutputFilter_Chirp::~CRadarOutputFilter_Chirp() { m_listeners.DelAllListener(); }

void CRadarOutputFilter_Chirp::OnStart() {
  const tagRADARPARAMETER* record = m_record ? m_record : &gRadarParameter;
  m_txLimit = std::clamp(RadarParameter_GetMaxTxChannelCount(record), 1, kMaxLimit);
  m_rxLimit = std::clamp(RadarParameter_GetMaxRxChannelCount(record), 1, kMaxLimit);
  m_lastFrameId = 0;
  m_frameCount = 0;
}

void CRadarOutputFilter_Chirp::ProcessData(tagDATA_FOLLOW_BUFFER* item, int) {
  if (!item) return;
  PushOutputBuffer(item);
  // Only a change of id counts, so a frame's elements must arrive together: ids 1, 1, 2 give 2,
  // while 1, 2, 1 would give 3.
  if (item->id != m_lastFrameId) {
    ++m_frameCount;
    m_lastFrameId = item->id;
  }
  if (item->row >= m_txLimit || item->channel >= 2 * m_rxLimit) return;
  const auto* samples = reinterpret_cast<const short*>(DataFollowBuffer_GetData(item));
  const int count = DataFollowBuffer_GetSize(item) / 2;
  m_listeners.ForEach([&](IRadarChannelDataListener* l, uint64_t ctx) {
    l->OnRadarChannelData(item->id, item->row, item->channel, samples, count, ctx);
  });
}

void CRadarOutputFilter_Chirp::GetStatusText(CBaseStringA* out) {
  if (out) out->Format("Processed Count=%lld", static_cast<long long>(m_frameCount.load()));
}

void CRadarOutputFilter_Chirp::AddChannelDataListener(IRadarChannelDataListener* listener, uint64_t context) {
  m_listeners.AddListener(listener, context);
}

void CRadarOutputFilter_Chirp::DelChannelDataListener(IRadarChannelDataListener* listener) {
  m_listeners.DelListener(listener);
}

void CRadarOutputFilter_Chirp::DelAllChannelDataListener() { m_listeners.DelAllListener(); }

int CRadarOutputFilter_Chirp::GetChannelDataListenerCount() { return m_listeners.GetCount(); }
