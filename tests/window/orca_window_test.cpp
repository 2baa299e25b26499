// TivaroBoxes played by ear through Orca, the screen reader of Debian's
// desktop: the program on a private X server with openbox as its window
// manager and on a private session bus with the AT-SPI bus; speech-dispatcher
// speaks into ALSA's null device and Orca speaks Chinese. What Orca says is
// read from its debug log, line by line through a pseudo-terminal, while
// xdotool plays by keys. The board is read from the screen and played ahead
// on the model, so every cell name heard is checked against what it shows.
#include "AccessibilityBus.h"
#include "BoardPlay.h"
#include "SnakePlay.h"
#include "WindowSuite.h"
#include "XSession.h"

#include "shell/Texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

using namespace tivaro;
using namespace tivaro::window;

namespace {


std::string S(std::string_view text) { return std::string(text); }

bool IsCellName(const std::string& words)
{
    static const std::regex place("第 [0-9]+ 列，第 [0-9]+ 行");
    return std::regex_search(words, place);
}

// Milliseconds since midnight by the local clock, as Orca's log counts.
int64_t TimeOfDay()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + ms;
}

// One "SPEECH OUTPUT" line of Orca's debug log: the words, and when Orca
// sent them to speech-dispatcher (milliseconds since midnight).
struct Utterance {
    std::string Words;
    int64_t At = 0;
};

// Orca's debug log, read as it grows.
class SpeechLog {
public:
    explicit SpeechLog(std::filesystem::path file) : File(std::move(file)) {}

