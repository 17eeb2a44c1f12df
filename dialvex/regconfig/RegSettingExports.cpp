// The exports of the register configuration window.
#include "dialvex/controls/DialvexHandles.h"
#include "dialvex/regconfig/RadarRegisterSettingDlg.h"

// Opens the register setting dialog for outside callers, either modally or behind a handle, from
// an ini path or from a parameter record. The modal calls build the dialog on the stack, passing 1
// first, so it is gone once DoModal has returned its result. The create calls pass 0 and return a
// handle, which the reload, listener, show and destroy calls then take. Every body runs inside
// VrxExportGuard.
long long VRX_RegisterSettingDlg_DoModal(int readOnly, QWidget* parent, const wchar_t* iniPath) {
  return VrxExportGuard(__func__, -1LL, [&]() -> long long {
    CRadarRegisterSettingDlg dialog(1, readOnly, iniPath, parent);
    return dialog.DoModal();
  });
}

long long VRX_RegisterSettingDlg_DoModal(int readOnly, QWidget* parent, tagRADARPARAMETER* param) {
  return VrxExportGuard(__func__, -1LL, [&]() -> long long {
    CRadarRegisterSettingDlg dialog(1, readOnly, param, parent);
    return dialog.DoModal();
  });
}

VRX_DLG_HANDLE VRX_RegisterSettingDlg_Create(int readOnly, QWidget* parent, const wchar_t* iniPath) {
  return VrxExportGuard(__func__, [&]() -> VRX_DLG_HANDLE {
    return DialvexCreateDlg<CRadarRegisterSettingDlg>(0, readOnly, iniPath, parent);
  });
}

// The overloads differ only in the last pointer's type, so a bare nullptr there is ambiguous and
// must be cast.
VRX_DLG_HANDLE VRX_RegisterSettingDlg_Create(int readOnly, QWidget* parent, tagRADARPARAMETER* param) {
  return VrxExportGuard(__func__, [&]() -> VRX_DLG_HANDLE {
    return DialvexCreateDlg<CRadarRegisterSettingDlg>(0, readOnly, param, parent);
  });
}

void VRX_RegisterSettingDlg_Reload(VRX_DLG_HANDLE handle) {
  VrxExportGuard(__func__, [&] {
    // A handle for which the lookup yields null makes the call do nothing.
    if (auto* dialog = DialvexFindDlg<CRadarRegisterSettingDlg>(handle)) dialog->Reload();
  });
}

void VRX_RegisterSettingDlg_SetListener(VRX_DLG_HANDLE handle, IRegisterSettingDlgListener* listener,
                                        unsigned long long userData) {
  VrxExportGuard(__func__, [&] {
    if (auto* dialog = DialvexFindDlg<CRadarRegisterSettingDlg>(handle)) dialog->SetListener(listener, userData);
  });
}

void VRX_RegisterSettingDlg_Show(VRX_DLG_HANDLE handle, int nCmdShow) {
  VrxExportGuard(__func__, [&] { DialvexShowDlg(handle, nCmdShow); });
}

void VRX_RegisterSettingDlg_Destroy(VRX_DLG_HANDLE handle) {
  VrxExportGuard(__func__, [&] { DialvexDestroyDlg(handle); });
}
