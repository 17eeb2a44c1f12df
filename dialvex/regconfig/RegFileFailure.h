// Why a file of the register configuration window did not load or could
// not be written, as a text for the user: the system's reason where there
// is one, the window's own text otherwise. Paths resolve as the parameter
// file functions resolve them (relative to the program folder).
//
// GUI thread, like the window.
#pragma once

#include "ui/UiWinTypes.h"

#include <QString>

#include <string>

constexpr UINT IDS_REGSET_FILE_EMPTY = 60069;       // "The file is empty."
constexpr UINT IDS_REGSET_NO_VERSION = 60070;       // "It has no [VERSION] block: ..."
constexpr UINT IDS_REGSET_NOT_REGULAR = 60071;      // "It is not a regular file."
constexpr UINT IDS_REGSET_NOTHING_READ = 60072;     // "Nothing could be read from it."
constexpr UINT IDS_REGSET_NOT_WRITTEN = 60073;      // "It could not be written completely."

// The absolute path the parameter file functions use for path.
std::string RegResolvedPath(const std::wstring& path);
// True when something (a file, a folder) stands at path: a load that
// failed there met a file the user has, not a new name.
bool RegPathExists(const std::wstring& path);
// Why the parameter file at path gave no record.
QString RegLoadFailureReason(const std::wstring& path);
// Why writing path failed; error is errno of the failed write (0 when not
// known), taken when the path itself shows nothing wrong.
QString RegWriteFailureReason(const std::wstring& path, int error);
