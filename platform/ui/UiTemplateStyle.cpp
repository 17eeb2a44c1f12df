/*
 * Wraps the application's style and overrides just the indicator sizes, the label gaps and the
 * inner layout of combo boxes; other requests go on to QProxyStyle. A single instance is created
 * on demand and shared.
 */
#include "ui/UiTemplateStyle.h"

#include <QApplication>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionComplex>

namespace {

constexpr int kIndicator = 13;
constexpr int kIndicatorGap = 3;
constexpr int kArrow = 16;
constexpr int kComboFrame = 2;

class CUiTemplateStyle : public QProxyStyle {
public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    switch (metric) {
      case PM_IndicatorWidth:
      case PM_IndicatorHeight:
      case PM_ExclusiveIndicatorWidth:
      case PM_ExclusiveIndicatorHeight: return kIndicator;
      case PM_CheckBoxLabelSpacing:
      case PM_RadioButtonLabelSpacing: return kIndicatorGap;
      default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget) const override {
    if (control == CC_ComboBox && (sub == SC_ComboBoxArrow || sub == SC_ComboBoxEditField)) {
      const QRect r = option->rect;
      // QRect::right() is the last pixel inside, hence the + 1. For a 100 x 20 box at (0, 0) the
      // arrow covers x 82 to 97, leaving a 2-pixel frame.
      const QRect arrow(r.right() - kComboFrame - kArrow + 1, r.top() + kComboFrame, kArrow,
                        r.height() - 2 * kComboFrame);
      if (sub == SC_ComboBoxArrow) return visualRect(option->direction, r, arrow);
      // In the same box the field covers x 3 to 81 and ends right before the arrow; visualRect
      // mirrors both for right-to-left layouts.
      const QRect field(r.left() + kComboFrame + 1, r.top() + kComboFrame, arrow.left() - r.left() - kComboFrame - 1,
                        r.height() - 2 * kComboFrame);
      return visualRect(option->direction, r, field);
    }
    return QProxyStyle::subControlRect(control, option, sub, widget);
  }
};

}  // namespace

QStyle* UiTemplateStyle() {
  // The application deletes the style as its child; QPointer then turns null, so a later
  // application gets a new one.
  static QPointer<QStyle> style;
  if (!style && qApp) {
    style = new CUiTemplateStyle;
    style->setParent(qApp);
  }
  return style;
}
