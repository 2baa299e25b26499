// The Windows programs' links to the publisher under Wine: with the companion
// registered in the prefix, or half registered, or not at all, the promotion
// button shows exactly when no qualifying companion is found, and the game
// plays on; the logo hands its page to the desktop's browser.
#include "FrontEnd.h"
#include "PublisherSettings.h"
#include "shell/companion/Companion.h"
#include "shell/companion/WineRegistry.h"
#include "BoardPlay.h"
#include "SnakePlay.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace tivaro;
using namespace tivaro::window;
namespace fs = std::filesystem;

namespace {

constexpr QRgb SkyBlue = qRgb(166, 202, 240);
const QRect PromotionButton(192, 16, 23, 22);
const QPoint StartButton(168 + 11, 16 + 11);
const QPoint LogoCentre(72, 27);
const std::string AppPaths = R"(HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\Kestrova.exe)";

bool AllSkyBlue(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) | 0xFF000000u) != SkyBlue)
                return false;
    return true;
}

struct Registration {
    const char* Name;
    const char* Fixture; // installed as C:\Kestrova\Kestrova.exe; none when null
    const char* Type;    // of the key's default value; no key when null
    const char* Value;
    bool Present;
};

const Registration Registrations[] = {
    {"NoKey", "v5_1.exe", nullptr, nullptr, false},
    {"Version5_1", "v5_1.exe", "REG_SZ", R"(C:\Kestrova\Kestrova.exe)", true},
    {"Version5_0", "v5_0.exe", "REG_SZ", R"(C:\Kestrova\Kestrova.exe)", false},
    {"ExpandableText", "v6_0.exe", "REG_EXPAND_SZ", R"(C:\Kestrova\Kestrova.exe)", true},
    {"MissingFile", nullptr, "REG_SZ", R"(C:\Kestrova\Kestrova.exe)", false},
    {"NotText", "v5_1.exe", "REG_DWORD", "51", false},
    {"Garbage", "v5_1.exe", "REG_SZ", "\x01\x02 ::*?<>|", false},
    {"NoVersionRecord", "noversion.exe", "REG_SZ", R"(C:\Kestrova\Kestrova.exe)", false},
};

} // namespace

class Win32Companion : public FrontEndSuite, public ::testing::WithParamInterface<Registration> {
protected:
    void TearDown() override
    {
        FrontEndSuite::TearDown();
        if (Prefix) {
            Prefix->Wine({"reg", "delete", AppPaths, "/f"});
            std::error_code ignored;
            fs::remove_all(Prefix->HostPath(R"(C:\Kestrova)"), ignored);
        }
    }
};

TEST_P(Win32Companion, ThePromotionButtonShowsExactlyWhenNoneQualifiesAndTheGamePlays)
{
    const Registration& r = GetParam();
    const fs::path folder = Prefix->HostPath(R"(C:\Kestrova)");
    fs::create_directories(folder);
    if (r.Fixture)
        fs::copy_file(fs::path(COMPANION_FIXTURE_DIR) / r.Fixture, folder / "Kestrova.exe");
    if (r.Type)
        Prefix->AddRegistry({AppPaths, "/ve", "/t", r.Type, "/d", r.Value, "/f"});

    App = StartProgram(TIVARO_BOXES_PROGRAM, BoxesCaption);
    const QRect button(App->ToScreen(PromotionButton.topLeft()), PromotionButton.size());
    // Decided before the window first shows: the first picture tells.
    ASSERT_TRUE(WaitUntil([&] { return !AllSkyBlue(Server->Grab({App->ToScreen(StartButton - QPoint(11, 11)), QSize(23, 22)})); }))
        << "the window was never drawn";
    EXPECT_EQ(AllSkyBlue(Server->Grab(button)), r.Present) << (r.Present ? "a padlock" : "no padlock");

    Server->Click(App->ToScreen(StartButton));
    ASSERT_TRUE(WaitUntil([&] { return !Server->Popups().empty(); })) << "no start menu";
    Server->Xdotool({"key", "Down", "Return"});
    const QRect board(App->ToScreen(BoardOrigin), BoardPixels);
    EXPECT_TRUE(WaitUntil([&] { return ReadCells(Server->Grab(board), 5).has_value(); })) << "no board dealt";
}

