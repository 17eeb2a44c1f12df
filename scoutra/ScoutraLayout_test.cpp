// The operator program's look in both languages: its dialogs fit their
// texts, the skins and title pictures follow the settings' Language, and
// the titles keep their text inside the picture.
#include "scoutra/AreaMonitorDlg.h"
#include "scoutra/ConfigDlg.h"
#include "scoutra/ScoutraDlgTestSupport.h"
#include "scoutra/ScoutraSettings.h"

#include "dialvex/controls/ColorStaticTestSupport.h"
#include "ui/UiLayoutTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

namespace {

constexpr QRgb kSkinBackground = qRgb(0x2A, 0x32, 0x3C);

// The mean difference of two pictures per colour channel, b scaled to a.
double Difference(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.scaled(a.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col) {
      QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * x.width() * x.height());
}

QImage Picture(int id, int language) {
  return QImage(QStringLiteral(":/scoutra/png/%1%2.png").arg(language == 2052 ? "2052/" : "").arg(id));
}

class ScoutraLayoutTest : public CScoutraWindowTest {
protected:
  ScoutraLayoutTest() : CScoutraWindowTest("layout") {}
};

TEST_F(ScoutraLayoutTest, EveryDialogFitsInBothLanguages) {
  for (const char* language : {"en-US", "zh-cn"}) {
    UiSetPreferredLanguage(language);
    Open();
    CAreaMonitorDlg area;
    CConfigDlg config(m_folder.Path(), nullptr);
    for (CUiDialog* dlg : {static_cast<CUiDialog*>(m_window.get()), static_cast<CUiDialog*>(&area),
                           static_cast<CUiDialog*>(&config)}) {
      dlg->Create();
      dlg->show();
      QStringList faults = UiLayoutFaults(dlg, {}, &ColorStaticTextRoom);
      if (dlg != m_window.get()) faults << UiTitleFault(dlg) << UiTextMarginFaults(dlg, 6);  // the main window has no frame
      faults.removeAll(QString());
      EXPECT_TRUE(faults.isEmpty()) << dlg->objectName().toStdString() << " " << language << ":\n"
                                    << faults.join('\n').toStdString();
    }
    m_window.reset();
  }
  UiSetPreferredLanguage("en-US");
}

// The nine buttons (each in its state after set-up) and the title.
TEST_F(ScoutraLayoutTest, TheSettingsLanguageChoosesTheSkinPictures) {
  struct tagSHOWN {
    int control;
    int picture;  // the one it shows after set-up
  };
  constexpr tagSHOWN kShown[] = {
      {IDC_TITLE, 140},       {IDC_DETECT_DEVICE, 197}, {IDC_START, 204},      {IDC_AREA_MONITOR, 190},
      {IDC_MODE_SWITCH, 196}, {IDC_REPLAY, 187},        {IDC_SAVE_DATA, 205}, {IDC_SAVE_PATH, 209},
  };
  for (const char* setting : {"ENG", "CHS"}) {
    const int language = std::string(setting) == "CHS" ? 2052 : 1033;
    const int other = language == 2052 ? 1033 : 2052;
    UiSetPreferredLanguage(QString::fromStdString(ScoutraLocaleName(setting)));
    CScoutraDlg* window = Open();
    for (const tagSHOWN& shown : kShown) {
      const QImage drawn = window->GetDlgItem(shown.control)->grab().toImage();
      const double own = Difference(drawn, Picture(shown.picture, language));
      const double foreign = Difference(drawn, Picture(shown.picture, other));
      EXPECT_LT(own, foreign) << setting << " control " << shown.control << " picture " << shown.picture;
    }
    // Pause is hidden; its pictures follow the language as well.
    auto* pause = Button(IDC_PAUSE);
    pause->setVisible(true);
    pause->setEnabled(true);
    const QImage drawn = pause->grab().toImage();
    EXPECT_LT(Difference(drawn, Picture(199, language)), Difference(drawn, Picture(199, other))) << setting;
    m_window.reset();
  }
  UiSetPreferredLanguage("en-US");
}

// Text reaches no nearer than a few pixels to the picture's right edge.
TEST(ScoutraTitlePictureTest, TheTitleTextEndsInsideThePicture) {
  for (int language : {1033, 2052}) {
    for (int id : {140, 141}) {
      const QImage title = Picture(id, language);
      ASSERT_FALSE(title.isNull()) << id << " " << language;
      int last = -1;
      for (int x = 0; x < title.width(); ++x)
        for (int y = 0; y < title.height(); ++y)
          if (qGray(title.pixel(x, y)) > qGray(kSkinBackground) + 60) last = x;
      EXPECT_GT(last, title.width() / 2) << id << " " << language << ": no text";
      EXPECT_LT(last, title.width() - 6) << id << " " << language;
    }
  }
}

}  // namespace
