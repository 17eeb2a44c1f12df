/*
 * Holds the editable copy of a record's register lists and carries out the dialog's actions on it.
 * Select and SelectAutomatically store a chip and segment; ListOf turns them into a list on each
 * access, and the row methods read and write its items, each an address and a value packed into 64
 * bits. m_bits is a separate word behind the bit buttons, which clicks, edits, searches and
 * toggles change but selecting and importing do not. Both imports try the prepared text as
 * register sections first and fall back to plain address=value lines.
 */
#include "dialvex/regconfig/RegEditController.h"

#include "dialvex/regconfig/RegEditText.h"
#include "dialvex/regconfig/RegShownTexts.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Indexed by segment number, so the order must match the segment constants, with "FPGA" last at
// kSegmentFPGA.
const char* const kSegmentNames[CRegEditController::kSegmentCount] = {"Mod_Cali",   "Chip_Stop", "Chip_Config",
                                                                      "Chip_Start", "Aon_Ram",   "FPGA"};

}  // namespace

QString CRegEditController::SegmentTitle(int segment) {
  // The string ids must run on from IDS_REGTEXT_SEGMENT_FIRST in segment order, or the titles
  // shift against the lists.
  return segment >= 0 && segment < kSegmentCount ? UiLoadString(IDS_REGTEXT_SEGMENT_FIRST + segment) : QString();
}

const char* CRegEditController::SegmentName(int segment) {
  return segment >= 0 && segment < kSegmentCount ? kSegmentNames[segment] : "";
}

CRegEditController::CRegEditController(const tagRADARPARAMETER* record) {
  if (record) VRX_Interface_RadarParameter_Copy(&m_record, record);
}

int CRegEditController::ChipCount() const {
  return std::clamp(m_record.CHIPCONFIGINFO.ChipCount, 0, RADAR_REGISTER_CHIP_MAX);
}

// Clamps to the storage slots, not to ChipCount(): in a record of two chips, chip 3 still reaches
// slot 3.
int CRegEditController::Slot(int chip) const { return std::clamp(chip, 0, RADAR_REGISTER_CHIP_MAX - 1); }

std::string CRegEditController::ChipAddressText(int chip) const {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", m_record.CHIPCONFIGINFO.ChipAddr[Slot(chip)]);
  return text;
}

const CPtrListCtrl* CRegEditController::ListOf(int chip, int segment) const {
  // Tested before the range check, because 5 lies just past the chip segments and would otherwise
  // fall back to Chip_Config.
  if (segment == kSegmentFPGA) return m_record.RegisterInfo.GetFPGAList();
  if (segment < 0 || segment >= kSegmentFPGA) segment = RADAR_REGISTER_SEGMENT_CHIPCONFIG;
  return m_record.RegisterInfo.GetList(segment, Slot(chip));
}

void CRegEditController::Select(int chip, int segment) {
  // The chip is stored unclamped, so Chip() may return 5 or -1 while ListOf reads the nearest
  // slot.
  m_chip = chip;
  m_segment = segment >= 0 && segment < kSegmentCount ? segment : -1;
}

void CRegEditController::SelectAutomatically(int chip) {
  int segment = RADAR_REGISTER_SEGMENT_CHIPCONFIG;
  for (int s = 0; s < kSegmentCount; ++s) {
    if (!ListOf(chip, s)->IsEmpty()) {
      segment = s;
      break;
    }
  }
  Select(chip, segment);
}

const CPtrListCtrl* CRegEditController::CurrentList() const { return ListOf(m_chip, m_segment); }

// ListOf returns lists inside m_record, which is not const here, so the const may be cast away.
CPtrListCtrl* CRegEditController::CurrentList() { return const_cast<CPtrListCtrl*>(ListOf(m_chip, m_segment)); }

int CRegEditController::RowCount() const { return CurrentList()->GetCount(); }

// RowAddress, RowValue and SetRow do not check the row; the methods here that use them check it
// first.
uint32_t CRegEditController::RowAddress(int row) const { return RadarRegister_ItemAddress(CurrentList()->GetU64(row)); }

uint32_t CRegEditController::RowValue(int row) const { return RadarRegister_ItemValue(CurrentList()->GetU64(row)); }

std::string CRegEditController::RowText(int row, int col) const {
  if (row < 0 || row >= RowCount()) return std::string();
  switch (col) {
    case 0: return std::to_string(row + 1);
    case 1: return RegEditAddressText(BitType(), RowAddress(row));
    case 2: return RegEditValueText(BitType(), RowValue(row));
    default: return std::string();
  }
}

void CRegEditController::SetRow(int row, uint32_t address, uint32_t value) {
  CurrentList()->Set(row, PtrFromU64(RadarRegister_MakeItem(address, value)));
}

void CRegEditController::ClickRow(int row) {
  if (row >= 0 && row < RowCount()) m_bits = RowValue(row);
}

int CRegEditController::ToggleBit(int selectedRow, int bit) {
  if (selectedRow < 0 || selectedRow >= RowCount() || bit < 0 || bit > 31) return -1;
  // Flips the bit in m_bits, not in the stored value, and then writes the whole word to the row.
  // m_bits must therefore already hold this row's value, as it does after ClickRow, EditValue or
  // Search.
  m_bits ^= 1u << bit;
  SetRow(selectedRow, RowAddress(selectedRow), m_bits);
  return selectedRow;
}

