#include "procyra/device/MCUDataUnwrapper.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"

#include <algorithm>

namespace {
// The trailer of one frame followed by the header of the next.
constexpr unsigned char kFullTag[8] = {'V', 'R', 'X', 'T', 'V', 'R', 'X', 'H'};
constexpr uint32_t kTagErrorIntervalMs = 1000;
}  // namespace

IMCUDataUnwrapListener::~IMCUDataUnwrapListener() = default;
void IMCUDataUnwrapListener::OnMCUDataUnwrapAvailble(int, int, CSmartPtr<CBaseBuffer>&, uint64_t) {}

CMCUDataUnwrapper::CMCUDataUnwrapper() = default;
CMCUDataUnwrapper::~CMCUDataUnwrapper() = default;

void CMCUDataUnwrapper::Reset() { m_resetPending = 1; }

void CMCUDataUnwrapper::StartOver() {
  m_state = kTag;
  m_tagRemaining = kTagSize;
  m_headerOnly = true;
  m_length = m_payloadRemaining = m_type = m_subType = 0;
  m_payload = CSmartPtr<CBaseBuffer>();
  m_resetPending = 0;
  m_lastTagErrorTime = 0;
}

unsigned char CMCUDataUnwrapper::ExpectedTagByte() const { return kFullTag[8 - m_tagRemaining]; }

void CMCUDataUnwrapper::UnwrapData(const unsigned char* data, int length, IMCUDataUnwrapListener* listener,
                                   uint64_t context) {
  if (m_resetPending) StartOver();
  const uint32_t now = MS_GetTime();
  if (!data || length <= 0) length = 0;
  int i = 0;

  // A frame of length 0 completed at the end of the previous call.
  auto deliver = [&]() {
    if (listener) listener->OnMCUDataUnwrapAvailble(m_type, m_subType, m_payload, context);
    m_payload = CSmartPtr<CBaseBuffer>();
    m_state = kTag;
    m_headerOnly = false;
    m_tagRemaining = 2 * kTagSize;
  };
  if (m_state == kPayload && m_payloadRemaining == 0) deliver();

  while (i < length) {
    switch (m_state) {
      case kTag: {
        // A match still pending from an earlier call, or a fresh search.
        const bool pending = m_tagRemaining != SearchStart();
        unsigned char b = data[i];
        if (b != ExpectedTagByte()) {
          if (pending) {
            // The pending match fails here: search again, this byte afresh.
            m_tagRemaining = SearchStart();
            continue;
          }
          ++i;
          if (m_tagRemaining == 2 * kTagSize && static_cast<uint32_t>(now - m_lastTagErrorTime) > kTagErrorIntervalMs) {
            DbgOutputA(3, "Wrap Data Tag Invalid\r\n");
            m_lastTagErrorTime = now;
          }
          break;
        }
        // Match the rest of the tag as far as this call's bytes reach.
        const int begin = i;
        const int offset = 8 - m_tagRemaining;
        const int take = std::min(m_tagRemaining, length - i);
        int k = 1;
        while (k < take && data[i + k] == kFullTag[offset + k]) ++k;
        if (k < take) {
          // The match fails inside this call: drop it and search again from
          // the byte after the one where it began (a match carried over from
          // an earlier call began before this block: search all of it again).
          m_tagRemaining = SearchStart();
          i = pending ? begin : begin + 1;
          break;
        }
        m_tagRemaining -= take;
        i += take;
        if (m_tagRemaining == 0) {
          m_state = kLengthLow;
          m_length = m_type = m_subType = 0;
        }
        break;
      }
      case kLengthLow:
        m_length = data[i++];
        m_state = kLengthHigh;
        break;
      case kLengthHigh:
        m_length |= data[i++] << 8;
        m_state = kType;
        break;
      case kType:
        m_type = data[i++];
        m_state = kSubType;
        break;
      case kSubType:
        m_subType = data[i++];
        m_payloadRemaining = m_length;
        m_payload = CSmartPtr<CBaseBuffer>(new CBaseBuffer(m_length));
        m_state = kPayload;
        if (m_payloadRemaining == 0 && i < length) deliver();
        break;
      case kPayload: {
        int n = std::min(m_payloadRemaining, length - i);
        m_payload->AppendBuffer(data + i, n);
        i += n;
        m_payloadRemaining -= n;
        if (m_payloadRemaining == 0) deliver();
        break;
      }
    }
  }
}
