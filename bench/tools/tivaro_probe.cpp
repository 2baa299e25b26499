// Whole-process figures of a windowed program under an X server (Xvfb):
//
//   tivaro_probe start [--name CAPTION] [--pixel X,Y] [--timeout-ms N] [--memory]
//                      [--settle-ms N] [--exe NAME] -- PROGRAM [ARGS...]
//       Spawns PROGRAM and prints the milliseconds from the spawn to its first
//       painted top-level window and the CPU time it had used by then; with
//       --memory, also its RSS and PSS after
//       the settle time (1000 ms by default). Ends the program afterwards.
//       With --exe, PROGRAM is a launcher (wine) and the figures are those of
//       the process it became or started whose command names NAME
//       (TivaroBoxes.exe): the Windows program's own.
//   tivaro_probe wait PID [--windows N] [--name CAPTION] [--pixel X,Y] [--timeout-ms N]
//       Waits until PID has N (default 1) mapped top-level windows and the
//       first of them is painted; prints the window ids.
//   tivaro_probe cpu --ms N PID...
//       CPU time and wake-ups of each process over the next N milliseconds.
//   tivaro_probe pixel WINDOW X,Y
//       The colour of one pixel of a window, as rgb=#rrggbb.
//   tivaro_probe first-box PID WINDOW --colour RGB --watch X,Y... --tick-ms N [--settle-ms N]
//       For a game whose k-th timer tick paints the k-th watched pixel of
//       WINDOW in RGB and whose next tick is fatal and opens a box: the time
//       from that fatal tick to the box's first paint, and the process's RSS
//       and PSS before the fatal tick and the settle time after the box.
//
// The server must not have a window manager: a program's top-level windows
// are then the root's own children, and an unpainted one shows the root's
// black. Output is one "key=value ..." line per result, for scripts.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

double NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void SleepMs(double ms)
{
    timespec ts{static_cast<time_t>(ms / 1e3), static_cast<long>(static_cast<int64_t>(ms * 1e6) % 1000000000)};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

[[noreturn]] void Fail(const std::string& message)
{
    std::fprintf(stderr, "tivaro_probe: %s\n", message.c_str());
    std::exit(2);
}

// Windows vanish between a query and the next request: their errors are
// expected, so they are counted rather than fatal.
int XErrors = 0;
int IgnoreXError(Display*, XErrorEvent*)
{
    ++XErrors;
    return 0;
}

struct Options {
    std::optional<std::string> Name;
    int PixelX = 5, PixelY = 65;
    double TimeoutMs = 10000;
    double SettleMs = 1000;
    bool Memory = false;
    int Windows = 1;
    double CpuMs = 0;
    std::optional<std::string> Exe;
    std::vector<std::pair<int, int>> Watch;
    unsigned long Colour = 0;
    double TickMs = 0;
};

std::optional<long> WindowPid(Display* display, Window window, Atom netWmPid)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<long> pid;
    if (XGetWindowProperty(display, window, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && type == XA_CARDINAL && format == 32 && count == 1)
        pid = *reinterpret_cast<long*>(data); // Xlib hands 32-bit items over as longs
    if (data)
        XFree(data);
    return pid;
}

std::optional<std::string> WindowName(Display* display, Window window)
{
    XTextProperty text{};
    if (!XGetWMName(display, window, &text) || !text.value)
        return std::nullopt;
    std::string name(reinterpret_cast<char*>(text.value), text.nitems);
    XFree(text.value);
    return name;
}

// The mapped top-level windows of pid (or with the given caption), bottom to top.
std::vector<Window> MappedTopLevels(Display* display, long pid, const std::optional<std::string>& name)
{
    static const Atom netWmPid = XInternAtom(display, "_NET_WM_PID", False);
    std::vector<Window> found;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        const bool match = name ? WindowName(display, children[i]) == name
                                : WindowPid(display, children[i], netWmPid) == pid;
        if (match)
            found.push_back(children[i]);
    }
    if (children)
        XFree(children);
    return found;
}

