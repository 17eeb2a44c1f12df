/*
 * Removes paths, builds file names and formats sizes, keeping no state between calls. The wide
 * removal converts to UTF-8 and goes through the narrow one, which trims the path before the
 * recursive walk starts. Failures come back as return values.
 */
#include "commora/FileOps.h"

#include "commora/DbgOutput.h"
#include "commora/FileUtil.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Removes path and, for a real folder, its content first. Returns false
// when anything stayed.
bool RemoveTree(const std::string& path) {
  // lstat describes a link itself, so a link to a folder takes the unlink branch and its target
  // stays untouched.
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) {
    if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    DbgOutputA(3, "RemoveFile: cannot remove %s: %s\r\n", path.c_str(), strerror(errno));
    return false;
  }
  bool ok = true;
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, "..")) continue;
      // The recursive call stands left of && so that later entries are still removed after one has
      // failed.
      ok = RemoveTree(path + "/" + entry->d_name) && ok;
    }
    closedir(dir);
  } else {
    ok = false;
  }
  if (rmdir(path.c_str()) != 0 && errno != ENOENT) {
    DbgOutputA(3, "RemoveFile: cannot remove folder %s: %s\r\n", path.c_str(), strerror(errno));
    return false;
  }
  return ok;
}

}  // namespace

int RemoveFileA(const char* path) {
  if (!path || !*path) return 0;
  // With a trailing slash lstat would resolve a link to its folder, so slashes go first; "/" alone
  // is kept.
  std::string p(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return RemoveTree(p) ? 1 : 0;
}

int RemoveFileW(const wchar_t* path) {
  if (!path) return 0;
  return RemoveFileA(WideToUtf8(path).c_str());
}

int GetFileNameByDateW(CBaseStringW* out, const wchar_t* prefix, const wchar_t* suffix, int64_t unixTime) {
  if (!out) return 0;
  // Zero is a real time, the epoch; negative values mean now.
  time_t t = unixTime < 0 ? time(nullptr) : static_cast<time_t>(unixTime);
  struct tm local {};
  localtime_r(&t, &local);
  out->Format(L"%ls%04d%02d%02d_%02d%02d%02d%ls", prefix ? prefix : L"", local.tm_year + 1900, local.tm_mon + 1,
              local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, suffix ? suffix : L"");
  return 1;
}

std::wstring FreeName(const std::wstring& folder, const std::wstring& base, const std::wstring& ext, int firstN) {
  const std::wstring head = folder.empty() || folder.back() == L'/' ? folder : folder + L"/";
  for (int n = firstN;; ++n) {
    std::wstring name = n <= 0 ? base + ext : base + L"_" + std::to_wstring(n) + ext;
    std::wstring path = head + name;
    if (!IsFileExistW(path.c_str()) && !IsDirExistW(path.c_str())) return name;
    // From -4 the plain name is tried first, then n becomes 0 and the loop's increment makes the
    // next suffix 1.
    if (n < 0) n = 0;
  }
}

bool WriteAll(FILE* file, const void* data, size_t length) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  while (length > 0) {
    size_t n = fwrite(p, 1, length, file);
    // ferror also sees an error left by an earlier call, so such a stream fails even if bytes were
    // taken.
    if (n == 0 || ferror(file)) return false;
    p += n;
    length -= n;
  }
  return true;
}

CBaseStringA FormatFileSizeA(double bytes) {
  static const char kUnits[] = "KMGT";
  CBaseStringA text;
  // The negated test also turns NaN into 0, before the cast to int.
  if (!(bytes > 0)) bytes = 0;
  if (bytes < 1024.0) {
    text.Format("%d", static_cast<int>(bytes));
    return text;
  }
  double value = bytes / 1024.0;
  int unit = 0;
  // sizeof counts the terminating null, hence the - 1; unit stops at 3, the T.
  while (value >= 1024.0 && unit + 1 < static_cast<int>(sizeof kUnits) - 1) {
    value /= 1024.0;
    ++unit;
  }
  text.Format("%.2f%c", value, kUnits[unit]);
  return text;
}
