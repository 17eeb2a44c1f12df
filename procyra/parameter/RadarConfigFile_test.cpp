/*
 * Checks the text form of a radar parameter record by saving and loading whole records and
 * comparing fields, text and log lines. Small helpers make records on the heap, save them to a
 * string, load them from one and cut out single blocks for exact comparison. The recurring proof
 * is a round trip: save, load into a second record, save again and expect identical text. The
 * program folder and the log hook live outside the records, so the fixture sets the folder before
 * a test body and clears it afterwards, and a log capture has to be alive before the load it
 * observes.
 */
#include "procyra/parameter/RadarConfigFile.h"

#include "commora/DbgOutput.h"
#include "commora/FileUtil.h"
#include "procyra/parameter/RadarGainTable.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Record = std::unique_ptr<tagRADARPARAMETER>;

// Relative data paths are resolved against this folder. The tests that rely on it only compare
// path strings and never create the folder; those that need real files make their own with
// mkdtemp. It is 21 characters long, which matters to the tests that fill a path field up to its
// last place.
constexpr const char* kProgramFolder = "/tmp/vrx-config-test/";
// Wide twin of the folder above, and the two must stay equal. The trailing slash lets expected
// paths be built by plain concatenation.
constexpr const wchar_t* kProgramFolderW = L"/tmp/vrx-config-test/";

// Gives a record on which Init has not been run. That is enough as a load target, because a load
// replaces the whole record by the defaults before it applies the text's values.
Record NewRecord() { return std::make_unique<tagRADARPARAMETER>(); }
// Gives a record at its defaults, used as the starting point for saves and as the reference for
// what a load must leave alone.
Record InitRecord() {
  Record p = NewRecord();
  VRX_Interface_RadarParameter_Init(p.get());
  return p;
}

// Starts from an empty buffer, since the save appends. The result is built from a C string and so
// would stop at a NUL byte.
std::string Save(const tagRADARPARAMETER* p) {
  CBaseStringA text;
  VRX_Interface_RadarParameter_SaveToBuffer(&text, p);
  return text.GetString();
}

// Passes the real size rather than -1, so NUL bytes inside a test text reach the reader instead of
// ending the text early.
int Load(const std::string& text, tagRADARPARAMETER* p) {
  return VRX_Interface_RadarParameter_LoadFromBuffer(text.c_str(), static_cast<int>(text.size()), p);
}

// A current-version file with the given blocks after the version block.
std::string File(const std::string& blocks) { return "[VERSION]\r\nVer=1.1.6\r\n\r\n" + blocks; }

// The block of a saved text that starts with header, up to its empty line.
std::string BlockOf(const std::string& text, const std::string& header) {
  // The line end is part of the search, so a header matches only where its line ends. The search
  // for the empty line begins at the header itself, which lets a block without lines end right
  // after its header: "[X]\r\n\r\n" comes back whole. The 4 keeps the closing "\r\n\r\n" in the
  // result, and a missing header gives an empty string, which then fails the caller's comparison.
  size_t from = text.find(header + "\r\n");
  if (from == std::string::npos) return "";
  size_t to = text.find("\r\n\r\n", from);
  return text.substr(from, to - from + 4);
}

// Collects the log lines of the library while alive.
class LogCapture {
public:
  // The hook receives this object as its context, so the capture must stay at the same address
  // while it is installed. The destructor sets no hook instead of putting an earlier one back; two
  // captures alive at the same time would therefore disturb each other.
  LogCapture() { DbgSetOutputHook(&LogCapture::Hook, this); }
  ~LogCapture() { DbgSetOutputHook(nullptr, nullptr); }
  // Compares whole lines, including their "\r\n", so expected texts must carry the line end too.
  // Each match adds 1 to the sum. A count is used where a message must appear exactly once, or not
  // at all.
  int Count(const std::string& text) const {
    std::lock_guard<std::mutex> guard(m_lock);
    int n = 0;
    for (const std::string& line : m_lines) n += line == text;
    return n;
  }
  // Looks for a fragment, but only in lines logged at exactly the given level; the same words at
  // another level do not count.
  bool Contains(int level, const std::string& part) const {
    std::lock_guard<std::mutex> guard(m_lock);
    for (size_t i = 0; i < m_lines.size(); ++i)
      if (m_levels[i] == level && m_lines[i].find(part) != std::string::npos) return true;
    return false;
  }

private:
  // Static, because the hook is a plain function pointer; the object comes back through context.
  // The text and its level are appended under one lock, so index i in one vector always belongs to
  // index i in the other, which Contains depends on.
  static void Hook(int level, const char* text, void* context) {
    auto* self = static_cast<LogCapture*>(context);
    std::lock_guard<std::mutex> guard(self->m_lock);
    self->m_lines.push_back(text);
    self->m_levels.push_back(level);
  }
  // Mutable so that the const queries can lock it as well.
  mutable std::mutex m_lock;
  std::vector<std::string> m_lines;
  std::vector<int> m_levels;
};

// Gives the tests a known program folder and removes it afterwards. A test may set a folder of its
// own in its body, as the one on files does, because TearDown resets the setting whichever folder
// was last in use.
class RadarConfigFile : public testing::Test {
protected:
  void SetUp() override { SetProgramPathA(kProgramFolder); }
  void TearDown() override { SetProgramPathA(nullptr); }
};

