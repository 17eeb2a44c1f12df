/*
 * Checks the register editor's text helpers, the controller's selection, rows and bits, and its
 * two imports. Record and Add build a parameter record, a controller copies it, and the results
 * are read back through Rows, the texts of the current list, or Counts, the length of every list.
 * The import fixture puts one item into every list beforehand, so a list that an import fails to
 * empty shows up in the counts. Steps within a test build on the state left by the ones before, so
 * their order matters.
 */
#include "dialvex/regconfig/RegEditController.h"
#include "dialvex/regconfig/RegEditText.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- texts

TEST(RegEditText, PreparationTurnsInitialisersIntoLines) {
  // Braces and blanks go, and a comma between two numbers becomes "=". A comma directly after a
  // closing brace goes with it, but in "} ," the blank parts the two, so the comma counts as a
  // separator and leaves "=".
  struct Case {
    const char* text;
    const char* prepared;
  } cases[] = {
      {"{0x6000F100, 0x00000101},", "0x6000F100=0x00000101"},
      {"\t{ 0x10,0x20 },\r\n{0x11, 0x21}\r\n", "0x10=0x20\r\n0x11=0x21\r\n"},
      {"0A = 1234", "0A=1234"},
      {"[CHIPCONFIGREGISTER0]\r\n0x01 = 0x02\r\n", "[CHIPCONFIGREGISTER0]\r\n0x01=0x02\r\n"},
      {"}}},{", ""},
      {"} ,", "="},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RegEditPrepareText(c.text), c.prepared) << c.text;

  // Runs the prepared text through the parser as well, to show that the two fit together: one
  // initialiser gives one item with both numbers read as hexadecimal.
  CPtrListCtrl list;
  const std::string prepared = RegEditPrepareText("{0x6000F100, 0x00000101},");
  RadarParameter_ParseRegisterItem(prepared.c_str(), static_cast<int>(prepared.size()), &list);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetU64(0), RadarRegister_MakeItem(0x6000F100, 0x101));
}

