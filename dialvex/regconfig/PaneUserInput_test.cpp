#include "dialvex/regconfig/PaneUserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QSlider>
#include <QWheelEvent>

#include <vector>

namespace {

// A wheel notch towards the user over the middle of widget; whether the
// widget took it.
bool Notch(QWidget* widget) {
  const QPoint middle = widget->rect().center();
  QWheelEvent event(middle, widget->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
  return event.isAccepted();
}

// What a pane's handlers would learn: whether the user works the control
// when it reports a change.
TEST(PaneUserInput, AWheelIsTheUsersOnlyWhileTheControlHandlesIt) {
  QWidget window;
  QWidget pane(&window);
  auto* slider = new QSlider(Qt::Horizontal, &pane);
  auto* list = new QComboBox(&pane);
  list->addItems({"a", "b", "c"});
  slider->setGeometry(0, 0, 120, 20);
  list->setGeometry(0, 30, 80, 20);
  slider->setRange(0, 10);
  slider->setValue(5);
  CPaneUserInput input(&pane);
  std::vector<bool> sliderMoves;
  std::vector<bool> listPicks;
  QObject::connect(slider, &QSlider::valueChanged, [&] { sliderMoves.push_back(input.IsUserInputIn(slider)); });
  QObject::connect(list, &QComboBox::activated, [&] { listPicks.push_back(input.IsUserInputIn(list)); });
  window.show();

  EXPECT_TRUE(Notch(slider));
  slider->setValue(7);  // the program, after the wheel
  EXPECT_TRUE(Notch(list));
  EXPECT_EQ(sliderMoves, (std::vector<bool>{true, false}));
  EXPECT_EQ(listPicks, (std::vector<bool>{true}));
  EXPECT_EQ(list->currentIndex(), 1);
  EXPECT_FALSE(input.IsUserInputIn(slider));
  EXPECT_FALSE(input.IsUserInputIn(list));
  EXPECT_EQ(QApplication::focusWidget(), nullptr) << "the wheel took the focus";

  // A notch the control does not take stays untaken, for its parent.
  slider->setValue(0);
  sliderMoves.clear();
  EXPECT_FALSE(Notch(slider));
  EXPECT_TRUE(sliderMoves.empty());
}

}  // namespace
