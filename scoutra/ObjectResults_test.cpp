/*
 * Feeds CObjectResults with hand-made target lists and checks what comes out: label texts, slots,
 * sector records, log files and light requests. Time is never waited for: the log lines get a
 * fixed time of day, and the flush clock and the refresh times are plain numbers set by the tests.
 * ObjectRefreshTest builds on the first fixture and feeds each light request back as the state of
 * the next refresh, as a working light would. The last test runs lists and refreshes on two
 * threads at once.
 */
#include "scoutra/ObjectResults.h"

#include "commora/DbgOutputTestSupport.h"
#include "commora/FileUtil.h"
#include "scoutra/ScoutraTestSupport.h"
#include "scoutra/SerialLightCtrl_QPN.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// Returns the lines without their CR LF. A last piece with no ending is returned as well, so a cut
// line shows up in the checks, while a text that ends in CR LF gives no empty extra line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

class ObjectResultsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ScoutraUseEnglishStrings();
    ASSERT_FALSE(m_folder.Path().empty());
    // Every line then starts with [09:07:03.045], so whole lines can be compared as text.
    m_results.SetLogClock([] { return tagLOG_TIME{9, 7, 3, 45}; });
  }
  // Declared before m_results and so destroyed after it: the log is closed before the folder
  // object goes.
  CScoutraTempFolder m_folder{"results"};
  CObjectResults m_results;
};

