/*
 * Checks the recorder by running it on a real temporary folder and comparing what ends up on disk,
 * byte for byte where the content matters. A test sets limits and modes first, because they take
 * effect at the next start, then starts a recording, feeds it generated blocks or receiver bytes
 * and reads the folder back. The fixture's helpers ask the recorder for its current folder, so
 * they follow each new start. Failures are provoked through the file system: a plain file where a
 * folder is needed, or a folder or a link to a full device under the name of a data file.
 */
#include "procyra/flow/RadarDataSaver.h"

#include "procyra/device/RadarDevice_File.h"

#include "procyra/parameter/RadarConfigFile.h"

#include "commora/FileUtil.h"
#include "procyra/flow/PipelineTestSupport.h"
#include "procyra/parameter/RadarParameter.h"

#include <gtest/gtest.h>

#include <memory>

#include <cstring>
#include <map>
#include <regex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace pipeline_test;

constexpr int kBlock = 65536;  // 1/16 MB, so megabyte totals are exact

// A recorder whose root is a fresh temporary folder.
class SaverTest : public ::testing::Test {
protected:
  // Only the root is set here; limits and modes stay as the constructor leaves them, so a test
  // must set those it depends on.
  void SetUp() override { m_saver.SetRootPath(Utf8ToWide(m_root.Path().c_str()).c_str()); }
  // Folder names come from the date and time, so tests ask for the folder instead of predicting
  // it. The answer survives a stop and changes with the next start.
  std::string Folder() {
    CBaseStringW folder;
    m_saver.GetCurrentFolder(&folder);
    return folder.ToUtf8();
  }
  // Writes n bytes of source (from offset on) in blocks.
  void WriteBlocks(const std::vector<unsigned char>& source, size_t from = 0) {
    // The last block is cut to what is left. 4.5 MB goes out as 72 full blocks, and an empty
    // source writes nothing.
    for (size_t at = from; at < source.size(); at += kBlock)
      m_saver.WriteBlock(source.data() + at, static_cast<int>(std::min<size_t>(kBlock, source.size() - at)));
  }
  // Data files of the current recording (snapshot and folders left out).
  std::vector<std::string> DataFiles() {
    std::vector<std::string> out;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    for (auto& name : ListFolder(Folder()))
      if (name.rfind("RadarData_", 0) == 0) out.push_back(name);
    return out;
  }
  std::vector<unsigned char> Content(const std::string& name) {
    std::string path = Folder() + "/" + name;
    // The size check keeps the subtraction from wrapping below zero for very short names.
    // Unpacking ".gz" files lets both kinds be compared with the same source bytes.
    return name.size() > 3 && name.substr(name.size() - 3) == ".gz" ? GunzipBytes(path) : ReadBytes(path);
  }

  // Members are destroyed in reverse order, so the recorder closes its files while the folder
  // object still exists. Keep m_root declared first.
  TempFolder m_root;
  CRadarDataSaver m_saver;
};

// Only the end is clamped to the data; fromMB must not lie beyond it. For 4 to 4.5 MB the result
// is bytes 4194304 up to, not including, 4718592.
std::vector<unsigned char> Slice(const std::vector<unsigned char>& v, double fromMB, double toMB) {
  size_t from = static_cast<size_t>(fromMB * 1048576), to = static_cast<size_t>(toMB * 1048576);
  return std::vector<unsigned char>(v.begin() + from, v.begin() + std::min(to, v.size()));
}

// The plain and compressed cases expect the same source ranges, so the limit counts bytes before
// compression. With limit 2, a file at 2.9375 MB still counts as 2 whole megabytes and takes one
// more block; at 3 MB it is over the limit, and the next block opens a new file.
struct RotationCase {
  const char* label;
  int limitMB, limitCount, compress;
  double recordedMB;
  // Files kept, with the megabytes of the source each one holds.
  std::vector<std::tuple<const char*, double, double>> files;
};

