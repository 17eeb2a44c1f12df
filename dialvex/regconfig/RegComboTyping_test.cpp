// A number typed into a numeric combo stands as typed: no list entry that
// begins with the same digits takes its place, whether the user leaves the
// combo with Tab, with Enter or by a click elsewhere. Only the field's own
// bounds may change it. The combo shows the number, the record holds it
// and the register view shows the registers of the record.
#include "dialvex/regconfig/RadarRegisterSettingDlg.h"

#include "dialvex/regconfig/ChipAdvSettingModel.h"
#include "dialvex/regconfig/DataConfigIds.h"
#include "dialvex/regconfig/RegPaneTestSupport.h"
#include "dialvex/regconfig/RegWindowTestSupport.h"

#include "procyra/parameter/RadarParameter.h"
#include "procyra/parameter/RadarProfiles.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

namespace {

enum eLEAVE { LEAVE_TAB, LEAVE_ENTER, LEAVE_CLICK };
const char* const kLeaveNames[] = {"Tab", "Enter", "a click elsewhere"};

// The user selects what combo shows, types text and leaves the combo by
// leave (a click goes to elsewhere). What the combo shows then.
std::string TypeAndLeave(QComboBox* combo, const char* text, eLEAVE leave, QWidget* elsewhere) {
  QApplication::setActiveWindow(combo->window());
  combo->setFocus();
  EXPECT_TRUE(combo->hasFocus());
  combo->lineEdit()->selectAll();
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClicks(focus, text);
  switch (leave) {
    case LEAVE_TAB: QTest::keyClick(focus, Qt::Key_Tab); break;
    case LEAVE_ENTER: QTest::keyClick(focus, Qt::Key_Return); break;
    case LEAVE_CLICK: QTest::mouseClick(elsewhere, Qt::LeftButton); break;
  }
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(combo->hasFocus()) << "the combo kept the focus";
  return combo->currentText().toStdString();
}

struct tagTYPED_CASE {
  const char* what;
  // The caller's record: a board as the default profiles make it.
  std::function<void(tagRADARPARAMETER&)> board;
  // A combo of the Data Output pane, or the DMA threshold of "Adv.".
  int id;
  const char* typed;
  // What the combo shows after leaving it and the record holds.
  int kept;
};

int FieldOf(const tagRADARPARAMETER& r, int id) {
  const tagRADAR_WAVE_INFO& wave = r.MULTI_WAVE_INFO.WaveInfo[0];
  switch (id) {
    case IDC_GE_DMA_THRESHOLD: return r.CHIPCONFIGINFO.DMAThreshold[0];
    case IDC_DATA_RAW_SIZE: return wave.RawSampleSize;
    default: return wave._2DFFTCalcSize;
  }
}

void GarnetE(tagRADARPARAMETER& r) {
  VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_JNRT68(&r, RADAR_CHIP_GARNET_E, RADAR_PACKAGE_NORMAL, 24000,
                                                                 25000);
}

void GarnetD1DFFT(tagRADARPARAMETER& r) {
  VRX_Interface_RadarParameter_SetDefaultProfile_JNRT68(&r);
  r.CHIPCONFIGINFO.DataType = RADAR_DATA_1DFFT;
}

void QuartzAHasRaw(tagRADARPARAMETER& r) { VRX_Interface_RadarParameter_SetDefaultProfile_QuartzA_Raw(&r, 24000, 24250, 1); }

void QuartzBDsRaw(tagRADARPARAMETER& r) {
  VRX_Interface_RadarParameter_SetDefaultProfile_QuartzB_TALON_SPI(&r, 24100, 24950, 1);
  r.CHIPCONFIGINFO.DataType = RADAR_DATA_DS_RAW;
}

// Each typed value is the start of a list entry ("10" of 1024, "1" of 16,
// "6" of 64, "25" of 256, "12" of 128).
const tagTYPED_CASE kCases[] = {
    {"DMA threshold, Garnet E", GarnetE, IDC_GE_DMA_THRESHOLD, "10", 10},
    {"DPL calc. size, Garnet D with 1dfft", GarnetD1DFFT, IDC_DATA_2DFFT_SIZE, "1", 1},
    {"DPL calc. size, Garnet D with 1dfft", GarnetD1DFFT, IDC_DATA_2DFFT_SIZE, "6", 6},
    {"raw sample size, Quartz A with has_raw", QuartzAHasRaw, IDC_DATA_RAW_SIZE, "25", 25},
    // An odd size is refused there: an even start of an entry.
    {"raw sample size, Quartz B with ds_raw", QuartzBDsRaw, IDC_DATA_RAW_SIZE, "12", 12},
    // "1" starts 128; above 256 the must maximum is written back.
    {"raw sample size over its maximum, Quartz A with has_raw and IIR",
     [](tagRADARPARAMETER& r) {
       QuartzAHasRaw(r);
       r.CHIPCONFIGINFO.IIREnable = 1;
     },
     IDC_DATA_RAW_SIZE, "1000", 256},
};

class RegComboTypingTest : public CRegSettingFolderTest {
protected:
  CEnglishTexts english;