TEST(RegEditText, CellsAndReadLinesFollowTheRegisterWidth) {
  // Address and value are padded to 2 and 4 digits for type 0, 4 and 4 for type 1, and 8 and 8 for
  // type 2.
  struct Case {
    int bitType;
    const char* address;
    const char* value;
    const char* line;
  } cases[] = {
      {0, "0A", "1234", "0x0A=0x1234\r\n"},
      {1, "000A", "1234", "0x000A=0x1234\r\n"},
      {2, "0000000A", "00001234", "0x0000000A=0x00001234\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RegEditAddressText(c.bitType, 0x0A), c.address) << c.bitType;
    EXPECT_EQ(RegEditValueText(c.bitType, 0x1234), c.value) << c.bitType;
    EXPECT_EQ(RegEditReadLine(c.bitType, 0x0A, 0x1234), c.line) << c.bitType;
  }
  // Wider numbers are never cut.
  EXPECT_EQ(RegEditValueText(0, 0x12345), "12345");
  EXPECT_EQ(RegEditAddressText(0, 0x1FF), "1FF");
}

// ---------------------------------------------------------------- controller

// A record of two chips with registers in some lists.
std::unique_ptr<tagRADARPARAMETER> Record(int bitType, int chipCount = 2) {
  // The lists are empty until Add fills them.
  auto record = std::make_unique<tagRADARPARAMETER>();
  VRX_Interface_RadarParameter_Init(record.get());
  record->CHIPCONFIGINFO.RegisterBitType = bitType;
  record->CHIPCONFIGINFO.ChipCount = chipCount;
  return record;
}

// The chip is ignored for the FPGA list, which a record has once. Position -1 appends, so the
// order of the calls is the order of the rows. Items must be added before the controller is built,
// because it works on its own copy.
void Add(tagRADARPARAMETER* record, int segment, int chip, uint32_t address, uint32_t value) {
  CPtrListCtrl* list = segment == CRegEditController::kSegmentFPGA ? record->RegisterInfo.GetFPGAList()
                                                                   : record->RegisterInfo.GetList(segment, chip);
  list->AddU64(RadarRegister_MakeItem(address, value), -1);
}

// Every row as "number address value".
std::vector<std::string> Rows(const CRegEditController& c) {
  std::vector<std::string> rows;
  for (int row = 0; row < c.RowCount(); ++row)
    rows.push_back(c.RowText(row, 0) + " " + c.RowText(row, 1) + " " + c.RowText(row, 2));
  return rows;
}

using Strings = std::vector<std::string>;

TEST(RegEditController, WorksOnACopyAndChoosesTheFirstFilledSegment) {
  auto record = Record(0);
  Add(record.get(), RADAR_REGISTER_SEGMENT_CHIPSTART, 0, 0x0A, 0x1234);
  Add(record.get(), RADAR_REGISTER_SEGMENT_AONRAM, 0, 0x0B, 0x1);
  // Mod_Cali comes first in segment order but is filled for chip 1 only, so it must not be chosen
  // for chip 0, whose first filled segment is Chip_Start.
  Add(record.get(), RADAR_REGISTER_SEGMENT_MODCALIBRATION, 1, 0x0C, 0x2);
  CRegEditController c(record.get());
  c.SelectAutomatically(0);
  EXPECT_STREQ(CRegEditController::SegmentName(c.Segment()), "Chip_Start");
  EXPECT_EQ(Rows(c), Strings{"1 0A 1234"});
  c.SelectAutomatically(1);
  EXPECT_STREQ(CRegEditController::SegmentName(c.Segment()), "Mod_Cali");

  c.Select(0, RADAR_REGISTER_SEGMENT_CHIPSTART);
  // Changes 0x1234 to 0xBEEF in the controller's copy; the caller's list, read next, must still
  // hold 0x1234.
  c.EditValue(0, "beef");
  EXPECT_EQ(record->RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPSTART, 0)->GetU64(0),
            RadarRegister_MakeItem(0x0A, 0x1234))
      << "the caller's record stays as it was";

  // Nothing anywhere: "Chip_Config"; only the FPGA list: "FPGA".
  auto empty = Record(0);
  CRegEditController none(empty.get());
  none.SelectAutomatically(0);
  EXPECT_STREQ(CRegEditController::SegmentName(none.Segment()), "Chip_Config");
  Add(empty.get(), CRegEditController::kSegmentFPGA, 0, 0x3A, 0x1);
  // Needs a new controller, since the one above copied the record before the FPGA item was added.
  // Asking for chip 1 shows that the FPGA list is found from a chip other than 0.
  CRegEditController fpga(empty.get());
  fpga.SelectAutomatically(1);
  EXPECT_STREQ(CRegEditController::SegmentName(fpga.Segment()), "FPGA");
  EXPECT_EQ(Rows(fpga), Strings{"1 3A 0001"});
  // No segment chosen is "Chip_Config" of the chip.
  Add(empty.get(), RADAR_REGISTER_SEGMENT_CHIPCONFIG, 1, 0x77, 0x88);
  CRegEditController chosen(empty.get());
  // The row 77 0088 exists for chip 1 only, so it proves that the chip is kept when the segment is
  // -1.
  chosen.Select(1, -1);
  EXPECT_EQ(Rows(chosen), Strings{"1 77 0088"});
}

TEST(RegEditController, EditingAValueShowsItInTheCellAndTheBits) {
  auto record = Record(0);
  Add(record.get(), RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0, 0x0A, 0x1234);
  // 0x12345 needs 17 bits, one more than the 16-bit width of type 0, and must still be kept and
  // shown whole.
  Add(record.get(), RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0, 0x0B, 0x12345);
  CRegEditController c(record.get());
  c.SelectAutomatically(0);
  EXPECT_EQ(Rows(c), (Strings{"1 0A 1234", "2 0B 12345"}));

  // The returned text is formatted anew from the parsed number, which is why lower case comes back
  // as upper case.
  EXPECT_EQ(c.EditValue(0, "beef"), "BEEF");
  EXPECT_EQ(c.CurrentList()->GetU64(0), RadarRegister_MakeItem(0x0A, 0xBEEF));
  EXPECT_EQ(c.Bits(), 0xBEEFu);
  EXPECT_EQ(c.EditValue(5, "1"), "") << "no such row";

  // Bits 16 to 31 are disabled for 16-bit registers but still count.
  EXPECT_EQ(c.UpperBitsEnabled(), 0);
  // The click has to come before the toggle, which starts from the bits and not from the row.
  // Without it, row 1 would take 0xBEEF with bit 0 flipped, 0xBEEE.
  c.ClickRow(1);
  EXPECT_EQ(c.Bits(), 0x12345u);
  EXPECT_EQ(c.ToggleBit(1, 0), 1);
  EXPECT_EQ(c.RowText(1, 2), "12344");
  // Bit 31 adds 0x80000000 to 0x12344, even though the upper buttons are disabled at this width.
  EXPECT_EQ(c.ToggleBit(1, 31), 1);
  EXPECT_EQ(c.RowText(1, 2), "80012344");
  EXPECT_EQ(c.CurrentList()->GetU64(1), RadarRegister_MakeItem(0x0B, 0x80012344));
  // The row must be refused before the bit is flipped; the unchanged bits on the next line prove
  // it.
  EXPECT_EQ(c.ToggleBit(-1, 0), -1) << "no row selected";
  EXPECT_EQ(c.Bits(), 0x80012344u);

  auto wide = Record(2);
  CRegEditController c32(wide.get());
  EXPECT_EQ(c32.UpperBitsEnabled(), 1);
}

