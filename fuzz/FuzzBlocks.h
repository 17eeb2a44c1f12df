// How the fuzz targets hand their input to a filter: the bytes after the
// configuration go in blocks whose sizes follow the data, each block in its
// own allocation so that a read past it is caught.
#pragma once

#include "procyra/pipeline/BaseDataFollowPushOutput.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Pushes data[pos..size) into filter. The first block has first bytes, each
// next one 1 + (7n + its last byte) mod modulus. channelOf(n) is the item
// channel of a block of n bytes; flushAfter(n) whether the end-of-batch
// flush follows it.
template <class ChannelOf, class FlushAfter>
void FuzzFeedBlocks(CBaseDataFollowPushOutput& filter, const uint8_t* data, size_t size, size_t pos, unsigned first,
                    unsigned modulus, ChannelOf channelOf, FlushAfter flushAfter) {
  unsigned n = first;
  while (pos < size) {
    const size_t take = n < size - pos ? n : size - pos;
    std::vector<unsigned char> block(data + pos, data + pos + take);
    tagDATA_FOLLOW_BUFFER* item =
        DataFollowBuffer_Create(pos, 0, channelOf(n), block.data(), static_cast<int>(block.size()));
    filter.PushData(item, 0);
    DataFollowBuffer_Release(item);
    if (flushAfter(n)) filter.PushData(nullptr, 0);
    pos += take;
    n = 1 + (n * 7 + data[pos - 1]) % modulus;
  }
}

// Blocks go to the whole-stream channel or to any port and channel.
inline int FuzzAnyChannel(unsigned n) { return n % 3 == 0 ? static_cast<int>(n % 9) - 1 : -1; }