  // Types into the pane's combo and leaves it; what the combo shows then.
  std::string TypeInPane(CRadarRegisterSettingDlg& window, const tagTYPED_CASE& c, eLEAVE leave) {
    auto* combo = qobject_cast<QComboBox*>(DataItem(window, c.id));
    EXPECT_TRUE(combo->isEnabled() && !combo->lineEdit()->isReadOnly()) << "the combo takes no typing";
    return TypeAndLeave(combo, c.typed, leave, DataItem(window, IDC_DATA_RAW_OFFSET));
  }

  // Opens "Adv.", types into its DMA threshold, leaves it and presses OK;
  // what the combo showed before OK.
  std::string TypeInAdvanced(CRadarRegisterSettingDlg& window, const tagTYPED_CASE& c, eLEAVE leave) {
    auto* adv = qobject_cast<QAbstractButton*>(DataItem(window, IDC_DATA_ADVANCED));
    EXPECT_TRUE(adv && adv->isVisible());
    std::string shown;
    bool ran = false;
    QTimer::singleShot(0, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      auto* combo = qobject_cast<QComboBox*>(UiGetDlgItem(dialog, c.id));
      shown = TypeAndLeave(combo, c.typed, leave, UiGetDlgItem(dialog, IDC_GE_CFAR_NEAR_COEF));
      ran = true;
      ASSERT_EQ(QApplication::activeModalWidget(), dialog) << "leaving the combo closed the dialog";
      qobject_cast<QAbstractButton*>(UiGetDlgItem(dialog, IDOK))->click();
    });
    adv->click();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
    return shown;
  }
};

TEST_F(RegComboTypingTest, ANumberTypedIntoANumericComboStandsAsTyped) {
  for (const tagTYPED_CASE& c : kCases) {
    for (eLEAVE leave : {LEAVE_TAB, LEAVE_ENTER, LEAVE_CLICK}) {
      SCOPED_TRACE(testing::Message() << c.what << ": " << c.typed << " and " << kLeaveNames[leave]);
      tagRADARPARAMETER caller;
      InitCaller(&caller, c.board);
      CRadarRegisterSettingDlg window(0, 0, &caller, nullptr);
      ASSERT_NO_FATAL_FAILURE(OpenActive(window));
      const QString registersBefore = window.RegisterView()->GetText();

      const std::string shown =
          c.id == IDC_GE_DMA_THRESHOLD ? TypeInAdvanced(window, c, leave) : TypeInPane(window, c, leave);

      EXPECT_EQ(shown, std::to_string(c.kept));
      EXPECT_EQ(FieldOf(window.Controller().Record(), c.id), c.kept);
      ExpectRegistersOfRecord(window, registersBefore);
    }
  }
}

}  // namespace