std::string CRegEditController::EditValue(int row, const std::string& text) {
  if (row < 0 || row >= RowCount()) return std::string();
  uint32_t value = RegEditParseHex(text);
  SetRow(row, RowAddress(row), value);
  // Keeps the bits in step with the row, so that a following ToggleBit starts from the new value.
  m_bits = value;
  return RegEditValueText(BitType(), value);
}

int CRegEditController::Search(const std::string& text) {
  for (int row = 0; row < RowCount(); ++row) {
    // Compares with the formatted address, so the register width matters: 0x0A is "0A" for type 0
    // but "0000000A" for type 2.
    if (RowText(row, 1).find(text) != std::string::npos) {
      m_bits = RowValue(row);
      return row;
    }
  }
  return -1;
}

uint64_t CRegEditController::AllOnes() const {
  switch (BitType()) {
    case 0: return RadarRegister_MakeItem(0xFF, 0xFFFF);
    case 1: return RadarRegister_MakeItem(0xFFFF, 0xFFFF);
    default: return RadarRegister_MakeItem(0xFFFFFFFF, 0xFFFFFFFF);
  }
}

int CRegEditController::AppendAllOnes() { return CurrentList()->AddU64(AllOnes(), -1); }

int CRegEditController::InsertAllOnesAfter(int row) {
  if (row < 0 || row >= RowCount()) return -1;
  return CurrentList()->AddU64(AllOnes(), row + 1);
}

int CRegEditController::RemoveRow(int row) {
  if (row < 0 || row >= RowCount()) return -1;
  CurrentList()->DeleteAt(row, 1);
  return row;
}

int CRegEditController::TakeSections(tagRADAR_REGISTER_INFO* parsed) {
  // Lists of earlier imports or of chips the record lacks would go back
  // to the record unseen: none stays.
  int leftOut = 0;
  for (int chip = ChipCount(); chip < RADAR_REGISTER_CHIP_MAX; ++chip)
    for (int s = 0; s < RADAR_REGISTER_SEGMENT_COUNT; ++s) {
      CPtrListCtrl* list = parsed->GetList(s, chip);
      // Counted before DeleteAll, after which every section would look empty.
      if (!list->IsEmpty()) ++leftOut;
      list->DeleteAll();
    }
  RadarParameter_CopyRegisterInfo(&m_record.RegisterInfo, parsed);
  return leftOut;
}

int CRegEditController::ImportFile(const std::string& text, int* leftOut) {
  if (leftOut) *leftOut = 0;
  // Must come before the parse: text without sections takes the else branch below, which empties
  // every list.
  if (text.empty()) return 0;
  const std::string prepared = RegEditPrepareText(text);
  const int length = static_cast<int>(prepared.size());
  auto parsed = std::make_unique<tagRADAR_REGISTER_INFO>();
  if (RadarParameter_Parse_RegisterInfo(prepared.c_str(), length, parsed.get())) {
    const int dropped = TakeSections(parsed.get());
    if (leftOut) *leftOut = dropped;
    // Only after TakeSections, since the choice looks at the lists now in m_record.
    SelectAutomatically(0);
  } else {
    // Comes before the plain lines are read, because those go straight into m_record and this copy
    // would wipe them out.
    TakeSections(parsed.get());  // all empty
    RadarParameter_ParseRegisterItem(prepared.c_str(), length,
                                     m_record.RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0));
    Select(0, RADAR_REGISTER_SEGMENT_CHIPCONFIG);
  }
  return 1;
}

int CRegEditController::ImportClipboard(const std::string& text, int* leftOut) {
  if (leftOut) *leftOut = 0;
  const std::string prepared = RegEditPrepareText(text);
  const int length = static_cast<int>(prepared.size());
  auto sections = std::make_unique<tagRADAR_REGISTER_INFO>();
  if (RadarParameter_Parse_RegisterInfo(prepared.c_str(), length, sections.get())) {
    const int dropped = TakeSections(sections.get());
    if (leftOut) *leftOut = dropped;
    SelectAutomatically(0);
    return -1;
  }
  // A list of its own lets the return value count just the new items: two lines added to a list of
  // one row return 2, not 3.
  CPtrListCtrl lines;
  RadarParameter_ParseRegisterItem(prepared.c_str(), length, &lines);
  for (int i = 0; i < lines.GetCount(); ++i) CurrentList()->AddU64(lines.GetU64(i), -1);
  return lines.GetCount();
}

std::string CRegEditController::ListsText(bool filled) const {
  std::string text;
  auto add = [&](int chip, int segment) {
    const int count = ListOf(chip, segment)->GetCount();
    if ((count > 0) != filled) return;
    if (!text.empty()) text += ", ";
    if (segment != kSegmentFPGA) text += std::to_string(chip) + ":";
    text += SegmentTitle(segment).toStdString();
    if (filled) text += "(" + std::to_string(count) + ")";
  };
  for (int chip = 0; chip < ChipCount(); ++chip)
    for (int segment = 0; segment < kSegmentFPGA; ++segment) add(chip, segment);
  // The FPGA list belongs to no chip, so it is added once after the chip loop and gets no "0:" in
  // front.
  add(0, kSegmentFPGA);
  return text.empty() ? "-" : text;
}

std::string CRegEditController::FilledListsText() const { return ListsText(true); }

std::string CRegEditController::EmptyListsText() const { return ListsText(false); }
