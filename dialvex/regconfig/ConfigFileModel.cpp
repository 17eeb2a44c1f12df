/*
 * Moves settings between a parameter record and the form's controls by walking three tables that
 * pair a control id with a record field. Load and Save use the same tables in opposite directions,
 * while the path, the detection radios and the protocol version are handled by hand. Save writes
 * the controls back without asking which were edited, so Load has to run first. Range checks on
 * numbers are not made here; only the path length is.
 */
#include "dialvex/regconfig/ConfigFileModel.h"

#include "commora/BaseString.h"
#include "procyra/parameter/RadarParameter.h"

#include <algorithm>
#include <cwchar>

namespace {

using P = tagRADARPARAMETER;

// Check boxes and integer edits.
struct tagINT_FIELD {
  int id;
  // A function and not a pointer to member, because some fields sit inside an array element such
  // as HorzAngleInfo[0], which a pointer to member cannot name.
  int32_t* (*field)(P&);
};
struct tagDOUBLE_FIELD {
  int id;
  // Also the precision that survives a save, since Save parses the shown text: 12.346 with two
  // decimals is shown and stored as 12.35.
  int decimals;
  double* (*field)(P&);
};

// One row serves both Load and Save, so a new check box needs only its row here.
const tagINT_FIELD kChecks[] = {
    {IDC_CFG_SAVE_DATA, [](P& p) { return &p.DATASAVE.SaveData; }},
    {IDC_CFG_SAVE_CHANNEL_DATA, [](P& p) { return &p.DATASAVE.SaveChannelData; }},
    {IDC_CFG_OVERRIDE, [](P& p) { return &p.DATASAVE.UseOverrideMode; }},
    {IDC_CFG_COMPRESS, [](P& p) { return &p.DATASAVE.CompressData; }},
    {IDC_CFG_NAME_BY_TIME, [](P& p) { return &p.DATASAVE.FileNameUseSystemTime; }},
    {IDC_CFG_HORZ_ANTIPHASE, [](P& p) { return &p.OBJECTDETECT.HorzAngleInfo[0].PhaseInvert; }},
    {IDC_CFG_VERT_ANTIPHASE, [](P& p) { return &p.OBJECTDETECT.VertAngleInfo[0].PhaseInvert; }},
    {IDC_CFG_BG_ACC_REMOVE, [](P& p) { return &p.BGREMOVE.BGAccRemoveEnable; }},
    {IDC_CFG_NOISE_REMOVE, [](P& p) { return &p.BGREMOVE.NoiseRemoveEnable; }},
    {IDC_CFG_CLUTTER_REMOVE, [](P& p) { return &p.BGREMOVE.BGClusterRemoveEnable; }},
    {IDC_CFG_MULTI_TARGET, [](P& p) { return &p.OBJECTDETECT.MultiObjectTrack; }},
    {IDC_CFG_WRITE_REGISTER, [](P& p) { return &p.PROTOCOL.WriteRegister; }},
    {IDC_CFG_WRITE_FPGA_REGISTER, [](P& p) { return &p.PROTOCOL.WriteFPGARegister; }},
    {IDC_CFG_READ_VERSION, [](P& p) { return &p.PROTOCOL.ReadVersionInfo; }},
    {IDC_CFG_SET_DRIVER_TYPE, [](P& p) { return &p.PROTOCOL.SetDriverType; }},
    {IDC_CFG_CONFIG_SYS_PARAM, [](P& p) { return &p.PROTOCOL.ConfigSysParam; }},
};

const tagINT_FIELD kInts[] = {
    {IDC_CFG_COUNT_LIMIT, [](P& p) { return &p.DATASAVE.DataCountLimit; }},
    {IDC_CFG_SIZE_LIMIT, [](P& p) { return &p.DATASAVE.DataSizeLimitMB; }},
    {IDC_CFG_GATE_COUNT, [](P& p) { return &p.OBJECTDETECT.RangeGateCount; }},
    {IDC_CFG_GATE_MIN, [](P& p) { return &p.OBJECTDETECT.RangeGateMin; }},
    {IDC_CFG_GATE_MAX, [](P& p) { return &p.OBJECTDETECT.RangeGateMax; }},
    {IDC_CFG_BG_ACC_COUNT, [](P& p) { return &p.BGREMOVE.BGAccAvgCount; }},
    {IDC_CFG_ZMR_FRAME_RATE, [](P& p) { return &p.OBJECTDETECT.ZMR_DetectFrameRate; }},
    {IDC_CFG_ZMR_DISAPPEAR, [](P& p) { return &p.OBJECTDETECT.ZMR_DisappearCount; }},
    {IDC_CFG_QPN_PORT, [](P& p) { return &p.PERIPHERALDEVICE.QPN_COMPort; }},
};

const tagDOUBLE_FIELD kDoubles[] = {
    {IDC_CFG_HORZ_SPACING, 2, [](P& p) { return &p.OBJECTDETECT.HorzAngleInfo[0].Spacing; }},
    {IDC_CFG_VERT_SPACING, 2, [](P& p) { return &p.OBJECTDETECT.VertAngleInfo[0].Spacing; }},
    {IDC_CFG_NOISE_COEF, 3, [](P& p) { return &p.BGREMOVE.NoiseCoef; }},
    {IDC_CFG_MIN_ENERGY, 2, [](P& p) { return &p.OBJECTDETECT.ObjectMinEnergy; }},
    {IDC_CFG_MOD_RADIUS, 2, [](P& p) { return &p.OBJECTDETECT.MOD_ObjectAreaRadius; }},
    {IDC_CFG_MOD_JITTER, 2, [](P& p) { return &p.OBJECTDETECT.MOD_TrackMaxDistance; }},
    {IDC_CFG_ZMR_THRESHOLD, 4, [](P& p) { return &p.OBJECTDETECT.ZMR_Threshold; }},
};

// Load and SelectDetectType set each of these on every change, which keeps exactly one checked.
const int kDetectRadios[] = {IDC_CFG_DETECT_PEAK, IDC_CFG_DETECT_MOD, IDC_CFG_DETECT_ZMR};
// The protocol steps a source can be asked for.
const int kProtocolChecks[] = {IDC_CFG_READ_VERSION, IDC_CFG_SET_DRIVER_TYPE, IDC_CFG_CONFIG_SYS_PARAM};

// Characters, as DataPath holds them (not UTF-8 bytes).
bool FitsDataPath(const std::string& path) {
  // "/" with 258 letters is 259 characters and fits; 259 two-byte letters take 518 bytes and fit
  // as well.
  return Utf8ToWide(path.c_str()).size() <= static_cast<size_t>(CConfigFileModel::kMaxDataPathChars);
}

// A type without a radio of its own, such as RADAR_OBJECT_DETECT_ZTG, is shown as the peak radio,
// and Save then stores RADAR_OBJECT_DETECT_RVA.
int DetectRadioOf(int type) {
  if (type == RADAR_OBJECT_DETECT_MOD) return IDC_CFG_DETECT_MOD;
  if (type == RADAR_OBJECT_DETECT_ZMR) return IDC_CFG_DETECT_ZMR;
  return IDC_CFG_DETECT_PEAK;
}

}  // namespace

