/*
 * Turns the parameter record into a checked frame geometry and supplies the steps the filters
 * share while parsing. At start the run is read and refused if its sizes do not fit; the later
 * helpers rely on those limits. During parsing, the counter check accepts or refuses each packet,
 * and completed lane buffers are handed over as items while fresh zeroed ones take their place.
 */
#include "procyra/pipeline/RadarDataFilterCommon.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <iterator>

bool tagRADAR_DATA_FILTER_RUN::IsRxEnabled(int rx) const {
  return rx >= 0 && rx < rxTotal && RadarChannelBits_IsSet(rxBits, rx, rxPerChip);
}

int tagRADAR_DATA_FILTER_RUN::EnabledRxCount() const {
  int n = 0;
  for (int rx = 0; rx < rxTotal; ++rx) n += IsRxEnabled(rx);
  return n;
}

int tagRADAR_DATA_FILTER_RUN::RemapRx(int rx) const {
  // The range test comes first so that remap is never indexed out of bounds. An rx outside the
  // table comes back unchanged, so the caller still has to check it.
  if (rx < 0 || rx >= RADAR_MAX_VIRTUAL_CHANNEL_COUNT || !rxNeedRemap || remap[rx] < 0) return rx;
  return remap[rx] < rxTotal ? remap[rx] : -1;
}

bool RadarDataFilter_ReadRun(const char* name, const tagRADARPARAMETER& p, int frameSets,
                             tagRADAR_DATA_FILTER_RUN* run) {
  const tagRADAR_CHIP_CONFIG_INFO& chip = p.CHIPCONFIGINFO;
  const tagRADAR_WAVE_INFO& w0 = p.MULTI_WAVE_INFO.WaveInfo[0];
  const tagTOURMALINE_CONFIG_INFO& tm = p.TOURMALINE_CONFIG_INFO;
  if (chip.ChipCount < 1 || chip.ChipCount > RADAR_MAX_CHIP_COUNT)
    return RadarDataFilter_RefuseRunConfig(name, "ChipCount", chip.ChipCount);
  if (tm.UseTourmaline && (tm.TourmalineCount < 1 || tm.TourmalineCount > RADAR_MAX_TOURMALINE_COUNT))
    return RadarDataFilter_RefuseRunConfig(name, "TourmalineCount", tm.TourmalineCount);
  if (w0.ChirpsPerFrame < 1) return RadarDataFilter_RefuseRunConfig(name, "ChirpsPerFrame", w0.ChirpsPerFrame);
  if (w0.SamplesPerChirp < 1) return RadarDataFilter_RefuseRunConfig(name, "SamplesPerChirp", w0.SamplesPerChirp);

  // Filled locally and copied out only after the last check, so a refused record leaves the
  // caller's run untouched.
  tagRADAR_DATA_FILTER_RUN r;
  r.chirps = w0.ChirpsPerFrame;
  r.samples = w0.SamplesPerChirp;
  r.chipCount = chip.ChipCount;
  r.chipType = chip.ChipType;
  const int tx = tm.UseTourmaline ? tm.TourmalineCount * TOURMALINE_CHANNEL_COUNT
                                  : r.chipCount * RadarParameter_GetChipTypeTxChannels(r.chipType);
  if (tx < 1) return RadarDataFilter_RefuseRunConfig(name, "TX count", tx);
  r.txCount = std::min(tx, RADAR_DATA_FILTER_MAX_TX);
  r.rxPerChip = RadarParameter_GetChipTypeRxChannels(r.chipType);
  r.rxTotal = r.rxPerChip * r.chipCount;
  r.lanes = 2 * r.rxTotal;
  // Computed in 64 bits so that large settings cannot overflow before the check. 32 chirps of 64
  // samples give 32 x 64 x 2 = 4096 bytes per lane and row; passing the INT_MAX test also keeps
  // frameValues within int.
  const int64_t frameBytes = int64_t{r.chirps} * r.samples * 2;
  if (frameBytes > INT_MAX || frameBytes * r.txCount * r.lanes * std::max(frameSets, 1) > RADAR_CHIP_FILTER_MAX_RUN_BYTES)
    return RadarDataFilter_RefuseRunConfig(name, "ChirpsPerFrame x SamplesPerChirp", frameBytes / 2);
  r.frameValues = r.chirps * r.samples;
  r.dsRate = std::max(chip.MCUDSRate, 1);
  r.groupSize = static_cast<int>(std::min<int64_t>(int64_t{r.dsRate} * r.txCount, INT_MAX / 4));
  std::copy(std::begin(chip.RxChannelBit), std::end(chip.RxChannelBit), r.rxBits);
  r.replaying = p.ReplayFlag != 0;
  r.bgEnable = p.BGREMOVE.BGAccRemoveEnable != 0;
  r.bgCount = std::max(p.BGREMOVE.BGAccAvgCount, 1);
  r.rxNeedRemap = p.CALIBRATIONINFO.RxNeedRemap;
  std::copy(std::begin(p.CALIBRATIONINFO.RemapRxIndex), std::end(p.CALIBRATIONINFO.RemapRxIndex), r.remap);
  *run = r;
  return true;
}