INSTANTIATE_TEST_SUITE_P(All, Win32Companion, ::testing::ValuesIn(Registrations),
                         [](const auto& param) { return std::string(param.param.Name); });

class Win32Links : public FrontEndSuite {};

TEST_F(Win32Links, TheLogoHandsItsPageToTheBrowserOnceForADoubleClick)
{
    // Wine passes web addresses to the host's browser: a logger here.
    const fs::path calls = Prefix->Path().parent_path() / "browser-calls";
    const fs::path browser = Prefix->Path().parent_path() / "browser";
    std::ofstream(browser) << "#!/bin/sh\necho \"$*\" >> '" << calls.string() << "'\n";
    fs::permissions(browser, fs::perms::owner_all);
    Prefix->AddRegistry({R"(HKCU\Software\Wine\WineBrowser)", "/v", "Browsers", "/t", "REG_SZ", "/d", browser.string(),
                         "/f"});
    auto opened = [&] {
        std::ifstream in(calls);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    };

    App = StartProgram(TIVARO_BOXES_PROGRAM, BoxesCaption);
    Server->DoubleClick(App->ToScreen(LogoCentre));
    EXPECT_TRUE(WaitUntil([&] { return !opened().empty(); })) << "no page opened";
    // A single click after it, beyond the double-click time (Windows' is
    // 500 ms): once its page is handed on, whatever the double click did is
    // done too.
    std::this_thread::sleep_for(700ms);
    Server->Click(App->ToScreen(LogoCentre));
    EXPECT_TRUE(WaitUntil([&] { return opened().size() >= 2; }));
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(opened(), (std::vector<std::string>{HomePageAddress, HomePageAddress}));
}

// Focus and activation as on any Windows program: a click anywhere on the
// window brings it to the front, and Tab never types into the instructions.
class Win32Focus : public FrontEndSuite {
protected:
    // Another program's window, in front and active.
    std::unique_ptr<Program> StartFrontWindow()
    {
        auto front = Prefix->Start(TIVARO_WINE_FRONT_WINDOW, QStringLiteral("Another program"));
        Server->Click(front->ToScreen({100, 80}));
        EXPECT_TRUE(WaitUntil([&] { return Foreground() == "Another program"; })) << "the other window is not in front";
        return front;
    }
    // The title of Windows' foreground window.
    std::string Foreground()
    {
        std::string title = Prefix->Wine({TIVARO_WINE_FRONT_WINDOW, "--foreground"}).Output;
        while (!title.empty() && (title.back() == '\n' || title.back() == '\r'))
            title.pop_back();
        return title;
    }
    void LogBrowserCalls()
    {
        // The logo and the padlock hand their pages on: to nothing here.
        const fs::path browser = Prefix->Path().parent_path() / "browser";
        std::ofstream(browser) << "#!/bin/sh\nexit 0\n";
        fs::permissions(browser, fs::perms::owner_all);
        Prefix->AddRegistry({R"(HKCU\Software\Wine\WineBrowser)", "/v", "Browsers", "/t", "REG_SZ", "/d",
                             browser.string(), "/f"});
    }
};

TEST_F(Win32Focus, AClickOnAnyControlBringsTheWindowToTheFront)
{
    LogBrowserCalls();
    App = StartProgram(TIVARO_SNAKE_PROGRAM, SnakeCaption);
    const struct {
        const char* Control;
        QPoint At;
    } controls[] = {
        {"promotion button", PromotionButton.center()},
        {"logo", LogoCentre},
        {"board", SnakeBoardOrigin + QPoint(300, 300)},
        {"start button", SnakeStartButton}, // last: its game ends in a box
    };
    for (const auto& control : controls) {
        SCOPED_TRACE(control.Control);
        auto front = StartFrontWindow();
        Server->Click(App->ToScreen(control.At));
        // The caption, or the score caption once a game runs.
        EXPECT_TRUE(WaitUntil([&] { return Foreground().starts_with(SnakeCaption.toStdString()); }))
            << "the game stayed behind";
        Server->RequestClose(front->Window());
        EXPECT_TRUE(front->WaitForExit(PatientTimeout).has_value());
    }
}

