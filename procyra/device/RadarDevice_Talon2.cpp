/*
 * Runs a radar board over a USB transport: opens it, switches between command mode and streaming,
 * lends out bulk transfer buffers, and reads and writes chip and FPGA registers. Open publishes
 * the transport in m_transport, methods that need the board load it from there and return 0 or do
 * nothing while it is null, and Close takes it out and deletes it. Register access goes straight
 * to the chip address or, by chip type, through a window handshake that ends in WaitWindowDone.
 * Some methods call others while holding m_lock and both take it, so the lock must be re-entrant.
 */
#include "procyra/device/RadarDevice_Talon2.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"
#include "procyra/parameter/RadarChipTraits.h"

#include <cstdint>
#include <sched.h>

namespace {

// Window registers by offset.
constexpr uint32_t kWinControl = 0;
constexpr uint32_t kWinAddress = 8;
constexpr uint32_t kWinValue = 12;
constexpr uint32_t kWinReadData = 16;
constexpr uint32_t kWinDataType = 20;
constexpr uint32_t kWinCount = 24;

constexpr uint32_t kOpRead = 0x14000;
constexpr uint32_t kOpWrite = 0x18000;
// The single write code with bit 22 added (0x400000 | 0x18000). Bit 22 lies above the device and
// interface bits that CommandWord places from bit 17 on.
constexpr uint32_t kOpListWrite = 0x418000;
constexpr uint32_t kStatusDone = 0x800;

// The chips behind the window's own mode switch.
constexpr uint8_t kModeChip = 0x3A;

// Has the TransportFactory signature, with the API pointer travelling as the context; the caller
// owns the result.
ICyUSBInterface* DefaultTransport(int oldFirmware, void* context) {
  auto* api = static_cast<const tagCYUSB_API*>(context);
  if (oldFirmware) return new CCyUSB_Old(api);
  return new CCyUSB_V10(api);
}

}  // namespace

CRadarDevice_Talon2::CRadarDevice_Talon2(const tagCYUSB_API* api) : m_api(api) {}

CRadarDevice_Talon2::~CRadarDevice_Talon2() { Close(); }

// Takes effect at the next Open; a transport already in use stays as it is.
void CRadarDevice_Talon2::SetTransportFactory(TransportFactory factory, void* context) {
  CAutoBaseLock guard(m_lock);
  m_factory = factory;
  m_factoryContext = context;
}

// A factory may return null, which Open treats like a transport that did not open.
ICyUSBInterface* CRadarDevice_Talon2::MakeTransport(int oldFirmware) {
  if (m_factory) return m_factory(oldFirmware, m_factoryContext);
  return DefaultTransport(oldFirmware, const_cast<tagCYUSB_API*>(m_api));
}

// ---- open and close ----

int CRadarDevice_Talon2::Open(eRADAR_CHIP_TYPE chip) {
  CAutoBaseLock guard(m_lock);
  // Drops an earlier connection first, so the exchange of m_transport below never overwrites a
  // transport that is still owned.
  Close();
  m_chipType = chip;
  // Other chips keep the interface code set before. For Peridot a code set before Open is replaced
  // here, one set afterwards stands.
  if (chip == RADAR_CHIP_PERIDOT) m_boardInterface = 2;
  ICyUSBInterface* transport = MakeTransport(0);
  if (transport && transport->Open(kVid, kPid)) {
    // Starts at 0, so a version the transport does not fill in counts as older than 1.0 and leads
    // to the second attempt.
    int major = 0;
    transport->GetVersionNumbers(&major, nullptr, nullptr);
    if (major < 1) {
      // The board is released before the older transport tries to open the same ids.
      transport->Close();
      delete transport;
      transport = nullptr;
    }
  } else {
    delete transport;
    transport = nullptr;
  }
  if (!transport) {
    transport = MakeTransport(1);
    if (transport && !transport->Open(kVid, kPid)) {
      delete transport;
      transport = nullptr;
    }
  }
  if (!transport) {
    DbgOutputA(3, "CRadarDevice_Talon2::Open: no board %04x:%04x opened\r\n", kVid, kPid);
    return 0;
  }
  // Published only once it is open, so the methods that take no lock never see a half-opened
  // transport.
  m_transport = transport;
  m_state.NotifyConnect(this);
  return 1;
}