// Pins the exact wording, order and number formats of the file for a default record, so a change
// of format shows up here first. The checks of the form rfind(x, 0) == 0 ask whether the text
// begins with x, and fragments that start with "\r\n" prove that the key stands at the start of a
// line.
TEST_F(RadarConfigFile, SavedInitRecordText) {
  Record p = InitRecord();
  std::string text = Save(p.get());
  EXPECT_EQ(text.rfind("[VERSION]\r\nVer=1.1.6\r\n\r\n[PROTOCOL]\r\nSupportVersion = 2\r\nReadVersionInfo = 1\r\n", 0), 0u)
      << text.substr(0, 80);
  EXPECT_EQ(BlockOf(text, "[NETDATA]"),
            "[NETDATA]\r\nEnableOutput = 0\r\nServerAddr = 192.168.1.200\r\nDataPort = 7\r\nCmdPort = 9\r\n\r\n");
  EXPECT_EQ(BlockOf(text, "[PERIPHERALDEVICE]"),
            "[PERIPHERALDEVICE]\r\nCOMPort = 0\r\nBaudrate = 256000\r\nByteSize = 8\r\nParityMode = 0\r\n"
            "StopBits = 0\r\nUSBBus = -1\r\nUSBPort = -1\r\nUSBVID = 0x0483\r\nUSBPID = 0x5740\r\n"
            "QPN_COMPort = 0\r\nQPN_BaudRate = 9600\r\nQPN_ByteSize = 8\r\nQPN_ParityMode = 0\r\n"
            "QPN_StopBits = 0\r\n\r\n");
  // The Windows default folder is the folder of that name beside the program.
  EXPECT_NE(BlockOf(text, "[DATASAVE]").find("\r\nDataPath = RadarData\r\n"), std::string::npos);
  EXPECT_EQ(BlockOf(text, "[BGREMOVE]"),
            "[BGREMOVE]\r\nBGAccRemoveEnable = 0\r\nBGAccAvgCount = 64\r\nNoiseRemoveEnable = 0\r\n"
            "NoiseCoef = 5.000\r\nBGClusterRemoveEnable = 0\r\nBGClusterAlpha = 0.950\r\nBGClusterBeta = 0.900\r\n\r\n");
  // The default record holds one used horizontal pair and no vertical one. An empty table still
  // gets its key, followed by "= " and nothing else, and the used pair is closed by a semicolon.
  std::string od = BlockOf(text, "[OBJECTDETECT]");
  EXPECT_NE(od.find("\r\nHorzAngleInfo = 0,1,0,6.250;\r\nVertAngleInfo = \r\nAngleCalcType = 0\r\n"), std::string::npos);
  EXPECT_NE(od.find("\r\nObjectMinEnergy = 25.0\r\nObjectDetectType = RVA\r\nMOD_ObjectAreaRadius = 0.50\r\n"),
            std::string::npos);
  EXPECT_NE(od.find("\r\nZMR_Threshold = 0.0200\r\n"), std::string::npos);
  EXPECT_EQ(BlockOf(text, "[VITALSIGN]"), "[VITALSIGN]\r\nVersion = 0.A\r\nDrawAngleLine = 0\r\n\r\n");
  // One chip with one TX and two RX channels: two virtual channels.
  EXPECT_EQ(BlockOf(text, "[CALIBRATIONINFO]"),
            "[CALIBRATIONINFO]\r\nIsIVCMCalibration = 0\r\nIVCMOffset = 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n"
            "IsPhaseCalibration = 0\r\nPhaseCalibration_RxBase = 0,0\r\nPhaseCalibration_Result = 0.0000,0.0000\r\n"
            "RxNeedRemap = 0\r\nRemapRxIndex = -1,-1\r\n\r\n");
  std::string tm = BlockOf(text, "[TOURMALINE_CONFIG_INFO]");
  EXPECT_EQ(tm.rfind("[TOURMALINE_CONFIG_INFO]\r\nUseTourmaline = 0\r\nTourmalineCount = 1\r\n"
                     "Tourmaline0_TxRotation = 0\r\nTourmaline0_ChannelEnable = 1,1,1,1\r\n"
                     "Tourmaline0_TxGain = 0.00,0.00,0.00,0.00\r\nTourmaline0_Phase = 0.00,0.00,0.00,0.00\r\n"
                     "Tourmaline0_Channel0Register = 0x8007,0x8008,0xa00c,0x0049,0x000f,0xb4b6,0x0280,0x0000,"
                     "0x0090,0x3000,0x0e40,0x8096,0x0001,0x0100,0x0000,0x0000,0x0000,0x0000\r\n",
                     0),
            0u)
      << tm;
  EXPECT_NE(tm.find("Tourmaline0_GlobalRegister = 0x0000,0x8b08,0xffff,0xffff\r\nTourmaline0_PhaseShiftEnable = 0\r\n\r\n"),
            std::string::npos);
  // With a count of 1 the second front-end must not appear at all, not even with default values.
  EXPECT_EQ(tm.find("Tourmaline1_"), std::string::npos);

  std::string chip = BlockOf(text, "[CHIPCONFIGINFO]");
  EXPECT_EQ(chip.rfind("[CHIPCONFIGINFO]\r\n#ChipType = Sensor_GarnetD, Sensor_GarnetE, Sensor_GarnetEH\r\n"
                       "# Sensor_Quartz, Sensor_QuartzB, Sensor_QuartzC\r\n# Sensor_OnyxIV, Sensor_OnyxV\r\n"
                       "# Sensor_Malachite, Sensor_Peridot\r\nChipType = Sensor_GarnetD\r\nPackageType = Normal\r\n"
                       "ChipCount = 1\r\nChipAddrSupport = 1\r\nChipAddr = 0x20, 0x22, 0x21, 0x23\r\n"
                       "#SourceType = radar_tty, radar_libusb, radar_talon2, radar_talon4, radar_usb_adapter\r\n"
                       "SourceType = radar_tty\r\n",
                       0),
            0u)
      << chip;
  // The fragments are checked one by one rather than as a whole block, so a failure names the
  // lines concerned. The SPI clock shows the effect of the fixed decimals: the default of 50 / 3
  // is written as 16.6667, which is the value the round-trip test expects back.
  for (const char* line :
       {"\r\n#DataType =\r\n# io_raw, ds_raw, 1dfft, 2dfft, 2dfft_peak, has_raw, has_rdm, has_fft\r\nDataType = 1dfft\r\n",
        "\r\nTxChannelBit = 1\r\nRxChannelBit = 3\r\nTxPOutdBm = 5.00\r\nRxGaindB = 29.52,29.52\r\n"
        "DMAThreshold = -1\r\nSPISlaveMode = 0\r\nSPIClockMHz = 16.6667\r\nSPIChannels = 2\r\n"
        "LVDSClockMHz = 600.0000\r\nLVDSChannels = 4\r\nUARTBaudrate = 115200\r\n",
        "\r\nHPFType = 300K\r\n", "\r\nRegisterAutoBootup = 0\r\nNewDataFormat = 0\r\nLowPowerLevel = 1\r\n",
        "\r\nRegisterBitType = A8_D16\r\nFpgaRegisterBitType = A16_D16\r\n",
        "\r\n2DFFTPeakThreshold = 0,0,0,12000,10992,10000,8992,8000,6992,6000,6000,6000,6000,6000,6000,6000\r\n\r\n"})
    EXPECT_NE(chip.find(line), std::string::npos) << line;
  EXPECT_EQ(BlockOf(text, "[MULTI_WAVE_INFO]"),
            "[MULTI_WAVE_INFO]\r\nWaveCount = 1\r\nWaveCombineMode = 0\r\nTxWaveSelect = 0\r\n\r\n");
  std::string wave = BlockOf(text, "[WAVE_INFO_0]");
  EXPECT_EQ(wave.rfind("[WAVE_INFO_0]\r\nIdleFreq = 2.350000e+10\r\nTopFreq = 2.750000e+10\r\nTxAntiPhase = 0\r\n"
                       "TxPOutdBm = 5.00\r\nSamplesPerChirp = 64\r\nChirpsPerFrame = 32\r\n"
                       "ChirpStartTimeUS = 20.000000\r\n",
                       0),
            0u)
      << wave;
  EXPECT_NE(wave.find("\r\n#RawSampleRate = 1, 2, 3, 4 (fft output);1, 2, 4, 8 (raw output)\r\nRawSampleRate = 4\r\n"),
            std::string::npos);
  EXPECT_NE(wave.find("\r\n#2DFFTCalcSize = 8, 16, 32, 64, 128\r\n2DFFTCalcSize = 32\r\n"), std::string::npos);
  EXPECT_EQ(text.find("[WAVE_INFO_1]"), std::string::npos);
  // Register sections of chip 0 only, then the FPGA list, all empty.
  EXPECT_NE(text.find("\r\n\r\n[MODCALIBRATIONREGISTER0]\r\n\r\n[CHIPSTOPREGISTER0]\r\n\r\n[CHIPCONFIGREGISTER0]\r\n\r\n"
                      "[CHIPSTARTREGISTER0]\r\n\r\n[AONRAMREGISTER0]\r\n\r\n[FPGACONFIGREGISTER]\r\n\r\n"),
            std::string::npos);
  // The FPGA list has to be the last block, closed by its own empty line. The size is asserted
  // before the subtraction because an unsigned difference would wrap for a shorter text and make
  // substr throw.
  const std::string tail = "[FPGACONFIGREGISTER]\r\n\r\n";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(text.find("REGISTER1]"), std::string::npos);
  // Every line ends with "\r\n".
  for (size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1))
    ASSERT_EQ(text[i - 1], '\r') << i;
}

// Writing and reading back gives the same record, but for the decimals
// written and the program-relative data path.
TEST_F(RadarConfigFile, InitRecordRoundTrips) {
  // The loaded record is not compared with the saved one but with a second default record,
  // adjusted at the two places where the text cannot carry the original value: the rounded clock
  // and the data path, which comes back as an absolute path under the program folder.
  Record p = InitRecord();
  Record back = NewRecord();
  ASSERT_EQ(Load(Save(p.get()), back.get()), 1);

  Record expected = InitRecord();
  expected->CHIPCONFIGINFO.SPIClockMHz[0] = 16.6667;  // chips 1 to 3 are not written
  std::wstring path = std::wstring(kProgramFolderW) + L"RadarData";
  // Clearing the field first makes its content depend on the new path alone, up to the last
  // element.
  std::wmemset(expected->DATASAVE.DataPath, 0, RADAR_PATH_LENGTH);
  std::wcscpy(expected->DATASAVE.DataPath, path.c_str());

  EXPECT_STREQ(back->DATASAVE.DataPath, path.c_str());
  EXPECT_EQ(back->CHIPCONFIGINFO.SPIClockMHz[0], 16.6667);
  EXPECT_EQ(back->ReplayFlag, 0);
  // A load from a buffer has no file behind it, so the configuration path must stay at its default
  // over its full length.
  EXPECT_EQ(std::wmemcmp(back->ConfigPath, expected->ConfigPath, RADAR_PATH_LENGTH), 0);
  EXPECT_TRUE((back->PROTOCOL == expected->PROTOCOL));
  EXPECT_TRUE((back->NETDATA == expected->NETDATA));
  EXPECT_TRUE((back->PERIPHERALDEVICE == expected->PERIPHERALDEVICE));
  EXPECT_TRUE((back->DATASAVE == expected->DATASAVE));
  EXPECT_TRUE((back->BGREMOVE == expected->BGREMOVE));
  EXPECT_TRUE((back->OBJECTDETECT == expected->OBJECTDETECT));
  EXPECT_TRUE((back->GESTURE == expected->GESTURE));
  EXPECT_TRUE((back->VITALSIGN == expected->VITALSIGN));
  EXPECT_TRUE((back->CALIBRATIONINFO == expected->CALIBRATIONINFO));
  EXPECT_TRUE((back->CHIPCONFIGINFO == expected->CHIPCONFIGINFO));
  EXPECT_EQ(back->MULTI_WAVE_INFO.WaveCount, 1);
  EXPECT_EQ(RadarParameter_GetSelectWaveIndex(back.get()), -1);
  // All four waves are compared although the text holds wave 0 only; the others must come back at
  // their defaults.
  for (int w = 0; w < 4; ++w)
    EXPECT_TRUE((back->MULTI_WAVE_INFO.WaveInfo[w] == expected->MULTI_WAVE_INFO.WaveInfo[w])) << w;
  for (int i = 0; i < 2; ++i) {
    const tagTOURMALINE_CHIP_INFO& a = back->TOURMALINE_CONFIG_INFO.TourmalineInfo[i];
    const tagTOURMALINE_CHIP_INFO& b = expected->TOURMALINE_CONFIG_INFO.TourmalineInfo[i];
    EXPECT_EQ(std::memcmp(a.ChannelRegister, b.ChannelRegister, sizeof(a.ChannelRegister)), 0);
    EXPECT_EQ(std::memcmp(a.GlobalRegister, b.GlobalRegister, sizeof(a.GlobalRegister)), 0);
    EXPECT_EQ(a.PhaseShift.GetCount(), 0);
  }
  // Saving the read record again gives the same text.
  EXPECT_EQ(Save(back.get()), Save(p.get()));
}

