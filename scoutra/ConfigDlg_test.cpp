// The parameter dialog on a "Radar_Config.ini" of a temporary program
// folder: the item it shows, what Save writes, what Escape leaves, the
// register configuration on its record, and the running record untouched.
#include "scoutra/ConfigDlg.h"
#include "scoutra/ScoutraTestSupport.h"

#include "procyra/parameter/RadarConfigFile.h"

#include "commora/BaseString.h"
#include "commora/FileOps.h"

#include <gtest/gtest.h>

#include "ui/UiTestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <unistd.h>
#include <vector>
#include <string>

namespace {

// Turns a record into the text that would be saved, so that two records compare in one string
// comparison and a failure prints the differing keys. An absent buffer becomes an empty text,
// because a std::string must not be built from null.
std::string RecordText(const tagRADARPARAMETER& record) {
  CBaseStringA text;
  VRX_Interface_RadarParameter_SaveToBuffer(&text, &record);
  return text.GetString() ? text.GetString() : "";
}

// Gives each test a folder of its own with a copy of the shipped parameter file. The text of
// gRadarParameter is taken before the test and compared again in TearDown, so every test here also
// checks that the running record stays as it was.
class ConfigDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the real name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/vrx_configdlg_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = std::string(pattern) + "/";
    m_file = m_folder + "Radar_Config.ini";
    WriteAll(m_file, ReadAll(VRX_SCOUTRA_SOURCE_DIR "/Radar_Config.ini"));
    m_running = RecordText(gRadarParameter);
  }
  void TearDown() override {
    EXPECT_EQ(RecordText(gRadarParameter), m_running) << "the running record is never touched";
    RemoveFileA(m_folder.c_str());
  }

  // The file as a record.
  void Read(tagRADARPARAMETER* record) {
    VRX_Interface_RadarParameter_Init(record);
    // A failed ASSERT leaves only this helper; the calling test goes on with whatever the record
    // holds.
    ASSERT_EQ(VRX_Interface_RadarParameter_LoadFromFile(Utf8ToWide(m_file.c_str()).c_str(), record), 1);
  }
  // Loads, edits and saves the whole record, so that keys the edit does not name keep the values
  // of the file.
  void Rewrite(const std::function<void(tagRADARPARAMETER&)>& edit) {
    tagRADARPARAMETER record;
    Read(&record);
    edit(record);
    ASSERT_EQ(VRX_Interface_RadarParameter_SaveToFile(Utf8ToWide(m_file.c_str()).c_str(), &record), 1);
  }

  // The list carries its control number as object name, which is how the tests reach it without
  // access to the dialog's private parts.
  static QComboBox* List(CConfigDlg& dlg) { return dlg.findChild<QComboBox*>("6501"); }
  // Chooses an item as the user does: a click on it in the open list.
  static void Choose(CConfigDlg& dlg, int item) {
    QComboBox* list = List(dlg);
    list->showPopup();
    QAbstractItemView* view = list->view();
    // The click below is aimed at the item's rectangle on the screen, so the popup must be showing
    // first.
    ASSERT_TRUE(UiProcessUntil([&] { return view->isVisible(); }));
    const QPoint at = view->visualRect(list->model()->index(item, 0)).center();
    // visualRect gives viewport coordinates, so the click goes to the viewport and not to the view
    // itself.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(list->currentIndex(), item);
  }
  // Builds the object name from the number, 6502 becoming "6502". click() runs the handler before
  // it returns, so the command's effects can be checked on the next line.
  static void Press(QWidget* dialog, int id) { dialog->findChild<QPushButton*>(QString::number(id))->click(); }
  // Runs the dialog modally while drive works it.
  long long Run(const std::function<void(CConfigDlg&)>& drive) {
    CConfigDlg dlg(m_folder, nullptr);
    // The zero timer fires only once an event loop runs, which is inside DoModal, so drive finds
    // the dialog already open. Drive has to end the dialog, or DoModal does not return.
    QTimer::singleShot(0, &dlg, [&] { drive(dlg); });
    return dlg.DoModal();
  }

  std::string m_folder, m_file, m_running;
};

