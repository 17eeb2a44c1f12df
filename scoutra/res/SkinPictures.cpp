// Draws the main window's title pictures and button skins in English
// (png/<id>.png) and Chinese (png/2052/<id>.png), one look for both:
//   scoutra_skin_pictures <res folder>
// The pictures are kept in the tree; run this after changing a caption or
// the look. Needs the fonts ./build.sh installs.
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace {

const QColor kBackground(42, 50, 60);

// The four button looks: normal, pressed (or checked), disabled,
// disabled-checked.
struct tagLOOK {
  QColor top, bottom, border, text;
  // In pixels; it also sets the frame's inset and the room left for the caption in Button.
  int borderWidth;
};
const tagLOOK kLooks[] = {
    {QColor(74, 106, 135), QColor(47, 70, 93), QColor(124, 190, 227), QColor(255, 255, 255), 3},
    {QColor(29, 118, 178), QColor(19, 80, 125), QColor(181, 226, 255), QColor(254, 241, 168), 3},
    {QColor(76, 80, 85), QColor(58, 62, 67), QColor(102, 106, 112), QColor(143, 147, 151), 2},
    {QColor(64, 84, 101), QColor(50, 66, 79), QColor(102, 120, 136), QColor(150, 165, 180), 2},
};

struct tagBUTTON {
  // Becomes the file name, so it must be unique: a repeated id would overwrite the earlier
  // picture.
  int id;
  // Index into kLooks, not range-checked; reordering that table restyles the buttons.
  int look;
  int width, height;
  // Both captions are decoded as UTF-8 in Button, so this source must stay UTF-8.
  const char* english;
  const char* chinese;
};
const tagBUTTON kButtons[] = {
    {187, 0, 240, 78, "Replay", "回放"},          {188, 1, 240, 78, "Stop Replay", "停止回放"},
    {189, 2, 240, 78, "Replay", "回放"},          {190, 0, 240, 78, "Areas", "区域"},
    {191, 1, 240, 78, "Areas", "区域"},           {193, 0, 240, 78, "3 Targets", "三目标"},
    {194, 1, 240, 78, "1 Target", "单目标"},      {195, 2, 240, 78, "3 Targets", "三目标"},
    {196, 3, 240, 78, "1 Target", "单目标"},      {197, 0, 240, 78, "Detect", "检测设备"},
    {198, 1, 240, 78, "Detect", "检测设备"},      {199, 0, 152, 52, "Pause", "暂停"},
    {200, 1, 152, 52, "Resume", "继续"},          {201, 2, 152, 52, "Pause", "暂停"},
    {202, 0, 240, 78, "Start", "开始"},           {203, 1, 240, 78, "Stop", "停止"},
    {204, 2, 240, 78, "Start", "开始"},           {205, 0, 240, 78, "Save: Off", "保存: 关"},
    {206, 1, 240, 78, "Save: On", "保存: 开"},    {207, 2, 240, 78, "Save: Off", "保存: 关"},
    {208, 3, 240, 78, "Save: On", "保存: 开"},    {209, 0, 240, 78, "Save Folder", "保存目录"},
    {210, 1, 240, 78, "Save Folder", "保存目录"}, {211, 2, 240, 78, "Save Folder", "保存目录"},
};

// Qt tries the families in order for each character, so Chinese characters missing from DejaVu
// Sans come from WenQuanYi Zen Hei.
QFont CaptionFont(bool chinese, int pixels) {
  QFont font;
  // Latin letters look the same in both sets.
  font.setFamilies(chinese ? QStringList{"DejaVu Sans", "WenQuanYi Zen Hei"} : QStringList{"DejaVu Sans"});
  font.setPixelSize(pixels);
  font.setBold(true);
  return font;
}

// The largest size up to pixels at which every text fits width.
QFont FittingFont(bool chinese, int pixels, const QStringList& texts, int width) {
  // Starts at the wanted size and drops one pixel at a time. It stops at 8 even if a text is still
  // too wide.
  QFont font = CaptionFont(chinese, pixels);
  // Captures font by reference, so each call measures the size just set by the loop below.
  auto widest = [&] {
    int w = 0;
    for (const QString& text : texts) w = std::max(w, QFontMetrics(font).horizontalAdvance(text));
    return w;
  };
  while (pixels > 8 && widest() > width) font = CaptionFont(chinese, --pixels);
  return font;
}

QImage Button(const tagBUTTON& button, bool chinese) {
  const tagLOOK& look = kLooks[button.look];
  QImage image(button.width, button.height, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so the fill must come before painting. It also leaves the
  // corners outside the rounded frame opaque.
  image.fill(kBackground);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The pen is centred on the path, so half the border falls outside body. Adding that half keeps
  // a 2 pixel margin: a 3 pixel border gives 3.5, and a 240 wide button a body 233 wide.
  const qreal inset = 2 + look.borderWidth / 2.0;
  QRectF body = QRectF(image.rect()).adjusted(inset, inset, -inset, -inset);
  QLinearGradient fill(body.topLeft(), body.bottomLeft());
  fill.setColorAt(0, look.top);
  fill.setColorAt(1, look.bottom);
  p.setPen(QPen(look.border, look.borderWidth));
  p.setBrush(fill);
  const qreal radius = button.height / 7.0;
  p.drawRoundedRect(body, radius, radius);
  const QString text = QString::fromUtf8(chinese ? button.chinese : button.english);
  // Multiplies before the integer division: height 78 gives 30 pixels and 52 gives 20.
  const int pixels = button.height * 30 / 78;
  // Leaves out the border and 12 pixels of padding: for a body of 233 and a border of 3, the
  // caption gets 233 - 6 - 12 = 215.
  p.setFont(FittingFont(chinese, pixels, {text}, static_cast<int>(body.width()) - 2 * look.borderWidth - 12));
  p.setPen(look.text);
  p.drawText(body, Qt::AlignCenter, text);
  return image;
}

// Both titles of a language at one size, so a mode switch keeps it.
QImage Title(const QString& mode, const QStringList& modes, bool chinese) {
  QImage image(576, 64, QImage::Format_ARGB32);
  image.fill(kBackground);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // A radar sector: two radii and the far arc.
  QPainterPath sector;
  const QPointF apex(60, 56);
  sector.moveTo(apex);
  // Qt counts angles anticlockwise from three o'clock, so this sweeps clockwise over the top from
  // 135 to 45 degrees. arcTo first draws a line from the apex to the arc's start, and closeSubpath
  // adds the other radius.
  sector.arcTo(QRectF(apex.x() - 50, apex.y() - 50, 100, 100), 135, -90);
  sector.closeSubpath();
  p.setPen(QPen(QColor(123, 189, 225), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(sector);
  const QString prefix = QStringLiteral("Scoutra  |  ");
  // Starts right of the sector, which ends near x = 97 with its pen, and keeps 12 pixels free at
  // the right: 452 in all.
  const QRect room(112, 0, image.width() - 112 - 12, image.height());
  QStringList texts;
  // Measures every mode with the prefix, so the widest title sets the size whichever mode is
  // drawn.
  for (const QString& m : modes) texts << prefix + m;
  p.setFont(FittingFont(chinese, 32, texts, room.width()));
  const QString text = prefix + mode;
  p.setPen(QColor(251, 251, 251));
  p.drawText(room, Qt::AlignLeft | Qt::AlignVCenter, text);
  return image;
}

bool Save(const QImage& image, const QString& path) {
  if (image.save(path, "PNG")) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Must be set before QGuiApplication is built, which is when Qt picks its platform plugin;
  // offscreen needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Checked after Qt has removed the options it recognises from argc.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <res folder>\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  bool ok = true;
  for (bool chinese : {false, true}) {
    const QString png = folder + (chinese ? "/png/2052/" : "/png/");
    // The call stands left of && ok here and below, so it runs even after a failure; one bad file
    // doesn't stop the rest, yet ok stays false.
    ok = QDir().mkpath(png) && ok;
    const QStringList modes = chinese ? QStringList{"单目标", "三目标"} : QStringList{"One Target", "Three Targets"};
    ok = Save(Title(modes[0], modes, chinese), png + "140.png") && ok;
    ok = Save(Title(modes[1], modes, chinese), png + "141.png") && ok;
    for (const tagBUTTON& button : kButtons) ok = Save(Button(button, chinese), png + QString::number(button.id) + ".png") && ok;
  }
  // 1 means some folder or picture failed; 2 above means wrong usage.
  return ok ? 0 : 1;
}
