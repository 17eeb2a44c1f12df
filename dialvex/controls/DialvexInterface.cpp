// The part of the exported interface that belongs to no single dialog: the
// message hook (the listener interfaces are in DialvexListeners.cpp).
#include "dialvex/controls/DialvexInterface.h"
#include "dialvex/controls/ExportGuard.h"

#include "ui/UiPreTranslate.h"

int DllPreTranslateMessage(MSG* msg) {
  return VrxExportGuard(__func__, [&]() -> int { return UiPreTranslateMessage(msg); });
}
