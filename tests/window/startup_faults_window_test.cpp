// Both programs started in hostile surroundings: no home folder or a strange
// one, Wine prefixes that are missing, files, or hold garbage, and no web
// browser behind the logo. Each time the window must come up drawn, with the
// promotion button shown (the companion counts as absent), and keep serving
// the player.
#include "BoardPlay.h"
#include "CompanionTestSupport.h"
#include "SnakePlay.h"
#include "WindowSuite.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

using namespace tivaro;
using namespace tivaro::window;
namespace fs = std::filesystem;

namespace {

constexpr QRgb SkyBlue = qRgb(166, 202, 240);
const QRect StartButton(168, 16, 23, 22);
const QRect PromotionButton(192, 16, 23, 22);
constexpr QPoint LogoCentre{72, 27};
// Longer than the desktop's double-click time (Qt's default is 400 ms).
constexpr auto DoubleClickInterval = 700ms;

struct Game {
    const char* Name;
    const char* Path;
    QString Caption;
};
const Game Boxes{"Boxes", TIVARO_BOXES_PROGRAM, BoxesCaption};
const Game Snake{"Snake", TIVARO_SNAKE_PROGRAM, SnakeCaption};

// Pixels well away from the window's sky blue: a glyph's ink.
int InkPixels(const QImage& image)
{
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            ink += std::abs(qRed(p) - qRed(SkyBlue)) + std::abs(qGreen(p) - qGreen(SkyBlue)) +
                       std::abs(qBlue(p) - qBlue(SkyBlue)) >
                   150;
        }
    return ink;
}

void WriteBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string RandomBytes(size_t count, uint32_t seed)
{
    std::mt19937 engine(seed);
    std::string bytes(count, '\0');
    for (char& b : bytes)
        b = static_cast<char>(engine() & 0xFF);
    return bytes;
}

