#include "scoutra/SerialLightCtrl_QPN.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutputTestSupport.h"
#include "procyra/parameter/RadarParameter.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kIdleOn{0x01, 0x05, 0x00, 0x02, 0xFF, 0x00, 0x2D, 0xFA};
const Bytes kIdleOff{0x01, 0x05, 0x00, 0x02, 0x00, 0x00, 0x6C, 0x0A};
const Bytes kTargetOn{0x01, 0x05, 0x00, 0x00, 0xFF, 0x00, 0x8C, 0x3A};
const Bytes kTargetOff{0x01, 0x05, 0x00, 0x00, 0x00, 0x00, 0xCD, 0xCA};
const Bytes kClosing{0x01, 0x05, 0x00, 0x03, 0x00, 0x00, 0x3D, 0xCA};

TEST(ModbusFrames, TheCrcBuildsEveryFrameOfTheLight) {
  struct Case {
    uint16_t coil;
    bool on;
    const Bytes& expected;
  } cases[] = {{2, true, kIdleOn}, {2, false, kIdleOff}, {0, true, kTargetOn}, {0, false, kTargetOff},
               {3, false, kClosing}};
  for (const Case& c : cases) {
    ModbusFrame frame = ModbusWriteCoilFrame(1, c.coil, c.on);
    EXPECT_EQ(Bytes(frame.begin(), frame.end()), c.expected) << "coil " << c.coil << " on " << c.on;
  }
  // The CRC of a whole frame, its own CRC included, is 0.
  EXPECT_EQ(ModbusCrc16(kTargetOn.data(), kTargetOn.size()), 0);
}

// The light: the master side of a pseudo-terminal pair, held for the whole
// test; the light's port number is its number under the "/dev/pts/%d"
// pattern.
class PtyLight {
public:
  PtyLight() {
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0) m_path = ptsname(m_master);
  }
  ~PtyLight() {
    if (m_master >= 0) close(m_master);
  }
  bool Ok() const { return !m_path.empty(); }
  const std::string& Path() const { return m_path; }
  int Number() const { return atoi(m_path.c_str() + strlen("/dev/pts/")); }
  // Bytes until count have come (5 s at most); none once Vanish() ran.
  Bytes Read(size_t count) {
    Bytes got;
    if (m_master < 0) return got;
    uint32_t start = MS_GetTime();
    while (got.size() < count && MS_GetTime() - start < 5000) {
      pollfd fd = {m_master, POLLIN, 0};
      if (poll(&fd, 1, 50) <= 0) continue;
      uint8_t buffer[256];
      ssize_t n = read(m_master, buffer, std::min(sizeof(buffer), count - got.size()));
      if (n > 0) got.insert(got.end(), buffer, buffer + n);
    }
    return got;
  }
  // What is left once the port was closed: the master reads the rest,
  // then EIO.
  Bytes ReadUntilClosed() {
    Bytes got;
    uint32_t start = MS_GetTime();
    while (MS_GetTime() - start < 5000) {
      pollfd fd = {m_master, POLLIN, 0};
      if (poll(&fd, 1, 50) <= 0) continue;
      uint8_t buffer[256];
      ssize_t n = read(m_master, buffer, sizeof(buffer));
      if (n > 0) got.insert(got.end(), buffer, buffer + n);
      else if (n == 0 || errno == EIO) break;
    }
    return got;
  }
  // Closes the light's side: its port is gone for the writer.
  void Vanish() {
    close(m_master);
    m_master = -1;
  }

private:
  int m_master = -1;
  std::string m_path;
};

class SerialLightTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_light.Ok());
    m_saved = gRadarParameter.PERIPHERALDEVICE;
    ASSERT_EQ(CSerialUtil::SetPortPathPattern("/dev/pts/%d"), 1);
    gRadarParameter.PERIPHERALDEVICE.QPN_COMPort = m_light.Number();
    gRadarParameter.PERIPHERALDEVICE.QPN_BaudRate = 9600;
  }
  void TearDown() override {
    gRadarParameter.PERIPHERALDEVICE = m_saved;
    CSerialUtil::SetPortPathPattern(nullptr);
  }
  // The controller under test. Its pause after a frame is where the light
  // takes that frame: recorded instead of slept, and read before the
  // controller goes on (a port closed and opened again may drop what the
  // light had not read yet).
  CSerialLightCtrl_QPN* Ctrl() {
    if (!m_ctrl)
      m_ctrl = std::make_unique<CSerialLightCtrl_QPN>([this](uint32_t ms) {
        pauses.push_back(ms);
        frames.push_back(m_light.Read(8));
      });
    return m_ctrl.get();
  }

  PtyLight m_light;
  std::vector<uint32_t> pauses;
  std::vector<Bytes> frames;  // as the light took them
  tagRADAR_PERIPHERAL_DEVICE_INFO m_saved;
  std::unique_ptr<CSerialLightCtrl_QPN> m_ctrl;
};

