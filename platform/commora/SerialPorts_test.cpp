/*
 * Tests serial paths, enumeration and transfer, hex formatting and the socket helpers against real
 * system objects. Pseudo-terminals stand in for serial hardware: the test holds the master side
 * while CSerialUtil opens the slave by number or path. Socket tests connect to a listener in the
 * same process over loopback. The path pattern, its environment variable and the enumeration roots
 * are process-wide, so the tests that change them put them back before the next one runs.
 */
#include "commora/BaseString.h"
#include "commora/HexUtil.h"
#include "commora/SerialPortTestSupport.h"
#include "commora/SerialUtil.h"
#include "commora/SocketUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// The board side of a pseudo-terminal pair; the test opens the other side
// as a serial port.
struct PtyPair {
  int master = -1;
  std::string slavePath;
  int number = -1;
  PtyPair() {
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slavePath = ptsname(master);
    // The number is what follows "/dev/pts/", so "/dev/pts/5" gives 5, ready for the pattern
    // "/dev/pts/%d".
    number = atoi(slavePath.c_str() + strlen("/dev/pts/"));
  }
  ~PtyPair() { CloseMaster(); }
  void CloseMaster() {
    if (master >= 0) close(master);
    // Forgetting the descriptor lets the destructor run after an explicit CloseMaster without
    // closing a number that may since belong to something else.
    master = -1;
  }
  std::vector<unsigned char> ReadExactly(size_t n) {
    std::vector<unsigned char> out;
    while (out.size() < n) {
      pollfd fd = {master, POLLIN, 0};
      // Gives up after 5 seconds without data and returns what has arrived, so a lost byte shows
      // up as a failed comparison instead of a hang.
      if (poll(&fd, 1, 5000) <= 0) break;
      unsigned char buf[4096];
      // Never asks for more than is still wanted, so later bytes stay in the terminal for the next
      // call.
      ssize_t got = read(master, buf, std::min(sizeof(buf), n - out.size()));
      if (got <= 0) break;
      out.insert(out.end(), buf, buf + got);
    }
    return out;
  }
};

// Puts the default pattern back when a test ends, also when a failed ASSERT leaves it early;
// otherwise the setting would leak into later tests.
class PatternGuard {
public:
  ~PatternGuard() {
    CSerialUtil::SetPortPathPattern(nullptr);
    unsetenv("VRX_SERIAL_PORT_PATTERN");
  }
};

// Covers how a port is addressed: "COM" plus digits in either case goes through the pattern, a
// name with a leading slash is taken as it is, and other names, "COMX" included, get "/dev/" in
// front. A negative number or an empty name gives an empty path.
TEST(SerialPortPath, NumbersAndNamesFollowOneRule) {
  PatternGuard guard;
  unsetenv("VRX_SERIAL_PORT_PATTERN");
  struct Case {
    const char* pattern;  // null: default
    const char* name;     // null: use number
    int number;
    const char* expected;
  } cases[] = {
      {nullptr, nullptr, 3, "/dev/ttyUSB3"},
      {nullptr, "COM3", 0, "/dev/ttyUSB3"},
      {nullptr, "com12", 0, "/dev/ttyUSB12"},
      {nullptr, "ttyACM0", 0, "/dev/ttyACM0"},
      {nullptr, "/dev/serial/by-id/board", 0, "/dev/serial/by-id/board"},
      {nullptr, "COMX", 0, "/dev/COMX"},
      {nullptr, nullptr, -1, ""},
      {nullptr, "", 0, ""},
      {"/dev/ttyACM%d", nullptr, 0, "/dev/ttyACM0"},
      {"/dev/ttyACM%d", "COM7", 0, "/dev/ttyACM7"},
      {"/dev/port%d-a", nullptr, 5, "/dev/port5-a"},
  };
  for (const auto& c : cases) {
    CSerialUtil::SetPortPathPattern(c.pattern);
    std::string path = c.name ? CSerialUtil::PortPathFromName(c.name) : CSerialUtil::PortPathFromNumber(c.number);
    EXPECT_EQ(path, c.expected) << (c.name ? c.name : "number") << " " << c.number;
  }
}

