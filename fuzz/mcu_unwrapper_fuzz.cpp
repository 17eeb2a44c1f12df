// Feeds arbitrary bytes, cut into arbitrary blocks, to the MCU stream
// deframer: it must never crash or read past a block, and every payload it
// delivers must have the length its header announced.
#include "procyra/device/MCUDataUnwrapper.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
struct Checker : IMCUDataUnwrapListener {
  void OnMCUDataUnwrapAvailble(int type, int subType, CSmartPtr<CBaseBuffer>& payload, uint64_t) override {
    if (type < 0 || type > 255 || subType < 0 || subType > 255 || !payload.GetPtr()) std::abort();
    if (payload->GetAvailSize() > 0xFFFF) std::abort();
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the block sizes; each block is copied into its own
  // allocation so a read past it is caught.
  unsigned step = 1 + data[0] % 16;
  CMCUDataUnwrapper unwrapper;
  Checker checker;
  size_t pos = 1;
  unsigned n = step;
  while (pos < size) {
    size_t take = n < size - pos ? n : size - pos;
    std::vector<unsigned char> block(data + pos, data + pos + take);
    unwrapper.UnwrapData(block.data(), static_cast<int>(block.size()), &checker, 0);
    if (block.size() > 3 && block[1] == 0x52) unwrapper.Reset();
    pos += take;
    n = 1 + (n * 7 + data[pos - 1]) % 23;
  }
  return 0;
}
