/*
 * Tests drops, window containment, bitmap regions and proportional layout against real Qt widgets,
 * without showing them. Drag sends a window the three events of a drag and collects its answers,
 * while CIniListener records what reached it, so a test can compare both ends. MakeHBitmap turns a
 * drawn picture into the bitmap the region tests take; regions and bitmaps are freed with
 * DeleteObject. The layout tests share a fixture that builds a small dialog anew for each of them.
 */
#include "dialvex/controls/WndTools.h"
#include "dialvex/controls/DropTarget.h"
#include "dialvex/controls/WndResizeTool.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Takes files whose names end in ".ini".
class CIniListener : public IOleDropTargetListener {
public:
  std::vector<QStringList> asked;
  std::vector<QStringList> dropped;
  BOOL OnOleDragEnter(HDROP files) override {
    asked.push_back(*files);
    // One matching name accepts the whole list, including files that do not match; case is
    // ignored.
    for (const QString& file : *files)
      if (file.endsWith(".ini", Qt::CaseInsensitive)) return TRUE;
    return FALSE;
  }
  void OnOleDrop(HDROP files) override { dropped.push_back(*files); }
};

// A drag over window: enter, move, drop. Returns the actions the window
// answered (Qt::IgnoreAction for a refusal).
struct DragResult {
  Qt::DropAction enter, move, drop;
};

