/*
 * Edits a working copy of a parameter record and keeps the view, the panes and the register texts
 * in step with it. Pane notes and commands that would replace the shown text go through
 * TakeChange, which asks first when the user has typed into it. An accepted change updates the
 * record, remakes registers where needed, then the texts, then the display. Applied register text
 * runs the other way, from lists back into fields. The file or the caller's record is written only
 * by a save.
 */
#include "dialvex/regconfig/RegSettingController.h"

#include "commora/BaseString.h"
#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"
#include "commora/FileUtil.h"
#include "commora/IntMath.h"
#include "commora/PathUtil.h"
#include "commora/PtrCtrl.h"
#include "dialvex/regconfig/RegEditText.h"
#include "dialvex/regconfig/RegFileFailure.h"
#include "dialvex/regconfig/RegParamHelpers.h"
#include "dialvex/regconfig/RegSettingInfo.h"
#include "dialvex/regconfig/RegShownTexts.h"
#include "procyra/parameter/RadarConfigFile.h"
#include "procyra/parameter/RadarRegisterInfo.h"
#include "procyra/registers/GarnetRegisterParser.h"
#include "procyra/registers/RegisterGenerate.h"
#include "procyra/registers/SocPatGenDump.h"
#include "procyra/registers/SocRegisterParser.h"
#include "ui/UiStrings.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <memory>

IRegSettingView::~IRegSettingView() = default;
IRegSettingPane::~IRegSettingPane() = default;
IRegSettingNotes::~IRegSettingNotes() = default;

namespace {

// The chips in use, bounded by the record's four chip slots.
int UsedChips(const tagRADARPARAMETER& record) {
  return std::clamp(record.CHIPCONFIGINFO.ChipCount, 0, RADAR_MAX_CHIP_COUNT);
}

// No register in any list (a file whose register sections are empty).
bool NoRegisters(const tagRADARPARAMETER& record) {
  return std::all_of(std::begin(record.RegisterInfo.lists), std::end(record.RegisterInfo.lists),
                     [](const CPtrListCtrl& list) { return list.IsEmpty(); });
}

// A copy of record with the registers the generators make of it.
std::unique_ptr<tagRADARPARAMETER> Generated(const tagRADARPARAMETER& record) {
  auto copy = std::make_unique<tagRADARPARAMETER>();
  VRX_Interface_RadarParameter_Copy(copy.get(), &record);
  VRX_Interface_RadarParameter_UpdateRegister(copy.get(), nullptr, nullptr);
  return copy;
}

// The record whose lists the view shows: record itself, or, while it has
// no register, a generated copy that keep holds. Its lists stay empty until
// a change or an Apply, so a save writes what it did.
tagRADARPARAMETER& Shown(tagRADARPARAMETER& record, std::unique_ptr<tagRADARPARAMETER>& keep) {
  // In the second case the result lives in keep, so the caller must hold keep for as long as it
  // uses the reference.
  if (!NoRegisters(record)) return record;
  keep = Generated(record);
  return *keep;
}

// The chip family's parser over items, into record's fields for chip.
void ParseChip(CPtrCtrl* items, tagRADARPARAMETER* record, int chip) {
  CBaseStringA report;  // not shown
  const auto type = static_cast<eRADAR_CHIP_TYPE>(record->CHIPCONFIGINFO.ChipType);
  const auto package = static_cast<eRADAR_PACKAGE_TYPE>(record->CHIPCONFIGINFO.PackageType);
  // Garnet E and EH share a parser. A type without a case of its own goes to the SocPatGen parser,
  // which takes no package type.
  switch (type) {
    case RADAR_CHIP_GARNET_D: ParserRegister_GarnetD(type, package, items, &report, record, chip); break;
    case RADAR_CHIP_GARNET_E:
    case RADAR_CHIP_GARNET_EH: ParserRegister_GarnetE(type, package, items, &report, record, chip); break;
    case RADAR_CHIP_ONYX_V: ParserRegister_OnyxV(type, package, items, &report, record, chip); break;
    case RADAR_CHIP_QUARTZ_B: ParserRegister_QuartzB(type, package, items, &report, record, chip); break;
    case RADAR_CHIP_QUARTZ_C: ParserRegister_QuartzC(type, package, items, &report, record, chip); break;
    default: ParserRegister_SocPatGen_V1(type, items, &report, 100.0, record, chip); break;
  }
}

}  // namespace

// Address 0x1A with value 5 reads 1A=0005 by default, 001A=0005 as A16_D16 and 0000001A=00000005
// as A32_D32.
const char* RegSettingItemFormat(int registerBitType) {
  switch (registerBitType) {
    case REGISTER_A16_D16: return "%04X=%04X\r\n";
    case REGISTER_A32_D32: return "%08X=%08X\r\n";
    default: return "%02X=%04X\r\n";
  }
}