int RadarDataFilter_StreamRanks(const tagRADARPARAMETER& p, int chip, int rxPerChip, int first, int* rank) {
  const int bits = p.CHIPCONFIGINFO.RxChannelBit[chip] & ((1 << rxPerChip) - 1);
  const bool all = RadarParameter_GetChipRxChannelCount(&p, chip) != std::popcount(static_cast<unsigned>(bits));
  // Ranks go up only for channels in the stream. With bits 0101, four channels and first 4, the
  // ranks are 4, -1, 5, -1 and 6 is returned; with all set they are 4 to 7 and 8 is returned.
  for (int i = 0; i < rxPerChip; ++i) rank[i] = all || ((bits >> i) & 1) ? first++ : -1;
  return first;
}

eRADAR_CHIRP_CHECK RadarDataFilter_CheckChirpCounter(tagRADAR_CHIRP_COUNTER* counter, int fc, int64_t k, int D,
                                                    int chirps, bool* frameJump) {
  *frameJump = false;
  const int64_t saved = counter->frame;
  if (fc == (saved & 0xFF)) {
    const int64_t e = counter->chirp + D;
    // The window follows the chirp index modulo 256. With chirp 252 and D 6, e is 258, which wraps
    // to 2 and rounds down to 0, so k from 0 to 5 is accepted.
    const int64_t s = (e % 256) / D * D;
    if (k < s || k >= s + D) return RADAR_CHIRP_JUMP;
    // Stores the expected index rather than k, so an offset of k inside the window does not carry
    // over to the next packet.
    counter->chirp = e % chirps;
    return RADAR_CHIRP_NEXT;
  }
  int64_t next;
  // The mask makes a wrap count as the following frame: saved 255 and fc 0 give 256.
  if (fc == ((saved + 1) & 0xFF)) {
    next = saved + 1;
  } else {
    next = (saved & ~int64_t{0xFF}) | fc;
    *frameJump = true;
  }
  // Tested before the counter is written, so a refused packet changes nothing there, although
  // frameJump may already be set.
  if (k < 0 || k >= D) return RADAR_CHIRP_BAD_START;
  counter->frame = next;
  counter->chirp = k;
  return RADAR_CHIRP_NEW_FRAME;
}

CBaseBuffer* RadarDataFilter_NewZeroBuffer(int bytes) {
  auto* buffer = new CBaseBuffer(bytes);
  if (buffer->GetBufferSize() > 0) std::memset(buffer->GetBuffer(), 0, static_cast<size_t>(bytes));
  buffer->SetAvailSize(bytes);
  return buffer;
}

void RadarDataFilter_HandOverFrame(std::vector<CBaseBuffer*>* ready, int rows, int lanes, int bytes, uint64_t now,
                                   uint64_t id, CDataFollowBufferList* frame) {
  for (int r = 0; r < rows; ++r)
    for (int l = 0; l < lanes; ++l) {
      // A reference into ready, so the replacement below lands in the vector. With 4 lanes, row 2
      // and lane 1 use index 9; ready must hold at least rows x lanes entries.
      CBaseBuffer*& slot = (*ready)[static_cast<size_t>(r * lanes + l)];
      auto* item = new tagDATA_FOLLOW_BUFFER;
      item->time = now;
      item->id = id;
      item->row = r;
      item->channel = l;
      item->payload = CSmartPtr<CBaseBuffer>(slot);
      // The item's smart pointer now owns the old buffer, so ready must stop pointing at it before
      // the filter writes the next frame.
      slot = RadarDataFilter_NewZeroBuffer(bytes);
      frame->AddTail(item);
    }
}
