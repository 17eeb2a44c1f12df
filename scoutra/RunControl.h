// The radar run control's parts that need no window: the board exchanges
// around a start (switching the firmware into its target-list application,
// telling it how many targets to report) and the states the command
// buttons take after each step of a run.
//
// Threads: the GUI thread (the exchanges block it for their time-outs).
#pragma once

#include "procyra/device/RadarProtocol.h"
#include "procyra/parameter/RadarParameter.h"

#include <cstdint>
#include <functional>
#include <vector>

// Command buttons of the main window that the run control sets.
enum eRUN_BUTTON {
  IDC_RUN_START = 1091,
  IDC_RUN_MODE = 1093,
  IDC_RUN_PAUSE = 1100,
  IDC_RUN_REPLAY = 1101,
  IDC_RUN_SAVE_DATA = 1102,
  IDC_RUN_SAVE_PATH = 1103,
};

// Firmware commands: the application switch (value 4: the target-list
// application), its state query, and the number of targets reported.
constexpr uint16_t kCmdSwitchApp = 0x66;
constexpr uint16_t kCmdQueryApp = 0x60;
constexpr uint16_t kCmdOneTarget = 0x80;
constexpr uint16_t kCmdThreeTargets = 0x90;

// Checker of the board's answer to kCmdQueryApp: six payload bytes, a
// 16-bit result (0 success) and a signed 32-bit value stored through the
// int32_t* given as user value. Another length gives 0xA005.
uint16_t CheckSwitchModeAck(eRADAR_PROTOCOL_VERSION version, const unsigned char* payload, int length,
                            uint64_t user);

// Switches the serial board of param (COMPort and its line settings) into
// its target-list application: opens it in command mode, sends the switch
// and then polls up to retryCount times, pause(200) before each poll, until
// the board answers that the application runs. The port is closed again in
// every case. True when the board confirmed.
bool SwitchFirmwareToTargetMode(const tagRADARPARAMETER& param, int retryCount,
                                const std::function<void(uint32_t)>& pause);

// Tells the board of the default device to report one (mode 1) or three
// targets: the source paused, command mode entered for the one command,
// left again, the source resumed with its queued data dropped. Results are
// not checked.
void SetBoardTargetCount(const tagRADARPARAMETER& param, int targetCountMode);

// What a button becomes: enable and check are 1, 0, or -1 for unchanged.
struct tagRUN_BUTTON_STATE {
  int id;
  int enable;
  int check;
};

enum eRUN_STEP {
  RUN_NO_DEVICE,            // detect found nothing, or the configuration did not load
  RUN_DEVICE_DETECTED,      // detect found a device
  RUN_LIVE_STARTED,         // a live run started
  RUN_REPLAY_STARTED,       // a replay started
  RUN_START_FAILED,         // a start ended without a run
  RUN_STOPPED,              // a run stopped
  RUN_REPLAY_NOT_STARTED,   // a chosen replay folder gave no run
  RUN_REPLAY_CANCELLED,     // no replay folder was chosen
};

// The buttons a step changes, in order. sourceType: the source kind of
// the record in effect afterwards (0: no device detected).
std::vector<tagRUN_BUTTON_STATE> RunButtonStates(eRUN_STEP step, int sourceType);