// A given path serves for both loading and saving, and m_callerPath lets SaveRecord write there
// without asking. With a null or empty path only the load path is set, to the default file in the
// program folder, and each save asks for a file.
CRegSettingController::CRegSettingController(int modal, int readOnly, const wchar_t* iniPath) {
  InitCommon(modal, readOnly);
  m_fileMode = 1;
  if (iniPath && *iniPath) {
    m_loadPath = m_savePath = iniPath;
    m_callerPath = 1;
  } else {
    CBaseStringW folder;
    CBaseStringW path;
    GetProgramPathW(0, &folder);
    CombinePathNameW(&path, folder.GetString(), RADAR_CONFIG_FILE_NAME);
    m_loadPath = path.GetString();
  }
  LoadOwnFile(m_loadPath);
}

// Works on a copy, so the caller's record stays as it was until a save. The pointer is kept for
// Reload and SaveRecord, so that record must outlive the controller. With a null pointer the edits
// start from the defaults and a save has nowhere to write them.
CRegSettingController::CRegSettingController(int modal, int readOnly, tagRADARPARAMETER* callerRecord) {
  InitCommon(modal, readOnly);
  m_callerRecord = callerRecord;
  if (callerRecord) VRX_Interface_RadarParameter_Copy(&m_record, callerRecord);
  else VRX_Interface_RadarParameter_Init(&m_record);
}

void CRegSettingController::InitCommon(int modal, int readOnly) {
  m_modal = modal;
  m_readOnly = readOnly;
  m_clock = [] { return MS_GetTime(); };
}

// The listener is kept as a bare pointer and must stay valid while it is set; userData is handed
// back to it unchanged.
void CRegSettingController::SetListener(IRegisterSettingDlgListener* listener, unsigned long long userData) {
  m_listener = listener;
  m_userData = userData;
}

const std::string& CRegSettingController::RegisterText(int chip) const {
  // An index outside the slots is moved to the nearest one: -1, the value for all chips, reads
  // chip 0.
  return m_chipTexts[std::clamp(chip, 0, RADAR_MAX_CHIP_COUNT - 1)];
}

void CRegSettingController::SetRegisterText(int chip, const std::string& text) {
  m_chipTexts[std::clamp(chip, 0, RADAR_MAX_CHIP_COUNT - 1)] = text;
  // Marks the texts as newer than the lists. TextsMatchLists then fails, and the next save
  // rebuilds the lists from the texts.
  m_textChips = -1;
}

void CRegSettingController::RefreshPane(eREGSET_PANE which, int validate) {
  if (m_panes[which]) m_panes[which]->RefreshPane(m_chip, m_wave, validate);
}

void CRegSettingController::StoreFirmwareControls() {
  if (m_panes[REGSET_PANE_FIRMWARE]) m_panes[REGSET_PANE_FIRMWARE]->StoreControls();
}

void CRegSettingController::FillChipNumberList() {
  // Refilling the list goes back to all chips, so callers do this before they refresh panes, which
  // are given m_chip. Row 0 is "all" and chip i is row i + 1: with two chips the rows are all, 0,
  // 1. That is why rows and m_chip differ by one elsewhere.
  m_chip = -1;
  std::vector<QString> items{UiLoadString(IDS_REGTEXT_ALL)};
  int chips = UsedChips(m_record);
  for (int i = 0; i < chips; ++i) items.push_back(QString::asprintf("%d", i));
  if (m_view) m_view->FillChipNumbers(items, m_record.CHIPCONFIGINFO.ChipCount > 1);
}

// Brings the whole window in line with a replaced record. It takes the registers as they are and
// remakes none. The chip list comes first because it resets m_chip, and edit mode ends before the
// texts are shown, so typed text no longer counts.
void CRegSettingController::RefreshAll() {
  if (m_view) m_view->SelectChipCount(m_record.CHIPCONFIGINFO.ChipCount - 1);
  FillChipNumberList();
  RefreshPane(REGSET_PANE_SIGNAL, 0);
  RefreshPane(REGSET_PANE_DATA, 0);
  RefreshPane(REGSET_PANE_FIRMWARE, 0);
  if (m_view) {
    m_view->UpdateChipLabel();
    m_view->UpdateStatistics();
    m_view->UpdateWaveDiagram();
  }
  LeaveRegisterEditMode();
  GenerateRegisterTexts();
  ShowSelectedChipText();
}

void CRegSettingController::LoadOwnFile(const std::wstring& path) {
  // The defaults go in first, so a missing file leaves a usable record.
  VRX_Interface_RadarParameter_Init(&m_record);
  if (VRX_Interface_RadarParameter_LoadFromFile(path.c_str(), &m_record)) {
    // Only loading the very file that failed before clears its mark; a load from another path
    // leaves it.
    if (path == m_unloadedPath) SetUnloaded(std::wstring());
    return;
  }
  // A missing file is a new one; a file that is there is the user's.
  if (RegPathExists(path)) SetUnloaded(path);
}

void CRegSettingController::SetUnloaded(const std::wstring& path) {
  m_unloadedPath = path;
  // The reason is worked out now and kept, so a later report tells why this load failed even if
  // the file changes in between. An empty path clears the mark, and a new failure may be reported
  // again.
  m_unloadedReason = path.empty() ? QString() : RegLoadFailureReason(path);
  m_openFailureReported = false;
  if (m_view) m_view->ShowNotLoaded(NotLoadedNote());
}

