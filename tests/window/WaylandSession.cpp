/*
 * Runs a private headless sway with two outputs and plays Wayland programs in it, working through
 * swaymsg, grim, wtype and a pointer tool as separate processes. The Sway constructor leaves a
 * session ready to use: compositor up, sockets found, layout measured, a pointer and a keyboard
 * held on the seat. WaylandProgram starts its child in that session's environment and finds its
 * windows by app id in sway's tree. Clicks and grabs use layout coordinates, and the pointer tool
 * is told the layout's size, so Layout must be measured again when a scale changes.
 */
#include "WaylandSession.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tivaro::window {

namespace {

// Marked noreturn so that a function such as Window may end in it without a return value.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// sway will not run as root; as root, the tests run it as nobody.
constexpr uid_t Nobody = 65534;

// Whether nobody, as "other" to a folder of root's, lacks the permission bit on it.
bool ShutToNobody(const char* folder, mode_t bit)
{
    struct stat st {};
    // A folder that stat cannot reach counts as not shut. With mode 0755, S_IXOTH is set and gives
    // false, while S_IWOTH is missing and gives true.
    return stat(folder, &st) == 0 && (st.st_mode & bit) == 0;
}

// Scale 2 turns the second output's 2048x1536 pixels into 1024x768 of layout, so it fits beside
// the first at x = 1024 and the whole is 2048x768. Without borders a window's rectangle is the
// client's own; floating keeps sway from tiling, and so resizing, it.
const char* const Config = R"(xwayland disable
output HEADLESS-1 resolution 1024x768 position 0 0 scale 1
output HEADLESS-2 resolution 2048x1536 position 1024 0 scale 2
default_border none
default_floating_border none
mouse_warping none
for_window [title=".*"] floating enable
)";

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Number(double v) { return QString::number(v, 'f', 4).toStdString(); }

QRect RectOf(const QJsonValue& value)
{
    const QJsonObject r = value.toObject();
    return {r["x"].toInt(), r["y"].toInt(), r["width"].toInt(), r["height"].toInt()};
}

void FindWindows(const QJsonObject& node, const QString& output, std::vector<SwayWindow>& found)
{
    const QString here = node["type"].toString() == "output" ? node["name"].toString() : output;
    // Workspaces and plain containers have no app_id, so this picks out application windows, and
    // of those the visible ones.
    if (!node["app_id"].toString().isEmpty() && node["visible"].toBool())
        found.push_back({qint64(node["id"].toDouble()), node["app_id"].toString(), node["name"].toString(),
                         RectOf(node["rect"]), here});
    // The config floats the windows, so they turn up under floating_nodes; nodes leads down
    // through the outputs and workspaces to them.
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue child : node[children].toArray())
            FindWindows(child.toObject(), here, found);
}

} // namespace