    // Everything Orca said so far.
    const std::vector<Utterance>& Said()
    {
        std::ifstream in(File, std::ios::binary);
        in.seekg(Offset);
        const std::string grown((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Offset += std::streamoff(grown.size());
        Pending += grown;
        for (size_t end; (end = Pending.find('\n')) != std::string::npos;) {
            Parse(Pending.substr(0, end));
            Pending.erase(0, end + 1);
        }
        return Heard;
    }

private:
    // "05:08:39.136015 - SPEECH OUTPUT: '返回键 ' {'established': False}"
    void Parse(const std::string& line)
    {
        static const std::string marker = "SPEECH OUTPUT: '";
        const size_t start = line.find(marker);
        const auto digits = [&](size_t from, size_t count) {
            return std::all_of(line.begin() + std::ptrdiff_t(from), line.begin() + std::ptrdiff_t(from + count),
                               [](char c) { return c >= '0' && c <= '9'; });
        };
        if (start == std::string::npos || start < 15 || !digits(0, 2) || !digits(3, 2) || !digits(6, 2) ||
            !digits(9, 3))
            return;
        // The words end at the last quote before the voice's settings, if any.
        const size_t settings = line.find("{'", start + marker.size());
        const size_t quote = line.rfind('\'', settings == std::string::npos ? std::string::npos : settings - 1);
        if (quote == std::string::npos || quote < start + marker.size())
            return;
        std::string words = line.substr(start + marker.size(), quote - start - marker.size());
        // Orca ends an utterance with a pause: a space or a full stop.
        while (!words.empty() && (words.back() == ' ' || words.back() == '.'))
            words.pop_back();
        const int64_t at = ((std::stoll(line.substr(0, 2)) * 60 + std::stoll(line.substr(3, 2))) * 60 +
                            std::stoll(line.substr(6, 2))) * 1000 +
                           std::stoll(line.substr(9, 3));
        Heard.push_back({words, at});
    }

    std::filesystem::path File;
    std::streamoff Offset = 0;
    std::string Pending;
    std::vector<Utterance> Heard;
};

// Orca with all it needs, on the test's X server: a window manager, the
// AT-SPI bus, a Chinese locale and speech-dispatcher.
class OrcaSession {
public:
    explicit OrcaSession(const XServer& server)
        : Bus(std::make_unique<AccessibilityBus>(server, TIVARO_ATSPI_BUS_LAUNCHER))
    {
        for (const char* folder : {"home", "config/speech-dispatcher", "data", "cache", "locale", "speech"})
            std::filesystem::create_directories(Temp.Path() / folder);
        // The Chinese locale in a folder of the test's own: a fresh system has
        // only C.UTF-8 compiled.
        const std::filesystem::path locale = Temp.Path() / "locale";
        Run({"localedef", "-i", "zh_CN", "-f", "UTF-8", (locale / "zh_CN.UTF-8").string()}, {}, 120s);
        if (!std::filesystem::exists(locale / "zh_CN.UTF-8" / "LC_CTYPE"))
            throw std::runtime_error("localedef made no zh_CN.UTF-8 locale");
        Env = Bus->Env();
        for (const auto& [name, folder] : {std::pair{"HOME", "home"}, std::pair{"XDG_CONFIG_HOME", "config"},
                                           std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_CACHE_HOME", "cache"},
                                           std::pair{"LOCPATH", "locale"}})
            Env[name] = (Temp.Path() / folder).string();
        Env["LANG"] = "zh_CN.UTF-8";
        Env["LANGUAGE"] = "zh_CN";
        Env["LC_ALL"] = std::nullopt;
        Env["NO_AT_BRIDGE"] = "1"; // Orca's own windows stay out of the tree it reads

        // Without a window manager the focus is lost when a message box closes.
        WindowManager = std::make_unique<Process>(std::vector<std::string>{"openbox", "--sm-disable"}, Env,
                                                  Temp.Path() / "openbox.log");
        if (!WaitUntil([&] { return Run({"xdotool", "get_num_desktops"}, Env, 5s).ExitCode == 0; }))
            throw std::runtime_error("openbox did not start: " + Read("openbox.log"));

        // Speech into nothing, but through the real synthesiser and its queue.
        std::ofstream(Temp.Path() / "config/speech-dispatcher/speechd.conf")
            << "AudioOutputMethod \"alsa\"\nAudioALSADevice \"null\"\nDefaultModule espeak-ng\n"
               "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n";
        Speaker = std::make_unique<Process>(
            std::vector<std::string>{"speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir",
                                     (Temp.Path() / "config/speech-dispatcher").string(), "--log-dir",
                                     (Temp.Path() / "speech").string()},
            Env, Temp.Path() / "speech-dispatcher.log");
        const std::filesystem::path socket =
            std::filesystem::path(*Env.at("XDG_RUNTIME_DIR")) / "speech-dispatcher" / "speechd.sock";
        if (!WaitUntil([&] { return std::filesystem::exists(socket); }))
            throw std::runtime_error("speech-dispatcher did not start: " + Read("speech-dispatcher.log"));
    }
    ~OrcaSession()
    {
        Reader.reset();
        Speaker.reset();
        WindowManager.reset();
        Bus.reset();
    }

    // A fresh Orca for each program. Orca 48 keeps the objects of a program
    // that ended as dead for a minute, by their address: a program started
    // soon after may have objects at the same addresses, and Orca would
    // ignore them.
    void Start()
    {
        Reader.reset(); // script hands its SIGTERM to Orca and ends with it
        // Orca's debug log goes to a terminal, which Python writes line by line.
        // Its settings are in XDG_DATA_HOME, a folder of the test's own.
        LogName = "orca-" + std::to_string(++Starts) + ".log";
        Log = std::make_unique<SpeechLog>(Temp.Path() / LogName);
        const std::string orca = std::string("exec ") + TIVARO_SYSTEM_PYTHON + " " + TIVARO_RUN_ORCA + " " +
                                 TIVARO_ORCA + " --debug-file=/dev/tty";
        Reader = std::make_unique<Process>(
            std::vector<std::string>{"script", "-qf", "-c", orca, (Temp.Path() / LogName).string()}, Env,
            Temp.Path() / "script.log");
        if (!WaitUntil([&] { return !Said().empty(); }, 60s))
            throw std::runtime_error("Orca said nothing: " + Read("script.log") + Tail());
    }

    // Everything the current Orca said so far.
    const std::vector<Utterance>& Said() { return Log->Said(); }

    const EnvChanges& BusEnv() const { return Bus->Env(); }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Temp.Path() / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The end of the current Orca's log, for a failure's message.
    std::string Tail(size_t bytes = 20000) const
    {
        const std::string all = Read(LogName);
        return all.size() > bytes ? all.substr(all.size() - bytes) : all;
    }

private:
    TempDir Temp;
    std::unique_ptr<AccessibilityBus> Bus;
    EnvChanges Env;
    std::unique_ptr<Process> WindowManager, Speaker, Reader;
    int Starts = 0;
    std::string LogName;
    std::unique_ptr<SpeechLog> Log;
};

} // namespace

class OrcaWindow : public WindowSuite {
protected:
    static void SetUpTestSuite()
    {
        StartServer();
        if (!Server)
            return;
        try {
            Orca = std::make_unique<OrcaSession>(*Server);
        } catch (const std::exception& e) {
            OrcaError = e.what();
        }
    }
    static void TearDownTestSuite()
    {
        Orca.reset();
        Server.reset();
    }