TEST_F(SerialLightTest, ARunWithOneTargetSendsItsFramesInOrderAndNothingElse) {
  using Frames = std::vector<Bytes>;
  CDbgLogCapture log;
  CSerialLightCtrl_QPN* light = Ctrl();
  EXPECT_EQ(light->OpenLight(), 1);
  EXPECT_EQ(light->GetLightState(), 1);
  EXPECT_EQ(frames, (Frames{kIdleOn}));
  light->SetLightState(CSerialLightCtrl_QPN::LIGHT_TARGET);
  EXPECT_EQ(light->GetLightState(), 3);
  EXPECT_EQ(frames, (Frames{kIdleOn, kIdleOff, kTargetOn}));
  light->CloseLight();
  EXPECT_EQ(light->GetLightState(), 0);
  EXPECT_FALSE(light->IsOpened());
  EXPECT_EQ(frames, (Frames{kIdleOn, kIdleOff, kTargetOn, kTargetOff, kClosing}));
  EXPECT_TRUE(m_light.ReadUntilClosed().empty()) << "nothing else";
  EXPECT_EQ(pauses, std::vector<uint32_t>(5, 100)) << "a pause after every frame";
  EXPECT_EQ(log.Count("Open QPN = 1\r\n"), 1);
  EXPECT_EQ(log.Count("Close QPN\r\n"), 1);

  // The next run opens the port again and lights idle again.
  frames.clear();
  EXPECT_EQ(light->OpenLight(), 1);
  EXPECT_EQ(light->GetLightState(), 1);
  light->CloseLight();
  EXPECT_EQ(frames, (Frames{kIdleOn, kIdleOff, kClosing}));
  EXPECT_TRUE(m_light.ReadUntilClosed().empty());
}

TEST_F(SerialLightTest, StartingWhileOpenClosesTheOldRunFirst) {
  CSerialLightCtrl_QPN* light = Ctrl();
  light->OpenLight();
  light->SetLightState(CSerialLightCtrl_QPN::LIGHT_TARGET);
  light->OpenLight();
  EXPECT_EQ(frames, (std::vector<Bytes>{kIdleOn, kIdleOff, kTargetOn, kTargetOff, kClosing, kIdleOn}));
  EXPECT_EQ(light->GetLightState(), 1);
}

TEST_F(SerialLightTest, TheLineIsAlways8N1WhateverTheRecordSays) {
  gRadarParameter.PERIPHERALDEVICE.QPN_BaudRate = 19200;
  gRadarParameter.PERIPHERALDEVICE.QPN_ByteSize = 7;
  gRadarParameter.PERIPHERALDEVICE.QPN_ParityMode = 2;
  gRadarParameter.PERIPHERALDEVICE.QPN_StopBits = 2;
  ASSERT_EQ(Ctrl()->OpenLight(), 1);
  // A second descriptor of the same terminal sees the settings of the
  // light's port.
  int fd = open(m_light.Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  termios tio{};
  ASSERT_EQ(tcgetattr(fd, &tio), 0);
  close(fd);
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & PARENB, 0u);
  EXPECT_EQ(tio.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B19200));
}

TEST_F(SerialLightTest, AMissingPortSendsNothingAndKeepsTheLightOff) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  std::string pattern = folder.path().toStdString() + "/absent%d";
  ASSERT_EQ(CSerialUtil::SetPortPathPattern(pattern.c_str()), 1);
  CDbgLogCapture log;
  CSerialLightCtrl_QPN* light = Ctrl();
  EXPECT_EQ(light->OpenLight(), 0);
  EXPECT_EQ(light->GetLightState(), 0);
  light->SetLightState(CSerialLightCtrl_QPN::LIGHT_TARGET);
  EXPECT_EQ(light->GetLightState(), 0);
  light->SetLightState(CSerialLightCtrl_QPN::LIGHT_IDLE);
  light->TurnOffLight();
  light->CloseLight();
  EXPECT_EQ(light->GetLightState(), 0);
  EXPECT_TRUE(pauses.empty()) << "no frame was written";
  EXPECT_EQ(log.Count("Open QPN = 0\r\n"), 1);
  EXPECT_EQ(log.Count("Close QPN\r\n"), 0) << "nothing was open to close";
}

TEST_F(SerialLightTest, ALightThatWentAwayOnlyStaysDark) {
  CSerialLightCtrl_QPN* light = Ctrl();
  ASSERT_EQ(light->OpenLight(), 1);
  m_light.Vanish();
  // Writes fail; the state still follows the run.
  light->SetLightState(CSerialLightCtrl_QPN::LIGHT_TARGET);
  EXPECT_EQ(light->GetLightState(), 3);
  CDbgLogCapture log;
  light->CloseLight();
  EXPECT_EQ(light->GetLightState(), 0);
  EXPECT_FALSE(light->IsOpened());
  EXPECT_EQ(log.Count("Close QPN\r\n"), 1);
}

TEST_F(SerialLightTest, DestroyingAnOpenLightTurnsItOffAndCloses) {
  Ctrl()->OpenLight();
  m_ctrl.reset();
  EXPECT_EQ(frames, (std::vector<Bytes>{kIdleOn, kIdleOff, kClosing}));
  EXPECT_TRUE(m_light.ReadUntilClosed().empty());
}

}  // namespace