bool Painted(Display* display, Window window, int x, int y)
{
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return false;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return (pixel & 0xffffffUL) != 0;
}

// Polls every millisecond until pid shows `windows` mapped top-levels, the
// lowest of which has a painted pixel. Empty when the process ends first or
// the time runs out.
std::vector<Window> WaitPainted(Display* display, pid_t pid, bool child, const Options& options, double startMs)
{
    for (;;) {
        const std::vector<Window> windows = MappedTopLevels(display, pid, options.Name);
        if (static_cast<int>(windows.size()) >= options.Windows &&
            Painted(display, windows.front(), options.PixelX, options.PixelY))
            return windows;
        if (child) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                Fail("the program ended before it painted a window");
        } else if (kill(pid, 0) != 0) {
            Fail("process " + std::to_string(pid) + " is gone");
        }
        if (NowMs() - startMs > options.TimeoutMs)
            return {};
        SleepMs(1);
    }
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// "Rss:  1234 kB" and the like from smaps_rollup.
long RollupKb(const std::string& rollup, const std::string& key)
{
    const std::string needle = "\n" + key + ":";
    const auto at = ("\n" + rollup).find(needle);
    if (at == std::string::npos)
        return -1;
    return std::strtol(rollup.c_str() + at + key.size() + 1, nullptr, 10);
}

void EndChild(pid_t pid)
{
    kill(pid, SIGTERM);
    const double start = NowMs();
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (NowMs() - start > 3000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        SleepMs(2);
    }
}

Display* OpenDisplay()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        Fail("cannot open the display (is DISPLAY set?)");
    XSetErrorHandler(IgnoreXError);
    return display;
}

std::string Hex(Window window)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

// The process clock: every thread, live or ended.
std::optional<int64_t> ProcessCpuNs(pid_t pid)
{
    clockid_t clock{};
    timespec ts{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &ts) != 0)
        return std::nullopt;
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Memory {
    long RssKb = -1, PssKb = -1, PssAnonKb = -1, PssFileKb = -1;
};

std::optional<Memory> ReadMemory(pid_t pid)
{
    const std::string rollup = ReadFile("/proc/" + std::to_string(pid) + "/smaps_rollup");
    Memory memory{RollupKb(rollup, "Rss"), RollupKb(rollup, "Pss"), RollupKb(rollup, "Pss_Anon"),
                  RollupKb(rollup, "Pss_File")};
    if (memory.RssKb < 0 || memory.PssKb < 0)
        return std::nullopt;
    return memory;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Wine names a program's process after its .exe: in its first argument (a
// host or Windows path) and, cut to 15 characters, in its comm.
bool RunsExe(pid_t pid, const std::string& exe)
{
    const std::string dir = "/proc/" + std::to_string(pid);
    std::string first = ReadFile(dir + "/cmdline");
    first = first.substr(0, first.find('\0'));
    const auto slash = first.find_last_of("/\\");
    if (slash != std::string::npos)
        first.erase(0, slash + 1);
    std::string comm = ReadFile(dir + "/comm");
    if (!comm.empty() && comm.back() == '\n')
        comm.pop_back();
    return Lower(first) == Lower(exe) || (!comm.empty() && Lower(comm) == Lower(exe.substr(0, 15)));
}

std::optional<pid_t> ParentOf(pid_t pid)
{
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat.substr(close + 2));
    std::string state;
    long parent = 0;
    if (!(fields >> state >> parent) || state == "Z")
        return std::nullopt;
    return static_cast<pid_t>(parent);
}

// The process in root's tree (root included) that runs exe, if there is one
// yet. Only root unless wholeTree: reading all of /proc costs the measured
// program CPU time on a small machine.
std::optional<pid_t> FindExe(pid_t root, const std::string& exe, bool wholeTree)
{
    if (RunsExe(root, exe) && ParentOf(root))
        return root;
    std::optional<pid_t> found;
    if (!wholeTree)
        return found;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (pid <= 0 || *end || !RunsExe(static_cast<pid_t>(pid), exe))
                continue;
            for (std::optional<pid_t> up = ParentOf(static_cast<pid_t>(pid)); up && *up > 1; up = ParentOf(*up))
                if (*up == root) {
                    found = static_cast<pid_t>(pid);
                    break;
                }
            if (found)
                break;
        }
        closedir(proc);
    }
    return found;
}