    // A game, started once a fresh Orca listens: Qt's accessibility comes
    // on by itself when a screen reader runs.
    void StartWithOrca(const std::string& program, const QString& caption)
    {
        WindowSuite::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Orca) << OrcaError;
        try {
            Orca->Start();
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
        Started = Orca->Said().size();
        ProgramOptions options;
        options.Env = Orca->BusEnv();
        App = std::make_unique<Program>(*Server, program, caption, options);
    }

    void SetUp() override
    {
        StartWithOrca(TIVARO_BOXES_PROGRAM, BoxesCaption);
        if (HasFatalFailure())
            return;
        // What Orca says of the new window: its title, the focused
        // instructions with their description, and the start hint, in an
        // order of Orca's own. Keys wait for all of it.
        for (const std::string_view words : {texts::InstructionsDescription, texts::StartHint})
            ASSERT_TRUE(WaitForWords(Started, [&](const std::string& w) { return w == words; }))
                << "Orca did not read the window: no \"" << words << "\"";
    }

    void TearDown() override
    {
        std::cout << "---- key -> what Orca said (ms from the key to its first words, to the answer)\n";
        for (const std::string& line : Transcript)
            std::cout << line << "\n";
        if (!Answers.empty()) {
            std::sort(Answers.begin(), Answers.end());
            std::cout << "answers: " << Answers.size() << ", fastest " << Answers.front() << " ms, median "
                      << Answers[Answers.size() / 2] << " ms, slowest " << Answers.back() << " ms\n";
        }
        if (HasFailure() && Orca)
            std::cerr << "---- the end of Orca's log:\n" << Orca->Tail() << "----\n";
        WindowSuite::TearDown();
    }

    // The board with the keyboard cursor and its group's marks, as the model says.
    bool ShowsCursor(const Cells& cells, CellPos cursor)
    {
        const QImage expected = Render(cells, cursor);
        std::string difference;
        if (WaitUntil([&] { return (difference = Difference(Server->Grab(BoardRect()), expected)).empty(); }))
            return true;
        ADD_FAILURE() << difference << Picture(cells);
        return false;
    }

    // The board before the cursor shows, read from the screen.
    Cells ShownCells(int32_t colours)
    {
        std::optional<Cells> cells;
        if (!WaitUntil([&] { return (cells = ReadCells(Server->Grab(BoardRect()), colours)).has_value(); }))
            throw std::runtime_error("no board of " + std::to_string(colours) + " colours on the screen");
        return *cells;
    }

    // Waits until Orca says what `wanted` accepts, after the `from`th
    // utterance; its index.
    std::optional<size_t> WaitForWords(size_t from, const std::function<bool(const std::string&)>& wanted,
                                       std::chrono::milliseconds timeout = PatientTimeout)
    {
        std::optional<size_t> found;
        WaitUntil(
            [&] {
                const std::vector<Utterance>& said = Orca->Said();
                for (size_t i = from; i < said.size() && !found; ++i)
                    if (wanted(said[i].Words))
                        found = i;
                return found.has_value();
            },
            timeout);
        return found;
    }