// A file is full once its whole megabytes exceed the limit, so with 1 MB a
// file holds 2 MB; with a count limit the oldest files go when a new one opens.
const RotationCase kRotationCases[] = {
    {"limit1_count2", 1, 2, 0, 4.5, {{"RadarData_2.dat", 2, 4}, {"RadarData_3.dat", 4, 4.5}}},
    {"limit1_count2_gz", 1, 2, 1, 4.5, {{"RadarData_2.gz", 2, 4}, {"RadarData_3.gz", 4, 4.5}}},
    {"limit1_nocount", 1, 0, 0, 4.5, {{"RadarData_1.dat", 0, 2}, {"RadarData_2.dat", 2, 4}, {"RadarData_3.dat", 4, 4.5}}},
    {"limit1_nocount_gz", 1, 0, 1, 4.5, {{"RadarData_1.gz", 0, 2}, {"RadarData_2.gz", 2, 4}, {"RadarData_3.gz", 4, 4.5}}},
    {"limit2", 2, 0, 0, 4.5, {{"RadarData_1.dat", 0, 3}, {"RadarData_2.dat", 3, 4.5}}},
    {"limit0_one_file", 0, 2, 0, 4.5, {{"RadarData_1.dat", 0, 4.5}}},
    {"count1_keeps_newest", 1, 1, 0, 4.5, {{"RadarData_3.dat", 4, 4.5}}},
};

TEST_F(SaverTest, RotationKeepsTheNewestFilesWithTheSourceBytesInOrder) {
  for (const RotationCase& c : kRotationCases) {
    SCOPED_TRACE(c.label);
    m_saver.SetLimitSize(c.limitMB);
    m_saver.SetLimitCount(c.limitCount);
    m_saver.SetCompress(c.compress);
    // One recorder runs all the cases. Each start makes a new folder and numbers the files from 1
    // again, so a case does not see the files of the one before.
    ASSERT_EQ(m_saver.StartSaveToFile(0), 1);
    std::vector<unsigned char> source = Pattern(static_cast<size_t>(c.recordedMB * 1048576), 11);
    WriteBlocks(source);
    std::string folder = Folder();
    m_saver.StopSaveToFile();
    // Stopping closed everything: the content is complete on disk.
    std::vector<std::string> expectedNames;
    for (auto& f : c.files) expectedNames.push_back(std::get<0>(f));
    // The names are compared first and end the test on a mismatch, so contents are read only from
    // files known to exist.
    ASSERT_EQ(DataFiles(), expectedNames);
    for (auto& [name, from, to] : c.files) EXPECT_TRUE(Content(name) == Slice(source, from, to)) << name;
    EXPECT_EQ(IsFileExistA((folder + "/FILE_Radar_Config.ini").c_str()), 1);
  }
}

// The "Key = value" lines of one [section] of a configuration text, with
// keys and values trimmed.
std::map<std::string, std::string> SectionKeys(const std::string& text, const std::string& section) {
  std::map<std::string, std::string> keys;
  bool inside = false;
  size_t at = 0;
  auto trim = [](std::string s) {
    // For a blank string both searches find nothing, so the empty result must be returned before e
    // is used in the length.
    size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
  };
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    std::string line = trim(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    // A last line without a newline moves the position to the end of the text, which ends the
    // loop.
    at = end == std::string::npos ? text.size() : end + 1;
    if (!line.empty() && line[0] == '[') {
      // Each header switches the flag on or off, so a key of the same name in another section is
      // not picked up.
      inside = line == "[" + section + "]";
      continue;
    }
    size_t eq = line.find('=');
    // The split is at the first '=', so a value may contain further ones. "DataPath =" is stored
    // with an empty value, and a repeated key keeps its last value.
    if (inside && eq != std::string::npos) keys[trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
  }
  return keys;
}

TEST_F(SaverTest, SnapshotReplaysWithoutRecordingAgain) {
  gRadarParameter.DATASAVE.SaveData = 1;
  gRadarParameter.DATASAVE.DataSizeLimitMB = 7;
  wcscpy(gRadarParameter.DATASAVE.DataPath, L"/data/recordings");
  ASSERT_EQ(m_saver.StartSaveToFile(0), 1);
  // The live record changes after the start but before the file is read, so finding 7 in the file
  // shows that it holds the values from the start.
  gRadarParameter.DATASAVE.SaveData = 0;
  gRadarParameter.DATASAVE.DataSizeLimitMB = 500;
  gRadarParameter.DATASAVE.DataPath[0] = 0;
  // The recording is still on here, so the snapshot has to be complete on disk when
  // StartSaveToFile returns.
  std::vector<unsigned char> bytes = ReadBytes(Folder() + "/FILE_Radar_Config.ini");
  auto keys = SectionKeys(std::string(bytes.begin(), bytes.end()), "DATASAVE");
  EXPECT_EQ(keys["SaveData"], "0");
  // Presence is checked before the lookup because operator[] inserts a missing key with an empty
  // value, which would let the next check pass.
  ASSERT_EQ(keys.count("DataPath"), 1u);
  EXPECT_EQ(keys["DataPath"], "");
  EXPECT_EQ(keys["DataSizeLimitMB"], "7");  // the rest is as it was
  // The snapshot is a whole configuration file that a replay loads.
  auto replay = std::make_unique<tagRADARPARAMETER>();
  ASSERT_EQ(VRX_Interface_RadarParameter_LoadFromBuffer(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<int>(bytes.size()), replay.get()),
            1);
  EXPECT_EQ(replay->DATASAVE.SaveData, 0);
  EXPECT_EQ(replay->DATASAVE.DataSizeLimitMB, 7);
  EXPECT_EQ(replay->CHIPCONFIGINFO.ChipType, gRadarParameter.CHIPCONFIGINFO.ChipType);
  // The live record itself was not touched by the snapshot.
  ASSERT_EQ(m_saver.StartSaveToFile(0), 1);
  // Folder() now names the second recording, whose snapshot must show the 500 set above.
  bytes = ReadBytes(Folder() + "/FILE_Radar_Config.ini");
  EXPECT_EQ(SectionKeys(std::string(bytes.begin(), bytes.end()), "DATASAVE")["DataSizeLimitMB"], "500");
  m_saver.StopSaveToFile();
}

TEST_F(SaverTest, OverrideModeStartsFromAnEmptyFolder) {
  m_saver.SetOverrideMode(1);
  ASSERT_EQ(m_saver.StartSaveToFile(1), 1);
  std::string folder = Folder();
  EXPECT_EQ(folder, m_root / "RadarData_Update");
  std::vector<unsigned char> first = Pattern(3 * kBlock, 1);
  WriteBlocks(first);
  m_saver.SaveChannelData(0, "rx", 2);
  m_saver.StopSaveToFile();
  ASSERT_EQ(WriteFileDataA((folder + "/stale.txt").c_str(), "x", 1, 0), 1);

  // Channel data is off this time, so a "ChannelData" folder could only be a leftover. No data
  // file is expected yet either, as it is opened with the first block.
  ASSERT_EQ(m_saver.StartSaveToFile(0), 1);
  EXPECT_EQ(Folder(), folder);
  EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"FILE_Radar_Config.ini"});
  std::vector<unsigned char> second = Pattern(kBlock, 2);
  WriteBlocks(second);
  m_saver.StopSaveToFile();
  EXPECT_EQ(ReadBytes(folder + "/RadarData_1.dat"), second);
}