QString CRegSettingController::NotLoadedNote() const {
  if (m_unloadedPath.empty()) return QString();
  return UiLoadString(IDS_REGSET_NOT_LOADED).arg(QFileInfo(QString::fromStdWString(m_unloadedPath)).fileName());
}

void CRegSettingController::ReportOpenFailure() {
  if (m_unloadedPath.empty() || m_openFailureReported) return;
  // Set before the box opens, so a further call while it is up returns at once and each failure is
  // reported once.
  m_openFailureReported = true;
  ErrorBox(UiLoadString(IDS_REGSET_OPEN_FAILED)
               .arg(QString::fromStdString(RegResolvedPath(m_unloadedPath)), m_unloadedReason));
}

void CRegSettingController::ErrorBox(const QString& text) {
  if (m_view) m_view->MessageBox(text, UiLoadString(IDS_REGSET_ERROR), MB_OK | MB_ICONERROR);
}

void CRegSettingController::Reload() {
  if (m_fileMode) {
    // Reads m_savePath, not m_loadPath. LoadFile moves only the latter, so a file loaded in
    // between is not what a reload goes back to.
    LoadOwnFile(m_savePath);
    ReportOpenFailure();
  } else if (m_callerRecord) {
    VRX_Interface_RadarParameter_Copy(&m_record, m_callerRecord);
  } else {
    VRX_Interface_RadarParameter_Init(&m_record);
  }
  if (m_view) m_view->ClearRegisterText();
  RefreshAll();
}

void CRegSettingController::SetWaveIndex(int wave) {
  // Only the four wave records exist.
  m_wave = std::clamp(wave, 0, RADAR_MAX_WAVE_COUNT - 1);
}

void CRegSettingController::OnNote(const tagREGSET_NOTE& note) {
  // Nonzero while the replace question is open or old values are being put back. Notes the panes
  // raise in that time must not start another change, with another question, inside the first.
  if (m_keepingTypedText) return;
  // Picks the Handle overload by the note's type, so a new kind of note needs an overload or this
  // does not compile.
  std::visit([this](const auto& n) { Handle(n); }, note);
}

void CRegSettingController::Handle(const RegSetNote::ParamChanged& note) {
  TakePaneChange([&] { OnParamChanged(note.regenerate); });
}

void CRegSettingController::Handle(const RegSetNote::WaveSelected& note) {
  TakePaneChange([&] {
    // Set before the refresh, which hands m_wave to the pane. If the user declines, PutBack
    // returns to m_shownWave.
    SetWaveIndex(note.wave);
    RefreshPane(REGSET_PANE_DATA, 1);
    OnParamChanged(true);
  });
}

void CRegSettingController::Handle(const RegSetNote::WaveTypeChanged&) {
  TakePaneChange([&] {
    if (m_view) m_view->UpdateWaveDiagram();
    RefreshPane(REGSET_PANE_DATA, 1);
    OnParamChanged(true);
  });
}

void CRegSettingController::Handle(const RegSetNote::FreqChanged&) {
  TakePaneChange([&] {
    RefreshPane(REGSET_PANE_DATA, 1);
    OnParamChanged(true);
  });
}

// These five notes only let one pane read the record again. No register or text is remade, so
// typed text is not at risk and no question is asked.
void CRegSettingController::Handle(const RegSetNote::SourceChanged&) { RefreshPane(REGSET_PANE_DATA, 1); }
void CRegSettingController::Handle(const RegSetNote::TxChanged&) { RefreshPane(REGSET_PANE_DATA, 1); }
void CRegSettingController::Handle(const RegSetNote::ClockChanged&) { RefreshPane(REGSET_PANE_DATA, 1); }
void CRegSettingController::Handle(const RegSetNote::InterfaceChanged&) { RefreshPane(REGSET_PANE_SIGNAL, 1); }
void CRegSettingController::Handle(const RegSetNote::DspInterfaceChanged&) { RefreshPane(REGSET_PANE_SIGNAL, 1); }

void CRegSettingController::Handle(const RegSetNote::FreqFix&) {
  TakePaneChange([&] {
    tagRADAR_WAVE_INFO& wave = m_record.MULTI_WAVE_INFO.WaveInfo[m_wave];
    // Hands over the addresses of the current wave's two frequencies. The registers are made by
    // this call, so OnParamChanged below is told not to make them again.
    VRX_Interface_RadarParameter_UpdateRegister(&m_record, &wave.IdleFreq, &wave.TopFreq);
    RefreshPane(REGSET_PANE_SIGNAL, 1);
    OnParamChanged(false);
  });
}

void CRegSettingController::Handle(const RegSetNote::ChipsChanged&) {
  // Comes first because it sets m_chip back to all chips, which the three refreshes then show.
  FillChipNumberList();
  RefreshPane(REGSET_PANE_SIGNAL, 1);
  RefreshPane(REGSET_PANE_DATA, 1);
  RefreshPane(REGSET_PANE_FIRMWARE, 1);
}

