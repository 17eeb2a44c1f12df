#include "dialvex/controls/DialvexHandles.h"
#include "dialvex/controls/DialvexInterface.h"
#include "dialvex/controls/DialvexStrings.h"

#include "commora/DbgOutputTestSupport.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const tagUI_DLG_ITEM kItems[] = {
    {100, UI_EDIT, nullptr, nullptr, 7, 7, 80, 12},
    {101, UI_EDIT, nullptr, nullptr, 7, 24, 80, 12},
    {IDOK, UI_DEFPUSHBUTTON, "OK", nullptr, 7, 40, 40, 14},
};
const tagUI_DLG_TEMPLATE kTemplate{50300, "Test", nullptr, 100, 60, "黑体", 9, 0, kItems, 3};

// A modeless dialog of the library, as the dialog exports make them.
class CTestDlg : public CUiDialog {
public:
  explicit CTestDlg(QWidget* parent) : CUiDialog(&kTemplate, parent) { ++s_live; }
  ~CTestDlg() override { --s_live; }
  static int s_live;
};
int CTestDlg::s_live = 0;

TEST(DialvexHandles, TheSharedBodiesIgnoreDeadHandlesAndDestroyFrees) {
  int before = UiHandleCount();
  // Null handles: nothing happens, the waiting and progress texts are logged.
  CDbgLogCapture log;
  DialvexShowDlg(nullptr, SW_SHOW);
  DialvexDestroyDlg(nullptr);
  EXPECT_EQ(DialvexFindDlg<CTestDlg>(nullptr, "Invalid Waiting Dlg Handle\r\n"), nullptr);
  EXPECT_EQ(DialvexFindDlg<CTestDlg>(nullptr), nullptr);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"Invalid Waiting Dlg Handle\r\n"});

  // Live, then destroyed.
  VRX_DLG_HANDLE handle = DialvexCreateDlg<CTestDlg>(nullptr);
  CTestDlg* dlg = DialvexFindDlg<CTestDlg>(handle);
  ASSERT_NE(dlg, nullptr);
  EXPECT_FALSE(dlg->isVisible()) << "created hidden";
  DialvexShowDlg(handle, SW_SHOW);
  EXPECT_TRUE(dlg->isVisible());
  DialvexShowDlg(handle, SW_HIDE);
  EXPECT_FALSE(dlg->isVisible());
  DialvexDestroyDlg(handle);
  EXPECT_EQ(CTestDlg::s_live, 0);
  DialvexShowDlg(handle, SW_SHOW);
  DialvexDestroyDlg(handle);
  EXPECT_EQ(DialvexFindDlg<CTestDlg>(handle), nullptr);

  // Its parent went first: the handle is dead, Destroy still forgets it.
  auto* parent = new QWidget;
  VRX_DLG_HANDLE orphan = DialvexCreateDlg<CTestDlg>(parent);
  delete parent;
  EXPECT_EQ(CTestDlg::s_live, 0);
  DialvexShowDlg(orphan, SW_SHOW);
  EXPECT_EQ(DialvexFindDlg<CTestDlg>(orphan), nullptr);
  DialvexDestroyDlg(orphan);
  EXPECT_EQ(UiHandleCount(), before);
}

TEST(DialvexInterface, DllPreTranslateMessageServesTheLibrarysModelessDialogsOnly) {
  QWidget host;
  auto* hostEdit = new QLineEdit(&host);
  host.show();
  VRX_DLG_HANDLE handle = DialvexCreateDlg<CTestDlg>(&host);
  CTestDlg* dlg = DialvexFindDlg<CTestDlg>(handle);
  for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Escape}) {
    DialvexShowDlg(handle, SW_SHOW);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    MSG atHost{hostEdit, &press};
    EXPECT_EQ(DllPreTranslateMessage(&atHost), 0) << key;
    MSG atDialog{dlg->GetDlgItem(100), &press};
    EXPECT_NE(DllPreTranslateMessage(&atDialog), 0) << key;
  }
  EXPECT_FALSE(dlg->isVisible()) << "Esc only hid the modeless dialog";
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  MSG hidden{dlg->GetDlgItem(100), &esc};
  EXPECT_EQ(DllPreTranslateMessage(&hidden), 0) << "a hidden dialog takes nothing";
  MSG noWindow{nullptr, &esc};
  EXPECT_EQ(DllPreTranslateMessage(&noWindow), 0);
  DialvexDestroyDlg(handle);
}