void CRadarDevice_Talon2::Close() {
  CAutoBaseLock guard(m_lock);
  // Taking the pointer out in one step makes a repeated Close a no-op: no second delete and no
  // second disconnect report. Fetch and commit take no lock, so they must have ended before the
  // delete.
  ICyUSBInterface* transport = m_transport.exchange(nullptr);
  if (!transport) return;
  transport->Close();
  delete transport;
  m_state.NotifyDisconnect(this);
}

int CRadarDevice_Talon2::IsConnected() {
  CAutoBaseLock guard(m_lock);
  ICyUSBInterface* transport = m_transport.load();
  // A transport can exist without being open, as after a ReConnect that failed, so the pointer
  // alone does not answer the question.
  return transport ? transport->IsOpen(kVid, kPid) : 0;
}

// Reopens the same transport object, so the choice of firmware generation made by Open is kept.
// When the board does not open, the object stays in m_transport and a later call can try again.
int CRadarDevice_Talon2::ReConnect() {
  CAutoBaseLock guard(m_lock);
  ICyUSBInterface* transport = m_transport.load();
  if (!transport) return 0;
  transport->StopBulkIn();
  transport->Close();
  m_state.NotifyDisconnect(this);
  if (!transport->Open(kVid, kPid)) return 0;
  m_state.ResetTransferSpeed();
  m_state.NotifyConnect(this);
  transport->StartBulkIn(m_bulkTransferSize);
  return 1;
}

void CRadarDevice_Talon2::Start() {
  CAutoBaseLock guard(m_lock);
  ICyUSBInterface* transport = m_transport.load();
  if (!transport) return;
  if (!transport->StartBulkIn(m_bulkTransferSize)) DbgOutputA(3, "CRadarDevice_Talon2::Start: bulk transfers not started\r\n");
  m_state.ResetTransferSpeed();
}

void CRadarDevice_Talon2::Stop() {
  CAutoBaseLock guard(m_lock);
  ICyUSBInterface* transport = m_transport.load();
  if (!transport) return;
  transport->StopBulkIn();
  // Comes after the bulk transfers are stopped. The arguments only satisfy the interface, as
  // StartCmdMode ignores them.
  StartCmdMode(0, 100, 100);
}

// ---- settings ----

int CRadarDevice_Talon2::WriteBoardRegister(uint32_t reg, uint32_t value) {
  ICyUSBInterface* transport = m_transport.load();
  return transport ? transport->WriteRegister(REGISTER_A16_D16, kBoardChip, reg, value) : 0;
}

int CRadarDevice_Talon2::SetDspOutputType(int type) {
  CAutoBaseLock guard(m_lock);
  if (!m_transport.load()) return 0;
  // Stored before the register write and kept even if that is refused, because StopCmdMode chooses
  // its extra write by this value.
  m_dspOutputType = type;
  if (type != 1 && type != 2) return 1;
  int ok = WriteBoardRegister(0x104, type == 1 ? 0 : 50);
  HQ_Sleep(m_pauseMs.load());
  return ok;
}

int CRadarDevice_Talon2::SetCascadingMode(int mode, int count) {
  CAutoBaseLock guard(m_lock);
  if (!m_transport.load()) return 0;
  if (mode == 2) {
    if (!WriteBoardRegister(0x102, 1)) return 0;
    HQ_Sleep(m_pauseMs.load());
    // With another count register 0x100 keeps its value and the call still succeeds.
    if (count == 1 || count == 2) return WriteBoardRegister(0x100, 3);
    return 1;
  }
  // If the first write is refused the second is not tried; the pause follows in either case.
  int ok = WriteBoardRegister(0x102, 0) && WriteBoardRegister(0x100, 0);
  HQ_Sleep(m_pauseMs.load());
  return ok ? 1 : 0;
}

void CRadarDevice_Talon2::SetRadarConfigInterface(int configInterface) {
  // Needs no lock because the code is atomic; CommandWord picks it up with the next window
  // command.
  m_boardInterface = configInterface == RADAR_CONFIG_SPI ? 2 : (configInterface == RADAR_CONFIG_UART ? 1 : 0);
}

// ---- command mode ----

int CRadarDevice_Talon2::StartCmdMode(uint32_t, uint32_t, uint32_t) {
  CAutoBaseLock guard(m_lock);
  ICyUSBInterface* transport = m_transport.load();
  if (!transport) return 0;
  // Chips behind the window have their own mode switch: 2 in register 0x14 enters command mode and
  // 1 leaves it. For the others it is board register 0xFF00, with 0 to enter and 1 to leave.
  if (RadarChip_BehindBoardWindow(m_chipType.load()))
    return transport->WriteRegister(REGISTER_A32_D32, kModeChip, 0x14, 2);
  return transport->WriteRegister(REGISTER_A16_D16, kBoardChip, 0xFF00, 0);
}