    // Presses a key (xdotool's name for it) in the focused window and waits
    // until Orca says the words `wanted` accepts. Returns all it said from the
    // key on, with what came within a short while after the answer; each key
    // goes into the transcript.
    std::vector<std::string> Say(const std::string& key, const std::function<bool(const std::string&)>& wanted,
                                 const std::string& what)
    {
        const size_t from = Orca->Said().size();
        const int64_t pressed = TimeOfDay();
        EXPECT_EQ(Server->Xdotool({"key", "--delay", "60", key}).ExitCode, 0);
        const std::optional<size_t> answer = WaitForWords(from, wanted);
        // What follows at once belongs to the same key (a whole row, say).
        if (answer)
            std::this_thread::sleep_for(700ms);
        const std::vector<Utterance>& said = Orca->Said();
        std::vector<std::string> words;
        std::string line = key + " ->";
        for (size_t i = from; i < said.size(); ++i) {
            words.push_back(said[i].Words);
            line += " '" + said[i].Words + "'";
        }
        if (from < said.size())
            line += " (" + std::to_string(said[from].At - pressed);
        if (answer) {
            Answers.push_back(said[*answer].At - pressed);
            line += ", " + std::to_string(said[*answer].At - pressed) + " ms)";
        } else {
            line += from < said.size() ? ")" : "";
            ADD_FAILURE() << "after " << key << " Orca did not say " << what << "; it said:" << line;
        }
        Transcript.push_back(line);
        return words;
    }
    std::vector<std::string> Say(const std::string& key, const std::string& words)
    {
        return Say(key, [&](const std::string& w) { return w == words; }, "\"" + words + "\"");
    }

    // A key onto a colour count's item, a checkable one: Orca 43 says its
    // name, Orca 48 its name and its state ("2 未勾选").
    void SayItem(const std::string& key, const std::string& name)
    {
        Say(key, [&](const std::string& w) { return w == name || w == name + " 未勾选" || w == name + " 已勾选"; },
            "\"" + name + "\"");
    }

    // A key that moves the cursor onto a cell: Orca names that cell, and no other.
    void MoveSays(const std::string& key, const Cells& cells, CellPos to)
    {
        const std::vector<std::string> words = Say(key, ExpectedCellName(cells, to));
        EXPECT_EQ(std::count_if(words.begin(), words.end(), IsCellName), 1)
            << key << " to " << ExpectedCellName(cells, to) << ": one cell, not a row";
    }

    // The keys from one cell to another, with the cell after each: Home/End
    // and Page Up/Down first when that is shorter, then the arrows.
    static std::vector<std::pair<std::string, CellPos>> Path(CellPos from, CellPos to)
    {
        std::vector<std::pair<std::string, CellPos>> keys;
        CellPos at = from;
        const auto walk = [&](bool columns) {
            int32_t& coord = columns ? at.Col : at.Row;
            const int32_t target = columns ? to.Col : to.Row;
            const int32_t last = columns ? BoxesGame::Cols : BoxesGame::Rows;
            const int32_t direct = std::abs(target - coord);
            if (target < direct) { // Home or Page Up, then onwards
                coord = 1;
                keys.emplace_back(columns ? "Home" : "Prior", at);
            } else if (1 + last - target < direct) {
                coord = last;
                keys.emplace_back(columns ? "End" : "Next", at);
            }
            while (coord != target) {
                const bool forward = coord < target;
                coord += forward ? 1 : -1;
                keys.emplace_back(columns ? (forward ? "Right" : "Left") : (forward ? "Down" : "Up"), at);
            }
        };
        walk(true);
        walk(false);
        return keys;
    }

    // Moves the cursor by keys, each cell reached heard by its name.
    void GoTo(CellPos& cursor, CellPos to, const Cells& cells)
    {
        for (const auto& [key, at] : Path(cursor, to))
            MoveSays(key, cells, at);
        cursor = to;
    }

