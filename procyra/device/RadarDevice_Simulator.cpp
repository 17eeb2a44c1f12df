#include "procyra/device/RadarDevice_Simulator.h"

#include "procyra/device/MCUDataUnwrapper.h"
#include "procyra/dsp/TestWave.h"
#include "procyra/parameter/RadarChipTraits.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kVersion = "SIM_0.0.2";
constexpr int kWrapHeadSize = 8;  // "VRXH", u16 length, type, sub-type
constexpr int kWrapSize = kWrapHeadSize + CMCUDataUnwrapper::kTagSize;
constexpr int kPacketWordsSize = 8;  // head and tail words
// The sine's levels as 16-bit values: -16384 and 16384.
constexpr int kSampleLow = 0xC000;
constexpr int kSampleHigh = 0x4000;

int FamilyOf(int chipType) {
  if (RadarChip_IsGarnet(chipType)) return 1;
  return RadarChip_IsSecondGenerationQuartz(chipType) ? 2 : 0;
}

int ReceiveChannelsPerChip(int chipType) { return RadarChipTraits(chipType).rxChannels; }

bool IsFftData(int dataType) {
  return RadarDataKind_IsRangeSpectrum(dataType) || RadarDataKind_IsRangeDoppler(dataType);
}

// The kind field of a Garnet head word.
uint32_t GarnetKind(int dataType) {
  switch (dataType) {
    case RADAR_DATA_IO_RAW:
    case RADAR_DATA_DS_RAW:
    case RADAR_DATA_HAS_RAW:
      return 2;
    case RADAR_DATA_1DFFT:
    case RADAR_DATA_HAS_FFT:
      return 3;
    case RADAR_DATA_2DFFT:
    case RADAR_DATA_2DFFT_PEAK:
    case RADAR_DATA_HAS_RDM:
      return 4;
    default:
      return 0;
  }
}

// The channel tag of the older Garnet layout: the tag the Garnet data
// filter derives from the newer layout's kind and receive fields (2 or 3,
// plus 4 for the second receive channel of a chip), moved to the second
// chip's tags (plus 2) for receive channels 2 and 3. Kinds other than raw
// and range FFT have no tag in either layout.
uint32_t GarnetOlderTag(uint32_t kind, int rx) {
  if (kind != 2 && kind != 3) return 0;
  return kind + ((rx & 1) ? 4 : 0) + ((rx & 2) ? 2 : 0);
}

void PutBigEndian32(unsigned char* at, uint32_t word) {
  at[0] = static_cast<unsigned char>(word >> 24);
  at[1] = static_cast<unsigned char>(word >> 16);
  at[2] = static_cast<unsigned char>(word >> 8);
  at[3] = static_cast<unsigned char>(word);
}

}  // namespace

CRadarDevice_Simulator::CRadarDevice_Simulator() = default;

CRadarDevice_Simulator::~CRadarDevice_Simulator() { delete[] m_buffer; }

void CRadarDevice_Simulator::GetVersion(CBaseStringA* out) {
  if (out) out->Set(kVersion);
}

