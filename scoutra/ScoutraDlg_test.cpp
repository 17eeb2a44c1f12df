// The main window as the program runs it: a program folder of its own with
// the simulator's "Radar_Config.ini", the settings document in memory, the
// program's input filter, offscreen.
#include "scoutra/ScoutraDlg.h"

#include "dialvex/controls/ColorStatic.h"
#include "procyra/parameter/RadarParameter.h"
#include "scoutra/ASkinButton.h"
#include "scoutra/ObjectSectorWnd.h"
#include "scoutra/ScoutraDlgTestSupport.h"
#include "scoutra/ScoutraTestSupport.h"
#include "scoutra/XMLParser.h"

#include "commora/FileUtil.h"
#include "ui/UiMessages.h"
#include "ui/UiPreTranslate.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A top-level window of the dialog library by its template id, or null.
QWidget* LibraryWindow(int templateId) {
  // The object name holds the template id as decimal text, so 6500 matches "6500". Hidden windows
  // are found too: null means the window does not exist, and a caller that needs it on screen must
  // also test isVisible().
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QString::number(templateId)) return w;
  return nullptr;
}

// Adds to the base fixture what these tests read off the open window. The helpers go through
// m_window, so they are usable only between Open() and m_window.reset().
class ScoutraDlgTest : public CScoutraWindowTest {
protected:
  ScoutraDlgTest() : CScoutraWindowTest("mainwnd") {}

  // The cast is unchecked: pass only ids of controls that really are CColorStatic.
  CColorStatic* Label(int id) const { return static_cast<CColorStatic*>(m_window->GetDlgItem(id)); }
  std::string LabelText(int id) const { return Label(id)->GetWindowText().toStdString(); }
  // A point of the window's own background.
  QPoint Background() const {
    // Probes a grid of points three pixels apart from (2, 2), row by row, and takes the first one
    // that childAt() finds no child at. A window covered by its controls gives (-1, -1), so
    // callers assert on x before using the point.
    for (int y = 2; y < m_window->height(); y += 3)
      for (int x = 2; x < m_window->width(); x += 3)
        if (!m_window->childAt(x, y)) return QPoint(x, y);
    return QPoint(-1, -1);
  }
  // Offers a key to the program's pre-translation, as the input filter does.
  int Offer(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The event lives on the stack and the message only points to it, so both are good for this
    // one call. A result other than 0 means the key was swallowed.
    QKeyEvent event(type, key, modifiers);
    MSG msg{m_window.get(), &event};
    return UiPreTranslateMessage(&msg);
  }

};

