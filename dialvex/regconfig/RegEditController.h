// The register half of the Register Edit dialog without widgets: a private
// copy of the caller's parameter record, the register list being shown
// (the current list: one chip's segment, or the FPGA list), the rows the
// list view shows for it, the 32 bit buttons, the search, new and removed
// rows and the imports. The dialog forwards its controls' events here and
// redraws what the answers say changed.
//
// Rows: row i shows i + 1, the address and the value of item i of the
// current list (RegEditText.h for the texts). The address comes from the
// list and cannot be edited; a new row is all ones for the register width.
//
// Chips: the combo offers chips 0 to min(ChipCount, 4) - 1; a chip index
// outside 0..3 (no selection, a record with a larger count) is taken as
// the nearest slot, so no list outside the record is ever touched.
//
// Threads: GUI thread only (one owner).
#pragma once

#include "procyra/parameter/RadarParameter.h"

#include <QString>

#include <cstdint>
#include <string>

class CRegEditController {
public:
  // The type combo's items: the five segments of a chip, then the FPGA list.
  static constexpr int kSegmentCount = 6;
  static constexpr int kSegmentFPGA = 5;
  static const char* SegmentName(int segment);
  // The name as the type combo shows it, in the user's language.
  static QString SegmentTitle(int segment);

  // Copies record (register lists included).
  explicit CRegEditController(const tagRADARPARAMETER* record);
  CRegEditController(const CRegEditController&) = delete;
  CRegEditController& operator=(const CRegEditController&) = delete;

  // The private copy: the dialog changes SourceType and ConfigInterface in
  // it; the owner takes back only its register lists.
  tagRADARPARAMETER* Record() { return &m_record; }
  const tagRADARPARAMETER* Record() const { return &m_record; }
  // The chip combo's count: min(ChipCount, 4), 0 for a record without chips.
  int ChipCount() const;
  int BitType() const { return m_record.CHIPCONFIGINFO.RegisterBitType; }
  // The chip address of chip k in two hexadecimal digits ("%02X").
  std::string ChipAddressText(int chip) const;

  // The current list: chip (-1: none chosen) and segment (-1: none, taken
  // as "Chip_Config"). FPGA ignores the chip.
  void Select(int chip, int segment);
  // The first non-empty list of chip in segment order, then the FPGA list;
  // "Chip_Config" when all are empty. Selects it.
  void SelectAutomatically(int chip);
  int Chip() const { return m_chip; }
  int Segment() const { return m_segment; }
  CPtrListCtrl* CurrentList();
  const CPtrListCtrl* CurrentList() const;

  int RowCount() const;
  // Column 0 the row number, 1 the address, 2 the value; "" elsewhere.
  std::string RowText(int row, int col) const;
  uint32_t RowAddress(int row) const;
  uint32_t RowValue(int row) const;

  // The bit buttons: bit i is button 51540 + i, "1" when set. Buttons 16 to
  // 31 are enabled only for 32-bit registers, but count always.
  uint32_t Bits() const { return m_bits; }
  int UpperBitsEnabled() const { return BitType() == 2 ? 1 : 0; }
  // A click on a row: the bits show its value.
  void ClickRow(int row);
  // Bit i flipped on the selected row (-1: none, nothing happens): the row
  // takes the bits as its value. Returns the row changed, -1 for none.
  int ToggleBit(int selectedRow, int bit);
  // The in-place editor's text for the value of row: parsed as
  // hexadecimal, stored, shown in the bits. Returns the cell's new text
  // (empty when row is no row).
  std::string EditValue(int row, const std::string& text);
  // The first row whose address text contains text (case kept; "" finds
  // row 0); the bits show its value. -1 when none.
  int Search(const std::string& text);

  // Row edits; each returns the row where the change starts (the rows
  // after it are renumbered), -1 when nothing changed.
  int AppendAllOnes();                // a double click on empty list space
  int InsertAllOnesAfter(int row);    // the plus button of row
  int RemoveRow(int row);             // the minus button of row

  // Imports (the text is prepared first). A file replaces every list: by
  // its register sections, or else by its address=value lines as chip 0's
  // "Chip_Config"; chip 0 is shown. Sections of chips the record does not
  // have are left out, *leftOut (may be null) says how many. An empty file
  // changes nothing (returns 0).
  int ImportFile(const std::string& text, int* leftOut = nullptr);
  // The clipboard's text: register sections replace the lists as a file's
  // do (returns -1: show everything again); plain lines are appended to
  // the current list (returns how many).
  int ImportClipboard(const std::string& text, int* leftOut = nullptr);
  // What an import that replaced every list left: the lists of the chips
  // the record has and the FPGA list, filled ones as "0:Chip_Config(4)"
  // (chip, segment as the type combo shows it in the user's language,
  // registers), empty ones as "0:Mod_Cali", "FPGA"; each joined by ", ",
  // "-" when there are none. UTF-8.
  std::string FilledListsText() const;
  std::string EmptyListsText() const;

private:
  const CPtrListCtrl* ListOf(int chip, int segment) const;
  int Slot(int chip) const;
  // Every list emptied, then the sections of the chips the record has and
  // the FPGA list taken from parsed. Returns how many sections were left
  // out.
  int TakeSections(tagRADAR_REGISTER_INFO* parsed);
  void SetRow(int row, uint32_t address, uint32_t value);
  uint64_t AllOnes() const;
  std::string ListsText(bool filled) const;

  tagRADARPARAMETER m_record;
  int m_chip = -1;
  int m_segment = -1;
  uint32_t m_bits = 0;
};