// A record that uses most of the format: two Quartz B chips, two waves,
// two front-ends with phase-shift steps, calibration and register lists.
TEST_F(RadarConfigFile, RichRecordRoundTrips) {
  // The values are placed at the edges of the format: the second chip, the second wave, the last
  // slot of an angle table, and indices 10 and 15 of the calibration lists. A default record
  // writes just two entries in those lists, so the latter two survive only if the lists grow with
  // the number of channels.
  Record p = InitRecord();
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.ChipType = RADAR_CHIP_QUARTZ_B;
  c.ChipCount = 2;
  c.ChipAddr[1] = 0x7F;
  c.TxChannelBit[1] = 3;
  c.RxChannelBit[1] = 0xF;
  c.TxPOutdBm[0][1] = 12;
  c.TxPOutdBm[1][0] = 7.25;
  c.RxGaindB[1][3] = 31;
  c.DMAThreshold[1] = 64;
  c.SPIClockMHz[1] = 50;
  c.UARTBaudrate[1] = 921600;
  c.DataType = RADAR_DATA_HAS_FFT;
  c.SourceType = RADAR_SOURCE_TALON4;
  c.RegisterBitType = REGISTER_A32_D32;
  p->PERIPHERALDEVICE.USBVID = 0xABCD;
  std::strcpy(p->NETDATA.ServerAddr, "10.1.2.3");
  p->CALIBRATIONINFO.RemapRxIndex[15] = 3;
  p->CALIBRATIONINFO.PhaseCalibration_Result[10] = -1.2345;
  // Gaps are left on purpose. Slot 0 keeps the default pair and slot 5 is the next used one, so
  // after loading it is found in slot 1. The vertical entry has -1 as its first channel but 7 as
  // its second, and must still count as used; it moves from slot 31 to slot 0.
  p->OBJECTDETECT.HorzAngleInfo[5] = {2, 6, 1, 5.77, 0};
  p->OBJECTDETECT.VertAngleInfo[31] = {-1, 7, 0, 2.5, 0};
  p->OBJECTDETECT.ObjectDetectType = RADAR_OBJECT_DETECT_ZMR;
  tagRADAR_MULTI_WAVE_INFO& mw = p->MULTI_WAVE_INFO;
  mw.WaveCount = 2;
  mw.TxWaveSelect[1][1] = 1;
  mw.WaveInfo[1].IdleFreq = 76.5e9;
  mw.WaveInfo[1].TxAntiPhase[1][1] = 1;
  mw.WaveInfo[1]._1DFFTOutputCols = 128;
  tagTOURMALINE_CONFIG_INFO& tm = p->TOURMALINE_CONFIG_INFO;
  tm.UseTourmaline = 1;
  tm.TourmalineCount = 2;
  tm.TourmalineInfo[1].TxRotation = 1;
  tm.TourmalineInfo[1].Phase[3] = -177.02;
  tm.TourmalineInfo[1].GlobalRegister[2] = 0x1020;
  // Six values are one complete step of four and two left over. The writer stops after 4.00, so
  // the loaded list has four items.
  for (double v : {1.0, 2.5, -3.0, 4.0, 5.0, 6.0}) tm.TourmalineInfo[0].PhaseShift.AddU64(RadarParameter_PhaseShiftItem(v));
  p->RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 1)->AddU64(RadarRegister_MakeItem(0x40, 0x1234));
  // Chip index 3 lies past the chip count of 2. The list is filled in the record, yet it must
  // neither be written nor come back after the load.
  p->RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 3)->AddU64(RadarRegister_MakeItem(0x41, 0x1));
  p->RegisterInfo.GetFPGAList()->AddU64(RadarRegister_MakeItem(RADAR_REGISTER_DELAY_ADDRESS, 1000));
  // Normalising before the save matters for the last check: the load normalises too, and values
  // that it still had to move would make the second text differ from the first.
  p->Normalize();

  std::string text = Save(p.get());
  std::string chip = BlockOf(text, "[CHIPCONFIGINFO]");
  // Semicolons separate chips and commas separate channels within a chip. The 12 set at [0][1]
  // therefore ends the first group and the 7.25 set at [1][0] begins the second.
  EXPECT_NE(chip.find("\r\nTxPOutdBm = 5.00,12.00;7.25,5.00\r\n"), std::string::npos) << chip;
  EXPECT_NE(chip.find("\r\nRxGaindB = 29.52,29.52,29.52,29.52;29.52,29.52,29.52,31.00\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nTourmaline0_PhaseShift = 1.00,2.50,-3.00,4.00\r\n"), std::string::npos);
  EXPECT_EQ(text.find("5.00,6.00"), std::string::npos);  // the incomplete step is not written
  EXPECT_NE(text.find("[CHIPCONFIGREGISTER1]\r\n0x00000040 = 0x00001234\r\n\r\n"), std::string::npos);
  EXPECT_EQ(text.find("REGISTER3]"), std::string::npos);  // chips past ChipCount are not written
  EXPECT_NE(text.find("[FPGACONFIGREGISTER]\r\n0xFFFFFFFD = 0x000003E8\r\n\r\n"), std::string::npos);

  Record back = NewRecord();
  ASSERT_EQ(Load(text, back.get()), 1);
  const tagRADAR_CHIP_CONFIG_INFO& b = back->CHIPCONFIGINFO;
  EXPECT_EQ(b.ChipType, RADAR_CHIP_QUARTZ_B);
  EXPECT_EQ(b.ChipCount, 2);
  EXPECT_EQ(b.ChipAddr[1], 0x7F);
  EXPECT_EQ(b.TxChannelBit[1], 3);
  EXPECT_EQ(b.TxPOutdBm[0][1], 12.0);
  EXPECT_EQ(b.TxPOutdBm[1][0], 7.25);
  EXPECT_EQ(b.RxGaindB[1][3], 31.0);
  EXPECT_EQ(b.DMAThreshold[1], 64);
  EXPECT_EQ(b.DMAThreshold[2], -1);  // unwritten chips take the first chip's value
  EXPECT_EQ(b.UARTBaudrate[1], 921600);
  EXPECT_EQ(b.DataType, RADAR_DATA_HAS_FFT);
  EXPECT_EQ(b.SourceType, RADAR_SOURCE_TALON4);
  EXPECT_EQ(b.RegisterBitType, REGISTER_A32_D32);
  EXPECT_EQ(back->PERIPHERALDEVICE.USBVID, 0xABCD);
  EXPECT_STREQ(back->NETDATA.ServerAddr, "10.1.2.3");
  EXPECT_EQ(back->CALIBRATIONINFO.RemapRxIndex[15], 3);
  EXPECT_EQ(back->CALIBRATIONINFO.PhaseCalibration_Result[10], -1.2345);
  // Used angle entries are packed to the front.
  EXPECT_EQ(back->OBJECTDETECT.HorzAngleInfo[1].ChannelA, 2);
  EXPECT_EQ(back->OBJECTDETECT.HorzAngleInfo[1].PhaseInvert, 1);
  EXPECT_EQ(back->OBJECTDETECT.HorzAngleInfo[1].Spacing, 5.77);
  EXPECT_EQ(back->OBJECTDETECT.HorzAngleInfo[5].ChannelA, -1);
  EXPECT_EQ(back->OBJECTDETECT.VertAngleInfo[0].ChannelB, 7);
  EXPECT_EQ(back->OBJECTDETECT.ObjectDetectType, RADAR_OBJECT_DETECT_ZMR);
  EXPECT_EQ(back->MULTI_WAVE_INFO.WaveCount, 2);
  EXPECT_EQ(back->MULTI_WAVE_INFO.TxWaveSelect[1][1], 1);
  EXPECT_EQ(back->MULTI_WAVE_INFO.WaveInfo[1].IdleFreq, 76.5e9);
  EXPECT_EQ(back->MULTI_WAVE_INFO.WaveInfo[1].TxAntiPhase[1][1], 1);
  EXPECT_EQ(back->MULTI_WAVE_INFO.WaveInfo[1]._1DFFTOutputCols, 128);
  EXPECT_EQ(back->TOURMALINE_CONFIG_INFO.TourmalineCount, 2);
  const tagTOURMALINE_CHIP_INFO& fe1 = back->TOURMALINE_CONFIG_INFO.TourmalineInfo[1];
  EXPECT_EQ(fe1.TxRotation, 1);
  EXPECT_EQ(fe1.Phase[3], -177.02);
  EXPECT_EQ(fe1.GlobalRegister[2], 0x1020);
  const CPtrListCtrl& shift = back->TOURMALINE_CONFIG_INFO.TourmalineInfo[0].PhaseShift;
  ASSERT_EQ(shift.GetCount(), 4);
  EXPECT_EQ(RadarParameter_PhaseShiftValue(shift.GetU64(2)), -3.0);
  EXPECT_EQ(back->RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 1)->GetU64(0), RadarRegister_MakeItem(0x40, 0x1234));
  EXPECT_EQ(back->RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 3)->GetCount(), 0);
  EXPECT_EQ(back->RegisterInfo.GetFPGAList()->GetU64(0), RadarRegister_MakeItem(RADAR_REGISTER_DELAY_ADDRESS, 1000));
  EXPECT_EQ(Save(back.get()), text);
}

// One text that must be refused; the name appears in the failure trace.
struct RefusedCase {
  const char* name;
  std::string text;
};