void CRadarDevice_Simulator::Start() {
  const tagRADARPARAMETER* p = m_param ? m_param : &gRadarParameter;
  const tagRADAR_CHIP_CONFIG_INFO& chip = p->CHIPCONFIGINFO;
  const tagRADAR_WAVE_INFO& wave = p->MULTI_WAVE_INFO.WaveInfo[0];

  m_family = FamilyOf(chip.ChipType);
  m_quartzC = chip.ChipType == RADAR_CHIP_QUARTZ_C;
  m_wrap = chip.MCUDataWrapper ? 1 : 0;
  m_frameTimeUs = wave.FrameTimeUS;
  m_dataType = chip.DataType;
  m_newFormat = chip.NewDataFormat ? 1 : 0;
  m_widthCode = IsFftData(chip.DataType) ? 2 : 0;
  // The chip index of a tail divides by receive channels per chip.
  m_chipCount = std::clamp(chip.ChipCount, 1, RADAR_MAX_CHIP_COUNT);
  m_txCount = std::max(1, RadarParameter_GetTxChannelCount(p));
  m_rxCount = ReceiveChannelsPerChip(chip.ChipType) * m_chipCount;
  m_chirpsPerFrame = wave.ChirpsPerFrame;
  m_samplesPerChirp = std::max(0, wave.SamplesPerChirp);
  m_txIndex = m_rxIndex = m_chirpIndex = m_frameCounter = 0;
  m_finishedFrames = 0;

  const int payloadSize =
      (m_family == FAMILY_QUARTZ && m_widthCode == 0) ? 2 * m_samplesPerChirp : 4 * m_samplesPerChirp;
  m_packetSize = m_family == FAMILY_NONE ? 0 : payloadSize + kPacketWordsSize;
  m_blockLength = m_packetSize == 0 ? 0 : m_packetSize + (m_wrap ? kWrapSize : 0);

  delete[] m_buffer;
  m_buffer = nullptr;
  m_checksum = 0;
  if (m_blockLength > 0) {
    m_buffer = new unsigned char[m_blockLength]();
    unsigned char* packet = m_buffer;
    if (m_wrap) {
      std::memcpy(m_buffer, CMCUDataUnwrapper::kHeadTag, CMCUDataUnwrapper::kTagSize);
      m_buffer[4] = static_cast<unsigned char>(m_packetSize & 0xFF);
      m_buffer[5] = static_cast<unsigned char>((m_packetSize >> 8) & 0xFF);
      m_buffer[6] = 0x00;  // type
      m_buffer[7] = 0xFF;  // sub-type until the first fetch
      std::memcpy(m_buffer + m_blockLength - CMCUDataUnwrapper::kTagSize, CMCUDataUnwrapper::kTailTag,
                  CMCUDataUnwrapper::kTagSize);
      packet += kWrapHeadSize;
    }
    FillSamples(packet + 4, payloadSize);
  }

  m_pacer.SetFrameTimeUS(m_frameTimeUs);
  m_pacer.Start();
  m_state.NotifyConnect(this);
  m_state.ResetTransferSpeed();
}

void CRadarDevice_Simulator::FillSamples(unsigned char* payload, int payloadSize) {
  const int count = payloadSize / 2;
  // Four sine periods over the payload. A payload below 8 bytes has no
  // whole period: its samples stay 0.
  std::vector<short> values(static_cast<size_t>(count), 0);
  MakeWaveData(0, payloadSize / 8, kSampleLow, kSampleHigh, values.data(), 1, count);
  uint16_t sum = 0;
  for (int i = 0; i < count; ++i) {
    const auto value = static_cast<uint16_t>(values[static_cast<size_t>(i)]);
    sum = static_cast<uint16_t>(sum + value);
    payload[2 * i] = static_cast<unsigned char>(value >> 8);
    payload[2 * i + 1] = static_cast<unsigned char>(value & 0xFF);
  }
  m_checksum = sum;
}

void CRadarDevice_Simulator::Stop() {
  delete[] m_buffer;
  m_buffer = nullptr;
  m_blockLength = 0;
  m_packetSize = 0;
  m_pacer.Stop();
  m_state.NotifyDisconnect(this);
}

int CRadarDevice_Simulator::FetchDataBuffer(tagRADAR_DATA_BUFFER* out, uint32_t /*timeoutMs*/) {
  if (!out) return 0;
  if (m_blockLength > 0) {
    unsigned char* packet = m_buffer;
    if (m_wrap) {
      m_buffer[7] = static_cast<unsigned char>(m_rxIndex);
      packet += kWrapHeadSize;
    }
    if (m_family == FAMILY_GARNET)
      StampGarnetPacket(packet, m_packetSize, m_checksum);
    else
      StampQuartzPacket(packet, m_packetSize, m_checksum);
  }
  out->data = m_buffer;
  out->length = m_blockLength;
  out->handle = nullptr;
  m_state.UpdateTransferSpeed(this, static_cast<uint64_t>(m_blockLength));
  return 1;
}

