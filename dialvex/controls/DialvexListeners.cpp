// The exported listener interfaces, apart from the windows that call them,
// so controllers and their tests need no widgets to name them.
#include "dialvex/controls/DialvexInterface.h"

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