// The record is given non-default values before the load, and the texts ask for 5. Finding neither
// 9 nor 5 afterwards shows both that the old content was replaced and that nothing from a refused
// text was kept. A version header needs at least one line below it to count, so the block that is
// empty and the header that ends the text both give 0.
TEST_F(RadarConfigFile, TextsWithoutVersionBlockAreRefused) {
  const RefusedCase cases[] = {
      {"no version block", "[PROTOCOL]\r\nSupportVersion = 5\r\n\r\n"},
      {"newline-only line ends, no version block", "[PROTOCOL]\nSupportVersion = 5\n\n"},
      {"empty version block", "[VERSION]\r\n\r\n[PROTOCOL]\r\nSupportVersion = 5\r\n\r\n"},
      {"header without line end", "[PROTOCOL]\r\nSupportVersion = 5\r\n\r\n[VERSION]"},
      {"empty text", ""},
  };
  Record fresh = InitRecord();
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Record p = InitRecord();
    p->PROTOCOL.SupportVersion = 9;
    p->CHIPCONFIGINFO.ChipType = RADAR_CHIP_ONYX_V;
    EXPECT_EQ(Load(c.text, p.get()), 0);
    EXPECT_TRUE((p->PROTOCOL == fresh->PROTOCOL));
    EXPECT_TRUE((p->CHIPCONFIGINFO == fresh->CHIPCONFIGINFO));
  }
  Record p = InitRecord();
  // A null text gives 0 even with a positive length, and a null record gives 0 without being
  // written to.
  EXPECT_EQ(VRX_Interface_RadarParameter_LoadFromBuffer(nullptr, 10, p.get()), 0);
  EXPECT_EQ(VRX_Interface_RadarParameter_LoadFromBuffer("x", 1, nullptr), 0);
}

// A file written by a Linux editor ("\n" line ends), or one with a single
// such line among "\r\n" lines, reads as the writer's own text.
TEST_F(RadarConfigFile, LinuxAndMixedLineEndsReadAsWritten) {
  // The chosen values differ from the defaults, so a reader that lost its place at a bare "\n"
  // would fall back to a default and be noticed. Normalising first keeps the reference text stable
  // under another load and save.
  Record p = InitRecord();
  p->CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
  p->CHIPCONFIGINFO.ChipCount = 2;
  p->OBJECTDETECT.ObjectDetectType = RADAR_OBJECT_DETECT_MOD;
  p->MULTI_WAVE_INFO.WaveCount = 2;
  p->PROTOCOL.SupportVersion = 7;
  p->Normalize();
  const std::string written = Save(p.get());

  // The position moves on by the length of the replacement, so replaced text is never searched
  // again.
  auto replaceAll = [](std::string text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
  };
  // A pattern that is not found fails the test. Otherwise a change in the written format would
  // leave the text as it was, and the case would pass without testing anything.
  auto replaceOnce = [](std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"every line ends with \\n", replaceAll(written, "\r\n", "\n")},
      {"one \\n line before the detector's type",
       replaceOnce(written, "MOD_ObjectAreaRadius = 0.50\r\n", "MOD_ObjectAreaRadius = 0.50\n")},
      {"the detector's type line ends with \\n", replaceOnce(written, "ObjectDetectType = MOD\r\n", "ObjectDetectType = MOD\n")},
      {"a \\n empty line ends a block", replaceOnce(written, "ConfigSysParam = 1\r\n\r\n", "ConfigSysParam = 1\r\n\n")},
      {"the version block with \\n", replaceOnce(written, "[VERSION]\r\nVer=1.1.6\r\n\r\n", "[VERSION]\nVer=1.1.6\n\n")},
  };
  // The type and the version stand in different blocks, so both are checked: a block separator
  // that is missed would swallow the header that follows. The final comparison covers the
  // remaining fields.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.text, written);
    Record back = NewRecord();
    ASSERT_EQ(Load(c.text, back.get()), 1);
    EXPECT_EQ(back->OBJECTDETECT.ObjectDetectType, RADAR_OBJECT_DETECT_MOD);
    EXPECT_EQ(back->PROTOCOL.SupportVersion, 7);
    EXPECT_EQ(Save(back.get()), written);  // written back with "\r\n"
  }
}

// A line that is neither a key line, a comment nor a header is logged with
// its number in the file, whatever the line ends.
TEST_F(RadarConfigFile, ALineThatCannotBeReadIsLoggedWithItsNumber) {
  for (const char* end : {"\r\n", "\n"}) {
    SCOPED_TRACE(end == std::string("\n") ? "\\n" : "\\r\\n");
    std::string text = "[VERSION]@Ver=1.1.6@@[PROTOCOL]@SupportVersion = 3@# comment@stray words@ReadSNInfo = 0@@";
    for (size_t at = 0; (at = text.find('@', at)) != std::string::npos;) text.replace(at, 1, end);
    LogCapture log;
    Record p = NewRecord();
    ASSERT_EQ(Load(text, p.get()), 1);
    EXPECT_EQ(p->PROTOCOL.SupportVersion, 3);
    EXPECT_EQ(p->PROTOCOL.ReadSNInfo, 0);
    EXPECT_TRUE(log.Contains(3, "line 7 ")) << "the stray line is line 7";
    EXPECT_TRUE(log.Contains(3, "stray words"));
    EXPECT_FALSE(log.Contains(3, "line 5 "));
  }
}

// Texts whose first load gives values the normaliser then moves: the save
// after the load must already hold what a second load keeps.
TEST_F(RadarConfigFile, SaveLoadSaveGivesTheSameText) {
  // pathEnd is the expected end of the data path after the second load. In the last case the 21
  // characters of the program folder and the 237 letters make 258, so the blank would become
  // character 259, the last one the field can hold. Kept there, it would be trimmed by the next
  // load and the two saves would differ.
  const struct {
    const char* name;
    std::string text;
    const wchar_t* pathEnd;
  } cases[] = {
      {"negative output columns bound the gate count",
       File("[OBJECTDETECT]\r\nRangeGateCount = 5\r\nRangeGateMax = 3\r\n\r\n"
            "[WAVE_INFO_0]\r\n1DFFTOutputCols = -4\r\n\r\n"),
       L"/RadarData"},
      {"a drive path whose folder name begins with a blank", File("[DATASAVE]\r\nDataPath = C: = 1\r\n\r\n"),
       L"/ = 1"},
      {"a folder name that begins with a blank", File("[DATASAVE]\r\nDataPath = C:\\ Radar Data\r\n\r\n"),
       L"/ Radar Data"},
      // The program folder and 237 letters fill the field but its last place.
      {"a path cut to the field at a blank", File("[DATASAVE]\r\nDataPath = " + std::string(237, 'd') + " tail\r\n\r\n"),
       L"ddd"},
  };
  // The first save is the reference, not the input text, because the first load may legitimately
  // correct values. What is required is that one load and save reaches a stable text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Record first = NewRecord();
    ASSERT_EQ(Load(c.text, first.get()), 1);
    const std::string saved = Save(first.get());
    Record second = NewRecord();
    ASSERT_EQ(Load(saved, second.get()), 1);
    EXPECT_EQ(Save(second.get()), saved);
    // The folder keeps its leading blank.
    const std::wstring path = second->DATASAVE.DataPath;
    // The smaller of the two lengths is subtracted, so a path shorter than the expected end gives
    // a failed comparison instead of an unsigned wrap and an exception from substr.
    EXPECT_EQ(path.substr(path.size() - std::min(path.size(), std::wcslen(c.pathEnd))), c.pathEnd);
  }
}

TEST_F(RadarConfigFile, OlderVersionsReadLegacyKeys) {
  const std::string blocks =
      "[PROTOCOL]\r\nUpdateHWInfo = 0\r\n\r\n"
      "[BGREMOVE]\r\nBGRemoveEnable = 1\r\n\r\n"
      "[TOURMALINE_CONFIG_INFO]\r\nTourmalineCount = 1\r\nChannelEnable = 0,1,0,1\r\nTxGain = 3.5\r\n"
      "Phase = 1,2,3,4,5\r\nChannel2Register = 0x1,0x2\r\nGlobalRegister = 0x9\r\nPhaseShiftEnable = 1\r\n"
      "ChannelPhase = 10,20\r\n\r\n";
  for (const char* version : {"1.1.5", "1.1.6"}) {
    SCOPED_TRACE(version);
    LogCapture log;
    Record p = NewRecord();
    ASSERT_EQ(Load(std::string("[VERSION]\r\nVer=") + version + "\r\n\r\n" + blocks, p.get()), 1);
    bool older = std::string(version) == "1.1.5";
    EXPECT_EQ(p->PROTOCOL.ReadVersionInfo, older ? 0 : 1);
    EXPECT_EQ(p->BGREMOVE.BGAccRemoveEnable, older ? 1 : 0);
    // Reported by the first pass in both versions.
    EXPECT_EQ(log.Count("Unknown tag in [PROTOCOL] Field!\r\n"), 1);
    // The message is expected under 1.1.5 as well, although the value is taken there. A maintainer
    // who silences it for old files changes behaviour that this test fixes.
    EXPECT_EQ(log.Count("Unknown tag in [BGREMOVE] Field!\r\n"), 1);
    const tagTOURMALINE_CHIP_INFO& fe = p->TOURMALINE_CONFIG_INFO.TourmalineInfo[0];
    EXPECT_EQ(fe.ChannelEnable[0], older ? 0 : 1);
    EXPECT_EQ(fe.TxGain[0], older ? 3.5 : 0.0);
    EXPECT_EQ(fe.Phase[3], older ? 4.0 : 0.0);
    EXPECT_EQ(fe.ChannelRegister[2][1], older ? 0x2 : 0x8008);
    EXPECT_EQ(fe.GlobalRegister[0], older ? 0x9 : 0x0);
    EXPECT_EQ(fe.PhaseShiftEnable, older ? 1 : 0);
    // Two values were given for the phases, yet a step has four places, so the list is filled up
    // to four. The assertion stops the test before an item is read from a list that is too short.
    ASSERT_EQ(fe.PhaseShift.GetCount(), older ? 4 : 0);
    if (older) {
      EXPECT_EQ(RadarParameter_PhaseShiftValue(fe.PhaseShift.GetU64(1)), 20.0);
    }
  }
}