// The second and third rows differ only in the ZTG version: 0 shows "MCU ZTG", while 5 falls back
// to "PC ZTG". The last two rows differ only in the detector, which decides the item when the
// driver is RADAR_DRIVER_TRANSFER.
TEST_F(ConfigDlgTest, TheListShowsTheFilesChoice) {
  const struct {
    int driver, detector, ztgVersion;
    const char* shown;
  } cases[] = {
      {RADAR_DRIVER_ALGORITHM_ZTG, RADAR_OBJECT_DETECT_RVA, 1, "MCU ZTG2"},
      {RADAR_DRIVER_ALGORITHM_ZTG, RADAR_OBJECT_DETECT_MOD, 0, "MCU ZTG"},
      {RADAR_DRIVER_ALGORITHM_ZTG, RADAR_OBJECT_DETECT_MOD, 5, "PC ZTG"},
      {RADAR_DRIVER_TRANSFER, RADAR_OBJECT_DETECT_ZTG, 1, "PC ZTG"},
      {RADAR_DRIVER_TRANSFER, RADAR_OBJECT_DETECT_RVA, 1, "PC MOD"},
  };
  for (const auto& c : cases) {
    Rewrite([&](tagRADARPARAMETER& r) {
      r.CHIPCONFIGINFO.DriverType = c.driver;
      r.OBJECTDETECT.ObjectDetectType = c.detector;
      r.OBJECTDETECT.ZTG_Version = c.ztgVersion;
    });
    CConfigDlg dlg(m_folder, nullptr);
    // Create sets the dialog up without a modal loop, which is enough to read what the list shows.
    ASSERT_EQ(dlg.Create(), 1);
    EXPECT_EQ(dlg.windowTitle(), "Parameter Setting");
    EXPECT_EQ(List(dlg)->count(), 4);
    EXPECT_EQ(List(dlg)->currentText(), c.shown) << c.driver << " " << c.detector << " " << c.ztgVersion;
  }
}

TEST_F(ConfigDlgTest, SaveWritesTheChosenRowAndKeepsEverythingElse) {
  Rewrite([](tagRADARPARAMETER& r) {
    // Both starting values differ from what the chosen item writes (1 becomes 0, and 32 becomes
    // 64), so the checks below cannot pass on values that were there before.
    r.PROTOCOL.WriteRegister = 1;
    r.BGREMOVE.BGAccAvgCount = 32;
  });
  tagRADARPARAMETER expected;
  Read(&expected);
  EXPECT_EQ(Run([](CConfigDlg& dlg) {
              Choose(dlg, CONFIG_PC_MOD);
              Press(&dlg, IDOK);
            }),
            IDOK);
  tagRADARPARAMETER saved;
  Read(&saved);
  EXPECT_EQ(saved.CHIPCONFIGINFO.DriverType, RADAR_DRIVER_TRANSFER);
  EXPECT_EQ(saved.OBJECTDETECT.ObjectDetectType, RADAR_OBJECT_DETECT_MOD);
  EXPECT_EQ(saved.BGREMOVE.BGAccRemoveEnable, 1);
  EXPECT_EQ(saved.BGREMOVE.BGAccAvgCount, 64);
  EXPECT_EQ(saved.BGREMOVE.BGClusterRemoveEnable, 1);
  EXPECT_EQ(saved.PROTOCOL.SetDriverType, 1);
  EXPECT_EQ(saved.PROTOCOL.WriteRegister, 0);
  // Applying the same item to the record read before the dialog ran gives the full expected
  // result; the text comparison then catches a change to any other saved key.
  ApplyAlgorithmItem(&expected, CONFIG_PC_MOD);
  EXPECT_EQ(RecordText(saved), RecordText(expected)) << "every other key as it was read";
}

TEST_F(ConfigDlgTest, TheFirmwareItemsSetTheZtgVersionAndOnlyTheFirstResetsTheOutputMode) {
  const struct {
    int item, version, outputMode;
  } cases[] = {{CONFIG_MCU_ZTG, 0, 0}, {CONFIG_MCU_ZTG2, 1, 1}};
  for (const auto& c : cases) {
    Rewrite([](tagRADARPARAMETER& r) {
      // Output mode starts at 1, so the first item shows its reset to 0 and the second shows that
      // it leaves the 1 alone.
      r.OBJECTDETECT.ZTG_UsbOutputMode = 1;
      r.BGREMOVE.BGAccRemoveEnable = 0;
    });
    Run([&](CConfigDlg& dlg) {
      Choose(dlg, c.item);
      Press(&dlg, IDOK);
    });
    tagRADARPARAMETER saved;
    Read(&saved);
    EXPECT_EQ(saved.CHIPCONFIGINFO.DriverType, RADAR_DRIVER_ALGORITHM_ZTG) << c.item;
    EXPECT_EQ(saved.OBJECTDETECT.ObjectDetectType, RADAR_OBJECT_DETECT_RVA) << c.item;
    EXPECT_EQ(saved.OBJECTDETECT.ZTG_Version, c.version) << c.item;
    EXPECT_EQ(saved.OBJECTDETECT.ZTG_UsbOutputMode, c.outputMode) << c.item;
    EXPECT_EQ(saved.BGREMOVE.BGAccRemoveEnable, 0) << "background removal stays as it was";
  }
}

