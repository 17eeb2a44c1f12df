// One instance of a program per user: a named lock held for the life of
// the process.
//
// A name ("Global\{GUID}") becomes a lock file in the runtime folder:
// $XDG_RUNTIME_DIR, private to the user, or else the temporary folder
// ($TMPDIR, else /tmp), where the file name carries the user id. The file
// is opened without following links, readable by its owner only, and
// locked with flock; the kernel drops the lock when the process ends, also
// when it crashes, so a stale file never blocks a start.
//
// Threads: any thread.
#pragma once

#include "commora/CommoraExport.h"

#include <string>

// 1 when this process holds the lock of name now (also when it already
// did), 0 when another process holds it. A lock that cannot be made at all
// (no writable folder) does not stop a start: 1, logged at level 3.
COMMORA_API int CheckSingleInstanceW(const wchar_t* name);
// Gives the lock of name up (tests, and programs that hand over).
COMMORA_API void ReleaseSingleInstanceW(const wchar_t* name);
// The folder the lock files live in, ending with '/'.
COMMORA_API std::string GetRuntimeFolderA();
// The path of a runtime file for name ("vrx-" + the name with every
// character but letters, digits, '-', '_', '{', '}' and '.' made '_', the
// user id in the temporary folder, + suffix). Programs put their own
// sockets beside the lock with it.
COMMORA_API std::string GetRuntimeFilePathA(const wchar_t* name, const char* suffix);