    static inline std::unique_ptr<OrcaSession> Orca;
    static inline std::string OrcaError;
    size_t Started = 0; // utterances before the game started
    std::vector<std::string> Transcript;
    std::vector<int64_t> Answers; // ms from a key to Orca's answer
};

// The first words after the window's title and its focused instructions tell
// how to start, once (Orca 43 says them after the title, Orca 48 after the
// instructions); every deal is heard, whatever had the focus (the start menu's
// first item, after Escape from it).
TEST_F(OrcaWindow, TheStartKeyIsHeardFirstAndEveryDealIsHeard)
{
    const auto isHint = [](const std::string& w) { return w == texts::StartHint; };
    const std::optional<size_t> hint = WaitForWords(Started, isHint);
    ASSERT_TRUE(hint) << "no start hint";
    for (size_t i = Started; i < *hint; ++i) {
        const std::string& words = Orca->Said()[i].Words;
        EXPECT_TRUE(words.find("TivaroBoxes") != std::string::npos ||
                    words.find(texts::InstructionsName) != std::string::npos || words == texts::InstructionsDescription)
            << "before the hint, only the window's title and the instructions: " << words;
    }
    const std::vector<Utterance>& said = Orca->Said();
    EXPECT_EQ(std::count_if(said.begin() + std::ptrdiff_t(Started), said.end(),
                            [&](const Utterance& u) { return isHint(u.Words); }),
              1)
        << "the start hint more than once";

    Say("F2", "新游戏，5 种颜色，剩余 160 个方块");
    // The start menu opened by its key says its first item, and the colour
    // item that it opens a submenu.
    Say("shift+F10", S(texts::StartGame));
    const std::vector<std::string> item = Say("Down", S(texts::Submenu));
    EXPECT_NE(std::find(item.begin(), item.end(), S(texts::SetColourCount)), item.end());
    Say("Escape", S(texts::BoardName));
    Say("F2", "新游戏，5 种颜色，剩余 160 个方块");
    // Three colours from the submenu, by keys.
    Say("shift+F10", S(texts::StartGame));
    Say("Down", S(texts::Submenu));
    SayItem("Right", "2");
    SayItem("Down", "3");
    Say("Return", "新游戏，3 种颜色，剩余 160 个方块");
    ShownCells(3);
}

// TivaroSnake heard from its start to its end: where the food lies, the
// pause and the resume, and the end with the score. (Its cues go to a sound
// server; here there is none, and the game plays on silent.)
class OrcaSnake : public OrcaWindow {
protected:
    void SetUp() override
    {
        StartWithOrca(TIVARO_SNAKE_PROGRAM, SnakeCaption);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WaitForWords(Started, [](const std::string& w) { return w.find("TivaroSnake") != std::string::npos; }))
            << "Orca did not read the window's title";
        std::this_thread::sleep_for(1s); // the rest of what it reads of a new window
    }
};

TEST_F(OrcaSnake, AGameIsHeardFromItsStartToItsEnd)
{
    static const std::regex start("新游戏，食物在((左|右)方 [0-9]+ 格)?(、)?((上|下)方 [0-9]+ 格)?");
    Say("F2", [](const std::string& w) { return std::regex_match(w, start) && w != "新游戏，食物在"; },
        "the new game and where its food lies");
    Say("p", S(texts::Paused));
    Say("p", S(texts::Resumed));
    // Heading right, into the wall: the end and the score, then the box.
    static const std::regex end("游戏结束，得分 [0-9]+");
    ASSERT_TRUE(WaitForWords(Orca->Said().size(), [](const std::string& w) { return std::regex_match(w, end); },
                             30s))
        << "no end heard";
    std::string heard;
    for (const Utterance& u : Orca->Said())
        heard += " '" + u.Words + "'";
    Transcript.push_back("(the snake runs) ->" + heard.substr(heard.rfind(" '新游戏")));
}