TEST_F(ScoutraDlgTest, TheWindowCoversThePrimaryScreenWithNoDeviceDetected) {
  CScoutraDlg* window = Open();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(window->geometry(), screen);
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);

  // The expected scale is worked out again from the template font, because dialog units depend on
  // it: a horizontal unit is a quarter of the base width, a vertical one an eighth of the base
  // height.
  const QSize base = UiDialogBaseUnits(
      UiTemplateFont(tagUI_DLG_TEMPLATE{0, nullptr, nullptr, 0, 0, "黑体", 9, 0, nullptr, 0}));
  // With a base width of 8, for example, 423 units make 846 pixels, so a screen 1692 pixels wide
  // would give a factor of 2.
  const double fx = static_cast<double>(screen.width()) / MulDiv(423, base.width(), 4);
  const double fy = static_cast<double>(screen.height()) / MulDiv(240, base.height(), 8);
  // The smaller factor serves for lengths that must keep their proportions, such as fonts and
  // pens. Positions are stretched per axis, so the x checked next uses fx alone and drops the
  // fraction.
  EXPECT_DOUBLE_EQ(window->LayoutScale(), std::min(fx, fy));
  EXPECT_EQ(window->GetDlgItem(IDC_DETECT_DEVICE)->x(), static_cast<int>(MulDiv(3, base.width(), 4) * fx));
  // The font is 8 points times the scale, cut to whole points and then turned into pixels. A scale
  // of 2 gives 16 points, which at 96 dpi is 16 * 96 / 72 = 21 pixels.
  const int points = static_cast<int>(8.0 * window->LayoutScale());
  // The loop relies on the ids of the one-target label and the three numbered labels following one
  // another.
  for (int id = IDC_OBJECT_INFO; id <= IDC_OBJECT_INFO1 + 2; ++id)
    EXPECT_EQ(Label(id)->font().pixelSize(), std::max(1, points * Label(id)->logicalDpiY() / 72)) << id;

  // Without a device there is nothing to start, switch or pause, while the controls listed further
  // down must stay usable.
  for (int id : {IDC_START, IDC_MODE_SWITCH, IDC_PAUSE}) EXPECT_FALSE(window->GetDlgItem(id)->isEnabled()) << id;
  EXPECT_FALSE(window->GetDlgItem(IDC_PAUSE)->isVisible());
  for (int id : {IDC_DETECT_DEVICE, IDC_AREA_MONITOR, IDC_REPLAY, IDC_SAVE_DATA, IDC_SAVE_PATH, IDC_CLOSE})
    EXPECT_TRUE(window->GetDlgItem(id)->isEnabled() && window->GetDlgItem(id)->isVisible()) << id;

  EXPECT_EQ(gRadarParameter.CHIPCONFIGINFO.SourceType, 0) << "the file says the simulator";
  EXPECT_EQ(window->Run().PrivateParameter().CHIPCONFIGINFO.SourceType, 0);
  EXPECT_EQ(window->Run().PrivateParameter().OBJECTDETECT.RangeGateCount, 64) << "the file was loaded";
  // The settings here are an empty AppConfig, so 5 and 63 are the gate limits that hold when no
  // ObjectWnd_GateMin or ObjectWnd_GateMax is given.
  EXPECT_DOUBLE_EQ(window->Run().Settings().gateMin, 5.0);
  EXPECT_DOUBLE_EQ(window->Run().Settings().gateMax, 63.0);

  QImage picture = window->grab().toImage();
  // The point is in widget coordinates and is used as a pixel of the grabbed picture, which agree
  // at a device pixel ratio of 1.
  QPoint background = Background();
  ASSERT_GE(background.x(), 0);
  EXPECT_EQ(picture.pixel(background), qRgb(0x2A, 0x32, 0x3C));
  EXPECT_NE(Label(IDC_TITLE)->GetPicture(), nullptr) << "the title picture";
  EXPECT_NE(Button(IDC_CLOSE)->Picture(SKIN_FALLBACK), nullptr);
  EXPECT_EQ(Button(IDC_CLOSE)->Picture(SKIN_NORMAL), nullptr) << "the close button has its fallback only";
  EXPECT_NE(Button(IDC_MODE_SWITCH)->Picture(SKIN_DISABLED_CHECKED), nullptr);
  EXPECT_FALSE(window->windowIcon().isNull());
}

