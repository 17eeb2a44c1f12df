/*
 * Paints a text control in layers: background colour, stretched picture, then either the window
 * text or, when there are any, the styled lines, with an optional hook before and after. The
 * setters only store a value and ask for a repaint; fonts, line positions and the text rectangle
 * are worked out afresh at each paint or measurement. LayOutWindowText places the window text both
 * for painting split lines and for the height and span queries, so those follow the drawing.
 * CalcTextSize takes its height for split lines from a separate formula,
 * ColorStaticMeasuredBottom. The free functions at the end set a control up through its public
 * setters.
 */
#include "dialvex/controls/ColorStatic.h"

#include "dialvex/controls/GdiplusDraw.h"
#include "ui/UiModule.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace Gdiplus;

namespace {

// A rectangle with swapped edges counts as empty too.
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// An empty text has no line; otherwise every "\n" starts one.
QStringList SplitLines(const QString& text) { return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n')); }

double Sum(const std::vector<double>& values) { return std::accumulate(values.begin(), values.end(), 0.0); }

// For heights 20 and 30 in 10 to 110 with gap 5, centre gives 10 + 5 = 15 and far gives 110 - 50 -
// 5 = 55. Near leaves no gap above the first line.
double FirstTop(double top, double bottom, double sum, size_t lines, double gap, int lineAlignment) {
  switch (lineAlignment) {
    case StringAlignmentNear: return top;
    case StringAlignmentCenter: return top + gap;
    case StringAlignmentFar: return bottom - sum - (static_cast<double>(lines) - 1) * gap;
    default: return 0;
  }
}

}  // namespace

tagCOLOR_STATIC_LINES ColorStaticLineLayout(double top, double bottom, const std::vector<double>& heights, int fixedGap,
                                            int lineAlignment) {
  double sum = Sum(heights);
  // The extra space in the divisor also keeps it above zero when there are no lines. Heights 20
  // and 30 in 10 to 110 leave 50 free, so the gap is 50 / 3.
  double gap = fixedGap > 0 ? fixedGap : (bottom - top - sum) / (static_cast<double>(heights.size()) + 1);
  // Lines taller than the rectangle would give a negative gap and overlap; at 0 they touch and run
  // past the edge instead.
  gap = std::max(gap, 0.0);
  return {gap, FirstTop(top, bottom, sum, heights.size(), gap, lineAlignment)};
}

double ColorStaticMeasuredBottom(double top, double bottom, const std::vector<double>& heights, int lineGap,
                                 int lineAlignment) {
  double sum = Sum(heights);
  auto lines = static_cast<double>(heights.size());
  // Unlike ColorStaticLineLayout, this takes a negative lineGap as a fixed gap, which the next
  // step then raises to 1.
  double gap = lineGap != 0 ? lineGap : (bottom - top - sum) / (lines + 1);
  gap = std::max(gap, 1.0);
  double start = 0;
  switch (lineAlignment) {
    case StringAlignmentNear: start = top + gap; break;
    // With a shared-out gap the halved term is 0. With gap 8 and heights 20 and 30 in 0 to 100 it
    // is (100 - 50 - 24) / 2 = 13, so start is 21 and the result 21 + 16 + 50 + 4 = 91.
    case StringAlignmentCenter: start = (bottom - top - sum - (lines + 1) * gap) / 2 + top + gap; break;
    case StringAlignmentFar: start = bottom - sum - lines * gap; break;
    default: break;
  }
  return start + lines * gap + sum + 4;
}

// Both colours are taken from the palette once, at construction; changeEvent does not react to
// later palette changes. The text colour is kept as a COLORREF and the background as a
// Gdiplus::Color, so the two use different byte orders.
CColorStatic::CColorStatic(QWidget* parent)
    : QWidget(parent),
      m_background(palette().color(QPalette::Button).rgb()),
      m_textColour(Color(palette().color(QPalette::ButtonText).rgb()).ToCOLORREF()) {
  m_format.SetAlignment(StringAlignmentCenter);
  m_format.SetLineAlignment(StringAlignmentCenter);
}

CColorStatic::~CColorStatic() = default;

QWidget* CColorStatic::Create(QWidget* parent, const tagUI_DLG_ITEM& item) {
  auto* control = new CColorStatic(parent);
  control->SetWindowText(UiDlgItemText(item, UiGetLanguage()));
  return control;
}

void CColorStatic::SetBackColor(COLORREF colour) {
  m_background = Color::FromCOLORREF(colour);
  update();
}

void CColorStatic::SetTextFont(const wchar_t* face, int points, int weight) {
  QFont font(face ? QString::fromWCharArray(face) : QString());
  // Integer arithmetic cuts the fraction: 10 points at 96 dpi become 960 / 72 = 13 pixels. Qt
  // rejects pixel sizes of 0 or less, hence the lower bound.
  font.setPixelSize(std::max(1, points * logicalDpiY() / 72));
  // Qt accepts font weights from 1 to 1000.
  font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
  // No update() is needed here: the font change reaches changeEvent, which repaints.
  setFont(font);
}

void CColorStatic::SetMultiLineText(const wchar_t* text, int points, COLORREF colour) {
  const QString face = QString::fromUtf8("黑体");
  // A null or empty text gives no parts and so adds no line. While m_lines holds anything,
  // paintEvent draws these lines in place of the window text.
  for (const QString& line : SplitLines(text ? QString::fromWCharArray(text) : QString()))
    m_lines.push_back({line, face, points, 400, colour, StringAlignmentNear, 0});
  update();
}

void CColorStatic::SetWindowText(const QString& text) {
  // Cleared here as well as in changeEvent, because Qt sends no title change event when the new
  // title equals the old one.
  m_lines.clear();
  setWindowTitle(text);
  update();
}

// Catches callers that set the window title directly, so stale styled lines do not hide the new
// text. Font changes also arrive here when an ancestor's font is inherited.
void CColorStatic::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowTitleChange) {
    m_lines.clear();
    update();
  } else if (event->type() == QEvent::FontChange) {
    update();
  }
  QWidget::changeEvent(event);
}