// Older spellings read in files of every version land where their key does.
TEST_F(RadarConfigFile, SpellingsOfAnyVersionReadAsTheirKey) {
  // One old spelling, the key it stands for, and a value that normalising leaves unchanged. The
  // last point is needed because the value is later searched for literally in the saved text.
  struct Row {
    const char* section;
    const char* spelling;
    const char* key;
    const char* value;
  };
  const Row rows[] = {
      {"VITALSIGN", "DrawPhaseLine", "DrawAngleLine", "7"},
      {"WAVE_INFO_0", "RawSampleStep", "RawSampleRate", "8"},
      {"WAVE_INFO_0", "1DFFTOutputSize", "1DFFTOutputCols", "77"},
      {"WAVE_INFO_0", "2DFFTOutputSize", "2DFFTOutputCols", "9"},
      {"CHIPCONFIGINFO", "RegisterAutoBootupEnable", "RegisterAutoBootup", "5"},
  };
  // Serves as a control. If the reader ignored both the key and its old spelling, the two records
  // would be equal and the comparison would prove nothing, so the saved text must also differ from
  // that of an empty file.
  Record defaults = NewRecord();
  ASSERT_EQ(Load(File(""), defaults.get()), 1);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.spelling);
    LogCapture log;
    Record byKey = NewRecord();
    Record bySpelling = NewRecord();
    auto block = [&](const char* key) {
      return File(std::string("[") + r.section + "]\r\n" + key + " = " + r.value + "\r\n\r\n");
    };
    ASSERT_EQ(Load(block(r.key), byKey.get()), 1);
    ASSERT_EQ(Load(block(r.spelling), bySpelling.get()), 1);
    const std::string saved = Save(byKey.get());
    EXPECT_NE(saved, Save(defaults.get()));
    EXPECT_EQ(Save(bySpelling.get()), saved);
    EXPECT_NE(saved.find(std::string(r.key) + " = " + r.value + "\r\n"), std::string::npos);
    EXPECT_FALSE(log.Contains(2, "Unknown tag"));
  }
}

// Sections differ in how they treat an unknown key, and the counts fix these differences. The
// misspelt header is accepted and its message carries the correct section name. In the chip
// section an unknown key passes silently, as does a whole section of unknown name. A comment is no
// unknown line even when it contains an equals sign.
TEST_F(RadarConfigFile, UnknownLinesAreReportedPerSection) {
  LogCapture log;
  Record p = NewRecord();
  const std::string text = File(
      "[PROTOCAL]\r\nSupportVersion = 3\r\nBogus = 1\r\n\r\n"
      "[NETDATA]\r\nnot a key line\r\n\r\n"
      "[MULTI_WAVE_INFO]\r\nWaveCount = 1\r\nSelectWaveIndex = 0\r\n\r\n"
      "[CHIPCONFIGINFO]\r\nSomethingNew = 1\r\n\r\n"
      "[WAVE_INFO_0]\r\nSomethingNew = 1\r\n\r\n"
      "[TOURMALINE_CONFIG_INFO]\r\nSomethingNew = 1\r\n\r\n"
      "[GESTURE]\r\n# a comment = 1\r\nMoveWinLen = 1\r\n\r\n"
      "[NOSUCHSECTION]\r\nA = 1\r\n\r\n");
  ASSERT_EQ(Load(text, p.get()), 1);
  EXPECT_EQ(p->PROTOCOL.SupportVersion, 3);
  EXPECT_EQ(p->GESTURE.MoveWinLen, 2);  // raised to 2
  EXPECT_EQ(log.Count("Unknown tag in [PROTOCOL] Field!\r\n"), 1);
  EXPECT_EQ(log.Count("Unknown tag in [NETDATA] Field!\r\n"), 1);
  EXPECT_EQ(log.Count("Unknown tag in [MULTI_WAVE_INFO] Field!\r\n"), 1);
  EXPECT_EQ(log.Count("Unknown tag in [GESTURE] Field!\r\n"), 0);
  EXPECT_EQ(log.Count("Unknown tag in [CHIPCONFIGINFO] Field!\r\n"), 0);
  EXPECT_EQ(log.Count("Unknown tag in [NOSUCHSECTION] Field!\r\n"), 0);
}

TEST_F(RadarConfigFile, NumberForms) {
  Record p = NewRecord();
  // The fields need different number readers. Plain settings are decimal, so 0x10 stops after the
  // 0, whereas the USB identifiers are hexadecimal with or without the prefix: 5741 becomes
  // 0x5741. Lists accept both notations, a minus sign before a prefix, and either separator. For
  // the byte size, 263 is 256 + 7, which leaves 7, and the count with eleven digits ends at the
  // largest 32-bit value.
  ASSERT_EQ(Load(File("[PROTOCOL]\r\nSupportVersion = 0x10\r\nReadSNInfo = 12abc\r\nWriteRegister = -7\r\n\r\n"
                      "[PERIPHERALDEVICE]\r\nUSBVID = 0x1a2B\r\nUSBPID = 5741\r\nByteSize = 263\r\n\r\n"
                      "[CALIBRATIONINFO]\r\nRemapRxIndex = 0x10;2,-0x3,x\r\nPhaseCalibration_Result = 1e-2,0.5\r\n\r\n"
                      "[BGREMOVE]\r\nNoiseCoef = 2.5e1\r\nBGAccAvgCount = 99999999999\r\n\r\n"),
                 p.get()),
            1);
  EXPECT_EQ(p->PROTOCOL.SupportVersion, 0);  // decimal reading stops at the x
  EXPECT_EQ(p->PROTOCOL.ReadSNInfo, 12);
  EXPECT_EQ(p->PROTOCOL.WriteRegister, -7);
  EXPECT_EQ(p->PERIPHERALDEVICE.USBVID, 0x1A2B);
  EXPECT_EQ(p->PERIPHERALDEVICE.USBPID, 0x5741);
  EXPECT_EQ(p->PERIPHERALDEVICE.ByteSize, 7);  // stored in 8 bits
  // The item x is not a number and gives 0, but it still takes its place in the list. The fifth
  // entry was not given at all and keeps the default of -1.
  const int remap[] = {16, 2, -3, 0, -1};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(p->CALIBRATIONINFO.RemapRxIndex[i], remap[i]) << i;
  EXPECT_EQ(p->CALIBRATIONINFO.PhaseCalibration_Result[0], 0.01);
  EXPECT_EQ(p->BGREMOVE.NoiseCoef, 25.0);
  EXPECT_EQ(p->BGREMOVE.BGAccAvgCount, INT32_MAX);
}

// A value ends at a NUL byte, and blanks before it are trimmed as at the
// end of a line: the text saved after a load loads to the same record.
TEST_F(RadarConfigFile, AValueEndsAtANulByte) {
  // An array rather than a pointer, so that sizeof covers the bytes behind the NULs. An escape
  // like \0 also takes in octal digits that follow it, so the next character must not be one; here
  // they are a j, another escape, a backquote and a blank.
  static const char kText[] =
      "[VERSION]\r\nVer=1.1.6\r\n\r\n"
      "[DATASAVE]\r\nDataPath = Records \0junk\r\n\r\n"
      "[NETDATA]\r\nServerAddr = host.local = \0\0`junk\r\nDataPort = 12\0 34\r\n\r\n";
  Record p = NewRecord();
  // The 1 subtracted is the terminator the compiler adds to the literal. The address also shows
  // that a line is split at its first equals sign: the later one belongs to the value and stays,
  // while the blank between it and the NUL is trimmed.
  ASSERT_EQ(Load(std::string(kText, sizeof kText - 1), p.get()), 1);
  EXPECT_STREQ(p->NETDATA.ServerAddr, "host.local =");
  EXPECT_EQ(p->NETDATA.DataPort, 12);
  EXPECT_STREQ(p->DATASAVE.DataPath, (std::wstring(kProgramFolderW) + L"Records").c_str());
  const std::string text = Save(p.get());
  EXPECT_NE(text.find("\r\nServerAddr = host.local =\r\n"), std::string::npos) << text;
  Record back = NewRecord();
  ASSERT_EQ(Load(text, back.get()), 1);
  EXPECT_EQ(Save(back.get()), text);
}

