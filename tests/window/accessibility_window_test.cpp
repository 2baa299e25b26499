// TivaroBoxes as a screen reader hears it: the program on a private X server
// and a private session bus with the AT-SPI bus on it, read by a small AT-SPI
// client (atspi_reader.py) while xdotool plays by keys. The board is read from
// the screen and played ahead on the model, so every name read back is
// checked against the cells the player sees.
#include "AccessibilityBus.h"
#include "BoardPlay.h"
#include "WindowSuite.h"
#include "XSession.h"

#include "shell/Texts.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tivaro;
using namespace tivaro::window;

namespace {

QString Q(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// The AT-SPI client, asked one question at a time over a socket.
class ScreenReader {
public:
    ScreenReader(const AccessibilityBus& bus, const std::string& application)
    {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            Fail("socketpair failed");
        Socket = fds[0];
        // Above 3, or handing it on as descriptor 3 would keep close-on-exec.
        const int theirs = fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
        close(fds[1]);
        Child = std::make_unique<Process>(
            std::vector<std::string>{TIVARO_SYSTEM_PYTHON, TIVARO_ATSPI_READER, application}, bus.Env(),
            bus.Folder() / "reader.log", theirs);
        close(theirs);
        if (!ReadLine().contains(QStringLiteral("ready")))
            Fail("the AT-SPI reader did not start");
    }
    ~ScreenReader() { close(Socket); }

    QJsonObject Ask(const std::string& command)
    {
        const std::string line = command + "\n";
        if (write(Socket, line.data(), line.size()) != ssize_t(line.size()))
            Fail("the AT-SPI reader is gone");
        const QJsonObject answer = QJsonDocument::fromJson(ReadLine().toUtf8()).object();
        if (answer.contains(QStringLiteral("error")))
            Fail("AT-SPI reader: " + answer["error"].toString().toStdString());
        return answer;
    }

    // Every object of the application; waits until it shows its board.
    QJsonObject Tree()
    {
        QJsonObject tree;
        const bool shown = WaitUntil([&] {
            try {
                tree = Ask("tree");
                return !tree["tables"].toArray().isEmpty();
            } catch (const std::runtime_error&) {
                return false;
            }
        });
        if (!shown)
            Fail("the application's board never showed through AT-SPI");
        return tree;
    }

    // The events heard since the last asking, kept until taken by WaitForEvent.
    bool WaitForEvent(const std::function<bool(const QJsonObject&)>& wanted)
    {
        return WaitUntil([&] {
            for (const QJsonValue e : Ask("events")["events"].toArray())
                Heard.push_back(e.toObject());
            const auto at = std::find_if(Heard.begin(), Heard.end(), wanted);
            if (at == Heard.end())
                return false;
            Heard.erase(Heard.begin(), at + 1);
            return true;
        });
    }
    void ForgetEvents()
    {
        Ask("events");
        Heard.clear();
    }

    std::vector<QJsonObject> Heard;

private:
    QString ReadLine()
    {
        for (;;) {
            const auto end = Pending.find('\n');
            if (end != std::string::npos) {
                const std::string line = Pending.substr(0, end);
                Pending.erase(0, end + 1);
                return QString::fromStdString(line);
            }
            pollfd p{Socket, POLLIN, 0};
            if (poll(&p, 1, int(PatientTimeout.count())) != 1)
                Fail("the AT-SPI reader did not answer");
            char buffer[65536];
            const ssize_t n = read(Socket, buffer, sizeof buffer);
            if (n <= 0)
                Fail("the AT-SPI reader ended");
            Pending.append(buffer, size_t(n));
        }
    }

    int Socket = -1;
    std::string Pending;
    std::unique_ptr<Process> Child;
};

QJsonObject Node(const QJsonObject& tree, const QString& name)
{
    for (const QJsonValue n : tree["nodes"].toArray())
        if (n["name"].toString() == name)
            return n.toObject();
    return {};
}

// Where each name read differs from the expected one, for a message.
std::string NameDifferences(const QJsonObject& table, const std::function<QString(CellPos)>& expected)
{
    std::string out;
    const QJsonArray rows = table["cells"].toArray();
    for (int32_t r = 1; r <= BoxesGame::Rows; ++r)
        for (int32_t c = 1; c <= BoxesGame::Cols; ++c) {
            const QString read = rows[r - 1].toArray()[c - 1].toString();
            const QString want = expected({c, r});
            if (read != want)
                out += "  cell (" + std::to_string(c) + ", " + std::to_string(r) + "): read \"" +
                       read.toStdString() + "\", expected \"" + want.toStdString() + "\"\n";
        }
    return out;
}

} // namespace

class AccessibilityWindow : public WindowSuite {
protected:
    void SetUp() override
    {
        WindowSuite::SetUp();
        if (HasFatalFailure())
            return;
        Bus = std::make_unique<AccessibilityBus>(*Server, TIVARO_ATSPI_BUS_LAUNCHER);
        Reader = std::make_unique<ScreenReader>(*Bus, BoxesTitle.toStdString());
        ProgramOptions options;
        options.Env = Bus->Env();
        options.Env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
        App = std::make_unique<Program>(*Server, TIVARO_BOXES_PROGRAM, BoxesCaption, options);
    }

