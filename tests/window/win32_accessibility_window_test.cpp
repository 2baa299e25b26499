// The Windows programs as a screen reader reads them under Wine: through MSAA
// from another process (win32/msaa_reader.exe), with the focus and change
// events it hears, while TivaroBoxes is played by keys alone.
#include "BoardPlay.h"
#include "FrontEnd.h"
#include "SnakePlay.h"

#include "shell/Texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>
#include <tuple>

using namespace tivaro;
using namespace tivaro::window;

namespace {

// MSAA's roles and states.
constexpr long RoleTable = 24, RoleCell = 29, RoleLink = 30, RoleGraphic = 40, RoleText = 42, RolePushButton = 43;
constexpr long StateFocused = 0x4, StateFocusable = 0x100000;

using Fields = std::vector<std::string>;

std::vector<Fields> Split(const std::string& output)
{
    std::vector<Fields> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        // Empty fields count, the last one too.
        Fields fields(1);
        for (char c : line) {
            if (c == '\t')
                fields.emplace_back();
            else
                fields.back() += c;
        }
        lines.push_back(std::move(fields));
    }
    return lines;
}

std::vector<Fields> Only(const std::vector<Fields>& lines, const std::string& kind)
{
    std::vector<Fields> found;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
                 [&](const Fields& f) { return f[0] == kind; });
    return found;
}

// Row by row from the top-left, as the board numbers its children.
long ChildId(CellPos cell) { return long(cell.Row - 1) * BoxesGame::Cols + cell.Col; }

} // namespace

class Win32Accessibility : public FrontEndSuite {
protected:
    std::vector<Fields> Read(const std::vector<std::string>& args)
    {
        std::vector<std::string> command{TIVARO_WINE_MSAA_READER};
        command.insert(command.end(), args.begin(), args.end());
        const CommandResult run = Prefix->Wine(command);
        EXPECT_EQ(run.ExitCode, 0) << run.Output;
        std::vector<Fields> lines = Split(run.Output);
        EXPECT_EQ(Only(lines, "error"), std::vector<Fields>{}) << run.Output;
        return lines;
    }

    // The reader hooked to the game's events from another process, its lines
    // as it prints them. It ends when the game's window is gone.
    class Listener {
    public:
        Listener(WinePrefix& prefix, const std::filesystem::path& log)
            : Log(log),
              Reader({"wine", TIVARO_WINE_MSAA_READER, "listen", BoxesCaption.toStdString()}, prefix.Environment(), log)
        {
        }
        std::vector<Fields> Lines() const
        {
            std::ifstream in(Log);
            return Split(std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
        }
        std::vector<Fields> Events(const std::string& kind) const
        {
            std::vector<Fields> found;
            for (const Fields& f : Only(Lines(), "event"))
                if (f.size() == 4 && f[1] == kind)
                    found.push_back(f);
            return found;
        }
        Process& Running() { return Reader; }

    private:
        std::filesystem::path Log;
        Process Reader;
    };

    // Reads the whole board: its description, focus and every cell's name
    // must follow the cells; the given cells are read in full, and their
    // places must be where the screen shows them.
    void CheckBoard(const Cells& cells, std::optional<CellPos> cursor, std::vector<CellPos> details)
    {
        std::vector<std::string> args{"board", BoxesCaption.toStdString()};
        if (cursor)
            details.push_back(*cursor);
        for (CellPos cell : details)
            args.push_back(std::to_string(ChildId(cell)));
        const std::vector<Fields> lines = Read(args);
        const std::vector<Fields> board = Only(lines, "board");
        ASSERT_EQ(board.size(), 1u);
        const long focus = cursor ? ChildId(*cursor) : 0;
        const long boardState = StateFocusable | (cursor ? 0 : StateFocused);
        EXPECT_EQ(board[0], (Fields{"board", std::to_string(RoleTable), std::to_string(boardState), "棋盘", ExpectedBoardDescription(cells),
                                    "160", std::to_string(focus)}));
        std::vector<Fields> expected;
        for (int32_t r = 1; r <= BoxesGame::Rows; ++r)
            for (int32_t c = 1; c <= BoxesGame::Cols; ++c)
                expected.push_back({"name", std::to_string(ChildId({c, r})), ExpectedCellName(cells, {c, r})});
        EXPECT_EQ(Only(lines, "name"), expected) << Picture(cells);
        std::vector<Fields> read = Only(lines, "cell");
        ASSERT_EQ(read.size(), details.size());
        for (size_t i = 0; i < details.size(); ++i) {
            const CellPos cell = details[i];
            const QRect place(App->ToScreen(BoardOrigin + CellPixels(cell).topLeft()), CellPixels(cell).size());
            const long state = StateFocusable | (cursor == cell ? StateFocused : 0);
            const std::string id = std::to_string(ChildId(cell));
            EXPECT_EQ(read[i], (Fields{"cell", id, std::to_string(RoleCell), std::to_string(state),
                                       std::to_string(place.x()) + "," + std::to_string(place.y()) + "," +
                                           std::to_string(place.width()) + "," + std::to_string(place.height()),
                                       id, ExpectedCellName(cells, cell)}));
        }
    }

