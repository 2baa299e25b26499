/*
 * Starts programs and a virtual X server as child processes, drives them with xdotool and reads
 * the screen back through Xlib. Children start through Spawn: Process keeps one until its
 * destructor, while Run waits for one and collects its output. XServer ties a temporary folder, an
 * Xvfb process and an Xlib connection together, and Program puts a program and its log on such a
 * server. A Program holds a reference to its server and uses it while being destroyed, so the
 * server must outlive it. Failed starts and failed input commands throw std::runtime_error; the
 * timed waits report by their results.
 */
#include "XSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Last: Xlib's macros (None, Bool, Status, ...) must not reach other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

// POSIX leaves this to the program to declare. MakeEnvironment walks it up to its null entry.
extern char** environ;

namespace tivaro::window {

namespace {

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// Copies the inherited entries that changes does not name, then appends those with a value, so a
// changed name never appears twice. With DISPLAY set to ":5" and QT_FONT_DPI to nullopt, both
// inherited entries are dropped and only "DISPLAY=:5" is added.
std::vector<std::string> MakeEnvironment(const EnvChanges& changes)
{
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        const std::string item(*entry);
        // Without a '=' find gives npos, and the whole entry counts as the key.
        const std::string key = item.substr(0, item.find('='));
        if (!changes.contains(key))
            env.push_back(item);
    }
    for (const auto& [key, value] : changes)
        if (value)
            env.push_back(key + '=' + *value);
    return env;
}

// The result points into strings, which must outlive it and stay unchanged. The closing null is
// what exec needs to find the end.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A descriptor with close-on-exec at 10 or above, clear of 0..3 in the child.
int HighFd(int fd)
{
    // Takes the lowest free number from 10 up. Were a pipe end already 3, dup2 onto 3 would do
    // nothing and leave close-on-exec set, and the child would lose it.
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    if (high < 0)
        Fail(ErrnoText("fcntl"));
    return high;
}

// Both ends are close-on-exec, so a child's program gets one only as a dup2 copy. -1 marks a
// closed end, which lets CloseRead and CloseWrite be called early and again by the destructor.
struct Pipe {
    int Read = -1, Write = -1;
    Pipe()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            Fail(ErrnoText("pipe2"));
        Read = HighFd(fds[0]);
        Write = HighFd(fds[1]);
    }
    ~Pipe()
    {
        CloseRead();
        CloseWrite();
    }
    void CloseRead()
    {
        if (Read >= 0)
            close(Read);
        Read = -1;
    }
    void CloseWrite()
    {
        if (Write >= 0)
            close(Write);
        Write = -1;
    }
};

