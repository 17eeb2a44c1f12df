// Every dialog of the register configuration, and the window with each
// chip type's panes and each hardware sub-pane, in English and Chinese at
// the template size: no text cut, no control over another, none outside
// its parent.
#include "dialvex/regconfig/ChipAdvSettingDlg.h"
#include "dialvex/regconfig/ConfigFileDlg.h"
#include "dialvex/regconfig/DFFTPeakSettingDlg.h"
#include "dialvex/regconfig/DefProfileDlg.h"
#include "dialvex/regconfig/DefProfileModel.h"
#include "dialvex/regconfig/DeveloperSettingDlg.h"
#include "dialvex/regconfig/FirmwareConfigController.h"
#include "dialvex/regconfig/MultiWaveSettingDlg.h"
#include "dialvex/regconfig/RadarRegisterSettingDlg.h"
#include "dialvex/regconfig/RegEditDlg.h"
#include "dialvex/regconfig/TourmalineAdvSettingDlg.h"
#include "dialvex/regconfig/TourmalineSettingDlg.h"

#include "dialvex/controls/ColorStaticTestSupport.h"
#include "dialvex/controls/XHeaderTestSupport.h"
#include "procyra/parameter/RadarParameter.h"
#include "procyra/parameter/TourmalineTable.h"
#include "procyra/registers/RegisterGenerate.h"
#include "ui/UiLayoutTestSupport.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Creates and shows one dialog and joins the results of three checks: layout, cut header titles
// and text margins. A failed creation is returned as a fault too, so a dialog that never came up
// cannot pass as an empty list.
QStringList Faults(CUiDialog& dlg) {
  if (!dlg.Create()) return {"not created"};
  // Qt counts child widgets as visible only once their window is shown, so this comes before the
  // checks.
  dlg.show();
  return UiLayoutFaults(&dlg, {}, &ColorStaticTextRoom) + XHeaderCutTitles(&dlg) + UiTextMarginFaults(&dlg, 6);
}

// One dialog to check: the name for the failure message and a factory that builds it on a given
// record. Building waits until the factory is called, so each dialog is made under the language in
// force at that moment and on its own record.
struct tagDIALOG_CASE {
  const char* name;
  std::function<std::unique_ptr<CUiDialog>(tagRADARPARAMETER*)> make;
};

// The factories hide the differences between the constructors. A new dialog is covered in both
// languages by adding a row here; the loop that uses the table needs no change.
const tagDIALOG_CASE kDialogs[] = {
    {"Application Setting", [](tagRADARPARAMETER* r) { return std::make_unique<CConfigFileDlg>(nullptr, r); }},
    {"Multi-Wave", [](tagRADARPARAMETER* r) { return std::make_unique<CMultiWaveSettingDlg>(nullptr, r); }},
    {"Default Profile", [](tagRADARPARAMETER* r) { return std::make_unique<CDefProfileDlg>(nullptr, r); }},
    {"Developer", [](tagRADARPARAMETER* r) { return std::make_unique<CDeveloperSettingDlg>(nullptr, r); }},
    {"2DFFT Peak", [](tagRADARPARAMETER* r) { return std::make_unique<CDFFTPeakSettingDlg>(nullptr, r); }},
    {"Register Edit", [](tagRADARPARAMETER* r) { return std::make_unique<CRegEditDlg>(r, nullptr); }},
    {"Garnet E advanced", [](tagRADARPARAMETER* r) { return std::make_unique<CGarnetEAdvSettingDlg>(nullptr, r, 0, 0); }},
    {"Quartz B advanced", [](tagRADARPARAMETER* r) { return std::make_unique<CQuartzBAdvSettingDlg>(nullptr, r, 0, 0); }},
    {"Quartz C advanced", [](tagRADARPARAMETER* r) { return std::make_unique<CQuartzCAdvSettingDlg>(nullptr, r, 0, 0); }},
    {"Onyx V advanced", [](tagRADARPARAMETER* r) { return std::make_unique<COnyxVAdvSettingDlg>(nullptr, r, 0, 0); }},
    {"Tourmaline",
     [](tagRADARPARAMETER* r) {
       // The tables are fetched in statements of their own because C++ does not fix the order in
       // which call arguments are evaluated; inside the constructor call the counts could be read
       // before the getters ran.
       int gains = 0, phases = 0;
       const double* gainTable = TourmalineTable_GetGainValueTable(gains);
       const double* phaseTable = TourmalineTable_GetPhaseValueTable(phases);
       // Set before the dialog is built, so that it is checked with Tourmaline in use and a count
       // of 2, whatever the record held before.
       r->TOURMALINE_CONFIG_INFO.UseTourmaline = 1;
       r->TOURMALINE_CONFIG_INFO.TourmalineCount = 2;
       return std::make_unique<CTourmalineSettingDlg>(r, gainTable, gains, phaseTable, phases, nullptr);
     }},
    {"Tourmaline advanced",
     [](tagRADARPARAMETER* r) {
       int phases = 0;
       const double* phaseTable = TourmalineTable_GetPhaseValueTable(phases);
       // The dialog gets a pointer into the record, so the record must outlive it. The test loop
       // declares the record first and therefore destroys it last.
       return std::make_unique<CTourmalineAdvSettingDlg>(&r->TOURMALINE_CONFIG_INFO.TourmalineInfo[0], phaseTable,
                                                         phases, nullptr);
     }},
};