// A vertical move names the one cell it reaches; an edge says so; the
// keypad's Enter, Orca's "where am I", plays nothing; a removal says its
// count, the blocks left and the cell under the cursor.
TEST_F(OrcaWindow, EachKeyIsAnsweredWithWhatItDid)
{
    Say("F2", "新游戏，5 种颜色，剩余 160 个方块");
    Cells cells = ShownCells(5);
    CellPos cursor{1, 16};
    MoveSays("Up", cells, cursor); // the first key shows the cursor where it is
    const struct {
        const char* Key;
        CellPos To;
    } moves[] = {{"Up", {1, 15}}, {"Down", {1, 16}}, {"Prior", {1, 1}}, {"Down", {1, 2}}, {"Next", {1, 16}}};
    for (const auto& move : moves)
        MoveSays(move.Key, cells, move.To);
    Say("Down", S(texts::AtBottomEdge));
    Say("Left", S(texts::AtLeftEdge));

    // The nearest cell of a group, or of a lone block (an empty cell when none is left).
    const auto nearest = [&](bool group) {
        std::optional<CellPos> best;
        for (const bool blockOnly : {true, false}) {
            for (int32_t c = 1; c <= BoxesGame::Cols; ++c)
                for (int32_t r = 1; r <= BoxesGame::Rows; ++r)
                    if ((GroupSizeAt(cells, {c, r}) >= 2) == group && (!blockOnly || cells[c][r] != 0) &&
                        (!best || Path(cursor, {c, r}).size() < Path(cursor, *best).size()))
                        best = CellPos{c, r};
            if (best)
                break;
        }
        return *best;
    };
    GoTo(cursor, nearest(true), cells);
    const size_t before = Orca->Said().size();
    ASSERT_EQ(Server->Xdotool({"key", "--delay", "60", "KP_Enter", "KP_Enter"}).ExitCode, 0);
    std::this_thread::sleep_for(2s);
    std::string heard = "KP_Enter KP_Enter ->";
    for (size_t i = before; i < Orca->Said().size(); ++i) {
        heard += " '" + Orca->Said()[i].Words + "'";
        EXPECT_EQ(Orca->Said()[i].Words.find("消除 "), std::string::npos) << Orca->Said()[i].Words;
    }
    const bool unchanged = Difference(Server->Grab(BoardRect()), Render(cells, cursor)).empty();
    Transcript.push_back(heard + (unchanged ? " (the board unchanged)" : " (the board changed)"));
    EXPECT_TRUE(unchanged) << "a double keypad Enter played";

    const Cells after = Press(cells, cursor);
    Say("space", "消除 " + std::to_string(GroupSizeAt(cells, cursor)) + " 个，剩余 " +
                     std::to_string(BlocksLeft(after)) + " 个方块，" + ExpectedCellName(after, cursor));
    cells = after;
    EXPECT_TRUE(ShowsCursor(cells, cursor));
    GoTo(cursor, nearest(false), cells);
    Say("space", S(texts::NothingRemoved));
}

// H puts the cursor where a clearing sequence starts: Orca names the cell
// and that it is the hint, in one utterance that nothing cuts short.
TEST_F(OrcaWindow, TheHintIsHeardAsItsCellAndItsWord)
{
    Say("F2", "新游戏，5 种颜色，剩余 160 个方块");
    const Cells cells = ShownCells(5);
    const auto hinted = [](const std::string& w) { return w.ends_with("，" + S(texts::Hint)); };
    std::vector<std::string> words = Say("h", [&](const std::string& w) {
        return hinted(w) || w.find(texts::HintSearching) != std::string::npos;
    }, "the hint");
    if (!hinted(words.back())) {
        // The search went on (a loaded machine): the box says so; ask again.
        Say("Return", S(texts::BoardName));
        words = Say("h", hinted, "the hint");
    }
    std::optional<CellPos> cursor;
    WaitUntil([&] {
        const QImage shown = Server->Grab(BoardRect());
        for (int32_t c = 1; c <= BoxesGame::Cols && !cursor; ++c)
            for (int32_t r = 1; r <= BoxesGame::Rows && !cursor; ++r)
                if (Difference(shown, Render(cells, CellPos{c, r})).empty())
                    cursor = CellPos{c, r};
        return cursor.has_value();
    });
    ASSERT_TRUE(cursor) << "no cursor on the board";
    EXPECT_GE(GroupSizeAt(cells, *cursor), 2);
    EXPECT_EQ(words.back(), ExpectedCellName(cells, *cursor) + "，" + S(texts::Hint));
}