// Only mode 1 drops the number; 3 and 7 both show it, as index plus one. Numbers keep their sign,
// and the four characters of +0.0 get a space in front where the five of -12.5 do not.
TEST_F(ObjectResultsTest, LabelTextsFollowTheCountMode) {
  tagOBJECT_INFO_SLOT empty;
  tagOBJECT_INFO_SLOT target{5, 1.234, -12.5, 0.3, 0};
  struct Case {
    const tagOBJECT_INFO_SLOT* slot;
    int index;
    int mode;
    const char* text;
  } cases[] = {
      {&empty, 2, 3, "Object 3 Information\r\ndistance: 0.00 m\r\nangle: +0.0 °\r\nvelocity: +0.00 m/s"},
      {&target, 0, 1, "Object Information\r\ndistance: 1.23 m\r\nangle:-12.5 °\r\nvelocity: +0.30 m/s"},
      {&target, 0, 3, "Object 1 Information\r\ndistance: 1.23 m\r\nangle:-12.5 °\r\nvelocity: +0.30 m/s"},
      {&target, 9, 7, "Object 10 Information\r\ndistance: 1.23 m\r\nangle:-12.5 °\r\nvelocity: +0.30 m/s"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatObjectInfoText(*c.slot, c.index, c.mode).toStdString(), c.text);
}

// Chinese sets the number against its characters on both sides: "目标1信息",
// never "目标 1信息"; without a number "目标信息".
TEST_F(ObjectResultsTest, ChineseLabelsSetTheNumberWithoutSpaces) {
  UiSetPreferredLanguage("zh-cn");
  const tagOBJECT_INFO_SLOT target{5, 1.234, -12.5, 0.3, 0};
  const QString three = FormatObjectInfoText(target, 0, 3);
  const QString one = FormatObjectInfoText(target, 0, 1);
  const QString ten = FormatObjectInfoText(target, 9, 7);
  // Set back before the checks, since the language is a setting outside the fixture.
  UiSetPreferredLanguage("en-US");
  EXPECT_EQ(three.section("\r\n", 0, 0).toStdString(), "目标1信息");
  EXPECT_EQ(ten.section("\r\n", 0, 0).toStdString(), "目标10信息");
  EXPECT_EQ(one.section("\r\n", 0, 0).toStdString(), "目标信息");
  EXPECT_EQ(three.section("\r\n", 1).toStdString(), "距离: 1.23 m\r\n角度:-12.5 °\r\n速度: +0.30 m/s");
}

// Twelve entries against ten slots: the last two have to be missing from the slots but present in
// the log.
TEST_F(ObjectResultsTest, ListsFillTheFirstTenSlotsAndLogEveryEntry) {
  ASSERT_EQ(m_results.OpenResultLog(m_folder.Path(), 1700000000), 1);
  m_results.ResetObjectInfo();
  CTargetList twelve;
  for (int i = 0; i < 12; ++i) twelve.Add(Target(100 + i, 1.0 + i, -i, 0.5));
  m_results.OnObjectList(twelve.List());
  ObjectInfoSlots held = m_results.GetSlots();
  for (int i = 0; i < kObjectInfoSlotCount; ++i) {
    EXPECT_EQ(held[i].id, 100 + i);
    EXPECT_DOUBLE_EQ(held[i].range, 1.0 + i);
    EXPECT_DOUBLE_EQ(held[i].angle, -i);
    EXPECT_DOUBLE_EQ(held[i].velocity, 0.5);
    EXPECT_EQ(held[i].stamp, 0u) << "lists leave the stamps alone";
  }
  // An entry without a target empties its slot; a null entry is skipped.
  CTargetList lone;
  // Range -1 in a list of one: slot 0 is emptied, and slot 1 keeps id 101 because the list does
  // not reach it.
  lone.Add(Target(7, -1, 3, 0));
  m_results.OnObjectList(lone.List());
  CPtrListCtrl withNull;
  withNull.AddData(nullptr);
  m_results.OnObjectList(&withNull);
  held = m_results.GetSlots();
  EXPECT_EQ(held[0].id, -1);
  EXPECT_EQ(held[0].range, 0.0);
  EXPECT_EQ(held[1].id, 101);

  // Taken before closing, which clears the path; the file is read after closing, which writes the
  // waiting lines.
  std::string path = m_results.ResultLogPath();
  m_results.CloseResultLog();
  std::vector<std::string> lines = Lines(ReadAll(path));
  // Twelve lines from the first list and one from the lone entry; the null entry adds none.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "[09:07:03.045], 100, 1.00, 0.00, 0.50");
  EXPECT_EQ(lines[11], "[09:07:03.045], 111, 12.00, -11.00, 0.50");
  EXPECT_EQ(lines[12], "[09:07:03.045], 7, -1.00, 3.00, 0.00") << "an entry without a target is still logged";
}

// What a killed program leaves: the lines up to the last second, whole.
TEST_F(ObjectResultsTest, TheLogReachesTheDiskWithinASecondAndWhole) {
  uint32_t now = 0;
  // The clock reads the local variable, so setting it moves the time. Closing the log does not ask
  // this clock, so the fixture can still close it after the variable is gone.
  m_results.SetFlushClock([&] { return now; });
  ASSERT_EQ(m_results.OpenResultLog(m_folder.Path(), 1700000000), 1);
  const std::string path = m_results.ResultLogPath();
  CTargetList one;
  one.Add(Target(1, 1.0, 0, 0));
  const std::string line = "[09:07:03.045], 1, 1.00, 0.00, 0.00\r\n";
  // The list at 1500 finds nothing waiting and starts a new second, so its line stays in memory
  // until the flush writes it as the fourth. Flush steps do not read the clock, which is why one
  // of them can carry 0.
  const struct {
    uint32_t at;       // flush clock of the list (none when flush is set)
    bool flush;        // the refresh timer or Stop instead of a list
    size_t linesOnDisk;
  } steps[] = {
      {0, false, 0}, {999, false, 0}, {1000, false, 3},  // the oldest line waited a second
      {1500, false, 3}, {0, true, 4},                     // Stop writes what waits
      {1600, true, 4},                                    // nothing waits
  };
  for (const auto& step : steps) {
    now = step.at;
    if (step.flush) m_results.FlushResultLog();
    else m_results.OnObjectList(one.List());
    std::string expected;
    for (size_t i = 0; i < step.linesOnDisk; ++i) expected += line;
    EXPECT_EQ(ReadAll(path), expected) << "after the step at " << step.at;
  }
  m_results.CloseResultLog();
}

TEST_F(ObjectResultsTest, AFullDiskCutsTheLogAtAWholeLineAndIsLoggedOnce) {
  // The lists below offer 20 x 40 lines of 42 bytes, 33600 in all, against the 8192 given here.
  CScoutraSmallDisk disk(m_folder.Path(), 8192);
  ASSERT_EQ(m_results.OpenResultLog(m_folder.Path()), 1);
  const std::string path = m_results.ResultLogPath();
  CDbgLogCapture log;
  CTargetList many;
  for (int i = 0; i < 40; ++i) many.Add(Target(1000 + i, 12.34, -5.5, 0.25));
  // Each list waits a second longer than the last, so each is written.
  uint32_t now = 0;
  m_results.SetFlushClock([&] { return now; });
  // A list that finds nothing waiting only starts the second, so the lists reach the disk in
  // pairs: 0 with 1000, 2000 with 3000 and so on. A pair is 3360 bytes; two make 6720, and a third
  // would need 10080.
  for (int i = 0; i < 20; ++i, now += 1000) m_results.OnObjectList(many.List());
  m_results.CloseResultLog();
  const std::string bytes = ReadAll(path);
  ASSERT_FALSE(bytes.empty());
  EXPECT_LT(bytes.size(), 20u * 40u * 42u) << "the disk ran full";
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << "no line is cut";
  // 40 characters is the full line without CR LF, so a piece left over from a failed write would
  // show as another length.
  for (const std::string& line : Lines(bytes)) EXPECT_EQ(line.size(), 40u) << line;
  const std::string failure = "Result log: writing " + path + " failed: " + disk.Reason() +
                              "; its lines are lost until it can be written again\r\n";
  // Later pairs try again and fail too, but only the first failure of a log is reported.
  EXPECT_EQ(log.Count(failure), 1) << (log.Lines().empty() ? "" : log.Lines().front());
}

// Every entry reaches the sector display: range index, display angle,
// power; the display's own rules decide what it shows.
TEST_F(ObjectResultsTest, EveryEntryGoesToTheSectorDisplay) {
  CObjectSectorModel sector;
  sector.SetClock([] { return 5000u; });
  sector.SetClientSize(800, 400);
  sector.UpdateLayout();
  // The gates 0 to 199 cover the range indexes used here, which run from 10 to 120.
  ASSERT_TRUE(sector.SetGateRange(0, 199, 200));
  CTargetList twelve;
  for (int i = 0; i < 12; ++i) twelve.Add(Target(100 + i, 1.0 + i, -40 + 5 * i, 0.5));
  m_results.OnObjectList(twelve.List(), &sector);
  {
    // Held only in this block, so the model is free again when the next list is handed over.
    CAutoBaseLock lock(sector.TargetLock());
    ASSERT_EQ(sector.Tracks().size(), 12u);
    for (const auto& track : sector.Tracks()) {
      // Found from the id, so the check does not depend on the order of the tracks.
      const int i = static_cast<int>(track->id) - 100;
      ASSERT_EQ(track->points.size(), 1u);
      EXPECT_DOUBLE_EQ(track->points.front().range, 10.0 * (1 + i)) << "the range index";
      // The angles -40 to 15 arrive as -130 to -75.
      EXPECT_DOUBLE_EQ(track->points.front().angle, -40 + 5 * i - 90.0);
      EXPECT_DOUBLE_EQ(track->points.front().spare, 40.0) << "the power";
    }
  }
  // An entry without a target empties its slot but is still handed over.
  tagRADAR_OBJECT_DISPLAY_INFO none = Target(7, -1, 10, 0);
  // Differs from the range of -1, so the check at the end shows that the display gets the index
  // and not the range in metres.
  none.rangeIndex = 3;
  CTargetList lone;
  lone.Add(none);
  m_results.OnObjectList(lone.List(), &sector);
  EXPECT_EQ(m_results.GetSlots()[0].id, -1);
  CAutoBaseLock lock(sector.TargetLock());
  ASSERT_EQ(sector.Tracks().front()->id, 7);
  EXPECT_DOUBLE_EQ(sector.Tracks().front()->points.front().range, 3.0);
}

TEST_F(ObjectResultsTest, ALogLineIsTheTimeAndFourFields) {
  EXPECT_EQ(FormatResultLogLine({9, 7, 3, 45}, Target(5, 1.234, -12.5, 0.3)),
            "[09:07:03.045], 5, 1.23, -12.50, 0.30\r\n");
  // The id needs more than 32 bits and is printed whole, unlike in a slot. 0.005 rounds up to
  // 0.01, and -0.004 rounds to zero but keeps its sign.
  EXPECT_EQ(FormatResultLogLine({23, 59, 59, 999}, Target(-3000000000LL, 0.005, 0, -0.004)),
            "[23:59:59.999], -3000000000, 0.01, 0.00, -0.00\r\n");
  // 1e300 has 301 digits before the point, far more than the line buffer holds.
  std::string huge = FormatResultLogLine({0, 0, 0, 0}, Target(1, 1e300, 1e300, 1e300));
  EXPECT_EQ(huge.substr(huge.size() - 2), "\r\n") << "a cut line still ends";
}

TEST_F(ObjectResultsTest, SlotIdsAreTheLow32Bits) {
  CTargetList list;
  // 2^32 + 5, of which the low 32 bits are 5.
  list.Add(Target(0x100000005LL, 1, 0, 0));
  m_results.OnObjectList(list.List());
  EXPECT_EQ(m_results.GetSlots()[0].id, 5);
}

TEST_F(ObjectResultsTest, TwoLogsOpenedInOneSecondAreTwoFiles) {
  ASSERT_EQ(m_results.OpenResultLog(m_folder.Path(), 1700000000), 1);
  std::string first = m_results.ResultLogPath();
  CTargetList list;
  list.Add(Target(1, 1, 0, 0));
  m_results.OnObjectList(list.List());
  // Opening with the same time gives the same stamp, so the second name needs the "_1". It also
  // closes the first log, which is what puts the waiting line on disk.
  ASSERT_EQ(m_results.OpenResultLog(m_folder.Path(), 1700000000), 1);
  std::string second = m_results.ResultLogPath();
  m_results.CloseResultLog();

  CBaseStringW stamp;
  // The expected name comes from the same function as the log's own, so the test does not depend
  // on the time zone.
  GetFileNameByDateW(&stamp, L"Scoutra_Result_", nullptr, 1700000000);
  std::string base = m_folder.Path() + "Log/" + stamp.ToUtf8();
  EXPECT_EQ(first, base + ".txt");
  EXPECT_EQ(second, base + "_1.txt");
  EXPECT_EQ(ReadAll(first), "[09:07:03.045], 1, 1.00, 0.00, 0.00\r\n") << "the first run's log is kept";
  EXPECT_EQ(ReadAll(second), "");
  EXPECT_FALSE(m_results.IsResultLogOpen());
  EXPECT_EQ(m_results.ResultLogPath(), "");
}

TEST_F(ObjectResultsTest, AFileNamedLogMeansNoLogButListsAreHandled) {
  // A plain file takes the folder's name, so the folder cannot be made.
  WriteAll(m_folder.Path() + "Log", "not a folder");
  CDbgLogCapture log;
  EXPECT_EQ(m_results.OpenResultLog(m_folder.Path()), 0);
  EXPECT_FALSE(m_results.IsResultLogOpen());
  EXPECT_EQ(log.Count("Result log: cannot create the folder " + m_folder.Path() + "Log\r\n"), 1);

  CTargetList list;
  list.Add(Target(4, 2, 0, 0));
  m_results.OnObjectList(list.List());
  // Without a log WriteLogLines returns early, but the slots are filled before it is called.
  EXPECT_EQ(m_results.GetSlots()[0].id, 4);
  EXPECT_EQ(ReadAll(m_folder.Path() + "Log"), "not a folder") << "the file is left as it was";
}

// Refreshes against a fake light that takes what the refresh asks for.
class ObjectRefreshTest : public ObjectResultsTest {
protected:
  // A light of 0 means leave it as it is. Any other value becomes the state passed to the next
  // refresh, and the count tells how often a switch was asked for.
  CObjectResults::tagREFRESH Refresh(uint32_t now) {
    CObjectResults::tagREFRESH r = m_results.Refresh(now, m_light);
    if (r.light) {
      m_light = r.light;
      ++m_switches;
    }
    return r;
  }
  void See(int64_t id, double range) {
    CTargetList list;
    list.Add(Target(id, range, 1, 0));
    m_results.OnObjectList(list.List());
  }
  int m_light = 0;  // off: the port is closed until a start opens it
  int m_switches = 0;
};

TEST_F(ObjectRefreshTest, ATargetShowsAtTheFirstRefreshOver100MsAfterTheLastRelabel) {
  const uint32_t t0 = 50000;
  EXPECT_TRUE(Refresh(t0).relabel) << "empty held of stamp 0 expire";
  See(3, 2.5);  // 50 ms after the relabel
  // An age of exactly 100 is not enough; the limit has to be passed.
  EXPECT_FALSE(Refresh(t0 + 100).relabel);
  CObjectResults::tagREFRESH shown = Refresh(t0 + 101);
  EXPECT_TRUE(shown.relabel);
  EXPECT_EQ(shown.shown[0].id, 3);
  for (const tagOBJECT_INFO_SLOT& slot : shown.shown) EXPECT_EQ(slot.stamp, t0 + 101) << "all stamps renewed";
  // The relabelling at 101 renewed the stamps, so the age is 100 again here and 101 one
  // millisecond later.
  EXPECT_FALSE(Refresh(t0 + 201).relabel);
  EXPECT_TRUE(Refresh(t0 + 202).relabel) << "while a target is held, every 100 ms";
}

TEST_F(ObjectRefreshTest, OnlyARefreshOver2000MsAfterThePreviousClearsASlot) {
  const uint32_t t0 = 0xFFFFFF00u;  // the millisecond clock wraps: ages are unsigned differences
  Refresh(t0);
  See(8, 1.0);
  // The time wraps to 1744, yet the unsigned difference is still 2000. That is past the relabel
  // limit but not past the expiry limit, so the slot is kept and all stamps move to this time.
  CObjectResults::tagREFRESH kept = Refresh(t0 + 2000);
  EXPECT_TRUE(kept.relabel);
  EXPECT_EQ(kept.shown[0].id, 8) << "2000 ms keeps it";
  CObjectResults::tagREFRESH late = Refresh(t0 + 2000 + 2001);
  EXPECT_TRUE(late.relabel);
  EXPECT_EQ(late.shown[0].id, -1);
  EXPECT_EQ(late.shown[0].range, 0.0);
  // A cleared slot gets the new stamp as well, so all ten keep ageing together.
  EXPECT_EQ(late.shown[0].stamp, t0 + 4001);
}

TEST_F(ObjectRefreshTest, TheLightGoesToTargetAtOnceAndToIdleOnceAfter2000MsWithout) {
  const uint32_t t0 = 100000;
  // The last target time is still 0, so 100000 ms count as passed without a target and idle is
  // asked for at once.
  Refresh(t0);
  EXPECT_EQ(m_light, CSerialLightCtrl_QPN::LIGHT_IDLE) << "no target seen yet";
  EXPECT_EQ(m_switches, 1);
  See(1, 3.0);
  Refresh(t0 + 500);
  EXPECT_EQ(m_light, CSerialLightCtrl_QPN::LIGHT_TARGET);
  EXPECT_EQ(m_results.LastTargetTime(), t0 + 500);
  // The slot still holds its id, so this refresh moves the last target time to t0 + 1000; the idle
  // limit counts from there.
  Refresh(t0 + 1000);
  EXPECT_EQ(m_switches, 2) << "already in the target state";
  See(1, -1);  // the detector empties the slot
  Refresh(t0 + 2500);
  Refresh(t0 + 3000);
  EXPECT_EQ(m_light, CSerialLightCtrl_QPN::LIGHT_TARGET) << "2000 ms after the last target";
  // 3001 - 1000 is 2001, the first age over the limit.
  Refresh(t0 + 3001);
  EXPECT_EQ(m_light, CSerialLightCtrl_QPN::LIGHT_IDLE);
  Refresh(t0 + 4000);
  EXPECT_EQ(m_switches, 3) << "idle once";
  See(2, 1.0);
  Refresh(t0 + 4001);
  EXPECT_EQ(m_light, CSerialLightCtrl_QPN::LIGHT_TARGET);
}

// Calls the class directly with a light state of 0, past the fake light that would remember the
// request. The times start at 3000 because idle needs more than 2000 ms since the initial last
// target time of 0.
TEST_F(ObjectRefreshTest, ALightThatStaysOffIsAskedAgain) {
  // A closed port keeps the light off; each refresh asks for idle again
  // (the light sends nothing while closed).
  for (uint32_t t = 3000; t < 6000; t += 1000) EXPECT_EQ(m_results.Refresh(t, 0).light, CSerialLightCtrl_QPN::LIGHT_IDLE);
}

// Lists from a delivering thread while the GUI thread refreshes: every
// refresh sees whole held (run under ThreadSanitizer by hand).
TEST_F(ObjectRefreshTest, ListsFromAnotherThreadNeverShowHalfASlot) {
  // With a log open, the delivering thread goes through the log's code too while the refreshes
  // run.
  ASSERT_EQ(m_results.OpenResultLog(m_folder.Path()), 1);
  std::atomic<bool> stop{false};
  std::thread detector([&] {
    // In each entry id, range, angle and velocity are the same number, 1 or 2, so a slot mixed
    // from two lists shows as unequal fields.
    CTargetList lists[2];
    for (int i = 0; i < 10; ++i) {
      lists[0].Add(Target(1, 1.0, 1.0, 1.0));
      lists[1].Add(Target(2, 2.0, 2.0, 2.0));
    }
    // Delivers at least 200 lists even if the refreshes finish first.
    for (int n = 0; !stop || n < 200; ++n) m_results.OnObjectList(lists[n % 2].List());
  });
  int mixed = 0;
  for (uint32_t t = 0; t < 2000; ++t) {
    // Steps of 150 ms pass the relabel limit but not the expiry limit, so slots are restamped and
    // not cleared while the lists overwrite them.
    for (const tagOBJECT_INFO_SLOT& slot : Refresh(t * 150).shown)
      if (slot.id >= 0 && (slot.range != slot.id || slot.angle != slot.id || slot.velocity != slot.id)) ++mixed;
  }
  stop = true;
  // Joined before the log is closed, since closing is allowed only while no list is being
  // delivered.
  detector.join();
  EXPECT_EQ(mixed, 0);
  m_results.CloseResultLog();
}

}  // namespace
