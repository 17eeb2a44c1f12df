/*
 * Turns a static table of boards into editable rows and builds a complete parameter record from a
 * chosen one. A row keeps a pointer to its table entry plus its own package and chip-count texts;
 * ChooseItem changes just those texts, and Generate parses them back into numbers for ApplyPreset.
 * The target record is written only by the final copy in Generate, so browsing and choosing leave
 * it as it was. Table position and preset number are separate: row 0, for example, runs preset
 * kind 3.
 */
#include "dialvex/regconfig/DefProfileModel.h"

#include "dialvex/regconfig/RegFormModel.h"

#include "commora/BaseString.h"
#include "commora/FileUtil.h"
#include "procyra/parameter/RadarParameter.h"
#include "procyra/parameter/RadarProfiles.h"
#include "procyra/registers/RegisterGenerate.h"
#include "ui/UiStrings.h"

#include <algorithm>
#include <cwchar>
#include <memory>

namespace {

constexpr unsigned RV = IDS_PROFILE_RANGE_VELOCITY;
constexpr unsigned CS = IDS_PROFILE_CUSTOMIZED;
constexpr int NORMAL = RADAR_PACKAGE_NORMAL;

// Table order; the last four rows are the hidden ones.
const tagDEF_PROFILE_ROW kRows[CDefProfileModel::kAllRowCount] = {
    {3, RV, CS, 1, 1, NORMAL, 1, "GarnetD KTA2207", "1T1R"},
    {4, IDS_PROFILE_REGIONAL, IDS_PROFILE_MICROMOTION, 1, 1, NORMAL, 1, "GarnetD ZORA_PT03", "1T1R"},
    {5, IDS_PROFILE_REGIONAL, IDS_PROFILE_HUMAN, 1, 1, NORMAL, 1, "GarnetD ZORA_414MAX", "1T1R"},
    {6, RV, CS, 1, 1, NORMAL, 1, "GarnetD KW SOC", "1T1R"},
    {0, RV, CS, 1, 1, NORMAL, 1, "GarnetD PLW0412", "1T2R"},
    {2, RV, CS, 1, 1, NORMAL, 1, "GarnetD JNRT68", "1T2R"},
    {1, IDS_PROFILE_TRAJECTORY, IDS_PROFILE_INDOOR, 1, 1, NORMAL, 1, "GarnetD ZORP308T", "1T2R"},
    {7, RV, CS, 1, 0, NORMAL, 1, "GarnetD TALON", "1T2R"},
    {8, RV, CS, 1, 0, NORMAL, 1, "GarnetD ANVIL", "1T2R"},
    {9, IDS_PROFILE_TRAJECTORY, IDS_PROFILE_MULTI_HUMAN, 2, 1, NORMAL, 1, "ZMR", "2T4R"},
    {10, RV, CS, 1, 0, NORMAL, 1, "GarnetE Talon", "1T2R"},
    {11, RV, CS, 1, 0, NORMAL, 1, "GarnetE Anvil", "1T2R"},
    {12, RV, CS, 1, 1, NORMAL, 1, "GarnetE JNRT68", "1T2R"},
    {13, RV, CS, 1, 1, NORMAL, 0, "GarnetEH JNRT68", "1T2R"},
    {14, RV, CS, 1, 1, RADAR_PACKAGE_AIP, 1, "GarnetEH HXD482C", "1T1R"},
    {15, RV, CS, 1, 0, NORMAL, 0, "GarnetEH Talon", "1T2R"},
    {21, RV, CS, 1, 1, NORMAL, 1, "Quartz HASRAW 1CHIP", "1T4R"},
    {22, RV, CS, 1, 1, NORMAL, 1, "Quartz HASFFT 1CHIP", "1T4R"},
    {27, RV, CS, 2, 1, NORMAL, 1, "2Q+T", "4T8R"},
    {28, RV, CS, 2, 1, NORMAL, 1, "2Q+2T", "8T8R"},
    {18, RV, CS, 1, 1, NORMAL, 1, "OnyxV UART FFT", "2T2R"},
    {19, RV, CS, 1, 0, NORMAL, 1, "OnyxV TALON FFT", "2T2R"},
    {20, RV, CS, 1, 0, NORMAL, 1, "OnyxV ANVIL FFT", "2T2R"},
    {23, RV, CS, 1, 0, NORMAL, 1, "QuartzB Anvil SPI", "2T4R"},
    {24, RV, CS, 1, 0, NORMAL, 1, "QuartzB Talon SPI", "2T4R"},
    {25, RV, CS, 1, 0, NORMAL, 1, "QuartzB Talon LVDS", "2T4R"},
    {16, RV, CS, 1, 1, NORMAL, 1, "OnyxIV TALON RAW", "1T3R"},
    {17, RV, CS, 1, 1, NORMAL, 1, "OnyxIV TALON HASFFT", "1T3R"},
    {26, RV, CS, 1, 0, NORMAL, 1, "QuartzC Talon SPI", "2T4R"},
    {29, RV, CS, 1, 1, NORMAL, 1, "Peridot 1CHIP", "1T2R"},
};

// The position is the count minus one, which DropDown and ChooseItem both rely on: index 2 is "3",
// and "3" selects index 2.
const char* const kChipCountTexts[] = {"1", "2", "3", "4"};

// "AIP" and "ECO_QFN" are names; the plain package is a word of the language.
std::vector<std::string> PackageTexts() {
  // The positions must stay equal to the values PackageOfText returns, because DropDown uses that
  // result directly as the selected index. Only the first text depends on the language.
  return {UiLoadString(IDS_PROFILE_PACKAGE_NORMAL).toStdString(), "AIP", "ECO_QFN"};
}

std::string PackageText(int package) {
  // A package other than the two named ones falls to index 0, so the index stays inside the three
  // texts whatever number comes in.
  return PackageTexts()[package == RADAR_PACKAGE_AIP ? 1 : package == RADAR_PACKAGE_ECO_QFN ? 2 : 0];
}

// Hands the row's choices to the library call that belongs to kind. Only kinds 10 to 13 and 15
// pass pkg on. An unknown kind leaves p as it came, so a table row with a new kind needs a case
// here too.
void ApplyPreset(tagRADARPARAMETER* p, int kind, eRADAR_PACKAGE_TYPE pkg, int n) {
  switch (kind) {
    case 0: VRX_Interface_RadarParameter_SetDefaultProfile_PLW0412(p, 23500, 27500); break;
    case 1: VRX_Interface_RadarParameter_SetDefaultProfile_ZORP308T(p); break;
    case 2: VRX_Interface_RadarParameter_SetDefaultProfile_JNRT68(p); break;
    case 3: VRX_Interface_RadarParameter_SetDefaultProfile_KTA2207(p, 24000, 25000); break;
    case 4: VRX_Interface_RadarParameter_SetDefaultProfile_ZORA_PT03(p); break;
    case 5: VRX_Interface_RadarParameter_SetDefaultProfile_ZORA_414Max(p); break;
    case 6: VRX_Interface_RadarParameter_SetDefaultProfile_KWSoc(p, 23500, 27500); break;
    case 7: VRX_Interface_RadarParameter_SetDefaultProfile_GarnetD_TALON(p, 23500, 27500, n); break;
    case 8: VRX_Interface_RadarParameter_SetDefaultProfile_GarnetD_ANVIL(p, 23500, 27500, n); break;
    case 9: VRX_Interface_RadarParameter_SetDefaultProfile_GarnetD_ZMR(p); break;
    case 10:
      // Kinds 10 and 15 share this function and differ in the chip type. The package of kind 10's
      // row is fixed, so pkg is RADAR_PACKAGE_NORMAL here.
      VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_TALON(p, RADAR_CHIP_GARNET_E, pkg, 24000, 25000, n);
      break;
    case 11:
      VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_ANVIL(p, RADAR_CHIP_GARNET_E, pkg, 24000, 25000, n);
      break;
    case 12: VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_JNRT68(p, RADAR_CHIP_GARNET_E, pkg, 24000, 25000); break;
    case 13:
      VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_JNRT68(p, RADAR_CHIP_GARNET_EH, pkg, 24000, 25000);
      break;
    case 14: VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_HXD482C(p, 24010, 24240); break;
    case 15:
      VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_TALON(p, RADAR_CHIP_GARNET_EH, pkg, 24000, 25000, n);
      break;
    case 16: VRX_Interface_RadarParameter_SetDefaultProfile_ONYXIV_TALON_Raw(p, 57000, 59700); break;
    case 17: VRX_Interface_RadarParameter_SetDefaultProfile_ONYXIV_HASFFT(p, 57000, 59700); break;
    case 18: VRX_Interface_RadarParameter_SetDefaultProfile_ONYXV_DaughterBoard(p, 58500, 63000, 5, 1500000); break;
    case 19: VRX_Interface_RadarParameter_SetDefaultProfile_ONYXV_TALON(p, 58500, 63000, 5); break;
    case 20: VRX_Interface_RadarParameter_SetDefaultProfile_ONYXV_ANVIL(p, 58500, 63000, 5); break;
    case 21: VRX_Interface_RadarParameter_SetDefaultProfile_QuartzA_Raw(p, 24000, 24250, n); break;
    case 22: VRX_Interface_RadarParameter_SetDefaultProfile_QuartzA_FFT(p, 24000, 24250, n); break;
    case 23: VRX_Interface_RadarParameter_SetDefaultProfile_QuartzB_ANVIL_SPI(p, 24100, 24950, n); break;
    case 24: VRX_Interface_RadarParameter_SetDefaultProfile_QuartzB_TALON_SPI(p, 24100, 24950, n); break;
    case 25: VRX_Interface_RadarParameter_SetDefaultProfile_QuartzB_TALON_LVDS(p, 24100, 24950, n); break;
    case 26: VRX_Interface_RadarParameter_SetDefaultProfile_QuartzC_TALON_Test(p, 24100, 24250, n); break;
    // "2Q+T" takes its front-end count and "2Q+2T" its chip count from the
    // fixed count cell, so both build two chips with two front-ends.
    case 27: VRX_Interface_RadarParameter_SetDefaultProfile_QuartzA_Tourmaline(p, 24000, 25000, 2, n); break;
    case 28: VRX_Interface_RadarParameter_SetDefaultProfile_QuartzA_Tourmaline(p, 24000, 25000, n, 2); break;
    case 29: VRX_Interface_RadarParameter_SetDefaultProfile_Peridot_TALON_Raw(p, 57000, 59700); break;
    default: break;
  }
}

}  // namespace

