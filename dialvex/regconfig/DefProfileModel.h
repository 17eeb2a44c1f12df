// The controller of the "Default Profile" dialog (CDefProfileDlg): a table
// of boards, one row per preset of the radar library, with the package and
// the chip count choosable where the preset takes them. "Generate" on a
// row replaces the whole record (register lists included) by that preset
// with freshly generated registers. Four development rows stay hidden
// until the blank last column's header is double-clicked. The presets'
// recording folder is a drive path of another system; a generated record
// records into the program folder's "SaveData", as the operator program
// does.
//
// The record belongs to the caller and must outlive the controller. GUI
// thread only.
#pragma once

#include <string>
#include <vector>

struct tagRADARPARAMETER;

constexpr int IDD_DEF_PROFILE = 51800;
constexpr int IDC_PROFILE_LIST = 51801;

// Strings: column headers, the button, scenarios and categories.
constexpr unsigned IDS_PROFILE_COL_SCENARIO = 60350;  // .. 60355, one per column
constexpr unsigned IDS_PROFILE_GENERATE = 60356;
constexpr unsigned IDS_PROFILE_PACKAGE_NORMAL = 60616;
constexpr unsigned IDS_PROFILE_REGIONAL = 60357;
constexpr unsigned IDS_PROFILE_TRAJECTORY = 60358;
constexpr unsigned IDS_PROFILE_RANGE_VELOCITY = 60360;
constexpr unsigned IDS_PROFILE_MICROMOTION = 60361;
constexpr unsigned IDS_PROFILE_HUMAN = 60362;
constexpr unsigned IDS_PROFILE_INDOOR = 60363;
constexpr unsigned IDS_PROFILE_MULTI_HUMAN = 60364;
constexpr unsigned IDS_PROFILE_CUSTOMIZED = 60367;

enum eDEF_PROFILE_COLUMN {
  PROFILE_COL_SCENARIO,
  PROFILE_COL_CATEGORY,
  PROFILE_COL_BOARD,
  PROFILE_COL_PACKAGE,
  PROFILE_COL_TR_MODE,
  PROFILE_COL_CHIP_COUNT,
  PROFILE_COL_GENERATE,
  PROFILE_COLUMN_COUNT
};

// One board of the table.
struct tagDEF_PROFILE_ROW {
  int kind;  // selects the preset
  unsigned scenarioId;  // string ids
  unsigned categoryId;
  int chipCount;
  int chipCountFixed;
  int packageType;  // eRADAR_PACKAGE_TYPE
  int packageFixed;
  const char* boardName;
  const char* trMode;
};

// The recording folder a generated record gets: the program folder's
// "SaveData".
void DefProfileSetSaveFolder(tagRADARPARAMETER* record);

class CDefProfileModel {
public:
  static constexpr int kVisibleRowCount = 26;
  static constexpr int kAllRowCount = 30;

  explicit CDefProfileModel(tagRADARPARAMETER* record);

  int RowCount() const { return static_cast<int>(m_rows.size()); }
  const tagDEF_PROFILE_ROW& Descriptor(int row) const { return *m_rows[row].descriptor; }
  // Board name, package, T/R mode and chip count as shown; empty for the
  // string-table columns and the button column.
  std::string CellText(int row, int col) const;
  // The package cell (unless fixed) and the chip-count cell (unless fixed).
  bool IsDropDown(int row, int col) const;
  // The items of a drop-down cell and the one its text names. False for a
  // cell that has none.
  bool DropDown(int row, int col, std::vector<std::string>* items, int* selected) const;
  // The user chose item index: the cell shows it.
  void ChooseItem(int row, int col, int index);
  // A double click on header item: item 6 adds the hidden rows once.
  // True when rows were added.
  bool OnHeaderDoubleClick(int item);
  // The row's preset (with its package and chip count) on a temporary
  // record, its sample timing and registers, then copied over the record.
  void Generate(int row);

  // The package a package text names ("AIP" 1, "ECO_QFN" 2, else 0).
  static int PackageOfText(const std::string& text);

private:
  struct tagROW_STATE {
    const tagDEF_PROFILE_ROW* descriptor;
    std::string package;
    std::string chipCount;
  };
  void AddRow(const tagDEF_PROFILE_ROW& descriptor);

  tagRADARPARAMETER* m_record;
  std::vector<tagROW_STATE> m_rows;
  int m_hiddenRowsAdded = 0;
};