// A whole game by keys alone, each key answered: two colours from the start
// menu, the presses that clear the board when a search finds them (else the
// largest group each time), the message box read, and then how to start again.
TEST_F(OrcaWindow, AWholeGameIsPlayedByEar)
{
    Say("shift+F10", S(texts::StartGame));
    Say("Down", S(texts::Submenu));
    SayItem("Right", "2");
    Say("Return", "新游戏，2 种颜色，剩余 160 个方块");
    Cells cells = ShownCells(2);
    CellPos cursor{1, 16};
    MoveSays("Up", cells, cursor);

    std::vector<CellPos> plan;
    if (auto win = FindWin(cells, 200000))
        plan = *win;
    for (size_t i = 0; !Groups(cells).empty(); ++i) {
        CellPos press;
        if (i < plan.size()) {
            press = plan[i];
        } else {
            const auto groups = Groups(cells);
            press = std::max_element(groups.begin(), groups.end(), [](auto a, auto b) { return a.Size < b.Size; })
                        ->Cell;
        }
        GoTo(cursor, press, cells);
        const Cells after = Press(cells, cursor);
        const std::string removed = "消除 " + std::to_string(GroupSizeAt(cells, cursor)) + " 个，剩余 " +
                                    std::to_string(BlocksLeft(after)) + " 个方块";
        cells = after;
        if (Groups(cells).empty()) {
            // The last removal, then the message box, its text read once as it opens.
            const std::string_view message = Cleared(cells) ? texts::Won : texts::Lost;
            const auto hasMessage = [&](const std::string& w) { return w.find(message) != std::string::npos; };
            const std::vector<std::string> words = Say("space", hasMessage, "the message box's text");
            EXPECT_NE(std::find(words.begin(), words.end(), removed), words.end()) << removed;
            EXPECT_EQ(std::count_if(words.begin(), words.end(), hasMessage), 1) << "the message more than once";
            break;
        }
        Say("space", removed + "，" + ExpectedCellName(cells, cursor));
        if (HasFailure())
            return;
    }
    // Return closes the message box: the board and the cursor's cell again.
    Say("Return", ExpectedCellName(cells, cursor));
    Say("Right", S(texts::GameEnded));
    Say("F2", "新游戏，2 种颜色，剩余 160 个方块");
}

