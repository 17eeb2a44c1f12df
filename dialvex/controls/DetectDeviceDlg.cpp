/*
 * Runs a device probe on a worker thread behind a modal dialog and hands its four results to the
 * caller. Setting up the dialog starts the worker; the worker stores what it found and posts a
 * message, and handling that message on the GUI thread ends the modal loop. The export then joins
 * the worker before it copies the results out.
 */
#include "dialvex/controls/DetectDeviceDlg.h"

#include "dialvex/controls/ColorStatic.h"
#include "dialvex/controls/ExportGuard.h"
#include "procyra/control/RadarDeviceExports.h"

namespace {

constexpr int IDC_DETECT_TEXT = 50401;

const tagUI_DLG_ITEM kItems[] = {
    {IDC_DETECT_TEXT, UI_CUSTOM, "Detecting mmWave device...", "正在检测毫米波设备...", 1, 1, 206, 85, 0,
     &CColorStatic::Create},
};
const tagUI_DLG_TEMPLATE kTemplate{50400, "Detect Device", "检测设备", 209, 87, "黑体", 9, 0, kItems, 1};

}  // namespace

CDetectDeviceDlg::CDetectDeviceDlg(QWidget* parent, DetectFunc detect)
    : CUiDialog(&kTemplate, parent), m_detect(detect ? detect : &VRX_Interface_RadarDevice_DetectRadarDevice) {}

// Joined in the destructor body, while the texts and the port the worker writes to still exist.
CDetectDeviceDlg::~CDetectDeviceDlg() { Join(); }

void CDetectDeviceDlg::Join() { m_worker.StopThread(); }

bool CDetectDeviceDlg::OnInitDialog() {
  auto* text = static_cast<CColorStatic*>(GetDlgItem(IDC_DETECT_TEXT));
  InitColorStatic(text, -1, Gdiplus::Color(palette().color(QPalette::Button).rgb()).ToCOLORREF(), nullptr, 10, 0);
  m_source = 0;
  m_serialPort = 0;
  // Started last, since the worker may write the source and port at once and the resets above
  // would wipe its answer.
  m_worker.StartThread("DetectDeviceDlg", this, 0, 0, 0x400000, 0);
  return true;
}

unsigned int CDetectDeviceDlg::ThreadProc(uint64_t) {
  m_source = m_detect(&m_version, &m_serial, &m_serialPort);
  // Posted after the results are stored; the dialog is ended from OnMessage because widgets may
  // only be touched on the GUI thread.
  PostMessage(WM_DETECTDEVICE_DONE);
  return 0;
}

long long CDetectDeviceDlg::OnMessage(UINT msg, uint64_t wParam, int64_t lParam) {
  if (msg != WM_DETECTDEVICE_DONE) return CUiDialog::OnMessage(msg, wParam, lParam);
  EndDialog(IDOK);
  return 0;
}

long long VRX_DetectDeviceDlg_DoModal(QWidget* parent, eRADAR_SOURCE_TYPE& source, CBaseStringA& text1,
                                      CBaseStringA& text2, int& serialPort) {
  return VrxExportGuard(__func__, -1LL, [&]() -> long long {
    CDetectDeviceDlg dlg(parent);
    long long result = dlg.DoModal();
    // The worker wrote the results; they are read once it has ended.
    dlg.Join();
    text1 = dlg.Version();
    text2 = dlg.Serial();
    serialPort = dlg.SerialPort();
    source = static_cast<eRADAR_SOURCE_TYPE>(dlg.Source());
    return result;
  });
}
