/*
 * Turns dialog choices into register words on a private copy of the front-ends. The constructor
 * fills m_work, the handlers change it and Save copies it back. The gain, phase and enable
 * handlers store the chosen setting, ask the TourmalineTable functions for the matching words and
 * pass them to WriteCells, which marks the cells red. Handlers act on the front-end in m_frontEnd,
 * and gain and phase also on m_channel, so a selection must come before the change meant for it.
 */
#include "dialvex/regconfig/TourmalineSettingModel.h"

#include "commora/NumberText.h"
#include "procyra/parameter/TourmalineTable.h"

#include <algorithm>
#include <string>

namespace {

// The enable bits each Tx box owns in its global register.
struct tagENABLE_BITS {
  // global is an index into GlobalRegister, kept masks the bits owned by the other box on that
  // register, and on is set while the box is checked.
  int global;
  uint16_t kept;
  uint16_t on;
};
// Indexed by channel. With all four boxes checked, register 2 holds 0x0022 | 0x1100 = 0x1122 and
// register 3 holds 0x0088 | 0x4400 = 0x4488, the same words OnRotationClicked writes.
constexpr tagENABLE_BITS kEnableBits[CTourmalineSettingModel::kChannels] = {
    {3, 0xFF00, 0x0088}, {3, 0x00FF, 0x4400}, {2, 0xFF00, 0x0022}, {2, 0x00FF, 0x1100}};

// Keeps table order, so an item's position is also its table index, which OnGainSelected and
// OnPhaseSelected rely on.
QStringList ValueItems(const double* values, int count) {
  QStringList items;
  for (int i = 0; i < count; ++i) items << QString::asprintf("%.2f", values[i]);
  return items;
}

}  // namespace

CTourmalineSettingModel::CTourmalineSettingModel(tagRADARPARAMETER* record, const double* gains, int gainCount,
                                                 const double* phases, int phaseCount)
    : m_record(record), m_gains(gains), m_gainCount(gainCount), m_phases(phases), m_phaseCount(phaseCount) {
  for (int fe = 0; fe < FrontEndCount(); ++fe) {
    const tagTOURMALINE_CHIP_INFO& from = m_record->TOURMALINE_CONFIG_INFO.TourmalineInfo[fe];
    tagWORKING& to = m_work[fe];
    to.TxRotation = from.TxRotation;
    std::copy_n(from.TxGain, kChannels, to.TxGain);
    std::copy_n(from.Phase, kChannels, to.Phase);
    std::copy_n(from.GlobalRegister, kGlobals, to.GlobalRegister);
    std::copy_n(&from.ChannelRegister[0][0], kChannels * kRegisters, &to.ChannelRegister[0][0]);
    // The registers decide what is enabled.
    for (int k = 0; k < kChannels; ++k) to.ChannelEnable[k] = TourmalineTable_IsChannelEnable(to.ChannelRegister[k]);
  }
}

int CTourmalineSettingModel::FrontEndCount() const {
  return std::clamp(m_record->TOURMALINE_CONFIG_INFO.TourmalineCount, 0, kFrontEnds);
}

tagTOURMALINE_CHIP_INFO* CTourmalineSettingModel::RecordFrontEnd() {
  return &m_record->TOURMALINE_CONFIG_INFO.TourmalineInfo[m_frontEnd];
}

QStringList CTourmalineSettingModel::GainItems() const { return ValueItems(m_gains, m_gainCount); }
QStringList CTourmalineSettingModel::PhaseItems() const { return ValueItems(m_phases, m_phaseCount); }

// Searches by value, since the model stores the gain and not its index: the 21.0 of Reset leads to
// item "21.18".
int CTourmalineSettingModel::GainItem() const {
  return TourmalineTable_GetGainIndex(m_gains, m_gainCount, m_work[m_frontEnd].TxGain[m_channel]);
}

int CTourmalineSettingModel::PhaseItem() const {
  return TourmalineTable_GetPhaseIndex(m_phases, m_phaseCount, m_work[m_frontEnd].Phase[m_channel]);
}

int CTourmalineSettingModel::ChannelEnabled(int channel) const {
  return channel >= 0 && channel < kChannels ? m_work[m_frontEnd].ChannelEnable[channel] : 0;
}