constexpr int kLanguages[] = {1033, 2052};

TEST(RegLayoutTest, EveryDialogFitsInBothLanguages) {
  int total = 0;
  for (int language : kLanguages) {
    // Must stand before the dialogs are made, and lasts until the end of this language's pass.
    CUiLanguageScope scope(language);
    for (const tagDIALOG_CASE& c : kDialogs) {
      // A fresh record for each dialog keeps changes made by one from showing up in the next.
      auto record = std::make_unique<tagRADARPARAMETER>();
      VRX_Interface_RadarParameter_Init(record.get());
      std::unique_ptr<CUiDialog> dlg = c.make(record.get());
      const QStringList faults = Faults(*dlg);
      total += faults.size();
      // EXPECT lets the loop go on after a fault, so one run reports all dialogs in both
      // languages.
      EXPECT_TRUE(faults.isEmpty()) << c.name << " " << language << ":\n" << faults.join('\n').toStdString();
    }
  }
  // The total goes into the test's report as a property; it does not decide whether the test
  // passes.
  RecordProperty("faults", total);
}

// One chip and two: some lists offer entries for one chip only (the
// Garnet chips' "2dfft" and "2dfft_peak").
TEST(RegLayoutTest, TheWindowFitsWithEveryChipTypeChipCountAndHardwarePane) {
  // Five chip types with two chip counts in two languages make 20 windows, and three panes in each
  // make 60 layouts checked.
  constexpr int kChips[] = {RADAR_CHIP_GARNET_D, RADAR_CHIP_GARNET_E, RADAR_CHIP_QUARTZ_B, RADAR_CHIP_ONYX_V,
                            RADAR_CHIP_PERIDOT};
  constexpr int kHardwarePanes[] = {IDD_FW_ETH, IDD_FW_TTY, IDD_FW_USB};
  int total = 0;
  for (int language : kLanguages) {
    CUiLanguageScope scope(language);
    for (int chip : kChips)
      for (int chips : {1, 2}) {
        auto record = std::make_unique<tagRADARPARAMETER>();
        VRX_Interface_RadarParameter_Init(record.get());
        record->CHIPCONFIGINFO.ChipType = chip;
        record->CHIPCONFIGINFO.ChipCount = chips;
        // Comes after the type and count are set and before the window is built, so that the
        // window starts from a record updated for this chip rather than for the one Init left.
        VRX_Interface_RadarParameter_UpdateRegister(record.get(), nullptr, nullptr);
        CRadarRegisterSettingDlg window(0, 0, record.get(), nullptr);
        // ASSERT leaves the whole test here, because the pane lookup below needs the window's
        // children to exist.
        ASSERT_EQ(window.Create(), 1);
        window.show();
        for (int pane : kHardwarePanes) {
          // Shows one hardware pane and hides the other two, so that each is judged alone. A pane
          // is found by its object name, which is its id in decimal digits, and must exist under
          // that name.
          for (int other : kHardwarePanes)
            window.findChild<QWidget*>(QString::number(other))->setVisible(other == pane);
          const QStringList faults = UiLayoutFaults(&window, {}, &ColorStaticTextRoom);
          total += faults.size();
          EXPECT_TRUE(faults.isEmpty()) << "chip " << chip << " x" << chips << " pane " << pane << " " << language
                                        << ":\n" << faults.join('\n').toStdString();
        }
      }
  }
  RecordProperty("faults", total);
}