void CColorStatic::SetTextColor(COLORREF colour) {
  m_textColour = colour;
  update();
}

void CColorStatic::SetTextRect(const RECT& rect) {
  m_textRect = rect;
  update();
}

void CColorStatic::SetLineGap(int gap) {
  m_lineGap = gap;
  update();
}

void CColorStatic::SetPicture(Bitmap* picture) {
  // The control owns the picture and deletes the previous one here, so a pointer from GetPicture
  // is good only until the next call.
  m_picture.reset(picture);
  update();
}

void CColorStatic::SetDrawHook(IColorStaticDrawHook* hook, int hookValue) {
  m_hook = hook;
  m_hookValue = hookValue;
  update();
}

void CColorStatic::EnableToolTip(BOOL enable) {
  m_toolTipEnabled = enable != 0;
  UpdateToolTip();
}

void CColorStatic::SetToolTipText(const QString& text) {
  m_toolTipText = text;
  UpdateToolTip();
}

// Text and switch are stored apart, so they can be set in either order; an empty tooltip is how Qt
// shows none.
void CColorStatic::UpdateToolTip() { setToolTip(m_toolTipEnabled ? m_toolTipText : QString()); }

Font CColorStatic::WindowTextFont() const {
  QFont own = font();
  int dpi = logicalDpiY();
  // The whole points of the font's pixel height.
  int pixels = own.pixelSize() > 0 ? own.pixelSize() : static_cast<int>(std::lround(own.pointSizeF() * dpi / 72));
  // The division drops the fraction again: 13 pixels at 96 dpi are 9.75 points and become 9, so a
  // font asked for at 10 points is drawn at 9. Measuring must use this font and not font(), or
  // sizes would differ from what is painted.
  return Font(own.family(), static_cast<REAL>(pixels * 72 / dpi),
              own.weight() > 599 ? FontStyleBold : FontStyleRegular);
}

