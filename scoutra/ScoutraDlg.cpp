#include "scoutra/ScoutraDlg.h"

#include "procyra/parameter/RadarParameter.h"
#include "procyra/pipeline/RadarCtrlExports.h"

#include "commora/BaseString.h"

#include <QPainter>

namespace {

const tagUI_DLG_ITEM kItems[] = {
    {1001, UI_STATIC, "Scoutra", nullptr, 3, 0, 144, 16},
};
const tagUI_DLG_TEMPLATE kTemplate{1000, "Scoutra", nullptr, 423, 240, "黑体", 9, UI_DS_POPUP, kItems, 1};

}  // namespace

CScoutraDlg::CScoutraDlg(XMLParser& document, const std::string& programFolder)
    : CUiDialog(&kTemplate), m_document(document), m_programFolder(programFolder) {
  std::wstring config = Utf8ToWide((programFolder + "Radar_Config.ini").c_str());
  VRX_Interface_RadarCtrl_LoadConfigFromFile(config.c_str());
  m_settings.gateMin = gRadarParameter.OBJECTDETECT.RangeGateMin;
  m_settings.gateMax = gRadarParameter.OBJECTDETECT.RangeGateMax;
}

CScoutraDlg::~CScoutraDlg() { m_settings.SaveAppConfig(m_document, m_programFolder); }

bool CScoutraDlg::OnInitDialog() {
  m_settings.LoadAppConfig(m_document, m_programFolder);
  if (QWidget* title = GetDlgItem(1001)) title->setStyleSheet("color: white");
  return true;
}

void CScoutraDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgb(kScoutraBackground));
}
