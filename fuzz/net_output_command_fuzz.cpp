// Feeds arbitrary bytes, cut into arbitrary reads, to the network output's
// command port as its server would (unconsumed bytes are kept for the next
// read): it must never crash or read past the buffer, every message handed
// on must be exactly the bytes it consumed, and a client is closed only for
// a message longer than allowed.
#include "procyra/pipeline/RadarOutputFilter_Net.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void PutU32(std::vector<unsigned char>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Rebuilds the wire form of every message it is handed.
class Rebuilder : public IRadarNetCommandHandler {
public:
  void OnNetCommand(void*, uint32_t word0, uint32_t word1, const unsigned char* payload, uint32_t length) override {
    if (length > CRadarOutputFilter_Net::kMaxCommandPayload || (length > 0 && !payload)) std::abort();
    PutU32(&wire, word0);
    PutU32(&wire, word1);
    PutU32(&wire, length);
    if (length) wire.insert(wire.end(), payload, payload + length);
  }
  std::vector<unsigned char> wire;
};

CRadarOutputFilter_Net& Filter() {
  static CRadarOutputFilter_Net* filter = new CRadarOutputFilter_Net;  // no server is made
  return *filter;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Rebuilder handler;
  Filter().SetCommandHandler(&handler, nullptr);
  tagCLIENTSOCKETINFO client;
  client.serverId = CRadarOutputFilter_Net::kCmdServerId;
  std::vector<unsigned char> pending;
  size_t consumed = 0;
  bool closed = false;
  unsigned step = 1 + data[0] % 64;
  size_t pos = 1;
  while (pos < size && !closed) {
    size_t take = step < size - pos ? step : size - pos;
    pending.insert(pending.end(), data + pos, data + pos + take);
    pos += take;
    step = 1 + (step * 3 + data[pos - 1]) % 97;
    std::vector<unsigned char> buffer(pending);  // exactly the size handed over
    int used = Filter().OnServerReceiveData(CRadarOutputFilter_Net::kCmdServerId, &client, buffer.data(),
                                            static_cast<int>(buffer.size()));
    if (used < 0) {
      closed = true;
      break;
    }
    if (static_cast<size_t>(used) > buffer.size()) std::abort();
    pending.erase(pending.begin(), pending.begin() + used);
    consumed += static_cast<size_t>(used);
  }
  Filter().SetCommandHandler(nullptr, nullptr);
  // The messages handed on are exactly the stream's first bytes, in order.
  const unsigned char* stream = data + 1;
  const size_t streamSize = size - 1;
  const size_t handed = handler.wire.size();
  if (handed > streamSize || (handed && std::memcmp(handler.wire.data(), stream, handed) != 0)) std::abort();
  if (closed) {
    // Closed only for the header right after them announcing too much.
    if (streamSize - handed < 12) std::abort();
    const unsigned char* h = stream + handed + 8;
    uint32_t length = static_cast<uint32_t>(h[0]) | static_cast<uint32_t>(h[1]) << 8 |
                      static_cast<uint32_t>(h[2]) << 16 | static_cast<uint32_t>(h[3]) << 24;
    if (length <= CRadarOutputFilter_Net::kMaxCommandPayload) std::abort();
  } else if (handed != consumed) {
    std::abort();
  }
  return 0;
}