Sway::Sway()
{
    // As nobody, sway must reach its folder: under /tmp, whatever TMPDIR says.
    const bool root = getuid() == 0;
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base && !root ? base : "/tmp") + "/tivaro-sway-XXXXXX";
    // mkdtemp writes the real name over the X's, so pattern must be writable and holds the
    // folder's path afterwards.
    if (!mkdtemp(pattern.data()))
        Fail("mkdtemp failed");
    SwayFolder = pattern;
    const std::filesystem::path config = SwayFolder / "config";
    // The temporary stream closes at the end of the statement, so the file is complete before sway
    // reads it.
    std::ofstream(config) << Config;
    // mkdtemp opens the folder to its owner alone, so the user nobody must own it to enter and to
    // create the sockets.
    if (root && (chown(SwayFolder.c_str(), Nobody, Nobody) != 0 || chown(config.c_str(), Nobody, Nobody) != 0))
        Fail("cannot give sway's folder to nobody");

    std::vector<std::string> argv{"sway", "-c", config.string()};
    if (root) {
        // setpriv becomes sway by exec, so the Process held is sway itself. A change of user
        // clears the parent-death signal; keep preserves it.
        std::vector<std::string> setpriv{"setpriv", "--reuid=" + std::to_string(Nobody),
                                         "--regid=" + std::to_string(Nobody), "--clear-groups", "--pdeathsig", "keep"};
        // In a bare chroot "/" may be root's alone and /dev/shm (a bind-mounted /dev's own folder) closed to others:
        // nobody could not load sway's libraries nor make its outputs' shared-memory buffers. CAP_DAC_OVERRIDE lets
        // it past both while it still cannot setuid, so sway's root check passes; no_setuid_fixup keeps the
        // capability in access(), which xkbcommon asks before it reads its keymaps.
        if (ShutToNobody("/", S_IXOTH) || ShutToNobody("/dev/shm", S_IWOTH))
            setpriv.insert(setpriv.end(), {"--inh-caps=+dac_override", "--ambient-caps=+dac_override",
                                           "--securebits=+no_setuid_fixup"});
        argv.insert(argv.begin(), setpriv.begin(), setpriv.end());
    }
    // The headless backend and the pixman renderer need no screen or GPU; the unset variables keep
    // sway apart from the session around the tests.
    Compositor = std::make_unique<Process>(argv,
                                           EnvChanges{{"XDG_RUNTIME_DIR", SwayFolder.string()},
                                                      {"WLR_BACKENDS", "headless"},
                                                      {"WLR_HEADLESS_OUTPUTS", "2"},
                                                      {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                                      {"WLR_RENDERER", "pixman"},
                                                      {"WAYLAND_DISPLAY", std::nullopt},
                                                      {"DISPLAY", std::nullopt},
                                                      {"SWAYSOCK", std::nullopt}},
                                           Temp.Path() / "sway.log");

    // Its Wayland socket and its IPC socket, once it listens.
    std::string display;
    const bool up = WaitUntil([&] {
        for (const auto& entry : std::filesystem::directory_iterator(SwayFolder)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("wayland-") && !name.ends_with(".lock") && entry.is_socket())
                display = name;
            if (name.starts_with("sway-ipc.") && entry.is_socket())
                Socket = entry.path().string();
        }
        // A socket file can exist before anyone answers on it, so get_version has to succeed too.
        // It comes last because Msg needs Socket.
        return !display.empty() && !Socket.empty() && Msg({"-t", "get_version"}).ExitCode == 0;
    });
    if (!up)
        Fail("sway did not start: " + Log());
    // The clients' own runtime folder, with the compositor's socket in it.
    std::filesystem::create_directory(Temp.Path() / "runtime");
    std::filesystem::permissions(Temp.Path() / "runtime", std::filesystem::perms::owner_all);
    std::filesystem::create_symlink(SwayFolder / display, Temp.Path() / "runtime" / display);
    // ClientEnv reads this, so it must be set before the first client starts below.
    DisplayName = display;

    if (!WaitUntil([&] { return Outputs().size() == 2; }))
        Fail("sway has not two outputs: " + Log());
    // The pointer tool takes the layout's size as arguments, so the measuring comes before its
    // start.
    MeasureLayout();
    // The seat keeps a pointer and a keyboard between the steps: without
    // one, a client would lose its pointer or its keyboard focus.
    HeldPointer = std::make_unique<Process>(std::vector<std::string>{TIVARO_WAYLAND_POINTER, Number(Layout.width()),
                                                                      Number(Layout.height()), "hold"},
                                            ClientEnv(), Temp.Path() / "pointer.log");
    // wtype's -s waits in milliseconds, here about 23 days, so the keyboard stays and Shift is not
    // pressed during a run.
    HeldKeyboard = std::make_unique<Process>(std::vector<std::string>{"wtype", "-s", "2000000000", "-k", "Shift_L"},
                                             ClientEnv(), Temp.Path() / "keyboard.log");
    const bool seated = WaitUntil([&] {
        bool pointer = false, keyboard = false;
        const QJsonDocument inputs = QJsonDocument::fromJson(QByteArray::fromStdString(Msg({"-t", "get_inputs"}).Output));
        for (const QJsonValue input : inputs.array()) {
            pointer = pointer || input["type"].toString() == "pointer";
            keyboard = keyboard || input["type"].toString() == "keyboard";
        }
        return pointer && keyboard;
    });
    if (!seated)
        Fail("the seat has no pointer and keyboard: " + Log());
}

