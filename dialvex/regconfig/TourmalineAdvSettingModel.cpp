/*
 * Converts between the flat list of phase values in the record and steps of four texts, which is
 * the form the dialog edits. Load fills the steps, the editing methods change only those texts,
 * and Save parses them back into the record. The phase table supplies the drop-down items and the
 * phase of a new step.
 */
#include "dialvex/regconfig/TourmalineAdvSettingModel.h"

#include "dialvex/controls/DigitalRanges.h"

#include "procyra/parameter/RadarParameter.h"
#include "procyra/parameter/TourmalineTable.h"

namespace {

QString PhaseText(double phase) { return QString::asprintf("%.2f", phase); }

}  // namespace

void CTourmalineAdvSettingModel::Load() {
  m_enable = m_frontEnd->PhaseShiftEnable ? 1 : 0;
  m_steps.clear();
  const CPtrListCtrl& list = m_frontEnd->PhaseShift;
  // Stops before an incomplete group: with 10 values it reads from 0 and 4, and 8 + 4 > 10 ends
  // the loop.
  for (int first = 0; first + kChannels <= list.GetCount(); first += kChannels) {
    std::array<QString, kChannels> step;
    for (int col = 0; col < kChannels; ++col)
      step[col] = PhaseText(RadarParameter_PhaseShiftValue(list.GetU64(first + col)));
    m_steps.push_back(step);
  }
}

void CTourmalineAdvSettingModel::Save() {
  m_frontEnd->PhaseShiftEnable = m_enable;
  CPtrListCtrl& list = m_frontEnd->PhaseShift;
  // AddU64 appends, so the old values must go first. Leftover values that Load skipped are dropped
  // here as well.
  list.DeleteAll();
  for (const auto& step : m_steps)
    for (const QString& text : step) list.AddU64(RadarParameter_PhaseShiftItem(DigitalTextToDouble(text)));
}

QString CTourmalineAdvSettingModel::CellText(int row, int col) const {
  if (row < 0 || row >= StepCount() || col < 0 || col >= kChannels) return QString();
  return m_steps[row][col];
}

void CTourmalineAdvSettingModel::SetCellText(int row, int col, const QString& text) {
  if (row < 0 || row >= StepCount() || col < 0 || col >= kChannels) return;
  m_steps[row][col] = text;
}

bool CTourmalineAdvSettingModel::Add() {
  // The table index below is used without a check, so an empty table has to be refused here.
  if (StepCount() >= kMaxSteps || m_phaseCount < 1) return false;
  QString zero = PhaseText(m_phases[TourmalineTable_GetPhaseIndex(m_phases, m_phaseCount, 0.0)]);
  m_steps.push_back({zero, zero, zero, zero});
  return true;
}

bool CTourmalineAdvSettingModel::Delete(int row) {
  if (row < 0 || row >= StepCount()) return false;
  m_steps.erase(m_steps.begin() + row);
  return true;
}

QStringList CTourmalineAdvSettingModel::PhaseItems() const {
  QStringList items;
  for (int i = 0; i < m_phaseCount; ++i) items << PhaseText(m_phases[i]);
  return items;
}

int CTourmalineAdvSettingModel::NearestPhaseItem(const QString& cellText) const {
  return TourmalineTable_GetPhaseIndex(m_phases, m_phaseCount, DigitalTextToDouble(cellText));
}
