/*
 * Shows the application settings as a form laid out by a static table and ties its controls to
 * m_model. Every time the program shows the dialog, the model is loaded and copied into the
 * controls; RegFormRead brings the user's edits back before the model acts on them. Choosing a
 * detection type reads, changes the model and shows the form again, while OK reads, checks the
 * data path and saves. A path the model refuses is reported in a balloon, and on OK the dialog
 * stays open.
 */
#include "dialvex/regconfig/ConfigFileDlg.h"

#include "dialvex/controls/ControlTexts.h"
#include "dialvex/controls/DigitalEdit.h"
#include "dialvex/regconfig/RegFormDlg.h"
#include "dialvex/regconfig/RegShownTexts.h"

#include "ui/UiChooser.h"
#include "ui/UiModule.h"

#include <QShowEvent>

namespace {

constexpr UINT IDS_OVERRIDE_TIP = 60400;
constexpr UINT IDS_PATH_TOO_LONG = 60401;
// Width in pixels of the table that wraps the tooltip text.
constexpr int kTipMaxWidth = 250;

// Rows give the id, kind, English and Chinese text, position and size. Captions and frames have id
// -1 because no code looks them up. UI_CUSTOM rows end with the function that creates their
// widget, which is why the code below casts those controls to CXEdit or CDigitalEdit.
const tagUI_DLG_ITEM kItems[] = {
    {-1, UI_GROUPBOX, "Data Storage", "数据存储", 7, 4, 316, 66},
    {IDC_CFG_SAVE_DATA, UI_CHECKBOX, "Save Data", "保存数据", 14, 18, 52, 10},
    {IDC_CFG_DATA_PATH, UI_CUSTOM, nullptr, nullptr, 68, 17, 226, 12, 0, &CXEdit::Create},
    {IDC_CFG_BROWSE, UI_PUSHBUTTON, "...", "...", 298, 17, 18, 12},
    {IDC_CFG_SAVE_CHANNEL_DATA, UI_CHECKBOX, "Save Channel Data", "保存通道数据", 14, 34, 80, 10},
    {IDC_CFG_OVERRIDE, UI_CHECKBOX, "Override", "覆盖", 98, 34, 48, 10},
    {IDC_CFG_COMPRESS, UI_CHECKBOX, "Compress", "压缩", 150, 34, 48, 10},
    {IDC_CFG_NAME_BY_TIME, UI_CHECKBOX, "Naming by time", "按时间命名", 202, 34, 70, 10},
    {-1, UI_STATIC, "File # limit", "文件数上限", 14, 52, 48, 8},
    {IDC_CFG_COUNT_LIMIT, UI_EDIT, nullptr, nullptr, 64, 50, 40, 12},
    {-1, UI_STATIC, "Size limit(MB)", "大小上限(MB)", 114, 52, 56, 8},
    {IDC_CFG_SIZE_LIMIT, UI_EDIT, nullptr, nullptr, 172, 50, 40, 12},

    {-1, UI_GROUPBOX, "Target Det. Config", "目标检测配置", 7, 74, 316, 140},
    {-1, UI_STATIC, "# of Gate:", "距离门数:", 14, 88, 40, 8},
    {IDC_CFG_GATE_COUNT, UI_EDIT, nullptr, nullptr, 56, 86, 36, 12},
    {-1, UI_STATIC, "Det. Range", "检测范围", 102, 88, 40, 8},
    {IDC_CFG_GATE_MIN, UI_EDIT, nullptr, nullptr, 144, 86, 32, 12},
    {IDC_CFG_GATE_MAX, UI_EDIT, nullptr, nullptr, 180, 86, 32, 12},
    {-1, UI_STATIC, "Ant. Intvl.(mm):", "天线间距(mm):", 14, 104, 64, 8},
    {-1, UI_STATIC, "Azm.", "方位", 80, 104, 20, 8},
    {IDC_CFG_HORZ_SPACING, UI_EDIT, nullptr, nullptr, 102, 102, 40, 12},
    {-1, UI_STATIC, "Elv.", "俯仰", 148, 104, 20, 8},
    {IDC_CFG_VERT_SPACING, UI_EDIT, nullptr, nullptr, 170, 102, 40, 12},
    {-1, UI_STATIC, "Antiphase:", "反相:", 14, 120, 44, 8},
    {IDC_CFG_HORZ_ANTIPHASE, UI_CHECKBOX, "Azimuth", "方位", 60, 119, 48, 10},
    {IDC_CFG_VERT_ANTIPHASE, UI_CHECKBOX, "Elevation", "俯仰", 112, 119, 52, 10},
    {IDC_CFG_BG_ACC_REMOVE, UI_CHECKBOX, "Cum. avg. BG remove:Cum.", "累积平均背景去除:次数", 14, 135, 108, 10},
    {IDC_CFG_BG_ACC_COUNT, UI_CUSTOM, nullptr, nullptr, 124, 134, 34, 12, 0, &CDigitalEdit::Create},
    {IDC_CFG_NOISE_REMOVE, UI_CHECKBOX, "Base noise:", "底噪:", 162, 135, 56, 10},
    {IDC_CFG_NOISE_COEF, UI_EDIT, nullptr, nullptr, 219, 134, 30, 12},
    {IDC_CFG_CLUTTER_REMOVE, UI_CHECKBOX, "Clutter remove", "杂波去除", 252, 135, 67, 10},
    {-1, UI_STATIC, "Target energy thr.:", "目标能量门限:", 14, 152, 76, 8},
    {IDC_CFG_MIN_ENERGY, UI_EDIT, nullptr, nullptr, 92, 150, 40, 12},
    {IDC_CFG_MULTI_TARGET, UI_CHECKBOX, "Multi-target", "多目标", 138, 151, 62, 10},
    {IDC_CFG_DETECT_PEAK, UI_RADIOBUTTON, "Peak det.", "峰值检测", 14, 167, 50, 10},
    {IDC_CFG_DETECT_MOD, UI_RADIOBUTTON, "MOD", "MOD", 68, 167, 34, 10},
    {IDC_CFG_DETECT_ZMR, UI_RADIOBUTTON, "Multi-human Trk.", "多人跟踪", 106, 167, 76, 10},
    {-1, UI_STATIC, "Radius(m)", "半径(m)", 14, 184, 38, 8},
    {IDC_CFG_MOD_RADIUS, UI_EDIT, nullptr, nullptr, 54, 182, 36, 12},
    {-1, UI_STATIC, "Jitter(m)", "抖动(m)", 98, 184, 36, 8},
    {IDC_CFG_MOD_JITTER, UI_EDIT, nullptr, nullptr, 136, 182, 36, 12},
    {-1, UI_STATIC, "Thr.", "门限", 180, 184, 20, 8},
    {IDC_CFG_ZMR_THRESHOLD, UI_EDIT, nullptr, nullptr, 202, 182, 40, 12},
    {-1, UI_STATIC, "Det. frm. rate", "检测帧率", 14, 200, 56, 8},
    {IDC_CFG_ZMR_FRAME_RATE, UI_EDIT, nullptr, nullptr, 72, 198, 36, 12},
    {-1, UI_STATIC, "Abs. freq.", "消失次数", 114, 200, 40, 8},
    {IDC_CFG_ZMR_DISAPPEAR, UI_EDIT, nullptr, nullptr, 156, 198, 36, 12},

    {-1, UI_STATIC, "MCU proto. type:", "MCU协议类型:", 7, 222, 64, 8},
    {IDC_CFG_PROTOCOL_VERSION, UI_COMBOBOX, nullptr, nullptr, 74, 220, 100, 60},
    {IDC_CFG_WRITE_REGISTER, UI_CHECKBOX, "Register", "寄存器", 7, 238, 46, 10},
    {IDC_CFG_WRITE_FPGA_REGISTER, UI_CHECKBOX, "FPGA register", "FPGA寄存器", 56, 238, 64, 10},
    {IDC_CFG_READ_VERSION, UI_CHECKBOX, "HW Info.", "硬件信息", 124, 238, 48, 10},
    {IDC_CFG_SET_DRIVER_TYPE, UI_CHECKBOX, "Driver type", "驱动类型", 176, 238, 56, 10},
    {IDC_CFG_CONFIG_SYS_PARAM, UI_CHECKBOX, "Sys. param.", "系统参数", 236, 238, 56, 10},
    {-1, UI_STATIC, "Induct. LED port:", "感应灯串口:", 7, 256, 68, 8},
    {IDC_CFG_QPN_PORT, UI_EDIT, nullptr, nullptr, 77, 254, 32, 12},
    {IDOK, UI_DEFPUSHBUTTON, "Save", "保存", 273, 252, 50, 14},
};
// The count comes from the array itself, so rows can be added without changing a number here.
const tagUI_DLG_TEMPLATE kTemplate{IDD_CONFIG_FILE, "Application Setting", "应用设置", 330, 273, "黑体", 9, 0,
                                   kItems, static_cast<int>(std::size(kItems))};

}  // namespace