Sway::~Sway()
{
    // The helpers are clients of sway and go before it; the folder goes last, when sway no longer
    // uses it. The error_code form reports a failed removal without throwing out of the
    // destructor.
    HeldKeyboard.reset();
    HeldPointer.reset();
    Compositor.reset();
    std::error_code ignored;
    std::filesystem::remove_all(SwayFolder, ignored);
}

EnvChanges Sway::ClientEnv() const
{
    // The folder and the display name together lead clients to the socket; DISPLAY is removed so
    // that they cannot turn to an X server.
    return {{"XDG_RUNTIME_DIR", (Temp.Path() / "runtime").string()},
            {"WAYLAND_DISPLAY", DisplayName},
            {"XDG_SESSION_TYPE", "wayland"},
            {"SWAYSOCK", Socket},
            {"DISPLAY", std::nullopt}};
}

std::string Sway::Log() const { return ReadFile(Temp.Path() / "sway.log"); }

CommandResult Sway::Msg(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"swaymsg", "-s", Socket};
    argv.insert(argv.end(), args.begin(), args.end());
    return Run(argv, {});
}

void Sway::Command(const SwayWindow& window, const std::string& command)
{
    // The criterion limits the command to one window: id 7 and "move position 10 20" give
    // "[con_id=7] move position 10 20".
    const CommandResult result = Msg({"[con_id=" + std::to_string(window.Id) + "] " + command});
    if (result.ExitCode != 0)
        Fail("swaymsg " + command + " failed: " + result.Output);
}

std::vector<SwayOutput> Sway::Outputs()
{
    std::vector<SwayOutput> outputs;
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(Msg({"-t", "get_outputs"}).Output));
    for (const QJsonValue value : json.array()) {
        const QJsonObject o = value.toObject();
        if (o["active"].toBool())
            outputs.push_back({o["name"].toString(), RectOf(o["rect"]), o["scale"].toDouble()});
    }
    return outputs;
}

void Sway::SetScale(const QString& output, int scale)
{
    const CommandResult result = Msg({"output", output.toStdString(), "scale", std::to_string(scale)});
    if (result.ExitCode != 0)
        Fail("swaymsg output scale failed: " + result.Output);
    // A scale changes how much layout an output covers: with HEADLESS-2 set from 2 to 1 it covers
    // 2048x1536, and the whole grows from 2048x768 to 3072x1536.
    MeasureLayout();
}

void Sway::MeasureLayout()
{
    // A null rectangle united with another gives that other, so the box starts from the first
    // output. Keeping the size alone is enough because the config puts HEADLESS-1 at 0, 0.
    QRect box;
    for (const SwayOutput& o : Outputs())
        box |= o.Rect;
    Layout = box.size();
}

std::vector<SwayWindow> Sway::Windows()
{
    std::vector<SwayWindow> found;
    FindWindows(QJsonDocument::fromJson(QByteArray::fromStdString(Msg({"-t", "get_tree"}).Output)).object(), {},
                found);
    return found;
}

QImage Sway::Grab(QRect rect, int scale)
{
    // grim takes "x,y WxH" in layout units and multiplies by the scale: a 336x336 rectangle at
    // scale 2 gives a 672x672 image.
    const std::string geometry = std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " +
                                 std::to_string(rect.width()) + "x" + std::to_string(rect.height());
    const CommandResult grim =
        Run({"grim", "-t", "ppm", "-s", std::to_string(scale), "-g", geometry, "-"}, ClientEnv());
    QImage image = QImage::fromData(QByteArray::fromStdString(grim.Output), "PPM");
    if (grim.ExitCode != 0 || image.isNull())
        Fail("grim could not read " + geometry);
    // QImage's comparison heeds the format, and the rendered pictures are RGB32 too.
    return image.convertToFormat(QImage::Format_RGB32);
}