// Blanks around keys, "=", keywords and list items do not matter; blank
// lines separate blocks; the data path and server address keep theirs.
TEST_F(RadarConfigFile, BlanksAndCase) {
  Record p = NewRecord();
  // Several rules meet in one text: keys match in any letter case, a line of blanks and tabs ends
  // a block just as an empty one does, and a header may have blanks inside its brackets. A #
  // behind a value does not start a comment, so that data type is no known keyword and falls back
  // to the default.
  ASSERT_EQ(Load("  [VERSION]  \r\n Ver = 1.1.6 \r\n \t \r\n"
                 "[CHIPCONFIGINFO] \r\n chiptype =  Sensor_QuartzB \t\r\nTxChannelBit = 1 ,\t3\r\n"
                 "CHIPCOUNT=2\r\nDataType = has_fft # not a comment\r\n\r\n"
                 "[DATASAVE]\r\nDataPath =  My Records/run 1  \r\n  \r\n"
                 "[NETDATA]\r\nServerAddr = host name.local\r\n\r\n"
                 "[ PROTOCOL ]\r\nSupportVersion\t=\t4\r\n\r\n",
                 p.get()),
            1);
  EXPECT_EQ(p->CHIPCONFIGINFO.ChipType, RADAR_CHIP_QUARTZ_B);
  EXPECT_EQ(p->CHIPCONFIGINFO.TxChannelBit[1], 3);
  EXPECT_EQ(p->CHIPCONFIGINFO.ChipCount, 2);
  EXPECT_EQ(p->CHIPCONFIGINFO.DataType, RADAR_DATA_1DFFT);  // "has_fft#notacomment" is no keyword
  EXPECT_STREQ(p->DATASAVE.DataPath, (std::wstring(kProgramFolderW) + L"My Records/run 1").c_str());
  EXPECT_STREQ(p->NETDATA.ServerAddr, "host name.local");
  EXPECT_EQ(p->PROTOCOL.SupportVersion, 4);

  // A path with a blank survives a round trip.
  std::string text = Save(p.get());
  EXPECT_NE(text.find("\r\nDataPath = My Records/run 1\r\n"), std::string::npos);
  Record back = NewRecord();
  ASSERT_EQ(Load(text, back.get()), 1);
  EXPECT_STREQ(back->DATASAVE.DataPath, p->DATASAVE.DataPath);
}

// The blank sits exactly where the text is cut. If it were kept, the next load would trim it as
// the end of a line, and saving would then give a different text from the same record.
TEST_F(RadarConfigFile, AnAddressCutToItsFieldKeepsNoBlankAtTheCut) {
  Record p = NewRecord();
  // 30 characters, a blank at the cut (31st), then more.
  ASSERT_EQ(Load("[VERSION]\r\nVer=1.1.6\r\n\r\n[NETDATA]\r\nServerAddr = board.with.a.long.name.local.x y\r\n\r\n", p.get()), 1);
  EXPECT_STREQ(p->NETDATA.ServerAddr, "board.with.a.long.name.local.x");
  // Saving and loading again changes nothing.
  std::string text = Save(p.get());
  Record back = NewRecord();
  ASSERT_EQ(Load(text, back.get()), 1);
  EXPECT_EQ(Save(back.get()), text);
}

// Backslashes become slashes and the drive is dropped, so a path from Windows lands under the
// program folder. A path that begins with a slash is absolute and is kept. An empty value means
// the program folder itself, with its trailing slash.
TEST_F(RadarConfigFile, PathsWrittenOnWindows) {
  struct Case {
    const char* stored;
    std::wstring read;
  };
  const Case cases[] = {
      {"Records\\run1", std::wstring(kProgramFolderW) + L"Records/run1"},
      {"C:\\RadarData", std::wstring(kProgramFolderW) + L"RadarData"},
      {"/srv/radar", L"/srv/radar"},
      {"", kProgramFolderW},
  };
  for (const Case& c : cases) {
    Record p = NewRecord();
    ASSERT_EQ(Load(File(std::string("[DATASAVE]\r\nDataPath = ") + c.stored + "\r\n\r\n"), p.get()), 1);
    EXPECT_STREQ(p->DATASAVE.DataPath, c.read.c_str()) << c.stored;
  }
  // A path longer than the field is cut, never overrun.
  Record p = NewRecord();
  ASSERT_EQ(Load(File("[DATASAVE]\r\nDataPath = " + std::string(400, 'd') + "\r\n\r\n"), p.get()), 1);
  // The limit applies to the finished path: 21 characters of program folder leave room for 238 of
  // the 400 letters.
  EXPECT_EQ(std::wcslen(p->DATASAVE.DataPath), 259u);
}

// Partial and odd section layouts.
TEST_F(RadarConfigFile, SectionLayouts) {
  // Blocks are separated by empty lines, not by headers. As there is none before the second
  // header, that header and the line under it are both unknown lines of the gesture section, which
  // accounts for the count of 2, and the vital sign setting keeps its default.
  LogCapture log;
  Record p = NewRecord();
  ASSERT_EQ(Load(File("[GESTURE]\r\nMoveWinLen = 5\r\n[VITALSIGN]\r\nDrawAngleLine = 1\r\n\r\n"
                      "[WAVE_INFO_7]\r\nChirpsPerFrame = 7\r\n\r\n[WAVE_INFO_]\r\nChirpsPerFrame = 8\r\n\r\n"
                      "[WAVE_INFO_2]\r\nChirpsPerFrame = 9\r\n\r\n"
                      "[WAVE_INFO_0]\r\nChirpsPerFrame = 0\r\n1DFFTOutputSize = 40\r\nRawSampleStep = 2\r\n\r\n"),
                 p.get()),
            1);
  // One block: the second header is a line of [GESTURE].
  EXPECT_EQ(p->GESTURE.MoveWinLen, 5);
  EXPECT_EQ(p->VITALSIGN.DrawAngleLine, 0);
  EXPECT_EQ(log.Count("Unknown tag in [GESTURE] Field!\r\n"), 2);
  // The section numbered 7 and the one without a number must reach none of the four waves. Waves 1
  // and 3 staying at 32 chirps shows, among other things, that 7 is not clamped to the last wave.
  // The chirp count of 0 in wave 0 is raised to 1, and the row count and the calculation size
  // follow it.
  const tagRADAR_WAVE_INFO* w = p->MULTI_WAVE_INFO.WaveInfo;
  EXPECT_EQ(w[2].ChirpsPerFrame, 9);  // wave 2 is read although WaveCount is 1
  EXPECT_EQ(w[3].ChirpsPerFrame, 32);
  EXPECT_EQ(w[1].ChirpsPerFrame, 32);
  EXPECT_EQ(w[0].ChirpsPerFrame, 1);
  EXPECT_EQ(w[0]._1DFFTOutputRows, 1);  // 0 from the reader, then at least one row
  EXPECT_EQ(w[0]._2DFFTCalcSize, 1);
  EXPECT_EQ(w[0]._1DFFTOutputCols, 40);
  EXPECT_EQ(w[0].RawSampleRate, 2);
}

// The order of the blocks matters. A chip block that comes second overwrites the transmit power of
// wave 0 and sets its output rows back to the full frame, 0 to 64, but leaves the 64 chirps that
// the wave block has read. A sample offset found in the chip block is stored in wave 0.
TEST_F(RadarConfigFile, ChipBlockAfterWaveBlockResetsWaveZero) {
  Record p = NewRecord();
  ASSERT_EQ(Load(File("[WAVE_INFO_0]\r\nChirpsPerFrame = 64\r\n1DFFTOutputStartRow = 3\r\n1DFFTOutputRows = 16\r\n"
                      "TxPOutdBm = 1.5\r\n\r\n"
                      "[CHIPCONFIGINFO]\r\nTxPOutdBm = 7.5\r\nRawSampleOffset = 99\r\n\r\n"),
                 p.get()),
            1);
  const tagRADAR_WAVE_INFO& w = p->MULTI_WAVE_INFO.WaveInfo[0];
  EXPECT_EQ(w._1DFFTOutputStartRow, 0);
  EXPECT_EQ(w._1DFFTOutputRows, 64);
  EXPECT_EQ(w.TxPOutdBm[0][0], 7.5);
  EXPECT_EQ(w.RawSampleOffset, 99);
  // The chip power line: old form fills all 16 entries, the group form the first.
  EXPECT_EQ(p->CHIPCONFIGINFO.TxPOutdBm[0][15], 7.5);
}

// The table has 256 places, so of the 300 groups those from 256 on are dropped, and slot 255 must
// hold group 255 intact. In the second list the first group has three items instead of four. It is
// not used, yet it keeps its slot: the slot shows the default values and the next group goes to
// slot 1.
TEST_F(RadarConfigFile, AngleTables) {
  std::string groups;
  for (int i = 0; i < 300; ++i) groups += std::to_string(i) + "," + std::to_string(i + 1) + ",0,2.5;";
  Record p = NewRecord();
  ASSERT_EQ(Load(File("[OBJECTDETECT]\r\nHorzAngleInfo = " + groups + "\r\nVertAngleInfo = 1,2,3;4,5,1,7.5;\r\n\r\n"),
                 p.get()),
            1);
  EXPECT_EQ(p->OBJECTDETECT.HorzAngleInfo[255].ChannelA, 255);
  EXPECT_EQ(p->OBJECTDETECT.HorzAngleInfo[255].Spacing, 2.5);
  const tagRADAR_ANGLE_PAIR_INFO& skipped = p->OBJECTDETECT.VertAngleInfo[0];
  EXPECT_EQ(skipped.ChannelA, -1);
  EXPECT_EQ(skipped.ChannelB, -1);
  EXPECT_EQ(skipped.Spacing, 6.25);
  EXPECT_EQ(p->OBJECTDETECT.VertAngleInfo[1].ChannelA, 4);
  EXPECT_EQ(p->OBJECTDETECT.VertAngleInfo[1].PhaseInvert, 1);
  EXPECT_EQ(p->OBJECTDETECT.VertAngleInfo[1].Spacing, 7.5);
}

