// The Wine harness itself, with a small Windows program (win32/probe.cpp):
// Chinese texts render, command lines arrive as written, failures come back
// within their time limits, and nothing of a prefix runs on after it.
#include "WineSuite.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <utility>

using namespace tivaro::window;
namespace fs = std::filesystem;

namespace {

const std::string Probe = TIVARO_WINE_PROBE;

bool HasInk(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 96)
                return true;
    return false;
}

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first executable of that name on PATH, or empty.
fs::path FindProgram(const std::string& name)
{
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string dir; std::getline(path, dir, ':');)
        if (!dir.empty() && access((fs::path(dir) / name).c_str(), X_OK) == 0)
            return fs::path(dir) / name;
    return {};
}

// PATH with a folder put first, for as long as it lives.
class PathFirst {
public:
    explicit PathFirst(const fs::path& dir) : Old(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        setenv("PATH", (dir.string() + ":" + Old).c_str(), 1);
    }
    ~PathFirst() { setenv("PATH", Old.c_str(), 1); }
    PathFirst(const PathFirst&) = delete;
    PathFirst& operator=(const PathFirst&) = delete;

private:
    std::string Old;
};

// An environment variable set for as long as this lives.
class VariableSet {
public:
    VariableSet(const char* name, const std::string& value) : Name(name)
    {
        if (const char* old = std::getenv(name))
            Old = old;
        setenv(name, value.c_str(), 1);
    }
    ~VariableSet() { Old ? setenv(Name, Old->c_str(), 1) : unsetenv(Name); }
    VariableSet(const VariableSet&) = delete;
    VariableSet& operator=(const VariableSet&) = delete;

private:
    const char* Name;
    std::optional<std::string> Old;
};

bool Gone(pid_t pid)
{
    return WaitUntil([pid] { return kill(pid, 0) != 0; }, 10s);
}

class WineHarness : public WineSuite {};

TEST_F(WineHarness, ChineseTextsRenderAsGlyphsInAWindowTitledInChinese)
{
    App = Prefix->Start(Probe, QStringLiteral("探针窗口 Tivaro"));
    EXPECT_FALSE(Prefix->Processes().empty()) << "the running program is not seen as a process of the prefix";

    // Two lines of different texts in each face (win32/probe.cpp). Drawn
    // with a face that lacks the glyphs, both are the same row of boxes.
    for (const auto& [face, first] : {std::pair{"MS Sans Serif", 0}, std::pair{"SimSun", 2}}) {
        SCOPED_TRACE(face);
        const QRect top(App->ToScreen({10, 10 + 50 * first}), QSize(200, 40));
        const QRect bottom(App->ToScreen({10, 60 + 50 * first}), QSize(200, 40));
        QImage topImage, bottomImage;
        const bool drawn = WaitUntil([&] {
            topImage = Server->Grab(top);
            bottomImage = Server->Grab(bottom);
            return HasInk(topImage) && HasInk(bottomImage);
        });
        ASSERT_TRUE(drawn) << "no text drawn in the window at " << App->Rect().x() << "," << App->Rect().y();
        EXPECT_NE(topImage, bottomImage) << "both Chinese lines look alike: boxes instead of glyphs";
    }
}

TEST_F(WineHarness, CommandLinesReachTheProgramAsWritten)
{
    const fs::path folder = Prefix->HostPath(R"(C:\Probe 目录)");
    fs::create_directories(folder);
    fs::copy_file(Probe, folder / "probe.exe", fs::copy_options::overwrite_existing);

    // Quotes of its own, an unquoted folder with spaces last, Chinese.
    const std::string line = R"("C:\Probe 目录\probe.exe" echo /S /D=C:\My Games\方块 游戏)";
    const CommandResult run = Prefix->RunCommandLine(line);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Output, line);
    fs::remove_all(folder);
}

TEST_F(WineHarness, ExitCodesAndCrashesComeBackWithinTheTimeLimit)
{
    struct Case {
        const char* Mode;
        std::vector<std::string> Args;
        bool ExpectCode;
        int Code;
    };
    for (const Case& c : {Case{"exit 0", {"exit", "0"}, true, 0}, Case{"exit 3", {"exit", "3"}, true, 3},
                          Case{"crash", {"crash"}, false, 0}}) {
        SCOPED_TRACE(c.Mode);
        std::vector<std::string> args{Probe};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const auto start = Clock::now();
        const CommandResult run = Prefix->Wine(args, 60s);
        if (c.ExpectCode)
            EXPECT_EQ(run.ExitCode, c.Code);
        else
            EXPECT_GT(run.ExitCode, 0) << "a crash must end the program with a failure, not hang in a dialog";
        EXPECT_LT(Clock::now() - start, 60s);
    }
    EXPECT_TRUE(Prefix->WaitUntilIdle());
    EXPECT_TRUE(Prefix->Processes().empty());
}

