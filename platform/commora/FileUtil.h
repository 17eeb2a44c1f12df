// Files and paths of the base library. Paths are UTF-8; the wide forms
// convert at the boundary. Folders returned by this module end with '/'.
#pragma once

#include <string>

class CBaseStringA;
class CBaseStringW;

// The program folder: the folder of the running executable
// (/proc/<pid>/exe), unless SetProgramPathA set another. pid 0 or the
// caller's own id ask for this process. Returns 1, or 0 when unknown.
int GetProgramPathA(int pid, CBaseStringA* out);
int GetProgramPathW(int pid, CBaseStringW* out);
std::string GetProgramFolder();
// Replaces the program folder for this process (null restores the
// executable's folder). For embedding programs and tests.
void SetProgramPathA(const char* folder);

// Reads a whole file into a new buffer (NUL-terminated for convenience);
// returns its length, 0 when the file is missing, unreadable or empty
// (then *out is null). The buffer goes back through ReleaseFileData.
int ReadFileDataW(const wchar_t* path, unsigned char** out);
int ReadFileDataA(const char* path, unsigned char** out);
void ReleaseFileData(unsigned char* data);
// Writes length bytes as the whole file (append nonzero: at its end).
// Returns 1 when every byte was written, 0 otherwise.
int WriteFileDataW(const wchar_t* path, const void* data, int length, int append);
int WriteFileDataA(const char* path, const void* data, int length, int append);

int IsFileExistW(const wchar_t* path);
int IsFileExistA(const char* path);
int IsDirExistW(const wchar_t* path);
int IsDirExistA(const char* path);
// Creates a folder and every missing parent. Returns 1 when it exists after.
int RecursiveCreateDirectoryA(const char* path);
int RecursiveCreateDirectoryW(const wchar_t* path);