TEST_F(ScoutraDlgTest, TheSectorDisplayTakesTheSettingsClampedAndTheBackground) {
  // The picture is put in place before Open(), so that it is there when the window sets up its
  // sector display.
  std::filesystem::create_directories(m_folder.Path() + "Custom_Background");
  QImage red(4, 4, QImage::Format_RGB32);
  red.fill(qRgb(255, 0, 0));
  ASSERT_TRUE(red.save(QString::fromStdString(m_folder.Path() + "Custom_Background/SectorBackGround.png")));
  // Four values lie outside their ranges on purpose: -200 becomes -180, 20 becomes 0, 250 becomes
  // 180 and 300 becomes 255. The others must arrive unchanged.
  CScoutraDlg* window = Open(
      "<AppConfig ObjectWnd_TopViewMode='0' ObjectWnd_AngleStart='-200' ObjectWnd_AngleStop='20'"
      " ObjectWnd_AngleStep='250' ObjectWnd_SectorCount='8' ObjectWnd_SmoothCount='300' ObjectWnd_DrawLocus='0'"
      " ObjectWnd_DisplayTime='1500' ObjectWnd_RadiusScale='1.5' ObjectWnd_LocusRadiusScale='0.25'"
      " ObjectWnd_GateMin='2' ObjectWnd_GateMax='40'/>");
  CObjectSectorWnd* sector = window->Sector();
  ASSERT_NE(sector, nullptr);
  EXPECT_EQ(sector->objectName(), "1200");
  tagSECTOR_SETTINGS s = sector->GetSettings();
  EXPECT_EQ(s.topViewMode, 0);
  EXPECT_EQ(s.angleStart, -180.0);
  EXPECT_EQ(s.angleStop, 0.0);
  EXPECT_EQ(s.angleStep, 180.0);
  EXPECT_EQ(s.ringCount, 8);
  EXPECT_EQ(s.smoothCount, 255);
  EXPECT_EQ(s.drawLocus, 0);
  // Grid and objects are not named in the settings, so these two show the defaults, unlike
  // drawLocus, which was switched off.
  EXPECT_EQ(s.drawGrid, 1);
  EXPECT_EQ(s.drawObject, 1);
  EXPECT_EQ(s.displayTime, 1500u);
  EXPECT_EQ(s.radiusScale, 1.5);
  EXPECT_EQ(s.locusRadiusScale, 0.25);
  // Pen widths grow with the layout scale, the outer pen at twice the grid pen, while dash and gap
  // lengths stay at 1.
  EXPECT_DOUBLE_EQ(s.gridPenWidth, window->LayoutScale());
  EXPECT_DOUBLE_EQ(s.outerPenWidth, 2 * window->LayoutScale());
  EXPECT_EQ(s.dashLength, 1.0);
  EXPECT_EQ(s.gapLength, 1.0);
  EXPECT_EQ(s.trackColour, 0xFFFFFFFFu);
  EXPECT_EQ(sector->Model().GateMin(), 2.0);
  EXPECT_EQ(sector->Model().GateMax(), 40.0);
  EXPECT_EQ(sector->Model().GateCount(), 64) << "RangeGateCount of the file";
  EXPECT_EQ(sector->Model().ClientWidth(), sector->width()) << "laid out at its size on the screen";
  EXPECT_EQ(sector->Model().ClientHeight(), sector->height());
  EXPECT_EQ(sector->grab().toImage().pixel(1, 1), qRgb(255, 0, 0)) << "the background picture under the grid";

  // The first window must go before Open() loads new text. A window writes its settings into
  // m_document when it is destroyed, and Open() replaces the old one only after loading, so old
  // values would end up in the new document.
  m_window.reset();
  CScoutraDlg* plain = Open("<AppConfig ObjectWnd_SmoothCount='0'/>");
  // The lower end of the clamp: 0 is raised to 1.
  EXPECT_EQ(plain->Sector()->GetSettings().smoothCount, 1);
  // The red file is still in the folder, so the different pixel comes from the settings alone.
  EXPECT_NE(plain->Sector()->grab().toImage().pixel(1, 1), qRgb(255, 0, 0)) << "no picture there";
}

TEST_F(ScoutraDlgTest, TheTargetModeChoosesTheLabelsTheTitleAndTheModeButton) {
  // ObjectCountType 3 shows the three numbered labels, 2 the single one. The two sets are never
  // visible together, and the mode button is checked for the single target.
  struct Case {
    const char* settings;
    bool one;
  } cases[] = {{"<AppConfig ObjectCountType='3' SaveData='1'/>", false}, {"<AppConfig ObjectCountType='2'/>", true}};
  for (const Case& c : cases) {
    CScoutraDlg* window = Open(c.settings);
    EXPECT_EQ(Label(IDC_OBJECT_INFO)->isVisible(), c.one) << c.settings;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Label(IDC_OBJECT_INFO1 + i)->isVisible(), !c.one) << c.settings;
    EXPECT_EQ(Button(IDC_MODE_SWITCH)->GetCheck(), c.one ? 1 : 0);
    if (c.one) {
      EXPECT_EQ(LabelText(IDC_OBJECT_INFO), "Object Information\r\ndistance: 0.00 m\r\nangle: +0.0 °\r\nvelocity: +0.00 m/s");
    } else {
      EXPECT_EQ(LabelText(IDC_OBJECT_INFO1 + 2),
                "Object 3 Information\r\ndistance: 0.00 m\r\nangle: +0.0 °\r\nvelocity: +0.00 m/s");
      EXPECT_EQ(Button(IDC_SAVE_DATA)->GetCheck(), 1) << "the save button shows the setting";
      EXPECT_EQ(window->Run().Settings().saveData, 1);
    }
    // Destroyed here so that its closing writes do not reach the document the next case loads.
    m_window.reset();
  }
}

