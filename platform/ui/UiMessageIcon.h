// The standard icons and sounds of message boxes, by their MB_ICON* codes.
//
// Each module that links the UI layer has its own beep hook. GUI thread
// only.
#pragma once

#include "ui/UiWinTypes.h"

#include <QIcon>

// The system's icon of MB_ICONERROR (16), MB_ICONWARNING (48) or
// MB_ICONINFORMATION (64); a null icon for any other code.
QIcon UiMessageIcon(UINT icon);

// Sounds the message beep of a MB_ICON* code (any value) through the
// module's beep hook, by default the desktop's bell.
void UiMessageBeep(UINT icon);
// Replaces the beep hook (null: the bell again); returns the previous one.
// Tests install their own to see the beeps.
using UiBeepHook = void (*)(UINT icon, void* context);
UiBeepHook UiSetBeepHook(UiBeepHook hook, void* context);
