// The few Windows names the dialogs' interfaces keep, on top of Qt.
//
// A window is a QWidget ("CWnd*" is "QWidget*"); a message is a Qt event
// (MSG below). Constants keep their Windows values, so code and settings
// that store them (message box flags, show commands, dialog results) mean
// the same here.
#pragma once

#include "commora/RectUtil.h"

#include <cstdint>

class QEvent;
class QWidget;

using UINT = unsigned int;
using DWORD = uint32_t;
using BOOL = int;
// A colour as 0x00BBGGRR (red in the low byte).
using COLORREF = DWORD;

// One input event offered to the pre-translation chain: the widget it is
// meant for (the focus widget for keys, the widget under the pointer for
// the mouse) and the event itself. Both belong to the caller.
struct MSG {
  QWidget* hwnd;
  QEvent* event;
};

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

constexpr UINT WM_USER = 0x0400;

// Dialog results and standard command ids.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// Message box buttons (low four bits), icons and options.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_TOPMOST = 0x40000;

// Integer arithmetic of dialog units: a * b / c rounded half away from
// zero, -1 when c is 0 (as the system's MulDiv).
int MulDiv(int a, int b, int c);