    // A key that moves the keyboard cursor: the reader must hear the focus
    // move to that cell, named after what it shows.
    void CursorKey(const Listener& listener, const std::string& key, CellPos to, const Cells& cells)
    {
        const size_t before = CellFocusEvents(listener).size();
        Server->Key(App->Window(), key);
        std::vector<Fields> events;
        ASSERT_TRUE(WaitUntil([&] { return (events = CellFocusEvents(listener)).size() > before; }))
            << "no focus event for " << key;
        EXPECT_EQ(events.back(), (Fields{"event", "focus", std::to_string(ChildId(to)), ExpectedCellName(cells, to)}))
            << "after " << key;
    }
    static std::vector<Fields> CellFocusEvents(const Listener& listener)
    {
        std::vector<Fields> found = listener.Events("focus");
        std::erase_if(found, [](const Fields& f) { return f[2] == "0"; });
        return found;
    }

    // Space on the cursor's group: the reader must hear the blocks left and
    // the cell's new name.
    Cells RemoveAt(const Listener& listener, CellPos cursor, const Cells& cells)
    {
        const Cells expected = Press(cells, cursor);
        const std::vector<Fields> wanted{{"event", "description", "0", ExpectedBoardDescription(expected)},
                                         {"event", "name", std::to_string(ChildId(cursor)), ExpectedCellName(expected, cursor)}};
        // Heard since the key: an earlier game may have said the same words
        // of the same cell.
        const size_t from = listener.Lines().size();
        const auto heard = [&] {
            const std::vector<Fields> lines = listener.Lines();
            return std::all_of(wanted.begin(), wanted.end(), [&](const Fields& w) {
                return std::find(lines.begin() + std::ptrdiff_t(std::min(from, lines.size())), lines.end(), w) !=
                       lines.end();
            });
        };
        Server->Key(App->Window(), "space");
        EXPECT_TRUE(WaitUntil(heard)) << ::testing::PrintToString(wanted) << " not heard in\n"
                                      << ::testing::PrintToString(listener.Lines());
        return expected;
    }

