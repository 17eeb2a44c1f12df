/*
 * Writes a register list through a device in runs and sleeps after each run that ends in a delay
 * item. The three exported writes share WriteRuns and differ in the device method they wrap and in
 * how they round a delay. The sleep is a process-wide function pointer that tests can replace.
 */
#include "procyra/control/RadarRegisterListWrite.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"

#include <atomic>
#include <cmath>

namespace {

std::atomic<RadarRegisterListSleepFunc> g_sleep{nullptr};

void Sleep(uint32_t ms) {
  // Loaded once, so the null test and the call see the same pointer even if it is replaced in
  // between.
  RadarRegisterListSleepFunc fn = g_sleep.load();
  if (fn)
    fn(ms);
  else
    HQ_Sleep(ms);
}

// Writes count items as runs ending at delay items; write(first, n) writes
// one run, delayMs turns a delay value into the wait.
template <typename Write>
int WriteRuns(const char* what, IRadarDevice* dev, int count, const tagRADAR_REGISTER_ITEM* items, Write write,
              uint32_t (*delayMs)(uint32_t)) {
  if (!dev) return 0;
  // The order of the checks matters: a null device fails even with an empty list, while an empty
  // list succeeds even with null items.
  if (count < 1) return 1;
  if (!items) {
    DbgOutputA(3, "%s: %d items without an item array\r\n", what, count);
    return 0;
  }
  // start is the first item not yet written. With A, B, delay, C the loop writes 3 items from
  // index 0, sleeps and sets start to 3; the write after the loop sends the 1 item left. A delay
  // as last item sets start to count, so no empty run follows.
  int start = 0;
  for (int i = 0; i < count; ++i) {
    if (items[i].address != RADAR_REGISTER_DELAY_ADDRESS) continue;
    if (!write(items + start, i - start + 1)) return 0;
    Sleep(delayMs(items[i].value));
    start = i + 1;
  }
  if (start < count) return write(items + start, count - start);
  return 1;
}

}  // namespace

uint32_t RadarRegisterList_DelayMsRoundUp(uint32_t us) {
  // 2500 us gives 2.5 and so 3 ms; 999 us gives 1 ms.
  double ms = std::ceil(us * 0.001);
  return ms > RADAR_REGISTER_MAX_DELAY_MS ? RADAR_REGISTER_MAX_DELAY_MS : static_cast<uint32_t>(ms);
}

uint32_t RadarRegisterList_DelayMsRoundDown(uint32_t us) {
  // Integer division drops the rest: 2500 us gives 2 ms, 999 us gives 0.
  uint32_t ms = us / 1000;
  return ms > RADAR_REGISTER_MAX_DELAY_MS ? RADAR_REGISTER_MAX_DELAY_MS : ms;
}

void RadarRegisterList_SetSleepFunction(RadarRegisterListSleepFunc sleep) { g_sleep = sleep; }

int VRX_Interface_RadarDevice_WriteRegisterItemList(IRadarDevice* dev, eREGISTER_BITTYPE type, int withChipAddr,
                                                    unsigned char chipAddr, int count,
                                                    const tagRADAR_REGISTER_ITEM* items) {
  return WriteRuns(
      "WriteRegisterItemList", dev, count, items,
      [&](const tagRADAR_REGISTER_ITEM* run, int n) {
        return dev->WriteRegisterItemList(type, withChipAddr, chipAddr, n, run);
      },
      RadarRegisterList_DelayMsRoundUp);
}

int VRX_Interface_RadarDevice_WriteRegisterItemList_NoCheckAck(IRadarDevice* dev, eREGISTER_BITTYPE type,
                                                               int withChipAddr, unsigned char chipAddr, int count,
                                                               const tagRADAR_REGISTER_ITEM* items) {
  return WriteRuns(
      "WriteRegisterItemList_NoCheckAck", dev, count, items,
      [&](const tagRADAR_REGISTER_ITEM* run, int n) {
        return dev->WriteRegisterItemList_NoCheckAck(type, withChipAddr, chipAddr, n, run);
      },
      RadarRegisterList_DelayMsRoundDown);
}

int VRX_Interface_RadarDevice_WriteFPGARegisterItemList(IRadarDevice* dev, eREGISTER_BITTYPE type,
                                                        unsigned char chipAddr, int count,
                                                        const tagRADAR_REGISTER_ITEM* items) {
  return WriteRuns(
      "WriteFPGARegisterItemList", dev, count, items,
      [&](const tagRADAR_REGISTER_ITEM* run, int n) { return dev->WriteFPGARegisterItemList(type, chipAddr, n, run); },
      RadarRegisterList_DelayMsRoundDown);
}