TEST(SerialPortPath, BadPatternsAreRefusedAndEnvironmentIsUsed) {
  PatternGuard guard;
  EXPECT_EQ(CSerialUtil::SetPortPathPattern("/dev/ttyS"), 0);
  EXPECT_EQ(CSerialUtil::SetPortPathPattern("/dev/%s%d"), 0);
  EXPECT_EQ(CSerialUtil::GetPortPathPattern(), "/dev/ttyUSB%d");
  setenv("VRX_SERIAL_PORT_PATTERN", "/dev/ttyS%d", 1);
  EXPECT_EQ(CSerialUtil::PortPathFromNumber(2), "/dev/ttyS2");
  // An environment value without "%d" is passed over in favour of the default pattern.
  setenv("VRX_SERIAL_PORT_PATTERN", "broken", 1);
  EXPECT_EQ(CSerialUtil::PortPathFromNumber(2), "/dev/ttyUSB2");
  setenv("VRX_SERIAL_PORT_PATTERN", "/dev/ttyS%d", 1);
  EXPECT_EQ(CSerialUtil::SetPortPathPattern("/dev/pts/%d"), 1);  // the setter wins
  EXPECT_EQ(CSerialUtil::PortPathFromNumber(2), "/dev/pts/2");
}

TEST(SerialPortEnum, ListsRealPortsOfThePatternInNumberOrder) {
  PatternGuard guard;
  // The ports are given out of order, so the order of the result comes from the enumeration
  // itself. The fake console "tty1" has no "device" entry and must not appear.
  CFakeTtyClass ttys({12, 3, 7});
  CSerialUtil::SetPortPathPattern("/dev/pts/%d");
  wchar_t** names = nullptr;
  ASSERT_EQ(EnumSerialPortNameW(&names), 3);
  ASSERT_NE(names, nullptr);
  EXPECT_STREQ(names[0], L"COM3");
  EXPECT_STREQ(names[1], L"COM7");
  EXPECT_STREQ(names[2], L"COM12");
  EXPECT_EQ(names[3], nullptr);
  FreeSerialPortNameA(names);

  // The pattern the environment names counts as well, and other patterns
  // address none of these entries.
  CSerialUtil::SetPortPathPattern(nullptr);
  setenv("VRX_SERIAL_PORT_PATTERN", "/dev/pts/%d", 1);
  EXPECT_EQ(EnumeratedSerialPorts(), (std::vector<std::string>{"COM3", "COM7", "COM12"}));
  // The entries still have paths such as "/dev/pts/3", which do not start with "/dev/ttyUSB", so
  // none yields a port number.
  setenv("VRX_SERIAL_PORT_PATTERN", "/dev/ttyUSB%d", 1);
  EXPECT_TRUE(EnumeratedSerialPorts().empty());
  // A non-null start value shows that the call itself sets the pointer to null when it finds
  // nothing.
  names = reinterpret_cast<wchar_t**>(1);
  EXPECT_EQ(EnumSerialPortNameW(&names), 0);
  EXPECT_EQ(names, nullptr);
  FreeSerialPortNameA(nullptr);  // harmless
}

TEST(SerialPortEnum, AMissingClassFolderListsNothing) {
  PatternGuard guard;
  CSerialUtil::SetPortPathPattern("/dev/pts/%d");
  SetSerialPortEnumRoots("/nonexistent/tty", "/dev/pts");
  EXPECT_TRUE(EnumeratedSerialPorts().empty());
  // No CFakeTtyClass is in play here, so the test has to restore the default roots itself.
  SetSerialPortEnumRoots(nullptr, nullptr);
}

TEST(SerialUtil, OpensAnyBaudrateAndMovesBytesBothWays) {
  PatternGuard guard;
  CSerialUtil::SetPortPathPattern("/dev/pts/%d");
  // The last rate is not a standard one; it has to be accepted like the others.
  for (int baud : {115200, 256000, 9600, 1234567}) {
    PtyPair pty;
    ASSERT_GE(pty.master, 0);
    CSerialUtil port;
    ASSERT_EQ(port.OpenSerial(pty.number, baud, 8, 0, 0), 1) << baud;
    EXPECT_EQ(port.GetPortPath(), pty.slavePath);

    const unsigned char out[] = {0x00, 0x0A, 0x0D, 0x11, 0x13, 0x7F, 0xFF};  // no translation in raw mode
    EXPECT_EQ(port.Write(out, sizeof(out), 1000), static_cast<int>(sizeof(out)));
    EXPECT_EQ(pty.ReadExactly(sizeof(out)), std::vector<unsigned char>(out, out + sizeof(out)));

    ASSERT_EQ(write(pty.master, out, sizeof(out)), static_cast<ssize_t>(sizeof(out)));
    std::vector<unsigned char> in;
    unsigned char buf[64];
    // A read may return just part of what was sent, so the pieces are collected until all 7 bytes
    // are there.
    while (in.size() < sizeof(out)) {
      int n = port.Read(buf, sizeof(buf), 5000);
      ASSERT_GT(n, 0);
      in.insert(in.end(), buf, buf + n);
    }
    EXPECT_EQ(in, std::vector<unsigned char>(out, out + sizeof(out)));
  }
}

