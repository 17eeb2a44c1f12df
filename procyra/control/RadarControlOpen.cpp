// Opening a board and configuring it: its kind's row opens and configures
// it through the steps here (the driver and system settings, the
// front-end (Tourmaline) writes, the register lists and the chain check).
// Runs on the controlling thread while the pipeline is stopped; every step
// blocks for its command exchange.
#include "procyra/control/RadarControl.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"
#include "procyra/control/RadarFilterChain.h"
#include "procyra/control/RadarRegisterListWrite.h"
#include "procyra/device/RadarDeviceKinds.h"
#include "procyra/flow/PipelineReplayFlag.h"
#include "procyra/parameter/RadarChipTraits.h"
#include "procyra/parameter/RadarEnums.h"
#include "procyra/parameter/TourmalineTable.h"

#include <algorithm>
#include <vector>

namespace {

tagRADARPARAMETER& Param() { return gRadarParameter; }

// Register list entries as device items, in list order.
std::vector<tagRADAR_REGISTER_ITEM> ToItems(const CPtrCtrl* list) {
  // Each 64-bit list entry packs a register address and its value; the two are unpacked here and
  // the list order is kept, so registers are written in the order they were listed.
  std::vector<tagRADAR_REGISTER_ITEM> items;
  int n = list->GetCount();
  items.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    uint64_t v = list->GetU64(i);
    items.push_back({RadarRegister_ItemAddress(v), RadarRegister_ItemValue(v)});
  }
  return items;
}

// The data filter that reads the chirp packets of a chip; none (the kind
// count) for a chip without one.
eRADAR_DATA_FILTER_KIND ChirpFilterOf(int chipType) {
  if (RadarChip_IsGarnet(chipType)) return RADAR_DATA_FILTER_GARNET_1DFFT;
  if (chipType == RADAR_CHIP_QUARTZ_B) return RADAR_DATA_FILTER_QUARTZB_1DFFT;
  if (chipType == RADAR_CHIP_QUARTZ_C) return RADAR_DATA_FILTER_QUARTZC_1DFFT;
  return RADAR_DATA_FILTER_KIND_COUNT;
}

}  // namespace

// ------------------------------------------------------------------ open

int CRadarControl::OpenDevice(CBaseStringA* error, int keepCmdMode) {
  // A replay needs no board, so this reports success without opening a device or touching
  // m_openedDevice.
  if (Pipeline_IsReplaying()) return 1;
  IRadarDevice* device = GetCurrentDevice();
  // The kind's row calls back into the configuration steps of this controller, which is why it is
  // handed *this along with the record.
  int result = RadarDeviceKind_OpenAndConfigure(device, *this, Param(), keepCmdMode, error);
  if (!result) {
    // A device that failed halfway through configuration is closed again, and only a successful
    // open is remembered in m_openedDevice.
    if (device) device->Close();
  } else {
    m_openedDevice = device;
  }
  return result;
}

// Tells whether the source named `who` can feed the data filter that the record selects. Result
// drivers are refused outright, drivers without chip data pass because there is no data filter to
// feed, and chip data passes only for a chirp source whose packets match the chosen filter. The
// error text is optional and is written only on refusal.
int CRadarControl::CheckChainFed(const char* who, int chirps, CBaseStringA* error) {
  const tagRADAR_CHIP_CONFIG_INFO& c = Param().CHIPCONFIGINFO;
  const eRADAR_DATA_FILTER_KIND kind = RadarFilterChain_ChooseDataFilter(&Param());
  if (RadarFilterChain_IsResultDriver(c.DriverType)) {
    if (error) error->Format("%s cannot produce %s results", who, RadarFilterChain_GetKindName(kind));
    return 0;
  }
  if (!RadarFilterChain_IsChipDataDriver(c.DriverType)) return 1;  // no data filter in the chain
  // For example, a Garnet E record with 2D FFT data selects the Garnet map filter, which is not
  // the chirp filter of that chip, so the check fails even when `chirps` is set.
  if (chirps && kind == ChirpFilterOf(c.ChipType)) return 1;
  if (error)
    error->Format("%s cannot produce %s data with %s output of chip %s", who,
                  RadarParameter_GetDataTypeName(c.DataType), RadarParameter_GetDspOutputTypeName(c.DspOutputType),
                  RadarKeyword_Write(eRadarKeywordSet::ChipType, c.ChipType));
  return 0;
}

// ------------------------------------------------------------------ configuration steps