TEST_F(WineHarness, AHangingProgramIsEndedAtItsTimeLimitWithEveryProcessOfThePrefix)
{
    const auto start = Clock::now();
    const CommandResult run = Prefix->Wine({Probe, "hang"}, 3s);
    const auto took = Clock::now() - start;
    EXPECT_EQ(run.ExitCode, -1);
    EXPECT_GE(took, 3s);
    EXPECT_LT(took, 45s) << "the time limit plus killing the prefix";
    EXPECT_TRUE(Prefix->Processes().empty());

    // The prefix still serves the next program.
    EXPECT_EQ(Prefix->Wine({Probe, "exit", "7"}).ExitCode, 7);
}

TEST_F(WineHarness, RegistryValuesComeBackThroughExport)
{
    const std::string key = R"(HKLM\Software\TivaroHarness)";
    Prefix->AddRegistry({key, "/v", "Text", "/t", "REG_SZ", "/d", R"(C:\目录 "x"\a.exe)", "/f"});
    Prefix->AddRegistry({key, "/v", "Number", "/t", "REG_DWORD", "/d", "4096", "/f"});
    Prefix->AddRegistry({key + R"(\Sub)", "/ve", "/t", "REG_SZ", "/d", "default", "/f"});

    const std::optional<RegistryExport> keys = Prefix->ExportKey(key);
    ASSERT_TRUE(keys);
    const RegistryValues& values = keys->at(R"(HKEY_LOCAL_MACHINE\Software\TivaroHarness)");
    EXPECT_EQ(values.at("Text").Type, RegistryValue::Kind::String);
    EXPECT_EQ(values.at("Text").Text, R"(C:\目录 "x"\a.exe)");
    EXPECT_EQ(values.at("Number").Type, RegistryValue::Kind::Dword);
    EXPECT_EQ(values.at("Number").Dword, 4096u);
    EXPECT_EQ(keys->at(R"(HKEY_LOCAL_MACHINE\Software\TivaroHarness\Sub)").at("").Text, "default");
    EXPECT_FALSE(Prefix->ExportKey(R"(HKLM\Software\TivaroHarnessMissing)"));
}

TEST_F(WineHarness, APlaceWhereNoPrefixCanBeMadeIsNamedAtOnce)
{
    TempDir dir;
    std::ofstream(dir.Path() / "file") << "in the way\n";
    // A file where a folder should be; a file system nobody may write to, root included.
    for (const fs::path& parent : {dir.Path() / "file", fs::path("/proc/self")}) {
        SCOPED_TRACE(parent);
        const auto start = Clock::now();
        try {
            WinePrefix prefix(*Server, TIVARO_WINE_LAUNCHER, parent);
            ADD_FAILURE() << "a prefix was made in " << parent;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("cannot make a Wine prefix in " + parent.string()), std::string::npos)
                << e.what();
        }
        EXPECT_LT(Clock::now() - start, 5s);
    }
}

// A caller's TMPDIR does not reach Wine (Debian's Wine 10 aborts at start when
// it is set), and the folder of a prefix's server goes with the prefix.
TEST_F(WineHarness, APrefixServesWhateverTheCallersTmpdirAndLeavesNothingBehind)
{
    TempDir tmp;
    fs::path serverFolder;
    std::string problems;
    {
        const VariableSet tmpdir("TMPDIR", tmp.Path().string());
        WinePrefix prefix(*Server, TIVARO_WINE_LAUNCHER, tmp.Path());
        const std::unique_ptr<Program> probe = prefix.Start(Probe, QStringLiteral("探针窗口 Tivaro"));
        for (const pid_t pid : prefix.Processes()) {
            std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
            const std::string command((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
            std::error_code error;
            if (command.find("wineserver") != std::string::npos)
                serverFolder = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error);
        }
        problems = prefix.End();
    }
    EXPECT_EQ(problems, "");
    ASSERT_FALSE(serverFolder.empty()) << "no wineserver ran for the program";
    EXPECT_FALSE(fs::exists(serverFolder)) << serverFolder;
    EXPECT_TRUE(fs::is_empty(tmp.Path()));
}

} // namespace