// Phase-shift lists are brought to whole steps of four: two values are filled up with zeros and
// the fifth of five is dropped. Keys for front-ends match in any letter case as well, and a key
// numbered 2 lies past the two front-ends of the record.
TEST_F(RadarConfigFile, FrontEnds) {
  Record p = NewRecord();
  ASSERT_EQ(Load(File("[TOURMALINE_CONFIG_INFO]\r\nUseTourmaline = 1\r\nTourmalineCount = 2\r\n"
                      "Tourmaline0_PhaseShift = 1.00,2.00\r\nTourmaline1_TxRotation = 1\r\n"
                      "tourmaline1_phaseshift = 5,6,7,8,9\r\nTourmaline2_TxRotation = 1\r\n\r\n"),
                 p.get()),
            1);
  const CPtrListCtrl& first = p->TOURMALINE_CONFIG_INFO.TourmalineInfo[0].PhaseShift;
  ASSERT_EQ(first.GetCount(), 4);
  const double want[] = {1.0, 2.0, 0.0, 0.0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(RadarParameter_PhaseShiftValue(first.GetU64(i)), want[i]);
  EXPECT_EQ(p->TOURMALINE_CONFIG_INFO.TourmalineInfo[1].TxRotation, 1);
  EXPECT_EQ(p->TOURMALINE_CONFIG_INFO.TourmalineInfo[1].PhaseShift.GetCount(), 4);

  std::string text = Save(p.get());
  EXPECT_NE(text.find("Tourmaline1_PhaseShift = 5.00,6.00,7.00,8.00\r\n"), std::string::npos);
  Record back = NewRecord();
  ASSERT_EQ(Load(text, back.get()), 1);
  EXPECT_EQ(Save(back.get()), text);
}

// Legacy gain keys index the gain tables: codes outside a table give its
// first row; the state of one load never reaches another.
TEST_F(RadarConfigFile, LegacyGainKeys) {
  // The expected power in the last channel of chip 0 and the first of chip 1, and the expected
  // receive gain of chip 0.
  struct Case {
    const char* lines;
    double tx0;
    double tx1;
    double rx0;
  };
  const Case cases[] = {
      {"TxGainLevel = Special,Recommended\r\nTxGainCode = 3,1\r\n", 1.0, 8.0, 29.52},   // rows 28 and 14
      {"TxGainCode = 1\r\n", 11.8, 5.0, 29.52},                                       // level 0: row 1, chip 0 only
      {"TxGainCode = -20,40\r\nRxGainCode = -1,2\r\n", 12.0, 12.0, 29.52},            // outside: row 0
      {"RxGainCode = 2,99\r\n", 5.0, 5.0, 23.96},
      {"TxGainLevel = Bogus;Professional\r\n", 8.5, 12.0, 29.52},                     // rows 13 and 0
  };
  // The row is the start of the level's range plus the code. The cases imply a start of 25 for
  // Special (25 + 3 = 28) and 13 for Recommended (13 + 1 = 14). An unknown level word gives 13
  // too, while a missing level line gives 0. One value in a list concerns chip 0 alone, so chip 1
  // keeps its 5.0. Channel 15 is checked because a code applies to the chip's whole row of
  // channels.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    Record p = NewRecord();
    ASSERT_EQ(Load(File(std::string("[CHIPCONFIGINFO]\r\n") + c.lines + "\r\n"), p.get()), 1);
    EXPECT_EQ(p->CHIPCONFIGINFO.TxPOutdBm[0][15], c.tx0);
    EXPECT_EQ(p->CHIPCONFIGINFO.TxPOutdBm[1][0], c.tx1);
    EXPECT_EQ(p->CHIPCONFIGINFO.RxGaindB[0][7], c.rx0);
  }
}

// The second text names no level and so must use row 1, giving 11.8. If the level Special from the
// other thread's text, or from an earlier load, remained anywhere outside the call, the row would
// be different and the mismatch would be counted.
TEST_F(RadarConfigFile, LoadsOnTwoThreadsStayApart) {
  const std::string a = File("[CHIPCONFIGINFO]\r\nTxGainLevel = Special\r\nTxGainCode = 3\r\n\r\n");
  const std::string b = File("[CHIPCONFIGINFO]\r\nTxGainCode = 1\r\n\r\n");
  std::vector<int> wrong(2, 0);
  // Each thread has a record and a counter slot of its own, so the test adds no shared writes.
  // Mismatches are counted and compared after the threads have ended.
  auto run = [&](const std::string& text, double want, int slot) {
    Record p = NewRecord();
    for (int i = 0; i < 200; ++i) {
      Load(text, p.get());
      if (p->CHIPCONFIGINFO.TxPOutdBm[0][0] != want) ++wrong[slot];
    }
  };
  std::thread t1(run, a, 1.0, 0), t2(run, b, 11.8, 1);
  // Both joins must come before the counters are read; they are also what keeps the captured
  // vector alive for as long as the threads use it.
  t1.join();
  t2.join();
  EXPECT_EQ(wrong[0], 0);
  EXPECT_EQ(wrong[1], 0);
}

// Covers chip keys that are read although the file has the current version. The clock is 50
// divided by the given number: 50 / 2 = 25 and 50 / 4 = 12.5. A merged channel means one lane and
// an unmerged one means two; the fourth chip has no item and keeps 2. Receive gains without a
// semicolon are one value per chip, spread over that chip's channels.
TEST_F(RadarConfigFile, OtherLegacyChipKeys) {
  Record p = NewRecord();
  ASSERT_EQ(Load(File("[CHIPINFO]\r\nChipType = Sensor_Gen22\r\nCascadingMode = 4Chip\r\nTxType = Tx1\r\n"
                      "RxType = rx3\r\nDSRate = 8\r\nEnableLowPower = 3\r\nSPIClockDiv = 2,0,4\r\n"
                      "SPIMerged = 1,0,1\r\nLVDSClock = 100,200\r\nHighPassFilterFreq = 150K\r\n"
                      "RxGaindB = 25.5,23\r\nRegisterAutoBootupEnable = 1\r\n\r\n"),
                 p.get()),
            1);
  const tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  EXPECT_EQ(c.ChipType, RADAR_CHIP_GARNET_EH);
  EXPECT_EQ(c.ChipCount, 4);
  EXPECT_EQ(c.TxChannelBit[3], -1);
  EXPECT_EQ(c.RxChannelBit[2], 0);  // 4, then only the chip type's two RX bits are kept
  EXPECT_EQ(c.MCUDSRate, 8);
  EXPECT_EQ(c.LowPowerLevel, 3);
  EXPECT_EQ(c.SPIClockMHz[0], 25.0);
  EXPECT_EQ(c.SPIClockMHz[1], 50.0 / 3.0);  // a zero divisor leaves the clock
  EXPECT_EQ(c.SPIClockMHz[2], 12.5);
  const int lanes[] = {1, 2, 1, 2};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(c.SPIChannels[k], lanes[k]) << k;
  EXPECT_EQ(c.LVDSClockMHz[1], 200.0);
  EXPECT_EQ(c.HPFType, RADAR_HPF_150K);
  EXPECT_EQ(c.RxGaindB[0][9], 25.5);
  EXPECT_EQ(c.RxGaindB[1][0], 23.0);
  EXPECT_EQ(c.RegisterAutoBootup, 1);
}