DragResult Drag(QWidget* window, const QMimeData& data) {
  // The action alone would not show a refusal, because each event starts with one already set.
  auto answer = [](const QDropEvent& event) { return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction; };
  const QPointF point(5, 5);
  const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  QDragEnterEvent enter(point.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
  // The proposal is a move, so a CopyAction in the result cannot be left over from the event
  // itself.
  enter.setDropAction(Qt::MoveAction);
  QCoreApplication::sendEvent(window, &enter);
  QDragMoveEvent move(point.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
  move.setDropAction(Qt::MoveAction);
  QCoreApplication::sendEvent(window, &move);
  QDropEvent drop(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
  drop.setDropAction(Qt::MoveAction);
  QCoreApplication::sendEvent(window, &drop);
  return {answer(enter), answer(move), answer(drop)};
}

TEST(DropTarget, AnAcceptedFileIsCopiedAndDeliveredOnce) {
  QWidget window;
  CIniListener listener;
  CDropTarget target;
  target.SetListener(&listener);
  ASSERT_TRUE(target.Register(&window));
  EXPECT_TRUE(window.acceptDrops());

  QMimeData files;
  // Only names matter here; the test creates no such files. The first name does not match, the
  // second matches by its upper-case ending, and the web address must be left out of the list.
  files.setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/Radar_Config.INI"),
                 QUrl("https://example.com/remote.ini")});
  DragResult result = Drag(&window, files);
  EXPECT_EQ(result.enter, Qt::CopyAction);
  EXPECT_EQ(result.move, Qt::CopyAction);
  EXPECT_EQ(result.drop, Qt::CopyAction);
  QStringList local{"/tmp/a.txt", "/tmp/Radar_Config.INI"};
  // Enter, move and drop together ask once, so the answer to enter holds for the other two.
  ASSERT_EQ(listener.asked.size(), 1u);
  EXPECT_EQ(listener.asked[0], local) << "local files only";
  ASSERT_EQ(listener.dropped.size(), 1u);
  EXPECT_EQ(listener.dropped[0], local);

  // Refused files and anything but files: no copy, nothing delivered.
  QMimeData text;
  text.setText("/tmp/x.ini");
  QMimeData refused;
  refused.setUrls({QUrl::fromLocalFile("/tmp/notes.txt")});
  QMimeData remote;
  remote.setUrls({QUrl("https://example.com/remote.ini")});
  for (const QMimeData* data : {&text, &refused, &remote}) {
    result = Drag(&window, *data);
    EXPECT_EQ(result.enter, Qt::IgnoreAction);
    EXPECT_EQ(result.move, Qt::IgnoreAction);
    EXPECT_EQ(result.drop, Qt::IgnoreAction);
  }
  // One call from the first drag and one for notes.txt; the text and the remote address never got
  // that far.
  EXPECT_EQ(listener.asked.size(), 2u) << "only the file list reaches the listener";
  EXPECT_EQ(listener.dropped.size(), 1u);

  // Without a listener nothing is taken; after Revoke the window is left alone.
  target.SetListener(nullptr);
  EXPECT_EQ(Drag(&window, files).enter, Qt::IgnoreAction);
  target.SetListener(&listener);
  target.Revoke();
  EXPECT_FALSE(window.acceptDrops());
  Drag(&window, files);
  EXPECT_EQ(listener.dropped.size(), 1u);
}

TEST(DropTarget, TheDefaultListenerAnswerRefuses) {
  // Overrides only the drop, so the interface's own OnOleDragEnter gives the answer. The name
  // would pass CIniListener; here the refusal on enter must also keep the drop away.
  struct CDropOnly : IOleDropTargetListener {
    int drops = 0;
    void OnOleDrop(HDROP) override { ++drops; }
  } listener;
  QWidget window;
  CDropTarget target;
  target.SetListener(&listener);
  target.Register(&window);
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/tmp/a.ini")});
  EXPECT_EQ(Drag(&window, files).drop, Qt::IgnoreAction);
  EXPECT_EQ(listener.drops, 0);
}

TEST(WndTools, DescendantsIncludePopUpsOwnedByChildrenButNotOtherWindows) {
  QWidget top;
  auto* child = new QWidget(&top);
  auto* grandchild = new QLabel(child);
  // A pop-up window owned by the child, and a control inside it.
  auto* popup = new QDialog(child);
  auto* inPopup = new QLabel(popup);
  QWidget other;
  auto* otherChild = new QWidget(&other);

  EXPECT_TRUE(IsDescendantWindow(&top, grandchild));
  EXPECT_TRUE(IsDescendantWindow(&top, child));
  EXPECT_TRUE(IsDescendantWindow(&top, popup));
  // The walk from inPopup stops at popup, which is a window, starts again there and then at child,
  // whose parent is top.
  EXPECT_TRUE(IsDescendantWindow(&top, inPopup));
  EXPECT_TRUE(IsDescendantWindow(child, grandchild));
  // Ownership runs one way: the owner is not inside its pop-up, and a window is not inside itself.
  EXPECT_FALSE(IsDescendantWindow(popup, child));
  EXPECT_FALSE(IsDescendantWindow(&top, &top));
  EXPECT_FALSE(IsDescendantWindow(&top, &other));
  EXPECT_FALSE(IsDescendantWindow(&top, otherChild));
  EXPECT_FALSE(IsDescendantWindow(&top, nullptr));
  EXPECT_FALSE(IsDescendantWindow(nullptr, grandchild));
}

// A 32-bit top-down device bitmap of the picture.
HBITMAP MakeHBitmap(const QImage& picture) {
  // CreateHBitmap hands back the pixel memory through bits. Rows are copied one at a time because
  // a bitmap line may be longer than width times 4 bytes. The caller deletes the bitmap.
  void* bits = nullptr;
  HBITMAP bitmap = CreateHBitmap(&bits, picture.width(), picture.height(), 32);
  QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y)
    std::memcpy(static_cast<uchar*>(bits) + y * bitmap->memory.bytesPerLine(), argb.constScanLine(y),
                static_cast<size_t>(argb.width()) * 4);
  return bitmap;
}

