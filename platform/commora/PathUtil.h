// Relative and absolute forms of paths against a folder.
//
// Paths are UTF-8 with '/' separators. A path written on Windows reads the
// same: backslashes count as separators, and a drive path ("C:\RadarData")
// has no meaning here, so it is taken as the same path relative to the
// folder ("RadarData"). Pure functions, callable from any thread.
#pragma once

#include "commora/CommoraExport.h"

#include <string>

class CBaseStringA;
class CBaseStringW;

// The text to store for path relative to folder: the part after folder
// when path lies inside it ("" for the folder itself), a drive path
// without its drive, any other absolute path unchanged, and a relative
// path unchanged. Separators become '/'. Returns 1 (0 for a null out).
COMMORA_API int GetFileRelativePathA(const char* path, const char* folder, CBaseStringA* out);
// The relative path from folder to path, both absolute (backslashes count
// as '/'): "a/b" inside it, "." for the folder itself, "../x" forms
// outside it (one file system root, so every absolute pair has one).
// Writes out and returns its text; null, with out unchanged, when either
// path is empty or not absolute, or out is null.
COMMORA_API const wchar_t* GetFileRelativePathW(CBaseStringW* out, const wchar_t* path, const wchar_t* folder);
// Resolves stored text against folder: an absolute path stays, a drive
// path and a relative text are joined to folder. Separators become '/'.
// Returns 1 (0 for a null out).
COMMORA_API int GetFileAbsolutePathA(CBaseStringA* out, const char* text, const char* folder);

// The extension of the file name at the end of path, without the dot
// ("a/b.tar.GZ" -> "GZ"); empty when the name has no dot. Both separators
// end a folder name. Returns the extension's length in characters, 0 for
// a null path or out (out is then left alone).
COMMORA_API int GetFileExtNameA(const char* path, CBaseStringA* out);
COMMORA_API int GetFileExtNameW(const wchar_t* path, CBaseStringW* out);

// folder and name joined by exactly one separator ("a/" + "b.ini" and
// "a" + "b.ini" both give "a/b.ini"); an empty folder gives name. A null
// text counts as empty. Returns 1 (0 for a null out).
COMMORA_API int CombinePathNameW(CBaseStringW* out, const wchar_t* folder, const wchar_t* name);

// Backslashes to '/'.
COMMORA_API std::string PathWithForwardSlashes(const char* path);
