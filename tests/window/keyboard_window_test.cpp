// TivaroBoxes in a real window played with the keyboard alone, as a player
// who uses no mouse would: xdotool keys only, from the start menu to the
// win and the loss messages. After every key the board must show, pixel
// for pixel, what the game model predicts, the cursor and its group's marks
// included.
#include "BoardPlay.h"
#include "FrontEnd.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>

using namespace tivaro;
using namespace tivaro::window;

namespace {

// The start menu opens below the start button: its bottom-left corner.
constexpr QPoint BelowStarSB{168, 16 + 22};
constexpr CellPos BottomLeft{1, BoxesGame::Rows};

} // namespace

class KeyboardWindow : public FrontEndSuite {
protected:
    void SetUp() override
    {
        FrontEndSuite::SetUp();
        if (HasFatalFailure())
            return;
        App = StartProgram(TIVARO_BOXES_PROGRAM, BoxesCaption);
    }

    // A key to the game's window, as a player types it there.
    void Key(const std::string& key) { Server->Key(App->Window(), key); }
    // A key to whatever has the keyboard now: an open menu, a message box.
    void KeyToFocus(const std::string& key) { ASSERT_EQ(Server->Xdotool({"key", key}).ExitCode, 0) << key; }

    std::optional<TopWindow> MessageBox() const { return MessageBoxTitled(BoxesTitle); }

    ::testing::AssertionResult Shows(const QImage& picture, const std::string& what)
    {
        QImage shown;
        if (WaitUntil([&] { return Difference(shown = BoardShown(), picture).empty(); }))
            return ::testing::AssertionSuccess();
        const std::string path = (std::filesystem::current_path() /
                                  ("keyboard_window_test-" + std::string(Name) + ".png")).string();
        shown.save(QString::fromStdString(path));
        return ::testing::AssertionFailure() << what << ": " << Difference(shown, picture) << " (saved " << path << ")";
    }
    ::testing::AssertionResult ShowsBoard(const std::string& what)
    {
        return Shows(CursorShown ? Render(Board, Cursor) : Render(Board), what);
    }

    // The menu key (or Shift+F10) opens the start menu below the start
    // button; the keys of any menu choose the colour count.
    void ChooseColours(int32_t colours, const std::string& menuKey)
    {
        Key(menuKey);
        std::vector<TopWindow> menus;
        ASSERT_TRUE(WaitUntil([&] { return !(menus = Server->Popups()).empty(); })) << menuKey << " opened no menu";
        EXPECT_EQ(menus.front().Rect.topLeft(), App->ToScreen(BelowStarSB)) << "the menu opens at the button";
        // 开始游戏, then 设定颜色数; Right opens its submenu on "2".
        for (const char* key : {"Down", "Down", "Right"})
            KeyToFocus(key);
        ASSERT_TRUE(WaitUntil([&] { return Server->Popups().size() == 2; })) << "no submenu";
        for (int32_t count = 2; count < colours; ++count)
            KeyToFocus("Down");
        KeyToFocus("Return");
        ASSERT_TRUE(WaitUntil([&] { return Server->Popups().empty(); })) << "the menu stayed open";
        WaitForDeal(colours);
    }

    // F2: a new deal with the count chosen last.
    void NewGame(int32_t colours)
    {
        Key("F2");
        WaitForDeal(colours);
    }

    void WaitForDeal(int32_t colours)
    {
        std::optional<Cells> cells;
        QImage shown;
        const std::optional<Cells> previous = Dealt ? std::optional<Cells>(Board) : std::nullopt;
        ASSERT_TRUE(WaitUntil([&] {
            shown = BoardShown();
            cells = CellsDrawnExactly(shown, colours);
            return cells && (!previous || *cells != *previous);
        })) << "no new board in " << colours << " colours";
        Board = *cells;
        Dealt = true;
        // Hidden after a deal, on the bottom-left cell.
        Cursor = BottomLeft;
        CursorShown = false;
    }