TEST_F(Win32Focus, TheSnakeStartedFromBehindAnotherWindowTakesTheArrowKeys)
{
    App = StartProgram(TIVARO_SNAKE_PROGRAM, SnakeCaption);
    SnakeBoard board(*Server, *App);
    auto front = StartFrontWindow();
    const QImage before = board.Shown();
    board.ClickStart();
    std::optional<SnakeBoard::Started> started;
    started.emplace(board.WaitForStart(before));
    // Up must meet nothing but the wall: a new game until the food lies below.
    for (int again = 0; again < 40 && started->Start.FoodCell.Row < 9; ++again) {
        const QImage shown = board.Shown();
        board.ClickStart();
        started.emplace(board.WaitForStart(shown));
    }
    ASSERT_GT(started->Start.FoodCell.Row, 9) << Describe(started->Start);
    std::vector<Timeline> turns;
    for (int32_t column = 8; column <= SnakeGame::Side; ++column)
        turns.push_back(PlaySnake(
            started->Start,
            [=](const SnakeGame& g) { return g.SnakeBody[1].Col < column ? HeadRight : HeadUp; }, board.Pixels()));
    Follower follower(std::move(turns));
    follower.See(started->First);
    // Up typed to whichever window has the keyboard, as a player types it.
    ASSERT_EQ(Server->Xdotool({"key", "Up"}).ExitCode, 0);
    const SnakeBoard::Watched end = board.Follow(follower);
    EXPECT_EQ(end.Fault, "") << "the snake did not turn up";
    ASSERT_TRUE(end.Box);
    EXPECT_EQ(follower.Line().States.back().SnakeBody[1].Row, 1);
    Server->Key(end.Box->Id, "Return");
    Server->RequestClose(front->Window());
    EXPECT_TRUE(front->WaitForExit(PatientTimeout).has_value());
}

TEST_F(Win32Focus, TabMovesOnFromTheInstructionsAndTypesNothing)
{
    App = StartProgram(TIVARO_BOXES_PROGRAM, BoxesCaption);
    for (const char* key : {"Tab", "x", "shift+Tab", "Tab"})
        Server->Key(App->Window(), key);
    // The panel's text is printed a line at a time.
    std::vector<std::string> texts;
    EXPECT_TRUE(WaitUntil([&] {
        texts = ControlTexts(BoxesCaption);
        for (std::string& text : texts)
            std::erase(text, '\r');
        return std::find(texts.begin(), texts.end(), "x游戏说明：消除所有的方块") != texts.end();
    })) << ::testing::PrintToString(texts);
}

// The companion check on Linux halves a large system.reg by Wine's order of
// key names instead of reading it through: the registry a real Wine writes
// must be in that order, and halving it must find what reading finds.
class WineRegistryOrder : public FrontEndSuite {};

TEST_F(WineRegistryOrder, TheRegistryWineWritesIsInTheOrderTheCheckHalvesItBy)
{
    const std::string path = R"(C:\Program Files\Kestrova\Kestrova.exe)";
    Prefix->AddRegistry({AppPaths, "/ve", "/t", "REG_SZ", "/d", path, "/f"});
    ASSERT_TRUE(Prefix->WaitUntilIdle()) << "the registry was not written";
    std::ifstream in(Prefix->Path() / "system.reg", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    std::optional<std::u16string> previous;
    size_t keys = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto name = companion::KeyLineName(line);
        if (!name)
            continue;
        ++keys;
        if (previous) {
            ASSERT_LT(companion::CompareKeyNames(*previous, *name), 0) << "before key line " << keys << ": " << line;
        }
        previous = name;
    }
    EXPECT_GT(keys, 1000u) << "a fresh prefix's registry";

    const std::vector<std::string> wanted{std::string(companion::AppPathsKey) + "Kestrova.exe",
                                          std::string(companion::AppPathsKey32) + "Kestrova.exe"};
    const auto whole = companion::ReadDefaultTexts(text, wanted);
    EXPECT_EQ(whole[0], path);
    const companion::ReadAt readAt = [&](uint64_t offset, std::span<char> space) -> std::ptrdiff_t {
        const size_t at = std::min<size_t>(offset, text.size());
        const size_t n = std::min(space.size(), text.size() - at);
        std::copy_n(text.data() + at, n, space.data());
        return static_cast<std::ptrdiff_t>(n);
    };
    const auto sections = companion::SeekKeySections(readAt, text.size(), wanted);
    ASSERT_TRUE(sections);
    EXPECT_EQ(companion::ReadDefaultTexts(*sections, wanted), whole);
}