// Only hands the record to the model; nothing is loaded until the dialog is shown.
CConfigFileDlg::CConfigFileDlg(QWidget* parent, tagRADARPARAMETER* record)
    : CUiDialog(&kTemplate, parent), m_model(record) {}

// Sets up what does not depend on the record: limits, list items and the tooltip. The values come
// later, in showEvent.
bool CConfigFileDlg::OnInitDialog() {
  // The cast gives null if the control is absent or of another class, and the set-up is then
  // skipped.
  if (auto* count = dynamic_cast<CDigitalEdit*>(GetDlgItem(IDC_CFG_BG_ACC_COUNT))) {
    count->SetValueType(DIGITAL_EDIT_UINT32);
    // Uses the model's own constant, so the edit and the model agree on the minimum.
    count->SetMustMinValue(CConfigFileModel::kMinBGAccAvgCount, ControlText(CONTROL_TEXT_MIN_VALUE));
  }
  // The two lists must stay parallel, with the same choice at the same place in each language.
  RegFormFillCombo(this, IDC_CFG_PROTOCOL_VERSION, {"V0-No Return Code", "V1-Has Return Code", "V2-String Version"},
                   {"V0-无返回码", "V1-有返回码", "V2-字符串版本"});
  // Qt renders the table as rich text and wraps it to the fixed width. Escaping keeps characters
  // such as < and & in the loaded text from being read as markup.
  if (QWidget* override = GetDlgItem(IDC_CFG_OVERRIDE))
    override->setToolTip(QStringLiteral("<table width=\"%1\"><tr><td>%2</td></tr></table>")
                             .arg(kTipMaxWidth)
                             .arg(UiLoadString(IDS_OVERRIDE_TIP).toHtmlEscaped()));
  return true;
}

