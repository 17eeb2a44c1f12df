// The device detection dialog (template 50400): a fixed text while the
// worker thread "DetectDeviceDlg" asks the radar library to find a board
// of the source kind configured in gRadarParameter. The worker posts
// WM_DETECTDEVICE_DONE when the answer is there, and the dialog ends with
// IDOK; nothing else ends it (Esc, Enter and the close box are ignored),
// so the caller always gets an answer. A board that was not found is the
// source kind 0.
//
// Threads: the dialog on the GUI thread. The worker writes the source
// kind, the two texts and the port; they are read only after the worker
// was joined (Join, or the destructor).
#pragma once

#include "dialvex/controls/DialvexInterface.h"
#include "ui/UiDialog.h"

#include "commora/BaseString.h"
#include "commora/BaseThread.h"

constexpr UINT WM_DETECTDEVICE_DONE = WM_USER + 256;

class CDetectDeviceDlg : public CUiDialog, public IThreadFuncInterface {
public:
  // The detection the worker runs (null: the radar library's); a test may
  // give its own. It returns the source kind found (0: none).
  using DetectFunc = int (*)(CBaseStringA* version, CBaseStringA* serial, int* port);

  explicit CDetectDeviceDlg(QWidget* parent, DetectFunc detect = nullptr);
  ~CDetectDeviceDlg() override;  // joins the worker

  // Waits for the worker; afterwards the results below are final.
  void Join();
  int Source() const { return m_source; }
  const CBaseStringA& Version() const { return m_version; }
  const CBaseStringA& Serial() const { return m_serial; }
  int SerialPort() const { return m_serialPort; }

protected:
  bool OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  long long OnMessage(UINT msg, uint64_t wParam, int64_t lParam) override;

private:
  unsigned int ThreadProc(uint64_t parameter) override;

  DetectFunc m_detect;
  CBaseThread m_worker;
  int m_source = 0;
  CBaseStringA m_version;
  CBaseStringA m_serial;
  int m_serialPort = 0;
};
