/*
 * Opens, configures, reads and writes serial ports through termios. A port number or name first
 * becomes a device path, built from a process-wide pattern that has its own mutex; both OpenSerial
 * overloads and ReOpen then meet in OpenPath, which finishes the setup before it stores the
 * descriptor in m_fd. Read and Write use that non-blocking descriptor and do their waiting in
 * poll, so timeouts are kept here and not by the driver.
 */
#include "commora/SerialUtil.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr const char* kDefaultPattern = "/dev/ttyUSB%d";

std::mutex g_patternLock;
std::string g_pattern;  // guarded by g_patternLock; empty: environment or default

bool IsValidPattern(const char* pattern) {
  if (!pattern) return false;
  const char* first = strstr(pattern, "%d");
  if (!first) return false;
  // Any '%' other than the one strstr found rejects the pattern. In "/dev/tty%%d" the match is the
  // second '%', so the loop stops at the first one and answers false.
  for (const char* p = pattern; *p; ++p) {
    if (*p == '%' && p != first) return false;
  }
  return true;
}

struct BaudConstant {
  int baud;
  speed_t constant;
};

const BaudConstant kBaudConstants[] = {
    {50, B50},         {75, B75},         {110, B110},         {134, B134},         {150, B150},
    {200, B200},       {300, B300},       {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

bool FindBaudConstant(int baud, speed_t* out) {
  for (const auto& entry : kBaudConstants) {
    if (entry.baud == baud) {
      *out = entry.constant;
      return true;
    }
  }
  return false;
}

tcflag_t ByteSizeFlag(int byteSize) {
  switch (byteSize) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

int MsLeft(uint32_t start, uint32_t timeoutMs) {
  // Unsigned subtraction stays right when the clock wraps: start 0xFFFFFFF0 and now 0x10 give 32
  // ms elapsed, so a timeout of 100 leaves 68.
  uint32_t elapsed = MS_GetTime() - start;
  return elapsed >= timeoutMs ? 0 : static_cast<int>(timeoutMs - elapsed);
}

}  // namespace

CSerialUtil::~CSerialUtil() { CloseSerial(); }

int CSerialUtil::SetPortPathPattern(const char* pattern) {
  std::lock_guard<std::mutex> guard(g_patternLock);
  if (!pattern) {
    g_pattern.clear();
    return 1;
  }
  if (!IsValidPattern(pattern)) return 0;
  g_pattern = pattern;
  return 1;
}

std::string CSerialUtil::GetPortPathPattern() {
  {
    // The lock covers only the copy of g_pattern; the environment is read after it is released.
    std::lock_guard<std::mutex> guard(g_patternLock);
    if (!g_pattern.empty()) return g_pattern;
  }
  const char* env = getenv("VRX_SERIAL_PORT_PATTERN");
  if (env && IsValidPattern(env)) return env;
  return kDefaultPattern;
}

std::string CSerialUtil::PortPathFromNumber(int portNumber) {
  if (portNumber < 0) return std::string();
  std::string pattern = GetPortPathPattern();
  // The "%d" is certain to be found, as the pattern is either checked by IsValidPattern or the
  // default. For "/dev/ttyUSB%d" and port 3, at is 11 and the result is "/dev/ttyUSB3".
  size_t at = pattern.find("%d");
  return pattern.substr(0, at) + std::to_string(portNumber) + pattern.substr(at + 2);
}

std::string CSerialUtil::PortPathFromName(const char* portName) {
  if (!portName || !*portName) return std::string();
  if (strchr(portName, '/')) return portName;
  if (strncasecmp(portName, "COM", 3) == 0 && portName[3]) {
    char* end = nullptr;
    long number = strtol(portName + 3, &end, 10);
    // The whole rest must be a number from 0 to 99999. "com3" goes through the pattern, while
    // "COM3x" stops strtol at the 'x' and falls through to "/dev/COM3x".
    if (end && *end == 0 && number >= 0 && number < 100000) return PortPathFromNumber(static_cast<int>(number));
  }
  return std::string("/dev/") + portName;
}

int CSerialUtil::OpenSerial(int portNumber, int baud, int byteSize, int parity, int stopBits) {
  return OpenPath(PortPathFromNumber(portNumber), baud, byteSize, parity, stopBits);
}

int CSerialUtil::OpenSerial(const char* portName, int baud, int byteSize, int parity, int stopBits) {
  return OpenPath(PortPathFromName(portName), baud, byteSize, parity, stopBits);
}

int CSerialUtil::ReOpen() {
  if (m_path.empty()) return 0;
  std::string path = m_path;
  return OpenPath(path, m_baud, m_byteSize, m_parity, m_stopBits);
}

int CSerialUtil::OpenPath(const std::string& path, int baud, int byteSize, int parity, int stopBits) {
  CloseSerial();
  // The settings are stored before they are checked, so ReOpen repeats the last attempt even when
  // that attempt failed.
  m_path = path;
  m_baud = baud;
  m_byteSize = byteSize;
  m_parity = parity;
  m_stopBits = stopBits;
  m_lastError = 0;
  if (path.empty() || baud <= 0 || byteSize < 5 || byteSize > 8 || parity < 0 || parity > 4 || stopBits < 0 ||
      stopBits > 2) {
    m_lastError = EINVAL;
    DbgOutputA(3, "CSerialUtil::OpenSerial(%s): invalid settings baud=%d bytesize=%d parity=%d stopbits=%d\r\n",
               path.c_str(), baud, byteSize, parity, stopBits);
    return 0;
  }
  // O_NONBLOCK keeps open from waiting for a carrier and stays set, so a later read or write
  // answers EAGAIN instead of blocking. O_NOCTTY keeps the port from becoming the controlling
  // terminal of the process.
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    m_lastError = errno;
    DbgOutputA(3, "CSerialUtil::OpenSerial(%s) failed: %s\r\n", path.c_str(), strerror(m_lastError));
    return 0;
  }
  struct termios tio;
  if (!isatty(fd) || tcgetattr(fd, &tio) != 0) {
    m_lastError = errno ? errno : ENOTTY;
    DbgOutputA(3, "CSerialUtil::OpenSerial(%s): not a serial port\r\n", path.c_str());
    close(fd);
    return 0;
  }
  // Nobody else may open the port while we hold it.
  ioctl(fd, TIOCEXCL);

  cfmakeraw(&tio);
  // The fields set below are cleared first, because tio still holds what tcgetattr found and old
  // parity or stop bits would mix with the new ones.
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  tio.c_cflag |= ByteSizeFlag(byteSize) | CLOCAL | CREAD;
  switch (parity) {
    case PARITY_ODD: tio.c_cflag |= PARENB | PARODD; break;
    case PARITY_EVEN: tio.c_cflag |= PARENB; break;
    // With CMSPAR the parity bit is constant, and PARODD selects mark over space.
    case PARITY_MARK: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case PARITY_SPACE: tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (stopBits != STOPBITS_ONE) tio.c_cflag |= CSTOPB;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  speed_t constant;
  bool standard = FindBaudConstant(baud, &constant);
  // A rate outside the table, such as 256000, gets B38400 for the moment so that tcsetattr has a
  // valid speed; SerialSetCustomBaudrate then replaces it. It must run second, or tcsetattr would
  // overwrite the custom rate.
  cfsetispeed(&tio, standard ? constant : B38400);
  cfsetospeed(&tio, standard ? constant : B38400);
  if (tcsetattr(fd, TCSANOW, &tio) != 0 || (!standard && !SerialSetCustomBaudrate(fd, baud))) {
    m_lastError = errno;
    DbgOutputA(3, "CSerialUtil::OpenSerial(%s): cannot set baudrate %d: %s\r\n", path.c_str(), baud,
               strerror(m_lastError));
    close(fd);
    return 0;
  }
  // Bytes queued before the new settings took effect are dropped, so the first Read starts with
  // fresh data.
  tcflush(fd, TCIOFLUSH);
  m_fd = fd;
  return 1;
}

void CSerialUtil::CloseSerial() {
  if (m_fd < 0) return;
  ioctl(m_fd, TIOCNXCL);
  close(m_fd);
  m_fd = -1;
}

int CSerialUtil::Read(void* buffer, int size, uint32_t timeoutMs, int wakeFd) {
  if (m_fd < 0) return -1;
  if (!buffer || size <= 0) return 0;
  struct pollfd fds[2];
  fds[0] = {m_fd, POLLIN, 0};
  fds[1] = {wakeFd, POLLIN, 0};
  int count = wakeFd >= 0 ? 2 : 1;
  // poll takes a signed int and a negative value would wait forever, so larger timeouts are capped
  // at 0x7FFFFFFF.
  int rc = poll(fds, count, static_cast<int>(timeoutMs > 0x7FFFFFFF ? 0x7FFFFFFF : timeoutMs));
  if (rc < 0) return errno == EINTR ? 0 : -1;
  if (rc == 0) return 0;
  // The port is looked at before wakeFd, so data that is ready is delivered even when a wake-up
  // came too. The wake descriptor is not drained here; that is left to its owner.
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
    ssize_t n = read(m_fd, buffer, static_cast<size_t>(size));
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    // poll reported the port ready, so a read of 0 bytes counts as its end and is recorded as EIO.
    m_lastError = n < 0 ? errno : EIO;
    return -1;  // the port has gone
  }
  return 0;  // woken
}

int CSerialUtil::Write(const void* data, int size, uint32_t timeoutMs) {
  if (m_fd < 0 || !data || size <= 0) return 0;
  const auto* bytes = static_cast<const unsigned char*>(data);
  uint32_t start = MS_GetTime();
  int written = 0;
  while (written < size) {
    // 300000 bytes go out as 131072, 131072 and 37856 when the port takes each chunk whole; a
    // shorter write just moves the start of the next chunk.
    int chunk = size - written < kMaxWriteChunk ? size - written : kMaxWriteChunk;
    ssize_t n = write(m_fd, bytes + written, static_cast<size_t>(chunk));
    if (n > 0) {
      written += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      m_lastError = errno;
      break;
    }
    // The clock is read only when a write made no progress, so a timeout of 0 still sends what the
    // port accepts at once.
    int left = MsLeft(start, timeoutMs);
    if (left == 0) break;
    struct pollfd fd = {m_fd, POLLOUT, 0};
    int rc = poll(&fd, 1, left);
    if (rc < 0 && errno != EINTR) break;
    if (fd.revents & (POLLERR | POLLHUP | POLLNVAL)) break;
  }
  return written;
}

void CSerialUtil::Purge() {
  if (m_fd >= 0) tcflush(m_fd, TCIOFLUSH);
}