int Start(const Options& options, char** argv)
{
    Display* display = OpenDisplay();
    pid_t pid = 0;
    const double start = NowMs();
    if (const int error = posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ))
        Fail(std::string("cannot start ") + argv[0] + ": " + std::strerror(error));
    pid_t measured = pid;
    if (options.Exe) {
        // Polled like the paint: it is there long before its window. Wine's
        // launcher becomes the program's process: its children are looked
        // through only now and then.
        for (int poll = 1;; ++poll) {
            if (const std::optional<pid_t> found = FindExe(pid, *options.Exe, poll % 100 == 0)) {
                measured = *found;
                break;
            }
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                Fail("the launcher ended before " + *options.Exe + " ran");
            if (NowMs() - start > options.TimeoutMs) {
                EndChild(pid);
                Fail("no process of " + *options.Exe + " within the time-out");
            }
            SleepMs(1);
        }
    }
    auto end = [&] {
        if (measured != pid)
            kill(measured, SIGTERM);
        EndChild(pid);
    };
    const std::vector<Window> windows = WaitPainted(display, measured, measured == pid, options, start);
    const double paintMs = NowMs() - start;
    // Its own CPU up to the paint: what a busy machine's waiting leaves out.
    const std::optional<int64_t> cpuNs = ProcessCpuNs(measured);
    if (windows.empty()) {
        end();
        Fail("no painted window within the time-out");
    }
    std::printf("paint_ms=%.2f cpu_ms=%.2f pid=%d window=%s", paintMs, cpuNs ? static_cast<double>(*cpuNs) / 1e6 : -1.0,
                measured, Hex(windows.front()).c_str());
    if (options.Memory) {
        SleepMs(options.SettleMs);
        const std::optional<Memory> memory = ReadMemory(measured);
        if (!memory) {
            end();
            Fail("cannot read smaps_rollup");
        }
        std::printf(" rss_kb=%ld pss_kb=%ld pss_anon_kb=%ld pss_file_kb=%ld", memory->RssKb, memory->PssKb,
                    memory->PssAnonKb, memory->PssFileKb);
    }
    std::printf("\n");
    std::fflush(stdout);
    end();
    XCloseDisplay(display);
    return 0;
}

int Wait(const Options& options, pid_t pid)
{
    Display* display = OpenDisplay();
    const std::vector<Window> windows = WaitPainted(display, pid, false, options, NowMs());
    if (windows.empty())
        Fail("process " + std::to_string(pid) + " showed no painted window within the time-out");
    std::printf("pid=%d windows=", pid);
    for (size_t i = 0; i < windows.size(); ++i)
        std::printf("%s%s", i ? "," : "", Hex(windows[i]).c_str());
    std::printf("\n");
    XCloseDisplay(display);
    return 0;
}

struct CpuSample {
    int64_t CpuNs = 0;
    int64_t StatTicks = 0; // utime + stime from /proc/<pid>/stat
    int64_t Runs = 0;      // times its live threads were put on a CPU
    int Threads = 0;
};

std::optional<CpuSample> SampleCpu(pid_t pid)
{
    CpuSample sample;
    const std::optional<int64_t> cpuNs = ProcessCpuNs(pid);
    if (!cpuNs)
        return std::nullopt;
    sample.CpuNs = *cpuNs;

    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')'); // the command name may hold spaces
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            sample.StatTicks += std::stoll(field);

    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = opendir(tasks.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            std::istringstream schedstat(ReadFile(tasks + "/" + entry->d_name + "/schedstat"));
            int64_t onCpu = 0, waiting = 0, runs = 0;
            if (schedstat >> onCpu >> waiting >> runs) {
                sample.Runs += runs;
                ++sample.Threads;
            }
        }
        closedir(dir);
    }
    return sample;
}