CDefProfileModel::CDefProfileModel(tagRADARPARAMETER* record) : m_record(record) {
  // Table order decides what is visible: the first 26 entries go in now and the rest wait for
  // OnHeaderDoubleClick. A new visible board therefore has to be inserted before the hidden ones,
  // with both row constants raised.
  for (int i = 0; i < kVisibleRowCount; ++i) AddRow(kRows[i]);
}

// Keeps the address of the descriptor, not a copy, so it must refer to something that lives as
// long as the model, as the entries of kRows do. The two texts belong to the row, and choices
// overwrite them without changing the table.
void CDefProfileModel::AddRow(const tagDEF_PROFILE_ROW& descriptor) {
  m_rows.push_back({&descriptor, PackageText(descriptor.packageType), std::to_string(descriptor.chipCount)});
}

std::string CDefProfileModel::CellText(int row, int col) const {
  if (row < 0 || row >= RowCount()) return {};
  const tagROW_STATE& r = m_rows[row];
  switch (col) {
    case PROFILE_COL_BOARD: return r.descriptor->boardName;
    case PROFILE_COL_PACKAGE: return r.package;
    case PROFILE_COL_TR_MODE: return r.descriptor->trMode;
    case PROFILE_COL_CHIP_COUNT: return r.chipCount;
    default: return {};
  }
}