    void TearDown() override
    {
        if (HasFailure() && Bus)
            std::cerr << "---- AT-SPI reader's log:\n" << Bus->Log("reader.log") << "---- launcher's log:\n"
                      << Bus->Log("launcher.log") << "----\n";
        WindowSuite::TearDown(); // the program first, then its reader and bus
        Reader.reset();
        Bus.reset();
    }

    // The board as the screen shows it, once fully drawn with these colours.
    Cells WaitForBoard(const std::function<bool(const Cells&)>& wanted)
    {
        std::optional<Cells> cells;
        if (!WaitUntil([&] { return (cells = ReadCells(Server->Grab(BoardRect()), MaxColours)) && wanted(*cells); }))
            Fail("the board never showed as expected");
        return *cells;
    }

    // Keys typed to the window in one xdotool run.
    void Keys(const std::vector<std::string>& keys)
    {
        if (keys.empty())
            return;
        std::vector<std::string> args{"windowfocus", "--sync", std::to_string(App->Window()), "key", "--delay", "0"};
        args.insert(args.end(), keys.begin(), keys.end());
        ASSERT_EQ(Server->Xdotool(args).ExitCode, 0);
    }

    // Checks every cell's name against the cells, and the board's description.
    void ExpectBoardRead(const Cells& cells, const std::string& when)
    {
        QJsonObject table, board;
        const auto matches = [&] {
            const QJsonObject tree = Reader->Tree();
            table = tree["tables"].toArray()[0].toObject();
            board = Node(tree, Q(texts::BoardName));
            return board["description"].toString() == Q(ExpectedBoardDescription(cells)) &&
                   NameDifferences(table, [&](CellPos c) { return Q(ExpectedCellName(cells, c)); }).empty();
        };
        // The screen may show a drawing before the reader is asked.
        if (!WaitUntil(matches, 5s))
            ADD_FAILURE() << when << ": the board read \"" << board["description"].toString().toStdString()
                          << "\", expected \"" << Q(ExpectedBoardDescription(cells)).toStdString() << "\"\n"
                          << NameDifferences(table, [&](CellPos c) { return Q(ExpectedCellName(cells, c)); })
                          << Picture(cells);
    }

    // A focus event for the cursor's cell, and the cell read as focused.
    void ExpectCursorOn(const Cells& cells, CellPos cell, const std::string& key)
    {
        const QString name = Q(ExpectedCellName(cells, cell));
        EXPECT_TRUE(Reader->WaitForEvent([&](const QJsonObject& e) {
            return e["type"].toString() == "focus:" && e["name"].toString() == name && e["role"].toString() == "table cell";
        })) << "no focus event for \"" << name.toStdString() << "\" after " << key;
        const QJsonObject focused = Reader->Ask("focused")["focused"].toObject();
        EXPECT_EQ(focused["name"].toString(), name) << "after " << key;
        EXPECT_EQ(focused["role"].toString(), "table cell") << "after " << key;
    }

    // Moves the cursor from `from` to `to` by arrow keys.
    static std::vector<std::string> Path(CellPos from, CellPos to)
    {
        std::vector<std::string> keys;
        for (int32_t c = from.Col; c != to.Col; c += c < to.Col ? 1 : -1)
            keys.push_back(c < to.Col ? "Right" : "Left");
        for (int32_t r = from.Row; r != to.Row; r += r < to.Row ? 1 : -1)
            keys.push_back(r < to.Row ? "Down" : "Up");
        return keys;
    }

    // The message box's text in the accessible tree, closed with Return.
    void ExpectMessageRead(std::string_view text)
    {
        QJsonObject node;
        EXPECT_TRUE(WaitUntil([&] { return !(node = Node(Reader->Tree(), Q(text))).isEmpty(); }))
            << "no \"" << text << "\" in the accessible tree";
        std::optional<unsigned long> box;
        ASSERT_TRUE(WaitUntil([&] {
            for (const TopWindow& w : Server->VisibleTopWindows())
                if (!w.OverrideRedirect && w.Id != App->Window() && w.Name == BoxesTitle)
                    box = w.Id;
            return box.has_value();
        })) << "no message box window";
        Server->Key(*box, "Return");
        EXPECT_TRUE(WaitUntil([&] { return !Server->Visible(*box); })) << "Return did not close the message box";
    }

