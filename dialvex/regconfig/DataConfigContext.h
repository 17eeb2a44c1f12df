// What the parts of the Data Output pane's controller share: the record
// (chip index and wave shown), the view, and the re-entry of an edit's
// handler when that handler corrects its own edit.
//
// Re-entry: text written into the edit whose change is being handled runs
// that edit's handler again with that text (as a control would report
// it), at most kMaxSelfCorrections times; text written into other edits
// is not reported.
//
// The record and the view are not owned. Threads: GUI thread only.
#pragma once

#include "dialvex/regconfig/DataConfigView.h"
#include "dialvex/regconfig/PaneListRecord.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

struct tagRADARPARAMETER;
struct tagRADAR_CHIP_CONFIG_INFO;
struct tagRADAR_WAVE_INFO;

class CDataConfigContext {
public:
  static constexpr int kMaxSelfCorrections = 3;
  // Runs the handler of edit id, which now shows text.
  using EditHandler = std::function<void(int id, const QString& text)>;

  CDataConfigContext(int readOnly, tagRADARPARAMETER* record, EditHandler handler)
      : m_readOnly(readOnly), m_record(record), m_handler(std::move(handler)) {}
  CDataConfigContext(const CDataConfigContext&) = delete;
  CDataConfigContext& operator=(const CDataConfigContext&) = delete;

  void SetView(IDataConfigView* view) {
    m_view = view;
    m_lists.SetView(view);
  }
  IDataConfigView& View() const { return *m_view; }
  int ReadOnly() const { return m_readOnly; }
  // The chip index (-1: all chips) and wave shown from now on.
  void Show(int chip, int wave);
  int ChipIndex() const { return m_chip; }
  int WaveIndex() const { return m_wave; }

  // ---- Record.
  tagRADARPARAMETER& Record() const { return *m_record; }
  tagRADAR_CHIP_CONFIG_INFO& Chip() const;
  tagRADAR_WAVE_INFO& Wave() const;
  int ChipType() const;
  bool ChipIs(std::initializer_list<int> chips) const;
  // The chip the radar library is asked about.
  int LibraryChip() const { return m_chip < 0 ? 0 : m_chip; }
  int TxCount() const;
  // WaveCount within the four wave records.
  int WaveCount() const;
  double Clock() const;
  // The chirp period of the wave shown, of wave (us).
  double Period() const;
  static double PeriodOf(const tagRADAR_WAVE_INFO& wave);
  // value rounded up to a multiple of step (step >= 1).
  static int RoundUpToMultiple(int value, int step) {
    return value % step == 0 ? value : value + step - value % step;
  }

  // ---- Controls and the window.
  void Enable(int id, bool enable);
  bool IsUserChange(int id) const;
  // Runs edit id's handler for text, counting corrections of its own
  // edit.
  void RunEditHandler(int id, int corrections, const QString& text);
  // Text of an edit or a list's edit part (which then shows no item).
  void SetText(int id, const QString& text);
  // The same; re-enters the edit's handler while its change is being
  // handled.
  void SetEditText(int id, const QString& text);
  void SetEditInt(int id, int value);
  // An edit's value from its text (0 when it holds none).
  static int IntOf(const QString& text);
  static double DoubleOf(const QString& text);
  // The pane's warning balloon at edit id: title and text from the string
  // table, or text already filled from textId.
  void Balloon(int id, int titleId, int textId, const QString& text = QString());
  static QString LoadText(int stringId);
  // A string of the table with printf arguments ('.' in every locale).
  template <typename... Args>
  static QString FormatText(int stringId, Args... args) {
    return QString::asprintf(LoadText(stringId).toUtf8().constData(), args...);
  }
  void PostParamChanged();
  // The lists as the controller filled them and the items they show.
  CPaneListRecord<IDataConfigView>& Lists() { return m_lists; }
  const std::vector<int>& ListValues(int id) const { return m_lists.Values(id); }
  // Selects the item of value; else the first item. False when the list
  // is empty.
  bool SelectValueOrFirst(int id, int value);

private:
  struct tagHANDLING {
    int id;
    int corrections;  // runs of this edit started by its own correction
  };

  int m_readOnly = 0;
  tagRADARPARAMETER* m_record = nullptr;
  EditHandler m_handler;
  IDataConfigView* m_view = nullptr;
  CPaneListRecord<IDataConfigView> m_lists;
  int m_chip = -1;
  int m_wave = 0;
  std::vector<tagHANDLING> m_handling;  // edits whose change is being handled, innermost last
};
