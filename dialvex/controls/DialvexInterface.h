// The exported dialog interface of libdialvex.so: every dialog reached by
// functions named VRX_<Dialog>_<Operation> (C++ names), the message hook
// DllPreTranslateMessage and the two listener interfaces.
//
// Windows are Qt widgets: a parent ("CWnd*") is a QWidget* the host owns,
// and may be null. A modeless dialog is reached through a VRX_DLG_HANDLE:
// an opaque id, valid from its Create to its Destroy, that the host never
// dereferences. Every export checks its handle first: a null handle, one
// given to Destroy before, or one whose window is gone (its parent was
// deleted) makes the call do nothing and return 0, false or nothing; only
// the waiting and progress dialogs log such a call ("Invalid Waiting Dlg
// Handle" / "Invalid Progress Dlg Handle", level 2). Destroy deletes the
// window when it still exists and forgets the handle, so every later call
// with it is harmless. Closing a modeless dialog by Esc or its close box
// only hides it. The host destroys every handle before the library unloads.
//
// DoModal exports run the dialog modally and return IDOK, IDCANCEL or the
// dialog's own end code. Texts are wide; a null text counts as empty.
// Output texts are the caller's CBaseStringA objects, overwritten.
//
// Each export uses the library's own string tables, resources and window
// registry (its own copy of the UI layer). Every export and
// DllPreTranslateMessage must be called on the host's GUI thread; the
// library's worker threads reach their windows by posted messages only.
//
// The dialogs' bodies come with each dialog; this header declares the
// whole interface.
#pragma once

#include "dialvex/controls/DialvexExport.h"
#include "procyra/parameter/RadarEnums.h"
#include "ui/UiWinTypes.h"

#include <cstdint>

class CBaseStringA;
struct tagRADARPARAMETER;

// Completed by the drawing functions.
namespace Gdiplus {
enum FontStyle : int;
enum StringAlignment : int;
}  // namespace Gdiplus

using VRX_DLG_HANDLE = void*;

// Call-backs of the progress dialog. The dialog keeps the pointer and the
// user value given to VRX_ProgressDlg_SetListener; it neither owns nor
// deletes the listener.
class DIALVEX_API IProgressDlgListener {
public:
  IProgressDlgListener();
  IProgressDlgListener(const IProgressDlgListener& other);
  virtual ~IProgressDlgListener();
  IProgressDlgListener& operator=(const IProgressDlgListener& other);
  // The user cancelled a cancellable progress dialog (GUI thread).
  virtual void OnProgressCancel(unsigned long long userData);
};

// Call-backs of the register configuration window, as above.
class DIALVEX_API IRegisterSettingDlgListener {
public:
  IRegisterSettingDlgListener();
  IRegisterSettingDlgListener(const IRegisterSettingDlgListener& other);
  virtual ~IRegisterSettingDlgListener();
  IRegisterSettingDlgListener& operator=(const IRegisterSettingDlgListener& other);
  // The window saved the parameters (GUI thread).
  virtual void OnRegisterSettingDlgSaveConfig(unsigned long long userData);
};

// Offers one input event of the host's event loop to the library's windows:
// from the target widget up its parents, each of the library's windows
// gets its pre-translation (dialog keys of modeless dialogs, key filters of
// controls) and the first nonzero answer ends the walk; host widgets are
// passed over. Nonzero: consumed, the host drops the event. The host offers
// every input event before its own pre-translation.
extern "C" DIALVEX_API int DllPreTranslateMessage(MSG* msg);

// User agreement.
DIALVEX_API void VRX_EULA_ReadState(const wchar_t* appName, int& agree, int& showOnStartup);
DIALVEX_API long long VRX_EULADlg_DoModal(QWidget* parent, const wchar_t* appName, const wchar_t* caption);
DIALVEX_API VRX_DLG_HANDLE VRX_EULADlg_Create(QWidget* parent, const wchar_t* appName, const wchar_t* caption);
DIALVEX_API int VRX_EULADlg_CheckShowEULA(VRX_DLG_HANDLE handle);
DIALVEX_API void VRX_EULADlg_Show(VRX_DLG_HANDLE handle, int nCmdShow);
DIALVEX_API void VRX_EULADlg_Destroy(VRX_DLG_HANDLE handle);

// Register configuration window, on a parameter file (null: "Radar_Config.ini"
// of the program folder) or on the caller's record.
DIALVEX_API long long VRX_RegisterSettingDlg_DoModal(int readOnly, QWidget* parent, const wchar_t* iniPath);
DIALVEX_API long long VRX_RegisterSettingDlg_DoModal(int readOnly, QWidget* parent, tagRADARPARAMETER* param);
DIALVEX_API VRX_DLG_HANDLE VRX_RegisterSettingDlg_Create(int readOnly, QWidget* parent, const wchar_t* iniPath);
DIALVEX_API VRX_DLG_HANDLE VRX_RegisterSettingDlg_Create(int readOnly, QWidget* parent, tagRADARPARAMETER* param);
DIALVEX_API void VRX_RegisterSettingDlg_Reload(VRX_DLG_HANDLE handle);
DIALVEX_API void VRX_RegisterSettingDlg_SetListener(VRX_DLG_HANDLE handle, IRegisterSettingDlgListener* listener,
                                                    unsigned long long userData);