// Listeners the host derives without overriding anything.
class CQuietProgressListener : public IProgressDlgListener {};
class CQuietSettingListener : public IRegisterSettingDlgListener {};

TEST(DialvexInterface, AListenerWithoutOverridesTakesItsCall) {
  CQuietProgressListener progress;
  IProgressDlgListener* asProgress = &progress;
  asProgress->OnProgressCancel(7);
  CQuietSettingListener setting;
  IRegisterSettingDlgListener* asSetting = &setting;
  asSetting->OnRegisterSettingDlgSaveConfig(0xFFFFFFFFFFFFFFFFull);
  CQuietProgressListener copy(progress);
  copy = progress;
  static_cast<IProgressDlgListener*>(&copy)->OnProgressCancel(1);
}

TEST(DialvexInterface, EveryStringHasBothLanguages) {
  int count = -1;
  const tagUI_STRING* strings = DialvexStrings(&count);
  ASSERT_GE(count, 0);
  EXPECT_TRUE(UiStringTableIsComplete(strings, count));
}

// The load hook runs during static initialisation, before or after the
// UI layer's own; what it sets must still be there.
TEST(DialvexLibrary, TheLoadHookNamesTheModuleForItsResources) {
  EXPECT_STREQ(UiGetModuleName(), "dialvex");
  EXPECT_EQ(UiResourcePath("png/1.png"), ":/dialvex/png/1.png");
}

TEST(DialvexLibrary, LoadingAndUnloadingLogTheLibrarysPath) {
  QProcess probe;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("VRX_DEBUG_LEVEL", "2");
  probe.setProcessEnvironment(environment);
  probe.start(VRX_LOAD_PROBE_PATH, {VRX_DIALVEX_PATH});
  ASSERT_TRUE(probe.waitForFinished(60000));
  EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
  std::string log = probe.readAllStandardError().toStdString();
  // dlclose may keep the library until the process ends; its exit line
  // then comes at exit, still before the process is gone.
  size_t init = log.find(std::string("InitInstance: file=") + VRX_DIALVEX_PATH + "\n");
  size_t exit = log.find(std::string("ExitInstance: file=") + VRX_DIALVEX_PATH + "\n");
  EXPECT_NE(init, std::string::npos) << log;
  EXPECT_NE(exit, std::string::npos) << log;
  EXPECT_LT(init, exit);
}

// Bad input through the real library's exports, as a host gives it: the
// host neither crashes nor ends by an exception.
TEST(DialvexLibrary, AHostOnTheExportsSurvivesInputTheyMustRefuse) {
  QProcess host;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  // A count that slips through fails at once rather than filling the memory.
  environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":max_allocation_size_mb=1024");
  host.setProcessEnvironment(environment);
  host.start(VRX_EXPORT_HOST_PATH, {});
  ASSERT_TRUE(host.waitForFinished(120000));
  const std::string out = host.readAllStandardOutput().toStdString();
  EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << host.readAllStandardError().toStdString();
  EXPECT_EQ(host.exitCode(), 0) << out << host.readAllStandardError().toStdString();
  EXPECT_EQ(out.find("FAILED"), std::string::npos) << out;
  EXPECT_NE(out.find("ok DllPreTranslateMessage answers 0 for a message without an event"), std::string::npos) << out;
}

// The boundary of every export: an exception is logged and turned into the
// export's failure value.
TEST(DialvexLibrary, AnExceptionStopsAtTheExportBoundary) {
  CDbgLogCapture log;
  EXPECT_EQ(VrxExportGuard("VRX_Test_Int", []() -> int { throw std::runtime_error("broken"); }), 0);
  EXPECT_EQ(VrxExportGuard("VRX_Test_Modal", -1LL, []() -> long long { throw std::bad_alloc(); }), -1);
  EXPECT_EQ(VrxExportGuard("VRX_Test_Pointer", []() -> QWidget* { throw 42; }), nullptr);
  bool ran = false;
  VrxExportGuard("VRX_Test_Void", [&] {
    ran = true;
    throw std::logic_error("late");
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(VrxExportGuard("VRX_Test_Fine", [] { return 7; }), 7);
  const std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "VRX_Test_Int: broken\r\n");
  EXPECT_EQ(lines[2], "VRX_Test_Pointer: unknown exception\r\n");
  EXPECT_EQ(lines[3], "VRX_Test_Void: late\r\n");
}

}  // namespace
