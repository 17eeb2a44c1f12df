// The main window as the area controller's view: the area dialog, the
// clicks on the sector and their red marks while a polygon is drawn, and
// the parameter dialog.
#include "scoutra/ScoutraDlg.h"

#include "scoutra/ConfigDlg.h"
#include "scoutra/ObjectSectorWnd.h"

#include "ui/UiHandles.h"

#include <QPainter>
#include <QPaintEvent>

#include <vector>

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
  const tagAREA_GATE_RANGE gates = AreaDialogGateRange(m_settings, gRadarParameter.OBJECTDETECT.RangeGateCount);
  m_areaDlg.SetGateRange(gates.gateMin, gates.gateMax, gates.gateCount);
  m_areaDlg.SetDetectButtons(m_settings.algorithmAreaEnable);
  m_areaDlg.Create();
  m_areaDlg.SetListener(&m_areas, 0);
  m_drawOverlay = new CAreaDrawOverlay(this);
}

void CScoutraDlg::BeginAreaDrawing() {
  m_drawOverlay->Clear();
  UiSetCapture(this);
}

void CScoutraDlg::EndAreaDrawing() {
  m_drawOverlay->Clear();
  UiReleaseCapture();
}

void CScoutraDlg::MarkAreaPoint(const tagPOLYGON_POINT& point) {
  const RECT r = m_sector->SectorRect();
  m_drawOverlay->Add(m_sector->mapTo(this, QPoint(r.left + point.y, r.top + point.x)));
}

void CScoutraDlg::OnLButtonUp(const QPoint& point) {
  const QPoint inSector = m_sector->mapFrom(this, point);
  m_areas.AddPoint(inSector.x(), inSector.y());
}

void CScoutraDlg::OpenParameterDialog() {
  CConfigDlg dialog(m_programFolder, this);
  dialog.DoModal();
}
