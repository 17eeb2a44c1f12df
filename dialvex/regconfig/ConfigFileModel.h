// The controller of the "Application Setting" dialog (CConfigFileDlg): the
// application's own settings of a parameter record (recording, target
// detection, command-protocol options, the induction light's port).
//
// Load fills the controls from the record; the dialog hands the user's
// texts and clicks back; Save writes every control into the record. Until
// Save the record is untouched, so Cancel needs nothing.
//
// The record belongs to the caller and must outlive the controller. GUI
// thread only.
#pragma once

#include "dialvex/regconfig/RegFormModel.h"

#include <string>

struct tagRADARPARAMETER;

// Control ids of the dialog (template 51700).
constexpr int IDD_CONFIG_FILE = 51700;
constexpr int IDC_CFG_SAVE_DATA = 51701;
constexpr int IDC_CFG_DATA_PATH = 51702;
constexpr int IDC_CFG_BROWSE = 51703;
constexpr int IDC_CFG_SAVE_CHANNEL_DATA = 51704;
constexpr int IDC_CFG_OVERRIDE = 51705;
constexpr int IDC_CFG_COMPRESS = 51706;
constexpr int IDC_CFG_SIZE_LIMIT = 51707;
constexpr int IDC_CFG_COUNT_LIMIT = 51708;
constexpr int IDC_CFG_NAME_BY_TIME = 51709;
constexpr int IDC_CFG_GATE_COUNT = 51720;
constexpr int IDC_CFG_GATE_MIN = 51721;
constexpr int IDC_CFG_GATE_MAX = 51722;
constexpr int IDC_CFG_BG_ACC_REMOVE = 51723;
constexpr int IDC_CFG_BG_ACC_COUNT = 51724;
constexpr int IDC_CFG_NOISE_REMOVE = 51725;
constexpr int IDC_CFG_NOISE_COEF = 51726;
constexpr int IDC_CFG_CLUTTER_REMOVE = 51727;
constexpr int IDC_CFG_HORZ_SPACING = 51728;
constexpr int IDC_CFG_VERT_SPACING = 51729;
constexpr int IDC_CFG_HORZ_ANTIPHASE = 51730;
constexpr int IDC_CFG_VERT_ANTIPHASE = 51731;
constexpr int IDC_CFG_MIN_ENERGY = 51732;
constexpr int IDC_CFG_DETECT_PEAK = 51733;
constexpr int IDC_CFG_DETECT_MOD = 51734;
constexpr int IDC_CFG_DETECT_ZMR = 51735;
constexpr int IDC_CFG_MULTI_TARGET = 51736;
constexpr int IDC_CFG_MOD_RADIUS = 51737;
constexpr int IDC_CFG_MOD_JITTER = 51738;
constexpr int IDC_CFG_ZMR_THRESHOLD = 51739;
constexpr int IDC_CFG_ZMR_FRAME_RATE = 51740;
constexpr int IDC_CFG_ZMR_DISAPPEAR = 51741;
constexpr int IDC_CFG_QPN_PORT = 51750;
constexpr int IDC_CFG_PROTOCOL_VERSION = 51760;
constexpr int IDC_CFG_READ_VERSION = 51761;
constexpr int IDC_CFG_SET_DRIVER_TYPE = 51762;
constexpr int IDC_CFG_WRITE_REGISTER = 51763;
constexpr int IDC_CFG_WRITE_FPGA_REGISTER = 51764;
constexpr int IDC_CFG_CONFIG_SYS_PARAM = 51765;

class CConfigFileModel : public CRegFormModel {
public:
  // DataPath holds this many characters besides its terminator.
  static constexpr int kMaxDataPathChars = 259;
  // The averaging count the numeric edit insists on.
  static constexpr int kMinBGAccAvgCount = 16;

  explicit CConfigFileModel(tagRADARPARAMETER* record) : m_record(record) {}

  // Every control from the record; the protocol check boxes enabled by
  // SourceType; Radius, Jitter and Thr. all enabled.
  void Load();
  // A click on a detection radio (51733..51735): selects it and enables
  // the fields that detector uses.
  void SelectDetectType(int radioId);
  // Where the folder browser starts: the record's DataPath.
  std::string BrowseStart() const;
  // A folder the browser returned goes into the path text; one longer than
  // DataPath holds is refused (false, text unchanged), never cut.
  bool SetChosenFolder(const std::string& folder);
  // The path text fits DataPath.
  bool DataPathFits() const;
  // Every control into the record. A path text longer than DataPath holds
  // leaves DataPath as it was.
  void Save();

private:
  tagRADARPARAMETER* m_record;
};
