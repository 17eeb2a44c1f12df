// The Data Output Setting pane's logic, without widgets: the data path of
// the chip (DSP interface, data type, self-test data) and, for one wave,
// the chirp and frame timing, the raw sampling and the range (1DFFT) and
// Doppler (2DFFT, "DPL") FFT sizes and output windows.
//
// Every change is written into the record at once; the controller keeps
// dependent fields consistent, bounds every numeric edit for the chip
// family, warns in balloons at the edit concerned, and tells the register
// configuration window (ParamChanged posted after a stored change; the
// interface notifications sent before it).
//
// The record belongs to the window (its private copy) and must outlive the
// controller, as must the view. Chip index -1 means all chips; the radar
// library is asked about chip max(chip index, 0).
//
// Re-entry: when a handler writes the text of an edit whose change is
// being handled (its own correction), that handler runs again with the new
// text, as a control would report it; text written into other edits is not
// reported (the record is updated first). A correction that has not
// settled after kMaxSelfCorrections runs stops there.
//
// The controller takes the view's events and wires its parts, each a
// concern with its own file: the shared record and view
// (DataConfigContext.h), the choice lists (DataConfigLists.h), the bounds
// (DataConfigRanges.h), the timing warnings (DataConfigChecks.h), the
// timing edits (DataConfigTiming.h) and the FFT windows
// (DataConfigWindows.h).
//
// Threads: GUI thread only.
#pragma once

#include "dialvex/regconfig/DataConfigChecks.h"
#include "dialvex/regconfig/DataConfigContext.h"
#include "dialvex/regconfig/DataConfigIds.h"
#include "dialvex/regconfig/DataConfigLists.h"
#include "dialvex/regconfig/DataConfigRanges.h"
#include "dialvex/regconfig/DataConfigTiming.h"
#include "dialvex/regconfig/DataConfigView.h"
#include "dialvex/regconfig/DataConfigWindows.h"

struct tagRADARPARAMETER;

class CDataConfigController {
public:
  static constexpr int kMaxSelfCorrections = CDataConfigContext::kMaxSelfCorrections;

  CDataConfigController(int readOnly, tagRADARPARAMETER* record);
  CDataConfigController(const CDataConfigController&) = delete;
  CDataConfigController& operator=(const CDataConfigController&) = delete;

  // Not owned; set before Init.
  void SetView(IDataConfigView* view) { m_pane.SetView(view); }

  // Once, when the controls exist: value types, the fixed bounds, tips;
  // a read-only pane disables every control.
  void Init();
  // Loads every control from the record for chip index chip and wave.
  // validate 1 checks the shown values against their bounds at once; a
  // violated must bound is stored into this wave.
  void RefreshPane(int chip, int wave, int validate);

  // The user's actions, as the view reports them.
  // The user picked item index of a list (51201, 51204, 51216, 51217,
  // 51222); data: the item's.
  void OnListSelected(int id, int index, int data);
  // "Bist" or "Adv." clicked; checked: the box's new state.
  void OnButtonClicked(int id, int checked);
  // A numeric edit's (or combo edit part's) text changed to text.
  void OnEditChanged(int id, const QString& text);

  int ChipIndex() const { return m_pane.ChipIndex(); }
  int WaveIndex() const { return m_pane.WaveIndex(); }

  // The allowed value nearest to value (the smaller of two equally near).
  static int NearestValueInList(const int* values, int count, int value) {
    return CDataConfigChecks::NearestValueInList(values, count, value);
  }

private:
  IDataConfigView& View() const { return m_pane.View(); }
  void RunEditHandler(int id, const QString& text);
  // The controls the data type enables; raw size typed or picked; the
  // bounds that follow the data type.
  void UpdateControlStates(int validate);
  void ShowWaveTexts();
  void Set1DFFTColRanges();
  void Resynchronise();
  // The list handlers, with the item the list shows (-1: none) and its
  // data.
  void OnDspInterfaceSelected(int index, int type);
  void OnDataTypeSelected(int index, int type);
  void OnRawSizeSelected(int index, int size);
  // The raw size list's handler for the item it shows now.
  void RawSizeShown();
  void OnRawSizeEdited(const QString& text);
  void On1DFFTCalcSizeSelected(int index, int size);
  void OnAdvancedClicked();

  CDataConfigContext m_pane;
  CDataConfigChecks m_checks{m_pane};
  CDataConfigRanges m_ranges{m_pane, m_checks};
  CDataConfigLists m_lists{m_pane};
  CDataConfigWindows m_windows{m_pane, m_checks, m_ranges};
  CDataConfigTiming m_timing{m_pane, m_checks, m_ranges, m_windows};
};