void CRegSettingController::Handle(const RegSetNote::RefreshPanes&) {
  RefreshPane(REGSET_PANE_SIGNAL, 1);
  RefreshPane(REGSET_PANE_DATA, 1);
}

// The order matters. The firmware controls go into the record before the generator reads it, the
// texts are made from the new lists, and edit mode ends before the text is shown, so that the new
// text counts as untouched.
void CRegSettingController::OnParamChanged(bool regenerate) {
  StoreFirmwareControls();
  if (m_view) m_view->UpdateStatistics();
  if (regenerate) VRX_Interface_RadarParameter_UpdateRegister(&m_record, nullptr, nullptr);
  LeaveRegisterEditMode();
  GenerateRegisterTexts();
  ShowSelectedChipText();
}

bool CRegSettingController::HasTypedText() const {
  // Compares with the text last read back from the view, so entering edit mode without typing
  // raises no question.
  return m_registerEditMode && m_view && m_view->GetRegisterText() != m_shownText;
}

// Runs exactly one of the two functions and returns true when the change was applied. Without
// typed text it applies at once. The undo must bring back what the control or dialog has already
// changed, and leave the typed text alone.
bool CRegSettingController::TakeChange(const std::function<void()>& apply, const std::function<void()>& undo) {
  if (HasTypedText()) {
    ++m_keepingTypedText;
    const bool replace = m_view->MessageBox(UiLoadString(IDS_REGSET_REPLACE_TYPED), UiLoadString(IDS_REGSET_PROMPT),
                                            MB_YESNO | MB_ICONQUESTION) == IDYES;
    // Runs while the counter is still raised, because putting values back refreshes panes and
    // selections, which may send notes.
    if (!replace) undo();
    --m_keepingTypedText;
    if (!replace) return false;
  }
  apply();
  return true;
}

bool CRegSettingController::TakePaneChange(const std::function<void()>& apply) {
  // When a note arrives the pane's new value is already in the record, so declining goes back to
  // the last settled copy. That copy exists whenever this runs: TakeChange calls undo only in edit
  // mode, and entering that mode takes the copy.
  return TakeChange(apply, [this] { PutBack(*m_shownRecord, m_shownWave); });
}

// The dialog works on m_record itself, so the copy for a declined change has to be made before it
// opens. A dialog that ends with anything but IDOK gets no put-back and must leave the record as
// it found it.
bool CRegSettingController::TakeRecordDialog(long long (IRegSettingView::*run)(), const std::function<void()>& apply) {
  if (!m_view) return false;
  auto before = std::make_unique<tagRADARPARAMETER>();
  VRX_Interface_RadarParameter_Copy(before.get(), &m_record);
  if ((m_view->*run)() != IDOK) return false;
  return TakeChange(apply, [&] { PutBack(*before, m_wave); });
}

void CRegSettingController::PutBack(const tagRADARPARAMETER& before, int wave) {
  VRX_Interface_RadarParameter_Copy(&m_record, &before);
  // Comes before the refreshes, since each pane is given m_wave.
  SetWaveIndex(wave);
  // The firmware pane's own fields keep what it shows (they are stored
  // at the next regeneration or save anyway).
  StoreFirmwareControls();
  // Old values return without a bounds check. The register text is not touched, so what the user
  // typed is still there.
  RefreshPane(REGSET_PANE_SIGNAL, 0);
  RefreshPane(REGSET_PANE_DATA, 0);
  RefreshPane(REGSET_PANE_FIRMWARE, 0);
  if (m_view) {
    m_view->SelectChipCount(m_record.CHIPCONFIGINFO.ChipCount - 1);
    m_view->SelectChipNumber(m_chip + 1);
    m_view->UpdateChipLabel();
    m_view->UpdateStatistics();
    m_view->UpdateWaveDiagram();
  }
}

void CRegSettingController::RememberShownView() {
  // Read back from the view, not taken from the string given to it, so a change the view makes to
  // the text on its own does not pass for typing.
  m_shownText = m_view ? m_view->GetRegisterText() : std::string();
  // A declined pane change needs the copy only while text can be typed, so outside edit mode the
  // copying is spared.
  if (m_registerEditMode) SettleRecord();
}

// Makes the present record and wave the state a declined pane change returns to. The copy is
// allocated once and then reused.
void CRegSettingController::SettleRecord() {
  if (!m_shownRecord) m_shownRecord = std::make_unique<tagRADARPARAMETER>();
  VRX_Interface_RadarParameter_Copy(m_shownRecord.get(), &m_record);
  m_shownWave = m_wave;
}

void CRegSettingController::OnChipCountSelected(int selection) {
  // Rows count from 0, so row 1 means two chips; a negative row is no selection. Nothing in the
  // record has changed yet, so declining only has to select the old row again.
  if (selection < 0) return;
  TakeChange([&] { SetChipCount(selection + 1); },
             [this] {
               if (m_view) m_view->SelectChipCount(m_record.CHIPCONFIGINFO.ChipCount - 1);
             });
}