TEST(WndTools, RegionsFromBitmapsLeaveOutPureRed) {
  QImage red(40, 10, QImage::Format_RGB32);
  red.fill(qRgb(255, 0, 0));
  HBITMAP allRed = MakeHBitmap(red);
  HRGN none = CreateRgnFromHBitmap(allRed);
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(UiRegionOf(none).isEmpty());
  DeleteObject(none);
  DeleteObject(allRed);

  QImage white(3000, 1, QImage::Format_RGB32);
  white.fill(qRgb(255, 255, 255));
  HBITMAP wide = MakeHBitmap(white);
  HRGN one = CreateRgnFromHBitmap(wide);
  EXPECT_EQ(UiRegionOf(one).rectCount(), 1);
  EXPECT_EQ(UiRegionOf(one).boundingRect(), QRect(0, 0, 3000, 1));
  DeleteObject(one);
  DeleteObject(wide);

  // What counts as red: red 255 with green and blue at most 16.
  const struct {
    QRgb colour;
    bool inside;
  } cases[] = {{qRgb(255, 0, 0), false}, {qRgb(255, 16, 16), false}, {qRgb(255, 17, 0), true},
               {qRgb(255, 0, 17), true}, {qRgb(254, 0, 0), true},    {qRgb(0, 0, 0), true}};
  // The cases sit on both sides of each limit: 16 and 17 for green and blue, 255 and 254 for red.
  for (const auto& c : cases) {
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(c.colour);
    HBITMAP bitmap = MakeHBitmap(pixel);
    HRGN region = CreateRgnFromHBitmap(bitmap);
    EXPECT_EQ(UiRegionOf(region).contains(QPoint(0, 0)), c.inside) << std::hex << c.colour;
    DeleteObject(region);
    DeleteObject(bitmap);
  }

  // A red and white checkerboard of squares of 2 pixels: 4800 white runs,
  // combined from three batches, equals the set of white pixels; a
  // bottom-up bitmap gives the same region.
  QImage board(120, 160, QImage::Format_RGB32);
  QRegion white2;
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 120; ++x) {
      // Pixel (2, 0) gives 1 + 0, odd, so red; (2, 2) gives 1 + 1, even, so white. A row of 120
      // pixels has 30 white runs, and 160 rows make 4800.
      bool isWhite = ((x / 2) + (y / 2)) % 2 == 0;
      board.setPixel(x, y, isWhite ? qRgb(255, 255, 255) : qRgb(255, 0, 0));
      if (isWhite) white2 += QRect(x, y, 1, 1);
    }
  HBITMAP checker = MakeHBitmap(board);
  HRGN region = CreateRgnFromHBitmap(checker);
  EXPECT_EQ(UiRegionOf(region), white2);
  DeleteObject(region);
  DeleteObject(checker);
  void* bits = nullptr;
  HBITMAP bottomUp = CreateHBitmap(&bits, 120, -160, 32);
  for (int y = 0; y < 160; ++y)
    std::memcpy(static_cast<uchar*>(bits) + (159 - y) * bottomUp->memory.bytesPerLine(), board.constScanLine(y), 480);
  HRGN flipped = CreateRgnFromHBitmap(bottomUp);
  EXPECT_EQ(UiRegionOf(flipped), white2);
  DeleteObject(flipped);
  DeleteObject(bottomUp);
  EXPECT_EQ(CreateRgnFromHBitmap(nullptr), nullptr);
}

// A 200 x 100 dialog with two controls, one inside a group.
class WndResizeToolTest : public ::testing::Test {
protected:
  void SetUp() override {
    dialog.resize(200, 100);
    QFont font = dialog.font();
    // A pixel size keeps the results independent of the screen's DPI. Each control gets the font
    // explicitly, since the tool records only fonts set on the widget itself.
    font.setPixelSize(12);
    edit = new QLabel("Edit", &dialog);
    edit->setGeometry(10, 20, 50, 12);
    edit->setFont(font);
    group = new QWidget(&dialog);
    group->setGeometry(70, 10, 120, 80);
    group->setFont(font);
    inner = new QLabel("Inner", group);
    inner->setGeometry(5, 15, 33, 10);
    inner->setFont(font);
  }
  QWidget dialog;
  QLabel* edit = nullptr;
  QWidget* group = nullptr;
  QLabel* inner = nullptr;
};