uint16_t CTourmalineSettingModel::Global(int index) const {
  return index >= 0 && index < kGlobals ? m_work[m_frontEnd].GlobalRegister[index] : 0;
}

QString CTourmalineSettingModel::GlobalText(int index) const { return QString::asprintf("%04x", Global(index)); }

uint16_t CTourmalineSettingModel::Cell(int row, int channel) const {
  if (row < 0 || row >= kRegisters || channel < 0 || channel >= kChannels) return 0;
  return m_work[m_frontEnd].ChannelRegister[channel][row];
}

QString CTourmalineSettingModel::CellText(int row, int channel) const {
  return QString::asprintf("%04X", Cell(row, channel));
}

bool CTourmalineSettingModel::CellRed(int row, int channel) const {
  return row >= 0 && row < kRegisters && channel >= 0 && channel < kChannels && m_red[channel][row];
}

void CTourmalineSettingModel::ClearRed() { std::fill_n(&m_red[0][0], kChannels * kRegisters, false); }

// Positions are rows within the channel and are not range-checked here. Earlier red marks stay, so
// successive calls add up until ClearRed.
void CTourmalineSettingModel::WriteCells(int channel, const int* positions, const uint16_t* words, int count) {
  for (int i = 0; i < count; ++i) {
    m_work[m_frontEnd].ChannelRegister[channel][positions[i]] = words[i];
    m_red[channel][positions[i]] = true;
  }
}

void CTourmalineSettingModel::SelectFrontEnd(int index) {
  if (index < 0 || index >= kFrontEnds) return;
  m_frontEnd = index;
  ClearRed();
}

// Passes false so that the phase call does not clear the marks the gain call has just made. Both
// calls rewrite their cells from the stored gain and phase, so text typed into those cells earlier
// is replaced.
void CTourmalineSettingModel::SelectChannel(int index) {
  if (index < 0 || index >= kChannels) return;
  m_channel = index;
  ClearRed();
  OnGainSelected(GainItem(), false);
  OnPhaseSelected(PhaseItem(), false);
}

// Without user, item is ignored and the words come from the stored gain. With user, an item
// outside the table returns before anything changes.
void CTourmalineSettingModel::OnGainSelected(int item, bool user) {
  tagWORKING& w = m_work[m_frontEnd];
  if (user) {
    if (item < 0 || item >= m_gainCount) return;
    w.TxGain[m_channel] = m_gains[item];
    ClearRed();
  }
  uint16_t words[4];
  TourmalineTable_GetGainRegisterInfo(TourmalineTable_GetGainIndex(m_gains, m_gainCount, w.TxGain[m_channel]), words);
  WriteCells(m_channel, gGainRegisterIndex, words, 4);
}

void CTourmalineSettingModel::OnPhaseSelected(int item, bool user) {
  tagWORKING& w = m_work[m_frontEnd];
  if (user) {
    if (item < 0 || item >= m_phaseCount) return;
    w.Phase[m_channel] = m_phases[item];
    ClearRed();
  }
  uint16_t words[4];
  TourmalineTable_GetPhaseRegisterInfo(TourmalineTable_GetPhaseIndex(m_phases, m_phaseCount, w.Phase[m_channel]),
                                       words);
  WriteCells(m_channel, gPhaseRegisterIndex, words, 4);
}

// With two front-ends, 0x1122 becomes 0x0102 on front-end 0 and 0x1020 on front-end 1. A single
// front-end keeps the whole word.
void CTourmalineSettingModel::MaskGlobals() {
  if (FrontEndCount() <= 1) return;
  // Two front-ends share the rotation: each keeps its own half.
  const uint16_t mask = m_frontEnd == 0 ? 0x0F0F : 0xF0F0;
  m_work[m_frontEnd].GlobalRegister[2] &= mask;
  m_work[m_frontEnd].GlobalRegister[3] &= mask;
}

// Switching on overwrites registers 2 and 3, edits included; switching off leaves them as they
// are.
void CTourmalineSettingModel::OnRotationClicked(int checked) {
  tagWORKING& w = m_work[m_frontEnd];
  w.TxRotation = checked ? 1 : 0;
  if (!w.TxRotation) return;
  w.GlobalRegister[2] = 0x1122;
  w.GlobalRegister[3] = 0x4488;
  MaskGlobals();
}

