// Serial ports (termios) of the base library.
//
// Port names. A port is opened by number or by name; both end in one device
// path:
//   - number n: the port path pattern with n put in for its "%d". The
//     pattern is "/dev/ttyUSB%d" unless the environment variable
//     VRX_SERIAL_PORT_PATTERN holds another one, and SetPortPathPattern
//     overrides both for the process (for example "/dev/ttyACM%d" or
//     "/dev/ttyS%d"). A pattern without exactly one "%d" (and no other '%')
//     is ignored.
//   - name "COM<n>" (any case): the same as number n, so settings written
//     with port numbers keep working.
//   - a name holding '/': that path as it stands ("/dev/serial/by-id/...").
//   - any other name: "/dev/<name>" ("ttyACM0").
//
// Settings. Baud rates are plain numbers: a rate with a standard constant
// uses it, any other rate (256000, 921600 on old kernels, 1500000, ...) is
// set as a custom rate (termios2 with BOTHER). Byte size 5 to 8. Parity
// codes: 0 none, 1 odd, 2 even, 3 mark, 4 space. Stop-bit codes: 0 one
// stop bit, 1 one and a half (sent as two on Linux), 2 two stop bits.
// The defaults 8, 0, 0 are 8N1. The port is put in raw mode: no echo, no
// line editing, no flow control, no character translation, reads return
// what has arrived.
//
// Threads: one CSerialUtil is not locked. Read and Write may run on two
// different threads at the same time; opening and closing must not overlap
// either of them (owners stop their reader before they close).
#pragma once

#include "commora/CommoraExport.h"

#include <atomic>
#include <cstdint>
#include <string>

class COMMORA_API CSerialUtil {
public:
  enum eParity { PARITY_NONE = 0, PARITY_ODD = 1, PARITY_EVEN = 2, PARITY_MARK = 3, PARITY_SPACE = 4 };
  enum eStopBits { STOPBITS_ONE = 0, STOPBITS_ONE_HALF = 1, STOPBITS_TWO = 2 };
  // The largest chunk a single write call hands to the port.
  static constexpr int kMaxWriteChunk = 0x20000;

  CSerialUtil() = default;
  ~CSerialUtil();  // closes the port
  CSerialUtil(const CSerialUtil&) = delete;
  CSerialUtil& operator=(const CSerialUtil&) = delete;

  // The process-wide pattern for port numbers; null restores the default
  // (environment or "/dev/ttyUSB%d"). Returns 0 for a pattern without
  // exactly one "%d" (nothing changes).
  static int SetPortPathPattern(const char* pattern);
  static std::string GetPortPathPattern();
  // The device path of a port number or port name (rules above); the empty
  // text for a negative number or an empty name.
  static std::string PortPathFromNumber(int portNumber);
  static std::string PortPathFromName(const char* portName);

  // Closes any open port, then opens and configures the port. Returns 1 when
  // the port is open, 0 on failure (the reason is logged at level 3 and
  // GetLastError tells the system error).
  int OpenSerial(int portNumber, int baud, int byteSize, int parity, int stopBits);
  int OpenSerial(const char* portName, int baud, int byteSize, int parity, int stopBits);
  // Opens again with the settings of the last open (1 on success).
  int ReOpen();
  // May be asked from any thread.
  int IsOpened() const { return m_fd.load() >= 0 ? 1 : 0; }
  void CloseSerial();

  // Waits at most timeoutMs for bytes and reads up to size of them.
  // Answers the count (> 0), 0 when nothing came in time or wakeFd became
  // readable (wakeFd < 0: none), and -1 when the port is not open or has
  // gone (unplugged, other end of a pseudo-terminal closed).
  int Read(void* buffer, int size, uint32_t timeoutMs, int wakeFd = -1);
  // Writes within timeoutMs, in chunks of at most kMaxWriteChunk bytes.
  // Answers the bytes actually written (0 when none could be).
  int Write(const void* data, int size, uint32_t timeoutMs);
  // Drops whatever waits in the port's input and output queues.
  void Purge();

  int GetHandle() const { return m_fd.load(); }
  const std::string& GetPortPath() const { return m_path; }
  int GetBaudrate() const { return m_baud; }
  int GetLastError() const { return m_lastError; }

private:
  int OpenPath(const std::string& path, int baud, int byteSize, int parity, int stopBits);

  std::atomic<int> m_fd{-1};  // written by the opening/closing thread only
  std::string m_path;  // the last opened path
  int m_baud = 0;
  int m_byteSize = 8;
  int m_parity = 0;
  int m_stopBits = 0;
  int m_lastError = 0;
};

// Sets a baud rate that has no standard constant on an open terminal
// (termios2 with BOTHER). 1 on success. Used by CSerialUtil.
COMMORA_API int SerialSetCustomBaudrate(int fd, int baud);

// The serial ports present: the entries of the tty class folder
// (/sys/class/tty) that are real devices (they carry a "device" link) and
// whose device path (/dev/<entry>) is the port path pattern's path for a
// number n, each as "COM<n>", in the order of their numbers. Ports outside
// the pattern cannot be opened by number and are not listed.
// *names gets a new null-terminated array (null when there is no port);
// free it with FreeSerialPortNameA. Returns the count. Any thread.
COMMORA_API int EnumSerialPortNameW(wchar_t*** names);
COMMORA_API void FreeSerialPortNameA(wchar_t** names);
// Where the enumeration looks instead of "/sys/class/tty" and "/dev" (null
// restores each). For tests; set while no enumeration runs.
COMMORA_API void SetSerialPortEnumRoots(const char* classRoot, const char* devRoot);