TEST_F(ConfigDlgTest, EscapeAfterAChoiceLeavesTheFileAsItWas) {
  const std::string before = ReadAll(m_file);
  EXPECT_EQ(Run([](CConfigDlg& dlg) {
              Choose(dlg, CONFIG_MCU_ZTG);
              QTest::keyClick(&dlg, Qt::Key_Escape);
            }),
            IDCANCEL);
  // Compares the raw text and not the records, so even a rewrite with equal values but another
  // layout would fail.
  EXPECT_EQ(ReadAll(m_file), before);
}

TEST_F(ConfigDlgTest, TheRegisterConfigurationWorksOnTheDialogsRecord) {
  tagRADARPARAMETER expected;
  Read(&expected);
  std::string noteCaption;
  Run([&](CConfigDlg& dlg) {
    const std::string before = RecordText(dlg.Record());
    // The timer is set before the button is pressed, because the press opens a nested modal window
    // and returns only when that is closed.
    QTimer::singleShot(0, qApp, [&] {
      QWidget* note = QApplication::activeModalWidget();
      ASSERT_NE(note, nullptr);
      noteCaption = note->objectName().toStdString();
      note->close();  // closed without saving
    });
    Press(&dlg, 6502);
    EXPECT_EQ(RecordText(dlg.Record()), before);
    // No item was chosen, so this Save has to give back the record as it was read.
    Press(&dlg, IDOK);
  });
  EXPECT_EQ(noteCaption, "51000");
  tagRADARPARAMETER saved;
  Read(&saved);
  EXPECT_EQ(RecordText(saved), RecordText(expected));
}

TEST_F(ConfigDlgTest, AMissingFileIsSavedAsTheDefaultsWithTheChoice) {
  // Removed before the dialog opens, so its record can come only from the defaults.
  RemoveFileA(m_file.c_str());
  Run([](CConfigDlg& dlg) {
    Choose(dlg, CONFIG_MCU_ZTG2);
    Press(&dlg, IDOK);
  });
  tagRADARPARAMETER expected;
  VRX_Interface_RadarParameter_Init(&expected);
  ApplyAlgorithmItem(&expected, CONFIG_MCU_ZTG2);
  tagRADARPARAMETER saved;
  Read(&saved);
  EXPECT_EQ(RecordText(saved), RecordText(expected));
}

// A file that cannot be written: the user sees the path and the reason,
// and the dialog stays open with the choice until a Save succeeds.
TEST_F(ConfigDlgTest, ASaveThatCannotWriteSaysWhyAndKeepsTheDialogOpen) {
  ScoutraUseEnglishStrings();
  struct Case {
    const char* name;
    // Runs between the choice and the first Save, so the dialog itself still opens on a readable
    // file.
    std::function<void()> block;  // makes the file unwritable
    const char* reason;
  };
  // A folder cannot be opened for writing by root either, so this case runs for every user, unlike
  // the read-only one.
  std::vector<Case> cases = {
      {"a folder in its place", [this] { RemoveFileA(m_file.c_str()); std::filesystem::create_directory(m_file); },
       "Is a directory"},
  };
  // Root writes any mode.
  if (geteuid() != 0)
    cases.push_back({"a read-only file", [this] { std::filesystem::permissions(m_file, std::filesystem::perms::owner_read); },
                     "Permission denied"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the shipped file again, since the one before left its own saved choice
    // there.
    WriteAll(m_file, ReadAll(VRX_SCOUTRA_SOURCE_DIR "/Radar_Config.ini"));
    CUiTestChooser chooser;
    CUiTestChooserScope scope(&chooser);
    bool openAfterSave = false;
    const long long result = Run([&](CConfigDlg& dlg) {
      Choose(dlg, CONFIG_MCU_ZTG);
      c.block();
      Press(&dlg, IDOK);
      // Read straight after the first Save, while drive is still running; a dialog that had closed
      // on the failure would give false here.
      openAfterSave = dlg.isVisible();
      // Freed again: the same choice is saved.
      std::filesystem::remove_all(m_file);
      // Pressed without choosing again, so the item saved is the one held since before the
      // failure.
      Press(&dlg, IDOK);
    });
    EXPECT_TRUE(openAfterSave);
    EXPECT_EQ(result, IDOK);
    // One message for two Saves: only the failed one reported. ASSERT, because the next lines
    // index the first question.
    ASSERT_EQ(chooser.questions.size(), 1u);
    EXPECT_EQ(chooser.questions[0].caption.toStdString(), "Error");
    EXPECT_EQ(chooser.questions[0].text.toStdString(),
              "Cannot write\r\n" + m_file + ":\r\n" + c.reason + "\r\nNothing was saved.");
    tagRADARPARAMETER saved;
    Read(&saved);
    EXPECT_EQ(saved.CHIPCONFIGINFO.DriverType, RADAR_DRIVER_ALGORITHM_ZTG) << "the choice was kept for the second Save";
  }
}

}  // namespace