int CRadarControl::SetDriverType(IRadarProtocol* protocol) {
  tagRADARPARAMETER& r = Param();
  tagRADAR_CHIP_CONFIG_INFO& c = r.CHIPCONFIGINFO;
  // Chips of this sort get no mode command, and because the test comes before the null check they
  // succeed even without a protocol.
  if (RadarChipTraits(c.ChipType).systemOnChip) return 1;
  if (!protocol) return 0;
  switch (c.DriverType) {
    case RADAR_DRIVER_TRANSFER: return protocol->SetDataTransferMode() ? 1 : 0;
    case RADAR_DRIVER_ALGORITHM_ZTG: return protocol->SetZTGMode() ? 1 : 0;
    case RADAR_DRIVER_ALGORITHM_VS: return protocol->SetVitalSignMode() ? 1 : 0;
    case RADAR_DRIVER_ALGORITHM_ABD: return protocol->SetABDMode() ? 1 : 0;
    case RADAR_DRIVER_ALGORITHM_GR: return protocol->SetGRMode() ? 1 : 0;
    case RADAR_DRIVER_FACTORY: break;
    // The remaining driver types need no mode command, so there is nothing to send and nothing to
    // fail.
    default: return 1;
  }
  // Factory: the board reports its own configuration. Its values are
  // checked against the record's capacities before anything uses them.
  tagRADAR_WAVE_INFO& w0 = r.MULTI_WAVE_INFO.WaveInfo[0];
  int chipCount = 0, a = 1, b = 1, dataType = 0, cols = 0, chirps = 0, dsRate = 0;
  if (!protocol->ReadFactoryConfig(&chipCount, &a, &b, &dataType, &cols, &chirps, &dsRate)) return 0;
  // The check comes before the first assignment, so a refused report leaves the record as it was.
  // Zero columns or chirps are accepted; a chip count of zero is not.
  if (chipCount < 1 || chipCount > RADAR_MAX_CHIP_COUNT || cols < 0 || chirps < 0) {
    DbgOutputA(3, "Factory Config Invalid: ChipCount=%d, Cols=%d, Chirps=%d\r\n", chipCount, cols, chirps);
    return 0;
  }
  c.ChipCount = chipCount;
  c.DataType = dataType;
  w0._1DFFTOutputCols = cols;
  w0.ChirpsPerFrame = chirps;
  // Kept at 1 or more because it is a divisor in the limit computed below.
  c.MCUDSRate = std::max(1, dsRate);
  // A negative count becomes 0 lanes and a large one is cut to the chip's receive channels. Two
  // lanes give the mask (1 << 2) - 1 = 3, which is added to the bits already set for every chip
  // rather than replacing them.
  int lanes = b < 0 ? 0 : std::min(b, RadarChipTraits(c.ChipType).rxChannels);
  for (int chip = 0; chip < c.ChipCount; ++chip) c.RxChannelBit[chip] |= (1 << lanes) - 1;
  w0.SamplesPerChirp = w0._1DFFTOutputCols;
  w0._2DFFTCalcSize = w0.ChirpsPerFrame;
  int tx = std::max(1, RadarParameter_GetTxChannelCount(&r));
  int waves = std::max(1, r.MULTI_WAVE_INFO.WaveCount);
  // The Doppler size starts as the chirp count and is cut to the rows available per transmit
  // channel, rate step and wave. With 256 rows, 2 transmit channels, a rate of 2 and 1 wave the
  // limit is 64, so 128 chirps are reduced to 64.
  int limit = w0._1DFFTOutputRows / (tx * c.MCUDSRate) / waves;
  if (limit < w0._2DFFTCalcSize) w0._2DFFTCalcSize = limit;
  return 1;
}