// The range test has to come first, since Descriptor indexes the rows without a check. For
// GarnetEH JNRT68, with packageFixed 0 and chipCountFixed 1, only the package cell opens a list.
bool CDefProfileModel::IsDropDown(int row, int col) const {
  if (row < 0 || row >= RowCount()) return false;
  if (col == PROFILE_COL_PACKAGE) return !Descriptor(row).packageFixed;
  if (col == PROFILE_COL_CHIP_COUNT) return !Descriptor(row).chipCountFixed;
  return false;
}

// When the result is false, items and selected have not been written, so a caller must test it
// before reading them.
bool CDefProfileModel::DropDown(int row, int col, std::vector<std::string>* items, int* selected) const {
  if (!IsDropDown(row, col)) return false;
  if (col == PROFILE_COL_PACKAGE) {
    *items = PackageTexts();
    *selected = PackageOfText(m_rows[row].package);
  } else {
    items->assign(std::begin(kChipCountTexts), std::end(kChipCountTexts));
    *selected = RegParseInt(m_rows[row].chipCount) - 1;
  }
  return true;
}

// A fixed cell, a row outside the table or an index past the end changes nothing. The choice lives
// in the row's text until Generate reads it.
void CDefProfileModel::ChooseItem(int row, int col, int index) {
  if (!IsDropDown(row, col) || index < 0) return;
  if (col == PROFILE_COL_PACKAGE) {
    const std::vector<std::string> packages = PackageTexts();
    if (index < static_cast<int>(packages.size())) m_rows[row].package = packages[static_cast<size_t>(index)];
  } else if (col == PROFILE_COL_CHIP_COUNT && index < static_cast<int>(std::size(kChipCountTexts))) {
    m_rows[row].chipCount = kChipCountTexts[index];
  }
}

