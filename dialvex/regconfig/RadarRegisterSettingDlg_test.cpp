/*
 * Works the window as a user would, by keys, clicks, wheel and drops, and checks the record, the
 * view's text, the files and the questions asked. Some tests create the window directly, others go
 * through the VRX_RegisterSettingDlg_* exports. A modal run blocks the test, so the user's part is
 * set up before it, with a single-shot timer or a CModalScript. The fixture's chooser answers
 * message boxes and file choices and records each question. Posted notes are handled only when the
 * event loop turns, so checks on their effects first let it run.
 */
#include "dialvex/regconfig/RadarRegisterSettingDlg.h"

#include "dialvex/controls/CheckComboBox.h"
#include "dialvex/controls/ColorStatic.h"
#include "dialvex/controls/DigitalEdit.h"
#include "dialvex/controls/XSliderCtrl.h"
#include "dialvex/regconfig/ConfigFileModel.h"
#include "dialvex/regconfig/DataConfigController.h"
#include "dialvex/regconfig/DefProfileModel.h"
#include "dialvex/regconfig/DeveloperSettingModel.h"
#include "dialvex/regconfig/FirmwareConfigController.h"
#include "dialvex/regconfig/RegSettingTestSupport.h"
#include "dialvex/regconfig/SignalConfigController.h"
#include "procyra/parameter/RadarConfigFile.h"

#include "commora/DbgOutputTestSupport.h"
#include "ui/UiHandles.h"
#include "ui/UiRichText.h"
#include "ui/UiSysColors.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMimeData>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// A null of a definite type: the window's constructors and the exports take either a path or a
// record pointer, and a bare nullptr would fit both.
const wchar_t* const kNoPath = nullptr;

// The window with counters on what the tests watch.
class CWatchedRegSettingDlg : public CRadarRegisterSettingDlg {
public:
  using CRadarRegisterSettingDlg::CRadarRegisterSettingDlg;
  // Counts the calls and still passes them on, so the view shows its real text.
  int shows = 0;
  int statistics = 0;
  int developerRuns = 0;

  void ShowRegisterText(const std::string& text) override {
    ++shows;
    CRadarRegisterSettingDlg::ShowRegisterText(text);
  }
  // Counts only; the statistics are not drawn in this class.
  void UpdateStatistics() override { ++statistics; }
  // Answers as cancelled without opening the dialog, so a click sequence can run through without a
  // nested loop.
  long long RunDeveloperSetting() override {
    ++developerRuns;
    return IDCANCEL;
  }
  // Stands in for the dialog shown on each save. With the default IDOK a save goes on at once, so
  // one click on the save button is enough.
  long long RunApplicationSetting() override { return applicationSetting; }
  long long applicationSetting = IDOK;
};

// Plays the user's part in nested modal dialogs: each step waits until the
// dialog of its template id is the active modal one, runs act on it, then
// presses its button (0: closes it by its close box). Steps run in order;
// done counts the steps taken. A step still waiting after a generous
// deadline closes whatever modal dialog is up, so a wrong turn fails the
// test instead of hanging it.
class CModalScript : public QObject {
public:
  // Without an act, a step such as {IDD_DEF_PROFILE, 0} just closes its dialog.
  struct Step {
    int id;
    int button;
    std::function<void(QWidget*)> act = nullptr;
  };
  // Must be built before the call that opens the first dialog, as that call does not return until
  // the dialog ends. The timer keeps firing inside the nested loops, and that is how the steps get
  // their turn.
  explicit CModalScript(std::vector<Step> steps) : m_steps(std::move(steps)) {
    m_clock.start();
    startTimer(5);
  }
  // Compared with the number of steps after the run: fewer means that an expected dialog never
  // came.
  size_t done = 0;

protected:
  // Each tick does at most one thing: stops when all steps are taken, closes a dialog past the
  // deadline, or starts the current step once its dialog is the active modal one.
  void timerEvent(QTimerEvent* event) override {
    QWidget* modal = QApplication::activeModalWidget();
    if (done == m_steps.size()) {
      killTimer(event->timerId());
      return;
    }
    const Step& step = m_steps[done];
    // The time counts from the last step taken, not from the start. After a failure neither the
    // clock nor done moves on, so the following ticks close further modal dialogs too and the
    // blocked call can return.
    if (modal && m_clock.elapsed() > 30000) {
      ADD_FAILURE() << "step " << done << " still waits for " << step.id << "; "
                    << modal->objectName().toStdString() << " is up";
      modal->close();
      return;
    }
    // The dialogs carry their template id as object name; a dialog of another id is left alone
    // until the deadline.
    if (!modal || modal->objectName() != QString::number(step.id)) return;
    m_clock.restart();
    // Counted before the act and the click run: the click may open the next dialog and not return
    // until that one ends, and the following step must be served meanwhile.
    ++done;
    // Acted on from outside the timer event: a timer does not fire again
    // while its own handler runs, and the act may open a nested loop.
    QTimer::singleShot(0, modal, [modal, step] {
      // Works on a copy of the step, since it runs after timerEvent has returned.
      if (step.act) step.act(modal);
      // click() does nothing on a disabled button, just as for a user.
      if (step.button) qobject_cast<QAbstractButton*>(UiGetDlgItem(modal, step.button))->click();
      else modal->close();
    });
  }

private:
  std::vector<Step> m_steps;
  QElapsedTimer m_clock;
};

// The base supplies the temporary folder and its helpers, such as PathOf, Files, WriteConfig and
// LoadConfig.
class RadarRegisterSettingDlgTest : public CRegSettingFolderTest {
protected:
  // A file that cannot be opened gives a text of its own rather than an empty array, so a missing
  // file is not mistaken for an empty one.
  QByteArray Bytes(const std::wstring& path) const {
    QFile file(QString::fromStdWString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
  }

  // A window over the defaults with their registers generated (the
  // caller's record is the fixture's); null when it was not made.
  std::unique_ptr<CRadarRegisterSettingDlg> MakeOnDefaults() {
    // The record is a member of the fixture, so it outlives the window that a test holds in its
    // body.
    VRX_Interface_RadarParameter_Init(&m_defaults);
    VRX_Interface_RadarParameter_UpdateRegister(&m_defaults, nullptr, nullptr);
    auto dlg = std::make_unique<CRadarRegisterSettingDlg>(0, 0, &m_defaults, nullptr);
    if (dlg->Create() != 1) return nullptr;
    return dlg;
  }

  // Declared before the scope that points to it, so the scope ends first.
  CUiTestChooser chooser;
  CUiTestChooserScope chooserScope{&chooser};
  tagRADARPARAMETER m_defaults;
};

// Shows window and makes it the active one, which keys and the wheel reach.
bool ShowActive(QWidget* window) {
  // Activation arrives through the event loop, not with the call. Without it setFocus would give
  // no real keyboard focus, and the panes would not take a change for the user's.
  window->show();
  window->activateWindow();
  return UiProcessUntil([&] { return QApplication::activeWindow() == window; });
}

// The modal window once it is up and active (null when none came).
CRadarRegisterSettingDlg* ActiveWindow() {
  CRadarRegisterSettingDlg* window = nullptr;
  // Called from a timer inside the modal run. The cast gives null for a modal window of another
  // kind, so the wait goes on until the right one is up and active.
  UiProcessUntil([&] {
    window = dynamic_cast<CRadarRegisterSettingDlg*>(QApplication::activeModalWidget());
    return window && QApplication::activeWindow() == window;
  });
  return window;
}

// As a user: 64 typed into "Chirp # per frm." and Enter, then the next
// Wave Type picked with the list closed and Enter. True when the window is
// still the open modal one after each Enter.
bool TypeAndPressEnter(CRadarRegisterSettingDlg* window) {
  // Searches the whole window by object name, as both controls belong to panes, not to the window
  // itself.
  auto* chirps = window->findChild<CDigitalEdit*>(QString::number(IDC_DATA_CHIRPS));
  auto* waveType = window->findChild<QComboBox*>(QString::number(IDC_SIG_WAVE_TYPE));
  if (!chirps || !waveType) return false;
  chirps->setFocus();
  // Selects the old number, so the typed digits replace it instead of being added to it.
  chirps->selectAll();
  QTest::keyClicks(chirps, "64");
  QTest::keyClick(chirps, Qt::Key_Return);
  QCoreApplication::processEvents();
  // Kept in a variable because the window must pass this check after each Enter: one that closed
  // at the first must not go unnoticed.
  bool open = window->isVisible() && QApplication::activeModalWidget() == window;
  waveType->setFocus();
  // Down on a closed combo box picks the next entry and reports it as the user's choice.
  QTest::keyClick(waveType, Qt::Key_Down);
  QTest::keyClick(waveType, Qt::Key_Return);
  QCoreApplication::processEvents();
  return open && window->isVisible() && QApplication::activeModalWidget() == window;
}

// The state right after Create, before any event is handled: title, pane positions, the generated
// registers and the chip lists for one chip.
TEST_F(RadarRegisterSettingDlgTest, TitlePanesAndRegisterViewAfterOpening) {
  auto window = MakeOnDefaults();
  ASSERT_NE(window, nullptr);
  CRadarRegisterSettingDlg& dlg = *window;
  // The version is four numbers, followed by the build stamp in brackets. The anchor at the start
  // also proves that no note about a failed load stands before the title.
  QRegularExpression title(R"(^VRX mmWave Sensor- Register Configuration Version:\d+\.\d+\.\d+\.\d+)"
                           R"(\(\d{4}/\d{2}/\d{2}_\d{2}:\d{2}:\d{2}\)$)");
  EXPECT_TRUE(title.match(dlg.windowTitle()).hasMatch()) << dlg.windowTitle().toStdString();

  const struct {
    eREGSET_PANE which;
    int templateId, frameId;
  } panes[] = {{REGSET_PANE_SIGNAL, 51100, 51009},
               {REGSET_PANE_DATA, 51200, 51010},
               {REGSET_PANE_FIRMWARE, 51300, 51012}};
  for (const auto& p : panes) {
    auto* pane = dynamic_cast<QWidget*>(dlg.Pane(p.which));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->objectName(), QString::number(p.templateId));
    EXPECT_EQ(pane->parentWidget(), &dlg);
    // Inside its frame, below the frame's title.
    const QRect frame = dlg.GetDlgItem(p.frameId)->geometry();
    EXPECT_TRUE(frame.contains(pane->geometry())) << p.frameId;
    // Lying inside the frame is not enough: the pane must also start at least one text height
    // below the top, or it would cover the frame's title.
    EXPECT_GE(pane->y(), frame.y() + QFontMetrics(dlg.GetDlgItem(p.frameId)->font()).height()) << p.frameId;
  }

