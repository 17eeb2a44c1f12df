// What the Data Output pane needs of the register configuration window,
// until the window is in the tree: its private messages. Names and values
// are the window's; this file goes when it lands, and the pane includes
// the window's instead.
#pragma once

#include "ui/UiWinTypes.h"

// The window's private messages the pane sends (wParam as given, lParam 0).
constexpr UINT WM_REGSET_PARAM_CHANGED = WM_USER + 257;  // posted; wParam 1: regenerate the registers first
constexpr UINT WM_REGSET_INTERFACE_CHANGED = WM_USER + 262;
constexpr UINT WM_REGSET_DSP_INTERFACE_CHANGED = WM_USER + 263;