// Sends the system settings that the transfer driver needs; for other drivers it succeeds without
// sending anything. Protocols below version 3 get only the interface type, cascading mode, NOP
// setting and MCU rate. Of all these commands only a refused MCU rate makes the step fail.
int CRadarControl::ConfigSysParam(IRadarProtocol* protocol, int interfaceType) {
  tagRADARPARAMETER& r = Param();
  const tagRADAR_CHIP_CONFIG_INFO& c = r.CHIPCONFIGINFO;
  if (c.DriverType != RADAR_DRIVER_TRANSFER) return 1;
  if (!protocol) return 0;
  int version = protocol->GetProtocolVersion();
  if (version >= 3) {
    protocol->SetChipCount(static_cast<uint32_t>(c.ChipCount));
    protocol->SetChipAddress(c.ChipAddr);
  }
  if (interfaceType)
    protocol->SetInterfaceType(static_cast<eRADAR_CHIP_TYPE>(c.ChipType), c.ConfigInterface, c.DspOutputType);
  int R = RadarChipTraits(c.ChipType).rxChannels;
  int txPerChip = RadarChipTraits(c.ChipType).txChannels;
  const tagTOURMALINE_CONFIG_INFO& t = r.TOURMALINE_CONFIG_INFO;
  // With Tourmaline front ends the transmit count comes from them, four channels each, so two give
  // 8. Otherwise it is the chips' own transmit channels times the chip count.
  int T = t.UseTourmaline ? t.TourmalineCount * 4 : c.ChipCount * txPerChip;
  protocol->SetCascadingMode(c.ChipCount, T, R * c.ChipCount);
  if (c.ChipCount == 2 && RadarParameter_IsGarnetChip(c.ChipType))
    protocol->SetNOPConfig(c.EnableHWAdcReset ? 1 : 0, 0, 0, nullptr, nullptr);
  if (!protocol->SetMCUDSRate(static_cast<uint32_t>(c.MCUDSRate))) return 0;
  if (version < 3) return 1;
  protocol->SetRegisterBitType(static_cast<uint32_t>(c.RegisterBitType));
  protocol->SetUartBaudrate(static_cast<uint32_t>(c.UARTBaudrate[0]));
  protocol->EnableMCUDataWrapper(static_cast<uint32_t>(c.MCUDataWrapper));
  int chips = std::clamp(c.ChipCount, 0, RADAR_MAX_CHIP_COUNT);
  uint32_t spi = 0;
  // Packs four bits per chip with chip 0 lowest: channels {1, 2} become 0x21.
  for (int chip = 0; chip < chips; ++chip) spi |= static_cast<uint32_t>(c.SPIChannels[chip] & 0xF) << (4 * chip);
  protocol->SetSPIChannels(spi);
  int32_t rx[RADAR_MAX_CHIP_COUNT];
  for (int chip = 0; chip < RADAR_MAX_CHIP_COUNT; ++chip) {
    rx[chip] = c.RxChannelBit[chip];
    // A Garnet chip on SPI channel value 1 is sent mask 3, receive channels 0 and 1, whatever its
    // own mask says. The change is made in the local copy, so the record keeps its value.
    if (RadarParameter_IsGarnetChip(c.ChipType) && c.SPIChannels[chip] == 1) rx[chip] = 3;
  }
  protocol->SetRxChannelBit(c.ChipCount, R, rx);
  return 1;
}