    // The keys that take the cursor from one cell to another, with the cell
    // after each: arrows, or Home/End and Page Up/Down first when shorter.
    static std::vector<std::pair<std::string, CellPos>> Path(CellPos from, CellPos to)
    {
        std::vector<std::pair<std::string, CellPos>> keys;
        CellPos at = from;
        const auto along = [&](int32_t& coord, int32_t target, int32_t last, const char* toFirst, const char* toLast,
                               const char* back, const char* forth) {
            const int32_t direct = std::abs(target - coord);
            if (1 + (target - 1) < direct) {
                coord = 1;
                keys.emplace_back(toFirst, at);
            } else if (1 + (last - target) < direct) {
                coord = last;
                keys.emplace_back(toLast, at);
            }
            while (coord != target) {
                const bool forward = coord < target;
                coord += forward ? 1 : -1;
                keys.emplace_back(forward ? forth : back, at);
            }
        };
        along(at.Col, to.Col, BoxesGame::Cols, "Home", "End", "Left", "Right");
        along(at.Row, to.Row, BoxesGame::Rows, "Prior", "Next", "Up", "Down");
        return keys;
    }
};

// Each control a screen reader meets has a name and a role; the board is a
// table of cells in TivaroBoxes and a picture in TivaroSnake, described
// before a game starts.
TEST_F(Win32Accessibility, TheControlsHaveNamesAndRoles)
{
    using Control = std::tuple<std::string, long, std::string, std::string>; // class, role, name, description
    const struct {
        const char* Program;
        QString Caption;
        std::vector<Control> Controls;
    } programs[] = {
        {TIVARO_BOXES_PROGRAM,
         BoxesCaption,
         {{"Edit", RoleText, "游戏说明", "消除所有的方块才算挑战成功"},
          {"Static", RoleLink, "Tivaro 主页", ""},
          {"TivaroBoardImage", RoleTable, "棋盘", "尚未开始游戏"},
          {"TivaroSpeedButton", RolePushButton, "下载 Kestrova", "打开 Kestrova 的下载页面"},
          {"TivaroSpeedButton", RolePushButton, "开始游戏", "打开开始菜单"}}},
        {TIVARO_SNAKE_PROGRAM,
         SnakeCaption,
         {{"Edit", RoleText, "游戏说明", "消除所有的方块才算挑战成功"},
          {"Static", RoleLink, "Tivaro 主页", ""},
          {"TivaroBoardImage", RoleGraphic, "棋盘", "尚未开始游戏"},
          {"TivaroSpeedButton", RolePushButton, "下载 Kestrova", "打开 Kestrova 的下载页面"},
          {"TivaroSpeedButton", RolePushButton, "开始游戏", "开始新游戏"}}},
    };
    for (const auto& program : programs) {
        SCOPED_TRACE(program.Program);
        App = StartProgram(program.Program, program.Caption);
        std::vector<Control> controls;
        std::string instructions;
        for (const Fields& f : Read({"controls", program.Caption.toStdString()})) {
            ASSERT_EQ(f.size(), 6u) << ::testing::PrintToString(f);
            controls.emplace_back(f[1], std::stol(f[2]), f[3], f[4]);
            if (f[1] == "Edit")
                instructions = f[5];
        }
        std::sort(controls.begin(), controls.end());
        EXPECT_EQ(controls, program.Controls);
        // The panel's text is its value, as the standard proxy reads it.
        EXPECT_EQ(instructions, "游戏说明：消除所有的方块\\n才算挑战成功，快快努力吧\\n。");
        Server->RequestClose(App->Window());
        EXPECT_TRUE(App->WaitForExit(PatientTimeout).has_value());
        App.reset();
    }
}

// F2 deals and gives the board the focus, and every cell is named after what
// it shows; each cursor key moves the focus to the cell under the cursor,
// and a screen reader hears it at once; a removal tells the blocks left and
// the new name of the cell under the cursor. A game is then played to its
// end by keys, and its message box is read as it is.
TEST_F(Win32Accessibility, AGamePlayedByKeysIsReadAloud)
{
    App = StartProgram(TIVARO_BOXES_PROGRAM, BoxesCaption);
    Listener listener(*Prefix, Server->Folder() / "msaa-listener.log");
    ASSERT_TRUE(WaitUntil([&] { return !Only(listener.Lines(), "ready").empty(); }))
        << "the reader does not listen: " << ::testing::PrintToString(listener.Lines());

    Server->Key(App->Window(), "F2");
    std::optional<Cells> cells;
    ASSERT_TRUE(WaitUntil([&] { return (cells = ReadCells(Server->Grab(BoardRect()), 5)).has_value(); }))
        << "F2 dealt no board";
    EXPECT_TRUE(WaitUntil([&] {
        const std::vector<Fields> focus = listener.Events("focus");
        return std::find(focus.begin(), focus.end(), Fields{"event", "focus", "0", "棋盘"}) != focus.end();
    })) << "the board did not take the focus";
    CheckBoard(*cells, std::nullopt, {{1, 1}, {10, 1}, {1, 16}, {10, 16}, {4, 9}});

    // The first key shows the cursor where it is, at the bottom left; the
    // edges hold it.
    const struct {
        const char* Key;
        CellPos To;
    } moves[] = {
        {"Up", {1, 16}},   {"Up", {1, 15}},    {"Right", {2, 15}}, {"End", {10, 15}}, {"Right", {10, 15}},
        {"Prior", {10, 1}}, {"Up", {10, 1}},    {"Down", {10, 2}},  {"Home", {1, 2}},  {"Left", {1, 2}},
        {"Next", {1, 16}},  {"Down", {1, 16}},
    };
    for (const auto& move : moves)
        CursorKey(listener, move.Key, move.To, *cells);
    CellPos cursor{1, 16};
    CheckBoard(*cells, cursor, {});

    const auto goTo = [&](CellPos to) {
        for (const auto& [key, at] : Path(cursor, to))
            CursorKey(listener, key, at, *cells);
        cursor = to;
    };
    // The group whose cell the fewest keys reach.
    const auto nearestGroup = [&] {
        std::optional<CellPos> best;
        size_t fewest = SIZE_MAX;
        for (int32_t c = 1; c <= BoxesGame::Cols; ++c)
            for (int32_t r = 1; r <= BoxesGame::Rows; ++r)
                if (GroupSizeAt(*cells, {c, r}) >= 2 && Path(cursor, {c, r}).size() < fewest) {
                    best = CellPos{c, r};
                    fewest = Path(cursor, {c, r}).size();
                }
        return best;
    };
    const std::optional<CellPos> group = nearestGroup();
    ASSERT_TRUE(group);
    goTo(*group);
    cells = RemoveAt(listener, cursor, *cells);
    CheckBoard(*cells, cursor, {cursor});

    // Two colours from the start menu, opened and chosen by keys: a short game.
    for (const char* key : {"shift+F10", "Down", "Down", "Right", "Return"})
        Server->Key(App->Window(), key);
    ASSERT_TRUE(WaitUntil([&] { return (cells = ReadCells(Server->Grab(BoardRect()), 2)).has_value(); }))
        << "no board of two colours dealt";
    cursor = {1, 16};
    CheckBoard(*cells, std::nullopt, {});
    CursorKey(listener, "Home", cursor, *cells);
    while (const std::optional<CellPos> next = nearestGroup()) {
        goTo(*next);
        if (HasFatalFailure())
            return;
        cells = RemoveAt(listener, cursor, *cells);
        if (Groups(*cells).empty())
            break;
        CheckBoard(*cells, cursor, {});
    }

    std::optional<TopWindow> box;
    ASSERT_TRUE(WaitUntil([&] {
        for (const TopWindow& w : Server->VisibleTopWindows())
            if (!w.OverrideRedirect && w.Id != App->Window() && w.Name == BoxesTitle)
                box = w;
        return box.has_value();
    })) << "no message box at the end\n" << Picture(*cells);
    // Its text and its button by their names (Wine's standard proxy gives
    // every control of a dialog the client role).
    const std::string message = Cleared(*cells) ? "挑战成功，好棒！" : "挑战失败，游戏结束！";
    std::vector<std::string> names;
    for (const Fields& f : Read({"controls", BoxesTitle.toStdString()}))
        if (f.size() == 6 && !f[3].empty())
            names.push_back(f[3]);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"OK", message}));
    Server->Key(box->Id, "Return");
    ASSERT_TRUE(WaitUntil([&] { return !Server->Visible(box->Id); })) << "Return did not close the message box";

    Server->RequestClose(App->Window());
    EXPECT_TRUE(App->WaitForExit(PatientTimeout).has_value());
    EXPECT_TRUE(WaitUntil([&] { return !listener.Running().Running(); })) << "the reader did not end with the game";
}

