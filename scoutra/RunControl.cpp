/*
 * Switches the radar board to another firmware mode or target count, and works out the button
 * states for each step of a run. The two board functions share the default device. The firmware
 * switch opens the serial port itself, sends its command and then polls with a query whose answer
 * CheckSwitchModeAck decodes, while the target count change pauses the running radar control
 * around a spell in command mode. RunButtonStates touches no device and depends only on its
 * arguments.
 */
#include "scoutra/RunControl.h"

#include "procyra/control/RadarCtrlExports.h"
#include "procyra/control/RadarDeviceExports.h"
#include "procyra/control/RadarProtocolExports.h"

#include <cstring>

namespace {

// The firmware switch talks protocol version 2 in command mode, without
// reading version or serial number.
int OpenSerialForSwitch(IRadarDevice* device, const tagRADARPARAMETER& param) {
  const tagRADAR_PERIPHERAL_DEVICE_INFO& port = param.PERIPHERALDEVICE;
  return VRX_Interface_RadarDevice_Serial_OpenByPortNum(device, port.COMPort, static_cast<uint32_t>(port.Baudrate),
                                                        port.ByteSize, port.ParityMode, port.StopBits, 2, 1, 0, 0,
                                                        500, 150);
}

}  // namespace

uint16_t CheckSwitchModeAck(eRADAR_PROTOCOL_VERSION, const unsigned char* payload, int length, uint64_t user) {
  // The answer is a 2-byte result followed by a 4-byte value, both low byte first. The bytes 00 00
  // 08 00 00 00 give result 0 and value 8. The value is stored even when the result is not 0, so
  // callers have to check the result first.
  if (length != 6 || !payload) return 0xA005;
  if (user) {
    const uint32_t value = payload[2] | (payload[3] << 8) | (payload[4] << 16) | (uint32_t{payload[5]} << 24);
    *reinterpret_cast<int32_t*>(user) = static_cast<int32_t>(value);
  }
  return static_cast<uint16_t>(payload[0] | (payload[1] << 8));
}

bool SwitchFirmwareToTargetMode(const tagRADARPARAMETER& param, int retryCount,
                                const std::function<void(uint32_t)>& pause) {
  IRadarDevice* device = VRX_Interface_RadarDevice_GetDefault();
  if (!OpenSerialForSwitch(device, param)) return false;
  const unsigned char application[4] = {4, 0, 0, 0};
  VRX_Interface_RadarDevice_Protocol_SendCommand_NoCheckAck(device, kCmdSwitchApp, application, 4);
  // Every attempt waits, then opens the port again, and a failed open uses up an attempt. With a
  // retryCount of 0 the command is sent but the function returns false.
  for (int attempt = 0; attempt < retryCount; ++attempt) {
    pause(200);
    if (!OpenSerialForSwitch(device, param)) continue;
    int32_t running = 0;
    const uint16_t result =
        VRX_Interface_RadarDevice_Protocol_SendCommand(device, kCmdQueryApp, nullptr, 0, &CheckSwitchModeAck, &running, 3500);
    // The lowest bit is ignored, so 8 and 9 both count as mode 4, the one requested above.
    if (result == 0 && (running >> 1) == 4) {
      VRX_Interface_RadarDevice_Serial_Close(device);
      return true;
    }
  }
  VRX_Interface_RadarDevice_Serial_Close(device);
  return false;
}

void SetBoardTargetCount(const tagRADARPARAMETER& param, int targetCountMode) {
  IRadarDevice* device = VRX_Interface_RadarDevice_GetDefault();
  VRX_Interface_RadarCtrl_Pause();
  VRX_Interface_RadarDevice_StartCmdMode(device, static_cast<uint32_t>(param.PROTOCOL.SupportVersion),
                                         static_cast<uint32_t>(param.CHIPCONFIGINFO.ChipCount * 500), 150);
  // Any mode other than 3 selects one target.
  VRX_Interface_RadarDevice_Protocol_SendCommand(device, targetCountMode == 3 ? kCmdThreeTargets : kCmdOneTarget,
                                                 nullptr, 0, &CheckCmdAckData_RetCode, nullptr, 2000);
  // Command mode ends before the control resumes, in the reverse order of the start.
  VRX_Interface_RadarDevice_StopCmdMode(device, 500);
  VRX_Interface_RadarCtrl_Resume(1);
}

std::vector<tagRUN_BUTTON_STATE> RunButtonStates(eRUN_STEP step, int sourceType) {
  // Any source type but 0 counts as a device.
  const int device = sourceType != 0;
  switch (step) {
    case RUN_NO_DEVICE: return {{IDC_RUN_START, 0, -1}};
    case RUN_DEVICE_DETECTED: return {{IDC_RUN_START, 1, -1}, {IDC_RUN_MODE, 1, -1}};
    case RUN_LIVE_STARTED:
    case RUN_REPLAY_STARTED: {
      // For a live start this is 0, giving replay {0, 0} and start {1, 1}; a replay swaps the two.
      const int replay = step == RUN_REPLAY_STARTED;
      return {{IDC_RUN_REPLAY, replay, replay}, {IDC_RUN_START, !replay, !replay}, {IDC_RUN_MODE, !replay, -1},
              {IDC_RUN_PAUSE, 1, 0},           {IDC_RUN_SAVE_DATA, 0, -1},         {IDC_RUN_SAVE_PATH, 0, -1}};
    }
    case RUN_START_FAILED: return {{IDC_RUN_REPLAY, -1, 0}, {IDC_RUN_START, -1, 0}};
    case RUN_STOPPED: {
      std::vector<tagRUN_BUTTON_STATE> states = {{IDC_RUN_START, device ? 1 : -1, 0},
                                                 {IDC_RUN_PAUSE, 0, 0},
                                                 {IDC_RUN_REPLAY, 1, 0},
                                                 {IDC_RUN_SAVE_DATA, 1, -1},
                                                 {IDC_RUN_SAVE_PATH, 1, -1}};
      if (device) states.push_back({IDC_RUN_MODE, 1, -1});
      return states;
    }
    case RUN_REPLAY_NOT_STARTED: return {{IDC_RUN_REPLAY, -1, 0}, {IDC_RUN_START, device ? 1 : -1, -1}};
    case RUN_REPLAY_CANCELLED: return {{IDC_RUN_REPLAY, -1, 0}};
  }
  // Reached by a step without a case, which yields no button states.
  return {};
}