TEST_F(ScoutraDlgTest, ListsReachTheLabelsAtTheNextRefresh) {
  CScoutraDlg* window = Open("<AppConfig ObjectCountType='3'/>");
  // The refresh clock reads this variable, so time stands still until the test moves it and the
  // result does not depend on how fast the machine is.
  uint32_t now = 50000;
  window->Run().SetRefreshClock([&now] { return now; });
  window->Run().Refresh();  // the empty slots of stamp 0 expire

  CTargetList two;
  two.Add(Target(5, 1.234, -12.5, 0.3)).Add(Target(6, 2.5, 30, -1.25));
  now += 200;
  // The list is delivered from a second thread, as a detector would do it. The labels are not
  // touched there; they change when this thread handles the posted message. Joining first keeps
  // the list alive for the whole call.
  std::thread detector([&] { window->Run().OnRadarObjectDisplayInfoList(1, two.List(), 0); });
  detector.join();
  ASSERT_TRUE(UiProcessUntil([&] { return LabelText(IDC_OBJECT_INFO1).find("1.23") != std::string::npos; }))
      << "the posted refresh relabels";
  // The angle has a sign and one decimal and is padded to five characters: -12.5 fills them, while
  // +0.0 gets a space in front.
  EXPECT_EQ(LabelText(IDC_OBJECT_INFO1), "Object 1 Information\r\ndistance: 1.23 m\r\nangle:-12.5 °\r\nvelocity: +0.30 m/s");
  EXPECT_EQ(LabelText(IDC_OBJECT_INFO1 + 1),
            "Object 2 Information\r\ndistance: 2.50 m\r\nangle:+30.0 °\r\nvelocity: -1.25 m/s");
  EXPECT_EQ(LabelText(IDC_OBJECT_INFO1 + 2),
            "Object 3 Information\r\ndistance: 0.00 m\r\nangle: +0.0 °\r\nvelocity: +0.00 m/s");

  // A lone entry without a target empties slot 0 at the next relabel.
  CTargetList lone;
  // A range of -1 marks an entry without a target.
  lone.Add(Target(9, -1, 0, 0));
  window->Run().OnRadarObjectDisplayInfoList(2, lone.List(), 0);
  // Moving the clock after the delivery is in time, because the posted refresh runs only inside
  // the wait below and reads the clock then.
  now += 200;
  ASSERT_TRUE(UiProcessUntil([&] { return LabelText(IDC_OBJECT_INFO1).find("0.00 m") != std::string::npos; }));
  // Slot 1 was not in the lone list and keeps its 2.50 m.
  EXPECT_NE(LabelText(IDC_OBJECT_INFO1 + 1).find("2.50"), std::string::npos);

  // Both lists reached the sector display (a target at 25 gates, 30 - 90 degrees).
  CAutoBaseLock lock(window->Sector()->Model().TargetLock());
  // The track is looked up by id, as its place in the list is not part of the check. 2.5 m at 25
  // gates means ten gates to the metre with this configuration.
  bool second = false;
  for (const auto& track : window->Sector()->Model().Tracks())
    second = second || (track->id == 6 && track->points.front().range == 25.0 && track->points.front().angle == -60.0);
  EXPECT_TRUE(second);
}

TEST_F(ScoutraDlgTest, EachTargetListPostsOneMessageThatRefreshesAndRepaints) {
  CScoutraDlg* window = Open();
  CObjectSectorWnd* sector = window->Sector();
  // Waits for the first paint to be over and no repaint to be pending; otherwise a late one could
  // be mistaken for the effect of the lists.
  ASSERT_TRUE(UiProcessUntil([&] { return sector->PaintCount() > 0 && !sector->Model().RepaintPending(); }));
  CTargetList list;
  list.Add(Target(5, 1.234, -12.5, 0.3));
  // No messages are handled between the rounds, so the posts pile up in the queue and can be
  // counted.
  for (int i = 0; i < 3; ++i) {
    std::thread detector([&] { window->Run().OnRadarObjectDisplayInfoList(1, list.List(), 0); });
    detector.join();
  }
  EXPECT_EQ(UiTakePostedMessages(window, WM_OBJECT_INFO_REFRESH).size(), 3u) << "one per list";
  EXPECT_EQ(UiTakePostedMessages(sector, WM_SECTOR_REPAINT).size(), 0u) << "and nothing else";
  // The window's message repaints the sector.
  const int paints = sector->PaintCount();
  // The counted messages were taken out of the queue unhandled, so one is posted by hand to see
  // what it does.
  window->PostMessage(WM_OBJECT_INFO_REFRESH);
  EXPECT_TRUE(UiProcessUntil([&] { return sector->PaintCount() > paints; }));
}

