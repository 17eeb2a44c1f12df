/*
 * Finds the program folder, reads and writes whole files, and tests or creates folders through
 * POSIX calls. The wide forms that take a path convert it to UTF-8 and hand it to the narrow form,
 * so the rules live in one place. For the own process GetProgramPathA goes through
 * GetProgramFolder, where a folder set by SetProgramPathA wins over the executable's link. That
 * override is the only shared state and is guarded by a mutex. Buffers from ReadFileDataA are
 * malloc memory, which ReleaseFileData frees.
 */
#include "commora/FileUtil.h"

#include "commora/BaseString.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::mutex g_programPathLock;  // guards g_programPathOverride
std::string g_programPathOverride;

// An empty folder would become "/", so SetProgramPathA tests for empty text before it calls this.
std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}
}  // namespace

std::string GetProgramFolder() {
  {
    std::lock_guard<std::mutex> guard(g_programPathLock);
    if (!g_programPathOverride.empty()) return g_programPathOverride;
  }
  char buffer[PATH_MAX + 1];
  // readlink writes no terminating NUL, so the string below is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
  if (n <= 0) return std::string();
  std::string path(buffer, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  // The slash stays in: in "/opt/app/run" the last one is at index 8, and substr(0, 9) gives
  // "/opt/app/".
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

void SetProgramPathA(const char* folder) {
  std::lock_guard<std::mutex> guard(g_programPathLock);
  // Null and "" both clear the override, because GetProgramFolder takes an empty one as not set.
  g_programPathOverride = (folder && *folder) ? WithSlash(folder) : std::string();
}

int GetProgramPathA(int pid, CBaseStringA* out) {
  if (!out) return 0;
  std::string folder;
  if (pid == 0 || pid == static_cast<int>(getpid())) {
    folder = GetProgramFolder();
  } else {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%d/exe", pid);
    char buffer[PATH_MAX + 1];
    ssize_t n = readlink(link, buffer, PATH_MAX);
    // When the link cannot be read (no such process, no permission) folder stays empty; the call
    // then answers 0 and leaves out untouched.
    if (n > 0) {
      std::string path(buffer, static_cast<size_t>(n));
      folder = path.substr(0, path.rfind('/') + 1);
    }
  }
  if (folder.empty()) return 0;
  out->Set(folder.c_str());
  return 1;
}

int GetProgramPathW(int pid, CBaseStringW* out) {
  if (!out) return 0;
  CBaseStringA narrow;
  if (!GetProgramPathA(pid, &narrow)) return 0;
  out->Set(narrow.GetString());
  return 1;
}

int ReadFileDataA(const char* path, unsigned char** out) {
  if (!out) return 0;
  *out = nullptr;
  if (!path || !*path) return 0;
  // Non-blocking: a named pipe in a file's place would hold open() forever.
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  struct stat st {};
  // The length is returned as an int, hence the upper limit. Files that report size 0, as many
  // under /proc do, count as empty.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size >= INT_MAX) {
    close(fd);
    return 0;
  }
  size_t size = static_cast<size_t>(st.st_size);
  // The extra byte holds the NUL written at data[done]; it is not part of the returned length.
  auto* data = static_cast<unsigned char*>(std::malloc(size + 1));
  if (!data) {
    close(fd);
    return 0;
  }
  size_t done = 0;
  while (done < size) {
    ssize_t n = read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A file that shrank after fstat ends the loop early, which is why done and not size is the
    // length returned.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  if (done == 0) {
    std::free(data);
    return 0;
  }
  data[done] = 0;
  *out = data;
  return static_cast<int>(done);
}

std::string GetReadFailureReasonA(const char* path) {
  struct stat st {};
  // The path is examined afresh here, so the answer describes the file as it is now, not as it was
  // when the read failed.
  if (!path || !*path) return std::strerror(ENOENT);
  if (stat(path, &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (st.st_size == 0) return "the file is empty";
  if (access(path, R_OK) != 0) return std::strerror(errno);
  return "nothing could be read";
}

int ReadFileDataW(const wchar_t* path, unsigned char** out) {
  return ReadFileDataA(WideToUtf8(path).c_str(), out);
}

void ReleaseFileData(unsigned char* data) { std::free(data); }

int WriteFileDataA(const char* path, const void* data, int length, int append) {
  // Null data is accepted with length 0: that creates an empty file, or truncates an existing one
  // unless append is set.
  if (!path || !*path || length < 0 || (length > 0 && !data)) return 0;
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  int fd = open(path, flags, 0644);
  if (fd < 0) return 0;
  const auto* p = static_cast<const unsigned char*>(data);
  size_t left = static_cast<size_t>(length);
  bool ok = true;
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so one is supplied for the caller.
      if (n == 0) errno = ENOSPC;
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // The caller may ask errno why; the close keeps the write's reason.
  const int error = errno;
  // Some file systems report a late write error only at close, so a failing close also makes the
  // result 0.
  if (close(fd) != 0) ok = false;
  else errno = error;
  return ok ? 1 : 0;
}

int WriteFileDataW(const wchar_t* path, const void* data, int length, int append) {
  return WriteFileDataA(WideToUtf8(path).c_str(), data, length, append);
}

int IsFileExistA(const char* path) {
  struct stat st {};
  return path && stat(path, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}
int IsFileExistW(const wchar_t* path) { return path ? IsFileExistA(WideToUtf8(path).c_str()) : 0; }

int IsDirExistA(const char* path) {
  struct stat st {};
  return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}
int IsDirExistW(const wchar_t* path) { return path ? IsDirExistA(WideToUtf8(path).c_str()) : 0; }

int RecursiveCreateDirectoryA(const char* path) {
  if (!path || !*path) return 0;
  std::string p(path);
  for (size_t i = 1; i <= p.size(); ++i) {
    // Makes one folder per step: "a/b/c" gives "a", "a/b", "a/b/c". Starting at 1 keeps a leading
    // '/' from becoming an empty part.
    if (i == p.size() || p[i] == '/') {
      std::string part = p.substr(0, i);
      // EEXIST also comes back for a plain file in the way; the next mkdir or the final
      // IsDirExistA then fails.
      if (!part.empty() && mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return 0;
    }
  }
  return IsDirExistA(path);
}
int RecursiveCreateDirectoryW(const wchar_t* path) {
  return path ? RecursiveCreateDirectoryA(WideToUtf8(path).c_str()) : 0;
}