// The window after "Def. Profile" on each board of the table, the hidden
// rows included, each with the chip count the table offers.
TEST(RegLayoutTest, TheWindowFitsAfterEveryDefaultProfile) {
  int total = 0;
  for (int language : kLanguages) {
    CUiLanguageScope scope(language);
    // One record serves all rows of a language, so each profile is generated over what the
    // previous row left, unlike in the tests above, where every window or dialog gets a new one.
    auto record = std::make_unique<tagRADARPARAMETER>();
    VRX_Interface_RadarParameter_Init(record.get());
    CDefProfileModel profiles(record.get());
    // The double click on this column's header brings in the hidden rows. The assertion after it
    // makes sure they are there, as the loop would otherwise run over fewer boards without notice.
    profiles.OnHeaderDoubleClick(PROFILE_COL_GENERATE);
    ASSERT_EQ(profiles.RowCount(), CDefProfileModel::kAllRowCount);
    for (int row = 0; row < profiles.RowCount(); ++row) {
      // Runs before the window is built, since the window takes its contents from the record.
      profiles.Generate(row);
      CRadarRegisterSettingDlg window(0, 0, record.get(), nullptr);
      ASSERT_EQ(window.Create(), 1);
      window.show();
      const QStringList faults = UiLayoutFaults(&window, {}, &ColorStaticTextRoom);
      total += faults.size();
      EXPECT_TRUE(faults.isEmpty()) << profiles.Descriptor(row).boardName << " " << language << ":\n"
                                    << faults.join('\n').toStdString();
    }
  }
  RecordProperty("faults", total);
}

// Larger, the panes grow with their frames and keep inside them.
TEST(RegLayoutTest, ThePanesStayInsideTheirFramesAtALargerSize) {
  auto record = std::make_unique<tagRADARPARAMETER>();
  VRX_Interface_RadarParameter_Init(record.get());
  CRadarRegisterSettingDlg window(0, 0, record.get(), nullptr);
  ASSERT_EQ(window.Create(), 1);
  window.show();
  const QSize start = window.size();
  window.resize(1900, 1050);
  // The new size may arrive only while events are processed, and checking earlier would judge the
  // old layout. The wait ends on any change of size, so the starting size must differ from the one
  // asked for.
  ASSERT_TRUE(UiProcessUntil([&] { return window.size() != start; }));
  QStringList placement;
  // Keeps only faults of placement and ignores others such as cut text. The choice goes by words
  // in the fault messages, so these must follow any rewording in UiLayoutFaults; otherwise nothing
  // matches and the test passes without checking.
  for (const QString& fault : UiLayoutFaults(&window, {}, &ColorStaticTextRoom))
    if (fault.contains("outside") || fault.contains("over the title") || fault.contains("overlap")) placement << fault;
  EXPECT_TRUE(placement.isEmpty()) << placement.join('\n').toStdString();
}

}  // namespace