DIALVEX_API void VRX_RegisterSettingDlg_Show(VRX_DLG_HANDLE handle, int nCmdShow);
DIALVEX_API void VRX_RegisterSettingDlg_Destroy(VRX_DLG_HANDLE handle);

// Energy distribution grid.
DIALVEX_API VRX_DLG_HANDLE VRX_EnergyInfoDlg_Create(DWORD colour1, DWORD colour2, QWidget* parent);
DIALVEX_API int VRX_EnergyInfoDlg_IsShown(VRX_DLG_HANDLE handle);
DIALVEX_API int VRX_EnergyInfoDlg_GetTxCount(VRX_DLG_HANDLE handle);
DIALVEX_API int VRX_EnergyInfoDlg_GetRxCount(VRX_DLG_HANDLE handle);
DIALVEX_API void VRX_EnergyInfoDlg_GetUpdateInfo(VRX_DLG_HANDLE handle, int& tx, int& rx);
DIALVEX_API void VRX_EnergyInfoDlg_SetEnergyInfo(VRX_DLG_HANDLE handle, int txCount, int rxCount, int gateCount);
DIALVEX_API void VRX_EnergyInfoDlg_SetThreshold(VRX_DLG_HANDLE handle, int fixedScale, double scaleMin,
                                                double scaleMax, double floor);
DIALVEX_API void VRX_EnergyInfoDlg_UpdateValue(VRX_DLG_HANDLE handle, double baseNoise, const double* values, int count,
                                               unsigned long long unused);
DIALVEX_API void VRX_EnergyInfoDlg_Show(VRX_DLG_HANDLE handle, int nCmdShow);
DIALVEX_API void VRX_EnergyInfoDlg_Destroy(VRX_DLG_HANDLE handle);

// Waiting dialog.
DIALVEX_API VRX_DLG_HANDLE VRX_WaitingDlg_Create(QWidget* parent);
DIALVEX_API void VRX_WaitingDlg_Show(VRX_DLG_HANDLE handle, int enableParent, int cancellable, const wchar_t* text);
DIALVEX_API void VRX_WaitingDlg_Hide(VRX_DLG_HANDLE handle);
DIALVEX_API void VRX_WaitingDlg_Destroy(VRX_DLG_HANDLE handle);

// Progress dialog (range 0 to 100 after Create).
DIALVEX_API VRX_DLG_HANDLE VRX_ProgressDlg_Create(QWidget* parent);
DIALVEX_API void VRX_ProgressDlg_SetText(VRX_DLG_HANDLE handle, const wchar_t* text);
DIALVEX_API void VRX_ProgressDlg_SetPos(VRX_DLG_HANDLE handle, int pos);
DIALVEX_API void VRX_ProgressDlg_SetRange(VRX_DLG_HANDLE handle, int low, int high);
DIALVEX_API void VRX_ProgressDlg_Show(VRX_DLG_HANDLE handle, int enableParent, int cancellable);
DIALVEX_API void VRX_ProgressDlg_Hide(VRX_DLG_HANDLE handle);
DIALVEX_API void VRX_ProgressDlg_SetListener(VRX_DLG_HANDLE handle, IProgressDlgListener* listener,
                                             unsigned long long userData);
DIALVEX_API void VRX_ProgressDlg_Destroy(VRX_DLG_HANDLE handle);

// Device detection (modal only).
DIALVEX_API long long VRX_DetectDeviceDlg_DoModal(QWidget* parent, eRADAR_SOURCE_TYPE& source, CBaseStringA& text1,
                                                  CBaseStringA& text2, int& serialPort);

// Confirmation box (modal only).
DIALVEX_API long long VRX_ConfirmDlg_DoModal(QWidget* parent, const wchar_t* caption, const wchar_t* text, UINT buttons,
                                             const wchar_t* fontFace, int fontSize, int lineGap,
                                             Gdiplus::FontStyle style, Gdiplus::StringAlignment align,
                                             Gdiplus::StringAlignment lineAlign, UINT backColour, RECT* textRect,
                                             DWORD textColour);

// Self-closing notice.
DIALVEX_API VRX_DLG_HANDLE VRX_AutoDisappearMB_Create(QWidget* parent);
DIALVEX_API void VRX_AutoDisappearMB_Show(VRX_DLG_HANDLE handle, const wchar_t* text, const wchar_t* caption, UINT icon,
                                          UINT seconds);
DIALVEX_API long long VRX_AutoDisappearMB_DoModal(QWidget* parent, const wchar_t* text, const wchar_t* caption,
                                                  UINT icon, UINT seconds);
DIALVEX_API void VRX_AutoDisappearMB_Destroy(VRX_DLG_HANDLE handle);