TEST(RegEditController, NewRowsAreAllOnesAndRowsRenumber) {
  struct Case {
    int bitType;
    const char* newRow;
  } cases[] = {{0, "FF FFFF"}, {1, "FFFF FFFF"}, {2, "FFFFFFFF FFFFFFFF"}};
  for (const Case& k : cases) {
    auto record = Record(k.bitType);
    Add(record.get(), RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0, 0x0A, 0x1234);
    Add(record.get(), RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0, 0x0B, 0x5678);
    CRegEditController c(record.get());
    c.SelectAutomatically(0);
    // The two original rows are taken as the controller formats them, so the same comparisons hold
    // at every width.
    const std::string a = c.RowText(0, 1) + " " + c.RowText(0, 2);
    const std::string b = c.RowText(1, 1) + " " + c.RowText(1, 2);
    const std::string n = k.newRow;

    EXPECT_EQ(c.AppendAllOnes(), 2);  // a double click on empty space
    EXPECT_EQ(Rows(c), (Strings{"1 " + a, "2 " + b, "3 " + n})) << k.bitType;
    // Takes the appended row away again, so that the insertion below starts from two rows.
    EXPECT_EQ(c.RemoveRow(2), 2);
    // The new row lands between the two old ones, and the second of them moves from number 2 to 3.
    EXPECT_EQ(c.InsertAllOnesAfter(0), 1);  // plus on row 0 of two
    EXPECT_EQ(Rows(c), (Strings{"1 " + a, "2 " + n, "3 " + b})) << k.bitType;
    // Row numbers come from the position and are not stored, so the remaining rows count from 1
    // again.
    EXPECT_EQ(c.RemoveRow(0), 0);  // minus
    EXPECT_EQ(Rows(c), (Strings{"1 " + n, "2 " + b})) << k.bitType;
    EXPECT_EQ(c.CurrentList()->GetCount(), 2);
    // A button message for a row that went meanwhile does nothing.
    EXPECT_EQ(c.RemoveRow(2), -1);
    EXPECT_EQ(c.InsertAllOnesAfter(2), -1);
    EXPECT_EQ(c.CurrentList()->GetCount(), 2);
  }
}

TEST(RegEditController, SearchFindsTheFirstAddressHoldingTheTextInItsCase) {
  auto record = Record(0);
  Add(record.get(), RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0, 0x0A, 0x1111);
  Add(record.get(), RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0, 0xA0, 0x2222);
  Add(record.get(), RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0, 0xAA, 0x3333);
  CRegEditController c(record.get());
  c.SelectAutomatically(0);
  // The addresses read 0A, A0 and AA. "A" occurs in all three and the first wins, "A0" occurs only
  // in the second, and "0a" fails on its case alone.
  struct Case {
    const char* text;
    int row;
    uint32_t bits;
  } cases[] = {{"0a", -1, 0}, {"A", 0, 0x1111}, {"A0", 1, 0x2222}, {"AA", 2, 0x3333}, {"", 0, 0x1111}};
  for (const Case& k : cases) {
    EXPECT_EQ(c.Search(k.text), k.row) << k.text;
    // The bits are compared only after a hit, because a miss leaves them as they were.
    if (k.row >= 0) {
      EXPECT_EQ(c.Bits(), k.bits) << k.text;
    }
  }
  auto empty = Record(0);
  CRegEditController none(empty.get());
  // Even the empty text needs a row to match, so an empty list gives -1.
  EXPECT_EQ(none.Search(""), -1);
}

