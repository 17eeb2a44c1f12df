// Tests of the Data Output pane's controller: a view that records what the
// user would see (texts, lists, states, bounds, balloons, messages to the
// window) and plays the user (typing into an edit and leaving it, picking
// a list item, clicking).
//
// Typing behaves as the numeric edit does: leaving the field checks the
// text against its bounds (the edit's own balloons, title "Data Invalid";
// a must balloon ends with the line saying what the bound replaced),
// writes a violated must bound back, and reports one change either way.
#pragma once

#include "dialvex/controls/ControlTexts.h"
#include "dialvex/controls/DigitalRanges.h"
#include "dialvex/regconfig/DataConfigController.h"
#include "dialvex/regconfig/RegSettingController.h"

#include "procyra/parameter/RadarParameter.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

// Failure messages show texts as texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& texts, std::ostream* os) { PrintTo(texts.join(" | "), os); }

class CFakeDataConfigView : public IDataConfigView {
public:
  struct tagCONTROL {
    QString text;
    int check = 0;
    bool enabled = true;
    bool shown = true;
    bool readOnly = false;
    int valueType = DIGITAL_EDIT_INT32;
    QString toolTip;
    std::vector<std::pair<QString, int>> items;
    int selection = -1;
    CDigitalRanges ranges;
  };
  struct tagBALLOON {
    int id;
    QString title;
    QString text;
    int iconKind;
    int messageId;
  };
  struct tagMESSAGE {
    tagREGSET_NOTE note;
    bool posted;
  };

  CDataConfigController* controller = nullptr;
  std::map<int, tagCONTROL> controls;
  std::vector<tagBALLOON> balloons;
  std::vector<tagMESSAGE> messages;
  bool visible = true;
  int focus = 0;
  // "Adv.": what the dialog does to the record, and its end code.
  std::function<long long(int chipType, int chip, int wave)> advancedDialog;
  std::vector<int> advancedDialogs;  // chip types of the dialogs run

  tagCONTROL& operator[](int id) { return controls[id]; }

  // ---- The user.
  // Types text into edit id and leaves it.
  void Type(int id, const QString& text) {
    focus = id;
    controls[id].text = text;
    CheckAndReport(id);
  }
  void Type(int id, double value) { Type(id, QString::number(value, 'g', 12)); }
  // Picks the item with text in list id; the controller hears of the
  // item's index and data.
  void Pick(int id, const QString& text) {
    focus = id;
    tagCONTROL& c = controls[id];
    for (size_t i = 0; i < c.items.size(); ++i)
      if (c.items[i].first == text) SetListSelection(id, static_cast<int>(i));
    const int index = c.selection;
    controller->OnListSelected(id, index, index >= 0 ? c.items[static_cast<size_t>(index)].second : 0);
  }
  // Clicks button id; the controller hears of its new check state.
  void Click(int id) {
    focus = id;
    controls[id].check = !controls[id].check;
    controller->OnButtonClicked(id, controls[id].check);
  }

  // ---- What the user sees.
  QStringList Items(int id) const {
    QStringList texts;
    for (const auto& item : At(id).items) texts << item.first;
    return texts;
  }
  QString Selected(int id) const {
    const tagCONTROL& c = At(id);
    return c.selection >= 0 && c.selection < static_cast<int>(c.items.size()) ? c.items[c.selection].first : QString();
  }
  // The bounds of one kind as "label bound" texts, joined by "; ".
  QString Bounds(int id, eDATA_BOUND_KIND kind) const {
    tagCONTROL c = At(id);
    QStringList texts;
    for (const auto& item : ListOf(c, kind)) texts << item.label + " " + DigitalBoundText(item.bound, c.valueType);
    return texts.join("; ");
  }
  // Balloon texts at edit id ("title: text").
  QStringList BalloonsAt(int id) const {
    QStringList texts;
    for (const auto& b : balloons)
      if (b.id == id) texts << b.title + ": " + b.text;
    return texts;
  }
  // The notifications of type Note, posted or sent.
  template <class Note>
  int Count(bool posted = true) const {
    int n = 0;
    for (const auto& m : messages) n += std::holds_alternative<Note>(m.note) && m.posted == posted;
    return n;
  }
  void Clear() {
    balloons.clear();
    messages.clear();
  }