void CRegSettingController::SetChipCount(int count) {
  tagRADAR_CHIP_CONFIG_INFO& c = m_record.CHIPCONFIGINFO;
  // Caps the count at the record's slots, which also bounds the loop below. The one caller passes
  // at least 1.
  c.ChipCount = std::min(count, RADAR_MAX_CHIP_COUNT);
  // Every further chip starts as chip 0 (its DMA threshold and slave mode
  // stay its own).
  for (int i = 1; i < c.ChipCount; ++i) {
    c.TxChannelBit[i] = c.TxChannelBit[0];
    c.RxChannelBit[i] = c.RxChannelBit[0];
    std::copy(std::begin(c.TxPOutdBm[0]), std::end(c.TxPOutdBm[0]), std::begin(c.TxPOutdBm[i]));
    std::copy(std::begin(c.RxGaindB[0]), std::end(c.RxGaindB[0]), std::begin(c.RxGaindB[i]));
    c.SPIClockMHz[i] = c.SPIClockMHz[0];
    c.SPIChannels[i] = c.SPIChannels[0];
    c.LVDSClockMHz[i] = c.LVDSClockMHz[0];
    c.LVDSChannels[i] = c.LVDSChannels[0];
    c.UARTBaudrate[i] = c.UARTBaudrate[0];
  }
  // Cascaded Quartz B: the first chip gives up its second TX channel.
  if (c.ChipType == RADAR_CHIP_QUARTZ_B && c.ChipCount > 1) c.TxChannelBit[0] &= ~0x2;

  // Chirps per frame to a whole number of TX-channel-and-wave rounds.
  tagRADAR_MULTI_WAVE_INFO& waves = m_record.MULTI_WAVE_INFO;
  // Counted only now because the copying and the dropped channel above change the TX bits. Two
  // Quartz B chips that start with 0x3 end as 0x1 and 0x3. Without front-ends that makes three
  // channels, and with two waves a round is lcm(3, 2) = 6 chirps.
  int rounds = calc_lcm(GetActiveTxChannelCount(&m_record), waves.WaveCount);
  int used = std::clamp(waves.WaveCount, 0, RADAR_MAX_WAVE_COUNT);
  // The test for rounds > 0 keeps the remainder and the divisions below from dividing by zero.
  for (int w = 0; rounds > 0 && w < used; ++w) {
    tagRADAR_WAVE_INFO& wave = waves.WaveInfo[w];
    int n = wave.ChirpsPerFrame;
    if (n % rounds == 0) continue;
    // Rounds up, never down: 128 chirps with 6 a round leave 2 over, so n = 128 + 6 - 2 = 132. The
    // first FFT then puts out 132 rows, and the second has a size of 132 / 6 = 22.
    n = n + rounds - n % rounds;
    wave.ChirpsPerFrame = n;
    wave._1DFFTOutputStartRow = 0;
    wave._1DFFTOutputRows = n;
    wave._2DFFTCalcSize = n / rounds;
    wave._2DFFTOutputStartRow = 0;
    wave._2DFFTOutputRows = n / rounds;
  }

  FillChipNumberList();
  RefreshPane(REGSET_PANE_SIGNAL, 1);
  RefreshPane(REGSET_PANE_DATA, 1);
  RefreshPane(REGSET_PANE_FIRMWARE, 1);
  OnParamChanged(true);
}

void CRegSettingController::OnChipNumberSelected(int selection) {
  TakeChange(
      [&] {
        // Row 0 becomes -1, all chips, and row 1 becomes chip 0.
        m_chip = std::clamp(selection - 1, -1, RADAR_MAX_CHIP_COUNT - 1);
        RefreshPane(REGSET_PANE_SIGNAL, 1);
        RefreshPane(REGSET_PANE_DATA, 1);
        // The record is unchanged, so no register is made again; only another chip's text is
        // shown.
        OnParamChanged(false);
      },
      [this] {
        if (m_view) m_view->SelectChipNumber(m_chip + 1);
      });
}

// Fits the gates to the columns of the current wave. The maximum is settled before the minimum,
// whose limit lies one below it: with 64 columns a range of 70 to 100 becomes 62 to 63.
void CRegSettingController::ClampRangeGates() {
  tagRADAR_OBJECT_DETECT_INFO& gates = m_record.OBJECTDETECT;
  int cols = m_record.MULTI_WAVE_INFO.WaveInfo[m_wave]._1DFFTOutputCols;
  if (gates.RangeGateCount < 1) gates.RangeGateCount = 1;
  if (gates.RangeGateCount > cols) gates.RangeGateCount = cols;
  if (gates.RangeGateMax < 0) gates.RangeGateMax = 0;
  if (gates.RangeGateMax > cols - 1) gates.RangeGateMax = cols - 1;
  if (gates.RangeGateMin > gates.RangeGateMax - 1) gates.RangeGateMin = gates.RangeGateMax - 1;
  // Last, so a maximum of 0 cannot push the minimum below the first gate.
  if (gates.RangeGateMin < 0) gates.RangeGateMin = 0;
}

