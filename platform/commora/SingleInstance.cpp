/*
 * Gives each user one running instance per name by holding an flock on a file in a runtime folder.
 * The name is turned into a path, the path is opened and locked, and the descriptor stays in
 * g_locks, because closing it is what gives the lock up.
 */
#include "commora/SingleInstance.h"

#include "commora/BaseString.h"
#include "commora/DbgOutput.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex g_locksLock;        // guards g_locks
std::map<std::string, int> g_locks;  // lock path -> open, locked descriptor

bool IsPrivateFolder(const char* path) {
  struct stat st {};
  return path && *path == '/' && stat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
         access(path, W_OK) == 0;
}

}  // namespace

std::string GetRuntimeFolderA() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder;
  if (IsPrivateFolder(runtime)) {
    folder = runtime;
  } else {
    const char* temp = std::getenv("TMPDIR");
    folder = (temp && *temp == '/') ? temp : "/tmp";
  }
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::string GetRuntimeFilePathA(const wchar_t* name, const char* suffix) {
  std::string safe = WideToUtf8(name ? name : L"");
  for (char& c : safe) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("-_{}.", c);
    if (!keep) c = '_';
  }
  std::string folder = GetRuntimeFolderA();
  std::string user;
  // Outside a private runtime folder other users may share the directory, so the user id keeps
  // their files apart: user 1000 and name "a/b" give "vrx-1000-a_b".
  if (!IsPrivateFolder(std::getenv("XDG_RUNTIME_DIR"))) user = std::to_string(getuid()) + "-";
  return folder + "vrx-" + user + safe + (suffix ? suffix : "");
}

int CheckSingleInstanceW(const wchar_t* name) {
  if (!name || !*name) return 1;
  std::string path = GetRuntimeFilePathA(name, ".lock");
  std::lock_guard<std::mutex> guard(g_locksLock);
  // A second open of the same file would conflict with this process's own flock and look like
  // another instance, so a held path is answered from the map.
  if (g_locks.count(path)) return 1;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    DbgOutputA(3, "CheckSingleInstanceW: cannot open %s: %s\r\n", path.c_str(), strerror(errno));
    return 1;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is saved because close may change it.
    int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) return 0;
    DbgOutputA(3, "CheckSingleInstanceW: cannot lock %s: %s\r\n", path.c_str(), strerror(error));
    return 1;
  }
  g_locks[path] = fd;
  return 1;
}

void ReleaseSingleInstanceW(const wchar_t* name) {
  if (!name) return;
  std::string path = GetRuntimeFilePathA(name, ".lock");
  std::lock_guard<std::mutex> guard(g_locksLock);
  auto it = g_locks.find(path);
  if (it == g_locks.end()) return;
  // Closing drops the flock; the file itself stays and is locked again next time.
  close(it->second);
  g_locks.erase(it);
}