int CRadarDevice_Talon2::StopCmdMode(uint32_t) {
  CAutoBaseLock guard(m_lock);
  ICyUSBInterface* transport = m_transport.load();
  if (!transport) return 0;
  int chip = m_chipType.load();
  // Peridot needs this write and a pause before its mode switch; the return value is that of the
  // switch alone.
  if (chip == RADAR_CHIP_PERIDOT) {
    transport->WriteRegister(REGISTER_A32_D32, kModeChip, 0, 0x11C0000);
    HQ_Sleep(m_pauseMs.load());
  }
  if (RadarChip_BehindBoardWindow(chip)) return transport->WriteRegister(REGISTER_A32_D32, kModeChip, 0x14, 1);
  // Only for output type 1, and done while the board is still in command mode.
  if (m_dspOutputType.load() == 1) transport->WriteRegister(REGISTER_A16_D16, kBoardChip, 0x108, 0x31);
  int ok = transport->WriteRegister(REGISTER_A16_D16, kBoardChip, 0xFF00, 1);
  HQ_Sleep(m_pauseMs.load());
  return ok;
}

// ---- data ----

int CRadarDevice_Talon2::FetchDataBuffer(tagRADAR_DATA_BUFFER* out, uint32_t timeoutMs) {
  ICyUSBInterface* transport = m_transport.load();
  if (!out || !transport) return 0;
  int length = 0, slot = 0;
  unsigned char* buffer = transport->WaitBulkIn(&length, &slot, timeoutMs);
  if (!buffer) return 0;
  out->data = buffer;
  out->length = length;
  // The slot number itself is stored in the pointer-sized handle, not an address. Slot 0 therefore
  // gives a null handle that is valid, and CommitDataBuffer does not test for it.
  out->handle = reinterpret_cast<void*>(static_cast<intptr_t>(slot));
  m_state.UpdateTransferSpeed(this, static_cast<uint64_t>(length > 0 ? length : 0));
  return 1;
}

void CRadarDevice_Talon2::CommitDataBuffer(tagRADAR_DATA_BUFFER* block) {
  ICyUSBInterface* transport = m_transport.load();
  if (!block || !transport) return;
  // Gives the slot back to the transport for another transfer. The data pointer must not be used
  // after this, as the buffer can be filled again.
  transport->ResubmitBulkIn(static_cast<int>(reinterpret_cast<intptr_t>(block->handle)));
}

void CRadarDevice_Talon2::GetVersion(CBaseStringA* out) {
  CAutoBaseLock guard(m_lock);
  ICyUSBInterface* transport = m_transport.load();
  if (transport && out) transport->GetVersionString(out);
}

void CRadarDevice_Talon2::GetSerialNumber(CBaseStringA* out) {
  CAutoBaseLock guard(m_lock);
  ICyUSBInterface* transport = m_transport.load();
  if (transport && out) transport->GetDeviceName(out);
}

// ---- the register window ----

uint32_t CRadarDevice_Talon2::CommandWord(int deviceCode, uint32_t operation) const {
  // Multiplying by 4 leaves the two low bits for the interface code (0 to 2). Peridot (3) with
  // interface 2 gives 3 * 4 | 2 = 14, shifted 0x1C0000, and with the read operation 0x1D4000. A
  // device code of -1 must not get here.
  return (static_cast<uint32_t>(deviceCode * 4 | m_boardInterface.load()) << 17) | operation;
}

// Has to give a code for each chip that RadarChip_BehindBoardWindow accepts, since the list write
// passes the result on without a test.
int CRadarDevice_Talon2::WindowDeviceCode() const {
  switch (m_chipType.load()) {
    case RADAR_CHIP_ONYX_IV: return kDeviceOnyxIV;
    case RADAR_CHIP_QUARTZ_A: return kDeviceQuartzA;
    case RADAR_CHIP_PERIDOT: return kDevicePeridot;
    default: return -1;
  }
}