  CUiRichTextView* view = dlg.RegisterView();
  ASSERT_NE(view, nullptr);
  // A fixed head line, then the registers of the chip, then the FPGA block.
  EXPECT_EQ(view->GetText().toStdString(),
            "Addr(0x)=Value(0x)\r\n\r\n" + dlg.Controller().RegisterText(0) + dlg.Controller().FpgaText());
  EXPECT_TRUE(view->isReadOnly());
  EXPECT_EQ(view->GetBackgroundColor(), GetSysColor(COLOR_BTNFACE));
  // Freshly opened, the view has its caret at the top, not after the last line.
  EXPECT_EQ(view->GetCaret(), 0);
  EXPECT_EQ(dlg.GetDlgItemText(IDC_REGSET_EDIT_MODE), "Modify Reg.");
  auto* count = qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_REGSET_CHIP_COUNT));
  EXPECT_EQ(count->count(), 4);
  EXPECT_EQ(count->currentText(), "1");
  auto* number = qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_REGSET_CHIP_NUMBER));
  EXPECT_EQ(number->currentText(), "All");
  EXPECT_FALSE(number->isEnabled()) << "one chip: nothing to choose";
}

TEST_F(RadarRegisterSettingDlgTest, TheWaveDiagramFollowsTheWaveTypeChosenInTheSignalPane) {
  auto window = MakeOnDefaults();
  ASSERT_NE(window, nullptr);
  CRadarRegisterSettingDlg& dlg = *window;
  auto* diagram = dynamic_cast<CColorStatic*>(dlg.GetDlgItem(IDC_REGSET_WAVE_DIAGRAM));
  auto* signal = dynamic_cast<CUiDialog*>(dlg.Pane(REGSET_PANE_SIGNAL));
  ASSERT_NE(diagram, nullptr);
  ASSERT_NE(signal, nullptr);
  auto* waveType = qobject_cast<QComboBox*>(signal->GetDlgItem(IDC_SIG_WAVE_TYPE));
  ASSERT_NE(waveType, nullptr);

  // Both pictures are brought to one pixel format, so that the comparison is of pixels.
  auto png = [](int id) {
    return QImage(QStringLiteral(":/dialvex/png/%1.png").arg(id)).convertToFormat(QImage::Format_ARGB32);
  };
  auto shown = [&] {
    return diagram->GetPicture() ? diagram->GetPicture()->Image().convertToFormat(QImage::Format_ARGB32) : QImage();
  };
  // Null images compare equal, so a missing resource would let the comparisons below pass without
  // a picture.
  ASSERT_FALSE(png(50140).isNull());
  EXPECT_EQ(shown(), png(50142)) << "the template's picture";
  // The three pictures must differ from one another; otherwise a match would not tell which one is
  // shown.
  EXPECT_NE(png(50140), png(50141));
  EXPECT_NE(png(50141), png(50142));
  EXPECT_NE(png(50140), png(50142));

  // List items: CW, CW+SAW, CW+TRI; SAW (and any other type) has the general diagram.
  const struct {
    // The order makes each case a change: the window starts with 50142, then goes to 50141, 50140
    // and back to 50142. Item 1 as the first case would pass even if nothing happened.
    int item, picture;
  } cases[] = {{2, 50141}, {0, 50140}, {1, 50142}};
  // The pane takes only the user's choice: the list must hold the focus.
  ASSERT_TRUE(ShowActive(&dlg));
  waveType->setFocus();
  for (const auto& c : cases) {
    // setCurrentIndex alone does not emit activated, so the signal a user's pick would send is
    // emitted by hand.
    waveType->setCurrentIndex(c.item);
    emit waveType->activated(c.item);
    EXPECT_TRUE(UiProcessUntil([&] { return shown() == png(c.picture); })) << "item " << c.item;
    EXPECT_EQ(dlg.Controller().Record().CHIPCONFIGINFO.WaveType, c.item);
  }

  // What the user sees: the wave's blue line drawn over the static.
  const QImage seen = diagram->grab().toImage();
  // Counts pixels with strong blue and little red. More of them than the picture has columns means
  // a line across it rather than a few stray dots.
  int blue = 0;
  for (int y = 0; y < seen.height(); ++y)
    for (int x = 0; x < seen.width(); ++x) {
      const QColor p = seen.pixelColor(x, y);
      blue += p.blue() > 150 && p.red() < 80;
    }
  EXPECT_GT(blue, seen.width()) << "no wave line in the diagram";

  // Written past the pane, which offers no such type, so the update is called by hand.
  dlg.Controller().Record().CHIPCONFIGINFO.WaveType = 7;
  dlg.UpdateWaveDiagram();
  EXPECT_EQ(shown(), png(50142)) << "an unknown wave type shows the general diagram";
}