namespace {

// What a session bus daemon autolaunched by Wine's driver process looks
// like to the fixture: it carries the prefix's variables, and wineserver
// does not wait for it.
TEST_F(WineHarness, AProcessThatOutlivesTheServerIsNamedAndEnded)
{
    const CommandResult started = tivaro::window::Run(
        {"bash", "-c", R"((exec -a "dbus-daemon --session" sleep 600 </dev/null >/dev/null 2>&1 & echo $!))"},
        Prefix->Environment());
    ASSERT_EQ(started.ExitCode, 0);
    const pid_t bus = std::stoi(started.Output);
    // Counted once its environment can be read (not while it is being exec'd).
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<pid_t> processes = Prefix->Processes();
        return std::find(processes.begin(), processes.end(), bus) != processes.end();
    }, 10s));

    const auto start = Clock::now();
    const std::string running = Prefix->Settle(20s);
    EXPECT_LT(Clock::now() - start, 60s);
    EXPECT_NE(running.find(std::to_string(bus) + " (dbus-daemon --session 600)"), std::string::npos) << running;
    EXPECT_TRUE(Gone(bus));
    EXPECT_TRUE(Prefix->Processes().empty());

    // The prefix still serves the next program, and then comes to rest.
    EXPECT_EQ(Prefix->Wine({Probe, "exit", "7"}).ExitCode, 7);
    EXPECT_EQ(Prefix->Settle(), "");
}

// The same in a new prefix: Wine, as some desktops' packages make it, leaves
// a bus running after wineboot. The prefix fails, naming it, and ends it.
TEST_F(WineHarness, ABootThatLeavesABusRunningFailsNamingIt)
{
    const fs::path wine = FindProgram("wine");
    ASSERT_FALSE(wine.empty());
    TempDir dir;
    fs::create_directory(dir.Path() / "bin");
    const fs::path busPid = dir.Path() / "bus.pid";
    std::ofstream(dir.Path() / "bin" / "wine")
        << "#!/bin/bash\n"
        << "if [ \"$1\" = wineboot ]; then\n"
        << "  (exec -a 'dbus-daemon --session' sleep 600 </dev/null >/dev/null 2>&1 & echo $! >'" << busPid.string()
        << "')\n"
        << "fi\n"
        << "exec '" << wine.string() << "' \"$@\"\n";
    fs::permissions(dir.Path() / "bin" / "wine", fs::perms::owner_all);

    std::string error;
    {
        const PathFirst path(dir.Path() / "bin");
        try {
            WinePrefix prefix(*Server, TIVARO_WINE_LAUNCHER, dir.Path(), WinePrefix::Origin::Boot);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
    }
    const std::string bus = ReadText(busPid);
    ASSERT_FALSE(bus.empty()) << "the wine wrapper did not run: " << error;
    const pid_t pid = std::stoi(bus);
    EXPECT_NE(error.find("did not come to rest"), std::string::npos) << error;
    EXPECT_NE(error.find(std::to_string(pid) + " (dbus-daemon --session 600)"), std::string::npos) << error;
    EXPECT_TRUE(Gone(pid)) << "the bus outlived its prefix";
}

// With no session bus running, a D-Bus client in the prefix's environment
// finds none and autolaunches none (libdbus would run dbus-launch, which
// starts a bus daemon that carries WINEPREFIX and outlives wineserver).
TEST_F(WineHarness, ItsProgramsFindNoSessionBusAndAutolaunchNone)
{
    if (FindProgram("dbus-send").empty())
        GTEST_SKIP() << "no dbus-send (dbus-bin) to ask as Wine's D-Bus clients would";
    TempDir runtime; // with no bus in it
    const auto ask = [&](EnvChanges env) {
        env["XDG_RUNTIME_DIR"] = runtime.Path().string();
        return tivaro::window::Run({"bash", "-c",
                    "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                    "org.freedesktop.DBus.Peer.Ping 2>&1"},
                   env);
    };
    // The control, where libdbus would autolaunch but cannot without a display.
    const CommandResult control = ask({{"DBUS_SESSION_BUS_ADDRESS", std::nullopt}, {"DISPLAY", std::nullopt}});
    EXPECT_NE(control.ExitCode, 0);
    EXPECT_NE(control.Output.find("autolaunch"), std::string::npos) << control.Output;

    const CommandResult asked = ask(Prefix->Environment());
    EXPECT_NE(asked.ExitCode, 0) << "a session bus answered";
    EXPECT_EQ(asked.Output.find("autolaunch"), std::string::npos) << asked.Output;
    EXPECT_EQ(asked.Output.find("dbus-launch"), std::string::npos) << asked.Output;
    // The prefix's own server may still be winding down; no bus runs in it.
    for (const pid_t pid : Prefix->Processes()) {
        std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
        const std::string command((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        EXPECT_EQ(command.find("dbus"), std::string::npos) << pid;
    }
}

} // namespace
