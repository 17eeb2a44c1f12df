#include "dialvex/regconfig/PaneUserInput.h"

#include "dialvex/controls/DigitalEdit.h"
#include "ui/UiWheelTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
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

// A wheel a control refuses (a disabled one, a list at its end) reaches
// its parent once, as it does without the filter: a pane in a scroll area
// then scrolls. A wheel the control takes goes no further.
TEST(PaneUserInput, AWheelTheControlRefusesReachesItsParentOnce) {
  const struct {
    const char* what;
    bool enabled;
    bool atEnd;
    bool refused;
  } cases[] = {
      {"disabled", false, false, true},
      {"at its end", true, true, true},
      {"taking it", true, false, false},
  };
  for (const auto& c : cases) {
    for (bool list : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.what << (list ? " list" : " slider"));
      QScrollArea area;
      area.resize(200, 100);
      auto* pane = new QWidget;
      pane->resize(180, 600);
      area.setWidget(pane);
      auto* holder = new QWidget(pane);
      holder->setGeometry(10, 10, 150, 40);
      QWidget* control;
      if (list) {
        auto* combo = new CDigitalEditComboBox(holder);
        combo->addItems({"8", "16", "32"});
        combo->setCurrentIndex(c.atEnd ? 2 : 1);
        control = combo;
      } else {
        auto* slider = new QSlider(Qt::Horizontal, holder);
        slider->setRange(0, 10);
        slider->setValue(c.atEnd ? 0 : 5);
        control = slider;
      }
      control->setGeometry(5, 5, 120, 24);
      control->setEnabled(c.enabled);
      CPaneUserInput input(pane);
      int controlWheels = 0;
      int parentWheels = 0;
      CEventCounter atControl(QEvent::Wheel, &controlWheels);
      CEventCounter atParent(QEvent::Wheel, &parentWheels);
      control->installEventFilter(&atControl);
      holder->installEventFilter(&atParent);
      area.show();
      ASSERT_EQ(area.verticalScrollBar()->value(), 0);

      UiTurnWheel(control, -120);
      EXPECT_EQ(controlWheels, 1);
      EXPECT_EQ(parentWheels, c.refused ? 1 : 0);
      EXPECT_EQ(area.verticalScrollBar()->value() > 0, c.refused) << "the scroll area scrolled";
    }
  }
}

}  // namespace
