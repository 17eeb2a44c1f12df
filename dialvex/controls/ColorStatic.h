// CColorStatic: a static control that paints itself: a background colour,
// an optional picture stretched over the whole control, and text in a
// chosen colour, as one aligned block, as lines split at "\n" and spread
// over the height, or as a list of separately styled lines.
//
// Its text is the window text (windowTitle, as CUiDialog::SetDlgItemText
// sets it); setting it drops the styled lines. Its font is the control's
// own or, when it has none, its nearest ancestor's (Qt's font
// inheritance), drawn at the whole points of its pixel height, bold above
// weight 599 (styled lines above 699). Text is anti-aliased.
//
// Dialvex and scoutra each compile this class. GUI thread only.
#pragma once

#include "ui/UiDialogTemplate.h"
#include "ui/UiGdiplus.h"
#include "ui/UiWinTypes.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

// Lets an owner paint a colour static itself. painter draws on the
// control; item is the control's rectangle; hookValue is the control's.
class IColorStaticDrawHook {
public:
  virtual ~IColorStaticDrawHook() = default;
  // Before the control paints. TRUE: the hook painted; the control draws
  // nothing and OnColorStaticPostPaint is not called.
  virtual BOOL OnColorStaticPrePaint(QPainter* painter, const RECT& item, int hookValue) {
    (void)painter, (void)item, (void)hookValue;
    return FALSE;
  }
  // After the control painted.
  virtual void OnColorStaticPostPaint(QPainter* painter, const RECT& item, int hookValue) {
    (void)painter, (void)item, (void)hookValue;
  }
};

// Where lines of the given heights go in a rectangle from top to bottom.
struct tagCOLOR_STATIC_LINES {
  double gap;       // between two lines
  double firstTop;  // top of the first line
};

// Split lines: gap = fixedGap when above 0, else the free height shared
// out over lines + 1 spaces, never below 0. First top by lineAlignment
// (StringAlignment): near the rectangle's top, centre top + gap, far
// bottom - sum - (lines - 1) x gap, any other value 0.
tagCOLOR_STATIC_LINES ColorStaticLineLayout(double top, double bottom, const std::vector<double>& heights, int fixedGap,
                                            int lineAlignment);
// The height CColorStatic::CalcTextSize reports for split lines:
// start + sum of (gap + height) over the lines, plus 4. gap = lineGap
// when not 0, else the free height over lines + 1, at least 1. start by
// lineAlignment: near top + gap, centre
// (bottom - top - sum - (lines + 1) x gap) / 2 + top + gap, far
// bottom - sum - lines x gap, any other value 0.
double ColorStaticMeasuredBottom(double top, double bottom, const std::vector<double>& heights, int lineGap,
                                 int lineAlignment);

class CColorStatic : public QWidget {
public:
  explicit CColorStatic(QWidget* parent = nullptr);
  ~CColorStatic() override;

  // Template factory for UI_CUSTOM items: a colour static with the item's
  // text in the current language.
  static QWidget* Create(QWidget* parent, const tagUI_DLG_ITEM& item);

  void SetBackColor(COLORREF colour);
  // The control's own font: face at points (whole pixels of the screen)
  // and weight.
  void SetTextFont(const wchar_t* face, int points, int weight);
  // Appends one styled line per "\n"-separated part of text: face "黑体",
  // points, weight 400, colour, near alignment, no flags.
  void SetMultiLineText(const wchar_t* text, int points, COLORREF colour);
  // The window text; the styled lines go.
  void SetWindowText(const QString& text);
  QString GetWindowText() const { return windowTitle(); }
  // text measured as the control would draw it, as (0, 0, width, height)
  // in whole pixels; empty for an empty text with a line gap of 0 or more.
  // Lines are measured unwrapped: the size a text asks for.
  void CalcTextSize(const wchar_t* text, RECT* size) const;
  // What the control shows (its text or its styled lines) unwrapped: the
  // widest line and the lines' heights added up; and the room it has.
  QSize ShownTextSize() const;
  QSize TextRoom() const;
  // The height text takes drawn as window text in a text rectangle width
  // pixels wide, its lines wrapped as they are drawn (whole pixels; 0 for
  // an empty text). Spread lines (line gap 0) count without space between.
  int CalcTextHeight(const QString& text, int width) const;
  // Where text lands drawn as window text in the current text rectangle:
  // the top of its first line and the bottom of its last, in control
  // coordinates (both the rectangle's middle for an empty text).
  void GetDrawnTextSpan(const QString& text, double* top, double* bottom) const;

  void SetTextColor(COLORREF colour);
  COLORREF GetTextColor() const { return m_textColour; }
  // Where the text goes; an empty rectangle means the whole control.
  void SetTextRect(const RECT& rect);
  RECT GetTextRect() const { return m_textRect; }
  // Below 0: one block aligned by the string format; 0: split lines
  // spread evenly; above 0: split lines this many pixels apart.
  void SetLineGap(int gap);
  int GetLineGap() const { return m_lineGap; }
  // Alignments and flags of the text; call update() after changes.
  Gdiplus::StringFormat* GetStringFormat() { return &m_format; }
  // Takes picture (null: none).
  void SetPicture(Gdiplus::Bitmap* picture);
  Gdiplus::Bitmap* GetPicture() const { return m_picture.get(); }
  // hook is not owned and must outlive its use here (null: none).
  void SetDrawHook(IColorStaticDrawHook* hook, int hookValue);
  // Shows the tooltip text while the mouse rests on the control.
  void EnableToolTip(BOOL enable);
  void SetToolTipText(const QString& text);

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  struct StyledLine {
    QString text;
    QString face;
    int points;
    int weight;
    COLORREF colour;
    int align;
    int flags;
  };

  // The window text's lines (one block when the line gap is below 0): the
  // top and height of each.
  struct TextLines {
    std::vector<double> tops;
    std::vector<double> heights;
  };

  Gdiplus::Font WindowTextFont() const;
  RECT TextRect() const;
  TextLines LayOutWindowText(Gdiplus::Graphics& g, const QString& text, const RECT& r) const;
  void PaintBackground(Gdiplus::Graphics& g) const;
  void PaintWindowText(Gdiplus::Graphics& g) const;
  void PaintStyledLines(Gdiplus::Graphics& g) const;
  void UpdateToolTip();

  IColorStaticDrawHook* m_hook = nullptr;
  int m_hookValue = 0;
  std::unique_ptr<Gdiplus::Bitmap> m_picture;
  Gdiplus::Color m_background;  // opaque
  COLORREF m_textColour;
  Gdiplus::StringFormat m_format;
  RECT m_textRect{0, 0, 0, 0};
  int m_lineGap = -1;
  std::vector<StyledLine> m_lines;
  bool m_toolTipEnabled = false;
  QString m_toolTipText;
};

// One-call set-up of the dialogs: the module's own PNG pngId (1 or above;
// none when it does not decode) as picture, backColour, text (null: kept)
// in "黑体" at points, black, centred both ways, lineGap.
void InitColorStatic(CColorStatic* control, int pngId, COLORREF backColour, const wchar_t* text, int points,
                     int lineGap);

// The module's own PNG pngId as the control's picture; none when the id is
// below 1 or the data does not decode. Repaints without erasing.
void SetColorStaticPng(CColorStatic* control, int pngId);