// Configures the front ends in three stages: the registers of all of them in one chained write,
// then the transmit rotation, then the phase-shift steps of each one in turn. The first failing
// command ends the step with 0. Without front ends it succeeds even if there is no protocol.
int CRadarControl::WriteTourmalineSetting(IRadarProtocol* protocol) {
  tagRADARPARAMETER& r = Param();
  const tagTOURMALINE_CONFIG_INFO& t = r.TOURMALINE_CONFIG_INFO;
  int n = std::clamp(t.TourmalineCount, 0, RADAR_MAX_TOURMALINE_COUNT);
  if (n == 0) return 1;
  if (!protocol) return 0;
  DbgOutputA(2, "Write Tourmaline Register ...\r\n");
  std::vector<uint16_t> channelWords;
  std::vector<uint16_t> globalWords;
  for (int i = 0; i < n; ++i) {
    const tagTOURMALINE_CHIP_INFO& fe = t.TourmalineInfo[i];
    // The words are gathered front end by front end and, within one, channel by channel. The write
    // below states 72 channel words and 4 global words per front end, so the register count
    // constants must keep multiplying out to those numbers.
    for (int ch = 0; ch < TOURMALINE_CHANNEL_COUNT; ++ch)
      channelWords.insert(channelWords.end(), fe.ChannelRegister[ch], fe.ChannelRegister[ch] + TOURMALINE_CHANNEL_REGISTER_COUNT);
    globalWords.insert(globalWords.end(), fe.GlobalRegister, fe.GlobalRegister + TOURMALINE_GLOBAL_REGISTER_COUNT);
  }
  if (!protocol->Tourmaline_WriteRegister_LongChainMode(static_cast<uint16_t>(n), channelWords.data(), n * 72,
                                                        globalWords.data(), n * 4))
    return 0;
  DbgOutputA(2, "Tourmaline Write Register Complete!\r\n");

  DbgOutputA(2, "Tourmaline Write TxRotation ...\r\n");
  int mask = 0;
  // Bit i stands for front end i, so rotation on front ends 0 and 2 gives mask 5.
  for (int i = 0; i < n; ++i)
    if (t.TourmalineInfo[i].TxRotation) mask |= 1 << i;
  const tagRADAR_WAVE_INFO& w0 = r.MULTI_WAVE_INFO.WaveInfo[0];
  if (!protocol->Tourmaline_SetTxRotation(mask, n, w0.ChirpsPerFrame, static_cast<int>(w0.FramePreTimeUS),
                                          static_cast<int>(w0.FrameNOPTimeUS), static_cast<int>(w0.ChirpStartTimeUS),
                                          static_cast<int>(w0.ChirpUpTimeUS), static_cast<int>(w0.ChirpDownTimeUS),
                                          static_cast<int>(w0.ChirpStopTimeUS)))
    return 0;
  DbgOutputA(2, "Tourmaline Write TxRotation Complete!\r\n");

  int phaseCount = 0;
  const double* phases = TourmalineTable_GetPhaseValueTable(phaseCount);
  for (int i = 0; i < n; ++i) {
    const tagTOURMALINE_CHIP_INFO& fe = t.TourmalineInfo[i];
    int k = fe.PhaseShift.GetCount();
    // The upper half of the byte holds the front end's index and the lower half one bit per
    // enabled channel: front end 1 with channels 0 and 2 gives 0x15. With no phase list, or with
    // phase shifting off, the lower half stays 0.
    uint8_t flags = static_cast<uint8_t>(i << 4);
    if (k > 0 && fe.PhaseShiftEnable)
      for (int j = 0; j < TOURMALINE_CHANNEL_COUNT; ++j)
        if (fe.ChannelEnable[j]) flags |= static_cast<uint8_t>(1 << j);
    // Four consecutive list entries, one per channel, form one step. Entries that do not fill a
    // whole step are not sent, so 10 entries give 2 steps.
    int steps = k / 4;
    if (!protocol->Tourmaline_SetPhaseShiftConfig(flags, fe.TxRotation, static_cast<uint16_t>(steps))) return 0;
    // One step takes 48 bytes: 4 channels of 6 words of 2 bytes. After 14 bytes are set aside, a
    // 512-byte buffer has room for 498 / 48 = 10 steps.
    int perPacket = (protocol->GetWriteBufferMaxSize() - 14) / 48;
    // With no room for even one step the loop below would never advance, so this must fail first.
    if (perPacket <= 0) return 0;
    for (int s = 0; s < steps; s += perPacket) {
      // The last packet may be shorter: 25 steps at 10 per packet go out as 10, 10 and 5.
      int inPacket = std::min(perPacket, steps - s);
      std::vector<uint16_t> words;
      for (int step = s; step < s + inPacket; ++step) {
        for (int j = 0; j < TOURMALINE_CHANNEL_COUNT; ++j) {
          double phase = RadarParameter_PhaseShiftValue(fe.PhaseShift.GetU64(step * 4 + j));
          // Keeps the index within the 256 phase positions, whatever the lookup returns for the
          // requested phase.
          int index = std::clamp(TourmalineTable_GetPhaseIndex(phases, phaseCount, phase), 0, 255);
          uint16_t P[4];
          TourmalineTable_GetPhaseRegisterInfo(index, P);
          const uint16_t* reg = fe.ChannelRegister[j];
          // The four phase words are interleaved with the channel's registers 6 and 12, so those
          // two are sent with their configured values. This order makes up the 6 words per
          // channel, and so the 24 per step, that the call below counts on.
          words.insert(words.end(), {P[0], P[1], reg[6], P[2], reg[12], P[3]});
        }
      }
      if (!protocol->Tourmaline_SetPhaseShiftRegister(static_cast<uint16_t>(s), words.data(), inPacket * 24))
        return 0;
    }
  }
  return 1;
}

// ------------------------------------------------------------------ registers

int CRadarControl::WriteRegisterList(unsigned char chipAddr, const CPtrCtrl* list) {
  // A missing or empty list counts as written, so callers need not treat unused lists specially.
  if (!list || list->GetCount() == 0) return 1;
  const tagRADAR_CHIP_CONFIG_INFO& c = Param().CHIPCONFIGINFO;
  std::vector<tagRADAR_REGISTER_ITEM> items = ToItems(list);
  return VRX_Interface_RadarDevice_WriteRegisterItemList(GetCurrentDevice(),
                                                         static_cast<eREGISTER_BITTYPE>(c.RegisterBitType),
                                                         c.ChipAddrSupport, chipAddr, static_cast<int>(items.size()),
                                                         items.data());
}

