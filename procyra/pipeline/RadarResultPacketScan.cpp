/*
 * Carves packets out of a byte stream that arrives in arbitrary blocks. The scan asks the format
 * about one position at a time, and the answer decides whether it steps a byte, jumps a packet or
 * waits for the next block. Leftover bytes and the running count carry over from pass to pass, so
 * Reset must come before a new stream.
 */
#include "procyra/pipeline/RadarResultPacketScan.h"

#include "procyra/pipeline/RadarDataFilter.h"

#include <algorithm>
#include <cstring>

CResultPacketLayout::CResultPacketLayout(const unsigned char* header, int headerCount, const unsigned char* tail,
                                         int tailCount, int minSize, LengthFn length)
    : m_headerCount(std::clamp(headerCount, 0, 2)),
      m_tailCount(std::clamp(tailCount, 0, 2)),
      m_minSize(std::max(minSize, 1)),
      m_length(length) {
  for (int i = 0; i < m_headerCount; ++i) m_header[i] = header[i];
  for (int i = 0; i < m_tailCount; ++i) m_tail[i] = tail[i];
  // The framing bytes must lie inside the smallest packet.
  m_minSize = std::max({m_minSize, m_headerCount, m_tailCount});
}

int CResultPacketLayout::MatchPacket(const unsigned char* at, int avail) const {
  // Tested before the header, so neither the header comparison nor the length function reads past
  // avail.
  if (avail < m_minSize) return kIncomplete;
  for (int i = 0; i < m_headerCount; ++i)
    if (at[i] != m_header[i]) return kNoPacket;
  const int length = m_length ? m_length(at) : m_minSize;
  // A length of 1 with two tail bytes would put the first tail comparison at index -1, before the
  // packet.
  if (length <= 0 || length < m_tailCount) return kNoPacket;
  if (length > avail) return kIncomplete;
  for (int i = 0; i < m_tailCount; ++i)
    if (at[length - m_tailCount + i] != m_tail[i]) return kNoPacket;
  return length;
}

int IResultPacketHandler::OnResultPacketKept(const unsigned char*, int, uint64_t) { return 1; }

void CResultPacketScan::Reset() {
  m_buffer.Delete();
  m_count = 0;
  m_pending = 0;
}

int CResultPacketScan::Pass(const tagDATA_FOLLOW_BUFFER* item, const IResultPacketFormat& format,
                            IResultPacketHandler& handler) {
  m_pending = 1;
  if (item && DataFollowBuffer_GetSize(item) > 0)
    m_buffer.AppendBuffer(DataFollowBuffer_GetData(item), DataFollowBuffer_GetSize(item));

  const int buffered = m_buffer.GetAvailSize();
  const int minSize = std::max(format.GetMinPacketSize(), 1);
  int pos = 0;
  int packets = 0;
  while (buffered - pos >= minSize) {
    // Re-read on every turn: nothing the handler does may move the buffer,
    // but a stale pointer would be worse than one load.
    const unsigned char* at = m_buffer.GetBuffer() + pos;
    const int length = format.MatchPacket(at, buffered - pos);
    if (length == IResultPacketFormat::kIncomplete) break;
    if (length <= 0 || length > buffered - pos) {
      // One byte only, so that a header inside the rejected bytes is still found.
      ++pos;
      continue;
    }
    handler.OnResultPacket(at, length, m_count);
    ++m_count;
    ++packets;
    if (m_owner->NotifyFrameDataParseReady(m_count) == 0) {
      if (handler.OnResultPacketKept(at, length, m_count))
        if (CReplaySpeedController* pacing = m_owner->GetReplaySpeedController()) pacing->OnDataFrameAvailble();
    }
    pos += length;
  }

  if (pos > 0) {
    // Reported before the move below overwrites the consumed bytes; pos includes skipped bytes.
    // With 16 buffered and pos 14, the last 2 move to the front for the next pass.
    m_owner->NotifyRawDataParseResult(m_buffer.GetBuffer(), pos, packets);
    const int rest = buffered - pos;
    if (rest > 0) std::memmove(m_buffer.GetBuffer(), m_buffer.GetBuffer() + pos, static_cast<size_t>(rest));
    m_buffer.SetAvailSize(rest);
  }
  m_pending = 0;
  return packets;
}
