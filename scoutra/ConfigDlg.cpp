/*
 * Lets the user choose where and how detection runs and writes the choice to Radar_Config.ini. One
 * parameter record carries everything: it gets defaults at construction, is loaded when the dialog
 * opens, changed by the list or handed to the register dialog, and written on Save. Closing
 * without Save leaves the file as it was.
 */
#include "scoutra/ConfigDlg.h"

#include "dialvex/controls/DialvexInterface.h"
#include "procyra/parameter/RadarConfigFile.h"

#include "commora/BaseString.h"
#include "commora/DbgOutput.h"
#include "ui/UiChooser.h"
#include "ui/UiModule.h"

#include <QComboBox>

#include <cerrno>
#include <cstring>

namespace {

constexpr int IDC_ALGORITHM = 6501;
constexpr int IDC_REGISTER_CONFIG = 6502;
constexpr UINT IDS_ERROR = 60000;
constexpr UINT IDS_CANNOT_WRITE = 60208;

const tagUI_DLG_ITEM kItems[] = {
    // The label gives the combo box room for the Chinese items.
    {-1, UI_STATIC, "Algorithm:", "算法:", 4, 8, 44, 8},
    {IDC_ALGORITHM, UI_COMBOBOX, nullptr, nullptr, 50, 6, 97, 30},
    {IDC_REGISTER_CONFIG, UI_PUSHBUTTON, "Register Config", "寄存器配置", 4, 22, 70, 15},
    {IDOK, UI_DEFPUSHBUTTON, "Save", "保存", 111, 22, 36, 15},
};
// Wide enough for a window manager's title bar to show the whole title.
const tagUI_DLG_TEMPLATE kTemplate{6500, "Parameter Setting", "参数设置", 151, 40, "黑体", 9, 0, kItems,
                                   static_cast<int>(std::size(kItems))};

// The list's texts, in eCONFIG_ALGORITHM order.
const tagUI_STRING kAlgorithms[] = {
    {CONFIG_PC_ZTG, "PC ZTG", "上位机 ZTG"},
    {CONFIG_PC_MOD, "PC MOD", "上位机 MOD"},
    {CONFIG_MCU_ZTG, "MCU ZTG", "单片机 ZTG"},
    {CONFIG_MCU_ZTG2, "MCU ZTG2", "单片机 ZTG2"},
};

}  // namespace

// An index outside the list, such as -1 for no selection, changes nothing. Fields not named here
// keep what the file gave them.
void ApplyAlgorithmItem(tagRADARPARAMETER* record, int item) {
  if (item < CONFIG_PC_ZTG || item > CONFIG_MCU_ZTG2) return;
  tagRADAR_OBJECT_DETECT_INFO& detect = record->OBJECTDETECT;
  if (item == CONFIG_PC_ZTG || item == CONFIG_PC_MOD) {
    record->CHIPCONFIGINFO.DriverType = RADAR_DRIVER_TRANSFER;
    detect.ObjectDetectType = item == CONFIG_PC_ZTG ? RADAR_OBJECT_DETECT_ZTG : RADAR_OBJECT_DETECT_MOD;
    // Set for the two PC items only; an MCU item leaves the background settings as they are.
    record->BGREMOVE.BGAccRemoveEnable = 1;
    record->BGREMOVE.BGAccAvgCount = 64;
    record->BGREMOVE.BGClusterRemoveEnable = 1;
  } else {
    record->CHIPCONFIGINFO.DriverType = RADAR_DRIVER_ALGORITHM_ZTG;
    detect.ObjectDetectType = RADAR_OBJECT_DETECT_RVA;
    // The only field that tells the two MCU items apart, and the one AlgorithmItemOf reads back.
    detect.ZTG_Version = item == CONFIG_MCU_ZTG ? 0 : 1;
    if (item == CONFIG_MCU_ZTG) detect.ZTG_UsbOutputMode = 0;
  }
  record->PROTOCOL.SetDriverType = 1;
  record->PROTOCOL.WriteRegister = 0;
}

int AlgorithmItemOf(const tagRADARPARAMETER& record) {
  // The driver type decides first, because both MCU items store the same detection type. An
  // unknown version is shown as PC ZTG.
  if (record.CHIPCONFIGINFO.DriverType == RADAR_DRIVER_ALGORITHM_ZTG) {
    switch (record.OBJECTDETECT.ZTG_Version) {
      case 0: return CONFIG_MCU_ZTG;
      case 1: return CONFIG_MCU_ZTG2;
      default: return CONFIG_PC_ZTG;
    }
  }
  // A detection type other than ZTG is shown as PC MOD.
  return record.OBJECTDETECT.ObjectDetectType == RADAR_OBJECT_DETECT_ZTG ? CONFIG_PC_ZTG : CONFIG_PC_MOD;
}

CConfigDlg::CConfigDlg(const std::string& programFolder, QWidget* parent)
    : CUiDialog(&kTemplate, parent), m_programFolder(programFolder) {
  VRX_Interface_RadarParameter_Init(&m_record);
}

bool CConfigDlg::OnInitDialog() {
  // Joined without a separator, so the program folder must end with one.
  m_path = Utf8ToWide((m_programFolder + "Radar_Config.ini").c_str());
  // A file that does not load leaves the defaults, which Save then writes.
  VRX_Interface_RadarParameter_LoadFromFile(m_path.c_str(), &m_record);
  auto* list = static_cast<QComboBox*>(GetDlgItem(IDC_ALGORITHM));
  const bool chinese = UiGetLanguage() == 2052;
  for (const tagUI_STRING& item : kAlgorithms) list->addItem(QString::fromUtf8(chinese ? item.chinese : item.english));
  // The list index is used as the algorithm number, so the texts must keep the enum's order.
  // Selecting by code does not emit activated: a file with version 7 shows PC ZTG but keeps its 7
  // until the user picks an item.
  list->setCurrentIndex(AlgorithmItemOf(m_record));
  // Only the user's choice writes the record, as a selection change does.
  connect(list, &QComboBox::activated, this, [this](int item) { ApplyAlgorithmItem(&m_record, item); });
  return true;
}

void CConfigDlg::OnCommand(int id) {
  // Works on this dialog's own record, so whatever it changes there goes into the file with Save.
  if (id == IDC_REGISTER_CONFIG) VRX_RegisterSettingDlg_DoModal(0, this, &m_record);
  else CUiDialog::OnCommand(id);
}

void CConfigDlg::OnOK() {
  if (!VRX_Interface_RadarParameter_SaveToFile(m_path.c_str(), &m_record)) {
    // Copied at once, since the conversion and logging below may overwrite errno.
    const int error = errno;
    const std::string path = WideToUtf8(m_path.c_str());
    DbgOutputA(3, "CConfigDlg: cannot write %s: %s\r\n", path.c_str(), std::strerror(error));
    // The dialog stays open with the choice, so the user can free the file
    // and save again.
    UiMessageBox(this, UiLoadString(IDS_CANNOT_WRITE).arg(QString::fromStdString(path),
                                                          QString::fromLocal8Bit(std::strerror(error))),
                 UiLoadString(IDS_ERROR), MB_ICONERROR);
    return;
  }
  // Reached only after the file was written, so IDOK tells the caller that the save succeeded.
  EndDialog(IDOK);
}