// stdout goes to outFd (or the log), stderr to the log (or /dev/null).
// fork and exec rather than posix_spawn: the child asks to be killed when
// we die, so a crashed or timed-out test leaves no X server behind.
pid_t Spawn(const std::vector<std::string>& argv, const EnvChanges& changes, const std::string& log, int outFd,
            int keepFd)
{
    // Whatever allocates is built before the fork, since the child may not call malloc. The copies
    // give Pointers strings it can hand out as char*.
    std::vector<std::string> args = argv;
    std::vector<std::string> env = MakeEnvironment(changes);
    auto argp = Pointers(args);
    auto envp = Pointers(env);
    const char* errPath = log.empty() ? "/dev/null" : log.c_str();
    const pid_t parent = getpid();
    Pipe failure; // carries errno if exec fails; closed by a good exec

    const pid_t pid = fork();
    if (pid < 0)
        Fail(ErrnoText("fork"));
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int error = 0;
        // A parent that died before prctl took effect sends no death signal, so a changed parent
        // id ends the child here.
        if (getppid() != parent)
            _exit(127);
        // dup2 clears close-on-exec on its copy, so 0 to 3 can outlast the exec while these
        // originals close. O_APPEND adds to a log that already exists.
        const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int err = open(errPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (in < 0 || err < 0 || dup2(in, 0) < 0 || dup2(err, 2) < 0 || dup2(outFd >= 0 ? outFd : err, 1) < 0 ||
            (keepFd >= 0 && dup2(keepFd, 3) < 0))
            error = errno;
        else
            execvpe(argp[0], argp.data(), envp.data());
        // execvpe returns only when it fails, and then errno says why. An error from the
        // redirections above is kept.
        if (!error)
            error = errno;
        [[maybe_unused]] const ssize_t written = write(failure.Write, &error, sizeof error);
        _exit(127);
    }
    // While we hold a write end ourselves, the read below would never see the end of the pipe.
    failure.CloseWrite();
    int error = 0;
    ssize_t n = 0;
    // Blocks until the child's end closes. Nothing read means the exec closed it and the program
    // is running; bytes read are the errno of a failed start.
    while ((n = read(failure.Read, &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (n > 0) {
        // Reaps the failed child before throwing, or it would stay a zombie.
        int status = 0;
        waitpid(pid, &status, 0);
        Fail("cannot start " + argv[0] + ": " + std::strerror(error) + " (is its package installed?)");
    }
    return pid;
}

// A file that is missing or unreadable gives an empty string, not an exception, so this can be
// used while building a failure message.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// X errors come from windows that close while we look at them (menus);
// the calls that meet them report failure by their results.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// A pattern that matches exactly text. Built front to back: GCC 12's
// -Wrestrict misfires at -O3 on "x" + std::string&&, which inserts at the front.
std::string WholeTextRegex(const QString& text)
{
    // "TivaroBoxes 1.0" becomes "^TivaroBoxes 1\.0$". Working byte by byte is fine for UTF-8,
    // whose multi-byte characters contain no ASCII bytes.
    std::string out = "^";
    for (const char ch : text.toStdString()) {
        if (std::strchr(".[]{}()\\*+?^$|", ch))
            out += '\\';
        out += ch;
    }
    out += '$';
    return out;
}

} // namespace

// pred is tested before the clock, so it runs at least once even with a zero timeout, and once
// more after the last sleep. A slow pred is not interrupted, and its exceptions pass through.
bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout, std::chrono::milliseconds every)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (pred())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(every);
    }
}

// ---- Process ----

Process::Process(const std::vector<std::string>& argv, const EnvChanges& env, const std::filesystem::path& log,
                 int keepFd)
    : Id(Spawn(argv, env, log.string(), -1, keepFd))
{
}

// May block for the grace period in Stop when the child ignores SIGTERM.
Process::~Process() { Stop(); }

// waitpid hands over a child's status just once, and afterwards the system may reuse its id.
// Reaped remembers that, so neither waitpid nor kill is used on Id again.
bool Process::Running()
{
    if (Reaped)
        return false;
    if (waitpid(Id, &WaitStatus, WNOHANG) == Id)
        Reaped = true;
    return !Reaped;
}