void CConfigFileModel::Load() {
  P& p = *m_record;
  for (const auto& f : kChecks) SetCheck(f.id, *f.field(p));
  for (const auto& f : kInts) SetText(f.id, std::to_string(*f.field(p)));
  for (const auto& f : kDoubles) SetText(f.id, RegFormatFixed(*f.field(p), f.decimals));
  SetText(IDC_CFG_DATA_PATH, BrowseStart());
  const int radio = DetectRadioOf(p.OBJECTDETECT.ObjectDetectType);
  for (int id : kDetectRadios) SetCheck(id, id == radio);
  const int version = p.PROTOCOL.SupportVersion;
  // Only 0 to 2 are taken as a selection; a stored 3, for example, gives -1.
  SetSelection(IDC_CFG_PROTOCOL_VERSION, version >= 0 && version <= 2 ? version : -1);

  const int source = p.CHIPCONFIGINFO.SourceType;
  const bool boardSource = source == RADAR_SOURCE_TALON2 || source == RADAR_SOURCE_TALON4;
  // A source can be in neither group: RADAR_SOURCE_SERIAL keeps the three protocol steps enabled
  // but greys the FPGA box.
  const bool noProtocol = source == RADAR_SOURCE_USB_ADAPTER || source == RADAR_SOURCE_SIMULATOR;
  for (int id : kProtocolChecks) Enable(id, !noProtocol);
  Enable(IDC_CFG_WRITE_FPGA_REGISTER, boardSource);
  // Undoes the greying of an earlier radio click when the form is loaded again.
  for (int id : {IDC_CFG_MOD_RADIUS, IDC_CFG_MOD_JITTER, IDC_CFG_ZMR_THRESHOLD}) Enable(id, true);
}

