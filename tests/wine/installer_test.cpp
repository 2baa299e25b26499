// The Windows setup of both games, as the Windows build makes it, run silently in a throw-away Wine prefix
// the way a user or a deployment tool runs it: installed into the default
// folder and into one with spaces and Chinese characters, installed again,
// started from where it went, and removed with the command it registered;
// and, interactively and silently, both kept from changing anything while a
// game runs from the install folder.
#include "Programs.h"
#include "ShellLink.h"
#include "WineSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

using namespace tivaro::window;
using namespace tivaro::wine_test;
namespace fs = std::filesystem;

namespace {

const fs::path SetupFile = TIVARO_SETUP;
const std::string SetupPath = R"(C:\下载\)" + SetupFile.filename().string();
const std::string DefaultFolder = R"(C:\Program Files\Tivaro)";
const std::string ChineseFolder = R"(C:\My Games\方块 游戏)";
const std::string StartMenu = R"(C:\ProgramData\Microsoft\Windows\Start Menu\Programs)";
const std::string PublicDesktop = R"(C:\users\Public\Desktop)";
const std::string UninstallKeys = R"(HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall)";
const std::string OurKey = UninstallKeys + R"(\TivaroGames)";
const std::string DisplayName = "Tivaro 游戏";
constexpr auto SetupTimeLimit = 120s;
const QString SetupCaption = QStringLiteral("Tivaro 游戏 安装");
const QString UninstallCaption = QStringLiteral("Tivaro 游戏 卸载");
// The uninstaller's window, once on its page, ends in the page's empty subcaption; its boxes do not.
const QString UninstallWindowCaption = UninstallCaption + " ";
// The exit codes the script's header names.
constexpr int ExitGameRunning = 3;
constexpr int ExitNotRemoved = 4;

struct Game {
    std::string Name;
    fs::path Source; // the file the setup carries
    QString Caption;
};
const std::vector<Game> Games{{"TivaroBoxes", TIVARO_SETUP_BOXES, BoxesCaption},
                              {"TivaroSnake", TIVARO_SETUP_SNAKE, SnakeCaption}};

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Quoted(const std::string& path) { return '"' + path + '"'; }

// The image of the one-image icon, as a program's resources hold it.
std::string CogImage()
{
    const std::string ico = ReadBytes(TIVARO_COG_ICON);
    if (ico.size() < 22)
        return {};
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | static_cast<uint8_t>(ico[at + static_cast<size_t>(i)]);
        return v;
    };
    const uint32_t size = u32(14), offset = u32(18);
    return offset < ico.size() && size <= ico.size() - offset ? ico.substr(offset, size) : std::string{};
}

// What a person sees of drive C: files with their sizes and times, folders.
// Wine's own folder and the temporary folders are left out.
std::map<std::string, std::string> Snapshot(const fs::path& driveC)
{
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(driveC); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), driveC).string();
        if (relative == "windows" || it->path().filename() == "Temp") {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file())
            entries[relative] = std::to_string(it->file_size()) + " bytes, written " +
                                std::to_string(it->last_write_time().time_since_epoch().count());
        else
            entries[relative] = it->is_directory() ? "folder" : "other";
    }
    return entries;
}

class Installer : public WineSuite {
protected:
    static void SetUpTestSuite()
    {
        WineSuite::SetUpTestSuite();
        if (!Prefix)
            return;
        const fs::path copy = Prefix->HostPath(SetupPath);
        fs::create_directories(copy.parent_path());
        fs::copy_file(SetupFile, copy);
    }

    // Each test starts from a prefix without the games.
    void TearDown() override
    {
        WineSuite::TearDown();
        if (!Prefix)
            return;
        if (Prefix->ExportKey(OurKey))
            (void)RunToRest(UninstallCommand());
        std::error_code ignored;
        for (const std::string& folder : {DefaultFolder, ChineseFolder})
            fs::remove_all(Prefix->HostPath(folder), ignored);
        for (const Game& game : Games) {
            fs::remove(Prefix->HostPath(StartMenu + "\\" + game.Name + ".lnk"), ignored);
            fs::remove(Prefix->HostPath(PublicDesktop + "\\" + game.Name + ".lnk"), ignored);
        }
        Prefix->Wine({"reg", "delete", OurKey, "/f"});
        Prefix->WaitUntilIdle();
    }

