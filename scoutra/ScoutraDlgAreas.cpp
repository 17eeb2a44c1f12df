// The main window's areas: the area dialog and its commands, the drawing
// of a polygon by clicks on the sector, the stored areas and monitor
// points of the settings, and the parameter dialog.
#include "scoutra/ScoutraDlg.h"

#include "procyra/pipeline/control/RadarCtrlExports.h"
#include "scoutra/AreaMonitorModel.h"
#include "scoutra/ConfigDlg.h"
#include "scoutra/ObjectSectorWnd.h"

#include "ui/UiHandles.h"

#include <QPainter>
#include <QPaintEvent>

#include <algorithm>

// The red marks of the clicks of a polygon being drawn, over the whole
// main window; it takes no input.
class CAreaDrawOverlay : public QWidget {
public:
  explicit CAreaDrawOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName("areaDrawOverlay");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    resize(parent->size());
    hide();
  }
  void Add(const QPoint& point) {
    m_points.push_back(point);
    resize(parentWidget()->size());
    show();
    raise();
    update();
  }
  void Clear() {
    m_points.clear();
    hide();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QColor red(0xFF, 0, 0);
    painter.setPen(QPen(red, 2));
    painter.setBrush(red);
    for (size_t i = 0; i < m_points.size(); ++i) {
      const QPoint& p = m_points[i];
      painter.drawEllipse(QRect(p.x() - 2, p.y() - 2, 4, 4));
      if (i > 0) painter.drawLine(m_points[i - 1], p);
    }
  }

private:
  std::vector<QPoint> m_points;
};

void CScoutraDlg::SetUpAreaDialog() {
  const int gateCount = gRadarParameter.OBJECTDETECT.RangeGateCount;
  const double gateMax = std::clamp(m_settings.gateMax, 0.0, std::max(0.0, gateCount - 1.0));
  const double gateMin = std::clamp(m_settings.gateMin, 0.0, gateMax);
  m_areaDlg.SetGateRange(gateMin, gateMax, gateCount);
  m_areaDlg.SetDetectButtons(m_settings.algorithmAreaEnable);
  m_areaDlg.Create();
  m_areaDlg.SetListener(this, 0);
  m_drawOverlay = new CAreaDrawOverlay(this);
}

void CScoutraDlg::LoadMonitorAreas() {
  LoadStoredAreas(m_document, m_sector->Model());
  m_sector->update();
}

void CScoutraDlg::LoadMonitorArea2() {
  ::LoadMonitorArea2(m_document, m_sector->Model(), m_settings.angleStart, m_settings.angleStop,
                     m_settings.topViewMode);
  m_sector->update();
}

void CScoutraDlg::LoadMonitorPoints() {
  ::LoadMonitorPoints(m_document, m_sector->Model());
  m_sector->update();
}

void CScoutraDlg::OnAreaMonitorGateRangeApply(double gateMin, double gateMax, uint64_t) {
  m_settings.gateMin = gateMin;
  m_settings.gateMax = gateMax;
  m_sector->SetGateRange(gateMin, gateMax, gRadarParameter.OBJECTDETECT.RangeGateCount);
  m_sector->update();
  SaveGateRange(m_document, gateMin, gateMax);
}

void CScoutraDlg::StartDrawing(int mode) {
  m_drawMode = mode;
  m_drawPoints.clear();
  m_drawOverlay->Clear();
  UiSetCapture(this);
}

// The colours of the finished area are the dialog's at the right click.
void CScoutraDlg::OnAreaMonitorAddMonitorArea(COLORREF, COLORREF, uint64_t) { StartDrawing(1); }
void CScoutraDlg::OnAreaMonitorAddDetectArea(COLORREF, COLORREF, uint64_t) { StartDrawing(2); }

void CScoutraDlg::OnAreaMonitorDelAllMonitorArea(uint64_t) {
  m_sector->ClearMonitorAreas();
  m_sector->update();
  DeleteStoredAreas(m_document, SECTOR_MONITOR_AREAS);
}

void CScoutraDlg::OnAreaMonitorDelAllDetectArea(uint64_t) {
  m_sector->ClearAlgorithmAreas();
  m_sector->update();
  DeleteStoredAreas(m_document, SECTOR_DETECTION_AREAS);
}

void CScoutraDlg::OnLButtonUp(const QPoint& point) {
  if (m_drawMode == 0 || m_drawPoints.size() >= static_cast<size_t>(kMaxDrawnAreaPoints)) return;
  const QPoint inSector = m_sector->mapFrom(this, point);
  const RECT r = m_sector->SectorRect();
  if (inSector.x() < r.left || inSector.x() >= r.right || inSector.y() < r.top || inSector.y() >= r.bottom) return;
  m_drawPoints.push_back({inSector.y() - r.top, inSector.x() - r.left});
  m_drawOverlay->Add(point);
}

void CScoutraDlg::OnRButtonDown() {
  if (m_drawMode != 0 && m_drawPoints.size() >= 3) {
    const RECT r = m_sector->SectorRect();
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    const COLORREF inactive = m_areaDlg.InactiveColour();
    const COLORREF active = m_areaDlg.ActiveColour();
    const int count = static_cast<int>(m_drawPoints.size());
    if (m_drawMode == 1) {
      SaveDrawnArea(m_document, SECTOR_MONITOR_AREAS, m_drawPoints, inactive, active, width, height);
      m_sector->AddMonitorArea(m_drawPoints.data(), count, nullptr, 0, inactive, active);
    } else {
      SaveDrawnArea(m_document, SECTOR_DETECTION_AREAS, m_drawPoints, inactive, active, width, height);
      m_sector->AddAlgorithmArea(m_drawPoints.data(), count, inactive, active);
    }
    m_sector->update();
  }
  m_drawPoints.clear();
  m_drawMode = 0;
  m_drawOverlay->Clear();
  UiReleaseCapture();
}

void CScoutraDlg::OpenParameterDialog() {
  CConfigDlg dialog(m_programFolder, this);
  dialog.DoModal();
}