void Sway::Pointer(const std::vector<std::string>& steps)
{
    std::vector<std::string> argv{TIVARO_WAYLAND_POINTER, Number(Layout.width()), Number(Layout.height())};
    argv.insert(argv.end(), steps.begin(), steps.end());
    const CommandResult run = Run(argv, ClientEnv());
    if (run.ExitCode != 0)
        Fail("wayland_pointer failed (exit " + std::to_string(run.ExitCode) + ")");
}

void Sway::MoveTo(QPointF layout) { Pointer({"move", Number(layout.x()), Number(layout.y())}); }

void Sway::Click(QPointF layout) { Pointer({"move", Number(layout.x()), Number(layout.y()), "click", "left"}); }

void Sway::Key(const std::string& key)
{
    const CommandResult run = Run({"wtype", "-k", key}, ClientEnv());
    if (run.ExitCode != 0)
        Fail("wtype -k " + key + " failed");
}

// ---- WaylandProgram ----

namespace {
int ProgramCount = 0;
}

WaylandProgram::WaylandProgram(Sway& sway, const std::string& path, const QString& appId, const EnvChanges& env)
    : Compositor(sway),
      AppId(appId),
      LogFile(sway.Folder() / ("program-" + std::to_string(++ProgramCount) + ".log"))
{
    // Qt left to pick its platform, as in a Wayland session; no bus, no
    // scaling or style of the calling environment (as Program does on X).
    EnvChanges all = sway.ClientEnv();
    for (const char* unset : {"QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                              "QT_ENABLE_HIGHDPI_SCALING", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_FONT_DPI",
                              "QT_STYLE_OVERRIDE", "QT_QPA_PLATFORMTHEME", "QT_WAYLAND_SHELL_INTEGRATION"})
        all[unset] = std::nullopt;
    all["NO_AT_BRIDGE"] = "1";
    all["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/tivaro-no-session-bus";
    // The caller's changes come last, so a test can set again what was just unset, such as
    // QT_SCALE_FACTOR.
    for (const auto& [key, value] : env)
        all[key] = value;
    Child = std::make_unique<Process>(std::vector<std::string>{path}, all, LogFile);
    // Its main window: the first it shows.
    const bool shown = WaitUntil([&] {
        // An empty rectangle does not count, so the wait lasts until the window has a size.
        for (const SwayWindow& w : sway.Windows())
            if (w.AppId == appId && !w.Rect.isEmpty())
                Main = w.Id;
        return Main != 0;
    });
    if (!shown)
        Fail("no window of " + appId.toStdString() + " appeared; its log:\n" + Log());
}

WaylandProgram::~WaylandProgram()
{
    // Windows are found by app id, so the next program with the same id could take one still
    // closing for its own; hence the wait. If it times out, the destructor simply goes on.
    Child->Stop();
    WaitUntil([this] {
        const std::vector<SwayWindow> windows = Compositor.Windows();
        return std::none_of(windows.begin(), windows.end(), [this](const SwayWindow& w) { return w.AppId == AppId; });
    });
}

SwayWindow WaylandProgram::Window() const
{
    // Asked of sway afresh on each call, so the rectangle and title are current.
    for (const SwayWindow& w : Compositor.Windows())
        if (w.Id == Main)
            return w;
    Fail(AppId.toStdString() + " shows no window");
}

std::vector<SwayWindow> WaylandProgram::OtherWindows() const
{
    // Further windows share the program's app id, so the main window's own id is what sets them
    // apart.
    std::vector<SwayWindow> others;
    for (const SwayWindow& w : Compositor.Windows())
        if (w.AppId == AppId && w.Id != Main)
            others.push_back(w);
    return others;
}

std::string WaylandProgram::Log() const { return ReadFile(LogFile); }

} // namespace tivaro::window