    // One key of the cursor's, and what it must show.
    void CursorKey(const std::string& key, CellPos then)
    {
        Key(key);
        if (CursorShown)
            Cursor = then;
        CursorShown = true; // the first key only shows it where it is
        ASSERT_TRUE(ShowsBoard("after " + key + " to (" + std::to_string(Cursor.Col) + ", " +
                               std::to_string(Cursor.Row) + ")"));
    }

    // The fewest keys to the cell: arrows, or a jump to an edge first.
    void MoveCursorTo(CellPos target)
    {
        if (!CursorShown) {
            ASSERT_NO_FATAL_FAILURE(CursorKey("Down", Cursor));
        }
        const int32_t cols = BoxesGame::Cols, rows = BoxesGame::Rows;
        auto along = [&](int32_t from, int32_t to, int32_t last, const char* less, const char* more, const char* first,
                         const char* lastKey, auto moved) {
            const int32_t direct = std::abs(to - from), viaFirst = 1 + (to - 1), viaLast = 1 + (last - to);
            if (viaFirst < direct && viaFirst <= viaLast) {
                CursorKey(first, moved(1));
                from = 1;
            } else if (viaLast < direct) {
                CursorKey(lastKey, moved(last));
                from = last;
            }
            while (from != to && !HasFatalFailure()) {
                const bool up = to > from;
                from += up ? 1 : -1;
                CursorKey(up ? more : less, moved(from));
            }
        };
        along(Cursor.Col, target.Col, cols, "Left", "Right", "Home", "End",
              [&](int32_t col) { return CellPos{col, Cursor.Row}; });
        if (HasFatalFailure())
            return;
        along(Cursor.Row, target.Row, rows, "Up", "Down", "Prior", "Next",
              [&](int32_t row) { return CellPos{Cursor.Col, row}; });
    }

    // Removes the group at cell with Space or Return; at the end the
    // message box must show and Return closes it.
    void Remove(CellPos cell, const std::string& key)
    {
        ASSERT_GE(GroupSizeAt(Board, cell), 2);
        ASSERT_NO_FATAL_FAILURE(MoveCursorTo(cell));
        ASSERT_EQ(Cursor, cell);
        Board = Press(Board, cell);
        Key(key);
        if (Groups(Board).empty()) {
            std::optional<TopWindow> box;
            ASSERT_TRUE(WaitUntil([&] { return (box = MessageBox()).has_value(); })) << "no message at the end";
            const std::string message = Cleared(Board) ? "挑战成功，好棒！" : "挑战失败，游戏结束！";
            if (Win32) {
                EXPECT_EQ(ControlTexts(BoxesTitle), (std::vector<std::string>{"OK", message}));
            }
            Server->Key(box->Id, "Return");
            ASSERT_TRUE(WaitUntil([&] { return !Server->Visible(box->Id); })) << "Return did not close the box";
        }
        ASSERT_TRUE(ShowsBoard("after " + key + " at (" + std::to_string(cell.Col) + ", " + std::to_string(cell.Row) +
                               ")"));
        EXPECT_FALSE(MessageBox());
    }

    // After the end the keys change nothing.
    void ExpectKeysDoNothing()
    {
        for (const char* key : {"Left", "Up", "space", "Return", "End", "Prior"})
            Key(key);
        // The menu's open-and-close shows every key before it was handled.
        Key("Menu");
        ASSERT_TRUE(WaitUntil([&] { return !Server->Popups().empty(); }));
        KeyToFocus("Escape");
        ASSERT_TRUE(WaitUntil([&] { return Server->Popups().empty(); }));
        EXPECT_FALSE(MessageBox());
        EXPECT_TRUE(ShowsBoard("keys after the end"));
    }

    Cells Board{};
    bool Dealt = false;
    CellPos Cursor = BottomLeft;
    bool CursorShown = false;
};

