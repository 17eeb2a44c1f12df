/*
 * Collects the regular files of one folder whose names pass an ending filter, as heap-allocated
 * wide paths in the caller's CPtrCtrl. Each name from readdir is widened for the filter, while the
 * stat test uses the narrow path. The list holds bare pointers, so FreeFileListW has to run before
 * the list is dropped.
 */
#include "commora/FolderUtil.h"

#include "commora/BaseString.h"
#include "commora/PtrCtrl.h"

#include <cstring>
#include <cwctype>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

std::vector<std::wstring> SplitFilter(const wchar_t* filter) {
  std::vector<std::wstring> parts;
  if (!filter) return parts;
  std::wstring current;
  for (const wchar_t* p = filter;; ++p) {
    if (*p == L';' || *p == L'\0') {
      // Empty pieces are dropped, so L".dat;;.gz;" gives two endings. An empty ending would match
      // every name.
      if (!current.empty()) parts.push_back(current);
      current.clear();
      if (*p == L'\0') break;
    } else {
      current.push_back(*p);
    }
  }
  return parts;
}

wchar_t LowerAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool EndsWithIgnoringCase(const std::wstring& name, const std::wstring& tail) {
  if (tail.size() > name.size()) return false;
  // For "b.GZ" and ".gz" start is 4 - 3 = 1, the index of the dot.
  size_t start = name.size() - tail.size();
  for (size_t i = 0; i < tail.size(); ++i)
    if (LowerAscii(name[start + i]) != LowerAscii(tail[i])) return false;
  return true;
}

bool MatchesFilter(const std::wstring& name, const std::vector<std::wstring>& extensions) {
  if (extensions.empty()) return true;
  for (const auto& extension : extensions)
    if (EndsWithIgnoringCase(name, extension)) return true;
  return false;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

wchar_t* NewWideCopy(const std::wstring& text) {
  auto* copy = new wchar_t[text.size() + 1];
  std::wmemcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

int GetLocalFolderFileListW(const wchar_t* folder, const wchar_t* filter, CPtrCtrl* list) {
  if (!folder || !*folder || !list) return -1;
  std::string base = WideToUtf8(folder);
  DIR* dir = opendir(base.c_str());
  if (!dir) return -1;
  // opendir fails on an empty path, so base has a last character here.
  if (base.back() != '/') base += '/';
  const std::vector<std::wstring> extensions = SplitFilter(filter);
  int added = 0;
  while (struct dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    std::string path = base + entry->d_name;
    std::wstring name = Utf8ToWide(entry->d_name);
    // The name test comes first and saves a stat call for names that do not match.
    if (!MatchesFilter(name, extensions) || !IsRegularFile(path)) continue;
    list->AddData(NewWideCopy(Utf8ToWide(path.c_str())));
    ++added;
  }
  closedir(dir);
  return added;
}

void FreeFileListW(CPtrCtrl* list) {
  if (!list) return;
  // Each entry is freed as a new[] wchar_t array, so the list must hold nothing else.
  for (int i = 0; i < list->GetCount(); ++i) delete[] static_cast<wchar_t*>(list->GetAt(i));
  list->DeleteAll();
}
