// Start-up and CPU of the operator program, each against its anchor in one
// run, under a private X server (Xvfb, black root):
// - start to the painted main window (agreement accepted) and first start
//   to the painted agreement dialog, each against the bare window program
//   (bare_window, one maximised window) started in turn with it: the time
//   from fork to the first X poll that sees the window's pixels, and the
//   program's processor time by then;
// - processor time over a fixed stretch of `--demo` (the simulator's one
//   target), the median of up to three runs, against the same stretch of
//   the program idle at its main window.
// The programs run on one core of the harness's own set, the X server on
// another, the harness polls from a third: taskset -c 2-7 startup_harness.
// Goals: both start-ups within 4 x the anchor (median), the demo at most
// 4 % of a core (median).
//
// startup_harness [--runs N] [--cpu-seconds S] [--display :N]
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dirent.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int IgnoreXError(Display*, XErrorEvent*) { return 0; }  // windows come and go while we look

std::vector<int> AllowedCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cores;
  if (sched_getaffinity(0, sizeof(set), &set) == 0)
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &set)) cores.push_back(c);
  return cores;
}

void PinTo(int core) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(core, &set);
  sched_setaffinity(0, sizeof(set), &set);
}

struct Child {
  pid_t pid = -1;
  double startMs = 0.0;
};

Child Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, int core, bool quiet) {
  Child child;
  std::fflush(nullptr);  // the child must not write our buffered lines again
  child.startMs = NowMs();
  child.pid = fork();
  if (child.pid == 0) {
    if (core >= 0) PinTo(core);
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    if (quiet) {
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return child;
}

int Stop(Child& child) {
  if (child.pid <= 0) return -1;
  kill(child.pid, SIGKILL);
  int status = 0;
  waitpid(child.pid, &status, 0);
  child.pid = -1;
  return status;
}

// Processor time of every live thread of the process, ms.
double ThreadsCpuMs(pid_t pid) {
  double total = 0.0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(tasks, ec)) {
    std::ifstream in(entry.path() / "schedstat");
    unsigned long long ns = 0;
    if (in >> ns) total += ns * 1e-6;
  }
  return total;
}

// user + system time of the process, the exited threads included, ms.
double ProcessCpuMs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0.0;
  std::vector<std::string> fields;
  size_t at = close + 2;
  while (at < text.size()) {
    const size_t space = text.find(' ', at);
    fields.push_back(text.substr(at, space - at));
    if (space == std::string::npos) break;
    at = space + 1;
  }
  // fields[0] is the state (field 3): utime is field 14, stime field 15.
  if (fields.size() < 13) return 0.0;
  const double tick = double(sysconf(_SC_CLK_TCK));
  return (std::stod(fields[11]) + std::stod(fields[12])) * 1000.0 / tick;
}

class XWatch {
public:
  explicit XWatch(Display* display) : m_display(display) {
    m_root = DefaultRootWindow(display);
    m_screenWidth = DisplayWidth(display, DefaultScreen(display));
  }

  int ScreenWidth() const { return m_screenWidth; }

  // A viewable top-level window that passes wanted and shows something
  // other than the black root at one of nine points.
  bool PaintedWindow(const std::function<bool(int width, int height)>& wanted) {
    Window rootReturn, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(m_display, m_root, &rootReturn, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(m_display, children[i], &a) || a.map_state != IsViewable) continue;
      if (!wanted(a.width, a.height)) continue;
      for (int k = 0; k < 9 && !found; ++k) {
        const int x = a.width * (1 + k % 3) / 4, y = a.height * (1 + k / 3) / 4;
        XImage* image = XGetImage(m_display, children[i], x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) continue;
        if ((XGetPixel(image, 0, 0) & 0xFFFFFF) != 0) found = true;
        XDestroyImage(image);
      }
    }
    if (children) XFree(children);
    return found;
  }

  bool AnyViewable() {
    Window rootReturn, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(m_display, m_root, &rootReturn, &parent, &children, &count)) return false;
    bool any = false;
    for (unsigned i = 0; i < count && !any; ++i) {
      XWindowAttributes a;
      any = XGetWindowAttributes(m_display, children[i], &a) && a.map_state == IsViewable;
    }
    if (children) XFree(children);
    return any;
  }

private:
  Display* m_display;
  Window m_root;
  int m_screenWidth = 0;
};