void CConfigFileModel::SelectDetectType(int radioId) {
  // Without this check an unknown id would match no radio and the loop below would clear them all.
  if (std::find(std::begin(kDetectRadios), std::end(kDetectRadios), radioId) == std::end(kDetectRadios)) return;
  for (int id : kDetectRadios) SetCheck(id, id == radioId);
  Enable(IDC_CFG_MOD_RADIUS, radioId == IDC_CFG_DETECT_MOD);
  Enable(IDC_CFG_MOD_JITTER, radioId == IDC_CFG_DETECT_MOD);
  Enable(IDC_CFG_ZMR_THRESHOLD, radioId == IDC_CFG_DETECT_ZMR);
}

std::string CConfigFileModel::BrowseStart() const {
  const wchar_t* path = m_record->DATASAVE.DataPath;
  // The count stops at RADAR_PATH_LENGTH, so the read stays bounded even if the array holds no
  // terminator.
  return WideToUtf8(path, static_cast<int>(wcsnlen(path, RADAR_PATH_LENGTH)));
}

bool CConfigFileModel::SetChosenFolder(const std::string& folder) {
  // Tested before the text is set, so a refused folder leaves the old text in place.
  if (!FitsDataPath(folder)) return false;
  SetText(IDC_CFG_DATA_PATH, folder);
  return true;
}

bool CConfigFileModel::DataPathFits() const { return FitsDataPath(Text(IDC_CFG_DATA_PATH)); }

void CConfigFileModel::Save() {
  P& p = *m_record;
  for (const auto& f : kChecks) *f.field(p) = Check(f.id);
  for (const auto& f : kInts) *f.field(p) = RegParseInt(Text(f.id));
  for (const auto& f : kDoubles) *f.field(p) = RegParseDouble(Text(f.id));
  // Only the path is skipped when it is too long; the other fields are still stored.
  if (DataPathFits()) {
    const std::wstring path = Utf8ToWide(Text(IDC_CFG_DATA_PATH).c_str());
    // Clearing the whole array removes the tail of a longer old path and supplies the terminator,
    // as at most 259 characters are copied over it.
    std::fill(std::begin(p.DATASAVE.DataPath), std::end(p.DATASAVE.DataPath), L'\0');
    std::copy(path.begin(), path.end(), p.DATASAVE.DataPath);
  }
  // Peak is the fallback when neither of the other two radios is checked.
  p.OBJECTDETECT.ObjectDetectType = Check(IDC_CFG_DETECT_MOD)   ? RADAR_OBJECT_DETECT_MOD
                                    : Check(IDC_CFG_DETECT_ZMR) ? RADAR_OBJECT_DETECT_ZMR
                                                                : RADAR_OBJECT_DETECT_RVA;
  p.PROTOCOL.SupportVersion = Selection(IDC_CFG_PROTOCOL_VERSION);
}