TEST_F(SaverTest, RecordingsAndFilesNamedInTheSameSecondNeverReplaceEachOther) {
  m_saver.SetNameUseSystemTime(1);
  m_saver.SetLimitSize(1);
  // Without a count limit all three files of a run remain (2, 2 and 0.5 MB), so joined they must
  // give the whole source.
  m_saver.SetLimitCount(0);
  std::vector<std::string> folders;
  std::vector<std::vector<unsigned char>> sources;
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(m_saver.StartSaveToFile(0), 1);
    folders.push_back(Folder());
    // Each run has its own seed, so bytes that went to the other run's folder would show in the
    // comparison.
    sources.push_back(Pattern(static_cast<size_t>(4.5 * 1048576), 20 + run));
    WriteBlocks(sources.back());
    m_saver.StopSaveToFile();
  }
  EXPECT_NE(folders[0], folders[1]);
  // Files rotated within one second still carry distinct time stamps of
  // one length, so the replay device's name order is the order they were
  // written in.
  const std::regex name(R"(RadarData_\d{4}_\d\d_\d\d_\d\d_\d\d_\d\d\.dat)");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    std::vector<std::wstring> files;
    for (auto& f : ListFolder(folders[run])) {
      if (f == "FILE_Radar_Config.ini") continue;
      ASSERT_TRUE(std::regex_match(f, name)) << f;
      files.push_back(Utf8ToWide(f.c_str()));
    }
    std::sort(files.begin(), files.end(), [](const std::wstring& a, const std::wstring& b) {
      return CRadarDevice_File::CompareReplayFileName(a.c_str(), b.c_str()) < 0;
    });
    ASSERT_EQ(files.size(), 3u);
    std::vector<unsigned char> joined;
    for (auto& f : files) {
      std::vector<unsigned char> part = ReadBytes(folders[run] + "/" + WideToUtf8(f.c_str()));
      joined.insert(joined.end(), part.begin(), part.end());
    }
    EXPECT_TRUE(joined == sources[run]);
  }
}

