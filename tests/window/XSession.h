#pragma once
// A private X server for real-window tests: Xvfb on a free display, the
// program under test started on it, xdotool for the player's mouse and keys,
// and Xlib for reading back the screen and the pointer's image. Everything
// started here is ended by the destructors, also when a test fails.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using Display = struct _XDisplay; // Xlib's, kept out of the tests' namespace

namespace tivaro::window {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Generous: a loaded machine or a sanitizer build may be many times slower.
inline constexpr std::chrono::milliseconds PatientTimeout = 30s;

// Polls until pred() holds or the timeout passes; true when it held.
bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = PatientTimeout,
               std::chrono::milliseconds every = 5ms);

// The environment of this process with some variables replaced (a value)
// or removed (nullopt).
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// A child process, started without a shell; the destructor ends it.
class Process {
public:
    // keepFd: a descriptor of ours handed to the child as descriptor 3.
    Process(const std::vector<std::string>& argv, const EnvChanges& env, const std::filesystem::path& log,
            int keepFd = -1);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Running();
    // SIGTERM, then SIGKILL if it has not ended within a grace period.
    void Stop();
    // Once ended: its exit code, or minus the signal that ended it.
    std::optional<int> ExitCode();

private:
    pid_t Id = -1;
    bool Reaped = false;
    int WaitStatus = 0;
};

struct CommandResult {
    int ExitCode = -1; // -1: killed at the timeout or by a signal
    std::string Output;
};

// Runs a command to its end, its standard output captured.
CommandResult Run(const std::vector<std::string>& argv, const EnvChanges& env,
                  std::chrono::milliseconds timeout = PatientTimeout);

// A temporary folder, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return Dir; }

private:
    std::filesystem::path Dir;
};

// The image of the pointer as the server shows it.
struct CursorImage {
    int Width = 0, Height = 0, HotX = 0, HotY = 0;
    std::vector<uint32_t> Pixels;
    friend bool operator==(const CursorImage&, const CursorImage&) = default;
};

struct TopWindow {
    unsigned long Id = 0;
    QString Name;
    QRect Rect; // on the screen
    bool OverrideRedirect = false; // pop-up menus and tooltips
};

// Xvfb on the first free display, with a reading connection to it.
class XServer {
public:
    // screen: large enough for windows scaled up for high DPI.
    explicit XServer(QSize screen = {1024, 768});
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& DisplayName() const { return Name; }
    const std::filesystem::path& Folder() const { return Temp.Path(); }
    std::string Log() const;

    // The screen's pixels in rect, as Format_RGB32.
    QImage Grab(QRect rect);
    CursorImage Cursor();
    // Mapped windows directly under the root, bottom to top.
    std::vector<TopWindow> VisibleTopWindows();
    bool Visible(unsigned long window);
    // Visible menus: override-redirect windows larger than a tooltip's shadow.
    std::vector<TopWindow> Popups();
    QString WindowName(unsigned long window);
    // Where a window's top-left pixel lies on the screen, also inside a
    // window manager's frame (xdotool counts the frame's offset twice).
    QPoint ScreenOrigin(unsigned long window);
    // The server's resource database (RESOURCE_MANAGER, as xrdb sets it),
    // read by programs as they start: "Xft.dpi:\t120\n". Empty removes it.
    void SetResources(const std::string& resources);
    // What a window manager sends when the user closes a window: a
    // WM_DELETE_WINDOW client message (this xdotool has no windowclose).
    void RequestClose(unsigned long window);

    // The player's hand, through xdotool (XTEST).
    void MoveTo(QPoint screen);
    // The same move, sent at once through our own connection (a warp moves
    // the pointer as the hand does): for sweeps over many pixels.
    void WarpTo(QPoint screen);
    void Click(QPoint screen, int button = 1);
    void DoubleClick(QPoint screen);
    // Focuses the window, then presses the key there.
    void Key(unsigned long window, const std::string& key);
    CommandResult Xdotool(const std::vector<std::string>& args,
                          std::chrono::milliseconds timeout = PatientTimeout);

private:
    std::vector<std::string> MoveArgs(QPoint screen);

    TempDir Temp;
    std::unique_ptr<Process> Server;
    std::string Name;
    Display* Connection = nullptr;
};

struct ProgramOptions {
    EnvChanges Env;                   // over the clean environment Program sets up
    std::vector<std::string> Wrapper; // a command the program runs under (valgrind)
    std::chrono::milliseconds StartTimeout = PatientTimeout; // for its window to show
};

// The program under test on the server, with its main window found.
class Program {
public:
    Program(XServer& server, const std::string& path, const QString& caption, const ProgramOptions& options = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    unsigned long Window() const { return Id; }
    QRect Rect() const { return Geometry; } // client area on the screen
    QPoint ToScreen(QPoint client) const { return Geometry.topLeft() + client; }
    bool Running() { return Child->Running(); }
    // Its exit code once it has ended within the timeout (minus a signal).
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    std::string Log() const;

private:
    XServer& Server;
    std::filesystem::path LogFile;
    std::unique_ptr<Process> Child;
    unsigned long Id = 0;
    QRect Geometry;
};

} // namespace tivaro::window