TEST(SerialUtil, RefusesBadSettingsAndMissingPorts) {
  PtyPair pty;
  ASSERT_GE(pty.master, 0);
  // Each of the first four rows spoils one setting: rate, byte size, parity or stop bits.
  // "/dev/null" exists but is not a terminal, and the last path does not exist.
  struct Case {
    std::string name;
    int baud, byteSize, parity, stopBits;
  } cases[] = {
      {pty.slavePath, 0, 8, 0, 0},     {pty.slavePath, 9600, 9, 0, 0}, {pty.slavePath, 9600, 8, 5, 0},
      {pty.slavePath, 9600, 8, 0, 3},  {"/dev/null", 9600, 8, 0, 0},   {"/nonexistent/tty", 9600, 8, 0, 0},
  };
  for (const auto& c : cases) {
    CSerialUtil port;
    EXPECT_EQ(port.OpenSerial(c.name.c_str(), c.baud, c.byteSize, c.parity, c.stopBits), 0) << c.name;
    EXPECT_EQ(port.IsOpened(), 0);
    unsigned char buf[4];
    // On a port that is not open, Read answers -1 while Write answers 0; a Read of 0 is kept for
    // an open port with nothing waiting.
    EXPECT_EQ(port.Read(buf, 4, 0), -1);
    EXPECT_EQ(port.Write(buf, 4, 0), 0);
  }
  // One object is opened 15 times in a row without a CloseSerial, so OpenSerial must also cope
  // with a port that is already open.
  CSerialUtil port;  // every parity and stop-bit code opens
  for (int parity = 0; parity <= 4; ++parity)
    for (int stop = 0; stop <= 2; ++stop)
      EXPECT_EQ(port.OpenSerial(pty.slavePath.c_str(), 256000, 7, parity, stop), 1) << parity << stop;
}

TEST(SerialUtil, ReportsTheOtherSideClosingAndCannotReopen) {
  PtyPair pty;
  ASSERT_GE(pty.master, 0);
  CSerialUtil port;
  ASSERT_EQ(port.OpenSerial(pty.slavePath.c_str(), 256000, 8, 0, 0), 1);
  unsigned char buf[16];
  EXPECT_EQ(port.Read(buf, sizeof(buf), 0), 0);  // nothing yet, still there
  const unsigned char last[] = {1, 2, 3};
  ASSERT_EQ(write(pty.master, last, 3), 3);
  // An open slave keeps the terminal's number from being handed to another
  // test's pair before the reopen below (which would then succeed, and
  // reset that pair's settings).
  int hold = open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(hold, 0);
  pty.CloseMaster();
  int n = port.Read(buf, sizeof(buf), 5000);
  if (n > 0) {  // bytes sent before the close may still be delivered
    EXPECT_EQ(n, 3);
    n = port.Read(buf, sizeof(buf), 5000);
  }
  // With the buffered bytes out of the way, the closed master has to show as -1, not as the 0 of a
  // quiet line.
  EXPECT_EQ(n, -1);
  port.CloseSerial();
  EXPECT_EQ(port.ReOpen(), 0);
  close(hold);
}