uint32_t CRadarDevice_Simulator::TailWord(uint16_t checksum) const {
  const int perChip = std::max(1, m_rxCount / m_chipCount);
  const int chip = m_rxIndex / perChip;
  const int channel = m_quartzC ? m_rxIndex % perChip : m_txIndex;
  return (static_cast<uint32_t>(checksum) << 16) | (static_cast<uint32_t>(m_frameCounter & 0xF) << 12) |
         (static_cast<uint32_t>(channel & 3) << 10) | (static_cast<uint32_t>(chip & 3) << 8) | 0x55u;
}

void CRadarDevice_Simulator::StampGarnetPacket(unsigned char* packet, int packetSize, uint16_t checksum) {
  const auto chirp = static_cast<uint32_t>(m_chirpIndex);
  const uint32_t count = static_cast<uint32_t>(m_samplesPerChirp + 1) & 0x7FF;
  uint32_t head;
  uint32_t tail;
  if (m_newFormat) {
    head = (0xAAu << 24) | (static_cast<uint32_t>(m_rxIndex & 3) << 23) | (GarnetKind(m_dataType) << 20) |
           ((chirp & 0xFF) << 12) | ((chirp & 0x100) << 3) | count;
    tail = TailWord(checksum);
  } else {
    // The older layout the Garnet data filter reads with NewDataFormat 0:
    // the channel tag names the receive channel (and with it the chip), and
    // the tail's low nibble repeats the chirp counter instead of the
    // transmit and chip fields.
    head = (0xAAu << 24) | (GarnetOlderTag(GarnetKind(m_dataType), m_rxIndex) << 20) | ((chirp & 0x1FF) << 11) | count;
    tail = (static_cast<uint32_t>(checksum) << 16) | (static_cast<uint32_t>(m_frameCounter & 0xF) << 12) |
           ((chirp & 0xF) << 8) | 0x55u;
  }
  PutBigEndian32(packet, head);
  PutBigEndian32(packet + packetSize - 4, tail);
  AdvanceCounters();
}

void CRadarDevice_Simulator::StampQuartzPacket(unsigned char* packet, int packetSize, uint16_t checksum) {
  const int words = (packetSize - kPacketWordsSize) / 4;
  // Chirp fields are cut to their width so that they never reach the
  // fields above them.
  uint32_t head = (0xAAu << 24) | (static_cast<uint32_t>(words - 1) & 0xFFF);
  if (m_quartzC) {
    const auto chirp = static_cast<uint32_t>(m_chirpIndex) * static_cast<uint32_t>(m_txCount) +
                       static_cast<uint32_t>(m_txIndex);
    head |= (static_cast<uint32_t>(m_widthCode & 3) << 22) | ((chirp & 0x3FF) << 12);
  } else {
    head |= (static_cast<uint32_t>(m_rxIndex & 3) << 22) | (static_cast<uint32_t>(m_widthCode & 3) << 20) |
            ((static_cast<uint32_t>(m_chirpIndex) & 0xFF) << 12);
  }
  PutBigEndian32(packet, head);
  PutBigEndian32(packet + packetSize - 4, TailWord(checksum));
  AdvanceCounters();
}

void CRadarDevice_Simulator::AdvanceCounters() {
  if (++m_rxIndex < m_rxCount) return;
  m_rxIndex = 0;
  if (++m_txIndex < m_txCount) return;
  m_txIndex = 0;
  // At least one chirp per transmit channel, so that frames always end.
  if (++m_chirpIndex < std::max(1, m_chirpsPerFrame / m_txCount)) return;
  m_chirpIndex = 0;
  m_frameCounter = (m_frameCounter + 1) % 16;
  ++m_finishedFrames;
  m_pacer.OnDataFrameAvailble();
}
