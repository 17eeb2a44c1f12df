// The parts of the exported interface that belong to no single dialog: the
// listener interfaces and the message hook.
#include "dialvex/controls/DialvexInterface.h"
#include "dialvex/controls/ExportGuard.h"

#include "ui/UiPreTranslate.h"

IProgressDlgListener::IProgressDlgListener() = default;
IProgressDlgListener::IProgressDlgListener(const IProgressDlgListener&) = default;
IProgressDlgListener::~IProgressDlgListener() = default;
IProgressDlgListener& IProgressDlgListener::operator=(const IProgressDlgListener&) = default;
void IProgressDlgListener::OnProgressCancel(unsigned long long) {}

IRegisterSettingDlgListener::IRegisterSettingDlgListener() = default;
IRegisterSettingDlgListener::IRegisterSettingDlgListener(const IRegisterSettingDlgListener&) = default;
IRegisterSettingDlgListener::~IRegisterSettingDlgListener() = default;
IRegisterSettingDlgListener& IRegisterSettingDlgListener::operator=(const IRegisterSettingDlgListener&) = default;
void IRegisterSettingDlgListener::OnRegisterSettingDlgSaveConfig(unsigned long long) {}

int DllPreTranslateMessage(MSG* msg) {
  return VrxExportGuard(__func__, [&]() -> int { return UiPreTranslateMessage(msg); });
}