TEST_F(SaverTest, ReceiverFilesTakeOnlyValidCallsAndSurviveRotation) {
  m_saver.SetLimitSize(1);
  m_saver.SetLimitCount(0);
  // Without channel data nothing is written.
  ASSERT_EQ(m_saver.StartSaveToFile(0), 1);
  m_saver.SaveChannelData(0, "zz", 2);
  EXPECT_EQ(IsDirExistA((Folder() + "/ChannelData").c_str()), 0);

  ASSERT_EQ(m_saver.StartSaveToFile(1), 1);
  std::string channels = Folder() + "/ChannelData";
  // The table takes both ends of the valid range (0 and 15), the first number outside on each side
  // (-1 and 16) and a zero length.
  struct Call {
    int rx;
    const char* bytes;
    int length;
  } calls[] = {{3, "abc", 3}, {16, "no", 2}, {-1, "no", 2}, {15, "last", 4}, {3, "", 0}, {0, "first", 5}};
  for (const Call& c : calls) m_saver.SaveChannelData(c.rx, c.bytes, c.length);
  // A rotation of the data file closes the receiver files; they go on.
  WriteBlocks(Pattern(static_cast<size_t>(2.5 * 1048576), 3));
  ASSERT_EQ(DataFiles().size(), 2u);
  // The file was closed by the rotation, so it must be reopened for appending; truncating it would
  // lose "abc".
  m_saver.SaveChannelData(3, "def", 3);
  EXPECT_EQ(ListFolder(channels),
            (std::vector<std::string>{"Rx0_RadarData.dat", "Rx15_RadarData.dat", "Rx3_RadarData.dat"}));
  // Used while the recording is still running, so it relies on SaveChannelData flushing its bytes
  // in every call.
  auto text = [&](const char* name) {
    auto b = ReadBytes(channels + "/" + name);
    return std::string(b.begin(), b.end());
  };
  EXPECT_EQ(text("Rx3_RadarData.dat"), "abcdef");
  EXPECT_EQ(text("Rx15_RadarData.dat"), "last");
  EXPECT_EQ(text("Rx0_RadarData.dat"), "first");
  m_saver.StopSaveToFile();
  m_saver.SaveChannelData(3, "late", 4);  // stopped: nothing
  EXPECT_EQ(text("Rx3_RadarData.dat"), "abcdef");
}

TEST_F(SaverTest, ReceiverWritesRacingWithRotationsLoseNothing) {
  m_saver.SetLimitSize(1);
  m_saver.SetLimitCount(0);
  ASSERT_EQ(m_saver.StartSaveToFile(1), 1);
  std::string expected;
  // One thread alone writes receiver 5, so the expected text has a fixed order; only its timing
  // against the rotations varies.
  std::thread filters([&] {
    for (int i = 0; i < 2000; ++i) {
      std::string text = std::to_string(i) + ",";
      m_saver.SaveChannelData(5, text.data(), static_cast<int>(text.size()));
    }
  });
  for (int i = 0; i < 2000; ++i) expected += std::to_string(i) + ",";
  // Files hold 2 MB each, so 16 MB makes 8 files and 7 rotations.
  WriteBlocks(Pattern(static_cast<size_t>(16 * 1048576), 9));  // several rotations meanwhile
  // The thread must finish before the stop, since receiver bytes handed over after it are dropped.
  filters.join();
  std::string folder = Folder();
  m_saver.StopSaveToFile();
  auto b = ReadBytes(folder + "/ChannelData/Rx5_RadarData.dat");
  EXPECT_EQ(std::string(b.begin(), b.end()), expected);
}

TEST_F(SaverTest, AFolderThatCannotBeMadeIsReportedAndRecordsNothing) {
  std::string blocker = m_root / "plainfile";
  ASSERT_EQ(WriteFileDataA(blocker.c_str(), "x", 1, 0), 1);
  // The path leads through a regular file, so no folder can be made below it, whatever rights the
  // user has.
  m_saver.SetRootPath(Utf8ToWide((blocker + "/sub").c_str()).c_str());
  LogCapture log;
  EXPECT_EQ(m_saver.StartSaveToFile(1), 0);
  EXPECT_EQ(m_saver.IsSaving(), 0);
  EXPECT_EQ(log.Count("cannot create the folder", 3), 1);
  WriteBlocks(Pattern(kBlock, 1));
  m_saver.SaveChannelData(0, "x", 1);
  EXPECT_EQ(ListFolder(m_root.Path()), std::vector<std::string>{"plainfile"});
}