// "Modify Reg.", a line typed into the view, then one wheel notch over the
// Tx slider, the focus in the view: the window asks. No puts slider, label
// and record back and keeps the text and the edit mode; Yes shows the
// registers of the new power and leaves the edit mode.
TEST_F(RadarRegisterSettingDlgTest, AWheelNotchOverASliderAsksBeforeTheTypedRegistersGo) {
  auto window = MakeOnDefaults();
  ASSERT_NE(window, nullptr);
  CRadarRegisterSettingDlg& dlg = *window;
  ASSERT_TRUE(ShowActive(&dlg));
  auto* signal = dynamic_cast<CUiDialog*>(dlg.Pane(REGSET_PANE_SIGNAL));
  auto* slider = dynamic_cast<CXSliderCtrl*>(signal->GetDlgItem(IDC_SIG_TX_SLIDER));
  ASSERT_NE(slider, nullptr);
  CUiRichTextView* view = dlg.RegisterView();
  // A reference into the live record: each later read through it sees what the pane or the
  // controller has just written.
  const tagRADAR_CHIP_CONFIG_INFO& chip = dlg.Controller().Record().CHIPCONFIGINFO;

  QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(IDC_REGSET_EDIT_MODE)), Qt::LeftButton);
  ASSERT_FALSE(view->isReadOnly());
  view->setFocus();
  // Ctrl+End puts the caret behind the last line, so the typed register does not split a line
  // already there.
  QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(view, "40=4209");
  const QString typed = view->GetText();
  ASSERT_TRUE(typed.endsWith("40=4209"));

  // One notch towards the user on the middle of the slider.
  auto notch = [&] {
    // One notch is 120 units, negative towards the user. The focus stays in the register view, so
    // only the running wheel event tells the pane that the user moves the slider.
    const QPoint middle = slider->rect().center();
    QWheelEvent event(middle, slider->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &event);
  };
  // Slider, record and label are saved before the notch, as "No" must bring back all three.
  const int position = slider->value();
  const double power = chip.TxPOutdBm[0][0];
  const QString label = signal->GetDlgItemText(IDC_SIG_TX_POWER);
  chooser.boxAnswers = {IDNO};
  // Slider and record change during this call, before the question: the pane writes first, and the
  // window asks when it handles the pane's posted note.
  notch();
  ASSERT_NE(slider->value(), position) << "the notch moved the slider";
  EXPECT_NE(chip.TxPOutdBm[0][0], power) << "and the pane wrote the record";
  ASSERT_TRUE(UiProcessUntil([&] { return chooser.questions.size() == 1; }));
  EXPECT_EQ(chooser.questions[0].type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(chooser.questions[0].caption, "Prompt");
  EXPECT_TRUE(chooser.questions[0].text.startsWith("The registers typed into the view are not applied"));
  // One more turn of the loop, so whatever the answer posted is handled before the state is
  // checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(slider->value(), position);
  EXPECT_EQ(signal->GetDlgItemText(IDC_SIG_TX_POWER), label);
  EXPECT_EQ(chip.TxPOutdBm[0][0], power);
  EXPECT_EQ(view->GetText(), typed);
  EXPECT_FALSE(view->isReadOnly());
  EXPECT_EQ(dlg.GetDlgItemText(IDC_REGSET_EDIT_MODE), "Apply Reg.");

  // The same notch again, now answered with Yes; it starts from the state that "No" restored.
  chooser.boxAnswers = {IDYES};
  notch();
  // The chooser keeps the earlier question, so the second one makes two. The view turning
  // read-only shows that the answer was carried out too.
  ASSERT_TRUE(UiProcessUntil([&] { return chooser.questions.size() == 2 && view->isReadOnly(); }));
  EXPECT_NE(slider->value(), position);
  EXPECT_NE(chip.TxPOutdBm[0][0], power);
  // The typed line is gone: the view holds just what the controller generates for the new power.
  EXPECT_EQ(view->GetText().toStdString(),
            "Addr(0x)=Value(0x)\r\n\r\n" + dlg.Controller().RegisterText(0) + dlg.Controller().FpgaText());
  EXPECT_EQ(dlg.GetDlgItemText(IDC_REGSET_EDIT_MODE), "Modify Reg.");
}

// Run both ways, so that a button disabled in every window would fail the writable round.
TEST_F(RadarRegisterSettingDlgTest, ReadOnlyDisablesTheCommandsThatChangeOrWrite) {
  for (int readOnly : {0, 1}) {
    CRadarRegisterSettingDlg dlg(0, readOnly, kNoPath, nullptr);
    dlg.Create();
    for (int id : {IDC_REGSET_CHIP_COUNT, IDC_REGSET_EDIT_MODE, IDC_REGSET_LOAD, IDC_REGSET_SAVE,
                   IDC_REGSET_FIRMWARE_TEXT, IDC_REGSET_DEFAULT_PROFILE})
      EXPECT_EQ(dlg.GetDlgItem(id)->isEnabled(), !readOnly) << id;
    // Stays usable when read-only, since its dialog then opens for looking.
    EXPECT_TRUE(dlg.GetDlgItem(IDC_REGSET_EDIT_REGISTER)->isEnabled());
  }
}

TEST_F(RadarRegisterSettingDlgTest, ABurstOfParameterChangesCostsOneHandling) {
  const struct {
    // One number for each note posted, where any value but zero asks for regeneration: {0, 0, 1,
    // 0, 0} must regenerate although the last notes do not ask for it, and 2 counts like 1.
    std::vector<uint64_t> wParams;
    bool regenerated;
  } cases[] = {{{0, 0, 1, 0, 0}, true}, {{0, 0, 0, 0, 0}, false}, {{2, 0}, true}};
  for (const auto& c : cases) {
    tagRADARPARAMETER caller;
    VRX_Interface_RadarParameter_Init(&caller);
    VRX_Interface_RadarParameter_UpdateRegister(&caller, nullptr, nullptr);
    CWatchedRegSettingDlg dlg(0, 0, &caller, nullptr);
    dlg.Create();
    CPtrCtrl* config = dlg.Controller().Record().RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0);
    // The emptied list is the detector: it fills again only if the registers are regenerated.
    config->DeleteAll();
    // Creating the window already showed the registers, so the counts are compared with these
    // values and not with zero.
    int shows = dlg.shows;
    int statistics = dlg.statistics;
    // All notes are posted before the loop turns, and that is what makes them one burst.
    for (uint64_t w : c.wParams) dlg.PostNote(RegSetNote::ParamChanged{w != 0});
    ASSERT_TRUE(UiProcessUntil([&] { return dlg.shows > shows; }));
    // The wait above ends at the first handling; this turn would bring out a second one, if it
    // were queued.
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.shows, shows + 1);
    EXPECT_EQ(dlg.statistics, statistics + 1);
    // A handling without regeneration still refreshes the view and the statistics, but leaves the
    // list empty.
    EXPECT_EQ(config->IsEmpty(), !c.regenerated);
  }
}

TEST_F(RadarRegisterSettingDlgTest, TheChipListsFollowTheUsersChoice) {
  tagRADARPARAMETER caller;
  VRX_Interface_RadarParameter_Init(&caller);
  caller.CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
  // Two transmit channels on the first chip; the chips added below must take over this setting.
  caller.CHIPCONFIGINFO.TxChannelBit[0] = 0x3;
  CRadarRegisterSettingDlg dlg(0, 0, &caller, nullptr);
  dlg.Create();
  auto* count = qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_REGSET_CHIP_COUNT));
  // Index 2 means three chips. Only the signal is sent, and the index it carries is what the
  // window passes on.
  emit count->activated(2);
  EXPECT_EQ(dlg.Controller().Record().CHIPCONFIGINFO.ChipCount, 3);
  EXPECT_EQ(dlg.Controller().Record().CHIPCONFIGINFO.TxChannelBit[2], 0x3);
  auto* number = qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_REGSET_CHIP_NUMBER));
  // "All" and one entry for each of the three chips.
  ASSERT_EQ(number->count(), 4);
  EXPECT_EQ(number->itemText(3), "2");
  EXPECT_TRUE(number->isEnabled());
  number->setCurrentIndex(3);
  emit number->activated(3);
  // Entry 3 is the chip numbered 2, as "All" takes entry 0.
  EXPECT_EQ(dlg.Controller().ChipIndex(), 2);
  // The number at the end of the section name shows that the view went over to that chip.
  EXPECT_TRUE(dlg.RegisterView()->GetText().contains("[CHIPCONFIGREGISTER2]"));
}

TEST_F(RadarRegisterSettingDlgTest, CloseIsLoggedAndHidesAModelessWindow) {
  CRadarRegisterSettingDlg dlg(0, 0, kNoPath, nullptr);
  dlg.Create();
  dlg.show();
  // The capture starts after showing, so only what closing writes is counted.
  CDbgLogCapture log;
  dlg.close();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(log.Count("CRadarRegisterSettingDlg::OnClose\r\n"), 1);
}

TEST_F(RadarRegisterSettingDlgTest, AnIniFileDroppedOnTheWindowLoads) {
  // The name is in capitals, so taking it also shows that the extension is compared without regard
  // to case.
  WriteConfig(PathOf("A.INI"), [](tagRADARPARAMETER& r) { r.PERIPHERALDEVICE.COMPort = 17; });
  CRadarRegisterSettingDlg dlg(0, 0, kNoPath, nullptr);
  dlg.Create();
  // Follows the order of a real drag: the window is asked on entering, and the drop is sent only
  // if it accepted.
  auto drag = [&](const QString& file) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(m_dir.filePath(file))});
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(QPoint(5, 5), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dlg, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(5, 5), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dlg, &drop);
    return true;
  };
  // The refusal rests on the name alone: the test writes no such file.
  EXPECT_FALSE(drag("notes.txt"));
  EXPECT_TRUE(drag("A.INI"));
  EXPECT_EQ(dlg.Controller().Record().PERIPHERALDEVICE.COMPort, 17);
}