void CRegSettingController::RebuildListsFromTexts() {
  tagRADAR_REGISTER_INFO& lists = m_record.RegisterInfo;
  int chips = UsedChips(m_record);
  // The lists are emptied before parsing, or registers no longer in the texts would stay. The FPGA
  // list is shared by all chips, so it is emptied once, outside the loop. Lists of chips not in
  // use are left alone.
  lists.GetFPGAList()->DeleteAll();
  for (int i = 0; i < chips; ++i) {
    for (int segment = 0; segment < RADAR_REGISTER_SEGMENT_COUNT; ++segment) lists.GetList(segment, i)->DeleteAll();
    const std::string& text = m_chipTexts[i];
    if (!text.empty()) RadarParameter_Parse_RegisterInfo(text.c_str(), static_cast<int>(text.size()), &lists);
  }
  RadarParameter_Parse_RegisterInfo(m_fpgaText.c_str(), static_cast<int>(m_fpgaText.size()), &lists);
}

bool CRegSettingController::TextsMatchLists() const {
  // A negative count means a text was set from outside. Another chip count means the texts were
  // made for other chips. Either way the lists cannot be taken as they are.
  if (m_textChips < 0 || m_textChips != UsedChips(m_record)) return false;
  for (int i = 0; i < RADAR_REGISTER_LIST_COUNT; ++i) {
    const CPtrListCtrl& list = m_record.RegisterInfo.lists[i];
    const std::vector<uint64_t>& items = m_textItems[i];
    // Compares number, value and order of the entries, so a reordered list counts as changed too.
    if (list.GetCount() != static_cast<int>(items.size())) return false;
    for (int k = 0; k < list.GetCount(); ++k)
      if (list.GetU64(k) != items[static_cast<size_t>(k)]) return false;
  }
  return true;
}

bool CRegSettingController::Save() {
  const bool saved = SaveRecord();
  // What the save put into the record stays, whatever the user declines later.
  if (m_registerEditMode) SettleRecord();
  return saved;
}

// Returns false when the user cancels either dialog or the file cannot be written; the window then
// stays open and the listener hears nothing. What was put into the record up to that point is
// kept.
bool CRegSettingController::SaveRecord() {
  StoreFirmwareControls();
  if (!m_view || m_view->RunApplicationSetting() != IDOK) return false;
  ClampRangeGates();
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(&m_record);
  // The lists are what gets written; their texts only when the user applied one.
  if (!TextsMatchLists()) RebuildListsFromTexts();
  if (m_fileMode) {
    // A file that did not load is written over only when the user picks it.
    if (!m_callerPath || !m_unloadedPath.empty()) {
      QString chosen;
      if (!m_view->ChooseSaveFile(QString::fromStdWString(m_loadPath), UiLoadString(IDS_REGTEXT_SAVE_FILTER),
                                  QStringLiteral("ini"), &chosen))
        return false;
      m_loadPath = m_savePath = chosen.toStdWString();
    }
    // Cleared so that a code left by an earlier call is not reported as the reason.
    errno = 0;
    if (!VRX_Interface_RadarParameter_SaveToFile(m_savePath.c_str(), &m_record)) {
      // Copied at once, since the calls that build the message may change errno.
      const int error = errno;
      ReportWriteFailure(QString::fromStdString(RegResolvedPath(m_savePath)), RegWriteFailureReason(m_savePath, error));
      return false;
    }
    // The file now holds this record, so the mark of a failed load goes, and with it the need to
    // ask for a path.
    SetUnloaded(std::wstring());
  } else if (m_callerRecord) {
    // Here the caller's record gets the edits.
    VRX_Interface_RadarParameter_Copy(m_callerRecord, &m_record);
  }
  // The listener is told last, when everything is written. Closing must not destroy this
  // controller, whose members are still used here and in Save.
  m_view->CloseAfterSave();
  if (m_listener) m_listener->OnRegisterSettingDlgSaveConfig(m_userData);
  return true;
}

bool CRegSettingController::LoadFile(const std::wstring& path) {
  // Into a scratch record first: a file that does not load must not wipe
  // the edits.
  tagRADARPARAMETER loaded;
  if (!VRX_Interface_RadarParameter_LoadFromFile(path.c_str(), &loaded)) {
    DbgOutputA(2, "CRadarRegisterSettingDlg: %s not loaded, the settings stay\r\n", WideToUtf8(path.c_str()).c_str());
    ErrorBox(UiLoadString(IDS_REGSET_LOAD_FAILED)
                 .arg(QString::fromStdString(RegResolvedPath(path)), RegLoadFailureReason(path)));
    return false;
  }
  return TakeChange(
      [&] {
        VRX_Interface_RadarParameter_Copy(&m_record, &loaded);
        // Only the load path moves. A save still goes to the caller's path, or through the
        // chooser, which starts at this file.
        m_loadPath = path;
        AfterLoad();
      },
      [] {});  // the change touches nothing before it is taken
}

void CRegSettingController::AfterLoad() {
  // Level 0 is no level: such a file's registers are made again for 1.
  if (m_record.CHIPCONFIGINFO.LowPowerLevel == 0) {
    m_record.CHIPCONFIGINFO.LowPowerLevel = 1;
    VRX_Interface_RadarParameter_UpdateRegister(&m_record, nullptr, nullptr);
  }
  // The old text is cleared before RefreshAll makes and shows the new one.
  if (m_view) m_view->ClearRegisterText();
  RefreshAll();
}