    std::unique_ptr<AccessibilityBus> Bus;
    std::unique_ptr<ScreenReader> Reader;
};

TEST_F(AccessibilityWindow, ControlsHaveNamesAndRoles)
{
    const QJsonObject tree = Reader->Tree();
    struct Control {
        std::string_view Name, Description;
        QString Role;
    };
    const Control controls[] = {
        {texts::StartName, texts::StartOpensMenu, "push button"},
        {texts::KestrovaName, texts::KestrovaDescription, "push button"},
        {texts::LogoName, "", "link"},
        {texts::InstructionsName, texts::InstructionsDescription, "text"},
        {texts::BoardName, texts::BoardNotStarted, "table"},
    };
    for (const Control& c : controls) {
        const QJsonObject node = Node(tree, Q(c.Name));
        ASSERT_FALSE(node.isEmpty()) << "no control named \"" << c.Name << "\"";
        EXPECT_EQ(node["role"].toString(), c.Role) << c.Name;
        if (!c.Description.empty()) {
            EXPECT_EQ(node["description"].toString(), Q(c.Description)) << c.Name;
        }
    }
    // The logo's description is the address it opens.
    EXPECT_TRUE(Node(tree, Q(texts::LogoName))["description"].toString().startsWith("http"));

    // Before a deal the board is empty: 16 rows of 10 cells, row by row.
    const QJsonObject table = tree["tables"].toArray()[0].toObject();
    EXPECT_EQ(table["rows"].toInt(), BoxesGame::Rows);
    EXPECT_EQ(table["columns"].toInt(), BoxesGame::Cols);
    EXPECT_TRUE(table["rowOrder"].toBool()) << "child i is not table cell (i / 10, i % 10)";
    EXPECT_EQ(table["cellRoles"].toArray(), QJsonArray{"table cell"});
    Cells empty{};
    EXPECT_EQ(NameDifferences(table, [&](CellPos c) { return Q(ExpectedCellName(empty, c)); }), "");
}

TEST_F(AccessibilityWindow, CursorCellsAndRemovalsAreReadToTheEndOfAGame)
{
    const auto start = Clock::now();
    // F2 deals twice (five colours); the screen reader hears each deal.
    Keys({"F2"});
    Cells cells = WaitForBoard([](const Cells& c) { return !Groups(c).empty(); });
    ExpectBoardRead(cells, "the first deal");

    Reader->ForgetEvents();
    Keys({"F2"});
    const Cells before = cells;
    cells = WaitForBoard([&](const Cells& c) { return c != before; });
    EXPECT_TRUE(Reader->WaitForEvent([&](const QJsonObject& e) {
        return e["type"].toString().startsWith("object:property-change:accessible-description") &&
               e["name"].toString() == Q(texts::BoardName);
    })) << "no description change at the deal";
    ExpectBoardRead(cells, "the F2 deal");

    // The first cursor key shows the cursor at the bottom-left; the others
    // move it, each move a focus event for its new cell.
    struct Move {
        std::string Key;
        CellPos To;
    };
    const Move moves[] = {
        {"Right", {1, 16}}, {"Right", {2, 16}}, {"Up", {2, 15}},  {"End", {10, 15}},   {"Prior", {10, 1}},
        {"Left", {9, 1}},   {"Home", {1, 1}},   {"Down", {1, 2}}, {"Next", {1, 16}},
    };
    for (const Move& m : moves) {
        Keys({m.Key});
        ExpectCursorOn(cells, m.To, m.Key);
    }

    // Then the game by keys: the presses of a win when one is found, else
    // the largest group each time, to a loss. Every removal is read back.
    std::vector<CellPos> presses;
    if (auto win = FindWin(cells, 200000))
        presses = *win;
    CellPos cursor{1, 16};
    for (size_t i = 0; !Groups(cells).empty(); ++i) {
        CellPos press;
        if (i < presses.size()) {
            press = presses[i];
        } else {
            auto groups = Groups(cells);
            press = std::max_element(groups.begin(), groups.end(), [](auto a, auto b) { return a.Size < b.Size; })
                        ->Cell;
        }
        // The keys' events are read before the press changes the names.
        const std::vector<std::string> keys = Path(cursor, press);
        Reader->ForgetEvents();
        Keys(keys);
        if (!keys.empty())
            ExpectCursorOn(cells, press, "the arrow keys to a group");
        cursor = press;
        Keys({"space"});
        cells = Press(cells, press);
        EXPECT_TRUE(Reader->WaitForEvent([&](const QJsonObject& e) {
            return e["type"].toString().startsWith("object:property-change:accessible-description") &&
                   e["description"].toString() == Q(ExpectedBoardDescription(cells));
        })) << "the screen reader did not hear \"" << Q(ExpectedBoardDescription(cells)).toStdString() << "\"";
        if (Groups(cells).empty())
            break; // the message box is up; the tree is read with it below
        ExpectBoardRead(cells, "removal " + std::to_string(i + 1));
        if (HasFailure())
            return;
    }
    ExpectMessageRead(Cleared(cells) ? texts::Won : texts::Lost);
    std::cout << "played to a " << (Cleared(cells) ? "win" : "loss") << " in "
              << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() << " ms\n";
}