// The returned length counts separators: 12 bytes take 24 digits, plus 11 spaces makes 35. With 4
// bytes per line there are three lines of 11 characters and two line breaks of 2, giving 37, with
// no space or break at the end.
TEST(HexUtil, FormatsBytesAsHexPairs) {
  const unsigned char frame[] = {0xFD, 0xFC, 0xFB, 0xFA, 0x02, 0x00, 0xFE, 0x00, 0x04, 0x03, 0x02, 0x01};
  struct Case {
    int perLine, spaces;
    const char* expected;
  } cases[] = {
      {-1, 1, "FD FC FB FA 02 00 FE 00 04 03 02 01"},
      {-1, 0, "FDFCFBFA0200FE0004030201"},
      {4, 1, "FD FC FB FA\r\n02 00 FE 00\r\n04 03 02 01"},
  };
  for (const auto& c : cases) {
    // The old content shows that the result replaces the text and is not appended to it.
    CBaseStringA text("old");
    EXPECT_EQ(FormatBufferToHexStringA(frame, sizeof(frame), c.perLine, c.spaces, &text),
              static_cast<int>(strlen(c.expected)));
    EXPECT_STREQ(text.GetString(), c.expected);
  }
  // A null buffer also clears the text, even though the length passed is 5.
  CBaseStringA text("old");
  EXPECT_EQ(FormatBufferToHexStringA(nullptr, 5, -1, 1, &text), 0);
  EXPECT_STREQ(text.GetString(), "");
}

TEST(SocketUtil, ConnectsSendsAndSeesThePeerClose) {
  int port = 0;
  // Port 0 lets the system pick a free port, which comes back through the last argument; a fixed
  // number could already be in use.
  int listener = SocketListen(nullptr, 0, 4, &port);
  ASSERT_GE(listener, 0);
  int error = 0;
  int client = AsyncConnect("127.0.0.1", port, 2000, 1 << 20, nullptr, &error);
  ASSERT_GE(client, 0) << error;
  int peer = SocketAccept(listener, 2000);
  ASSERT_GE(peer, 0);
  EXPECT_EQ(IsSocketClosed(client), 0);
  EXPECT_EQ(SocketSendAll(client, "abcdef", 6), 6);
  ASSERT_EQ(SocketWaitReadable(peer, 2000), 1);
  char buf[8] = {};
  // The buffer is zeroed and larger than the 6 bytes received, so it can be compared as a string
  // afterwards.
  EXPECT_EQ(recv(peer, buf, sizeof(buf), 0), 6);
  EXPECT_STREQ(buf, "abcdef");

  ASSERT_EQ(SocketSendAll(peer, "xy", 2), 2);
  SocketClose(peer);
  ASSERT_EQ(SocketWaitReadable(client, 2000), 1);
  EXPECT_EQ(SocketBytesAvailable(client), 2);
  EXPECT_EQ(IsSocketClosed(client), 0);  // the two bytes can still be read
  EXPECT_EQ(recv(client, buf, sizeof(buf), 0), 2);
  // The state turns to closed once the two waiting bytes have been read.
  EXPECT_EQ(IsSocketClosed(client), 1);
  // Sending to a closed peer fails without killing the process.
  for (int i = 0; i < 4 && SocketSend(client, "z", 1) > 0; ++i) {
  }
  // The system may still accept the first sends after the peer has closed, until its reset
  // arrives; the loop allows for up to four of them before the error is demanded.
  EXPECT_EQ(SocketSend(client, "z", 1), -1);
  SocketClose(client);
  SocketClose(listener);
}

TEST(SocketUtil, RefusedAndInvalidConnectionsFailWithAnError) {
  int port = 0;
  int listener = SocketListen(nullptr, 0, 1, &port);
  ASSERT_GE(listener, 0);
  // Opening and closing a listener yields a port number that was free a moment ago, so connecting
  // to it is refused.
  SocketClose(listener);  // nobody listens on port any more
  struct Case {
    const char* address;
    int port;
  } cases[] = {{"127.0.0.1", port}, {"127.0.0.1", 0}, {"127.0.0.1", 70000}, {"no.such.host.invalid", 80}};
  // The other rows use port 0, a port above the limit of 65535, and a host under "invalid", a
  // top-level name reserved so that it does not resolve.
  for (const auto& c : cases) {
    int error = 0;
    EXPECT_EQ(AsyncConnect(c.address, c.port, 2000, 0, nullptr, &error), -1) << c.address << ":" << c.port;
    EXPECT_NE(error, 0);
  }
  // A negative descriptor counts as closed and has no bytes waiting.
  EXPECT_EQ(IsSocketClosed(-1), 1);
  EXPECT_EQ(SocketBytesAvailable(-1), 0);
}

}  // namespace