TEST_F(ScoutraDlgTest, TheOneTargetLabelHasNoNumber) {
  // Without ObjectCountType the window starts in the one-target mode.
  CScoutraDlg* window = Open();
  uint32_t now = 9000;
  window->Run().SetRefreshClock([&now] { return now; });
  window->Run().Refresh();
  CTargetList one;
  one.Add(Target(5, 1.234, -12.5, 0.3));
  window->Run().OnRadarObjectDisplayInfoList(1, one.List(), 0);
  // The timer handler is called directly after moving the clock by 101, so no real time has to
  // pass.
  now += 101;
  window->OnTimer(IDT_OBJECT_INFO_REFRESH);
  EXPECT_EQ(LabelText(IDC_OBJECT_INFO), "Object Information\r\ndistance: 1.23 m\r\nangle:-12.5 °\r\nvelocity: +0.30 m/s");
}

TEST_F(ScoutraDlgTest, ABackgroundDragMovesTheWindowAndAButtonDoesNot) {
  CScoutraDlg* window = Open();
  const QPoint start = Background();
  ASSERT_GE(start.x(), 0);
  QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
  // Built by hand because a move carries the held button in its buttons argument, while its own
  // button is none.
  QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(30, 20)), window->mapToGlobal(QPointF(start + QPoint(30, 20))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &move);
  QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, start + QPoint(30, 20));
  // The window started at the corner of the screen, so its position equals the distance dragged.
  EXPECT_EQ(window->pos(), QPoint(30, 20));

  QWidget* detect = window->GetDlgItem(IDC_SAVE_PATH);
  const QPoint onButton = detect->geometry().center();
  const QPoint before = window->pos();
  // The press goes to a child, so the window has begun no drag. The move is then sent straight to
  // the window with the left button held, and it must still stay where it is.
  QTest::mousePress(detect, Qt::LeftButton, Qt::NoModifier, detect->rect().center());
  QMouseEvent drag(QEvent::MouseMove, QPointF(onButton + QPoint(40, 40)),
                   window->mapToGlobal(QPointF(onButton + QPoint(40, 40))), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(window, &drag);
  QTest::mouseRelease(detect, Qt::LeftButton, Qt::NoModifier, detect->rect().center());
  EXPECT_EQ(window->pos(), before);
}

TEST_F(ScoutraDlgTest, F2AndCtrlAreSwallowedWithOrWithoutTheChord) {
  Open();
  int parameterDialogs = 0;
  // The chord opens a modal dialog, and Offer() returns only once that is closed. The timer has to
  // be armed beforehand: it fires inside the dialog's own event loop, counts the dialog and closes
  // it.
  auto closeParameterDialog = [&] {
    QTimer::singleShot(0, qApp, [&] {
      if (QWidget* dialog = LibraryWindow(6500); dialog && dialog->isVisible()) {
        ++parameterDialogs;
        dialog->close();
      }
    });
  };
  // F2 without Ctrl is swallowed as well, although it opens nothing.
  EXPECT_NE(Offer(QEvent::KeyPress, Qt::Key_F2), 0);
  EXPECT_NE(Offer(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier), 0);
  closeParameterDialog();
  EXPECT_NE(Offer(QEvent::KeyPress, Qt::Key_F2, Qt::ControlModifier), 0);
  EXPECT_EQ(parameterDialogs, 1) << "Ctrl+F2 runs the parameter dialog";
  // The release ends the chord, so the F2 that follows counts as pressed alone.
  EXPECT_NE(Offer(QEvent::KeyRelease, Qt::Key_Control), 0);
  EXPECT_NE(Offer(QEvent::KeyPress, Qt::Key_F2), 0);
  EXPECT_EQ(Offer(QEvent::KeyPress, Qt::Key_A), 0) << "other keys go on";
  EXPECT_EQ(parameterDialogs, 1) << "F2 alone opens nothing";
  EXPECT_TRUE(m_window->isVisible());
}