// Running fills WaitStatus when it reaps the child, so it has to be called first. An exit with 3
// gives 3, a death by SIGKILL gives -9.
std::optional<int> Process::ExitCode()
{
    if (Running())
        return std::nullopt;
    const int status = WaitStatus;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Signals go out only while the child is unreaped, when Id still belongs to it. Polling with
// Running also reaps it; after SIGKILL, which cannot be caught, a blocking waitpid does so.
void Process::Stop()
{
    if (!Running())
        return;
    kill(Id, SIGTERM);
    if (!WaitUntil([this] { return !Running(); }, 10s)) {
        kill(Id, SIGKILL);
        waitpid(Id, &WaitStatus, 0);
        Reaped = true;
    }
}

// Standard error is dropped, as the log path is empty. At the timeout the output read so far is
// kept; a command that cannot be started throws from Spawn.
CommandResult Run(const std::vector<std::string>& argv, const EnvChanges& env, std::chrono::milliseconds timeout)
{
    Pipe out;
    const pid_t pid = Spawn(argv, env, {}, out.Write, -1);
    // Our copy of the write end would keep the read below from ever reporting the end of the
    // output.
    out.CloseWrite();

    CommandResult result;
    const auto deadline = Clock::now() + timeout;
    bool timedOut = false;
    for (;;) {
        // Recomputed each round, so the timeout bounds the whole run and not each read. The cast
        // rounds down: less than a millisecond left counts as none.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms) {
            timedOut = true;
            break;
        }
        pollfd pfd{out.Read, POLLIN, 0};
        const int ready = poll(&pfd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // When poll runs out of time, the deadline check at the top ends the loop.
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(out.Read, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means that every holder of the write end has closed it, including processes the
        // command started itself.
        if (n <= 0)
            break;
        result.Output.append(buffer, static_cast<size_t>(n));
    }
    // Has to precede the waitpid below, which has no time limit of its own.
    if (timedOut)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A death by signal gives -1 here, unlike Process::ExitCode, which gives minus the signal.
    result.ExitCode = !timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// ---- TempDir ----

TempDir::TempDir()
{
    // An empty TMPDIR is treated like an unset one.
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tivaro-window-XXXXXX";
    // mkdtemp writes the chosen name over the six X's, so pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data()))
        Fail(ErrnoText("mkdtemp"));
    Dir = pattern;
}

TempDir::~TempDir()
{
    // With an error_code remove_all reports a failure there instead of throwing, which a
    // destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(Dir, ignored);
}

// ---- XServer ----

XServer::XServer(QSize screen)
{
    // -displayfd: the server takes the first free display number itself and
    // writes it to us, so parallel servers never race for one.
    Pipe number;
    // The pipe's write end arrives as descriptor 3, the number given to -displayfd. -noreset keeps
    // the server from resetting when its last client leaves.
    Server = std::make_unique<Process>(
        std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0",
                                 std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + "x24",
                                 "-dpi", "96", "-nolisten", "tcp", "-noreset"},
        EnvChanges{}, Temp.Path() / "xvfb.log", number.Write);
    // With our copy closed, a server that dies early ends the read at once instead of using up the
    // timeout.
    number.CloseWrite();

    std::string digits;
    const auto deadline = Clock::now() + PatientTimeout;
    // The number may come in pieces and is complete only at its newline. Polling in slices of 100
    // ms lets the deadline be checked.
    while (digits.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd pfd{number.Read, POLLIN, 0};
        if (poll(&pfd, 1, 100) <= 0)
            continue;
        char buffer[32];
        const ssize_t n = read(number.Read, buffer, sizeof buffer);
        if (n <= 0)
            break;
        digits.append(buffer, static_cast<size_t>(n));
    }
    if (digits.find('\n') == std::string::npos)
        Fail("Xvfb did not start: " + Log());
    // "7\n" becomes ":7".
    Name = ":";
    Name.append(digits, 0, digits.find('\n'));

    // The handler is global to the process. Xlib's default one would exit the test program at the
    // first X error.
    XSetErrorHandler(IgnoreXError);
    Connection = XOpenDisplay(Name.c_str());
    if (!Connection)
        Fail("cannot open display " + Name);
    int eventBase = 0, errorBase = 0;
    // Cursor depends on XFIXES. A constructor that throws gets no ~XServer, so the connection is
    // closed by hand; the members' destructors still stop Xvfb and remove the folder.
    if (!XFixesQueryExtension(Connection, &eventBase, &errorBase)) {
        XCloseDisplay(Connection);
        Connection = nullptr;
        Fail("the X server has no XFIXES extension");
    }
}

// The connection closes first, then the members go in reverse order: the server process stops
// before the folder with its log is removed.
XServer::~XServer()
{
    if (Connection)
        XCloseDisplay(Connection);
}

std::string XServer::Log() const { return ReadFile(Temp.Path() / "xvfb.log"); }

QImage XServer::Grab(QRect rect)
{
    const int screen = DefaultScreen(Connection);
    const QRect screenRect(0, 0, DisplayWidth(Connection, screen), DisplayHeight(Connection, screen));
    // XGetImage fails for an area reaching past the root window. The result may thus be smaller
    // than asked: a 50 × 50 rect at x = -10 gives 40 × 50 pixels, starting at x = 0.
    rect = rect.intersected(screenRect);
    if (rect.isEmpty())
        Fail("nothing to grab");
    XImage* image = XGetImage(Connection, DefaultRootWindow(Connection), rect.x(), rect.y(),
                              static_cast<unsigned>(rect.width()), static_cast<unsigned>(rect.height()), AllPlanes,
                              ZPixmap);
    if (!image)
        Fail("XGetImage failed");
    // Channels by the visual's masks, whatever the depth.
    struct Channel {
        unsigned long Mask;
        int Shift = 0;
        unsigned long Max = 1;
        explicit Channel(unsigned long mask) : Mask(mask)
        {
            // Shifts the mask down to its lowest set bit. For 0xf800 Shift becomes 11 and Max 31,
            // so a field of 31 scales to 255 and one of 16 to 131.
            while (mask && !(mask & 1)) {
                mask >>= 1;
                ++Shift;
            }
            // A zero mask gets Max 1, which avoids dividing by zero; its channel then reads as 0.
            Max = mask ? mask : 1;
        }
        int operator()(unsigned long pixel) const { return static_cast<int>(((pixel & Mask) >> Shift) * 255 / Max); }
    };
    const Channel red(image->red_mask), green(image->green_mask), blue(image->blue_mask);
    QImage out(rect.size(), QImage::Format_RGB32);
    for (int y = 0; y < rect.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < rect.width(); ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            line[x] = qRgb(red(p), green(p), blue(p));
        }
    }
    XDestroyImage(image);
    return out;
}

CursorImage XServer::Cursor()
{
    XFixesCursorImage* image = XFixesGetCursorImage(Connection);
    if (!image)
        Fail("XFixesGetCursorImage failed");
    CursorImage cursor{image->width, image->height, image->xhot, image->yhot, {}};
    const size_t count = size_t{image->width} * image->height;
    cursor.Pixels.reserve(count);
    // XFixes stores each 32-bit pixel in an unsigned long, which may be 64 bits wide, so the
    // pixels are narrowed one by one and not copied as a block.
    for (size_t i = 0; i < count; ++i)
        cursor.Pixels.push_back(static_cast<uint32_t>(image->pixels[i]));
    XFree(image);
    return cursor;
}

std::vector<TopWindow> XServer::VisibleTopWindows()
{
    std::vector<TopWindow> result;
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(Connection, DefaultRootWindow(Connection), &root, &parent, &children, &count))
        return result;
    const Atom netName = XInternAtom(Connection, "_NET_WM_NAME", False);
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // A window may have closed since XQueryTree listed it; the call then fails and the window
        // is skipped, like an unmapped one.
        if (!XGetWindowAttributes(Connection, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        TopWindow window;
        window.Id = children[i];
        window.OverrideRedirect = attributes.override_redirect;
        int x = 0, y = 0;
        ::Window child = 0;
        // Translates the window's own (0, 0), which lies inside its border, whereas attributes.x
        // and y give the border's outer corner.
        XTranslateCoordinates(Connection, children[i], root, 0, 0, &x, &y, &child);
        window.Rect = QRect(x, y, attributes.width, attributes.height);
        // The UTF-8 _NET_WM_NAME is preferred; WM_NAME is read only when it gave no text.
        for (const Atom property : {netName, static_cast<Atom>(XA_WM_NAME)}) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            // The length counts 32-bit units, so up to 4096 bytes of a name are read. Data
            // returned in another format or without items is not used but still has to be freed.
            if (XGetWindowProperty(Connection, children[i], property, 0, 1024, False, AnyPropertyType, &type, &format,
                                   &items, &after, &data) == Success &&
                data) {
                if (format == 8 && items > 0)
                    window.Name = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(items));
                XFree(data);
            }
            if (!window.Name.isEmpty())
                break;
        }
        result.push_back(window);
    }
    if (children)
        XFree(children);
    return result;
}