int Cpu(const Options& options, const std::vector<pid_t>& pids)
{
    std::vector<CpuSample> before;
    for (pid_t pid : pids) {
        const auto sample = SampleCpu(pid);
        if (!sample)
            Fail("cannot read the CPU time of process " + std::to_string(pid));
        before.push_back(*sample);
    }
    const double start = NowMs();
    SleepMs(options.CpuMs);
    const double elapsed = NowMs() - start;
    const double tick = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    for (size_t i = 0; i < pids.size(); ++i) {
        const auto after = SampleCpu(pids[i]);
        if (!after)
            Fail("process " + std::to_string(pids[i]) + " ended while measured");
        std::printf("pid=%d elapsed_ms=%.1f cpu_ms=%.3f stat_cpu_ms=%.0f wakeups=%lld threads=%d\n", pids[i], elapsed,
                    static_cast<double>(after->CpuNs - before[i].CpuNs) / 1e6,
                    static_cast<double>(after->StatTicks - before[i].StatTicks) * tick,
                    static_cast<long long>(after->Runs - before[i].Runs), after->Threads);
    }
    return 0;
}

int Pixel(Window window, int x, int y)
{
    Display* display = OpenDisplay();
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        Fail("cannot read a pixel of window " + Hex(window));
    std::printf("rgb=#%06lx\n", XGetPixel(image, 0, 0) & 0xffffffUL);
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}