// Window managers take Alt+Space: a right click on the window opens the
// same menu, except the one that finishes an area.
TEST_F(ScoutraDlgTest, AboutInTheWindowMenuShowsTheAgreementAgain) {
  CScoutraDlg* window = Open();
  QWidget* agreement = LibraryWindow(50200);
  ASSERT_NE(agreement, nullptr);
  EXPECT_TRUE(agreement->isVisible()) << "not accepted yet: shown at start";
  // Hidden first, so that seeing it again can only come from the menu entry.
  agreement->hide();
  QMenu* menu = window->WindowMenu();
  const QPoint background = Background();
  ASSERT_GE(background.x(), 0);
  const struct {
    const char* name;
    std::function<void()> open;
  } ways[] = {
      {"Alt+Space", [&] { QTest::keyClick(window->windowHandle(), Qt::Key_Space, Qt::AltModifier); }},
      {"right click",
       [&] { QTest::mouseClick(window->windowHandle(), Qt::RightButton, Qt::NoModifier, background); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    way.open();
    ASSERT_TRUE(UiProcessUntil([&] { return menu->isVisible(); }));
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text().toStdString(), "About(&A)...");
    menu->actions()[0]->trigger();
    // Triggering the action from code does not close the menu, so it is hidden by hand before the
    // next way opens it.
    menu->hide();
    EXPECT_TRUE(agreement->isVisible());
    agreement->hide();
  }

  // Drawing an area: the right click ends it and opens nothing.
  window->Areas().OnAreaMonitorAddMonitorArea(0xFFFF00, 0x54DC, 0);
  ASSERT_EQ(window->Areas().DrawMode(), AREA_DRAW_MONITOR);
  QTest::mouseClick(window->windowHandle(), Qt::RightButton, Qt::NoModifier, background);
  // Nothing is expected to appear, so there is no condition to wait for; the pending events are
  // handled once and the menu is then checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(window->Areas().DrawMode(), AREA_DRAW_NONE);
  EXPECT_FALSE(menu->isVisible());
}

TEST_F(ScoutraDlgTest, EscTheCloseBoxAndTheCloseButtonEndItWithCancelAndEnterDoesNot) {
  const std::vector<std::function<void(CScoutraDlg*)>> ways = {
      [](CScoutraDlg* w) { QTest::keyClick(w->windowHandle(), Qt::Key_Escape); },
      [](CScoutraDlg* w) {
        QCloseEvent close;
        QApplication::sendEvent(w, &close);
      },
      [](CScoutraDlg* w) { static_cast<QAbstractButton*>(w->GetDlgItem(IDC_CLOSE))->click(); },
  };
  // DoModal() ends with the window, so every way gets a window of its own, built on a freshly
  // loaded document.
  for (const auto& way : ways) {
    std::string text = "<AppConfig/>";
    m_document.LoadFromBuffer(text.data(), text.size());
    CScoutraDlg window(m_document, m_folder.Path());
    bool stayed = false;
    // DoModal() blocks, so the input is queued first and runs inside its loop. Enter is tried
    // before the way under test, and the visible state noted in between tells whether Enter closed
    // the window.
    QTimer::singleShot(0, &window, [&] {
      window.activateWindow();
      QTest::keyClick(window.windowHandle(), Qt::Key_Return);
      stayed = window.isVisible();
      way(&window);
    });
    EXPECT_EQ(window.DoModal(), IDCANCEL);
    EXPECT_TRUE(stayed) << "Enter ends nothing";
  }
}

TEST_F(ScoutraDlgTest, ClosingWritesTheSettingsAndDestroysItsDialogs) {
  Open("<AppConfig SaveData='1' SaveDataPath='Recordings'/>");
  ASSERT_TRUE(m_window->Run().Results().OpenResultLog(m_folder.Path()));
  ASSERT_NE(LibraryWindow(50200), nullptr);
  ASSERT_NE(LibraryWindow(50300), nullptr);
  // The document is changed behind the window's back. If the old values return after the reset,
  // the window wrote its own settings on closing rather than leaving the document alone.
  m_document.GetSettingsNode().SetAttribute("SaveData", "0");
  m_document.GetSettingsNode().SetAttribute("SaveDataPath", "Elsewhere");
  m_window.reset();
  EXPECT_STREQ(m_document.GetSettingsNode().GetAttribute("SaveData"), "1");
  EXPECT_STREQ(m_document.GetSettingsNode().GetAttribute("SaveDataPath"), "Recordings");
  EXPECT_TRUE(IsDirExistA((m_folder.Path() + "Recordings").c_str()));
  // LibraryWindow() also finds hidden windows, so null proves the dialog is gone and not merely
  // out of sight.
  EXPECT_EQ(LibraryWindow(50200), nullptr) << "the agreement is destroyed";
  EXPECT_EQ(LibraryWindow(50300), nullptr) << "the waiting dialog is destroyed";
}

}  // namespace
