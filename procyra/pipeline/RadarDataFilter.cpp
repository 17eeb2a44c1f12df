/*
 * Connects a data filter to its parse-result listeners and to the push output below it. Listener
 * calls go through one dispatcher, which asks whether a frame is wanted or passes on raw bytes.
 * Finished frames go to the push output, and the replay pacing hears of those it takes.
 */
#include "procyra/pipeline/RadarDataFilter.h"

CRadarDataFilter::CRadarDataFilter() = default;

CRadarDataFilter::~CRadarDataFilter() { m_parseListeners.DelAllListener(); }

void CRadarDataFilter::Start() { CBaseDataFollowPushOutput::Start(); }

void CRadarDataFilter::AddDataParseResultListener(IRadarDataParseResultListener* listener, uint64_t context) {
  m_parseListeners.AddListener(listener, context);
}

void CRadarDataFilter::DelDataParseResultListener(IRadarDataParseResultListener* listener) {
  m_parseListeners.DelListener(listener);
}

void CRadarDataFilter::DelAllDataParseResultListener() { m_parseListeners.DelAllListener(); }

int CRadarDataFilter::GetDataParseResultListenerCount() { return m_parseListeners.GetCount(); }

int CRadarDataFilter::NotifyFrameDataParseReady(uint64_t frameId) {
  // Without listeners this stays 0 and the frame is emitted. Listeners share the variable, so a
  // later one sees and can change an earlier one's answer.
  int skip = 0;
  m_parseListeners.ForEach([&](IRadarDataParseResultListener* listener, uint64_t context) {
    listener->OnRadarFrameDataParseReady(frameId, &skip, context);
  });
  return skip;
}

void CRadarDataFilter::NotifyRawDataParseResult(const unsigned char* data, int len, int frameCount) {
  if (!GetState() || len <= 0 || !data) return;
  m_parseListeners.ForEach([&](IRadarDataParseResultListener* listener, uint64_t context) {
    listener->OnRadarRawDataParseResult(data, len, frameCount, context);
  });
}

int CRadarDataFilter::QueueFrame(uint64_t frameId, CDataFollowBufferList* frame) {
  int taken = PushOutputBufferList(frameId, frame);
  // A frame the output did not take is not reported, so pacing counts queued frames only.
  if (taken && m_pacing) m_pacing->OnDataFrameAvailble();
  return taken;
}
