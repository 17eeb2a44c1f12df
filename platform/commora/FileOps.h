// File-system operations of the base library beyond FileUtil.h: removing
// a whole folder tree, date-stamped names and readable byte counts.
// Paths are UTF-8; the wide forms convert at the boundary. Every function
// may be called from any thread.
#pragma once

#include "commora/CommoraExport.h"

#include "commora/BaseString.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Removes a file, or a folder with everything inside it. Symbolic links
// are removed, never followed. Returns 1 when nothing is left at path
// (also when nothing was there), 0 when something could not be removed
// (logged at level 3) or path is null or empty.
COMMORA_API int RemoveFileA(const char* path);
COMMORA_API int RemoveFileW(const wchar_t* path);

// prefix + local date and time "YYYYMMDD_hhmmss" + suffix (null prefix or
// suffix: none). unixTime < 0 takes the current time. Returns 1.
COMMORA_API int GetFileNameByDateW(CBaseStringW* out, const wchar_t* prefix, const wchar_t* suffix, int64_t unixTime = -1);

// A name in folder that nothing holds yet (no file, no folder): base + ext
// when firstN is 0 or below and that name is free; otherwise base + "_<n>"
// + ext for the first n from max(firstN, 1) that is free.
COMMORA_API std::wstring FreeName(const std::wstring& folder, const std::wstring& base, const std::wstring& ext,
                                  int firstN);

// Writes all length bytes to file, repeating short writes, unless the
// stream reports an error. true when every byte went.
COMMORA_API bool WriteAll(FILE* file, const void* data, size_t length);

// A byte count as short text: below 1024 the whole number ("512"), then
// two decimals with the unit letter of 1024 steps ("1.50K", "2.00M",
// "3.25G", "1.00T"). Negative counts are shown as 0.
COMMORA_API CBaseStringA FormatFileSizeA(double bytes);