// Works like WriteRegisterList, but passes a fixed 0x3A and uses neither a chip address nor the
// address support setting from the record.
int CRadarControl::WriteFPGARegisterList(const CPtrCtrl* list) {
  if (!list || list->GetCount() == 0) return 1;
  const tagRADAR_CHIP_CONFIG_INFO& c = Param().CHIPCONFIGINFO;
  std::vector<tagRADAR_REGISTER_ITEM> items = ToItems(list);
  return VRX_Interface_RadarDevice_WriteFPGARegisterItemList(GetCurrentDevice(),
                                                             static_cast<eREGISTER_BITTYPE>(c.RegisterBitType), 0x3A,
                                                             static_cast<int>(items.size()), items.data());
}

// Tells the board which segment follows and how many registers it has, so it must be called right
// before the list itself is written. Protocols below version 3 are sent nothing.
void CRadarControl::AnnounceSegment(uint16_t code, int count) {
  IRadarProtocol* protocol = GetCurrentProtocol();
  if (protocol && protocol->GetProtocolVersion() >= 3)
    protocol->SetRegisterSegmentInfo(code, static_cast<uint16_t>(count));
}

// Writes one segment to the chips from the last down to chip 0, so with two chips chip 1 comes
// first. A chip with address 0 or an empty list is skipped and not announced. The first failed
// write ends the segment and leaves the remaining chips unwritten.
int CRadarControl::WriteRegisterSegment(int segment, uint16_t code, const char* title) {
  const tagRADAR_CHIP_CONFIG_INFO& c = Param().CHIPCONFIGINFO;
  DbgOutputA(2, "Write %s Register ...\r\n", title);
  int chips = std::clamp(c.ChipCount, 0, RADAR_MAX_CHIP_COUNT);
  for (int chip = chips - 1; chip >= 0; --chip) {
    const CPtrListCtrl* list = Param().RegisterInfo.GetList(segment, chip);
    if (c.ChipAddr[chip] == 0 || list->GetCount() == 0) continue;
    AnnounceSegment(code, list->GetCount());
    if (!WriteRegisterList(c.ChipAddr[chip], list)) return 0;
  }
  DbgOutputA(2, "Write %s Register Complete!\r\n", title);
  return 1;
}

// Writes the register segments in a fixed order with the start segment last, so chips are started
// only after all the earlier segments have been written. A failure in any of those returns before
// the start.
int CRadarControl::WriteRadarRegister() {
  struct Segment {
    int segment;
    uint16_t code;
    const char* title;
  };
  const Segment before[] = {
      {RADAR_REGISTER_SEGMENT_AONRAM, 0x101, "AON Ram"},
      {RADAR_REGISTER_SEGMENT_MODCALIBRATION, 0, "Mod Calibration"},
      {RADAR_REGISTER_SEGMENT_CHIPSTOP, 1, "Stop"},
      {RADAR_REGISTER_SEGMENT_CHIPCONFIG, 2, "Config"},
  };
  for (const Segment& s : before)
    if (!WriteRegisterSegment(s.segment, s.code, s.title)) return 0;
  const tagRADAR_CHIP_CONFIG_INFO& c = Param().CHIPCONFIGINFO;
  IRadarProtocol* protocol = GetCurrentProtocol();
  // Placed between configuration and start, so the board is told the data type before the chips
  // are started.
  if (protocol && protocol->GetProtocolVersion() >= 3) protocol->PrepareDataTransfer(static_cast<uint32_t>(c.DataType));
  DbgOutputA(2, "Start Delay %d ms.\r\n", c.StartDelayTimeMS);
  // Blocks the controlling thread between configuration and start; a delay of zero or less is
  // skipped.
  if (c.StartDelayTimeMS > 0) HQ_Sleep(static_cast<uint32_t>(c.StartDelayTimeMS));
  return WriteRegisterSegment(RADAR_REGISTER_SEGMENT_CHIPSTART, 3, "Start");
}

// An empty list succeeds at once without an announcement; otherwise the segment is announced first
// and then written.
int CRadarControl::WriteFPGARegister() {
  const CPtrListCtrl* list = Param().RegisterInfo.GetFPGAList();
  if (list->GetCount() == 0) return 1;
  AnnounceSegment(0x100, list->GetCount());
  return WriteFPGARegisterList(list);
}