TEST(RegEditController, ChipIndexesStayWithinTheFourSlots) {
  auto record = Record(0, 6);  // a caller's record with too many chips
  // Each slot gets an address of its own, 0x10 to 0x13, so the row text tells which slot was read.
  for (int chip = 0; chip < RADAR_REGISTER_CHIP_MAX; ++chip)
    Add(record.get(), RADAR_REGISTER_SEGMENT_CHIPCONFIG, chip, 0x10 + chip, 0);
  CRegEditController c(record.get());
  EXPECT_EQ(c.ChipCount(), 4);
  // Chip 5 is taken as slot 3, whose address is 0x13.
  c.Select(5, RADAR_REGISTER_SEGMENT_CHIPCONFIG);
  EXPECT_EQ(Rows(c), Strings{"1 13 0000"}) << "the last slot";
  c.Select(-1, RADAR_REGISTER_SEGMENT_CHIPCONFIG);
  EXPECT_EQ(Rows(c), Strings{"1 10 0000"}) << "no chip chosen: the first";
  // Set after the first controller made its copy, hence the second one. Chip 7 below is taken as
  // slot 3 too and gives the same 4C.
  record->CHIPCONFIGINFO.ChipAddr[3] = 0x4C;
  CRegEditController addressed(record.get());
  EXPECT_EQ(addressed.ChipAddressText(3), "4C");
  EXPECT_EQ(addressed.ChipAddressText(7), "4C");
  EXPECT_EQ(c.ImportFile("0A=1234"), 1);  // empties every list, then fills chip 0
  EXPECT_EQ(c.Record()->RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 3)->GetCount(), 0);

  auto noChips = Record(0, 0);
  CRegEditController zero(noChips.get());
  EXPECT_EQ(zero.ChipCount(), 0);
}

// ---------------------------------------------------------------- imports

class RegEditImport : public ::testing::Test {
protected:
  // The address tells the segment and the value tells the chip, so "43 0001" is Chip_Start of chip
  // 1. One test also calls this by hand to start again from full lists.
  void SetUp() override {
    record = Record(0, 2);
    // Fills all four slots although the record has two chips, so that the tests notice whether
    // imports also empty the slots beyond the count.
    for (int chip = 0; chip < RADAR_REGISTER_CHIP_MAX; ++chip)
      for (int s = 0; s < RADAR_REGISTER_SEGMENT_COUNT; ++s) Add(record.get(), s, chip, 0x40 + s, chip);
    Add(record.get(), CRegEditController::kSegmentFPGA, 0, 0x3A, 0x1);
    controller = std::make_unique<CRegEditController>(record.get());
    // Neither chip 0 nor Chip_Config, so a selection moved by an import can be told from one left
    // alone.
    controller->Select(1, RADAR_REGISTER_SEGMENT_CHIPSTART);
  }
  // Reads the controller's copy, since the fixture's own record does not change with an import.
  int Count(int segment, int chip) {
    tagRADAR_REGISTER_INFO& info = controller->Record()->RegisterInfo;
    return segment == CRegEditController::kSegmentFPGA ? info.GetFPGAList()->GetCount()
                                                       : info.GetList(segment, chip)->GetCount();
  }
  // Items of every list: chips 0..3 by segment, then the FPGA list.
  std::vector<int> Counts() {
    // The list of a chip and segment is at 5 * chip + segment, and the FPGA list comes last at
    // index 20; the expected vectors below rely on this order.
    std::vector<int> counts;
    for (int chip = 0; chip < RADAR_REGISTER_CHIP_MAX; ++chip)
      for (int s = 0; s < RADAR_REGISTER_SEGMENT_COUNT; ++s) counts.push_back(Count(s, chip));
    counts.push_back(Count(CRegEditController::kSegmentFPGA, 0));
    return counts;
  }
  std::unique_ptr<tagRADARPARAMETER> record;
  std::unique_ptr<CRegEditController> controller;
};