TEST_F(KeyboardWindow, TwoColoursAreWonByKeysAlone)
{
    ASSERT_NO_FATAL_FAILURE(ChooseColours(2, "Menu"));
    const std::optional<std::vector<CellPos>> win = WinnableDeal(Board, [&](Cells&) {
        NewGame(2); // into Board
        return !HasFatalFailure();
    });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(win) << "no winnable deal found";
    int presses = 0;
    for (const CellPos cell : *win)
        ASSERT_NO_FATAL_FAILURE(Remove(cell, ++presses % 2 ? "space" : "Return"));
    ASSERT_TRUE(Cleared(Board));
    ExpectKeysDoNothing();
}

TEST_F(KeyboardWindow, FiveColoursAreLostByKeysAloneThenCtrlNDealsAgain)
{
    ASSERT_NO_FATAL_FAILURE(ChooseColours(5, "shift+F10"));
    std::mt19937 choose(20261215);
    for (int deal = 0; deal < 5; ++deal) {
        for (std::vector<Group> groups = Groups(Board); !groups.empty(); groups = Groups(Board)) {
            const Group& group = groups[std::uniform_int_distribution<size_t>(0, groups.size() - 1)(choose)];
            ASSERT_NO_FATAL_FAILURE(Remove(group.Cell, "space"));
        }
        if (!Cleared(Board))
            break;
        ASSERT_NO_FATAL_FAILURE(NewGame(5)); // a rare win: deal again for a loss
    }
    ASSERT_FALSE(Cleared(Board)) << "five deals were all won";
    ExpectKeysDoNothing();
    // Ctrl+N: a new game with the count chosen last, its cursor hidden.
    Key("ctrl+n");
    WaitForDeal(5);
    ASSERT_NO_FATAL_FAILURE(CursorKey("Right", BottomLeft));
    ASSERT_NO_FATAL_FAILURE(CursorKey("Right", {2, BoxesGame::Rows}));
}

// The hint alone wins: H, then Space where it put the cursor, until the
// board is clear. Before each H the cursor is hidden or stands where no
// group is, so that the picture shows when H has moved it (a hidden cursor
// may well be shown where it stood).
TEST_F(KeyboardWindow, TwoColoursAreWonByFollowingTheHint)
{
    ASSERT_NO_FATAL_FAILURE(ChooseColours(2, "Menu"));
    for (int presses = 0; !Groups(Board).empty(); ++presses) {
        ASSERT_LT(presses, 80) << Picture(Board);
        if (CursorShown && GroupSizeAt(Board, Cursor) >= 2) {
            CellPos away{Cursor.Col, 1};
            for (int32_t c = 1; c <= BoxesGame::Cols && GroupSizeAt(Board, away) >= 2; ++c)
                for (int32_t r = 1; r <= BoxesGame::Rows && GroupSizeAt(Board, away) >= 2; ++r)
                    away = {c, r};
            ASSERT_NO_FATAL_FAILURE(MoveCursorTo(away));
        }
        std::optional<CellPos> hinted;
        Key("h");
        ASSERT_TRUE(WaitUntil([&] {
            if (const std::optional<TopWindow> box = MessageBox()) {
                // The search goes on: the box says so; ask again.
                Server->Key(box->Id, "Return");
                WaitUntil([&] { return !Server->Visible(box->Id); });
                Key("h");
                return false;
            }
            const QImage shown = BoardShown();
            for (const Group& group : Groups(Board))
                for (const CellPos cell : GroupAt(Board, group.Cell))
                    if (Difference(shown, Render(Board, cell)).empty()) {
                        hinted = cell;
                        return true;
                    }
            return false;
        })) << "H showed no group of the board\n" << Picture(Board);
        Cursor = *hinted;
        CursorShown = true;
        ASSERT_NO_FATAL_FAILURE(Remove(*hinted, "space"));
    }
    ASSERT_TRUE(Cleared(Board)) << "the hint led to a loss\n" << Picture(Board);
}

