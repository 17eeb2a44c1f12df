// Deframer of the board MCU's wrapped data stream.
//
// With its wrapper on, the board sends frames of
//   "VRXH"  u16 length (little-endian)  u8 type  u8 sub-type  payload  "VRXT"
// back to back. CMCUDataUnwrapper finds them in a byte stream however the
// stream is cut into blocks and hands every complete payload to a listener.
// After construction or Reset the first frame needs only its header tag;
// every later frame is found by the previous trailer followed by its own
// header ("VRXTVRXH"), so bytes between a trailer and the next header
// cost the frame that follows them.
//
// Not thread-safe: one thread calls UnwrapData at a time. Reset only sets a
// flag that the next UnwrapData honours; a caller on another thread
// serialises it with UnwrapData under its own lock.
#pragma once

#include "commora/BaseBuffer.h"
#include "commora/SmartPtr.h"
#include "procyra/ProcyraExport.h"

#include <cstdint>

class VRX_EXPORT IMCUDataUnwrapListener {
public:
  virtual ~IMCUDataUnwrapListener();
  // One complete payload, on the unwrapping thread. The buffer belongs to
  // the unwrapper; copy the smart pointer to keep it beyond the call.
  virtual void OnMCUDataUnwrapAvailble(int type, int subType, CSmartPtr<CBaseBuffer>& payload, uint64_t context);
};

class VRX_EXPORT CMCUDataUnwrapper {
public:
  static constexpr char kHeadTag[] = "VRXH";
  static constexpr char kTailTag[] = "VRXT";
  static constexpr int kTagSize = 4;

  CMCUDataUnwrapper();
  CMCUDataUnwrapper(const CMCUDataUnwrapper& other) = default;  // shares the payload in progress
  CMCUDataUnwrapper& operator=(const CMCUDataUnwrapper& other) = default;
  virtual ~CMCUDataUnwrapper();

  // Asks the next UnwrapData to start over, looking for a header tag.
  void Reset();
  // Consumes length bytes; calls listener (when not null) once per payload
  // completed during the call.
  void UnwrapData(const unsigned char* data, int length, IMCUDataUnwrapListener* listener, uint64_t context);

private:
  enum State { kTag = 0, kLengthLow = 1, kLengthHigh = 2, kType = 3, kSubType = 4, kPayload = 5 };

  void StartOver();
  // The tag byte expected next.
  unsigned char ExpectedTagByte() const;
  int SearchStart() const { return m_headerOnly ? kTagSize : 2 * kTagSize; }

  int m_state = kTag;
  int m_tagRemaining = kTagSize;  // tag bytes still expected of "VRXTVRXH"
  bool m_headerOnly = true;       // seeking the header alone (no frame since the start)
  int m_length = 0;
  int m_payloadRemaining = 0;
  int m_type = 0;
  int m_subType = 0;
  CSmartPtr<CBaseBuffer> m_payload;
  int m_resetPending = 0;
  uint32_t m_lastTagErrorTime = 0;
};
