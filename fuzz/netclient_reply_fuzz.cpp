// Feeds arbitrary bytes, cut into arbitrary chunks, to the network client's
// reply reassembly (what its command connection receives): it must never
// crash or read past a chunk, and never hold more than one reply's worth
// of partial bytes.
#include "procyra/device/RadarDevice_NetClient.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  CRadarDevice_NetClient device(4096);
  constexpr uint64_t kCommandConnection = 1;
  unsigned step = 1 + data[0] % 32;
  size_t pos = 1;
  while (pos < size) {
    size_t take = step < size - pos ? step : size - pos;
    // A chunk in an allocation of its own, so a read past it is caught.
    std::vector<unsigned char> chunk(data + pos, data + pos + take);
    device.OnClientSocketRecv(kCommandConnection, nullptr, chunk.data(), static_cast<int>(chunk.size()));
    if (device.GetPartialReplyBytes() >= CRadarDevice_NetClient::kHeaderSize + CRadarDevice_NetClient::kMaxReplyPayload)
      std::abort();
    pos += take;
    step = 1 + (step * 5 + data[pos - 1]) % 61;
  }
  // A connection that closes with a reply half read fails nothing here (no
  // request waits), and the next connection starts clean.
  device.OnClientSocketClose(kCommandConnection, nullptr);
  return 0;
}
