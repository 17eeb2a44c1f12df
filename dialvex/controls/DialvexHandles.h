// The bodies every dialog export shares (inside the library only): making
// a modeless dialog behind a handle, finding it again, Show and Destroy.
// The handles are the UI layer's (ui/UiHandles.h): never-reused ids, so a
// call after Destroy or after the window went finds nothing.
#pragma once

#include "dialvex/controls/DialvexInterface.h"
#include "dialvex/controls/ExportGuard.h"

#include "commora/DbgOutput.h"
#include "ui/UiDialog.h"
#include "ui/UiHandles.h"

#include <QString>

#include <memory>
#include <utility>

// Makes a T (a CUiDialog) with its controls, hidden, and returns its handle.
template <class T, class... Args>
VRX_DLG_HANDLE DialvexCreateDlg(Args&&... args) {
  // Freed again when anything on the way throws.
  std::unique_ptr<T> dialog(new T(std::forward<Args>(args)...));
  dialog->Create();
  VRX_DLG_HANDLE handle = UiHandleAdd(dialog.get());
  dialog.release();
  return handle;
}

// The live dialog of a handle as T, or null; with invalidText, a miss is
// logged at level 2 with that text.
template <class T>
T* DialvexFindDlg(VRX_DLG_HANDLE handle, const char* invalidText = nullptr) {
  T* dialog = UiHandleFind<T>(handle);
  if (!dialog && invalidText) DbgOutputA(2, "%s", invalidText);
  return dialog;
}

// The Show body of VRX_EULADlg_Show, VRX_EnergyInfoDlg_Show and
// VRX_RegisterSettingDlg_Show.
inline void DialvexShowDlg(VRX_DLG_HANDLE handle, int nCmdShow) { UiShowHandle(handle, nCmdShow); }
// The Destroy body of every VRX_*_Destroy.
inline void DialvexDestroyDlg(VRX_DLG_HANDLE handle) { UiHandleDestroy(handle); }
// A text of an export: a null text counts as empty.
inline QString DialvexText(const wchar_t* text) { return text ? QString::fromWCharArray(text) : QString(); }
