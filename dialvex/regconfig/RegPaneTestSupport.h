// A recording IRegPaneView for the pane controllers' tests: controls are
// plain values by id; the focus is on one control (or none) while the
// pane is visible; messages to the window are recorded in order. The
// user's changes reach the controller as the pane's dialog sends them,
// with their values (UserPicks, UserToggles, UserClicks); the getters are
// the test's, to see what the pane shows.
#pragma once

#include "dialvex/regconfig/RegPaneView.h"

#include <QString>
#include <QStringList>

#include <map>
#include <set>
#include <utility>
#include <vector>

class CFakeRegPaneView : public IRegPaneView {
public:
  struct List {
    QStringList texts;
    std::vector<int> data;
    int selection = -1;
  };
  struct CheckList {
    QStringList texts;
    std::vector<int> checks;
    std::set<int> disabled;
  };
  struct Message {
    bool posted;
    tagREGSET_NOTE note;
    bool operator==(const Message&) const = default;
  };

  std::map<int, QString> texts;
  std::map<int, int> checks;
  std::map<int, bool> enabled;  // absent: never set
  std::map<int, bool> shown;
  std::map<int, List> lists;
  std::map<int, CheckList> checkLists;
  std::map<int, std::pair<int, int>> sliderRanges;
  std::map<int, int> sliderPos;
  std::map<int, std::pair<double, double>> suggestBounds;  // absent: cleared
  bool visible = true;
  int focus = -1;
  std::vector<Message> messages;
  long long multiWaveAnswer = IDCANCEL;
  long long tourmalineAnswer = IDCANCEL;
  int multiWaveRuns = 0;
  int tourmalineRuns = 0;

  void SetText(int id, const QString& text) override { texts[id] = text; }
  QString GetText(int id) const { return texts.count(id) ? texts.at(id) : QString(); }
  void SetCheck(int id, int checked) override { checks[id] = checked; }
  int GetCheck(int id) const { return checks.count(id) ? checks.at(id) : 0; }
  void EnableControl(int id, bool enable) override { enabled[id] = enable; }
  void ShowControl(int id, bool show) override { shown[id] = show; }

  void ResetList(int id) override { lists[id] = List(); }
  void AddListItem(int id, const QString& text, int data) override {
    lists[id].texts << text;
    lists[id].data.push_back(data);
  }
  int GetListCount(int id) const { return lists.count(id) ? static_cast<int>(lists.at(id).texts.size()) : 0; }
  QString GetListText(int id, int index) const {
    return index >= 0 && index < GetListCount(id) ? lists.at(id).texts[index] : QString();
  }
  int GetListData(int id, int index) const {
    return index >= 0 && index < GetListCount(id) ? lists.at(id).data[static_cast<size_t>(index)] : 0;
  }
  int GetListSelection(int id) const { return lists.count(id) ? lists.at(id).selection : -1; }
  void SetListSelection(int id, int index) override {
    lists[id].selection = index >= 0 && index < GetListCount(id) ? index : -1;
  }

  void ResetCheckList(int id) override { checkLists[id] = CheckList(); }
  void AddCheckItem(int id, const QString& text) override {
    checkLists[id].texts << text;
    checkLists[id].checks.push_back(0);
  }
  int GetCheckItemCount(int id) const {
    return checkLists.count(id) ? static_cast<int>(checkLists.at(id).texts.size()) : 0;
  }
  void SetItemCheck(int id, int index, int checked) override {
    if (index >= 0 && index < GetCheckItemCount(id)) checkLists[id].checks[static_cast<size_t>(index)] = checked ? 1 : 0;
  }
  int GetItemCheck(int id, int index) const {
    return index >= 0 && index < GetCheckItemCount(id) ? checkLists.at(id).checks[static_cast<size_t>(index)] : 0;
  }
  void DisableCheckItem(int id, int index) override { checkLists[id].disabled.insert(index); }

  void SetSliderRange(int id, int min, int max) override { sliderRanges[id] = {min, max}; }
  void SetSliderPos(int id, int pos) override { sliderPos[id] = pos; }
  int GetSliderPos(int id) const { return sliderPos.count(id) ? sliderPos.at(id) : 0; }

  void ClearSuggestBounds(int id) override { suggestBounds.erase(id); }
  void SetSuggestBounds(int id, double min, double max) override { suggestBounds[id] = {min, max}; }

  bool IsPaneVisible() const override { return visible; }
  bool IsUserInputIn(int id) const override { return focus == id; }

  void SendToWindow(const tagREGSET_NOTE& note) override { messages.push_back({false, note}); }
  void PostToWindow(const tagREGSET_NOTE& note) override { messages.push_back({true, note}); }

  long long RunMultiWaveSetting() override {
    ++multiWaveRuns;
    return multiWaveAnswer;
  }
  long long RunTourmalineSetting() override {
    ++tourmalineRuns;
    return tourmalineAnswer;
  }

  // The user picks item index of a list (focus on it).
  void UserSelects(int id, int index) {
    focus = id;
    SetListSelection(id, index);
  }
  // ... and the dialog tells the controller's handler: the item's index
  // and data.
  template <class Controller>
  void UserPicks(Controller& controller, void (Controller::*handler)(int, int), int id, int index) {
    UserSelects(id, index);
    (controller.*handler)(index, GetListData(id, index));
  }
  // The user toggles item index of check list id (focus on it); the
  // handler gets the index and the item's new state.
  template <class Controller>
  void UserToggles(Controller& controller, void (Controller::*handler)(int, int), int id, int index) {
    focus = id;
    SetItemCheck(id, index, !GetItemCheck(id, index));
    (controller.*handler)(index, GetItemCheck(id, index));
  }
  // The user clicks check box id (focus on it); the handler gets its new
  // state.
  template <class Controller>
  void UserClicks(Controller& controller, void (Controller::*handler)(int), int id) {
    focus = id;
    checks[id] = !GetCheck(id);
    (controller.*handler)(checks[id]);
  }
  int SelectedData(int id) const { return GetListData(id, GetListSelection(id)); }
  QString SelectedText(int id) const { return GetListText(id, GetListSelection(id)); }
  bool IsEnabled(int id) const { return enabled.count(id) && enabled.at(id); }
  bool IsShown(int id) const { return shown.count(id) && shown.at(id); }
};

#include <QLocale>

// English texts while it lives (the tests read the English strings).
class CEnglishTexts {
public:
  CEnglishTexts() : m_previous(QLocale()) { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  ~CEnglishTexts() { QLocale::setDefault(m_previous); }
  CEnglishTexts(const CEnglishTexts&) = delete;
  CEnglishTexts& operator=(const CEnglishTexts&) = delete;

private:
  QLocale m_previous;
};