// N to the next group and Ctrl+Z, Ctrl+Y are heard as the cell they reach;
// after a lost game H says how many undos reach a board that could still be
// cleared, once the search has proved one.
TEST_F(OrcaWindow, TheNextGroupUndoAndTheWayBackAreHeard)
{
    // The hint first, so that the deal is known clearable. A deal the search
    // has not settled after ten asks (one of the few slow ones, in a slow
    // build) is dealt again: what is heard after it is the test.
    const auto hinted = [](const std::string& w) { return w.ends_with("，" + S(texts::Hint)); };
    Cells cells;
    bool answered = false;
    for (int deals = 0; deals < 4 && !answered && !HasFailure(); ++deals) {
        Say("F2", "新游戏，5 种颜色，剩余 160 个方块");
        cells = ShownCells(5);
        for (int asked = 0; asked < 10; ++asked) {
            const std::vector<std::string> words = Say("h", [&](const std::string& w) {
                return hinted(w) || w.find(texts::HintSearching) != std::string::npos;
            }, "the hint");
            if (words.empty() || hinted(words.back())) {
                answered = !words.empty();
                break;
            }
            Say("Return", S(texts::BoardName));
        }
    }
    std::optional<CellPos> shown;
    WaitUntil([&] {
        const QImage screen = Server->Grab(BoardRect());
        for (int32_t c = 1; c <= BoxesGame::Cols && !shown; ++c)
            for (int32_t r = 1; r <= BoxesGame::Rows && !shown; ++r)
                if (Difference(screen, Render(cells, CellPos{c, r})).empty())
                    shown = CellPos{c, r};
        return shown.has_value();
    });
    ASSERT_TRUE(shown) << "no cursor on the board";
    CellPos cursor = *shown;

    // Where N (or Shift+N) takes the cursor: groups count at their first
    // cells, column by column from the left and each from the bottom up.
    const auto order = [](CellPos p) { return (p.Col - 1) * BoxesGame::Rows + (BoxesGame::Rows - p.Row); };
    const auto firsts = [](const Cells& board) {
        std::vector<CellPos> found, taken;
        for (int32_t c = 1; c <= BoxesGame::Cols; ++c)
            for (int32_t r = BoxesGame::Rows; r >= 1; --r)
                if (std::find(taken.begin(), taken.end(), CellPos{c, r}) == taken.end() &&
                    GroupSizeAt(board, {c, r}) >= 2) {
                    found.push_back({c, r});
                    for (const CellPos cell : GroupAt(board, {c, r}))
                        taken.push_back(cell);
                }
        return found;
    };
    const auto groupOf = [&](const std::vector<CellPos>& groups, CellPos cell) {
        for (size_t i = 0; i < groups.size(); ++i) {
            const std::vector<CellPos> group = GroupAt(cells, groups[i]);
            if (std::find(group.begin(), group.end(), cell) != group.end())
                return ptrdiff_t(i);
        }
        return ptrdiff_t(-1);
    };
    const auto walk = [&](bool next) {
        const std::vector<CellPos> groups = firsts(cells);
        const ptrdiff_t on = groupOf(groups, cursor);
        ptrdiff_t to = 0;
        if (on >= 0)
            to = on + (next ? 1 : -1);
        else if (next)
            to = std::find_if(groups.begin(), groups.end(), [&](CellPos p) { return order(p) > order(cursor); }) -
                 groups.begin();
        else
            to = std::find_if(groups.rbegin(), groups.rend(), [&](CellPos p) { return order(p) < order(cursor); })
                     .base() - groups.begin() - 1;
        ASSERT_TRUE(to >= 0 && to < ptrdiff_t(groups.size())) << "past the last group";
        cursor = groups[size_t(to)];
        MoveSays(next ? "n" : "shift+n", cells, cursor);
    };

    std::vector<Cells> boards{cells};
    const auto remove = [&](const std::string& then) {
        const Cells after = Press(cells, cursor);
        const std::string removed = "消除 " + std::to_string(GroupSizeAt(cells, cursor)) + " 个，剩余 " +
                                    std::to_string(BlocksLeft(after)) + " 个方块";
        cells = after;
        boards.push_back(cells);
        if (then.empty())
            Say("space", removed + "，" + ExpectedCellName(cells, cursor));
        else
            Say("space", [&](const std::string& w) { return w.find(then) != std::string::npos; }, then);
    };
    // On from the hinted group, or back when it is the last one.
    const std::vector<CellPos> atHint = firsts(cells);
    ASSERT_NO_FATAL_FAILURE(walk(groupOf(atHint, cursor) + 1 < ptrdiff_t(atHint.size())));
    remove("");
    Say("ctrl+z", "撤销，剩余 " + std::to_string(BlocksLeft(boards[0])) + " 个方块，" + ExpectedCellName(boards[0], cursor));
    Say("ctrl+y", "重做，剩余 " + std::to_string(BlocksLeft(cells)) + " 个方块，" + ExpectedCellName(cells, cursor));
    Say("ctrl+y", S(texts::NothingToRedo));

    // Own moves to the end: the smallest group each time, which loses most
    // deals; the cursor walks there by N or Shift+N.
    while (!Groups(cells).empty() && !HasFailure()) {
        const std::vector<CellPos> groups = firsts(cells);
        CellPos smallest = groups.front();
        for (const CellPos cell : groups)
            if (GroupSizeAt(cells, cell) < GroupSizeAt(cells, smallest))
                smallest = cell;
        const ptrdiff_t target = groupOf(groups, smallest);
        for (int keys = 0; groupOf(groups, cursor) != target && !HasFatalFailure(); ++keys) {
            ASSERT_LT(keys, 80);
            const ptrdiff_t on = groupOf(groups, cursor);
            ASSERT_NO_FATAL_FAILURE(walk(order(smallest) > (on >= 0 ? order(groups[size_t(on)]) : order(cursor))));
        }
        remove(Groups(Press(cells, cursor)).empty() ? "挑战" : "");
    }
    if (HasFailure())
        return;
    if (Cleared(cells))
        GTEST_SKIP() << "the smallest groups cleared this deal";
    Say("Return", ExpectedCellName(cells, cursor));
    // The deal was proved clearable: H after the loss names the way back.
    const std::vector<std::string> words = Say("h", [](const std::string& w) {
        return w.find(texts::StepsBackToClearable[1]) != std::string::npos || w == texts::HintDead;
    }, "the way back");
    EXPECT_TRUE(std::any_of(words.begin(), words.end(), [](const std::string& w) {
        return w.find(texts::StepsBackToClearable[1]) != std::string::npos;
    })) << "no way back heard";
    Say("Return", ExpectedCellName(cells, cursor));
    const Cells& before = boards[boards.size() - 2];
    Say("ctrl+z", "撤销，剩余 " + std::to_string(BlocksLeft(before)) + " 个方块，" + ExpectedCellName(before, cursor));
}