  // ---- IDataConfigView
  void SetText(int id, const QString& text) override {
    tagCONTROL& c = controls[id];
    c.text = text;
    if (!c.items.empty()) c.selection = -1;
  }
  void SetCheck(int id, int checked) override { controls[id].check = checked; }
  void EnableControl(int id, bool enable) override { controls[id].enabled = enable; }
  void ShowControl(int id, bool show) override { controls[id].shown = show; }
  void SetReadOnly(int id, bool readOnly) override { controls[id].readOnly = readOnly; }
  void SetValueType(int id, int valueType) override { controls[id].valueType = valueType; }
  void SetToolTip(int id, const QString& text) override { controls[id].toolTip = text; }
  void ResetList(int id) override {
    controls[id].items.clear();
    controls[id].selection = -1;
  }
  void AddListItem(int id, const QString& text, int data) override { controls[id].items.emplace_back(text, data); }
  void SetListSelection(int id, int index) override {
    tagCONTROL& c = controls[id];
    c.selection = index;
    if (index >= 0 && index < static_cast<int>(c.items.size())) c.text = c.items[index].first;
  }
  void ClearBound(int id, eDATA_BOUND_KIND kind) override { ListOf(controls[id], kind).clear(); }
  void SetBound(int id, eDATA_BOUND_KIND kind, double value, const QString& label) override {
    tagCONTROL& c = controls[id];
    ListOf(c, kind).assign(1, {c.valueType, DigitalBoundFor(c.valueType, value), DIGITAL_DEFAULT_TOLERANCE, label, {}});
  }
  void AddSuggestMin(int id, double value, const QString& label) override {
    tagCONTROL& c = controls[id];
    c.ranges.AddSuggestMin(c.valueType, DigitalBoundFor(c.valueType, value), label);
  }
  int ValidateEdit(int id) override {
    tagCONTROL& c = controls[id];
    QString bound;
    if (Check(id, &bound)) return 1;
    c.text = bound;
    if (!c.items.empty()) c.selection = -1;
    controller->OnEditChanged(id, c.text);
    return 0;
  }
  void ShowBalloon(int id, const QString& title, const QString& text, int iconKind, int messageId) override {
    balloons.push_back({id, title, text, iconKind, messageId});
  }
  bool IsPaneVisible() const override { return visible; }
  bool IsUserInputIn(int id) const override { return focus == id; }
  void SendToWindow(const tagREGSET_NOTE& note) override { messages.push_back({note, false}); }
  void PostToWindow(const tagREGSET_NOTE& note) override { messages.push_back({note, true}); }
  long long RunAdvancedDialog(int chipType, int chip, int wave) override {
    advancedDialogs.push_back(chipType);
    focus = IDC_DATA_ADVANCED;
    return advancedDialog ? advancedDialog(chipType, chip, wave) : IDCANCEL;
  }

private:
  const tagCONTROL& At(int id) const {
    static const tagCONTROL kNone;
    const auto found = controls.find(id);
    return found == controls.end() ? kNone : found->second;
  }
  static std::vector<tagDIGITAL_RANGE_ITEM>& ListOf(tagCONTROL& c, eDATA_BOUND_KIND kind) {
    switch (kind) {
      case DATA_MUST_MIN: return c.ranges.mustMin;
      case DATA_MUST_MAX: return c.ranges.mustMax;
      case DATA_SUGGEST_MIN: return c.ranges.suggestMin;
      default: return c.ranges.suggestMax;
    }
  }
  bool Check(int id, QString* bound) {
    tagCONTROL& c = controls[id];
    std::vector<tagDIGITAL_RANGE_BALLOON> found;
    const double x = DigitalTextToDouble(c.text);
    const bool ok = c.ranges.Check(x, c.valueType, &found, bound);
    for (auto& b : found) {
      // As the edit: a must balloon says what the written bound replaced.
      if (b.id == DIGITAL_BALLOON_MUST_MIN || b.id == DIGITAL_BALLOON_MUST_MAX)
        b.text += QStringLiteral("\n") + DigitalCorrectionText(x, c.valueType, *bound, b.id == DIGITAL_BALLOON_MUST_MIN);
      balloons.push_back({id, ControlText(CONTROL_TEXT_DATA_INVALID), b.text, b.iconKind, b.id});
    }
    return ok;
  }
  // Leaving a typed edit: the bound check, then one report.
  void CheckAndReport(int id) {
    QString bound;
    if (!Check(id, &bound)) {
      controls[id].text = bound;
      if (!controls[id].items.empty()) controls[id].selection = -1;
    }
    controller->OnEditChanged(id, controls[id].text);
  }
};

// A pane on a record of defaults (Garnet D, one chip, "1dfft" over
// "dsp_spi", SAW_CW), visible, loaded for chip "All" and wave 0.
struct DataConfigPane {
  tagRADARPARAMETER record;
  CFakeDataConfigView view;
  std::unique_ptr<CDataConfigController> controller;

  DataConfigPane() { VRX_Interface_RadarParameter_Init(&record); }
  // The pane's set-up and first load; change the record before. What the
  // load showed in balloons and sent to the window is cleared unless kept.
  void Open(int readOnly = 0, bool keepMessages = false) {
    controller = std::make_unique<CDataConfigController>(readOnly, &record);
    controller->SetView(&view);
    view.controller = controller.get();
    controller->Init();
    controller->RefreshPane(-1, 0, 0);
    if (!keepMessages) view.Clear();
  }
  tagRADAR_CHIP_CONFIG_INFO& Chip() { return record.CHIPCONFIGINFO; }
  tagRADAR_WAVE_INFO& Wave(int i = 0) { return record.MULTI_WAVE_INFO.WaveInfo[i]; }
};
