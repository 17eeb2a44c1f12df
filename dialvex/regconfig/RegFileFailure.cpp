/*
 * Finds the reason for a failed load or write by probing the path again, from the most basic cause
 * to the least: existence, kind of file, permission, then the content or the writer's errno. The
 * first probe that finds something decides the text. The probes run after the failure, so they
 * describe the file as it is now, which may differ from what the loader or writer met.
 */
#include "dialvex/regconfig/RegFileFailure.h"

#include "commora/BaseString.h"
#include "commora/FileUtil.h"
#include "commora/PathUtil.h"
#include "ui/UiStrings.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

std::string RegResolvedPath(const std::wstring& path) {
  CBaseStringA absolute;
  GetFileAbsolutePathA(&absolute, WideToUtf8(path.c_str()).c_str(), GetProgramFolder().c_str());
  return absolute.GetString();
}

bool RegPathExists(const std::wstring& path) {
  struct stat st {};
  return !path.empty() && stat(RegResolvedPath(path).c_str(), &st) == 0;
}

QString RegLoadFailureReason(const std::wstring& path) {
  if (path.empty()) return SystemText(ENOENT);
  const std::string file = RegResolvedPath(path);
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) return SystemText(errno);
  if (S_ISDIR(st.st_mode)) return SystemText(EISDIR);
  // Pipes and devices must be turned away before the read below, because opening a pipe without a
  // writer can block.
  if (!S_ISREG(st.st_mode)) return UiLoadString(IDS_REGSET_NOT_REGULAR);
  if (access(file.c_str(), R_OK) != 0) return SystemText(errno);
  if (st.st_size == 0) return UiLoadString(IDS_REGSET_FILE_EMPTY);
  // Starts as null so that the release below gets a defined value even when the read stores
  // nothing.
  unsigned char* data = nullptr;
  const int length = ReadFileDataA(file.c_str(), &data);
  ReleaseFileData(data);
  // Bytes came, so the loader found no version block in them.
  return UiLoadString(length > 0 ? IDS_REGSET_NO_VERSION : IDS_REGSET_NOTHING_READ);
}

QString RegWriteFailureReason(const std::wstring& path, int error) {
  if (path.empty()) return SystemText(ENOENT);
  const std::string file = RegResolvedPath(path);
  struct stat st {};
  if (stat(file.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return SystemText(EISDIR);
    if (access(file.c_str(), W_OK) != 0) return SystemText(errno);
  } else if (errno != ENOENT) {
    // Only ENOENT can mean a new file. Other errors, such as EACCES on a folder along the path,
    // are already the reason.
    return SystemText(errno);
  } else {
    // A new file: its folder must be there and take it.
    const std::string folder = QFileInfo(QString::fromStdString(file)).absolutePath().toStdString();
    if (stat(folder.c_str(), &st) != 0) return SystemText(errno);
    if (!S_ISDIR(st.st_mode)) return SystemText(ENOTDIR);
    // Creating an entry takes both write and search permission on the folder.
    if (access(folder.c_str(), W_OK | X_OK) != 0) return SystemText(errno);
  }
  return error ? SystemText(error) : UiLoadString(IDS_REGSET_NOT_WRITTEN);
}