// The fallback is computed at each call, so the text area follows the control when it is resized.
RECT CColorStatic::TextRect() const { return IsEmpty(m_textRect) ? RECT{0, 0, width(), height()} : m_textRect; }

void CColorStatic::CalcTextSize(const wchar_t* text, RECT* size) const {
  if (!size) return;
  *size = RECT{0, 0, 0, 0};
  QString string = text ? QString::fromWCharArray(text) : QString();
  Font font = WindowTextFont();
  Graphics screen(static_cast<QPainter*>(nullptr));
  // The huge width keeps lines from wrapping.
  const RectF layout(0, 0, 100000, 0);
  // In block mode the whole string, line breaks included, goes to a single measurement.
  if (m_lineGap < 0) {
    RectF box;
    screen.MeasureString(string, &font, layout, nullptr, &box);
    *size = RECT{0, 0, static_cast<int32_t>(std::ceil(box.Width)), static_cast<int32_t>(std::ceil(box.Height))};
    return;
  }
  QStringList lines = SplitLines(string);
  if (lines.isEmpty()) return;
  std::vector<double> heights;
  double width = 0;
  for (const QString& line : lines) {
    RectF box;
    screen.MeasureString(line, &font, layout, nullptr, &box);
    heights.push_back(box.Height);
    width = std::max(width, static_cast<double>(box.Width));
  }
  RECT area = TextRect();
  // The height depends on the current text rectangle, not just on the text. With a shared-out gap
  // of at least 1 and near, centre or far alignment it comes to the rectangle's bottom plus 4:
  // heights 20 and 30 in 0 to 100 give 104.
  double bottom = ColorStaticMeasuredBottom(area.top, area.bottom, heights, m_lineGap, m_format.GetLineAlignment());
  *size = RECT{0, 0, static_cast<int32_t>(std::ceil(width)), static_cast<int32_t>(std::ceil(bottom))};
}