// Looks only at direct children of the root: a window inside another one's frame counts as not
// visible, as does one that is gone.
bool XServer::Visible(unsigned long window)
{
    const std::vector<TopWindow> windows = VisibleTopWindows();
    return std::any_of(windows.begin(), windows.end(), [&](const TopWindow& w) { return w.Id == window; });
}

// Both sides must exceed 8 pixels: 9 × 9 is kept, 8 × 200 is not.
std::vector<TopWindow> XServer::Popups()
{
    std::vector<TopWindow> popups;
    for (const TopWindow& w : VisibleTopWindows())
        if (w.OverrideRedirect && w.Rect.width() > 8 && w.Rect.height() > 8)
            popups.push_back(w);
    return popups;
}

QPoint XServer::ScreenOrigin(unsigned long window)
{
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(Connection, window, DefaultRootWindow(Connection), 0, 0, &x, &y, &child);
    return {x, y};
}

// An empty result means either a window without a name or one that is not a visible top window.
QString XServer::WindowName(unsigned long window)
{
    for (const TopWindow& w : VisibleTopWindows())
        if (w.Id == window)
            return w.Name;
    return {};
}

void XServer::SetResources(const std::string& resources)
{
    const Atom property = XInternAtom(Connection, "RESOURCE_MANAGER", False);
    if (resources.empty())
        XDeleteProperty(Connection, DefaultRootWindow(Connection), property);
    else
        XChangeProperty(Connection, DefaultRootWindow(Connection), property, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
    // Waits until the server has handled the change, so a program started after this call reads
    // the new value.
    XSync(Connection, False);
}

void XServer::RequestClose(unsigned long window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(Connection, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(Connection, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // An empty event mask sends the event to the client that created the window. The result only
    // tells whether the event could be encoded; an error for a window already gone arrives later
    // and goes to IgnoreXError.
    if (!XSendEvent(Connection, window, False, NoEventMask, &event))
        Fail("cannot send WM_DELETE_WINDOW");
    XSync(Connection, False);
}

// No shell is involved, so arguments need no quoting. A failing xdotool is reported in the result;
// callers that need success pass it to Check.
CommandResult XServer::Xdotool(const std::vector<std::string>& args, std::chrono::milliseconds timeout)
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return Run(argv, {{"DISPLAY", Name}}, timeout);
}

namespace {
void Check(const CommandResult& result, const std::string& what)
{
    if (result.ExitCode != 0)
        Fail("xdotool " + what + " failed (exit " + std::to_string(result.ExitCode) + ")");
}
} // namespace

// Click and DoubleClick append their own command to these arguments, so one xdotool process does
// the move and then the press.
std::vector<std::string> XServer::MoveArgs(QPoint screen)
{
    // No --sync: it stalls when the pointer is already there, and XTEST
    // delivers the motion before the click that follows it anyway.
    return {"mousemove", std::to_string(screen.x()), std::to_string(screen.y())};
}

void XServer::MoveTo(QPoint screen)
{
    Check(Xdotool(MoveArgs(screen)), "mousemove");
}

void XServer::WarpTo(QPoint screen)
{
    // No source window makes the warp unconditional, and the root as destination makes the
    // coordinates absolute.
    XWarpPointer(Connection, 0, DefaultRootWindow(Connection), 0, 0, 0, 0, screen.x(), screen.y());
    // Sends the request without waiting for the server to act on it, which keeps long sweeps fast.
    XFlush(Connection);
}

void XServer::Click(QPoint screen, int button)
{
    std::vector<std::string> args = MoveArgs(screen);
    args.insert(args.end(), {"click", "--delay", "0", std::to_string(button)});
    Check(Xdotool(args), "click");
}

void XServer::DoubleClick(QPoint screen)
{
    std::vector<std::string> args = MoveArgs(screen);
    args.insert(args.end(), {"click", "--repeat", "2", "--delay", "40", "1"});
    Check(Xdotool(args), "double click");
}

void XServer::Key(unsigned long window, const std::string& key)
{
    // Key events go to the focused window, so --sync holds the key back until the focus has
    // arrived. If it never does, the timeout kills xdotool and Check throws.
    Check(Xdotool({"windowfocus", "--sync", std::to_string(window), "key", key}), "key");
}

// ---- Program ----

namespace {
// Numbers the log files, so programs sharing a server folder do not append to each other's log.
int ProgramCount = 0;
}

Program::Program(XServer& server, const std::string& path, const QString& caption, const ProgramOptions& options)
    : Server(server), LogFile(server.Folder() / ("program-" + std::to_string(++ProgramCount) + ".log"))
{
    const std::filesystem::path runtime = server.Folder() / "runtime";
    std::filesystem::create_directories(runtime);
    // Runtime folders are expected to be accessible to their owner alone, and Qt checks this.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    // The real X platform at 96 dpi, whatever the calling environment says;
    // a test may then set its own (QT_SCALE_FACTOR for high DPI).
    EnvChanges env{{"DISPLAY", server.DisplayName()},
                   {"QT_QPA_PLATFORM", "xcb"},
                   {"XDG_RUNTIME_DIR", runtime.string()},
                   {"NO_AT_BRIDGE", "1"},
                   // No session bus: with dbus-x11 installed, one would be
                   // autolaunched for Qt's accessibility bridge and outlive
                   // the test. Nothing ever listens here.
                   {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (server.Folder() / "no-session-bus").string()},
                   {"WAYLAND_DISPLAY", std::nullopt},
                   {"QT_SCALE_FACTOR", std::nullopt},
                   {"QT_SCREEN_SCALE_FACTORS", std::nullopt},
                   {"QT_ENABLE_HIGHDPI_SCALING", std::nullopt},
                   {"QT_AUTO_SCREEN_SCALE_FACTOR", std::nullopt},
                   {"QT_FONT_DPI", std::nullopt},
                   {"QT_STYLE_OVERRIDE", std::nullopt},
                   {"QT_QPA_PLATFORMTHEME", std::nullopt}};
    // Applied last, so a test's value wins over those above, and a nullopt removes the variable.
    for (const auto& [key, value] : options.Env)
        env[key] = value;
    // The wrapper becomes the command and the program its last argument; Child is then the
    // wrapper's process. An empty wrapper starts the program directly.
    std::vector<std::string> argv = options.Wrapper;
    argv.push_back(path);
    Child = std::make_unique<Process>(argv, env, LogFile);

    // xdotool's --sync waits without end: our timeout ends it.
    const CommandResult found = server.Xdotool(
        {"search", "--sync", "--onlyvisible", "--name", WholeTextRegex(caption)}, options.StartTimeout);
    // The search prints one id per line; the first is taken as the main window.
    std::istringstream ids(found.Output);
    if (found.ExitCode != 0 || !(ids >> Id))
        Fail("no window \"" + caption.toStdString() + "\" appeared; program log:\n" + Log());

    // --shell prints lines such as "WIDTH=640", split below at the '='.
    const CommandResult geometry = server.Xdotool({"getwindowgeometry", "--shell", std::to_string(Id)});
    std::map<std::string, int> values;
    std::istringstream lines(geometry.Output);
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    }
    if (geometry.ExitCode != 0 || !values.contains("WIDTH"))
        Fail("getwindowgeometry failed");
    // Only the size comes from xdotool. The rectangle is taken once, so Rect and ToScreen do not
    // follow a window that moves or is resized later.
    Geometry = QRect(server.ScreenOrigin(Id), QSize(values["WIDTH"], values["HEIGHT"]));
}

// Waiting for the window to go keeps the next program's search by caption from finding this one. A
// window still there at the timeout is not reported.
Program::~Program()
{
    Child->Stop();
    // The server closes the window when it sees the connection go.
    WaitUntil([this] { return !Server.Visible(Id); });
}

// The wait's result can be ignored: ExitCode gives nullopt while the program still runs. The
// timeout does not stop the program.
std::optional<int> Program::WaitForExit(std::chrono::milliseconds timeout)
{
    WaitUntil([this] { return !Child->Running(); }, timeout);
    return Child->ExitCode();
}

std::string Program::Log() const { return ReadFile(LogFile); }

} // namespace tivaro::window
