/*
 * Holds the form's state between Load and Save. Load turns the record's frequencies, wave count
 * and arrangement into texts and checks, copies the wave selections and lists the active TX
 * channels. OnWaveCheck and ChooseWave change that copy, with the ticks of B and C deciding which
 * wave numbers are valid, and Save writes the state back.
 */
#include "dialvex/regconfig/MultiWaveSettingModel.h"

#include "dialvex/regconfig/RegParamHelpers.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kShownWaves = 3;
constexpr int kCombineModes = 4;

// Names a wave by its slot, not by its check box: with B clear and C ticked, Wave_B is slot 1,
// which Save fills from C.
std::string WaveName(int wave) { return std::string("Wave_") + static_cast<char>('A' + wave); }

// Relies on the ids running in idle and top pairs: wave 2 gives 52504 + 4 = 52508, which is
// IDC_WAVE_C_IDLE.
int IdleId(int wave) { return IDC_WAVE_A_IDLE + 2 * wave; }
int TopId(int wave) { return IDC_WAVE_A_TOP + 2 * wave; }

}  // namespace

void CMultiWaveSettingModel::Load() {
  const tagRADAR_MULTI_WAVE_INFO& m = m_record->MULTI_WAVE_INFO;
  std::memcpy(m_txWaveSelect, m.TxWaveSelect, sizeof m_txWaveSelect);

  SetCheck(IDC_WAVE_A, 1);
  Enable(IDC_WAVE_A, false);
  SetCheck(IDC_WAVE_B, m.WaveCount > 1);
  SetCheck(IDC_WAVE_C, m.WaveCount > 2);
  for (int w = 0; w < kShownWaves; ++w) {
    SetText(IdleId(w), RegFormatFixed(m.WaveInfo[w].IdleFreq * 1e-6, kFrequencyDecimals));
    SetText(TopId(w), RegFormatFixed(m.WaveInfo[w].TopFreq * 1e-6, kFrequencyDecimals));
  }
  // A mode outside 0 to 3 shows as 3, so one radio is ticked whatever the record holds; 9 and -1
  // both end there.
  const int mode = m.WaveCombineMode >= 0 && m.WaveCombineMode < kCombineModes ? m.WaveCombineMode : 3;
  for (int k = 0; k < kCombineModes; ++k) SetCheck(IDC_WAVE_COMBINE_0 + k, k == mode);

  const tagRADAR_CHIP_CONFIG_INFO& c = m_record->CHIPCONFIGINFO;
  // Keeps the chip index inside the per-chip arrays: with 4 slots, a ChipCount of 6 is cut to 4.
  const int chips = std::clamp(c.ChipCount, 0, RADAR_MAX_CHIP_COUNT);
  const int txPerChip = RadarParameter_GetChipTypeTxChannels(c.ChipType);
  m_rows.clear();
  for (int chip = 0; chip < chips; ++chip)
    for (int tx = 0; tx < txPerChip; ++tx)
      if (c.TxChannelBit[chip] & (1 << tx)) m_rows.push_back({chip, tx});
}

void CMultiWaveSettingModel::OnWaveCheck(int id, int checked) {
  if (id != IDC_WAVE_B && id != IDC_WAVE_C) return;
  // Must come before the loop, as WaveCount is worked out from the checks.
  SetCheck(id, checked);
  for (const tagROW& row : m_rows)
    if (WaveOf(row) >= WaveCount()) WaveOf(row) = 0;
}

std::string CMultiWaveSettingModel::RowText(int row, int col) const {
  if (row < 0 || row >= static_cast<int>(m_rows.size())) return {};
  const tagROW& r = m_rows[row];
  switch (col) {
    case MULTI_WAVE_COL_CHIP: return "Chip_" + std::to_string(r.chip);
    case MULTI_WAVE_COL_TX: return "Tx_" + std::to_string(r.tx);
    case MULTI_WAVE_COL_WAVE: return WaveName(WaveOf(r));
    default: return {};
  }
}

bool CMultiWaveSettingModel::DropDown(int row, int col, std::vector<std::string>* items, int* selected) const {
  if (row < 0 || row >= static_cast<int>(m_rows.size()) || col != MULTI_WAVE_COL_WAVE) return false;
  items->clear();
  for (int w = 0; w < WaveCount(); ++w) items->push_back(WaveName(w));
  const int wave = WaveOf(m_rows[row]);
  *selected = wave >= 0 && wave < WaveCount() ? wave : -1;
  return true;
}

void CMultiWaveSettingModel::ChooseWave(int row, int index) {
  if (row < 0 || row >= static_cast<int>(m_rows.size()) || index < 0 || index >= WaveCount()) return;
  WaveOf(m_rows[row]) = index;
}

bool CMultiWaveSettingModel::NeedsVerticalScrollBar() const {
  return GetActiveTxChannelCount(m_record) > kVisibleRows;
}

void CMultiWaveSettingModel::Save() {
  tagRADAR_MULTI_WAVE_INFO& m = m_record->MULTI_WAVE_INFO;
  auto store = [&](int slot, int fromWave) {
    m.WaveInfo[slot].IdleFreq = RegParseDouble(Text(IdleId(fromWave))) * 1e6;
    m.WaveInfo[slot].TopFreq = RegParseDouble(Text(TopId(fromWave))) * 1e6;
  };
  store(0, 0);
  // Ticked waves close up: with A and C ticked, C goes to slot 1, the count is 2 and slot 2 keeps
  // its old values.
  int slot = 1;
  if (Check(IDC_WAVE_B)) store(slot++, 1);
  if (Check(IDC_WAVE_C)) store(slot++, 2);
  m.WaveCount = slot;
  // The last mode stands when none of the first three radios is ticked.
  m.WaveCombineMode = kCombineModes - 1;
  for (int k = 0; k < kCombineModes - 1; ++k)
    if (Check(IDC_WAVE_COMBINE_0 + k)) m.WaveCombineMode = k;
  std::memcpy(m.TxWaveSelect, m_txWaveSelect, sizeof m_txWaveSelect);
}