QSize CColorStatic::ShownTextSize() const {
  Graphics screen(static_cast<QPainter*>(nullptr));
  const RectF layout(0, 0, 100000, 0);
  double width = 0;
  double height = 0;
  // Keeps the widest line and adds up the heights; gaps between lines are not counted.
  auto add = [&](const QString& text, const Font& font) {
    RectF box;
    screen.MeasureString(text, &font, layout, nullptr, &box);
    width = std::max(width, static_cast<double>(box.Width));
    height += box.Height;
  };
  if (m_lines.empty()) {
    const Font font = WindowTextFont();
    if (m_lineGap < 0) add(windowTitle(), font);
    else
      for (const QString& line : SplitLines(windowTitle())) add(line, font);
  }
  for (const StyledLine& line : m_lines) {
    const auto style = line.weight > 699 ? FontStyleBold : FontStyleRegular;
    add(line.text, Font(line.face, static_cast<REAL>(line.points), style));
  }
  return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

QSize CColorStatic::TextRoom() const {
  const RECT r = TextRect();
  return QSize(r.right - r.left, r.bottom - r.top);
}

// tops and heights always have the same length, one entry per line or one for the whole block.
// Empty text gives no entries, so callers must check before using front() or back().
CColorStatic::TextLines CColorStatic::LayOutWindowText(Graphics& g, const QString& text, const RECT& r) const {
  TextLines layout;
  if (text.isEmpty()) return layout;
  Font font = WindowTextFont();
  RectF area(r.left, r.top, r.right - r.left, r.bottom - r.top);
  if (m_lineGap < 0) {
    RectF box;
    g.MeasureString(text, &font, RectF(area.X, area.Y, area.Width, 0), &m_format, &box);
    const double free = area.Height - box.Height;
    const int align = m_format.GetLineAlignment();
    // The free height is negative when the block is taller than the rectangle; centring 50 in 30
    // then shifts it up by 10, so it sticks out equally at both ends.
    const double shift = align == StringAlignmentNear ? 0 : align == StringAlignmentFar ? free : free / 2;
    layout.tops.push_back(r.top + shift);
    layout.heights.push_back(box.Height);
    return layout;
  }
  for (const QString& line : SplitLines(text)) {
    RectF box;
    g.MeasureString(line, &font, area, nullptr, &box);
    layout.heights.push_back(box.Height);
  }
  tagCOLOR_STATIC_LINES spread =
      ColorStaticLineLayout(r.top, r.bottom, layout.heights, m_lineGap, m_format.GetLineAlignment());
  double top = spread.firstTop;
  for (double height : layout.heights) {
    layout.tops.push_back(top);
    top += height + spread.gap;
  }
  return layout;
}

int CColorStatic::CalcTextHeight(const QString& text, int width) const {
  Graphics screen(static_cast<QPainter*>(nullptr));
  // The rectangle has no height, so spread lines get a gap of 0 and only the measured heights
  // count; the tops are not used.
  const TextLines lines = LayOutWindowText(screen, text, RECT{0, 0, std::max(1, width), 0});
  double height = std::accumulate(lines.heights.begin(), lines.heights.end(), 0.0);
  // A fixed gap is counted above, between and below the lines: two lines of 15 with gap 5 give 30
  // + 3 x 5 = 45.
  if (m_lineGap > 0) height += static_cast<double>(lines.heights.size() + 1) * m_lineGap;
  return static_cast<int>(std::ceil(height));
}

void CColorStatic::GetDrawnTextSpan(const QString& text, double* top, double* bottom) const {
  Graphics screen(static_cast<QPainter*>(nullptr));
  const RECT r = TextRect();
  const TextLines lines = LayOutWindowText(screen, text, r);
  const double middle = (r.top + r.bottom) / 2.0;
  if (top) *top = lines.tops.empty() ? middle : lines.tops.front();
  if (bottom) *bottom = lines.tops.empty() ? middle : lines.tops.back() + lines.heights.back();
}

void CColorStatic::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const RECT item{0, 0, width(), height()};
  // A hook that returns TRUE ends the paint here, before the background is drawn.
  if (m_hook && m_hook->OnColorStaticPrePaint(&painter, item, m_hookValue)) return;
  {
    // The inner block ends this Graphics before the hook gets the same painter again.
    Graphics g(&painter);
    g.SetTextRenderingHint(TextRenderingHintAntiAlias);
    PaintBackground(g);
    if (m_lines.empty())
      PaintWindowText(g);
    else
      PaintStyledLines(g);
  }
  if (m_hook) m_hook->OnColorStaticPostPaint(&painter, item, m_hookValue);
}

void CColorStatic::PaintBackground(Graphics& g) const {
  // The background goes first so that it shows through transparent parts of the picture. Both fill
  // the whole control and ignore the text rectangle.
  SolidBrush background(m_background);
  g.FillRectangle(&background, RectF(0, 0, width(), height()));
  if (m_picture) g.DrawImage(m_picture.get(), RectF(0, 0, width(), height()));
}

void CColorStatic::PaintWindowText(Graphics& g) const {
  QString text = windowTitle();
  if (text.isEmpty()) return;
  Font font = WindowTextFont();
  SolidBrush brush(Color::FromCOLORREF(m_textColour));
  RECT r = TextRect();
  RectF area(r.left, r.top, r.right - r.left, r.bottom - r.top);
  if (m_lineGap < 0) {
    g.DrawString(text, &font, area, &m_format, &brush);
    return;
  }
  QStringList lines = SplitLines(text);
  const TextLines layout = LayOutWindowText(g, text, r);
  // Each line gets a rectangle of its own at its final height, so vertical alignment has already
  // been applied. A copy is changed because m_format still holds the alignment that the next
  // layout reads.
  StringFormat format = m_format;
  format.SetLineAlignment(StringAlignmentNear);
  // The index fits both lists because LayOutWindowText splits the same text in the same way.
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const auto at = static_cast<size_t>(i);
    if (!lines[i].isEmpty())
      g.DrawString(lines[i], &font,
                   RectF(area.X, static_cast<REAL>(layout.tops[at]), area.Width, static_cast<REAL>(layout.heights[at])),
                   &format, &brush);
  }
}