TEST_F(WndResizeToolTest, TwiceTheWidthDoublesXAndWidthOnlyAndBackRestoresExactly) {
  CWndResizeTool tool;
  tool.Init(&dialog);
  double fx = 0, fy = 0;
  ASSERT_TRUE(tool.Resize(400, 100, &fx, &fy));
  EXPECT_DOUBLE_EQ(fx, 2.0);
  EXPECT_DOUBLE_EQ(fy, 1.0);
  // The left edge 10 goes to 20 and the right edge 60 to 120, so the width is 100.
  EXPECT_EQ(edit->geometry(), QRect(20, 20, 100, 12));
  EXPECT_EQ(group->geometry(), QRect(140, 10, 240, 80));
  EXPECT_EQ(inner->geometry(), QRect(10, 15, 66, 10)) << "inside its own parent";
  for (QWidget* w : {static_cast<QWidget*>(edit), group, static_cast<QWidget*>(inner)})
    EXPECT_EQ(QFontInfo(w->font()).pixelSize(), 12) << "fonts follow the smaller factor, 1";

  // Odd factors truncate, and do not drift: going back restores everything.
  ASSERT_TRUE(tool.Resize(333, 77));
  // At 333 / 200 the left edge 10 becomes 16; scaling that back would give 9, so the exact 10
  // shows that the recorded values are used.
  ASSERT_TRUE(tool.Resize(200, 100));
  EXPECT_EQ(edit->geometry(), QRect(10, 20, 50, 12));
  EXPECT_EQ(group->geometry(), QRect(70, 10, 120, 80));
  EXPECT_EQ(inner->geometry(), QRect(5, 15, 33, 10));
  EXPECT_EQ(QFontInfo(edit->font()).pixelSize(), 12);

  // Half the size in both directions halves the fonts.
  ASSERT_TRUE(tool.Resize(100, 50));
  EXPECT_EQ(edit->geometry(), QRect(5, 10, 25, 6));
  EXPECT_EQ(edit->font().pixelSize(), 6);
}

TEST_F(WndResizeToolTest, BeforeInitOrWithoutARecordedSizeNothingHappens) {
  CWndResizeTool tool;
  // Start at 0, so that the 1 expected below proves Resize wrote them.
  double fx = 0, fy = 0;
  EXPECT_FALSE(tool.Resize(400, 200, &fx, &fy));
  EXPECT_DOUBLE_EQ(fx, 1.0);
  EXPECT_DOUBLE_EQ(fy, 1.0);
  EXPECT_EQ(edit->geometry(), QRect(10, 20, 50, 12));

  // A window not laid out yet has no size to scale from.
  QWidget unsized;
  unsized.resize(0, 0);
  auto* control = new QLabel("x", &unsized);
  control->setGeometry(1, 2, 3, 4);
  tool.Init(&unsized);
  fx = fy = 0;
  EXPECT_FALSE(tool.Resize(400, 200, &fx, &fy));
  EXPECT_DOUBLE_EQ(fx, 1.0);
  EXPECT_DOUBLE_EQ(fy, 1.0);
  EXPECT_EQ(control->geometry(), QRect(1, 2, 3, 4));
}

TEST_F(WndResizeToolTest, DestroyedChildrenAreSkippedAndFiltersAreAsked) {
  struct CKeepEdit : IWndResizeFilter {
    QWidget* keep = nullptr;
    // The context of 7 must arrive here, or group would not move either.
    BOOL CanMoveWindow(QWidget* window, uint64_t context) override { return window != keep && context == 7; }
    BOOL CanRescaleFont(QWidget* window, uint64_t) override { return window != keep; }
  } filter;
  filter.keep = edit;
  CWndResizeTool tool(&filter, 7, TRUE);
  tool.Init(&dialog);
  // The deleted label also leaves group's list of children, so the fixture does not delete it
  // again.
  delete inner;
  double fx = 0, fy = 0;
  ASSERT_TRUE(tool.Resize(400, 300, &fx, &fy));
  // The factors are 400 / 200 = 2 and 300 / 100 = 3, and the smaller applies to both.
  EXPECT_DOUBLE_EQ(fx, 2.0) << "keep-aspect: both the smaller factor";
  EXPECT_DOUBLE_EQ(fy, 2.0);
  EXPECT_EQ(edit->geometry(), QRect(10, 20, 50, 12));
  EXPECT_EQ(QFontInfo(edit->font()).pixelSize(), 12);
  EXPECT_EQ(group->geometry(), QRect(140, 20, 240, 160));
  EXPECT_EQ(group->font().pixelSize(), 24);
}

}  // namespace
