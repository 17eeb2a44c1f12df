// Files and paths of the base library. Paths are UTF-8; the wide forms
// convert at the boundary. Folders returned by this module end with '/'.
#pragma once

#include "commora/CommoraExport.h"

#include <string>

class CBaseStringA;
class CBaseStringW;

// The program folder: the folder of the running executable
// (/proc/<pid>/exe), unless SetProgramPathA set another. pid 0 or the
// caller's own id ask for this process. Returns 1, or 0 when unknown.
COMMORA_API int GetProgramPathA(int pid, CBaseStringA* out);
COMMORA_API int GetProgramPathW(int pid, CBaseStringW* out);
COMMORA_API std::string GetProgramFolder();
// Replaces the program folder for this process (null restores the
// executable's folder). For embedding programs and tests.
COMMORA_API void SetProgramPathA(const char* folder);

// Reads a whole file into a new buffer (NUL-terminated for convenience);
// returns its length, 0 when the file is missing, unreadable, empty or not
// a regular file (a named pipe is refused at once, never waited on)
// (then *out is null). The buffer goes back through ReleaseFileData.
COMMORA_API int ReadFileDataW(const wchar_t* path, unsigned char** out);
COMMORA_API int ReadFileDataA(const char* path, unsigned char** out);
COMMORA_API void ReleaseFileData(unsigned char* data);
// Why ReadFileDataA gave nothing for path, as a short text ("No such file
// or directory", "not a regular file", "the file is empty", ...).
COMMORA_API std::string GetReadFailureReasonA(const char* path);
// Writes length bytes as the whole file (append nonzero: at its end).
// On failure errno says why.
// Returns 1 when every byte was written, 0 otherwise.
COMMORA_API int WriteFileDataW(const wchar_t* path, const void* data, int length, int append);
COMMORA_API int WriteFileDataA(const char* path, const void* data, int length, int append);

COMMORA_API int IsFileExistW(const wchar_t* path);
COMMORA_API int IsFileExistA(const char* path);
COMMORA_API int IsDirExistW(const wchar_t* path);
COMMORA_API int IsDirExistA(const char* path);
// Creates a folder and every missing parent. Returns 1 when it exists after.
COMMORA_API int RecursiveCreateDirectoryA(const char* path);
COMMORA_API int RecursiveCreateDirectoryW(const wchar_t* path);