// The caller must have checked that the transport is open. The status is read at least once, and
// the time limit is tested only after a read that was not done.
int CRadarDevice_Talon2::WaitWindowDone(int type, uint8_t chip, uint32_t errorMask, uint32_t pauseMs,
                                        uint32_t limitMs, uint32_t* status) {
  ICyUSBInterface* transport = m_transport.load();
  uint32_t start = MS_GetTime();
  *status = 0;
  for (;;) {
    int value = 0;
    if (!transport->ReadRegister(type, chip, kWinControl, &value)) return 0;
    *status = static_cast<uint32_t>(value);
    // Done with an error bit inside the mask is a failure: 0x802 fails under mask 0xFF, while
    // 0x900 passes there but fails under the 0x3FF used for reads.
    if (*status & kStatusDone) return (*status & errorMask) == 0 ? 1 : 0;
    if (MS_GetTime() - start >= limitMs) return 0;
    if (pauseMs)
      HQ_Sleep(pauseMs);
    else
      sched_yield();
  }
}

int CRadarDevice_Talon2::ReadWindowRegister(int deviceCode, int type, uint8_t chip, tagRADAR_REGISTER_ITEM* item) {
  ICyUSBInterface* t = m_transport.load();
  if (!t) return 0;
  // The command word goes last because it starts the operation on the address already in the
  // window. The steps share one set of window registers, so another access in between would spoil
  // them.
  if (!t->WriteRegister(type, chip, kWinControl, 0) || !t->WriteRegister(type, chip, kWinAddress, item->address) ||
      !t->WriteRegister(type, chip, kWinControl, CommandWord(deviceCode, kOpRead)))
    return 0;
  uint32_t status = 0;
  // Reads are polled without sleeping and given 50 ms; writes sleep 5 ms between polls and get 500
  // ms, or 2000 ms for a list.
  if (!WaitWindowDone(type, chip, 0x3FF, 0, 50, &status)) {
    DbgOutputA(2, "Read(devtype=%d, %08x) Failed, reason=0x%08x\r\n", deviceCode, item->address, status);
    return 0;
  }
  // Control is cleared again before the data is fetched. item->value changes only when the last
  // read succeeds.
  if (!t->WriteRegister(type, chip, kWinControl, 0)) return 0;
  int value = 0;
  if (!t->ReadRegister(type, chip, kWinReadData, &value)) return 0;
  item->value = static_cast<uint32_t>(value);
  return 1;
}

int CRadarDevice_Talon2::WriteWindowRegister(int deviceCode, int type, uint8_t chip,
                                             const tagRADAR_REGISTER_ITEM* item) {
  ICyUSBInterface* t = m_transport.load();
  if (!t) return 0;
  // Address and value must both be in place before the command word starts the write.
  if (!t->WriteRegister(type, chip, kWinControl, 0) || !t->WriteRegister(type, chip, kWinAddress, item->address) ||
      !t->WriteRegister(type, chip, kWinValue, item->value) ||
      !t->WriteRegister(type, chip, kWinControl, CommandWord(deviceCode, kOpWrite)))
    return 0;
  uint32_t status = 0;
  if (!WaitWindowDone(type, chip, 0xFF, 5, 500, &status)) {
    DbgOutputA(2, "Write(devtype=%d, %08x:%08x) Failed, reason=0x%08x\r\n", deviceCode, item->address, item->value,
               status);
    return 0;
  }
  DbgOutputA(2, "Write(devtype=%d, %08x:%08x) Success\r\n", deviceCode, item->address, item->value);
  return 1;
}

int CRadarDevice_Talon2::WriteWindowRegisterList(int deviceCode, int type, uint8_t chip, int count,
                                                 const tagRADAR_REGISTER_ITEM* items) {
  ICyUSBInterface* t = m_transport.load();
  if (!t) return 0;
  int dataType = m_dataType.load();
  uint32_t dataTypeCode = dataType == RADAR_DATA_HAS_RDM ? 8 : (dataType == RADAR_DATA_HAS_FFT ? 4 : 0);
  DbgOutputA(2, "Reset Control Register\r\n");
  if (!t->WriteRegister(type, chip, kWinControl, 0)) return 0;
  DbgOutputA(2, "Set Register Info, count=%d\r\n", count);
  // Unlike a single write, a list gets its count and data type first, then the command word, and
  // the items only after that.
  if (!t->WriteRegister(type, chip, kWinCount, static_cast<uint32_t>(count))) return 0;
  DbgOutputA(2, "Set Data Type\r\n");
  if (!t->WriteRegister(type, chip, kWinDataType, dataTypeCode)) return 0;
  DbgOutputA(2, "Set Control Register\r\n");
  if (!t->WriteRegister(type, chip, kWinControl, CommandWord(deviceCode, kOpListWrite))) return 0;
  for (int i = 0; i < count; ++i) {
    // Every pair goes to the same two offsets, with no status poll in between; the one wait after
    // the loop covers the whole list. A refused write leaves the list partly sent, and the next
    // window operation begins by clearing control.
    if (!t->WriteRegister(type, chip, kWinAddress, items[i].address) ||
        !t->WriteRegister(type, chip, kWinValue, items[i].value))
      return 0;
  }
  DbgOutputA(2, "Read Register State\r\n");
  uint32_t status = 0;
  if (!WaitWindowDone(type, chip, 0xFF, 5, 2000, &status)) {
    DbgOutputA(2, "Write Register List(devtype=%d) Failed, reason=0x%08x\r\n", deviceCode, status);
    return 0;
  }
  DbgOutputA(2, "Write Register List(devtype=%d) Success\r\n", deviceCode);
  return 1;
}