// Ctrl+Z back to the deal and Ctrl+Y (or Ctrl+Shift+Z) forward show each
// board as it was, the cursor on the group taken back; after a loss,
// Ctrl+Z takes back the losing move and play goes on.
TEST_F(KeyboardWindow, CtrlZAndCtrlYShowEachBoardAgainAndCtrlZAfterALossPlaysOn)
{
    ASSERT_NO_FATAL_FAILURE(ChooseColours(5, "Menu"));
    std::mt19937 choose(20261219);
    std::vector<Cells> boards{Board};
    std::vector<CellPos> pressed;
    for (std::vector<Group> groups = Groups(Board); !groups.empty(); groups = Groups(Board)) {
        const Group& group = groups[std::uniform_int_distribution<size_t>(0, groups.size() - 1)(choose)];
        ASSERT_NO_FATAL_FAILURE(Remove(group.Cell, "space"));
        boards.push_back(Board);
        pressed.push_back(group.Cell);
    }
    if (Cleared(Board))
        GTEST_SKIP() << "this deal was won";
    ASSERT_GE(pressed.size(), 3u);
    size_t at = pressed.size();
    const auto step = [&](const std::string& key, bool back) {
        const CellPos cell = pressed[back ? at - 1 : at];
        at = back ? at - 1 : at + 1;
        Board = boards[at];
        Cursor = cell;
        Key(key);
        ASSERT_TRUE(ShowsBoard(key + " to position " + std::to_string(at)));
        EXPECT_FALSE(MessageBox());
    };
    ASSERT_NO_FATAL_FAILURE(step("ctrl+z", true)); // the losing move
    ASSERT_NO_FATAL_FAILURE(step("ctrl+z", true));
    ASSERT_NO_FATAL_FAILURE(step("ctrl+z", true));
    ASSERT_NO_FATAL_FAILURE(step("ctrl+y", false));
    ASSERT_NO_FATAL_FAILURE(step("ctrl+shift+z", false));
    // Play goes on from here: the cursor keys and a removal.
    const CellPos next = Groups(Board).front().Cell;
    ASSERT_NO_FATAL_FAILURE(Remove(next, "Return"));
    boards.resize(at + 1);
    boards.push_back(Board);
    pressed.resize(at);
    pressed.push_back(next);
    ++at;
    Key("ctrl+y"); // nothing to redo after a new removal
    ASSERT_NO_FATAL_FAILURE(step("ctrl+z", true));
}

// N walks every group of the board, each at its first cell going column by
// column from the left and each column from the bottom up; at the last
// group it stays.
TEST_F(KeyboardWindow, NWalksEveryGroupOfTheBoard)
{
    ASSERT_NO_FATAL_FAILURE(ChooseColours(5, "Menu"));
    std::vector<CellPos> firsts;
    std::vector<std::vector<bool>> seen(BoxesGame::Cols + 1, std::vector<bool>(BoxesGame::Rows + 1));
    for (int32_t c = 1; c <= BoxesGame::Cols; ++c)
        for (int32_t r = BoxesGame::Rows; r >= 1; --r)
            if (!seen[size_t(c)][size_t(r)] && GroupSizeAt(Board, {c, r}) >= 2) {
                firsts.push_back({c, r});
                for (const CellPos cell : GroupAt(Board, {c, r}))
                    seen[size_t(cell.Col)][size_t(cell.Row)] = true;
            }
    ASSERT_GE(firsts.size(), 5u);
    ASSERT_NO_FATAL_FAILURE(CursorKey("Down", BottomLeft));
    const bool onFirst = seen[1][BoxesGame::Rows];
    for (size_t i = onFirst ? 1 : 0; i < firsts.size(); ++i) {
        Key("n");
        Cursor = firsts[i];
        ASSERT_TRUE(ShowsBoard("N to group " + std::to_string(i + 1) + " of " + std::to_string(firsts.size())));
    }
    Key("n");
    Key("shift+n");
    Cursor = firsts[firsts.size() - 2];
    ASSERT_TRUE(ShowsBoard("Shift+N back from the last group"));
}