TEST_F(RegEditImport, AFileOfPlainLinesReplacesEveryListByChipZerosConfig) {
  // The text has no section heading, so it is read as plain lines. Both registers land at index 2
  // of the counts, which is chip 0's Chip_Config.
  EXPECT_EQ(controller->ImportFile("0A=1234\r\n0B=5678"), 1);
  // Every list emptied, also those of chips 2 and 3 beyond the record's
  // count (a save would hand them back unseen); chip 0's Chip_Config filled.
  EXPECT_EQ(Counts(), (std::vector<int>{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(controller->Chip(), 0);
  EXPECT_STREQ(CRegEditController::SegmentName(controller->Segment()), "Chip_Config");
  EXPECT_EQ(Rows(*controller), (Strings{"1 0A 1234", "2 0B 5678"}));
}

// What the import's notice names: the lists of the record's two chips and
// the FPGA list, filled or left empty.
TEST_F(RegEditImport, TheListsAnImportFilledAndLeftEmptyAreNamed) {
  // Chips 2 and 3 hold items here too but are not named, because the record's ChipCount is 2.
  EXPECT_EQ(controller->FilledListsText(),
            "0:Mod_Cali(1), 0:Chip_Stop(1), 0:Chip_Config(1), 0:Chip_Start(1), 0:Aon_Ram(1), 1:Mod_Cali(1), "
            "1:Chip_Stop(1), 1:Chip_Config(1), 1:Chip_Start(1), 1:Aon_Ram(1), FPGA(1)");
  EXPECT_EQ(controller->EmptyListsText(), "-");

  ASSERT_EQ(controller->ImportFile("40=1234\r\n41=1\r\n42=2\r\n43=3\r\n"), 1);
  EXPECT_EQ(controller->FilledListsText(), "0:Chip_Config(4)");
  EXPECT_EQ(controller->EmptyListsText(),
            "0:Mod_Cali, 0:Chip_Stop, 0:Chip_Start, 0:Aon_Ram, 1:Mod_Cali, 1:Chip_Stop, 1:Chip_Config, 1:Chip_Start, "
            "1:Aon_Ram, FPGA");

  // The digit that ends a chip heading is the chip. The four registers of the import before must
  // be gone as well, so 0:Chip_Config is no longer named.
  ASSERT_EQ(controller->ImportFile("[CHIPSTOPREGISTER1]\r\n10=1\r\n11=2\r\n\r\n[FPGACONFIGREGISTER]\r\n3A=1\r\n"), 1);
  EXPECT_EQ(controller->FilledListsText(), "1:Chip_Stop(2), FPGA(1)");

  // In Chinese the lists have the names the Type list shows.
  const QLocale previous;
  // Titles are looked up on each call, so the same controller answers in the new language without
  // another import.
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  EXPECT_EQ(controller->FilledListsText(), "1:芯片停止(2), FPGA(1)");
  EXPECT_EQ(controller->EmptyListsText(),
            "0:调制校准, 0:芯片停止, 0:芯片配置, 0:芯片启动, 0:常开RAM, 1:调制校准, 1:芯片配置, 1:芯片启动, 1:常开RAM");
  // The default locale belongs to the whole process, so it is set back or later tests would see
  // Chinese titles. The checks above are EXPECT and not ASSERT, so this line is reached even when
  // one fails.
  QLocale::setDefault(previous);
}

TEST_F(RegEditImport, AFileWithSectionsShowsChipZerosFirstFilledSegment) {
  // Mixes a section heading with an initialiser line; the preparation turns the latter into
  // 0x10=0x20 before the sections are parsed.
  EXPECT_EQ(controller->ImportFile("[CHIPSTOPREGISTER0]\r\n{0x10, 0x20},\r\n"), 1);
  EXPECT_EQ(Counts(), (std::vector<int>{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(controller->Chip(), 0);
  EXPECT_STREQ(CRegEditController::SegmentName(controller->Segment()), "Chip_Stop");
  EXPECT_EQ(Rows(*controller), Strings{"1 10 0020"});
}

TEST_F(RegEditImport, SectionsOfChipsTheRecordLacksAreLeftOutAndCounted) {
  // Two filled sections of a chip the record lacks, which is where the expected leftOut of 2 comes
  // from: sections are counted, not chips or registers.
  const std::string chip3 = "[CHIPCONFIGREGISTER3]\r\n0x30=0x3\r\n\r\n[AONRAMREGISTER3]\r\n0x31=0x3\r\n\r\n";
  const std::string chip1 = "[CHIPSTARTREGISTER1]\r\n0x11=0x1\r\n\r\n";
  const std::string fpga = "[FPGACONFIGREGISTER]\r\n0x3B=0x2\r\n\r\n";
  // Chip 1 is the record's (ChipCount 2); chip 3 is not.
  std::vector<int> taken(RADAR_REGISTER_LIST_COUNT, 0);
  // Index 5 * 1 + 3 = 8 is Chip_Start of chip 1.
  taken[5 * 1 + RADAR_REGISTER_SEGMENT_CHIPSTART] = 1;
  taken.back() = 1;
  // Runs both imports through the same checks. Their return values differ for sections, 1 for the
  // file and -1 for the clipboard, so these are not compared here.
  const struct {
    const char* name;
    std::function<int(const std::string&, int*)> import;
  } ways[] = {
      {"file", [&](const std::string& t, int* n) { return controller->ImportFile(t, n); }},
      {"clipboard", [&](const std::string& t, int* n) { return controller->ImportClipboard(t, n); }},
  };
  for (const auto& way : ways) {
    // Builds a new controller for each way. Otherwise the ChipCount of 1 set below would carry
    // over, and chip 1's section would be left out of the second round.
    SetUp();
    int leftOut = -1;
    way.import(chip3 + chip1 + fpga, &leftOut);
    EXPECT_EQ(leftOut, 2) << way.name;
    EXPECT_EQ(Counts(), taken) << way.name;
    // A second import with fewer chips leaves nothing of the first behind.
    controller->Record()->CHIPCONFIGINFO.ChipCount = 1;
    // Chip 1's slot now lies beyond the count, yet its list from the first import must be emptied
    // too. leftOut has to go from 2 back to 0, so each import must write it anew.
    way.import(fpga, &leftOut);
    EXPECT_EQ(leftOut, 0) << way.name;
    std::vector<int> onlyFpga(RADAR_REGISTER_LIST_COUNT, 0);
    onlyFpga.back() = 1;
    EXPECT_EQ(Counts(), onlyFpga) << way.name;
  }
}

TEST_F(RegEditImport, AnEmptyFileChangesNothing) {
  const std::vector<int> before = Counts();
  EXPECT_EQ(controller->ImportFile(""), 0);
  EXPECT_EQ(Counts(), before);
  // Chip 1 and Chip_Start are the selection from SetUp, so an empty file must not move it either.
  EXPECT_EQ(controller->Chip(), 1);
  EXPECT_EQ(controller->Segment(), RADAR_REGISTER_SEGMENT_CHIPSTART);
}

TEST_F(RegEditImport, ClipboardLinesAppendToTheListOnScreen) {
  // The result counts the two appended lines, not the three rows the list then has; the first row
  // is the one SetUp put there.
  EXPECT_EQ(controller->ImportClipboard("0A=1234\r\n0B=5678"), 2);
  EXPECT_EQ(Rows(*controller), (Strings{"1 43 0001", "2 0A 1234", "3 0B 5678"}));
  EXPECT_EQ(Count(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0), 1) << "nothing else changed";
  // Text without a heading or an address=value line is no error: nothing is appended and the count
  // is 0.
  EXPECT_EQ(controller->ImportClipboard("no registers here"), 0);
  EXPECT_EQ(controller->RowCount(), 3);
}

TEST_F(RegEditImport, ClipboardSectionsReplaceTheListsAsAFileDoes) {
  // The return of -1 sets replaced lists apart from appended lines, whose count can be 0.
  EXPECT_EQ(controller->ImportClipboard("[AONRAMREGISTER0]\r\n0x10=0x20\r\n\r\n[FPGACONFIGREGISTER]\r\n0x3B=0x2\r\n"),
            -1);
  // The sections' lists, every other list of the record empty.
  std::vector<int> expected(RADAR_REGISTER_LIST_COUNT, 0);
  expected[RADAR_REGISTER_SEGMENT_AONRAM] = 1;
  expected.back() = 1;
  EXPECT_EQ(Counts(), expected);
  // The selection moves from chip 1 to chip 0, where Aon_Ram is the only filled segment and is
  // reached before the FPGA list.
  EXPECT_EQ(controller->Chip(), 0);
  EXPECT_STREQ(CRegEditController::SegmentName(controller->Segment()), "Aon_Ram");
}

}  // namespace