struct Sample {
  double wallMs = -1.0;
  double cpuMs = -1.0;
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double Min(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

struct Setup {
  std::string display;
  std::string scoutra;
  std::string bare;
  fs::path work;
  int programCore = -1;
};

std::vector<std::string> Environment(const Setup& setup, const fs::path& config, const fs::path& runtime) {
  return {"DISPLAY=" + setup.display, "XDG_CONFIG_HOME=" + config.string(), "XDG_RUNTIME_DIR=" + runtime.string(),
          "QT_QPA_PLATFORM=xcb", "LC_ALL=C.UTF-8"};
}

fs::path FreshDir(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  fs::create_directories(path);
  fs::permissions(path, fs::perms::owner_all, ec);
  return path;
}

void WriteAccepted(const fs::path& config) {
  fs::create_directories(config / "VRX");
  std::ofstream(config / "VRX" / "Scoutra.conf") << "[General]\nAgree=1\nShowOnStartup=0\n";
}

// Starts a program and waits for its first painted window that passes wanted.
Sample TimeToWindow(XWatch& watch, const Setup& setup, const std::vector<std::string>& argv, bool accepted,
                    const std::function<bool(int, int)>& wanted) {
  const fs::path config = FreshDir(setup.work / "config");
  if (accepted) WriteAccepted(config);
  const fs::path runtime = FreshDir(setup.work / "runtime");
  Sample sample;
  Child child = Start(argv, Environment(setup, config, runtime), setup.programCore, true);
  const double deadline = child.startMs + 30000.0;
  while (NowMs() < deadline) {
    if (watch.PaintedWindow(wanted)) {
      sample.wallMs = NowMs() - child.startMs;
      sample.cpuMs = ThreadsCpuMs(child.pid);
      break;
    }
    if (waitpid(child.pid, nullptr, WNOHANG) == child.pid) {
      child.pid = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  Stop(child);
  // The next start finds an empty screen.
  const double gone = NowMs() + 5000.0;
  while (watch.AnyViewable() && NowMs() < gone) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return sample;
}

// Processor time, % of a core, over seconds from settle seconds after the start.
double CpuPercent(const Setup& setup, const std::vector<std::string>& argv, double settle, double seconds,
                  int* exitStatus) {
  const fs::path config = FreshDir(setup.work / "config");
  WriteAccepted(config);
  const fs::path runtime = FreshDir(setup.work / "runtime");
  Child child = Start(argv, Environment(setup, config, runtime), setup.programCore, true);
  std::this_thread::sleep_for(std::chrono::duration<double>(settle));
  const double cpu0 = ProcessCpuMs(child.pid), t0 = NowMs();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double cpu1 = ProcessCpuMs(child.pid), t1 = NowMs();
  if (exitStatus) {
    int status = 0;
    const double deadline = NowMs() + 60000.0;
    while (waitpid(child.pid, &status, WNOHANG) == 0 && NowMs() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (NowMs() >= deadline) Stop(child);
    child.pid = -1;
    *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  } else {
    Stop(child);
  }
  return 100.0 * (cpu1 - cpu0) / (t1 - t0);
}

void Report(const char* figure, const std::vector<double>& program, const std::vector<double>& anchor,
            double goal) {
  const double ratioMin = Min(program) / Min(anchor), ratioMedian = Median(program) / Median(anchor);
  std::printf("%-44s %8.1f %8.1f %8.1f %8.1f %6.2f %6.2f  %s (goal %.0fx)\n", figure, Min(program),
              Median(program), Min(anchor), Median(anchor), ratioMin, ratioMedian,
              ratioMedian <= goal ? "met" : "NOT MET", goal);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  double cpuSeconds = 10.0;
  std::string display = ":97";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
    else if (!std::strcmp(argv[i], "--cpu-seconds")) cpuSeconds = std::max(1.0, std::atof(argv[i + 1]));
    else if (!std::strcmp(argv[i], "--display")) display = argv[i + 1];
  }
  const std::vector<int> cores = AllowedCores();
  if (cores.size() < 3) {
    std::fprintf(stderr, "startup_harness: needs three cores (taskset -c 2-7)\n");
    return 2;
  }
  Setup setup;
  setup.display = display;
  setup.programCore = cores[0];
  setup.bare = VRX_BARE_WINDOW_PATH;
  setup.work = fs::temp_directory_path() / ("startup_harness." + std::to_string(getpid()));
  FreshDir(setup.work);
  // The program's own folder, so its settings and recordings stay here.
  const fs::path program = FreshDir(setup.work / "program");
  fs::copy_file(VRX_SCOUTRA_PATH, program / "scoutra");
  fs::copy_file(VRX_SCOUTRA_CONFIG, program / "Radar_Config.ini");
  setup.scoutra = (program / "scoutra").string();

  Child server = Start({"/usr/bin/Xvfb", display, "-screen", "0", "1920x1080x24", "-br", "-nolisten", "tcp"}, {},
                       cores[1], true);
  PinTo(cores[2]);
  XSetErrorHandler(IgnoreXError);
  Display* x = nullptr;
  for (int i = 0; i < 500 && !x; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    x = XOpenDisplay(display.c_str());
  }
  if (!x) {
    std::fprintf(stderr, "startup_harness: no X server on %s\n", display.c_str());
    Stop(server);
    return 1;
  }
  XWatch watch(x);
  const int screen = watch.ScreenWidth();
  auto mainWindow = [&](int width, int) { return width >= screen * 9 / 10; };
  auto dialog = [&](int width, int) { return width < screen * 9 / 10; };

  // Warm the file cache and the program folder once.
  TimeToWindow(watch, setup, {setup.bare}, true, mainWindow);
  TimeToWindow(watch, setup, {setup.scoutra}, true, mainWindow);
  TimeToWindow(watch, setup, {setup.scoutra}, false, dialog);

  std::vector<double> bareWall, bareCpu, mainWall, mainCpu, firstWall, firstCpu;
  for (int run = 0; run < runs; ++run) {
    const Sample bare = TimeToWindow(watch, setup, {setup.bare}, true, mainWindow);
    const Sample main = TimeToWindow(watch, setup, {setup.scoutra}, true, mainWindow);
    const Sample first = TimeToWindow(watch, setup, {setup.scoutra}, false, dialog);
    if (bare.wallMs < 0 || main.wallMs < 0 || first.wallMs < 0) {
      std::fprintf(stderr, "startup_harness: run %d saw no window (%.1f %.1f %.1f)\n", run, bare.wallMs,
                   main.wallMs, first.wallMs);
      continue;
    }
    bareWall.push_back(bare.wallMs);
    bareCpu.push_back(bare.cpuMs);
    mainWall.push_back(main.wallMs);
    mainCpu.push_back(main.cpuMs);
    firstWall.push_back(first.wallMs);
    firstCpu.push_back(first.cpuMs);
  }
  std::printf("%d runs, program on core %d, X server on core %d\n", int(bareWall.size()), cores[0], cores[1]);
  std::printf("%-44s %8s %8s %8s %8s %6s %6s\n", "figure (ms)", "min", "median", "a.min", "a.median", "x min",
              "x med");
  Report("start to painted main window, wall", mainWall, bareWall, 4.0);
  Report("start to painted main window, CPU", mainCpu, bareCpu, 4.0);
  Report("first start to painted agreement, wall", firstWall, bareWall, 4.0);
  Report("first start to painted agreement, CPU", firstCpu, bareCpu, 4.0);

  const double settle = 5.0;
  const double idle = CpuPercent(setup, {setup.scoutra}, settle, cpuSeconds, nullptr);
  // One stretch swings by a third with the machine's other work: the
  // median of three.
  std::vector<double> demo;
  int status = 0;  // the first run's that did not end with 0, if any
  const std::string demoSeconds = std::to_string(int(settle + cpuSeconds + 2.0));
  for (int i = 0; i < std::min(runs, 3); ++i) {
    int exitStatus = -1;
    demo.push_back(CpuPercent(setup, {setup.scoutra, "--demo", demoSeconds}, settle, cpuSeconds, &exitStatus));
    if (status == 0) status = exitStatus;
  }
  std::printf("CPU over %.0f s, %% of a core: demo (one simulated target) min %.2f median %.2f of %zu, idle %.2f, "
              "demo exit code %d  %s (goal at most 4 %%)\n",
              cpuSeconds, Min(demo), Median(demo), demo.size(), idle, status, Median(demo) <= 4.0 ? "met" : "NOT MET");

  XCloseDisplay(x);
  Stop(server);
  std::error_code ec;
  fs::remove_all(setup.work, ec);
  return 0;
}
