// What the Signal and Firmware panes and the register window's texts need
// of the register configuration window, until it is in the tree.
// Names and signatures are theirs; this file and its .cpp go when they
// land, and the includes name theirs instead.
#pragma once

#include "ui/UiWinTypes.h"

#include <string>

struct tagRADARPARAMETER;

// The window's private messages (wParam as given, lParam 0). 1281 is
// posted; the others are sent, except 1282 after the Multi-Wave Setting
// dialog (posted).
constexpr UINT WM_REGSET_PARAM_CHANGED = WM_USER + 257;  // wParam 1: regenerate the registers first
constexpr UINT WM_REGSET_WAVE_SELECTED = WM_USER + 258;  // wParam: the wave index
constexpr UINT WM_REGSET_WAVE_TYPE_CHANGED = WM_USER + 259;
constexpr UINT WM_REGSET_FREQ_CHANGED = WM_USER + 260;
constexpr UINT WM_REGSET_SOURCE_CHANGED = WM_USER + 261;
constexpr UINT WM_REGSET_INTERFACE_CHANGED = WM_USER + 262;
constexpr UINT WM_REGSET_DSP_INTERFACE_CHANGED = WM_USER + 263;
constexpr UINT WM_REGSET_FREQ_FIX = WM_USER + 264;
constexpr UINT WM_REGSET_CHIPS_CHANGED = WM_USER + 265;
constexpr UINT WM_REGSET_TX_CHANGED = WM_USER + 266;
constexpr UINT WM_REGSET_CLOCK_CHANGED = WM_USER + 267;
constexpr UINT WM_REGSET_REFRESH_PANES = WM_USER + 268;

// What the window asks of each of its panes.
class IRegSettingPane {
public:
  virtual ~IRegSettingPane();
  // Loads every control from the record for chip index chip (-1: all
  // chips, chip 0 shown) and wave index wave; validate 1 checks the shown
  // values against their bounds at once.
  virtual void RefreshPane(int chip, int wave, int validate) = 0;
  // Writes the controls that have no change handler of their own.
  virtual void StoreControls() {}
};

// The item format of RegisterBitType: 1 "%04X=%04X\r\n", 2 "%08X=%08X\r\n",
// any other "%02X=%04X\r\n".
const char* RegSettingItemFormat(int registerBitType);
