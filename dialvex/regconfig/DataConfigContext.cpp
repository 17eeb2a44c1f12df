/*
 * Gives the parts of the pane one route to the record, the view and the list bookkeeping. Show
 * picks the wave that Wave and Period then refer to, so it runs before either is used for another
 * wave. Control writes pass through here to keep the list record and the read-only rule in step
 * with the view. While edit handlers run, a stack of frames decides whether text written by code
 * goes back to a handler or is only displayed.
 */
#include "dialvex/regconfig/DataConfigContext.h"

#include "dialvex/controls/DigitalRanges.h"
#include "dialvex/regconfig/RegParamHelpers.h"

#include "procyra/parameter/RadarParameter.h"
#include "ui/UiStrings.h"

#include <algorithm>

void CDataConfigContext::Show(int chip, int wave) {
  m_chip = chip;
  // Wave() indexes the record without a check, so a wave of -1 is held at 0 here.
  m_wave = std::clamp(wave, 0, RADAR_MAX_WAVE_COUNT - 1);
}

// ---- Record --------------------------------------------------------------

tagRADAR_CHIP_CONFIG_INFO& CDataConfigContext::Chip() const { return m_record->CHIPCONFIGINFO; }

tagRADAR_WAVE_INFO& CDataConfigContext::Wave() const { return m_record->MULTI_WAVE_INFO.WaveInfo[m_wave]; }

int CDataConfigContext::ChipType() const { return m_record->CHIPCONFIGINFO.ChipType; }

bool CDataConfigContext::ChipIs(std::initializer_list<int> chips) const {
  return std::find(chips.begin(), chips.end(), ChipType()) != chips.end();
}

int CDataConfigContext::TxCount() const { return GetActiveTxChannelCount(m_record); }

int CDataConfigContext::WaveCount() const {
  // A stored count of 0 reads as 1, so callers can divide by it.
  return std::clamp(m_record->MULTI_WAVE_INFO.WaveCount, 1, RADAR_MAX_WAVE_COUNT);
}

double CDataConfigContext::Clock() const { return GetChipClockMHz(m_record); }

double CDataConfigContext::Period() const { return PeriodOf(Wave()); }

double CDataConfigContext::PeriodOf(const tagRADAR_WAVE_INFO& w) {
  return w.ChirpStartTimeUS + w.ChirpUpTimeUS + w.ChirpDownTimeUS + w.ChirpStopTimeUS;
}

// ---- Controls and the window ---------------------------------------------

QString CDataConfigContext::LoadText(int stringId) { return UiLoadString(static_cast<UINT>(stringId)); }

void CDataConfigContext::Enable(int id, bool enable) { m_view->EnableControl(id, enable && !m_readOnly); }

bool CDataConfigContext::IsUserChange(int id) const { return m_view->IsPaneVisible() && m_view->IsUserInputIn(id); }

void CDataConfigContext::RunEditHandler(int id, int corrections, const QString& text) {
  // The frame has to be on the stack before the handler runs, as SetEditText looks for it there.
  m_handling.push_back({id, corrections});
  m_handler(id, text);
  m_handling.pop_back();
}

void CDataConfigContext::SetText(int id, const QString& text) {
  m_view->SetText(id, text);
  if (m_lists.Count(id) > 0) m_lists.Shows(id, -1);
}

void CDataConfigContext::SetEditText(int id, const QString& text) {
  SetText(id, text);
  // As a control reports text written while its own change is handled.
  for (auto frame = m_handling.rbegin(); frame != m_handling.rend(); ++frame) {
    if (frame->id != id) continue;
    // OnEditChanged starts at 0, so corrections run with counts 1, 2 and 3; a fourth text is
    // displayed but no longer handled.
    if (frame->corrections < kMaxSelfCorrections) RunEditHandler(id, frame->corrections + 1, text);
    return;
  }
}

void CDataConfigContext::SetEditInt(int id, int value) { SetEditText(id, QString::number(value)); }

int CDataConfigContext::IntOf(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  return ok ? value : 0;
}

double CDataConfigContext::DoubleOf(const QString& text) { return DigitalTextToDouble(text); }

void CDataConfigContext::Balloon(int id, int titleId, int textId, const QString& text) {
  // The text's string id keeps one message per check in the balloon.
  m_view->ShowBalloon(id, LoadText(titleId), text.isNull() ? LoadText(textId) : text, TTI_WARNING, textId);
}

void CDataConfigContext::PostParamChanged() { m_view->PostToWindow(RegSetNote::ParamChanged{true}); }

bool CDataConfigContext::SelectValueOrFirst(int id, int value) {
  if (m_lists.Count(id) == 0) return false;
  const int item = m_lists.ItemWithData(id, value);
  m_lists.Select(id, item < 0 ? 0 : item);
  return true;
}