void CRegSettingController::LoadWithChooser() {
  QString chosen;
  if (!m_view || !m_view->ChooseOpenFile(QString::fromStdWString(m_loadPath), UiLoadString(IDS_REGTEXT_LOAD_FILTER), &chosen))
    return;
  LoadFile(chosen.toStdWString());
}

bool CRegSettingController::AcceptsDrop(const QStringList& files) const {
  return std::any_of(files.begin(), files.end(), [](const QString& file) {
    // Looks at the part after the last dot, in any case: both a.INI and a.b.ini pass.
    return QFileInfo(file).suffix().compare(QLatin1String("ini"), Qt::CaseInsensitive) == 0;
  });
}

void CRegSettingController::OnDrop(const QStringList& files) {
  if (!files.isEmpty()) LoadFile(files.first().toStdWString());
}

void CRegSettingController::OnDefaultProfile() {
  TakeRecordDialog(&IRegSettingView::RunDefaultProfile, [this] {
    // No check for the view is needed: TakeRecordDialog returns before this runs when there is
    // none.
    m_view->ClearRegisterText();
    RefreshAll();
  });
}

void CRegSettingController::OnEditRegister() {
  // The dialog fills lists of its own, so cancelling it or declining the change leaves the record
  // untouched.
  tagRADAR_REGISTER_INFO edited;
  if (!m_view) return;
  // Without registers of its own the record hands over what the view shows.
  std::unique_ptr<tagRADARPARAMETER> generated;
  if (m_view->RunRegisterEdit(&Shown(m_record, generated), &edited) != IDOK) return;
  TakeChange(
      [&] {
        RadarParameter_CopyRegisterInfo(&m_record.RegisterInfo, &edited);
        // The edited lists stay as they are: texts from them, no regeneration.
        GenerateRegisterTexts();
        ShowSelectedChipText();
        // The fields follow the edited lists before the panes are refreshed, so the panes show the
        // decoded values.
        DecodeChipRegisters(SelectedChip());
        RefreshPane(REGSET_PANE_SIGNAL, 1);
        RefreshPane(REGSET_PANE_DATA, 1);
        RefreshPane(REGSET_PANE_FIRMWARE, 1);
        // The edit mode goes on over the lists taken, decoded as they are now.
        RememberShownView();
      },
      [] {});  // the change touches nothing before it is taken
}

void CRegSettingController::OnRegisterEditModeClicked() {
  if (!m_view) return;
  if (!m_registerEditMode) {
    // The flag must be set before RememberShownView, which copies the record only in edit mode.
    m_registerEditMode = 1;
    m_view->SetRegisterEditMode(1);
    RememberShownView();
    return;
  }
  // The second click applies the text. Leaving edit mode first means notes from the refreshes
  // below find no typed text and ask nothing; the view still holds the text, which is read next.
  LeaveRegisterEditMode();
  const std::string text = RegEditPrepareText(m_view->GetRegisterText());
  m_chipTexts[SelectedChip()] = text;
  RadarParameter_Parse_RegisterInfo(text.c_str(), static_cast<int>(text.size()), &m_record.RegisterInfo);
  // The lists now hold what was applied; a save writes them as they are.
  RememberTextItems();
  DecodeChipRegisters(SelectedChip());
  RefreshPane(REGSET_PANE_SIGNAL, 1);
  RefreshPane(REGSET_PANE_DATA, 1);
  RefreshPane(REGSET_PANE_FIRMWARE, 1);
}

void CRegSettingController::OnFirmwareText() {
  std::unique_ptr<tagRADARPARAMETER> generated;
  // Made from the shown lists, so a record without registers of its own still gives the generated
  // ones.
  const std::string text = RegFirmwareText(&Shown(m_record, generated), SelectedChip());
  CBaseStringW folder;
  CBaseStringW start;
  GetProgramPathW(0, &folder);
  CombinePathNameW(&start, folder.GetString(), L"RegisterConfig.txt");
  QString chosen;
  if (!m_view || !m_view->ChooseSaveFile(QString::fromWCharArray(start.GetString()),
                                         UiLoadString(IDS_REGTEXT_FIRMWARE_FILTER), QStringLiteral("txt"), &chosen))
    return;
  int error = 0;
  if (!RegWriteFirmwareFile(chosen.toStdString(), text, &error))
    ReportWriteFailure(chosen, RegWriteFailureReason(chosen.toStdWString(), error));
}

void CRegSettingController::ReportWriteFailure(const QString& path, const QString& reason) {
  // "Save Failed" stays the first line.
  ErrorBox(UiLoadString(IDS_REGSET_SAVE_FAILED) + QStringLiteral("\n") + path + QStringLiteral("\n") + reason);
}

