// Feeds arbitrary bytes to the command exchange as the board's answers: the
// protocol engine runs a sequence of operations chosen by the input (an
// operation byte and an argument byte each), each reading its
// acknowledgement (header, then the rest as its length field says, in
// pieces of varying size) from the bytes that follow. It must
// never crash or read past what it asked for, and an operation that fails
// leaves its output untouched. The standard checker is also called
// directly on the raw bytes for every protocol version.
#include "procyra/device/DeviceTestSupport.h"
#include "procyra/device/RadarProtocol.h"

#include "commora/DbgOutput.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The board: whatever the input holds, handed out in pieces of 1 to 64
// bytes, as a USB or serial read may bring them. Writes always go through.
class FuzzBoard : public device_test::CommandChannelBase {
public:
  FuzzBoard(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  uint8_t NextByte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  bool Empty() const { return m_pos >= m_size; }

  int ReadCmdData(unsigned char* buffer, int length, uint32_t, int readAll) override {
    if (length < 0) std::abort();
    int copied = 0;
    while (copied < length && !Empty()) {
      int piece = 1 + static_cast<int>((m_pieces++ * 37 + m_pos) % 64);
      int take = std::min<int>({piece, length - copied, static_cast<int>(std::min<size_t>(m_size - m_pos, 64))});
      // A fresh allocation for each piece, so a read past it is caught.
      std::vector<unsigned char> chunk(m_data + m_pos, m_data + m_pos + take);
      memcpy(buffer + copied, chunk.data(), chunk.size());
      m_pos += static_cast<size_t>(take);
      copied += take;
      if (!readAll) break;
    }
    return copied;
  }
  int WriteCmdData(const unsigned char* data, int length, uint32_t) override {
    // A frame is magic, length, id, data, tail.
    if (length < 12 || !data) std::abort();
    return length;
  }
  void CleanCmdBuffer(uint32_t) override {}

private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
  size_t m_pieces = 0;
};

constexpr uint32_t kSentinel = 0x5A5A5A5Au;

// Each operation reads one acknowledgement from the board.
void RunOperation(uint8_t op, FuzzBoard* board, CRadarProtocolDevice* protocol) {
  uint8_t arg = board->NextByte();
  switch (op % 9) {
    case 0:
      protocol->OpenCmdMode(0, arg % 4, 10);
      if (protocol->GetWriteBufferMaxSize() < 32 || protocol->GetWriteBufferMaxSize() > 1024) std::abort();
      break;
    case 1:
      protocol->ReadVersion();
      break;
    case 2:
      protocol->ReadSerialNumber();
      break;
    case 3: {
      uint16_t count = arg % 8;
      std::vector<uint16_t> ids(count, 1);
      std::vector<int32_t> values(count, static_cast<int32_t>(kSentinel));
      if (!protocol->GetParameter(0x12, count, ids.data(), values.data(), 10))
        for (int32_t v : values)
          if (static_cast<uint32_t>(v) != kSentinel) std::abort();
      break;
    }
    case 4: {
      // One packet's worth, so a failure leaves every item as it was.
      int count = 1 + arg % 8;
      std::vector<tagRADAR_REGISTER_ITEM> items(static_cast<size_t>(count), tagRADAR_REGISTER_ITEM{1, kSentinel});
      auto type = static_cast<eREGISTER_BITTYPE>(arg / 8 % 3);
      if (!protocol->ReadRegisterItemList(type, arg & 0x80, 0x40, count, items.data()))
        for (const auto& item : items)
          if (item.value != kSentinel) std::abort();
      break;
    }
    case 5: {
      int room = arg % 8;
      std::vector<int32_t> values(static_cast<size_t>(room) + 1, static_cast<int32_t>(kSentinel));
      protocol->GetParameter_MultiValue(0x43, 2, room, values.data(), 10);
      if (static_cast<uint32_t>(values[static_cast<size_t>(room)]) != kSentinel) std::abort();  // past the room
      break;
    }
    case 6: {
      int o[7] = {};
      protocol->ReadFactoryConfig(&o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6]);
      break;
    }
    case 7: {
      uint16_t units = arg % 3;
      std::vector<uint16_t> channel(units * 72u, 0x5A5A), global(units * 4u, 0x5A5A);
      if (!protocol->Tourmaline_ReadRegister_LongChainMode(units, channel.data(), static_cast<int>(channel.size()),
                                                           global.data(), static_cast<int>(global.size())))
        for (uint16_t v : channel)
          if (v != 0x5A5A) std::abort();
      break;
    }
    case 8: {
      int count = 1 + arg % 6;
      std::vector<tagRADAR_REGISTER_ITEM> items(static_cast<size_t>(count), tagRADAR_REGISTER_ITEM{2, kSentinel});
      unsigned char chips[2] = {1, 2};
      if (!protocol->Malachite_ReadRegisterItemList(0, 0, 2, chips, count, items.data()))
        for (const auto& item : items)
          if (item.value != kSentinel) std::abort();
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The standard checker on the raw bytes, as an acknowledgement's data.
  for (int version = 0; version <= 3; ++version) {
    std::vector<unsigned char> copy(data, data + size);
    uint16_t result = CheckCmdAckData_RetCode(static_cast<eRADAR_PROTOCOL_VERSION>(version), copy.data(),
                                              static_cast<int>(copy.size()), 0);
    if (size < 2 && result != RADAR_CMD_ACK_BAD_SIZE) std::abort();
    if (version == 0 && size >= 2 && result != 0 && result != RADAR_CMD_NOT_CONNECTED) std::abort();
  }

  FuzzBoard board(data, size);
  CRadarProtocolDevice protocol(&board);
  for (int n = 0; n < 64 && !board.Empty(); ++n) RunOperation(board.NextByte(), &board, &protocol);
  return 0;
}
