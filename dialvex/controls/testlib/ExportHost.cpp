// A host that knows the dialog library only by its exported interface: it
// links libdialvex.so, hands the exports input they must refuse, and prints
// one line per check ("ok ..." or "FAILED ..."). Exits with the number of
// failed checks; a crash or an exception through an export ends it
// otherwise.
#include "dialvex/controls/DialvexInterface.h"

#include <QApplication>
#include <QWidget>

#include <climits>
#include <cstdio>
#include <vector>

namespace {

int g_failed = 0;

void Check(bool ok, const char* what) {
  std::printf("%s %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) ++g_failed;
}

constexpr int kShow = 5;  // SW_SHOW

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget host;
  host.show();

  VRX_DLG_HANDLE energy = VRX_EnergyInfoDlg_Create(0xFFFF00, 0x0080FF, &host);
  VRX_EnergyInfoDlg_SetEnergyInfo(energy, 3, 4, 100);
  VRX_EnergyInfoDlg_Show(energy, kShow);
  const int counts[][3] = {{3, 4, INT_MAX}, {3, 4, INT_MAX - 9}, {INT_MAX, 4, 100}, {3, INT_MAX, 100}};
  for (const auto& c : counts) VRX_EnergyInfoDlg_SetEnergyInfo(energy, c[0], c[1], c[2]);
  Check(VRX_EnergyInfoDlg_GetTxCount(energy) == 3 && VRX_EnergyInfoDlg_GetRxCount(energy) == 4,
        "counts that cannot be held leave the energy grid as it was");
  std::vector<double> values(100, 7.5);
  VRX_EnergyInfoDlg_UpdateValue(energy, 1.0, values.data(), 100, 0);
  QCoreApplication::processEvents();
  Check(VRX_EnergyInfoDlg_IsShown(energy) == 1, "the energy grid still takes values and shows");

  // A message that names one of the library's windows but carries no event.
  std::vector<QWidget*> libraryWindows;
  for (QWidget* child : host.findChildren<QWidget*>())
    if (child->isVisible()) libraryWindows.push_back(child);
  Check(!libraryWindows.empty(), "the library's windows are there");
  bool allZero = true;
  for (QWidget* window : libraryWindows) {
    MSG noEvent{window, nullptr};
    allZero = allZero && DllPreTranslateMessage(&noEvent) == 0;
  }
  Check(allZero, "DllPreTranslateMessage answers 0 for a message without an event");
  Check(DllPreTranslateMessage(nullptr) == 0, "DllPreTranslateMessage answers 0 for no message");

  VRX_EnergyInfoDlg_Destroy(energy);
  return g_failed;
}