// ---- register lists ----

int CRadarDevice_Talon2::ReadRegisterItemList(eREGISTER_BITTYPE type, int, uint8_t chipAddr, int count,
                                              tagRADAR_REGISTER_ITEM* items) {
  if (!m_transport.load() || count < 0 || (count > 0 && !items)) return 0;
  int code = WindowDeviceCode();
  for (int i = 0; i < count; ++i) {
    // Locked per item, not for the whole list, so another thread's call can run between two items.
    // That call may be a Close, hence the fresh load of the transport. If an item fails, those
    // before it keep the values read.
    CAutoBaseLock guard(m_lock);
    ICyUSBInterface* t = m_transport.load();
    if (!t) return 0;
    if (code >= 0) {
      if (!ReadWindowRegister(code, type, chipAddr, &items[i])) return 0;
    } else {
      int value = 0;
      if (!t->ReadRegister(type, chipAddr, items[i].address, &value)) return 0;
      items[i].value = static_cast<uint32_t>(value);
    }
  }
  return 1;
}

int CRadarDevice_Talon2::WriteRegisterItemList(eREGISTER_BITTYPE type, int, uint8_t chipAddr, int count,
                                               const tagRADAR_REGISTER_ITEM* items) {
  // Held for the whole list, so no other locked call gets between the items, unlike in
  // ReadRegisterItemList.
  CAutoBaseLock guard(m_lock);
  ICyUSBInterface* t = m_transport.load();
  if (!t || count < 0 || (count > 0 && !items)) return 0;
  int chip = m_chipType.load();
  // Peridot's window takes one item at a time, the others' a whole list.
  if (RadarChip_BehindBoardWindow(chip) && chip != RADAR_CHIP_PERIDOT)
    return WriteWindowRegisterList(WindowDeviceCode(), type, chipAddr, count, items);
  DbgOutputA(2, "Start Write Register Item List(%d)\r\n", count);
  for (int i = 0; i < count; ++i) {
    int ok = chip == RADAR_CHIP_PERIDOT ? WriteWindowRegister(kDevicePeridot, type, chipAddr, &items[i])
                                        : t->WriteRegister(type, chipAddr, items[i].address, items[i].value);
    // Stops at the first refusal; items already written stay written.
    if (!ok) return 0;
  }
  DbgOutputA(2, "Write Register Item List Complete\r\n");
  return 1;
}

int CRadarDevice_Talon2::ReadFPGARegisterItemList(eREGISTER_BITTYPE type, uint8_t chipAddr, int count,
                                                  tagRADAR_REGISTER_ITEM* items) {
  CAutoBaseLock guard(m_lock);
  if (!m_transport.load() || count < 0 || (count > 0 && !items)) return 0;
  for (int i = 0; i < count; ++i)
    if (!ReadWindowRegister(kDeviceFPGA, type, chipAddr, &items[i])) return 0;
  return 1;
}

int CRadarDevice_Talon2::WriteFPGARegisterItemList(eREGISTER_BITTYPE type, uint8_t chipAddr, int count,
                                                   const tagRADAR_REGISTER_ITEM* items) {
  CAutoBaseLock guard(m_lock);
  if (!m_transport.load() || count < 0 || (count > 0 && !items)) return 0;
  // The chip type decides only how the FPGA items are sent, as one list or one by one. Peridot is
  // not excepted here as it is for chip registers.
  if (RadarChip_BehindBoardWindow(m_chipType.load()))
    return WriteWindowRegisterList(kDeviceFPGA, type, chipAddr, count, items);
  for (int i = 0; i < count; ++i)
    if (!WriteWindowRegister(kDeviceFPGA, type, chipAddr, &items[i])) return 0;
  return 1;
}
