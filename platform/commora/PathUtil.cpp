/*
 * Rewrites paths as text, without looking at the file system. The narrow pair turns backslashes
 * into '/' first and then drops a drive, so that the later tests see one kind of separator. The
 * wide relative form leaves the comparison to std::filesystem, while joining and extension lookup
 * work on the characters as given. Results are built in locals and written to out at the end.
 */
#include "commora/PathUtil.h"

#include "commora/BaseString.h"

#include <cctype>
#include <filesystem>

namespace {

std::string WithSlash(std::string folder) {
  // An empty folder stays empty: a slash here would turn a relative name joined to it into an
  // absolute path.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// "C:/x" -> "x", "C:" -> ""; other paths unchanged.
bool StripDrive(std::string* path) {
  const std::string& p = *path;
  if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
    // Looking for '/' alone is enough, as both callers convert backslashes beforehand.
    size_t from = 2;
    while (from < p.size() && p[from] == '/') ++from;
    *path = p.substr(from);
    return true;
  }
  return false;
}

}  // namespace

std::string PathWithForwardSlashes(const char* path) {
  std::string out = path ? path : "";
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

int GetFileRelativePathA(const char* path, const char* folder, CBaseStringA* out) {
  if (!out) return 0;
  std::string p = PathWithForwardSlashes(path);
  std::string f = WithSlash(PathWithForwardSlashes(folder));
  if (StripDrive(&p)) {
    out->Set(p.c_str());
    return 1;
  }
  // The slash at the end of f keeps "/opt/vrxother/x" from matching the folder "/opt/vrx".
  if (!f.empty() && p.compare(0, f.size(), f) == 0) {
    p = p.substr(f.size());
  } else if (!f.empty() && p + "/" == f) {
    // The folder itself, written without its final slash.
    p.clear();
  }
  out->Set(p.c_str());
  return 1;
}

int GetFileAbsolutePathA(CBaseStringA* out, const char* text, const char* folder) {
  if (!out) return 0;
  std::string p = PathWithForwardSlashes(text);
  // This must come before the test for a leading '/': "C:/x" becomes "x" and is joined to folder.
  StripDrive(&p);
  if (!p.empty() && p.front() == '/') {
    out->Set(p.c_str());
    return 1;
  }
  std::string f = WithSlash(PathWithForwardSlashes(folder));
  out->Set((f + p).c_str());
  return 1;
}

const wchar_t* GetFileRelativePathW(CBaseStringW* out, const wchar_t* path, const wchar_t* folder) {
  if (!out || !path || !folder) return nullptr;
  std::filesystem::path p(PathWithForwardSlashes(WideToUtf8(path).c_str()));
  std::string folderText = PathWithForwardSlashes(WideToUtf8(folder).c_str());
  while (folderText.size() > 1 && folderText.back() == '/') folderText.pop_back();
  // The trimming stops at one character, so the root "/" remains an absolute path.
  std::filesystem::path f(folderText);
  if (!p.is_absolute() || !f.is_absolute()) return nullptr;
  // Purely lexical: "." and ".." are resolved in the text, symbolic links are not followed and
  // neither path has to exist.
  std::string relative = p.lexically_normal().lexically_relative(f.lexically_normal()).generic_string();
  while (relative.size() > 1 && relative.back() == '/') relative.pop_back();
  if (relative.empty()) return nullptr;
  out->Set(relative.c_str());
  return out->GetString();
}

namespace {

// Start of the extension of a name ending at end: just past the last dot
// after the last separator; end when there is none.
template <class Char>
const Char* ExtensionStart(const Char* path, const Char* end) {
  for (const Char* p = end; p != path; --p) {
    Char c = p[-1];
    if (c == '.') return p;
    // A dot in a folder name does not count: "/a/b.c/name" stops at the last '/' and has no
    // extension.
    if (c == '/' || c == '\\') break;
  }
  return end;
}

template <class Char, class String>
int ExtensionOf(const Char* path, String* out) {
  if (!path || !out) return 0;
  const Char* end = path + std::char_traits<Char>::length(path);
  const Char* ext = ExtensionStart(path, end);
  out->Set(ext, static_cast<int>(end - ext));
  return out->GetLength();
}

}  // namespace

int CombinePathNameW(CBaseStringW* out, const wchar_t* folder, const wchar_t* name) {
  if (!out) return 0;
  std::wstring joined = folder ? folder : L"";
  const wchar_t* rest = name ? name : L"";
  bool folderEnds = !joined.empty() && (joined.back() == L'/' || joined.back() == L'\\');
  bool nameStarts = *rest == L'/' || *rest == L'\\';
  // The name gives up its separator and the folder keeps its own, so "C:\data\" stays with
  // backslashes. An empty name adds no slash to the folder.
  if (folderEnds && nameStarts) ++rest;
  else if (!joined.empty() && !folderEnds && !nameStarts && *rest) joined += L'/';
  joined += rest;
  out->Set(joined.c_str());
  return 1;
}

int GetFileExtNameA(const char* path, CBaseStringA* out) { return ExtensionOf(path, out); }

int GetFileExtNameW(const wchar_t* path, CBaseStringW* out) { return ExtensionOf(path, out); }