bool CDefProfileModel::OnHeaderDoubleClick(int item) {
  // Without the flag a second double click would append the same four rows again.
  if (item != PROFILE_COL_GENERATE || m_hiddenRowsAdded) return false;
  // Appending at the end keeps the existing row numbers and the choices already made in those
  // rows.
  for (int i = kVisibleRowCount; i < kAllRowCount; ++i) AddRow(kRows[i]);
  m_hiddenRowsAdded = 1;
  return true;
}

void CDefProfileModel::Generate(int row) {
  if (row < 0 || row >= RowCount()) return;
  const tagROW_STATE& r = m_rows[row];
  // The preset is built on a separate record, so that nothing of the old one, such as leftover
  // register entries, mixes with it before the copy.
  auto temp = std::make_unique<tagRADARPARAMETER>();
  ApplyPreset(temp.get(), r.descriptor->kind, static_cast<eRADAR_PACKAGE_TYPE>(PackageOfText(r.package)),
              RegParseInt(r.chipCount));
  // Timing and registers need the filled preset. The folder is also set after it, because the
  // preset writes a path of its own that would otherwise win.
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(temp.get());
  VRX_Interface_RadarParameter_UpdateRegister(temp.get(), nullptr, nullptr);
  DefProfileSetSaveFolder(temp.get());
  VRX_Interface_RadarParameter_Copy(m_record, temp.get());
}

void DefProfileSetSaveFolder(tagRADARPARAMETER* record) {
  const std::wstring folder = Utf8ToWide((GetProgramFolder() + "SaveData").c_str());
  wchar_t* path = record->DATASAVE.DataPath;
  // The copy below writes at most RADAR_PATH_LENGTH - 1 characters and adds no terminator when the
  // folder is that long or longer, so the last element has to be zero already. A longer folder is
  // cut off there.
  std::fill(path, path + RADAR_PATH_LENGTH, L'\0');
  std::wcsncpy(path, folder.c_str(), RADAR_PATH_LENGTH - 1);
}

// Works in any language because the translated plain text is never compared: whatever is not one
// of the two fixed names gives RADAR_PACKAGE_NORMAL.
int CDefProfileModel::PackageOfText(const std::string& text) {
  if (text == "AIP") return RADAR_PACKAGE_AIP;
  if (text == "ECO_QFN") return RADAR_PACKAGE_ECO_QFN;
  return RADAR_PACKAGE_NORMAL;
}