void CConfigFileDlg::showEvent(QShowEvent* event) {
  // Spontaneous events come from the window system, for example when a minimised window is
  // restored. Loading then would discard edits not yet saved.
  if (!event->spontaneous()) {
    m_model.Load();
    RegFormShow(this, m_model);
  }
  CUiDialog::showEvent(event);
}

void CConfigFileDlg::OnCommand(int id) {
  switch (id) {
    case IDC_CFG_DETECT_PEAK:
    case IDC_CFG_DETECT_MOD:
    case IDC_CFG_DETECT_ZMR:
      // Read before the type changes: RegFormShow rewrites the controls from the model, and
      // anything typed but not read would be lost.
      RegFormRead(this, &m_model);
      m_model.SelectDetectType(id);
      RegFormShow(this, m_model);
      break;
    case IDC_CFG_BROWSE: {
      QString folder;
      // Cancelling the chooser leaves both the model and the edit as they were.
      if (!UiChooseFolder(this, UiLoadString(IDS_REGTEXT_DATA_FOLDER), QString::fromStdString(m_model.BrowseStart()),
                          &folder))
        break;
      // Only the path edit is updated, so unsaved text in the other controls stays. The edit must
      // show the accepted folder because a later RegFormRead takes the controls' contents.
      if (m_model.SetChosenFolder(folder.toStdString())) SetDlgItemText(IDC_CFG_DATA_PATH, folder);
      else RefusePath();
      break;
    }
    default: CUiDialog::OnCommand(id);
  }
}

void CConfigFileDlg::OnOK() {
  // Must come first, so that the path check and the save work on what is on screen.
  RegFormRead(this, &m_model);
  // A refused path returns before EndDialog and Save: nothing is saved, and the user can correct
  // the text.
  if (!m_model.DataPathFits()) {
    RefusePath();
    return;
  }
  EndDialog(IDOK);
  m_model.Save();
}

// Shared by browsing and OK, so both refusals look the same. The balloon is attached to the path
// edit; without a CXEdit there, nothing is shown.
void CConfigFileDlg::RefusePath() {
  if (auto* path = dynamic_cast<CXEdit*>(GetDlgItem(IDC_CFG_DATA_PATH)))
    path->ShowBalloonTip(ControlText(CONTROL_TEXT_DATA_INVALID), UiLoadString(IDS_PATH_TOO_LONG), TTI_ERROR,
                         IDS_PATH_TOO_LONG);
}