void CTourmalineSettingModel::OnChannelEnableClicked(int channel, int checked, bool user) {
  if (channel < 0 || channel >= kChannels) return;
  tagWORKING& w = m_work[m_frontEnd];
  w.ChannelEnable[channel] = checked ? 1 : 0;
  const tagENABLE_BITS& bits = kEnableBits[channel];
  uint16_t& global = w.GlobalRegister[bits.global];
  // The on bits span both front-ends' halves, so the mask must follow. For channel 0 on front-end
  // 1 with 0x4080 stored, checking gives 0x4000 | 0x0088 = 0x4088, which MaskGlobals cuts back to
  // 0x4080.
  global = static_cast<uint16_t>((global & bits.kept) | (checked ? bits.on : 0));
  MaskGlobals();
  if (user) ClearRed();
  uint16_t words[5];
  TourmalineTable_GetEnableRegisterInfo(w.ChannelEnable[channel], words);
  WriteCells(channel, gEnableRegisterIndex, words, 5);
}

void CTourmalineSettingModel::OnGlobalEdited(int index, const QString& text) {
  if (index < 0 || index >= kGlobals) return;
  std::wstring wide = text.toStdWString();
  // The cast keeps the low 16 bits: "12345" is stored as 0x2345.
  m_work[m_frontEnd].GlobalRegister[index] =
      static_cast<uint16_t>(HexStringToUint32W(wide.c_str(), static_cast<int>(wide.size())));
}

bool CTourmalineSettingModel::OnCellEdited(int row, int channel, const QString& text) {
  if (row < 0 || row >= kRegisters || channel < 0 || channel >= kChannels) return false;
  std::wstring wide = text.toStdWString();
  if (!IsHexStringW(wide.c_str(), static_cast<int>(wide.size()))) return false;
  tagWORKING& w = m_work[m_frontEnd];
  w.ChannelRegister[channel][row] =
      static_cast<uint16_t>(HexStringToUint32W(wide.c_str(), static_cast<int>(wide.size())));
  // Runs after the store because the enables are derived from the register contents. The global
  // enable bits and the red marks are not touched by a cell edit.
  for (int k = 0; k < kChannels; ++k) w.ChannelEnable[k] = TourmalineTable_IsChannelEnable(w.ChannelRegister[k]);
  return true;
}

void CTourmalineSettingModel::Reset() {
  const int count = FrontEndCount();
  for (int fe = 0; fe < count; ++fe) {
    tagWORKING& w = m_work[fe];
    w.TxRotation = 1;
    std::fill_n(w.ChannelEnable, kChannels, 1);
    std::fill_n(w.TxGain, kChannels, kResetGain);
    std::fill_n(w.Phase, kChannels, 0.0);
    // Reads the enables, gains and phases set just above, so those must come first. The count
    // matters too: it decides whether registers 2 and 3 hold the full words or this front-end's
    // half.
    TourmalineTable_GetRegisterInfo(count, fe, 1, w.ChannelEnable, w.TxGain, w.Phase, w.ChannelRegister,
                                    w.GlobalRegister);
  }
  ClearRed();
}

void CTourmalineSettingModel::Save() {
  for (int fe = 0; fe < FrontEndCount(); ++fe) {
    tagTOURMALINE_CHIP_INFO& to = m_record->TOURMALINE_CONFIG_INFO.TourmalineInfo[fe];
    const tagWORKING& from = m_work[fe];
    to.TxRotation = from.TxRotation;
    // Replaces the record's flags, which the constructor did not read, with those the model
    // derived or the user set.
    std::copy_n(from.ChannelEnable, kChannels, to.ChannelEnable);
    std::copy_n(from.TxGain, kChannels, to.TxGain);
    std::copy_n(from.Phase, kChannels, to.Phase);
    std::copy_n(from.GlobalRegister, kGlobals, to.GlobalRegister);
    std::copy_n(&from.ChannelRegister[0][0], kChannels * kRegisters, &to.ChannelRegister[0][0]);
  }
}
