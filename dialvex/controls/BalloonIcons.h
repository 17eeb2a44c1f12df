// Icon kinds of a balloon message (BalloonWnd.h), for code that names
// them without the window.
#pragma once

// Icon kinds of a message.
constexpr int TTI_NONE = 0;
constexpr int TTI_INFO = 1;
constexpr int TTI_WARNING = 2;
constexpr int TTI_ERROR = 3;
constexpr int TTI_INFO_LARGE = 4;     // drawn as TTI_INFO
constexpr int TTI_WARNING_LARGE = 5;  // drawn as TTI_WARNING
constexpr int TTI_ERROR_LARGE = 6;    // drawn as TTI_ERROR