    // A command line run to its end, then until every process it started in
    // the prefix has ended too (an uninstaller re-starts itself from a
    // temporary copy and returns at once), all within the time limit.
    static ::testing::AssertionResult RunToRest(const std::string& commandLine,
                                                std::chrono::milliseconds limit = SetupTimeLimit)
    {
        const auto deadline = Clock::now() + limit;
        const CommandResult run = Prefix->RunCommandLine(commandLine, limit);
        if (run.ExitCode < 0)
            return ::testing::AssertionFailure() << commandLine << ": no end within " << limit.count() << " ms";
        const auto left = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
                                   std::chrono::milliseconds(1s));
        const bool rested = Prefix->WaitUntilIdle(left);
        if (run.ExitCode != 0)
            return ::testing::AssertionFailure() << commandLine << ": exit " << run.ExitCode;
        if (!rested)
            return ::testing::AssertionFailure() << commandLine << ": what it started still ran at the time limit";
        return ::testing::AssertionSuccess();
    }

    static ::testing::AssertionResult Install(const std::string& options = {})
    {
        return RunToRest(Quoted(SetupPath) + " /S" + (options.empty() ? "" : " " + options));
    }

    static RegistryValues OurValues()
    {
        const std::optional<RegistryExport> keys = Prefix->ExportKey(OurKey);
        return keys && keys->size() == 1 ? keys->begin()->second : RegistryValues{};
    }

    static std::string UninstallCommand()
    {
        const RegistryValues values = OurValues();
        const auto quiet = values.find("QuietUninstallString");
        return quiet == values.end() ? std::string{} : quiet->second.Text;
    }

    static std::string Text(const RegistryValues& values, const std::string& name)
    {
        const auto it = values.find(name);
        return it != values.end() && it->second.Type == RegistryValue::Kind::String ? it->second.Text : "(no text)";
    }
    static std::optional<uint32_t> Dword(const RegistryValues& values, const std::string& name)
    {
        const auto it = values.find(name);
        if (it == values.end() || it->second.Type != RegistryValue::Kind::Dword)
            return std::nullopt;
        return it->second.Dword;
    }

    // Our entry in Add/Remove Programs as text, "" when there is none.
    static std::string EntryText()
    {
        std::string text;
        for (const auto& [name, value] : OurValues())
            text += name + "=" + value.Text + " " + std::to_string(value.Dword) + "\n";
        return text;
    }

    // A message box of the setup or the uninstaller: another window with its caption.
    std::optional<TopWindow> BoxOver(const Program& wizard, const QString& caption) const
    {
        for (const TopWindow& w : Server->VisibleTopWindows())
            if (!w.OverrideRedirect && w.Id != wizard.Window() && w.Name == caption)
                return w;
        return std::nullopt;
    }

    // The texts of the controls of a window (and of any other with its caption), one a line;
    // lines break at \n alone.
    std::string TextsOf(unsigned long window)
    {
        std::string texts = Prefix->Wine({TIVARO_WINE_WINDOW_TEXTS, Server->WindowName(window).toStdString()}).Output;
        std::erase(texts, '\r');
        return texts;
    }

    struct Started {
        std::unique_ptr<Program> Wizard;
        std::optional<TopWindow> Box;
    };
    // The setup, or the registered uninstaller, started as a player starts it; Return takes the
    // default button of each page (下一步, 下一步, 安装; 卸载) until a message box shows. A Return
    // that reaches the box retries, which shows it again.
    Started StartUntilABox(bool uninstall)
    {
        const QString caption = uninstall ? UninstallCaption : SetupCaption;
        // Given a setup's time, not a game's: it unpacks itself before its wizard shows.
        Started started{uninstall ? Prefix->Start(DefaultFolder + R"(\uninstall.exe)", UninstallWindowCaption,
                                                  SetupTimeLimit)
                                  : Prefix->Start(SetupPath, caption, SetupTimeLimit),
                        {}};
        const auto deadline = Clock::now() + SetupTimeLimit;
        while (!started.Box && Clock::now() < deadline) {
            Server->Key(started.Wizard->Window(), "Return");
            if (WaitUntil([&] { return (started.Box = BoxOver(*started.Wizard, caption)).has_value(); }, 3s)) {
                std::this_thread::sleep_for(1s);
                started.Box = BoxOver(*started.Wizard, caption);
            }
        }
        return started;
    }

    // EstimatedSize: in KB, of our files only, rounded up file by file.
    static void ExpectEstimatedSizeOfOurFiles(const std::string& folder)
    {
        uintmax_t ourBytes = 0;
        for (const char* file : {"TivaroBoxes.exe", "TivaroSnake.exe", "uninstall.exe"})
            ourBytes += fs::file_size(Prefix->HostPath(folder + "\\" + file));
        const std::optional<uint32_t> size = Dword(OurValues(), "EstimatedSize");
        ASSERT_TRUE(size) << "no DWORD EstimatedSize";
        EXPECT_GE(*size, ourBytes / 1024);
        EXPECT_LE(*size, ourBytes / 1024 + 3);
    }

    // Everything a silent install into folder must leave, and the game starts.
    void ExpectInstalledIn(const std::string& folder)
    {
        for (const Game& game : Games) {
            SCOPED_TRACE(game.Name);
            const std::string program = folder + "\\" + game.Name + ".exe";
            EXPECT_EQ(ReadBytes(Prefix->HostPath(program)), ReadBytes(game.Source)) << program;

            const std::string linkPath = StartMenu + "\\" + game.Name + ".lnk";
            const std::string bytes = ReadBytes(Prefix->HostPath(linkPath));
            const auto link = ReadShellLink({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
            ASSERT_TRUE(link) << "no readable shortcut " << linkPath;
            EXPECT_EQ(link->Target(), program);
            EXPECT_FALSE(fs::exists(Prefix->HostPath(PublicDesktop + "\\" + game.Name + ".lnk")))
                << "the desktop shortcuts are an option, off by default";
        }
        const fs::path uninstaller = Prefix->HostPath(folder + R"(\uninstall.exe)");
        ASSERT_TRUE(fs::is_regular_file(uninstaller));
        EXPECT_NE(ReadBytes(uninstaller).find(CogImage()), std::string::npos) << "the uninstaller lacks the cog icon";

        const RegistryValues values = OurValues();
        EXPECT_EQ(Text(values, "DisplayName"), DisplayName);
        EXPECT_EQ(Text(values, "DisplayVersion"), "1.0.0.0");
        EXPECT_EQ(Text(values, "Publisher"), "Tivaro");
        EXPECT_EQ(Text(values, "DisplayIcon"), folder + R"(\TivaroBoxes.exe,0)");
        EXPECT_EQ(Text(values, "InstallLocation"), folder);
        EXPECT_EQ(Text(values, "UninstallString"), Quoted(folder + R"(\uninstall.exe)"));
        EXPECT_EQ(Text(values, "QuietUninstallString"), Quoted(folder + R"(\uninstall.exe)") + " /S");
        EXPECT_EQ(Dword(values, "NoModify"), 1u);
        EXPECT_EQ(Dword(values, "NoRepair"), 1u);
        ExpectEstimatedSizeOfOurFiles(folder);

        App = Prefix->Start(folder + R"(\TivaroBoxes.exe)", Games[0].Caption);
        EXPECT_TRUE(App->Running());
        App.reset();
        EXPECT_TRUE(Prefix->WaitUntilIdle());
    }
};

TEST_F(Installer, SetupCarriesItsVersionRecordAndIcon)
{
    const CommandResult version = Prefix->Wine({TIVARO_WINE_PROBE, "version", SetupPath});
    ASSERT_EQ(version.ExitCode, 0) << "no version record the system can read";
    std::map<std::string, std::string> record;
    std::istringstream lines(version.Output);
    for (std::string line; std::getline(lines, line);)
        if (const size_t eq = line.find('='); eq != std::string::npos)
            record[line.substr(0, eq)] = line.substr(eq + 1);
    EXPECT_EQ(record["FixedFileVersion"], "1.0.0.0");
    EXPECT_EQ(record["FixedProductVersion"], "1.0.0.0");
    EXPECT_EQ(record["CompanyName"], "Tivaro");
    EXPECT_EQ(record["ProductName"], DisplayName);
    EXPECT_EQ(record["FileVersion"], "1.0.0.0");
    EXPECT_EQ(record["ProductVersion"], "1.0.0.0");
    EXPECT_NE(record["FileDescription"], "");
    EXPECT_NE(record["LegalCopyright"].find("Tivaro"), std::string::npos);

    const std::string cog = CogImage();
    ASSERT_FALSE(cog.empty());
    EXPECT_NE(ReadBytes(SetupFile).find(cog), std::string::npos) << "the setup does not carry the cog icon";
}

TEST_F(Installer, InterfaceIsInSimplifiedChinese)
{
    App = Prefix->Start(SetupPath, QStringLiteral("Tivaro 游戏 安装"));
    App.reset();
    EXPECT_TRUE(Prefix->WaitUntilIdle());
}

TEST_F(Installer, SilentInstallIntoTheDefaultFolder)
{
    ASSERT_TRUE(Install());
    ExpectInstalledIn(DefaultFolder);
}

TEST_F(Installer, SilentInstallIntoAFolderWithSpacesAndChineseCharacters)
{
    // As Windows takes it: last, and not quoted, spaces and all.
    ASSERT_TRUE(Install("/D=" + ChineseFolder));
    ExpectInstalledIn(ChineseFolder);
    EXPECT_FALSE(fs::exists(Prefix->HostPath(DefaultFolder)));
}

TEST_F(Installer, InstallingAgainUpdatesInPlaceWithOneEntry)
{
    ASSERT_TRUE(Install("/D=" + ChineseFolder));
    // Damage what the first install left, so the second must write it anew.
    std::ofstream(Prefix->HostPath(ChineseFolder + R"(\TivaroBoxes.exe)"), std::ios::trunc) << "old";
    fs::remove(Prefix->HostPath(StartMenu + R"(\TivaroSnake.lnk)"));

    // No folder given: the one the install it updates went to.
    ASSERT_TRUE(Install());
    ExpectInstalledIn(ChineseFolder);
    EXPECT_FALSE(fs::exists(Prefix->HostPath(DefaultFolder)));

    const std::optional<RegistryExport> keys = Prefix->ExportKey(UninstallKeys);
    ASSERT_TRUE(keys);
    const auto ours = std::count_if(keys->begin(), keys->end(), [](const auto& key) {
        return Text(key.second, "DisplayName") == DisplayName;
    });
    EXPECT_EQ(ours, 1) << "entries in Add/Remove Programs";
}

TEST_F(Installer, SilentUninstallRemovesOursAndNothingElse)
{
    struct Case {
        const char* Name;
        std::string Folder;
        bool UserFile; // the user's own file in the folder before the install
    };
    for (const Case& c : {Case{"default folder", DefaultFolder, false},
                          Case{"a folder that holds a file of the user's", ChineseFolder, true}}) {
        SCOPED_TRACE(c.Name);
        const fs::path folder = Prefix->HostPath(c.Folder);
        if (c.UserFile) {
            fs::create_directories(folder);
            std::ofstream(folder / "存档.dat", std::ios::binary) << std::string(512 * 1024, 'x');
        }
        // Keys beside ours, one named like it.
        Prefix->AddRegistry({OurKey + "Classic", "/v", "DisplayName", "/t", "REG_SZ", "/d", "Tivaro Classic", "/f"});
        Prefix->AddRegistry({UninstallKeys + R"(\Other)", "/v", "NoModify", "/t", "REG_DWORD", "/d", "1", "/f"});
        ASSERT_TRUE(Prefix->WaitUntilIdle());
        const auto filesBefore = Snapshot(Prefix->DriveC());
        const auto keysBefore = Prefix->ExportKey(UninstallKeys);

        ASSERT_TRUE(Install(c.Folder == DefaultFolder ? "" : "/D=" + c.Folder));
        ASSERT_TRUE(fs::exists(folder / "TivaroBoxes.exe"));
        ExpectEstimatedSizeOfOurFiles(c.Folder); // not the user's 512 KB

        const std::string command = UninstallCommand();
        ASSERT_NE(command, "");
        ASSERT_TRUE(RunToRest(command));

        EXPECT_EQ(Snapshot(Prefix->DriveC()), filesBefore) << "drive C differs from before the install";
        EXPECT_EQ(fs::exists(folder), c.UserFile);
        EXPECT_FALSE(Prefix->ExportKey(OurKey));
        const auto keysAfter = Prefix->ExportKey(UninstallKeys);
        ASSERT_TRUE(keysBefore && keysAfter);
        EXPECT_EQ(keysAfter->size(), keysBefore->size());
        for (const auto& [key, values] : *keysBefore) {
            SCOPED_TRACE(key);
            ASSERT_TRUE(keysAfter->contains(key));
            for (const auto& [name, value] : values)
                EXPECT_EQ(keysAfter->at(key).at(name).Text + std::to_string(keysAfter->at(key).at(name).Dword),
                          value.Text + std::to_string(value.Dword))
                    << name;
        }
        fs::remove_all(folder);
        Prefix->Wine({"reg", "delete", OurKey + "Classic", "/f"});
        Prefix->Wine({"reg", "delete", UninstallKeys + R"(\Other)", "/f"});
    }
}

TEST_F(Installer, NeitherChangesAnythingWhileAGameRunsFromTheInstallFolder)
{
    ASSERT_TRUE(Install());
    const auto filesInstalled = Snapshot(Prefix->DriveC());
    const std::string entryInstalled = EntryText();
    ASSERT_NE(entryInstalled, "");
    std::unique_ptr<Program> game = Prefix->Start(DefaultFolder + R"(\TivaroSnake.exe)", Games[1].Caption);

    const std::string message = "以下程序正在运行：\nTivaroSnake.exe\n\n"
                                "请先关闭，然后点击“重试”。点击“取消”退出，不做任何更改。";
    struct Case {
        const char* Name;
        bool Uninstall;
        bool Interactive;
    };
    // With no game running, /S is the tests above; interactively, Retry below.
    for (const Case& c : {Case{"setup /S", false, false}, Case{"uninstaller /S", true, false},
                          Case{"setup, Cancel", false, true}, Case{"uninstaller, Cancel", true, true}}) {
        SCOPED_TRACE(c.Name);
        if (!c.Interactive) {
            // The uninstaller run in place, so that its own exit code comes back (the registered
            // command hands over to a copy and exits 0).
            const std::string line = c.Uninstall ? Quoted(DefaultFolder + R"(\uninstall.exe)") + " /S _?=" + DefaultFolder
                                                 : Quoted(SetupPath) + " /S";
            EXPECT_EQ(Prefix->RunCommandLine(line, SetupTimeLimit).ExitCode, ExitGameRunning);
        } else {
            Started run = StartUntilABox(c.Uninstall);
            ASSERT_TRUE(run.Box) << "no message box";
            const std::string texts = TextsOf(run.Box->Id);
            EXPECT_NE(texts.find(message), std::string::npos) << texts;
            // Wine's English button texts: Retry and Cancel, nothing else.
            EXPECT_NE(texts.find("&Retry\n"), std::string::npos) << texts;
            EXPECT_NE(texts.find("Cancel\n"), std::string::npos) << texts;
            EXPECT_EQ(texts.find("&Ignore"), std::string::npos) << texts;
            Server->Key(run.Box->Id, "Escape");
            EXPECT_TRUE(WaitUntil([&] { return !Server->Visible(run.Wizard->Window()); }, SetupTimeLimit));
            if (!c.Uninstall) {
                EXPECT_EQ(run.Wizard->WaitForExit(SetupTimeLimit), ExitGameRunning);
            }
        }
        EXPECT_EQ(Snapshot(Prefix->DriveC()), filesInstalled);
        EXPECT_EQ(EntryText(), entryInstalled);
        ASSERT_TRUE(game->Running());
    }

    // Retry, once the player has closed the game, goes on.
    for (const bool uninstall : {false, true}) {
        SCOPED_TRACE(uninstall ? "uninstaller, Retry" : "setup, Retry");
        if (!game)
            game = Prefix->Start(DefaultFolder + R"(\TivaroSnake.exe)", Games[1].Caption);
        Started run = StartUntilABox(uninstall);
        ASSERT_TRUE(run.Box) << "no message box";
        Server->RequestClose(game->Window());
        ASSERT_TRUE(game->WaitForExit(PatientTimeout));
        game.reset();
        Server->Key(run.Box->Id, "Return"); // 重试, the default button
        const std::string done = uninstall ? "卸载程序成功完成卸载。" : "运行 TivaroBoxes(&R)";
        const unsigned long wizard = run.Wizard->Window();
        ASSERT_TRUE(WaitUntil([&] { return TextsOf(wizard).find(done) != std::string::npos; }, SetupTimeLimit))
            << TextsOf(wizard);
        // 完成 with 运行 TivaroBoxes ticked (the setup); 关闭 (the uninstaller).
        Server->Key(run.Wizard->Window(), "Return");
        if (!uninstall) {
            EXPECT_EQ(run.Wizard->WaitForExit(SetupTimeLimit), 0);
            const CommandResult boxes =
                Server->Xdotool({"search", "--sync", "--onlyvisible", "--name", "^TivaroBoxes 1.0$"}, PatientTimeout);
            EXPECT_EQ(boxes.ExitCode, 0) << "the finish page did not start TivaroBoxes";
            std::istringstream ids(boxes.Output);
            for (unsigned long id = 0; ids >> id;)
                Server->RequestClose(id);
        }
        run.Wizard.reset();
        ASSERT_TRUE(Prefix->WaitUntilIdle());
        for (const Game& g : Games) {
            const fs::path program = Prefix->HostPath(DefaultFolder + "\\" + g.Name + ".exe");
            if (uninstall) {
                EXPECT_FALSE(fs::exists(program)) << program;
            } else {
                EXPECT_EQ(ReadBytes(program), ReadBytes(g.Source)) << program;
            }
            EXPECT_EQ(fs::exists(Prefix->HostPath(StartMenu + "\\" + g.Name + ".lnk")), !uninstall) << g.Name;
        }
        EXPECT_EQ(EntryText() != "", !uninstall);
    }
    EXPECT_FALSE(fs::exists(Prefix->HostPath(DefaultFolder)));
}

TEST_F(Installer, AnUninstallThatCannotRemoveAFileOfOursFailsAndCanBeRunAgain)
{
    ASSERT_TRUE(Install());
    // A program that runs in the uninstaller's place, which the games' check does not cover; the
    // uninstaller itself from a copy, as NSIS documents, for its exit code.
    const std::string uninstaller = DefaultFolder + R"(\uninstall.exe)";
    const std::string copy = R"(C:\下载\uninstall.exe)";
    fs::copy_file(Prefix->HostPath(uninstaller), Prefix->HostPath(copy), fs::copy_options::overwrite_existing);
    fs::copy_file(TIVARO_WINE_PROBE, Prefix->HostPath(uninstaller), fs::copy_options::overwrite_existing);
    App = Prefix->Start(uninstaller, QStringLiteral("探针窗口 Tivaro"));
    const std::string line = Quoted(copy) + " /S _?=" + DefaultFolder;

    EXPECT_EQ(Prefix->RunCommandLine(line, SetupTimeLimit).ExitCode, ExitNotRemoved);
    EXPECT_TRUE(fs::exists(Prefix->HostPath(uninstaller)));
    EXPECT_NE(EntryText(), "") << "the entry to run it again is gone";
    for (const Game& game : Games)
        EXPECT_TRUE(fs::exists(Prefix->HostPath(StartMenu + "\\" + game.Name + ".lnk"))) << game.Name;

    App.reset();
    ASSERT_TRUE(Prefix->WaitUntilIdle());
    EXPECT_TRUE(RunToRest(line));
    EXPECT_FALSE(fs::exists(Prefix->HostPath(DefaultFolder)));
    EXPECT_EQ(EntryText(), "");
    for (const Game& game : Games)
        EXPECT_FALSE(fs::exists(Prefix->HostPath(StartMenu + "\\" + game.Name + ".lnk"))) << game.Name;
    fs::remove(Prefix->HostPath(copy));
}

TEST_F(Installer, ASetupThatFailsOrHangsFailsWithinItsTimeLimit)
{
    // The probe stands in for a broken setup, through the same runner.
    const std::string broken = R"(C:\下载\broken setup.exe)";
    fs::copy_file(TIVARO_WINE_PROBE, Prefix->HostPath(broken), fs::copy_options::overwrite_existing);
    struct Case {
        const char* Args;
        const char* Says;
        std::chrono::milliseconds Limit;
    };
    for (const Case& c : {Case{"exit 2", "exit 2", 60s}, Case{"crash", "exit", 60s},
                          Case{"hang", "no end within 5000 ms", 5s}}) {
        SCOPED_TRACE(c.Args);
        const auto start = Clock::now();
        const ::testing::AssertionResult result = RunToRest(Quoted(broken) + " " + c.Args, c.Limit);
        EXPECT_FALSE(result);
        EXPECT_NE(std::string(result.message()).find(c.Says), std::string::npos) << result.message();
        EXPECT_LT(Clock::now() - start, c.Limit + 45s) << "the time limit and killing the prefix";
        EXPECT_TRUE(Prefix->Processes().empty());
    }
    fs::remove(Prefix->HostPath(broken));
}

} // namespace