TEST_F(SaverTest, ADataFileThatCannotBeOpenedEndsDataRecordingOnly) {
  m_saver.SetLimitSize(1);
  ASSERT_EQ(m_saver.StartSaveToFile(1), 1);
  // This works after the start because the data file is opened only with the first block. A folder
  // cannot be opened for writing, so that open fails.
  ASSERT_EQ(mkdir((Folder() + "/RadarData_1.dat").c_str(), 0755), 0);  // the name is taken by a folder
  LogCapture log;
  WriteBlocks(Pattern(3 * 1048576, 1));
  EXPECT_EQ(log.Count("cannot open", 3), 1);  // tried once, not per block
  EXPECT_EQ(DataFiles(), std::vector<std::string>{"RadarData_1.dat"});
  m_saver.SaveChannelData(2, "ok", 2);
  EXPECT_EQ(ReadBytes(Folder() + "/ChannelData/Rx2_RadarData.dat").size(), 2u);
  EXPECT_EQ(m_saver.IsSaving(), 1);
}

TEST_F(SaverTest, AFullDiskIsReportedAndTheStreamGoesOn) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  ASSERT_EQ(m_saver.StartSaveToFile(0), 1);
  // Opening /dev/full works and writing to it reports a full disk, so the failure comes from the
  // write and not from the open.
  ASSERT_EQ(symlink("/dev/full", (Folder() + "/RadarData_1.dat").c_str()), 0);
  LogCapture log;
  WriteBlocks(Pattern(8 * kBlock, 1));
  EXPECT_GE(log.Count("failed", 3), 1);
  EXPECT_LE(log.Count("failed", 3), 2);  // rate-limited, not one line per block
  m_saver.StopSaveToFile();
  EXPECT_EQ(m_saver.IsSaving(), 0);
}

TEST_F(SaverTest, AFullDiskShowsAtTheRotationOfAPlainOrCompressedFile) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  for (int compress : {0, 1}) {
    SCOPED_TRACE(compress);
    m_saver.SetCompress(compress);
    m_saver.SetLimitSize(1);
    // A count limit of 1 would delete the first file at the rotation, and the check for two files
    // below would fail.
    m_saver.SetLimitCount(0);
    ASSERT_EQ(m_saver.StartSaveToFile(0), 1);
    const std::string first = Folder() + (compress ? "/RadarData_1.gz" : "/RadarData_1.dat");
    ASSERT_EQ(symlink("/dev/full", first.c_str()), 0);
    LogCapture log;
    // Small blocks stay in the file's buffers; only the close at the
    // rotation pushes them to the full disk.
    const auto bytes = Pattern(1000, 2);
    // 2097 blocks are 2097000 bytes, just short of 2 MB (2097152); block 2098 passes it, so block
    // 2099 opens the second file, which gets the last 102 blocks.
    for (int i = 0; i < 2200; ++i) m_saver.WriteBlock(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_EQ(DataFiles().size(), 2u);
    EXPECT_GE(log.Count("failed", 3), 1) << "the lost file went unreported";
    m_saver.StopSaveToFile();
    EXPECT_FALSE(Content(compress ? "RadarData_2.gz" : "RadarData_2.dat").empty());
  }
}

// What the operator program shows: the first failure of a recording with
// its file, until the next recording starts.
TEST_F(SaverTest, TheFirstFailureOfARecordingIsKeptWithItsFileAndReason) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  ASSERT_EQ(m_saver.StartSaveToFile(1), 1);
  CBaseStringA failure;
  EXPECT_EQ(m_saver.GetFailure(&failure), 0);
  const std::string data = Folder() + "/RadarData_1.dat";
  ASSERT_EQ(symlink("/dev/full", data.c_str()), 0);
  ASSERT_EQ(mkdir((Folder() + "/ChannelData/Rx3_RadarData.dat").c_str(), 0755), 0);
  // The data file has to fail before the receiver file does, as the check below expects the data
  // file's path and reason.
  WriteBlocks(Pattern(4 * kBlock, 1));
  m_saver.SaveChannelData(3, "lost", 4);
  ASSERT_EQ(m_saver.GetFailure(&failure), 1);
  EXPECT_EQ(std::string(failure.GetString()), data + ": No space left on device") << "the first one";
  m_saver.StopSaveToFile();
  // A null out is accepted, so a caller can ask for the flag alone.
  EXPECT_EQ(m_saver.GetFailure(nullptr), 1) << "kept after the stop";
  ASSERT_EQ(m_saver.StartSaveToFile(0), 1);
  EXPECT_EQ(m_saver.GetFailure(&failure), 0) << "a new recording starts clean";
  m_saver.StopSaveToFile();
}

}  // namespace