// The board's object held by a client past the board's end, and its ids,
// navigation, hit tests and focus, checked in-process on a known board.
TEST_F(Win32Accessibility, TheBoardObjectAnswersSafelyAfterTheBoardIsGone)
{
    CommandResult run = Prefix->Wine({TIVARO_WINE_ACCESSIBLE_BOARD});
    std::erase(run.Output, '\r');
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Output, "ok\n");
}

// What a screen reader hears through MSAA as the game is played by keys: the
// window's description says how to start; at an edge the cell's name is told
// again after its focus, a removal tells the blocks left and then the cell's
// new name, a deal the board's new description and then the board's focus.
// The keypad's Enter plays, but not once a screen reader runs (the system's
// flag set, as one sets it). UI Automation's notification, which carries the
// words themselves, is not in Wine 8: only a real Windows can show it.
TEST_F(Win32Accessibility, AScreenReaderHearsEachKeyInOrder)
{
    App = StartProgram(TIVARO_BOXES_PROGRAM, BoxesCaption);
    EXPECT_EQ(Only(Read({"window", BoxesCaption.toStdString()}), "window"),
              (std::vector<Fields>{{"window", "10", BoxesCaption.toStdString(), std::string(texts::StartHint)}}));
    Listener listener(*Prefix, Server->Folder() / "msaa-listener-in-order.log");
    ASSERT_TRUE(WaitUntil([&] { return !Only(listener.Lines(), "ready").empty(); }));

    // Whether the events since `from` hold `wanted`, in this order.
    const auto heardInOrder = [&](size_t from, const std::vector<Fields>& wanted) {
        const std::vector<Fields> events = Only(listener.Lines(), "event");
        auto at = events.begin() + std::ptrdiff_t(std::min(from, events.size()));
        for (const Fields& w : wanted)
            if ((at = std::find(at, events.end(), w)) == events.end())
                return false;
        return true;
    };
    const auto key = [&](const std::string& name, const std::vector<Fields>& wanted) {
        const size_t from = Only(listener.Lines(), "event").size();
        Server->Key(App->Window(), name);
        EXPECT_TRUE(WaitUntil([&] { return heardInOrder(from, wanted); }))
            << name << ": " << ::testing::PrintToString(wanted) << " not heard in this order in\n"
            << ::testing::PrintToString(Only(listener.Lines(), "event"));
    };
    const std::vector<Fields> deal{{"event", "description", "0", "10 × 16，剩余 160 个方块"},
                                   {"event", "focus", "0", "棋盘"}};

    key("F2", deal);
    std::optional<Cells> cells;
    ASSERT_TRUE(WaitUntil([&] { return (cells = ReadCells(Server->Grab(BoardRect()), 5)).has_value(); }));
    // Dealt again until the bottom row holds a group: a deal without one is
    // rare, but it comes.
    const auto withBottomGroup = [&] {
        const auto has = [&] {
            for (int32_t c = 1; c <= BoxesGame::Cols; ++c)
                if (GroupSizeAt(*cells, {c, 16}) >= 2)
                    return true;
            return false;
        };
        for (int deals = 0; !has() && deals < 20; ++deals) {
            const Cells previous = *cells;
            Server->Key(App->Window(), "F2");
            ASSERT_TRUE(WaitUntil([&] {
                return (cells = ReadCells(Server->Grab(BoardRect()), 5)).has_value() && *cells != previous;
            }));
        }
    };
    withBottomGroup();
    CellPos cursor{1, 16};
    const std::string id = std::to_string(ChildId(cursor));
    key("Home", {{"event", "focus", id, ExpectedCellName(*cells, cursor)}});
    key("Left", {{"event", "focus", id, ExpectedCellName(*cells, cursor)}, {"event", "name", id, ExpectedCellName(*cells, cursor)}});

    // The nearest group's cell on the bottom row, reached by Right.
    const auto toGroup = [&](const Listener& heard) {
        int32_t c = cursor.Col;
        while (c < BoxesGame::Cols && GroupSizeAt(*cells, {c, 16}) < 2)
            ++c;
        ASSERT_GE(GroupSizeAt(*cells, {c, 16}), 2) << Picture(*cells);
        for (; cursor.Col < c; ++cursor.Col)
            CursorKey(heard, "Right", {cursor.Col + 1, 16}, *cells);
    };
    const auto removal = [&](const Cells& after) -> std::vector<Fields> {
        return {{"event", "description", "0", ExpectedBoardDescription(after)},
                {"event", "name", std::to_string(ChildId(cursor)), ExpectedCellName(after, cursor)}};
    };
    toGroup(listener);
    key("KP_Enter", removal(Press(*cells, cursor)));
    cells = Press(*cells, cursor);

    key("F2", deal);
    Server->RequestClose(App->Window());
    ASSERT_TRUE(App->WaitForExit(PatientTimeout).has_value());

    // Wine reads the flag once in a process; Windows' is the system's now.
    Read({"screenreader", "on"});
    App = StartProgram(TIVARO_BOXES_PROGRAM, BoxesCaption);
    Listener again(*Prefix, Server->Folder() / "msaa-listener-screen-reader.log");
    ASSERT_TRUE(WaitUntil([&] { return !Only(again.Lines(), "ready").empty(); }));
    Server->Key(App->Window(), "F2");
    ASSERT_TRUE(WaitUntil([&] { return (cells = ReadCells(Server->Grab(BoardRect()), 5)).has_value(); }));
    withBottomGroup();
    cursor = {1, 16};
    CursorKey(again, "Home", cursor, *cells);
    toGroup(again);
    Server->Key(App->Window(), "KP_Enter");
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(Difference(Server->Grab(BoardRect()), Render(*cells, cursor)), "") << "the keypad's Enter played";
    Read({"screenreader", "off"});
    Server->RequestClose(App->Window());
    EXPECT_TRUE(App->WaitForExit(PatientTimeout).has_value());
}