void CColorStatic::PaintStyledLines(Graphics& g) const {
  RECT r = TextRect();
  RectF area(r.left, r.top, r.right - r.left, r.bottom - r.top);
  std::vector<Font> fonts;
  std::vector<StringFormat> formats;
  std::vector<double> heights;
  for (const StyledLine& line : m_lines) {
    fonts.emplace_back(line.face, static_cast<REAL>(line.points), line.weight > 699 ? FontStyleBold : FontStyleRegular);
    StringFormat format(line.flags);
    format.SetAlignment(static_cast<StringAlignment>(line.align));
    format.SetLineAlignment(StringAlignmentCenter);
    formats.push_back(format);
    RectF box;
    g.MeasureString(line.text, &fonts.back(), area, &formats.back(), &box);
    heights.push_back(box.Height);
  }
  // The gap passed is 0, so styled lines are always spread and m_lineGap has no effect on them.
  tagCOLOR_STATIC_LINES layout = ColorStaticLineLayout(r.top, r.bottom, heights, 0, m_format.GetLineAlignment());
  // Lines that are too tall would start above the control with far alignment: 50 in 0 to 30 gives
  // -20, raised to 0 here.
  double top = std::max(layout.firstTop, 0.0);
  for (size_t i = 0; i < m_lines.size(); ++i) {
    if (!m_lines[i].text.isEmpty()) {
      SolidBrush brush(Color::FromCOLORREF(m_lines[i].colour));
      g.DrawString(m_lines[i].text, &fonts[i],
                   RectF(area.X, static_cast<REAL>(top), area.Width, static_cast<REAL>(heights[i])), &formats[i],
                   &brush);
    }
    // Empty lines draw nothing but still take up their height and gap.
    top += heights[i] + layout.gap;
  }
}

void SetColorStaticPng(CColorStatic* control, int pngId) {
  if (!control) return;
  Bitmap* loaded = nullptr;
  if (pngId >= 1) {
    QByteArray data = UiLoadResource(UiGetModuleInstance(), QStringLiteral("PNG"), pngId);
    loaded = Gdiplus_LoadBitmapFromData(data.constData(), static_cast<unsigned>(data.size()));
    if (!Gdiplus_BitmapOK(loaded)) {
      Gdiplus_DeleteBitmap(loaded);
      loaded = nullptr;
    }
  }
  // The control owns a copy, so deleting the loaded bitmap leaves its picture alone. Without a
  // decoded bitmap the null also removes any earlier picture.
  control->SetPicture(loaded ? Gdiplus_CopyBitmap(loaded) : nullptr);
  Gdiplus_DeleteBitmap(loaded);
  control->update();
}

void InitColorStatic(CColorStatic* control, int pngId, COLORREF backColour, const wchar_t* text, int points,
                     int lineGap) {
  if (!control) return;
  control->SetTextRect(RECT{0, 0, 0, 0});
  control->SetTextFont(L"黑体", points, 400);
  // Changes through this pointer do not repaint by themselves; the update() at the end covers
  // them.
  StringFormat* format = control->GetStringFormat();
  format->SetAlignment(StringAlignmentCenter);
  format->SetLineAlignment(StringAlignmentCenter);
  format->SetFormatFlags(0);
  control->SetLineGap(lineGap);
  control->SetTextColor(0);
  SetColorStaticPng(control, pngId);
  control->SetBackColor(backColour);
  // With a null text SetWindowText is not called, so existing styled lines stay as well as the
  // window text.
  if (text) control->SetWindowText(QString::fromWCharArray(text));
  control->update();
}