TEST_F(RadarRegisterSettingDlgTest, CtrlClicksOnTheChipLabelReachTheHiddenAccess) {
  CWatchedRegSettingDlg dlg(0, 0, kNoPath, nullptr);
  dlg.Create();
  dlg.show();
  // The controller reads this variable as its clock, so the 500 ms limit does not depend on how
  // fast the test machine is.
  uint32_t now = 0;
  dlg.Controller().SetClock([&] { return now; });
  QPoint label = dlg.GetDlgItem(IDC_REGSET_CHIP_LABEL)->geometry().center();
  // Three quick clicks in the right place, short of Ctrl alone.
  for (int i = 0; i < 3; ++i, now += 100) QTest::mouseClick(&dlg, Qt::LeftButton, Qt::NoModifier, label);
  EXPECT_EQ(dlg.developerRuns, 0) << "without Ctrl";
  // With 100 ms between them the clicks lie well within the limit, and the third release opens the
  // dialog once.
  for (int i = 0; i < 3; ++i, now += 100) QTest::mouseClick(&dlg, Qt::LeftButton, Qt::ControlModifier, label);
  EXPECT_EQ(dlg.developerRuns, 1);
  // Two clicks on the label, one beside it, one more on the label: three hits, but not in a row.
  // The time stands still here, so it is the stray click and not a pause that breaks the series.
  QTest::mouseClick(&dlg, Qt::LeftButton, Qt::ControlModifier, label);
  QTest::mouseClick(&dlg, Qt::LeftButton, Qt::ControlModifier, label);
  QTest::mouseClick(&dlg, Qt::LeftButton, Qt::ControlModifier, QPoint(2, dlg.height() - 2));
  QTest::mouseClick(&dlg, Qt::LeftButton, Qt::ControlModifier, label);
  EXPECT_EQ(dlg.developerRuns, 1) << "a click elsewhere started the count again";
}

TEST_F(RadarRegisterSettingDlgTest, ResizingScalesTheChildrenAndTheTextScale) {
  CRadarRegisterSettingDlg dlg(0, 0, kNoPath, nullptr);
  dlg.Create();
  dlg.show();
  QSize start = dlg.size();
  QRect frame = dlg.GetDlgItem(IDC_REGSET_SIGNAL_FRAME)->geometry();
  auto* pane = dynamic_cast<QWidget*>(dlg.Pane(REGSET_PANE_SIGNAL));
  const QRect paneStart = pane->geometry();
  // Different factors for width and height, 2 and 1.5, so that the text scale shows which one it
  // takes.
  dlg.resize(start.width() * 2, start.height() * 3 / 2);
  ASSERT_TRUE(UiProcessUntil([&] { return dlg.size() != start; }));
  EXPECT_NEAR(dlg.Scale(), 1.5, 0.01) << "the smaller factor";
  // Two pixels are allowed for rounding. The frame doubles with the window's width although the
  // text scale is only 1.5.
  EXPECT_NEAR(dlg.GetDlgItem(IDC_REGSET_SIGNAL_FRAME)->width(), frame.width() * 2, 2);
  EXPECT_NEAR(pane->width(), paneStart.width() * 2, 2) << "the panes go with their frames";
  EXPECT_TRUE(dlg.GetDlgItem(IDC_REGSET_SIGNAL_FRAME)->geometry().contains(pane->geometry()));
}

