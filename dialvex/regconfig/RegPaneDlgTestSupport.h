// Widget tests of the Signal and Firmware panes: the pane as a child of a
// window that records the messages it receives, with the user's typing and
// picking.
#pragma once

#include "dialvex/regconfig/RegDlgTestSupport.h"
#include "dialvex/regconfig/RegPaneTestSupport.h"
#include "dialvex/regconfig/RegSettingController.h"

#include "procyra/parameter/RadarParameter.h"
#include "ui/UiMessages.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <vector>

inline const tagUI_DLG_TEMPLATE kRegPaneHostTemplate{59101, "Window", "Window", 244, 212, "黑体", 9, 0, nullptr, 0};

// The register window as a pane sees it: its notifications, each marked
// posted (arrived through the event loop) or sent (at once).
class CRegPaneHostWindow : public CUiDialog, public IRegSettingNotes {
public:
  CRegPaneHostWindow() : CUiDialog(&kRegPaneHostTemplate) {}
  std::vector<CFakeRegPaneView::Message> messages;
  template <class Note>
  int Count() const {
    int n = 0;
    for (const auto& m : messages) n += std::holds_alternative<Note>(m.note);
    return n;
  }

  void SendNote(const tagREGSET_NOTE& note) override { messages.push_back({false, note}); }
  void PostNote(const tagREGSET_NOTE& note) override {
    QMetaObject::invokeMethod(this, [this, note] { messages.push_back({true, note}); }, Qt::QueuedConnection);
  }
};

// Pane is made as (readOnly, record, parent).
template <typename Pane>
class CRegPaneHostTest : public ::testing::Test {
protected:
  void SetUp() override { VRX_Interface_RadarParameter_Init(record.get()); }
  void TearDown() override { delete pane; }
  void Open(int readOnly = 0) {
    window.Create();
    pane = new Pane(readOnly, record.get(), &window);
    pane->setParent(&window, Qt::Widget);
    pane->Create();
    pane->show();
    window.show();
    QApplication::setActiveWindow(&window);
    pane->RefreshPane(-1, 0, 0);
    QCoreApplication::processEvents();
    window.messages.clear();
  }
  template <typename T>
  T* Item(int id) {
    return pane->template findChild<T*>(QString::number(id));
  }
  // The user opens list id and picks the item of text (one activation).
  void Pick(int id, const QString& text) {
    QComboBox* combo = Item<QComboBox>(id);
    combo->setFocus();
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->showPopup();
    PickItem(combo, index);
    QCoreApplication::processEvents();
  }
  // The user types text into edit id and leaves it with Tab.
  void Type(int id, const QString& text) {
    QLineEdit* edit = Item<QLineEdit>(id);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
    QCoreApplication::processEvents();
  }
  // Waits until the window holds count messages (posted ones need the loop).
  void Settle(size_t count) {
    UiProcessUntil([&] { return window.messages.size() >= count; });
  }
  tagRADAR_CHIP_CONFIG_INFO& Chip() { return record->CHIPCONFIGINFO; }

  CEnglishTexts english;
  std::unique_ptr<tagRADARPARAMETER> record = std::make_unique<tagRADARPARAMETER>();
  CRegPaneHostWindow window;
  Pane* pane = nullptr;
};
