// What the Data Output pane needs of the register dialogs' shared helpers
// and of the register configuration window, until those are in the tree.
// Names and signatures are theirs; this file and its .cpp go when they
// land, and the pane includes theirs instead.
#pragma once

#include "ui/UiWinTypes.h"

struct tagRADARPARAMETER;

// The record's active TX channels, never below 1.
int GetActiveTxChannelCount(const tagRADARPARAMETER* param);
// The chip clock of the record's chip type in MHz.
double GetChipClockMHz(const tagRADARPARAMETER* param);

// The window's private messages the pane sends (wParam as given, lParam 0).
constexpr UINT WM_REGSET_PARAM_CHANGED = WM_USER + 257;  // posted; wParam 1: regenerate the registers first
constexpr UINT WM_REGSET_INTERFACE_CHANGED = WM_USER + 262;
constexpr UINT WM_REGSET_DSP_INTERFACE_CHANGED = WM_USER + 263;