TEST_F(RadarRegisterSettingDlgTest, AModalSaveEndsWithOkAfterWritingAndCallsTheListenerOnce) {
  std::wstring path = PathOf("board.ini");
  WriteConfig(path);
  CWatchedRegSettingDlg dlg(1, 0, path.c_str(), nullptr);
  CCountingListener listener;
  // The value needs more than 32 bits, so a cut on its way to the listener would show.
  dlg.SetListener(&listener, 0x1234567890ull);
  // Set before DoModal, which blocks; the click runs inside the modal loop and ends it.
  QTimer::singleShot(0, [&] {
    // The serial port is the firmware pane's field: the save takes it from there.
    dlg.findChild<QLineEdit*>(QString::number(IDC_FW_TTY_PORT))->setText("14");
    qobject_cast<QPushButton*>(dlg.GetDlgItem(IDC_REGSET_SAVE))->click();
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(listener.calls, 1);
  EXPECT_EQ(listener.userData, 0x1234567890ull);
  tagRADARPARAMETER saved;
  // Read back from the file, so the typed port went from the pane through the record to the disk.
  EXPECT_EQ(LoadConfig(path, &saved)->PERIPHERALDEVICE.COMPort, 14);

  // A modeless window only hides.
  CWatchedRegSettingDlg modeless(0, 0, path.c_str(), nullptr);
  // The same click as above, but with no modal run to end.
  modeless.Create();
  modeless.show();
  qobject_cast<QPushButton*>(modeless.GetDlgItem(IDC_REGSET_SAVE))->click();
  EXPECT_FALSE(modeless.isVisible());
}

TEST_F(RadarRegisterSettingDlgTest, SavesGoThroughTheApplicationSettingDialog) {
  // Opened without a path: the folder's file, and every save asks.
  WriteConfig(PathOf("Radar_Config.ini"), [](tagRADARPARAMETER& r) { r.OBJECTDETECT.RangeGateCount = 40; });
  CCountingListener listener;
  // The export builds the window itself, so the listener can be set only from inside the run. The
  // step's template id makes sure of the type for the cast.
  auto listen = [&](QWidget* dlg) { static_cast<CRadarRegisterSettingDlg*>(dlg)->SetListener(&listener, 77); };
  // Set before the cancelled run as well: that run must leave the answer unused.
  chooser.pathAnswers = {m_dir.filePath("saved")};

  // The third step is needed because cancelling the setting leaves the main window open.
  CModalScript cancelled({{IDD_RADAR_REGISTER_SETTING, IDC_REGSET_SAVE, listen},
                          {IDD_CONFIG_FILE, 0},
                          {IDD_RADAR_REGISTER_SETTING, 0}});
  EXPECT_EQ(VRX_RegisterSettingDlg_DoModal(0, nullptr, kNoPath), IDCANCEL) << "closed after the cancelled setting";
  EXPECT_EQ(cancelled.done, 3u);
  EXPECT_EQ(listener.calls, 0);
  EXPECT_TRUE(chooser.questions.empty()) << "no file asked for";
  // The folder still holds just the file it started with.
  EXPECT_EQ(Files(), QStringList{"Radar_Config.ini"});

  // Two steps suffice: a completed save ends the window by itself.
  CModalScript saved({{IDD_RADAR_REGISTER_SETTING, IDC_REGSET_SAVE, listen}, {IDD_CONFIG_FILE, IDOK}});
  EXPECT_EQ(VRX_RegisterSettingDlg_DoModal(0, nullptr, kNoPath), IDOK);
  EXPECT_EQ(saved.done, 2u);
  EXPECT_EQ(listener.calls, 1);
  EXPECT_EQ(listener.userData, 77u);
  ASSERT_EQ(chooser.questions.size(), 1u);
  // The file choice starts from the file the window was opened on.
  EXPECT_EQ(chooser.questions[0].text, m_dir.filePath("Radar_Config.ini"));
  tagRADARPARAMETER written;
  // The answer was "saved" without an extension, so the window added ".ini". The gate count of 40
  // shows that the opened file's content was saved, not the defaults.
  EXPECT_EQ(LoadConfig(PathOf("saved.ini"), &written)->OBJECTDETECT.RangeGateCount, 40);
}

TEST_F(RadarRegisterSettingDlgTest, AChirpCountTypedIntoTheDataPaneIsSavedWithItsRegisters) {
  WriteConfig(PathOf("Radar_Config.ini"));
  tagRADARPARAMETER original;
  // Kept to tell later whether the registers changed at all.
  LoadConfig(PathOf("Radar_Config.ini"), &original);
  CCountingListener listener;
  chooser.pathAnswers = {m_dir.filePath("saved")};
  bool regenerated = false;
  auto type40 = [&](QWidget* dlg) {
    auto* window = static_cast<CRadarRegisterSettingDlg*>(dlg);
    window->SetListener(&listener, 5);
    auto* chirps = window->findChild<CDigitalEdit*>(QString::number(IDC_DATA_CHIRPS));
    // An ASSERT leaves only this lambda, not the test; the script then goes on to its click.
    ASSERT_NE(chirps, nullptr);
    chirps->setFocus();
    chirps->selectAll();
    QTest::keyClicks(chirps, "40");
    // Tab takes the focus away, which makes the pane accept the typed number.
    QTest::keyClick(chirps, Qt::Key_Tab);
    // The pane's posted change regenerates the window's register lists.
    regenerated = UiProcessUntil(
        [&] { return !SameLists(window->Controller().Record().RegisterInfo, original.RegisterInfo); });
  };
  // Save is pressed after type40 has returned, and so after the wait for the new registers.
  CModalScript script({{IDD_RADAR_REGISTER_SETTING, IDC_REGSET_SAVE, type40}, {IDD_CONFIG_FILE, IDOK}});
  EXPECT_EQ(VRX_RegisterSettingDlg_DoModal(0, nullptr, kNoPath), IDOK);
  EXPECT_EQ(script.done, 2u);
  EXPECT_TRUE(regenerated);
  EXPECT_EQ(listener.calls, 1);

  tagRADARPARAMETER saved;
  LoadConfig(PathOf("saved.ini"), &saved);
  const tagRADAR_WAVE_INFO& wave = saved.MULTI_WAVE_INFO.WaveInfo[0];
  EXPECT_EQ(wave.ChirpsPerFrame, 40);
  // The row count follows the typed chirp count; it is not a field that the test filled in.
  EXPECT_EQ(wave._1DFFTOutputRows, 40);
  EXPECT_DOUBLE_EQ(wave.FrameTimeUS, 39976);
  tagRADARPARAMETER expected;
  LoadConfig(PathOf("saved.ini"), &expected);
  // Generates the registers anew from the saved parameters. Equal lists mean that the file's
  // registers belong to its own parameters; the check below rules out that they are merely the old
  // ones.
  VRX_Interface_RadarParameter_UpdateRegister(&expected, nullptr, nullptr);
  EXPECT_TRUE(SameLists(saved.RegisterInfo, expected.RegisterInfo));
  EXPECT_FALSE(SameLists(saved.RegisterInfo, original.RegisterInfo));
}

TEST_F(RadarRegisterSettingDlgTest, RecordModeSavesIntoTheCallersRecord) {
  tagRADARPARAMETER caller;
  VRX_Interface_RadarParameter_Init(&caller);
  // Unlike the port entered below, so the final value can only come from the save.
  caller.PERIPHERALDEVICE.COMPort = 6;
  CModalScript script({{IDD_RADAR_REGISTER_SETTING, IDC_REGSET_SAVE,
                        [](QWidget* dlg) {
                          dlg->findChild<QLineEdit*>(QString::number(IDC_FW_TTY_PORT))->setText("19");
                        }},
                       {IDD_CONFIG_FILE, IDOK}});
  // The caller's record is the target here, so neither a file choice nor a file may appear.
  EXPECT_EQ(VRX_RegisterSettingDlg_DoModal(0, nullptr, &caller), IDOK);
  EXPECT_EQ(caller.PERIPHERALDEVICE.COMPort, 19);
  EXPECT_TRUE(Files().isEmpty()) << "no file written";
  EXPECT_TRUE(chooser.questions.empty());
}

TEST_F(RadarRegisterSettingDlgTest, TheHiddenAccessOpensDeveloperSetting) {
  tagRADARPARAMETER caller;
  VRX_Interface_RadarParameter_Init(&caller);
  CRadarRegisterSettingDlg dlg(0, 0, &caller, nullptr);
  dlg.Create();
  dlg.show();
  uint32_t now = 0;
  dlg.Controller().SetClock([&] { return now; });
  // Built before the clicks: the third one opens the dialog and returns only when that has ended.
  CModalScript developer({{IDD_DEVELOPER_SETTING, IDOK, [](QWidget* modal) {
                            qobject_cast<QComboBox*>(UiGetDlgItem(modal, IDC_DEV_LOW_POWER_LEVEL))->setCurrentIndex(3);
                          }}});
  QPoint label = dlg.GetDlgItem(IDC_REGSET_CHIP_LABEL)->geometry().center();
  for (int i = 0; i < 3; ++i, now += 100) QTest::mouseClick(&dlg, Qt::LeftButton, Qt::ControlModifier, label);
  EXPECT_EQ(developer.done, 1u);
  // The dialog works on the window's own record, so its OK is visible there at once.
  EXPECT_EQ(dlg.Controller().Record().CHIPCONFIGINFO.LowPowerLevel, 3);
}

TEST_F(RadarRegisterSettingDlgTest, DefaultProfileCancelledChangesNothing) {
  tagRADARPARAMETER caller;
  VRX_Interface_RadarParameter_Init(&caller);
  caller.PERIPHERALDEVICE.COMPort = 6;
  CWatchedRegSettingDlg dlg(0, 0, &caller, nullptr);
  dlg.Create();
  // The count after opening; a cancelled profile must not add another showing.
  int shows = dlg.shows;
  // Button 0 closes the dialog by its close box, which counts as cancelling.
  CModalScript profile({{IDD_DEF_PROFILE, 0}});
  qobject_cast<QPushButton*>(dlg.GetDlgItem(IDC_REGSET_DEFAULT_PROFILE))->click();
  EXPECT_EQ(profile.done, 1u);
  EXPECT_EQ(dlg.shows, shows);
  EXPECT_EQ(dlg.Controller().Record().PERIPHERALDEVICE.COMPort, 6);
}

TEST_F(RadarRegisterSettingDlgTest, EditRegisterBringsTheSavedListsBackAndShowsThem) {
  for (int readOnly : {0, 1}) {
    SCOPED_TRACE(readOnly ? "read-only" : "writable");
    tagRADARPARAMETER caller;
    VRX_Interface_RadarParameter_Init(&caller);
    VRX_Interface_RadarParameter_UpdateRegister(&caller, nullptr, nullptr);
    CRadarRegisterSettingDlg dlg(0, readOnly, &caller, nullptr);
    dlg.Create();
    dlg.show();
    // How often the imported register stands in the view and in chip 0's text.
    auto imported = [&] {
      // First the count in the view, second that in the generated text of chip 0, so a change that
      // reached only one of them is seen.
      return std::make_pair(dlg.RegisterView()->GetText().count("7E=1234\r\n"),
                            QString::fromStdString(dlg.Controller().RegisterText(0)).count("7E=1234\r\n"));
    };
    // Counted instead of assumed to be zero, as the generated registers may already hold this
    // line.
    const auto before = imported();
    // Closing without saving comes first: it changes nothing, so the counts in before still hold
    // for the round that saves.
    for (bool save : {false, true}) {
      // The register editor imports one register from the clipboard into its
      // current list of chip 0, is saved or not, and is closed. Read-only,
      // Save, Import... and Write Register cannot be pressed.
      std::vector<bool> enabled;
      CModalScript editor({{51500, 0, [save, &enabled](QWidget* modal) {
                              // Noted before anything is done in the dialog, in the order Save,
                              // Import..., Write Register.
                              for (int id : {51523, 51525, 51522}) enabled.push_back(UiGetDlgItem(modal, id)->isEnabled());
                              QGuiApplication::clipboard()->setText("7E=1234");
                              // Triggers the import action directly, so it runs even read-only;
                              // the change then stays in the dialog's own copy.
                              modal->findChild<QAction*>("51592")->trigger();
                              // In a read-only dialog the button is disabled, so this click does
                              // nothing.
                              if (save) qobject_cast<QAbstractButton*>(UiGetDlgItem(modal, 51523))->click();
                            }}});
      qobject_cast<QPushButton*>(dlg.GetDlgItem(IDC_REGSET_EDIT_REGISTER))->click();
      EXPECT_EQ(editor.done, 1u);
      // All three buttons follow the read-only state alike.
      EXPECT_EQ(enabled, std::vector<bool>(3, !readOnly));
      if (save && !readOnly)
        EXPECT_EQ(imported(), std::make_pair(before.first + 1, before.second + 1)) << "saved: taken and shown";
      else EXPECT_EQ(imported(), before) << "closed without saving: nothing taken";
    }
  }
}

// Runs through eleven chip types, each with both ways of closing, since the panes and their
// controls depend on the chip and one of them could treat Enter differently.
TEST_F(RadarRegisterSettingDlgTest, EnterNeverEndsTheWindowAndEscOrTheCloseBoxAnswerNotSaved) {
  const int chipTypes[] = {RADAR_CHIP_GARNET_D,    RADAR_CHIP_GARNET_E,     RADAR_CHIP_GARNET_EH, RADAR_CHIP_QUARTZ_A,
                           RADAR_CHIP_QUARTZ_B,    RADAR_CHIP_QUARTZ_C,     RADAR_CHIP_ONYX_IV,   RADAR_CHIP_ONYX_V,
                           RADAR_CHIP_MALACHITE_2VA, RADAR_CHIP_MALACHITE_2VB, RADAR_CHIP_PERIDOT};
  enum Closer { ESC, CLOSE_BOX };
  for (int chipType : chipTypes) {
    // The chip type in three hex digits goes into the file name, so each type has its own file.
    const std::wstring path = PathOf(QStringLiteral("chip%1.ini").arg(chipType, 3, 16, QLatin1Char('0')));
    WriteConfig(path, [chipType](tagRADARPARAMETER& r) { r.CHIPCONFIGINFO.ChipType = chipType; });
    const QByteArray before = Bytes(path);
    for (Closer closer : {ESC, CLOSE_BOX}) {
      SCOPED_TRACE(testing::Message() << "chip 0x" << std::hex << chipType << (closer == ESC ? " Esc" : " close box"));
      bool openAfterEnter = false;
      QTimer::singleShot(0, [&] {
        CRadarRegisterSettingDlg* window = ActiveWindow();
        if (!window) return;
        openAfterEnter = TypeAndPressEnter(window);
        // A window that is no longer open needs no closing; the check after the run then reports
        // the failure.
        if (!openAfterEnter) return;
        QWidget* focus = QApplication::focusWidget();
        // A key goes to the control with the focus, as from a keyboard, and must find its way up
        // to the window from there.
        if (closer == ESC) QTest::keyClick(focus ? focus : window, Qt::Key_Escape);
        else window->close();
      });
      EXPECT_EQ(VRX_RegisterSettingDlg_DoModal(0, nullptr, path.c_str()), IDCANCEL);
      EXPECT_TRUE(openAfterEnter);
      EXPECT_EQ(Bytes(path), before) << "the file stays as it was";
    }
  }
  // Unsaved edits are dropped without a question in these cases.
  EXPECT_TRUE(chooser.questions.empty());
}

// Looking is not changing: on the shipped configuration, a click that opens
// the TX list, Esc in the open TX and wave-type lists, and "Apply Reg." on
// the unchanged register text leave the window up and the record as it was.
TEST_F(RadarRegisterSettingDlgTest, LookingAtTheListsAndApplyingUnchangedRegistersChangesNothing) {
  tagRADARPARAMETER caller;
  ASSERT_EQ(VRX_Interface_RadarParameter_LoadFromFile(QString(VRX_SHIPPED_CONFIG).toStdWString().c_str(), &caller), 1);
  tagRADARPARAMETER original;
  // A copy of its own, taken before the run, as saving writes into caller.
  VRX_Interface_RadarParameter_Copy(&original, &caller);
  bool openAfterLooking = false;
  QString txText;
  CModalScript script(
      {{IDD_RADAR_REGISTER_SETTING, IDC_REGSET_SAVE,
        [&](QWidget* dlg) {
          auto* tx = dlg->findChild<QComboBox*>(QString::number(IDC_SIG_TX));
          auto* waveType = dlg->findChild<QComboBox*>(QString::number(IDC_SIG_WAVE_TYPE));
          if (!tx || !waveType) return;
          // The click that opens the list: its release lands on the item under the pointer.
          QTest::mousePress(tx, Qt::LeftButton, {}, tx->rect().center());
          if (tx->view()->isVisible()) {
            QAbstractItemView* list = tx->view();
            QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
            QTest::keyClick(list, Qt::Key_Escape);
          }
          waveType->showPopup();
          if (waveType->view()->isVisible()) QTest::keyClick(waveType->view(), Qt::Key_Escape);
          // Lets any change posted by the two lists be handled before the state is read.
          QCoreApplication::processEvents();
          openAfterLooking = dlg->isVisible() && QApplication::activeModalWidget() == dlg && !tx->view()->isVisible() &&
                             !waveType->view()->isVisible();
          txText = static_cast<CCheckComboBox*>(tx)->GetWindowText();
          auto* editMode = qobject_cast<QAbstractButton*>(UiGetDlgItem(dlg, IDC_REGSET_EDIT_MODE));
          // The pair of clicks goes into the edit mode and out of it, sending the shown text
          // through parsing and back into the register lists.
          editMode->click();  // "Modify Reg."
          editMode->click();  // "Apply Reg." on the text as it stands
          QCoreApplication::processEvents();
        }},
       {IDD_CONFIG_FILE, IDOK}});
  // The save copies the window's record into caller, so differences from original are what the
  // looking did.
  EXPECT_EQ(VRX_RegisterSettingDlg_DoModal(0, nullptr, &caller), IDOK);
  EXPECT_TRUE(openAfterLooking) << "the window stays up and the lists closed";
  EXPECT_EQ(txText, "Tx_All");
  // Compared field by field: channels, powers and gains could change through the TX list or
  // through applying the registers.
  const tagRADAR_CHIP_CONFIG_INFO& c = caller.CHIPCONFIGINFO;
  const tagRADAR_CHIP_CONFIG_INFO& o = original.CHIPCONFIGINFO;
  EXPECT_EQ(c.TxChannelBit[0], o.TxChannelBit[0]);
  EXPECT_EQ(c.RxChannelBit[0], o.RxChannelBit[0]);
  EXPECT_EQ(c.TxPOutdBm[0][0], o.TxPOutdBm[0][0]);
  EXPECT_EQ(c.RxGaindB[0][0], o.RxGaindB[0][0]);
  const tagRADAR_WAVE_INFO& w = caller.MULTI_WAVE_INFO.WaveInfo[0];
  const tagRADAR_WAVE_INFO& ow = original.MULTI_WAVE_INFO.WaveInfo[0];
  EXPECT_EQ(w.TxPOutdBm[0][0], ow.TxPOutdBm[0][0]);
  EXPECT_EQ(w.ChirpsPerFrame, ow.ChirpsPerFrame);
  EXPECT_EQ(w.SamplesPerChirp, ow.SamplesPerChirp);
  EXPECT_EQ(w._2DFFTOutputCols, ow._2DFFTOutputCols);
  EXPECT_EQ(w._1DFFTOutputCols, ow._1DFFTOutputCols);
  EXPECT_EQ(c.WaveType, o.WaveType);
}

// Opening the window and saving without a change settles the file in one
// round: over the shipped configuration and every default profile, a
// second opening and save writes the bytes of the first save (the first
// may normalise, e.g. the range-gate clamp or an SPI clock that is no item
// of the chip's list, but keeps a clock that its item only rounds).
TEST_F(RadarRegisterSettingDlgTest, ASecondUnchangedSaveWritesTheBytesOfTheFirst) {
  // A name for the failure message and a function that writes the configuration to a given path.
  struct Source {
    std::string name;
    std::function<void(const std::wstring&)> make;
  };
  // The old file is removed first, as QFile::copy does not overwrite.
  std::vector<Source> sources{{"shipped configuration", [](const std::wstring& path) {
                                 QFile::remove(QString::fromStdWString(path));
                                 ASSERT_TRUE(QFile::copy(QStringLiteral(VRX_SHIPPED_CONFIG), QString::fromStdWString(path)));
                               }}};
  tagRADARPARAMETER scratch;
  VRX_Interface_RadarParameter_Init(&scratch);
  CDefProfileModel rows(&scratch);
  // Double-clicking this column's header brings out the remaining rows; the check below makes sure
  // that none is missing.
  rows.OnHeaderDoubleClick(PROFILE_COL_GENERATE);  // the development rows too
  ASSERT_EQ(rows.RowCount(), CDefProfileModel::kAllRowCount);
  // The row number is captured by value, since the functions run after this loop has ended.
  for (int row = 0; row < rows.RowCount(); ++row)
    sources.push_back({"profile " + std::to_string(row) + " " + rows.CellText(row, PROFILE_COL_BOARD),
                       [row](const std::wstring& path) {
                         tagRADARPARAMETER record;
                         VRX_Interface_RadarParameter_Init(&record);
                         CDefProfileModel model(&record);
                         model.OnHeaderDoubleClick(PROFILE_COL_GENERATE);
                         model.Generate(row);
                         ASSERT_EQ(VRX_Interface_RadarParameter_SaveToFile(path.c_str(), &record), 1);
                       }});
  const std::wstring path = PathOf("Radar_Config.ini");
  // The clocks are kept as texts, one for each chip, because the test is about how they are
  // written; no such line gives an empty list.
  auto spiClocks = [](const QByteArray& file) {
    for (const QByteArray& line : file.split('\n'))
      if (line.startsWith("SPIClockMHz")) return line.mid(line.indexOf('=') + 1).trimmed().split(',');
    return QList<QByteArray>();
  };
  // Each call builds and destroys a window, so the second one knows only what the first wrote to
  // the file.
  auto openAndSave = [&] {
    CWatchedRegSettingDlg dlg(0, 0, path.c_str(), nullptr);
    dlg.Create();
    qobject_cast<QPushButton*>(dlg.GetDlgItem(IDC_REGSET_SAVE))->click();
    return Bytes(path);
  };
  for (const Source& source : sources) {
    SCOPED_TRACE(source.name);
    source.make(path);
    tagRADARPARAMETER loaded;
    LoadConfig(path, &loaded);
    const std::wstring asLoaded = PathOf("as-loaded.ini");
    // The loaded record is written without a window in between, so both files come from the same
    // writer and their number texts can be compared.
    ASSERT_EQ(VRX_Interface_RadarParameter_SaveToFile(asLoaded.c_str(), &loaded), 1);
    const QByteArray first = openAndSave();
    const QList<QByteArray> written = spiClocks(first), stored = spiClocks(Bytes(asLoaded));
    ASSERT_EQ(written.size(), stored.size());
    // Clocks less than 0.0005 apart count as the same entry of the list and must keep their exact
    // text: the window may replace a clock that the chip does not offer, but not round one that it
    // does.
    for (qsizetype k = 0; k < written.size(); ++k)
      if (std::fabs(written[k].toDouble() - stored[k].toDouble()) < 0.0005) {  // the same item of the list
        EXPECT_EQ(written[k].toStdString(), stored[k].toStdString()) << "chip " << k;
      }
    const QByteArray second = openAndSave();
    ASSERT_FALSE(first.isEmpty());
    // The usual case; the code below only finds the first line that changed, for a readable
    // message.
    if (first == second) continue;
    // The first line that differs, for the failure message.
    const QList<QByteArray> a = first.split('\n'), b = second.split('\n');
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
      if (a[i] != b[i]) {
        ADD_FAILURE() << "line " << i + 1 << ": " << a[i].trimmed().toStdString() << " became "
                      << b[i].trimmed().toStdString();
        // One line is enough, as later differences often follow from the first.
        break;
      }
  }
}

// On the shipped configuration (no registers of its own) "Gen. FW txt"
// writes the registers the view shows, before and after "Modify Reg." and
// "Apply Reg." put them into the lists.
TEST_F(RadarRegisterSettingDlgTest, GenFwTxtOnTheShippedConfigurationWritesTheRegistersShown) {
  const std::wstring path = PathOf("Radar_Config.ini");
  ASSERT_TRUE(QFile::copy(QStringLiteral(VRX_SHIPPED_CONFIG), QString::fromStdWString(path)));
  CWatchedRegSettingDlg dlg(0, 0, path.c_str(), nullptr);
  dlg.Create();
  dlg.show();
  // Real mouse clicks on the shown window, so a covered or disabled button would not go unnoticed.
  auto click = [&](int id) {
    auto* button = qobject_cast<QPushButton*>(dlg.GetDlgItem(id));
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
  };
  // The items the view shows for chip 0: its lines up to the FPGA block,
  // without the header line, section headers and blank lines.
  QByteArray items;
  for (const QString& line : dlg.RegisterView()->GetText().split("\r\n")) {
    // What follows belongs to the FPGA, which this file does not contain.
    if (line == "[FPGACONFIGREGISTER]") break;
    if (!line.isEmpty() && !line.startsWith('[') && line != "Addr(0x)=Value(0x)") items += line.toLatin1() + "\r\n";
  }
  // Guards the comparison: with no items found, an empty file would match as well.
  ASSERT_GE(items.count('\n'), 40) << items.toStdString();
  chooser.pathAnswers = {m_dir.filePath("shown.txt")};
  click(IDC_REGSET_FIRMWARE_TEXT);
  EXPECT_EQ(Bytes(PathOf("shown.txt")), items);
  // The round through the edit mode must not change a single byte of the next file.
  click(IDC_REGSET_EDIT_MODE);  // "Modify Reg."
  click(IDC_REGSET_EDIT_MODE);  // "Apply Reg." on the text as it stands
  chooser.pathAnswers = {m_dir.filePath("applied.txt")};
  click(IDC_REGSET_FIRMWARE_TEXT);
  EXPECT_EQ(Bytes(PathOf("applied.txt")), items);
  // One question for each file choice and no message box.
  EXPECT_EQ(chooser.questions.size(), 2u) << "nothing said but the two choices";
}

TEST_F(RadarRegisterSettingDlgTest, EnterHandsNothingToTheCallersRecord) {
  tagRADARPARAMETER caller;
  VRX_Interface_RadarParameter_Init(&caller);
  VRX_Interface_RadarParameter_UpdateRegister(&caller, nullptr, nullptr);
  tagRADARPARAMETER original;
  // caller must match this copy at the end; comparing it with the defaults would miss the
  // registers generated above.
  VRX_Interface_RadarParameter_Copy(&original, &caller);
  bool openAfterEnter = false;
  bool edited = false;
  QTimer::singleShot(0, [&] {
    CRadarRegisterSettingDlg* window = ActiveWindow();
    if (!window) return;
    openAfterEnter = TypeAndPressEnter(window);
    // Proves that the edit really reached the window's record; without it, an untouched caller
    // would prove nothing.
    edited = UiProcessUntil(
        [&] { return window->Controller().Record().MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame == 64; });
    window->close();
  });
  EXPECT_EQ(VRX_RegisterSettingDlg_DoModal(0, nullptr, &caller), IDCANCEL);
  EXPECT_TRUE(openAfterEnter);
  EXPECT_TRUE(edited) << "Enter took the typed count into the window";
  // Closing answered with IDCANCEL, so neither parameters nor registers may have crossed over.
  EXPECT_EQ(caller.MULTI_WAVE_INFO.WaveInfo[0], original.MULTI_WAVE_INFO.WaveInfo[0]);
  EXPECT_EQ(caller.CHIPCONFIGINFO, original.CHIPCONFIGINFO);
  EXPECT_TRUE(SameLists(caller.RegisterInfo, original.RegisterInfo));
}

TEST_F(RadarRegisterSettingDlgTest, AWindowOnAFileThatDoesNotLoadSaysSoOnceShowsItAndAsksBeforeSaving) {
  const std::wstring path = PathOf("board.ini");
  {
    QFile file(QString::fromStdWString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A file that does not load, yet names a chip type other than the default one.
    file.write("[CHIPCONFIGINFO]\r\nChipType = Sensor_QuartzB\r\nSourceType = radar_libusb\r\n");
  }
  const QByteArray before = Bytes(path);
  CWatchedRegSettingDlg dlg(1, 0, path.c_str(), nullptr);
  QString title;
  size_t boxes = 0;
  QTimer::singleShot(0, [&] {
    if (!ActiveWindow()) return;
    // The report comes from a zero timer after showing, so it has to be waited for; the extra turn
    // that follows would bring out a second one.
    UiProcessUntil([&] { return !chooser.questions.empty(); });
    QCoreApplication::processEvents();
    // Read before the save adds its own question.
    boxes = chooser.questions.size();
    title = dlg.windowTitle();
    chooser.pathAnswers = {""};  // the save asks; the user cancels
    // After the failed load the save asks for a file although the window was opened with a path,
    // so the user's file is not overwritten with defaults unnoticed.
    qobject_cast<QPushButton*>(dlg.GetDlgItem(IDC_REGSET_SAVE))->click();
    dlg.close();
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(boxes, 1u);
  ASSERT_EQ(chooser.questions.size(), 2u);
  EXPECT_EQ(chooser.questions[0].kind, CUiTestChooser::Question::MESSAGE_BOX);
  EXPECT_TRUE(chooser.questions[0].text.contains(QString::fromStdWString(path))) << chooser.questions[0].text.toStdString();
  EXPECT_TRUE(title.startsWith("[board.ini did not load] VRX mmWave Sensor- Register Configuration Version:"))
      << title.toStdString();
  EXPECT_EQ(chooser.questions[1].kind, CUiTestChooser::Question::SAVE_FILE);
  // The file is unchanged to the byte, as the user gave no path.
  EXPECT_EQ(Bytes(path), before);
  // The file names another chip, so this label shows that nothing was taken over from it in part.
  EXPECT_EQ(dlg.GetDlgItemText(IDC_REGSET_CHIP_LABEL), "Sensor_GarnetD") << "the defaults";
}

TEST_F(RadarRegisterSettingDlgTest, ReadOnlyLeavesOnlyTheChannelSelectorsOfTheSignalPaneToTheUser) {
  for (int readOnly : {0, 1}) {
    SCOPED_TRACE(readOnly ? "read-only" : "writable");
    tagRADARPARAMETER caller;
    VRX_Interface_RadarParameter_Init(&caller);
    // These settings make every control in the list below usable in a writable window; otherwise
    // the read-only round could not show what disabled it.
    caller.CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
    caller.CHIPCONFIGINFO.WaveType = RADAR_WAVE_SAW_CW;
    caller.TOURMALINE_CONFIG_INFO.UseTourmaline = 1;
    VRX_Interface_RadarParameter_UpdateRegister(&caller, nullptr, nullptr);
    CRadarRegisterSettingDlg dlg(0, readOnly, &caller, nullptr);
    ASSERT_EQ(dlg.Create(), 1);
    dlg.show();
    dlg.activateWindow();
    // The keys and the focus below need the window to be active.
    ASSERT_TRUE(UiProcessUntil([&] { return QApplication::activeWindow() == &dlg; }));
    auto* signal = dynamic_cast<CUiDialog*>(dlg.Pane(REGSET_PANE_SIGNAL));
    ASSERT_NE(signal, nullptr);
    for (int id : {IDC_SIG_WAVE, IDC_SIG_MULTI_WAVE, IDC_SIG_WAVE_TYPE, IDC_SIG_START_FREQ, IDC_SIG_STOP_FREQ,
                   IDC_SIG_FIX, IDC_SIG_TOURMALINE, IDC_SIG_TX, IDC_SIG_TX_DOWN, IDC_SIG_TX_SLIDER, IDC_SIG_TX_UP,
                   IDC_SIG_RX, IDC_SIG_RX_DOWN, IDC_SIG_RX_SLIDER, IDC_SIG_RX_UP})
      EXPECT_EQ(signal->GetDlgItem(id)->isEnabled(), !readOnly) << id;
    // These selectors choose which channel is shown and write no parameter, so they work in both
    // rounds.
    for (int id : {IDC_SIG_TX_SELECT, IDC_SIG_RX_SELECT}) EXPECT_TRUE(signal->GetDlgItem(id)->isEnabled()) << id;
    auto* data = dynamic_cast<CUiDialog*>(dlg.Pane(REGSET_PANE_DATA));
    EXPECT_EQ(data->GetDlgItem(IDC_DATA_ADVANCED)->isEnabled(), !readOnly) << "Adv.";

    // A user's tries: the next wave type by key, a click on Tx "-".
    const tagRADAR_CHIP_CONFIG_INFO chip = dlg.Controller().Record().CHIPCONFIGINFO;
    // A copy, like chip above: both hold the state before the tries.
    const std::string registers = dlg.Controller().RegisterText(0);
    auto* waveType = signal->GetDlgItem(IDC_SIG_WAVE_TYPE);
    waveType->setFocus();
    // The same tries in both rounds: they must change type, power and registers when writable and
    // nothing when read-only.
    QTest::keyClick(waveType, Qt::Key_Down);
    QTest::mouseClick(signal->GetDlgItem(IDC_SIG_TX_DOWN), Qt::LeftButton);
    QCoreApplication::processEvents();
    const tagRADAR_CHIP_CONFIG_INFO& after = dlg.Controller().Record().CHIPCONFIGINFO;
    EXPECT_EQ(after.WaveType != chip.WaveType, !readOnly);
    EXPECT_EQ(after.TxPOutdBm[0][0] != chip.TxPOutdBm[0][0], !readOnly);
    EXPECT_EQ(dlg.Controller().RegisterText(0) != registers, !readOnly);

    // The selectors still show another channel's power.
    auto* txSelect = qobject_cast<QComboBox*>(signal->GetDlgItem(IDC_SIG_TX_SELECT));
    txSelect->setFocus();
    QTest::keyClick(txSelect, Qt::Key_Down);
    // One step down from the first channel.
    EXPECT_EQ(txSelect->currentText(), "Tx1");
  }
}

// ---- Exports ---------------------------------------------------------------

TEST_F(RadarRegisterSettingDlgTest, ModelessExportsWorkOnTheirHandleAndAreHarmlessAfterDestroy) {
  std::wstring path = PathOf("board.ini");
  WriteConfig(path, [](tagRADARPARAMETER& r) { r.PERIPHERALDEVICE.COMPort = 4; });
  // Compared at the end, so a handle left behind by the destroyed window would show.
  int handles = UiHandleCount();
  VRX_DLG_HANDLE handle = VRX_RegisterSettingDlg_Create(0, nullptr, path.c_str());
  auto* dlg = UiHandleFind<CRadarRegisterSettingDlg>(handle);
  ASSERT_NE(dlg, nullptr);
  // A modeless window is made hidden; only Show brings it up.
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_FALSE(dlg->Controller().IsModal());
  VRX_RegisterSettingDlg_Show(handle, SW_SHOW);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->Controller().Record().PERIPHERALDEVICE.COMPort, 4);
  // An unsaved value put straight into the record, which reloading must replace with the file's 4.
  dlg->Controller().Record().PERIPHERALDEVICE.COMPort = 40;
  VRX_RegisterSettingDlg_Reload(handle);
  EXPECT_EQ(dlg->Controller().Record().PERIPHERALDEVICE.COMPort, 4) << "reloaded from its file";
  CCountingListener listener;
  VRX_RegisterSettingDlg_SetListener(handle, &listener, 5);
  VRX_RegisterSettingDlg_Destroy(handle);
  EXPECT_EQ(UiHandleCount(), handles);
  // The handle is stale from here on: each export must take it, and a null one, without effect.
  VRX_RegisterSettingDlg_Show(handle, SW_SHOW);
  VRX_RegisterSettingDlg_Reload(handle);
  VRX_RegisterSettingDlg_SetListener(handle, &listener, 5);
  VRX_RegisterSettingDlg_Destroy(handle);
  VRX_RegisterSettingDlg_Reload(nullptr);

  tagRADARPARAMETER caller;
  VRX_Interface_RadarParameter_Init(&caller);
  caller.PERIPHERALDEVICE.COMPort = 6;
  // The other overload, read-only this time, so both the record and the flag must come through.
  VRX_DLG_HANDLE onRecord = VRX_RegisterSettingDlg_Create(1, nullptr, &caller);
  auto* recordDlg = UiHandleFind<CRadarRegisterSettingDlg>(onRecord);
  ASSERT_NE(recordDlg, nullptr);
  EXPECT_EQ(recordDlg->Controller().Record().PERIPHERALDEVICE.COMPort, 6);
  EXPECT_FALSE(recordDlg->GetDlgItem(IDC_REGSET_SAVE)->isEnabled()) << "read-only passed on";
  VRX_RegisterSettingDlg_Destroy(onRecord);
}

// Covers both modal exports; the closing is set up anew for each, since a single-shot timer fires
// once.
TEST_F(RadarRegisterSettingDlgTest, AModalWindowClosedWithoutSavingAnswersCancel) {
  tagRADARPARAMETER caller;
  VRX_Interface_RadarParameter_Init(&caller);
  caller.PERIPHERALDEVICE.COMPort = 6;
  QTimer::singleShot(0, [] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal) modal->close();
  });
  EXPECT_EQ(VRX_RegisterSettingDlg_DoModal(0, nullptr, &caller), IDCANCEL);
  EXPECT_EQ(caller.PERIPHERALDEVICE.COMPort, 6);
  QTimer::singleShot(0, [] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal) modal->close();
  });
  EXPECT_EQ(VRX_RegisterSettingDlg_DoModal(0, nullptr, kNoPath), IDCANCEL);
  // Opening without a path in an empty folder and closing again must not create the default file.
  EXPECT_TRUE(Files().isEmpty());
}

}  // namespace
