/*
 * Tests the language of Qt's own button texts, the look-up of resources in the module's folder,
 * and file and message questions answered without a user. Real message boxes are read by a timer
 * that fires while they are open. The chooser tests instead queue answers in a CUiTestChooser,
 * which a CUiTestChooserScope puts in place for its lifetime and which records each question
 * asked.
 */
#include "ui/UiChooser.h"
#include "ui/UiModule.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

namespace {

// The button texts of the message box UiMessageBox shows, read while it
// is open; the box is then answered with its first button.
QStringList MessageBoxButtons(UINT type) {
  QStringList texts;
  // Queued before the box opens, because UiMessageBox blocks: the timer fires inside the box's own
  // event loop. For the same reason texts is still alive when the lambda writes to it.
  QTimer::singleShot(0, [&texts] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    for (QAbstractButton* b : box->buttons()) texts << b->text();
    // The click ends the modal loop, so the texts are read before it.
    box->buttons().first()->click();
  });
  UiMessageBox(nullptr, "text", "caption", type);
  return texts;
}

TEST_F(UiModuleTest, QtsOwnTextsComeInTheLanguageOfTheTables) {
  const QString file = UiQtTranslationFile(UI_LANG_CHINESE);
  // Stops here when the file is missing, so that the cause is reported rather than a row of wrong
  // button texts below.
  ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString()
                                       << " is missing: the package qt6-translations-l10n brings it (build.sh installs it)";
  EXPECT_TRUE(UiQtTranslationFile(UI_LANG_ENGLISH).isEmpty());
  // Chinese and English alternate, so each pass has to switch the texts over, including back to
  // English. zh-tw shares the texts of zh-cn, and de-DE gets the English ones.
  const struct {
    const char* locale;
    const char* ok;
    const char* cancel;
  } cases[] = {{"zh-cn", "确定", "取消"}, {"en-US", "OK", "Cancel"}, {"zh-tw", "确定", "取消"}, {"de-DE", "OK", "Cancel"}};
  for (const auto& c : cases) {
    UiSetPreferredLanguage(c.locale);
    EXPECT_EQ(MessageBoxButtons(MB_OK | MB_ICONERROR).join('|').toStdString(), c.ok) << c.locale;
    QFileDialog folder(nullptr);
    folder.setFileMode(QFileDialog::Directory);
    // Only Qt's own dialog is built from widgets, which the search for the button box needs. It is
    // never shown.
    folder.setOption(QFileDialog::DontUseNativeDialog);
    auto* buttons = folder.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().toStdString(), c.cancel) << c.locale;
  }
}

TEST_F(UiModuleTest, ResourcesComeFromTheModulesOwnFolder) {
  EXPECT_STREQ(UiGetModuleName(), "uitest");
  EXPECT_EQ(UiResourcePath("png/1.png"), ":/uitest/png/1.png");
  QImage picture = UiLoadPng(140);
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), QSize(4, 3));
  // The last pixel of the 4 by 3 picture, counted from 0.
  EXPECT_EQ(picture.pixelColor(3, 2), QColor(0x2A, 0x32, 0x3C));
  EXPECT_TRUE(UiLoadPng(141).isNull());
  EXPECT_TRUE(UiLoadIcon(128).isNull());

  // The same picture as bytes of a resource type, by the module's handle.
  QByteArray data = UiLoadResource(UiGetModuleInstance(), "PNG", 140);
  ASSERT_GT(data.size(), 8);
  // The hex escape ends at P, which is no hex digit, so the literal is the four bytes that open a
  // PNG file.
  EXPECT_EQ(data.left(4), QByteArray("\x89PNG"));
  EXPECT_EQ(UiLoadResource(nullptr, "png", 140), data) << "null is the calling module";
  EXPECT_TRUE(UiLoadResource(nullptr, "PNG", 141).isEmpty());
  EXPECT_TRUE(UiLoadResource(nullptr, "", 140).isEmpty());
  // The type gives both folder and suffix, so this looks for icon/140.icon.
  EXPECT_TRUE(UiLoadResource(nullptr, "ICON", 140).isEmpty());
}

TEST(UiChooser, TestsAnswerInPlaceOfTheUser) {
  CUiTestChooser chooser;
  chooser.boxAnswers = {IDYES};
  chooser.pathAnswers = {"/tmp/a.ini", ""};
  {
    CUiTestChooserScope scope(&chooser);
    EXPECT_EQ(UiMessageBox(nullptr, "Save?", "Prompt", MB_YESNO | MB_ICONQUESTION), IDYES);
    // The only queued answer, IDYES, was used up by the question before.
    EXPECT_EQ(UiMessageBox(nullptr, "Again?", "Prompt", MB_YESNO), IDCANCEL) << "nothing queued";
    QString path = "unchanged";
    EXPECT_TRUE(UiChooseOpenFile(nullptr, "Open", "/tmp", "Config (*.ini)", &path));
    EXPECT_EQ(path, "/tmp/a.ini");
    // The second queued path is empty, which counts as cancelling: the result is false and path
    // keeps its value.
    EXPECT_FALSE(UiChooseFolder(nullptr, "Folder", "/start", &path));
    EXPECT_EQ(path, "/tmp/a.ini");
    // No path is left in the queue, which also reads as cancelled.
    EXPECT_FALSE(UiChooseSaveFile(nullptr, "Save", "/x.ini", "", &path));
  }
  EXPECT_NE(UiGetChooser(), &chooser);
  // Two boxes, one open, one folder and one save question: those without a queued answer are
  // recorded too, and the folder question is at index 3.
  ASSERT_EQ(chooser.questions.size(), 5u);
  EXPECT_EQ(chooser.questions[0].kind, CUiTestChooser::Question::MESSAGE_BOX);
  EXPECT_EQ(chooser.questions[0].text, "Save?");
  EXPECT_EQ(chooser.questions[0].type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(chooser.questions[3].kind, CUiTestChooser::Question::FOLDER);
  EXPECT_EQ(chooser.questions[3].text, "/start");
}

TEST(UiChooser, ASavedNameWithoutExtensionGetsTheDefaultOne) {
  CUiTestChooser chooser;
  // The loop uses the first three answers, and the last goes to the call without a default
  // extension. In /tmp/dir.d/plain the dot belongs to the folder, so the name still gets .ini.
  chooser.pathAnswers = {"/tmp/plain", "/tmp/kept.cfg", "/tmp/dir.d/plain", "/tmp/none"};
  CUiTestChooserScope scope(&chooser);
  const char* expected[] = {"/tmp/plain.ini", "/tmp/kept.cfg", "/tmp/dir.d/plain.ini"};
  for (const char* want : expected) {
    QString path;
    ASSERT_TRUE(UiChooseSaveFile(nullptr, "Save", "/tmp/Radar_Config.ini", "Config (*.ini)", &path, "ini"));
    EXPECT_EQ(path, want);
  }
  QString path;
  ASSERT_TRUE(UiChooseSaveFile(nullptr, "Save", "/tmp", "", &path));
  EXPECT_EQ(path, "/tmp/none") << "no default extension";
  ASSERT_EQ(chooser.questions.size(), 4u);
  EXPECT_EQ(chooser.questions[0].kind, CUiTestChooser::Question::SAVE_FILE);
  EXPECT_EQ(chooser.questions[0].text, "/tmp/Radar_Config.ini");
  EXPECT_EQ(chooser.questions[0].defaultExt, "ini");
}

}  // namespace