// Counts Ctrl-click releases on the label and opens the developer settings after
// REGSET_HIDDEN_CLICK_COUNT of them. A Ctrl event outside the label starts the count over, while
// events without Ctrl are ignored and do not reset it.
void CRegSettingController::OnChipLabelMouse(bool release, bool insideLabel, bool ctrl) {
  // A read-only window opens nothing that changes the record.
  if (!ctrl || m_readOnly) return;
  if (!insideLabel) {
    m_lastHiddenClick = 0;
    m_hiddenClicks = 0;
    return;
  }
  if (!release) return;
  uint32_t now = m_clock();
  // The gap is measured from the previous release, not from the first. A click that comes too late
  // is not lost: it counts as the first of a new run.
  if (m_hiddenClicks == 0 || now - m_lastHiddenClick < REGSET_HIDDEN_CLICK_MS) ++m_hiddenClicks;
  else m_hiddenClicks = 1;
  m_lastHiddenClick = now;
  if (m_hiddenClicks < REGSET_HIDDEN_CLICK_COUNT) return;
  // Reset before the dialog opens, so the next opening takes a full run of clicks again.
  m_lastHiddenClick = 0;
  m_hiddenClicks = 0;
  TakeRecordDialog(&IRegSettingView::RunDeveloperSetting, [this] {
    RefreshPane(REGSET_PANE_DATA, 1);
    OnParamChanged(true);
  });
}

void CRegSettingController::GenerateRegisterTexts() {
  const char* format = RegSettingItemFormat(m_record.CHIPCONFIGINFO.RegisterBitType);
  std::unique_ptr<tagRADARPARAMETER> generated;
  // The lists may belong to generated, which therefore has to live until the FPGA text is made.
  tagRADAR_REGISTER_INFO* shown = &Shown(m_record, generated).RegisterInfo;
  int chips = UsedChips(m_record);
  for (int i = 0; i < chips; ++i) {
    CBaseStringA text;
    RadarParameter_GenerateChipRegisterInfo(i, shown, format, &text);
    m_chipTexts[i] = text.Str();
  }
  CBaseStringA fpga;
  RadarParameter_GenerateFPGARegisterInfo(shown, format, &fpga);
  m_fpgaText = fpga.Str();
  // Remembers the record's own lists, not the generated ones that may be on show. A record without
  // registers thus matches its texts and is saved with empty lists.
  RememberTextItems();
}

// Notes what the lists hold at the moment they agree with the texts. TextsMatchLists later
// compares against this and so notices any change to the lists.
void CRegSettingController::RememberTextItems() {
  for (int i = 0; i < RADAR_REGISTER_LIST_COUNT; ++i) {
    const CPtrListCtrl& list = m_record.RegisterInfo.lists[i];
    m_textItems[i].clear();
    for (int k = 0; k < list.GetCount(); ++k) m_textItems[i].push_back(list.GetU64(k));
  }
  m_textChips = UsedChips(m_record);
}

void CRegSettingController::ShowSelectedChipText() {
  // The FPGA registers belong to no single chip, so they follow whichever chip's text is shown.
  if (m_view) m_view->ShowRegisterText(m_chipTexts[SelectedChip()] + m_fpgaText);
  // Taken right after the text is shown, so that HasTypedText starts from no typing.
  RememberShownView();
}

void CRegSettingController::DecodeChipRegisters(int chip) {
  chip = std::clamp(chip, 0, RADAR_MAX_CHIP_COUNT - 1);
  // Registers the lists lack are taken from those the record generates
  // (never from the chip's reset values), and a field changes only where
  // the lists decode differently from the generated registers alone.
  const std::unique_ptr<tagRADARPARAMETER> generated = Generated(m_record);
  CPtrArrayCtrl base;
  CPtrArrayCtrl applied;
  for (int segment = 0; segment < RADAR_REGISTER_SEGMENT_COUNT; ++segment) {
    base.AddPtrCtrl(generated->RegisterInfo.GetList(segment, chip));
    applied.AddPtrCtrl(generated->RegisterInfo.GetList(segment, chip));
  }
  // The record's own lists go in after the generated ones, so for a register found in both the
  // applied value comes last.
  for (int segment = 0; segment < RADAR_REGISTER_SEGMENT_COUNT; ++segment)
    applied.AddPtrCtrl(m_record.RegisterInfo.GetList(segment, chip));
  auto before = std::make_unique<tagRADARPARAMETER>();
  auto after = std::make_unique<tagRADARPARAMETER>();
  // Both decodes start from the same copy, so fields the parser does not set stay equal and drop
  // out of the difference.
  VRX_Interface_RadarParameter_Copy(before.get(), &m_record);
  VRX_Interface_RadarParameter_Copy(after.get(), &m_record);
  ParseChip(&base, before.get(), chip);
  ParseChip(&applied, after.get(), chip);
  // Say a field is 420, but its generated registers decode to 419.9. If the lists say the same,
  // both copies hold 419.9 and the field keeps 420; if the lists decode to 400, the copies differ
  // and the field becomes 400.
  TakeChangedChipAndWaveFields(&m_record, *before, *after);
}

// Ends the mode without applying or clearing what was typed. From here HasTypedText is false, so
// callers that still need the text read it from the view themselves.
void CRegSettingController::LeaveRegisterEditMode() {
  m_registerEditMode = 0;
  if (m_view) m_view->SetRegisterEditMode(0);
}