// Broken files load without a crash and with a clear result; counts end
// within the record's capacities.
TEST_F(RadarConfigFile, BrokenFiles) {
  // The list becomes "7,7,7," and so on, 100000 items in all, far more than any of the lists it is
  // given to can hold.
  std::string longList(200000, '7');
  for (size_t i = 1; i < longList.size(); i += 2) longList[i] = ',';
  const std::string full = Save(InitRecord().get());
  struct Case {
    const char* name;
    std::string text;
    int result;
  };
  const Case cases[] = {
      {"truncated in a key", full.substr(0, full.find("RangeGateMax") + 5), 1},
      {"version block cut after its header", full.substr(0, 9), 0},
      {"version line cut", full.substr(0, 12), 1},  // a version block without a version: an older file
      {"huge counts", File("[CHIPCONFIGINFO]\r\nChipCount = 99999\r\n\r\n[MULTI_WAVE_INFO]\r\nWaveCount = -5\r\n\r\n"
                           "[TOURMALINE_CONFIG_INFO]\r\nUseTourmaline = 1\r\nTourmalineCount = 1000\r\n"
                           "Tourmaline1_TxRotation = 1\r\n\r\n"), 1},
      {"negative codes", File("[CHIPCONFIGINFO]\r\nTxGainCode = -2147483648\r\nRxGainCode = -5\r\n"
                              "TxGainLevel = Special\r\nChipAddr = -1,0x1FF\r\n\r\n"), 1},
      {"very long lines", File("[CALIBRATIONINFO]\r\nRemapRxIndex = " + longList + "\r\nIVCMOffset = " + longList +
                               "\r\n\r\n[CHIPCONFIGINFO]\r\nTxPOutdBm = " + longList + "\r\n2DFFTPeakThreshold = " +
                               longList + "\r\n\r\n[WAVE_INFO_1]\r\nTxAntiPhase = " + longList + "\r\n\r\n"), 1},
      {"binary noise", File(std::string("[PROTOCOL]\r\n\x01\x02=\xff\xfe\r\n=\r\n==\r\n\0\r\n\r\n", 25)), 1},
      {"register block without body", File("[FPGACONFIGREGISTER]\r\n\r\n[CHIPCONFIGREGISTER9]\r\n0x1 = 0x2\r\n\r\n"), 1},
  };
  // The limits are checked after refused texts too, since those leave a default record that must
  // also be valid. The save at the end runs the writer over whatever the broken text has produced.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Record p = NewRecord();
    EXPECT_EQ(Load(c.text, p.get()), c.result);
    EXPECT_GE(p->CHIPCONFIGINFO.ChipCount, 1);
    EXPECT_LE(p->CHIPCONFIGINFO.ChipCount, 4);
    EXPECT_GE(p->MULTI_WAVE_INFO.WaveCount, 1);
    EXPECT_LE(p->MULTI_WAVE_INFO.WaveCount, 4);
    EXPECT_GE(p->TOURMALINE_CONFIG_INFO.TourmalineCount, 0);
    EXPECT_LE(p->TOURMALINE_CONFIG_INFO.TourmalineCount, 2);
    for (int w = 0; w < 4; ++w) EXPECT_GE(p->MULTI_WAVE_INFO.WaveInfo[w]._2DFFTCalcSize, 1);
    Save(p.get());  // and writes back without trouble
  }
  // These checks pick their texts by position in the table above, so a new case belongs at its
  // end. Index 3 is the one with huge counts, 4 the negative codes and 5 the long lines.
  Record p = NewRecord();
  ASSERT_EQ(Load(cases[3].text, p.get()), 1);
  EXPECT_EQ(p->CHIPCONFIGINFO.ChipCount, 4);
  EXPECT_EQ(p->MULTI_WAVE_INFO.WaveCount, 1);
  EXPECT_EQ(p->TOURMALINE_CONFIG_INFO.TourmalineCount, 2);
  EXPECT_EQ(p->TOURMALINE_CONFIG_INFO.TourmalineInfo[1].TxRotation, 1);
  ASSERT_EQ(Load(cases[4].text, p.get()), 1);
  // A negative code leads outside the gain table even with the level Special, so row 0 applies,
  // which holds 12.0. The most negative 32-bit value is used because it is the one most easily
  // mishandled by arithmetic on the code.
  EXPECT_EQ(p->CHIPCONFIGINFO.TxPOutdBm[0][0], 12.0);
  EXPECT_EQ(p->CHIPCONFIGINFO.RxGaindB[0][0], 29.52);
  EXPECT_EQ(p->CHIPCONFIGINFO.ChipAddr[1], 0xFF);
  ASSERT_EQ(Load(cases[5].text, p.get()), 1);
  EXPECT_EQ(p->CALIBRATIONINFO.RemapRxIndex[255], 7);
  EXPECT_EQ(p->CHIPCONFIGINFO.TxPOutdBm[0][15], 7.0);
}

TEST_F(RadarConfigFile, Files) {
  // mkdtemp writes the chosen name into this array, so it must be writable and not a string
  // literal.
  char folder[] = "/tmp/vrx-config-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  SetProgramPathA(folder);
  Record p = InitRecord();
  p->CHIPCONFIGINFO.ChipType = RADAR_CHIP_ONYX_IV;

  // A relative name is a file in the program folder.
  EXPECT_EQ(VRX_Interface_RadarParameter_SaveToFile(L"Radar_Config.ini", p.get()), 1);
  std::string file = std::string(folder) + "/Radar_Config.ini";
  unsigned char* data = nullptr;
  // The file is read back without the loader, so the bytes on disk are compared with the saved
  // text independently of the reader. The data belongs to the caller until it is released below.
  int length = ReadFileDataA(file.c_str(), &data);
  ASSERT_GT(length, 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), Save(p.get()));
  ReleaseFileData(data);

  Record back = NewRecord();
  // Widening byte by byte is correct here because the path is plain ASCII.
  std::wstring wide(file.begin(), file.end());
  EXPECT_EQ(VRX_Interface_RadarParameter_LoadFromFile(wide.c_str(), back.get()), 1);
  EXPECT_EQ(back->CHIPCONFIGINFO.ChipType, RADAR_CHIP_ONYX_IV);
  EXPECT_STREQ(back->ConfigPath, wide.c_str());

  // Missing or empty files give the defaults and an empty path.
  EXPECT_EQ(VRX_Interface_RadarParameter_LoadFromFile(L"missing.ini", back.get()), 0);
  EXPECT_EQ(back->CHIPCONFIGINFO.ChipType, RADAR_CHIP_GARNET_D);
  EXPECT_EQ(back->ConfigPath[0], L'\0');
  // A written file of length 0 is handled like a missing one, as is a null name.
  WriteFileDataA((std::string(folder) + "/empty.ini").c_str(), "", 0, 0);
  EXPECT_EQ(VRX_Interface_RadarParameter_LoadFromFile(L"empty.ini", back.get()), 0);
  EXPECT_EQ(VRX_Interface_RadarParameter_LoadFromFile(nullptr, back.get()), 0);

  // A file without a version block still names the path it came from.
  const char* old = "[PROTOCOL]\r\nA=1\r\n\r\n";
  ASSERT_EQ(WriteFileDataA((std::string(folder) + "/old.ini").c_str(), old, static_cast<int>(std::strlen(old)), 0), 1);
  EXPECT_EQ(VRX_Interface_RadarParameter_LoadFromFile(L"old.ini", back.get()), 0);
  // The path is stored as it was given, not in its resolved form, and the refused text does not
  // clear it.
  EXPECT_STREQ(back->ConfigPath, L"old.ini");

  // A failed write is reported.
  LogCapture log;
  // Cleared first, so that the value checked after the call comes from this failed write. It also
  // means that the logging done by the save must not overwrite errno before it returns.
  errno = 0;
  EXPECT_EQ(VRX_Interface_RadarParameter_SaveToFile(L"no/such/folder/x.ini", p.get()), 0);
  EXPECT_EQ(errno, ENOENT) << "the reason callers report";
  EXPECT_TRUE(log.Contains(3, "VRX_Interface_RadarParameter_SaveToFile"));
  EXPECT_EQ(VRX_Interface_RadarParameter_SaveToFile(nullptr, p.get()), 0);

  // The folder can be removed only when it is empty, so the files go first.
  unlink(file.c_str());
  unlink((std::string(folder) + "/empty.ini").c_str());
  unlink((std::string(folder) + "/old.ini").c_str());
  rmdir(folder);
}

// A load that reads nothing still gives the defaults, and says which file
// and why in one failure line.
TEST_F(RadarConfigFile, FileThatGivesNothingIsLoggedWithItsPathAndTheReason) {
  char folder[] = "/tmp/vrx-config-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string base = folder;
  ASSERT_EQ(WriteFileDataA((base + "/empty.ini").c_str(), "", 0, 0), 1);
  // A directory with a file's name covers the case where the path exists but cannot be read as a
  // file.
  ASSERT_EQ(mkdir((base + "/sub.ini").c_str(), 0755), 0);
  const char* text = "[VERSION]\r\nVer=1.1.6\r\n\r\n";
  ASSERT_EQ(WriteFileDataA((base + "/locked.ini").c_str(), text, static_cast<int>(std::strlen(text)), 0), 1);
  ASSERT_EQ(chmod((base + "/locked.ini").c_str(), 0), 0);

  struct Case {
    std::string file;  // empty: no name given
    std::string reason;
  };
  // The reasons are the C library's own English error texts, except for the empty file and the
  // missing name, where no system call fails and the loader has to supply its own words.
  std::vector<Case> cases = {
      {base + "/missing.ini", "No such file or directory"},
      {base + "/empty.ini", "the file is empty"},
      {base + "/sub.ini", "Is a directory"},
      {"", "no file name given"},
  };
  if (geteuid() != 0) cases.push_back({base + "/locked.ini", "Permission denied"});  // root reads anything
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Record p = InitRecord();
    p->CHIPCONFIGINFO.ChipType = RADAR_CHIP_ONYX_IV;
    LogCapture log;
    const std::wstring wide(c.file.begin(), c.file.end());
    EXPECT_EQ(VRX_Interface_RadarParameter_LoadFromFile(c.file.empty() ? nullptr : wide.c_str(), p.get()), 0);
    EXPECT_EQ(p->CHIPCONFIGINFO.ChipType, RADAR_CHIP_GARNET_D);
    // The line is compared as a whole, so the path must appear in it unchanged. The count of 1
    // rules out a second report from a lower layer with the same text, and the level is checked
    // separately below.
    const std::string line = c.file.empty() ? "VRX_Interface_RadarParameter_LoadFromFile: no file name given\r\n"
                                            : "VRX_Interface_RadarParameter_LoadFromFile: reading " + c.file +
                                                  " failed: " + c.reason + "\r\n";
    EXPECT_EQ(log.Count(line), 1);
    EXPECT_TRUE(log.Contains(3, line));
  }
  unlink((base + "/empty.ini").c_str());
  unlink((base + "/locked.ini").c_str());
  rmdir((base + "/sub.ini").c_str());
  rmdir(folder);
}

}  // namespace