// The screen as it stands, read through the root window.
struct Screen {
    explicit Screen(Display* display)
        : Image(XGetImage(display, DefaultRootWindow(display), 0, 0,
                          static_cast<unsigned>(DisplayWidth(display, DefaultScreen(display))),
                          static_cast<unsigned>(DisplayHeight(display, DefaultScreen(display))), AllPlanes, ZPixmap))
    {
        if (!Image)
            Fail("cannot read the screen");
    }
    ~Screen() { XDestroyImage(Image); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    unsigned long At(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < Image->width && y < Image->height ? XGetPixel(Image, x, y) & 0xffffffUL : 0;
    }
    XImage* Image;
};

std::optional<unsigned long> PixelOf(Display* display, Window window, int x, int y)
{
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return std::nullopt;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffffUL;
    XDestroyImage(image);
    return pixel;
}

int FirstBox(const Options& options, pid_t pid, Window window)
{
    Display* display = OpenDisplay();
    const double start = NowMs();
    auto alive = [&] {
        if (kill(pid, 0) != 0)
            Fail("process " + std::to_string(pid) + " is gone");
        if (NowMs() - start > options.TimeoutMs)
            Fail("no game-over box within the time-out");
    };
    // When each watched pixel took the colour: tick k's drawing, seen.
    std::vector<double> seen;
    while (seen.size() < options.Watch.size()) {
        alive();
        const auto [x, y] = options.Watch[seen.size()];
        if (PixelOf(display, window, x, y) == options.Colour)
            seen.push_back(NowMs());
        else
            SleepMs(1);
    }
    const std::optional<Memory> before = ReadMemory(pid);
    // Ticks keep to their schedule, so the fatal one comes a whole number of
    // ticks after each seen drawing; the earliest estimate is the closest, as
    // it carries the least drawing and polling delay.
    double fatal = 1e300;
    for (size_t k = 0; k < seen.size(); ++k)
        fatal = std::min(fatal, seen[k] + static_cast<double>(seen.size() - k) * options.TickMs);
    // An unpainted box shows what lay beneath it; painted, its corner differs.
    const Screen beneath(display);
    double shown = 0;
    for (;;) {
        alive();
        const std::vector<Window> windows = MappedTopLevels(display, pid, std::nullopt);
        if (windows.size() >= 2) {
            int x = 0, y = 0;
            Window child = 0;
            XTranslateCoordinates(display, windows.back(), DefaultRootWindow(display), 2, 2, &x, &y, &child);
            if (PixelOf(display, windows.back(), 2, 2).value_or(beneath.At(x, y)) != beneath.At(x, y)) {
                shown = NowMs();
                break;
            }
        }
        SleepMs(1);
    }
    SleepMs(options.SettleMs);
    const std::optional<Memory> after = ReadMemory(pid);
    if (!before || !after)
        Fail("cannot read smaps_rollup");
    std::printf("fatal_ms=%.1f box_ms=%.1f delay_ms=%.2f rss_before_kb=%ld rss_after_kb=%ld pss_before_kb=%ld "
                "pss_after_kb=%ld\n",
                fatal - start, shown - start, shown - fatal, before->RssKb, after->RssKb, before->PssKb, after->PssKb);
    XCloseDisplay(display);
    return 0;
}

[[noreturn]] void Usage()
{
    std::fprintf(stderr, "usage: tivaro_probe start [--name CAPTION] [--pixel X,Y] [--timeout-ms N] [--memory] "
                         "[--settle-ms N] [--exe NAME] -- PROGRAM [ARGS...]\n"
                         "       tivaro_probe wait PID [--windows N] [--name CAPTION] [--pixel X,Y] [--timeout-ms N]\n"
                         "       tivaro_probe cpu --ms N PID...\n"
                         "       tivaro_probe pixel WINDOW X,Y\n"
                         "       tivaro_probe first-box PID WINDOW --colour RGB --watch X,Y... --tick-ms N "
                         "[--settle-ms N] [--timeout-ms N]\n");
    std::exit(2);
}

double Number(const char* text)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end)
        Usage();
    return value;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        Usage();
    const std::string command = argv[1];
    Options options;
    std::vector<std::string> positional;
    int i = 2;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc)
                Usage();
            return argv[++i];
        };
        if (arg == "--") {
            ++i;
            break;
        } else if (arg == "--name") {
            options.Name = value();
        } else if (arg == "--pixel") {
            if (std::sscanf(value(), "%d,%d", &options.PixelX, &options.PixelY) != 2)
                Usage();
        } else if (arg == "--timeout-ms") {
            options.TimeoutMs = Number(value());
        } else if (arg == "--settle-ms") {
            options.SettleMs = Number(value());
        } else if (arg == "--exe") {
            options.Exe = value();
        } else if (arg == "--memory") {
            options.Memory = true;
        } else if (arg == "--windows") {
            options.Windows = static_cast<int>(Number(value()));
        } else if (arg == "--ms") {
            options.CpuMs = Number(value());
        } else if (arg == "--watch") {
            int x = 0, y = 0;
            if (std::sscanf(value(), "%d,%d", &x, &y) != 2)
                Usage();
            options.Watch.emplace_back(x, y);
        } else if (arg == "--colour") {
            const char* text = value();
            char* end = nullptr;
            options.Colour = std::strtoul(text + (*text == '#'), &end, 16);
            if (*end)
                Usage();
        } else if (arg == "--tick-ms") {
            options.TickMs = Number(value());
        } else if (arg.rfind("--", 0) == 0) {
            Usage();
        } else {
            positional.push_back(arg);
        }
    }
    if (command == "start") {
        if (i >= argc || !positional.empty())
            Usage();
        return Start(options, argv + i);
    }
    if (command == "wait" && positional.size() == 1)
        return Wait(options, static_cast<pid_t>(Number(positional[0].c_str())));
    if (command == "cpu" && !positional.empty() && options.CpuMs > 0) {
        std::vector<pid_t> pids;
        for (const std::string& p : positional)
            pids.push_back(static_cast<pid_t>(Number(p.c_str())));
        return Cpu(options, pids);
    }
    if (command == "first-box" && positional.size() == 2 && !options.Watch.empty() && options.TickMs > 0)
        return FirstBox(options, static_cast<pid_t>(Number(positional[0].c_str())),
                        static_cast<Window>(std::strtoul(positional[1].c_str(), nullptr, 0)));
    if (command == "pixel" && positional.size() == 2) {
        int x = 0, y = 0;
        if (std::sscanf(positional[1].c_str(), "%d,%d", &x, &y) != 2)
            Usage();
        return Pixel(static_cast<Window>(std::strtoul(positional[0].c_str(), nullptr, 0)), x, y);
    }
    Usage();
}