void MakeFifo(const fs::path& path)
{
    if (mkfifo(path.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo " + path.string() + " failed");
}

// A prefix whose registry names C:\Kestrova\Kestrova.exe.
fs::path PrefixNamingCompanion(const fs::path& dir)
{
    const fs::path prefix = dir / "prefix";
    fs::create_directories(prefix / "drive_c" / "Kestrova");
    WriteBytes(prefix / "system.reg", companion_test::KestrovaRegistry(R"(@="C:\\Kestrova\\Kestrova.exe")"));
    return prefix;
}
fs::path CompanionIn(const fs::path& prefix) { return prefix / "drive_c" / "Kestrova" / "Kestrova.exe"; }

// The surroundings: what the environment says, made in a fresh folder.
struct Surroundings {
    const char* Name;
    std::function<EnvChanges(const fs::path& dir)> Make;
    bool CompanionPresent = false;
};

// Without HOME or WINEPREFIX the Wine prefix is looked for in $HOME/.wine.
EnvChanges HomeOnly(std::optional<std::string> home)
{
    return {{"HOME", std::move(home)}, {"WINEPREFIX", std::nullopt}};
}
EnvChanges PrefixOnly(const fs::path& prefix) { return {{"WINEPREFIX", prefix.string()}}; }

const std::vector<Surroundings> AllSurroundings{
    {"HomeUnset", [](const fs::path&) { return HomeOnly(std::nullopt); }},
    {"HomeMissing", [](const fs::path& dir) { return HomeOnly((dir / "gone").string()); }},
    {"HomeUnreadable",
     [](const fs::path& dir) {
         fs::create_directory(dir / "locked");
         fs::permissions(dir / "locked", fs::perms::none);
         return HomeOnly((dir / "locked").string());
     }},
    {"HomeIsAFile",
     [](const fs::path& dir) {
         WriteBytes(dir / "home", "not a folder\n");
         return HomeOnly((dir / "home").string());
     }},
    {"PrefixMissing", [](const fs::path& dir) { return PrefixOnly(dir / "gone"); }},
    {"PrefixIsAFile",
     [](const fs::path& dir) {
         WriteBytes(dir / "prefix", "not a folder\n");
         return PrefixOnly(dir / "prefix");
     }},
    {"PrefixEmpty", [](const fs::path&) { return EnvChanges{{"WINEPREFIX", ""}}; }},
    {"PrefixRelative", [](const fs::path&) { return EnvChanges{{"WINEPREFIX", "prefix"}}; }},
    {"RegistryGarbage",
     [](const fs::path& dir) {
         fs::create_directory(dir / "prefix");
         WriteBytes(dir / "prefix" / "system.reg", RandomBytes(256 * 1024, 20240611));
         return PrefixOnly(dir / "prefix");
     }},
    {"RegistryTruncatedInTheKey",
     [](const fs::path& dir) {
         const fs::path prefix = PrefixNamingCompanion(dir);
         const std::string text = companion_test::ReadText(prefix / "system.reg");
         WriteBytes(prefix / "system.reg", text.substr(0, text.find("App Paths") + 5));
         return PrefixOnly(prefix);
     }},
    // A FIFO without a writer: opening it for reading would block for ever.
    {"RegistryIsAFifo",
     [](const fs::path& dir) {
         fs::create_directory(dir / "prefix");
         MakeFifo(dir / "prefix" / "system.reg");
         return PrefixOnly(dir / "prefix");
     }},
    {"RegistryIsAFolder",
     [](const fs::path& dir) {
         fs::create_directories(dir / "prefix" / "system.reg");
         return PrefixOnly(dir / "prefix");
     }},
    // 4 GiB, sparse: far past what the check reads.
    {"RegistryHuge",
     [](const fs::path& dir) {
         fs::create_directory(dir / "prefix");
         WriteBytes(dir / "prefix" / "system.reg", "WINE REGISTRY Version 2\n");
         fs::resize_file(dir / "prefix" / "system.reg", std::uintmax_t{4} << 30);
         return PrefixOnly(dir / "prefix");
     }},
    {"CompanionIsAFifo",
     [](const fs::path& dir) {
         const fs::path prefix = PrefixNamingCompanion(dir);
         MakeFifo(CompanionIn(prefix));
         return PrefixOnly(prefix);
     }},
    {"CompanionIsGarbage",
     [](const fs::path& dir) {
         const fs::path prefix = PrefixNamingCompanion(dir);
         WriteBytes(CompanionIn(prefix), "MZ" + RandomBytes(64 * 1024, 7));
         return PrefixOnly(prefix);
     }},
    // The control: a companion of version 5.1 hides the button, so the
    // cases above do test the check.
    {"CompanionPresent",
     [](const fs::path& dir) {
         const fs::path prefix = PrefixNamingCompanion(dir);
         fs::copy_file(companion_test::FixturePath("v5_1.exe"), CompanionIn(prefix));
         return PrefixOnly(prefix);
     },
     true},
};

// Gives back what a case locked, so that the temporary folder can go.
class Unlock {
public:
    explicit Unlock(const fs::path& dir) : Dir(dir) {}
    ~Unlock()
    {
        std::error_code ignored;
        for (const fs::directory_entry& entry : fs::directory_iterator(Dir, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    Unlock(const Unlock&) = delete;
    Unlock& operator=(const Unlock&) = delete;

private:
    fs::path Dir;
};

// Variables that could lead the program elsewhere than the case says.
void ClearHomeAlternatives(EnvChanges& env)
{
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        env.emplace(name, std::nullopt);
}

} // namespace

class StartupFaults : public WindowSuite {
protected:



    void Start(const Game& game, EnvChanges env)
    {
        ClearHomeAlternatives(env);
        ProgramOptions options;
        options.Env = std::move(env);
        App = std::make_unique<Program>(*Server, game.Path, game.Caption, options);
    }

    QImage Client(QRect rect) const { return Server->Grab(rect.translated(App->Rect().topLeft())); }

    // The window drawn: the start button's play sign, and the promotion
    // button's padlock exactly when the companion is absent.
    void ExpectDrawn(bool promotionShown)
    {
        EXPECT_TRUE(WaitUntil([&] { return InkPixels(Client(StartButton)) >= 20; })) << "no start button drawn";
        if (promotionShown)
            EXPECT_TRUE(WaitUntil([&] { return InkPixels(Client(PromotionButton)) >= 20; }))
                << "no padlock: the companion counted as present";
        else
            EXPECT_EQ(InkPixels(Client(PromotionButton)), 0) << "a padlock: the companion counted as absent";
    }

    // The start button still answers: a game starts.
    void ExpectAGameStarts(const Game& game)
    {
        ASSERT_TRUE(App->Running());
        if (std::string_view(game.Name) == Snake.Name) {
            SnakeBoard board(*Server, *App);
            const QImage before = board.Shown();
            board.ClickStart();
            board.WaitForStart(before);
        } else {
            Server->Click(App->ToScreen(StartButton.center()));
            ASSERT_TRUE(WaitUntil([&] { return !Server->Popups().empty(); })) << "no start menu";
            Server->Xdotool({"key", "Down", "Return"});
            const QRect board(App->ToScreen(BoardOrigin), BoardPixels);
            EXPECT_TRUE(WaitUntil([&] { return ReadCells(Server->Grab(board), MaxColours).has_value(); }))
                << "no board dealt";
        }
        EXPECT_TRUE(App->Running());
    }

};

class StartupFaultsIn : public StartupFaults,
                        public ::testing::WithParamInterface<std::tuple<Surroundings, Game>> {};

TEST_P(StartupFaultsIn, TheWindowComesUpAndPlays)
{
    const auto& [surroundings, game] = GetParam();
    TempDir dir;
    const Unlock unlock(dir.Path());
    Start(game, surroundings.Make(dir.Path()));
    ExpectDrawn(!surroundings.CompanionPresent);
    ExpectAGameStarts(game);
}

INSTANTIATE_TEST_SUITE_P(All, StartupFaultsIn,
                         ::testing::Combine(::testing::ValuesIn(AllSurroundings), ::testing::Values(Boxes, Snake)),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param).Name) + std::get<1>(param.param).Name;
                         });

// ---- The logo with no browser to open its page ----

namespace {

// A PATH that holds only an xdg-open made of `body` (none when empty).
// Its marker file records each call's arguments.
fs::path BrowserlessPath(const fs::path& dir, const std::string& body)
{
    const fs::path bin = dir / "bin";
    fs::create_directory(bin);
    if (!body.empty()) {
        WriteBytes(bin / "xdg-open", "#!/bin/sh\nprintf '%s %s\\n' \"$$\" \"$*\" >> '" + (dir / "calls").string() +
                                         "'\n" + body + "\n");
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    }
    return bin;
}

// Ends the xdg-open calls that still hang, each by the id it recorded, once
// it shows as our sleep; also when the test fails half-way.
class EndHangingCalls {
public:
    explicit EndHangingCalls(fs::path calls) : Calls(std::move(calls)) {}
    ~EndHangingCalls()
    {
        std::istringstream lines(companion_test::ReadText(Calls));
        for (pid_t pid = 0; lines >> pid; lines.ignore(1 << 12, '\n')) {
            const std::string command = companion_test::ReadText("/proc/" + std::to_string(pid) + "/cmdline");
            if (command.starts_with(std::string("/bin/sleep") + '\0' + "600"))
                kill(pid, SIGKILL);
        }
    }
    EndHangingCalls(const EndHangingCalls&) = delete;
    EndHangingCalls& operator=(const EndHangingCalls&) = delete;

private:
    fs::path Calls;
};

struct Browserless {
    const char* Name;
    const char* Body; // of xdg-open
};

const std::vector<Browserless> AllBrowserless{
    {"NoXdgOpen", ""},
    {"XdgOpenFails", "exit 3"},
    {"XdgOpenCrashes", "kill -SEGV $$"},
    // Never returns; the test ends it by its recorded id.
    {"XdgOpenHangs", "exec /bin/sleep 600"},
};

} // namespace

class LogoWithoutBrowser : public StartupFaults,
                           public ::testing::WithParamInterface<std::tuple<Browserless, Game>> {};

TEST_P(LogoWithoutBrowser, TheProgramGoesOn)
{
    const auto& [browser, game] = GetParam();
    TempDir dir;
    const fs::path bin = BrowserlessPath(dir.Path(), browser.Body);
    Start(game, {{"PATH", bin.string()}, {"BROWSER", std::nullopt}, {"DEFAULT_BROWSER", std::nullopt}});
    ExpectDrawn(true);

    const fs::path calls = dir.Path() / "calls";
    const EndHangingCalls ender(calls);
    for (int click = 1; click <= 2; ++click) {
        if (click > 1)
            std::this_thread::sleep_for(DoubleClickInterval); // two clicks, not a double click
        Server->Click(App->ToScreen(LogoCentre));
        if (*browser.Body) {
            // The page was handed on: xdg-open ran with the address.
            std::string text;
            EXPECT_TRUE(WaitUntil([&] {
                text = companion_test::ReadText(calls);
                return std::count(text.begin(), text.end(), '\n') == click;
            })) << "xdg-open calls:\n"
                << text;
            EXPECT_NE(text.find(" http"), std::string::npos) << text;
        }
    }
    ExpectAGameStarts(game);
}

TEST_F(StartupFaults, ADoubleClickOnTheLogoOpensThePageOnce)
{
    TempDir dir;
    const fs::path bin = BrowserlessPath(dir.Path(), "exit 0");
    Start(Boxes, {{"PATH", bin.string()}, {"BROWSER", std::nullopt}, {"DEFAULT_BROWSER", std::nullopt}});
    ExpectDrawn(true);
    const fs::path calls = dir.Path() / "calls";
    auto opened = [&] {
        const std::string text = companion_test::ReadText(calls);
        return std::count(text.begin(), text.end(), '\n');
    };
    Server->DoubleClick(App->ToScreen(LogoCentre));
    EXPECT_TRUE(WaitUntil([&] { return opened() >= 1; }));
    // A single click after it: once its page is handed on, whatever the
    // double click did is done too.
    std::this_thread::sleep_for(DoubleClickInterval);
    Server->Click(App->ToScreen(LogoCentre));
    EXPECT_TRUE(WaitUntil([&] { return opened() >= 2; }));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(opened(), 2) << companion_test::ReadText(calls);
}

INSTANTIATE_TEST_SUITE_P(All, LogoWithoutBrowser,
                         ::testing::Combine(::testing::ValuesIn(AllBrowserless), ::testing::Values(Boxes, Snake)),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param).Name) + std::get<1>(param.param).Name;
                         });
