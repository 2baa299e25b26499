// TivaroBoxes played with the keys, without any toolkit: the cursor, the
// keys' steps against the mouse's, and the cursor's and group's marks.
#include "BoxesAtPlay.h"
#include "boxes/BoxesPlay.h"
#include "shell/Texts.h"
#include "snake/SnakePlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

using namespace tivaro;
using namespace tivaro::testing;
using Calls = std::vector<std::string>;

namespace {

// A board window driven through the real key handler, so each test takes the path a player's keys
// take. The helpers put the cursor on a known cell and read the pixels shown.
struct Boxes : BoxesAtPlay {
    using BoxesAtPlay::BoxesAtPlay;
    // The cursor shown and moved to cell from the bottom-left.
    void CursorTo(CellPos cell)
    {
        // A key pressed while the cursor is hidden only shows it, while one pressed on a visible
        // cursor moves it. This press may do either, and Home and PageDown then reach (1,16) from
        // any column and row. So the helper works in both states, but it needs a running game,
        // because otherwise the keys are refused.
        Press(vk::Down);
        Press(vk::Home);
        Press(vk::PageDown);
        // Counting starts at column 1, so column 4 takes three Rights. The rows are counted up
        // from the bottom, so row 14 of 16 takes two Ups.
        for (int32_t c = 1; c < cell.Col; ++c)
            Press(vk::Right);
        for (int32_t r = BoxesGame::Rows; r > cell.Row; --r)
            Press(vk::Up);
        // A fatal assertion in a helper returns from the helper only. The calling test runs on,
        // with the calls of the moves still recorded.
        ASSERT_EQ(Play.KeyCursor(), cell);
        // The moves record calls, focus reports and speech of their own. Dropping them lets a test
        // compare just what its next key or press does.
        Forget();
    }
    // Returns a copy, so a picture kept before a key press isn't changed by later drawing.
    std::vector<uint32_t> Drawn() { return View.Pixels; }
};

} // namespace

TEST(KeyboardPlay, TheCursorAppearsBottomLeftThenMovesAndStopsAtTheEdges)
{
    Boxes boxes;
    boxes.Show(Rich);
    EXPECT_EQ(boxes.Play.KeyCursor(), std::nullopt) << "hidden after a deal";
    struct Step {
        uint32_t Key;
        CellPos Then;
    };
    // One walk, where each step starts from the cell the last one reached. A key that would leave
    // the board keeps the cursor in place, as the second Left does at (1,16), yet it still counts
    // as used.
    const Step steps[] = {
        {vk::Right, {1, 16}}, // the first key only shows it
        {vk::Left, {1, 16}},  {vk::Down, {1, 16}}, {vk::Up, {1, 15}},   {vk::Right, {2, 15}},
        {vk::End, {10, 15}},  {vk::Right, {10, 15}}, {vk::PageUp, {10, 1}}, {vk::Up, {10, 1}},
        {vk::Home, {1, 1}},   {vk::PageDown, {1, 16}},
    };
    for (const Step& step : steps) {
        EXPECT_TRUE(boxes.Press(step.Key));
        EXPECT_EQ(boxes.Play.KeyCursor(), step.Then) << step.Key;
        // Calling back() on an empty vector is undefined, so the test must stop here if nothing
        // was reported.
        ASSERT_FALSE(boxes.View.FocusedCells.empty());
        EXPECT_EQ(boxes.View.FocusedCells.back(), step.Then) << "the screen reader follows";
        EXPECT_EQ(boxes.Drawn(), boxes.Expected()) << step.Key;
    }
    // With a modifier, or not a key of the board: on to the focused control.
    boxes.Forget();
    // The flags after the key are positional and the second of them is Ctrl, as in Ctrl+N below.
    // An arrow with a modifier must be reported as unused, and so must a plain letter such as
    // 0x41, the A key.
    EXPECT_FALSE(boxes.Play.KeyDown({vk::Left, false, true}));
    EXPECT_FALSE(boxes.Play.KeyDown({vk::Left, false, false, true}));
    EXPECT_FALSE(boxes.Press(0x41));
    EXPECT_TRUE(boxes.View.Calls.empty());
}

TEST(KeyboardPlay, AKeyAtACellMakesTheSameCallsAsAPressThere)
{
    struct Case {
        std::vector<std::string> Board;
        CellPos At;
    };
    // The boards cover each outcome of a press. Clearing {"11"} wins. Taking the ones from {"3",
    // "11", "23"} leaves 3 over 2 beside a 3, with no pair, and so loses. On the last board two
    // presses remove a pair and the game goes on, while the one at (7,10) hits an empty cell.
    for (const Case& c : {Case{{"11"}, {2, 16}}, Case{{"3", "11", "23"}, {1, 15}}, Case{{"112", "332"}, {1, 16}},
                          Case{{"112", "332"}, {3, 15}}, Case{{"112", "332"}, {7, 10}}}) {
        for (const uint32_t key : {vk::Space, vk::Return}) {
            // Two separate windows are needed, because a press changes its board and the other
            // input must start from the same one.
            Boxes byMouse, byKey;
            byMouse.Show(c.Board);
            // Cells are 21 pixels wide and high here, and adding 10 gives the centre. Cell (2,16)
            // is pressed at x = 31, y = 325.
            byMouse.Play.MainImageMouseDown(MouseButton::Left, (c.At.Col - 1) * 21 + 10, (c.At.Row - 1) * 21 + 10);
            byKey.Show(c.Board);
            byKey.CursorTo(c.At);
            EXPECT_TRUE(byKey.Press(key));
            const std::string where = c.Board.back() + " at " + std::to_string(c.At.Col) + "," + std::to_string(c.At.Row);
            // CursorTo ended by forgetting its own moves, so the key's calls stand alone against
            // the mouse's, in the same order.
            EXPECT_EQ(byKey.View.Calls, byMouse.View.Calls) << where;
            EXPECT_EQ(byKey.View.Messages, byMouse.View.Messages) << where;
            EXPECT_EQ(Picture(byKey.Play.Game), Picture(byMouse.Play.Game)) << where;
            EXPECT_EQ(byKey.Play.KeyCursor(), c.At) << "the cursor stays on its cell";
            EXPECT_EQ(byKey.Drawn(), byKey.Expected()) << where;
        }
    }
}

TEST(KeyboardPlay, AMousePressHidesTheCursorUntilTheNextCursorKey)
{
    Boxes boxes;
    boxes.Show(Rich);
    boxes.CursorTo({4, 14});
    // At 21 pixels a cell, x = 5 falls in column 1 and y = 330 in row 16.
    boxes.Play.MainImageMouseDown(MouseButton::Left, 5, 330); // the bottom-left pair of ones
    EXPECT_EQ(boxes.Play.KeyCursor(), std::nullopt);
    // Hiding the cursor is reported once, as focus on no cell, so a screen reader doesn't stay on
    // a cell that is no longer marked.
    EXPECT_EQ(boxes.View.FocusedCells, (std::vector<std::optional<CellPos>>{std::nullopt}));
    EXPECT_EQ(boxes.Drawn(), boxes.Expected());
    boxes.Press(vk::Up);
    // The hidden cursor keeps its position. A key that shows it again must not move it as well, or
    // this Up would give (4,13).
    EXPECT_EQ(boxes.Play.KeyCursor(), (CellPos{4, 14})) << "back where it was, not moved";
    EXPECT_EQ(boxes.Drawn(), boxes.Expected());
    // A key on a lone block: the board stays as it is.
    const auto before = Picture(boxes.Play.Game);
    // The picture was taken before these moves, so the comparison below covers both the cursor's
    // walk and the press on the lone block.
    boxes.CursorTo({10, 14});
    boxes.Press(vk::Space);
    EXPECT_EQ(Picture(boxes.Play.Game), before);
    EXPECT_TRUE(boxes.View.Messages.empty());
}

TEST(KeyboardPlay, KeysDoNothingBeforeTheFirstDealAndAfterTheEnd)
{
    Boxes boxes;
    // Returning false leaves the key to whatever control has the focus, so the panel can still be
    // worked from the keyboard before a game exists.
    for (const uint32_t key : {vk::Left, vk::Space, vk::Return, vk::Home, vk::PageUp})
        EXPECT_FALSE(boxes.Press(key)) << "before a deal the panel keeps its keys";
    EXPECT_TRUE(boxes.View.Calls.empty());

    boxes.Show({"3", "11", "23"});
    // The ones at (1,15) and (2,15) are the only pair. Once they go, the 3 drops to (1,15) above
    // the 2, and the other 3 lies diagonally from it at (2,16), so no group is left and the game
    // is lost.
    boxes.CursorTo({1, 15});
    boxes.Press(vk::Space);
    ASSERT_EQ(boxes.View.Messages, Calls{std::string(texts::Lost)});
    // Taken after the losing press, so it holds the final board. The keys below may not change a
    // pixel of it.
    const auto shown = boxes.Drawn();
    boxes.Forget();
    for (const uint32_t key : {vk::Right, vk::Up, vk::Space, vk::Return, vk::End, vk::PageDown})
        EXPECT_FALSE(boxes.Press(key));
    EXPECT_TRUE(boxes.View.Calls.empty());
    EXPECT_TRUE(boxes.View.FocusedCells.empty());
    EXPECT_EQ(boxes.Drawn(), shown);
}

TEST(KeyboardPlay, F2AndCtrlNStartAGameInBothGamesAndTheMenuKeysOpenTheMenuInBoxes)
{
    Boxes boxes;
    const KeyPress newGame[] = {{vk::F2}, {vk::N, false, true}};
    for (const KeyPress& key : newGame) {
        boxes.Forget();
        EXPECT_TRUE(boxes.Play.KeyDown(key));
        EXPECT_EQ(boxes.View.Calls, (Calls{"hide memo", "present", "describe"}));
        // The repeat of a held key must be reported as used without dealing again. The list
        // therefore still has the three calls of the first press.
        KeyPress held = key;
        held.Repeat = true;
        EXPECT_TRUE(boxes.Play.KeyDown(held));
        EXPECT_EQ(boxes.View.Calls.size(), 3u) << "a held key deals once";
    }
    // Two deals give two focus moves, and the held repeats add none.
    EXPECT_EQ(boxes.View.BoardFocused, 2) << "the board takes the keyboard at each deal";
    EXPECT_FALSE(boxes.Play.KeyDown({vk::N})) << "N alone";
    // F2 with the first modifier flag set is not the plain F2 and is left unused.
    EXPECT_FALSE(boxes.Play.KeyDown({vk::F2, true}));

    const KeyPress menu[] = {{vk::Apps}, {vk::F10, true}};
    for (const KeyPress& key : menu)
        EXPECT_TRUE(boxes.Play.KeyDown(key));
    EXPECT_EQ(boxes.View.MenusAtStartButton, 2);
    EXPECT_FALSE(boxes.Play.KeyDown({vk::F10})) << "F10 alone";

    // The snake window is built by hand because the fixture above plays only the boxes game. Its
    // board is 336 by 336, and the last argument answers that no companion is present.
    RecordingView view({336, 336});
    SnakePlay snake(view, SnakeWindow(), std::make_unique<ScriptedRandom>(), [] { return false; });
    snake.FormCreate();
    // Creating the form records calls of its own, which would otherwise stand before those of F2.
    view.Calls.clear();
    EXPECT_TRUE(snake.KeyDown({vk::F2}));
    EXPECT_EQ(view.Calls, (Calls{"hide memo", "present", "describe", "timer on"}));
    for (const KeyPress& key : menu)
        EXPECT_FALSE(snake.KeyDown(key)) << "the snake's start menu is never shown";
    EXPECT_FALSE(snake.KeyDown({vk::Up})) << "its arrows stay with its message hook";
    EXPECT_EQ(view.MenusAtStartButton, 0);
}

TEST(KeyboardPlay, ACursorMovePaintsAndShowsOnlyTheCellsWhoseLookChanged)
{
    Boxes boxes;
    boxes.Show(Rich);
    boxes.CursorTo({2, 14}); // in a group of four twos
    boxes.Press(vk::Down);    // into a pair of sixes
    std::vector<PixelRect> expected;
    // A cursor move doesn't change the blocks, so the marks before and after can both be worked
    // out from the present board with the two cursor cells.
    const BoardMarks was = MarksFor(boxes.Play.Game, CellPos{2, 14});
    const BoardMarks now = MarksFor(boxes.Play.Game, CellPos{2, 15});
    // The rectangles are compared in order, so this loop must go column by column and downwards
    // within each, as the play layer does. The marks are indexed from 1.
    for (int32_t c = 1; c <= BoxesGame::Cols; ++c)
        for (int32_t r = 1; r <= BoxesGame::Rows; ++r)
            if (was[c][r] != now[c][r])
                expected.push_back(CellRect(boxes.Play.Game.BoardSize, {c, r}, 210, 336));
    EXPECT_EQ(boxes.View.Calls, Calls{"present cells"});
    EXPECT_EQ(boxes.View.LastPresented, expected);
    // The four twos lose their marks and the two sixes gain theirs, which makes six cells. The
    // other 154 must not be repainted.
    EXPECT_EQ(expected.size(), 6u);
    EXPECT_EQ(boxes.Drawn(), boxes.Expected());
}

TEST(KeyboardPlay, TheMarksShowOnEveryColourAndKeepItRecognisable)
{
    // At 96 and at 192 dots per inch.
    for (const PixelSize size : {PixelSize{210, 336}, PixelSize{420, 672}}) {
        // Colour 0 stands for empty cells, which are drawn white.
        for (int32_t colour = 0; colour <= MaxColours; ++colour) {
            // A new window for each colour and size, so no marks or pixels carry over from the
            // round before.
            Boxes boxes(size);
            // Deals first so that a game is running. The dealt blocks are then overwritten, and
            // CursorTo would fail without a running game.
            boxes.Play.EasyItemClick();
            FillBoard(boxes.Play.Game, colour);
            // A group is left elsewhere: the game goes on.
            boxes.Play.Game.BlockBoard[10][1] = boxes.Play.Game.BlockBoard[10][2] = colour == 1 ? 2 : 1;
            boxes.Play.DrawBlockBoard();
            boxes.CursorTo({5, 8});
            const PixelRect cell = CellRect(boxes.Play.Game.BoardSize, {5, 8}, size.Width, size.Height);
            // The cell just below the cursor has the same colour and so belongs to its group, but
            // it doesn't carry the cursor itself. It shows the group's mark alone.
            const PixelRect neighbour = CellRect(boxes.Play.Game.BoardSize, {5, 9}, size.Width, size.Height);
            const uint32_t fill = Canvas::Pack(colour ? BlockColours[colour] : White);
            // Pixels are counted by packed colour. Looking up a colour that never occurs inserts a
            // zero, so the checks below can ask for any colour.
            std::map<uint32_t, int> cursorCell, groupCell;
            for (int32_t y = cell.Top; y < cell.Bottom; ++y)
                for (int32_t x = cell.Left; x < cell.Right; ++x)
                    ++cursorCell[boxes.View.Pixels[size_t(y) * size_t(size.Width) + size_t(x)]];
            for (int32_t y = neighbour.Top; y < neighbour.Bottom; ++y)
                for (int32_t x = neighbour.Left; x < neighbour.Right; ++x)
                    ++groupCell[boxes.View.Pixels[size_t(y) * size_t(size.Width) + size_t(x)]];
            const int area = (cell.Right - cell.Left) * (cell.Bottom - cell.Top);
            SCOPED_TRACE("colour " + std::to_string(colour) + " at " + std::to_string(size.Width));
            // The cursor: black and white, both seen (one of them unlike the fill).
            EXPECT_GT(cursorCell[Canvas::Pack(Black)], 0);
            // Empty cells are white already, so finding white there would say nothing about the
            // cursor.
            if (colour != 0) {
                EXPECT_GT(cursorCell[Canvas::Pack(White)], 0);
            }
            // Written as a product to avoid integer division. A cell of 21 by 21 has 441 pixels,
            // so at least 221 must keep the fill.
            EXPECT_GE(cursorCell[fill] * 2, area) << "half the cell still shows its colour";
            // Empty cells form no group, so there is no group mark to look for on colour 0.
            if (colour != 0) {
                EXPECT_GT(groupCell[Canvas::Pack(Black)], 0) << "the group's mark";
                // Of 441 pixels at least 353 must keep the fill, since 352 * 10 falls short of 441
                // * 8 = 3528.
                EXPECT_GE(groupCell[fill] * 10, area * 8) << "most of a group cell shows its colour";
            }
            EXPECT_EQ(boxes.Drawn(), boxes.Expected(size));
        }
    }
}

TEST(KeyboardPlay, EachCellIsNamedByItsColourPlaceAndGroup)
{
    Boxes boxes;
    boxes.Show({"2", "21", "13"});
    struct Case {
        CellPos Cell;
        const char* Name;
    };
    // The red blocks at (1,14) and (1,15) touch, so the name ends with a count of 2. The yellow at
    // (2,15) meets the other yellow only at a corner, which doesn't connect them, and a lone block
    // or an empty cell gets no count.
    for (const Case& c : {Case{{1, 14}, "红色，第 1 列，第 14 行，2 个相连"}, Case{{2, 15}, "黄色，第 2 列，第 15 行"},
                          Case{{2, 16}, "蓝色，第 2 列，第 16 行"}, Case{{5, 3}, "空，第 5 列，第 3 行"}})
        EXPECT_EQ(boxes.Play.CellName(c.Cell), c.Name);
    EXPECT_EQ(boxes.Play.AccessibleCells(), (BoardSize{10, 16}));
    // The board has 10 columns, so column 11 is outside it and gets an empty name.
    EXPECT_EQ(boxes.Play.CellName({11, 1}), "");
    // Naming reads the board only: the last search is left as it was.
    boxes.Play.Game.FindGroup({2, 16});
    // This cell is in a group of two. Had naming it used the game's own search, GroupSize would
    // now be 2 instead of the 1 left by the lone block at (2,16).
    boxes.Play.CellName({1, 14});
    EXPECT_EQ(boxes.Play.Game.GroupSize, 1);
    EXPECT_EQ(boxes.Play.Game.GroupCells[1], (CellPos{2, 16}));
}

TEST(KeyboardPlay, EachKeyTellsAScreenReaderWhatItDid)
{
    Boxes boxes;
    EXPECT_EQ(boxes.View.StartHint, texts::StartHint);
    // Yellow (1), red (2) and blue (3): pairs of blue, yellow and red, and a
    // lone blue block on top.
    boxes.Show({"3", "112", "332"});
    // The fourth flag marks a repeat and the fifth the keypad, which is how this Enter differs
    // from the main one.
    const KeyPress keypadEnter{vk::Return, false, false, false, false, true};
    struct Step {
        KeyPress Key;
        bool Listening;
        bool Used;
        Calls Heard;
    };
    // The steps form one game, so their order matters. Space at (1,16) takes the blue pair and
    // leaves 5 of the 7 blocks. The yellow pair falls into its place, so the same message goes on
    // to read the cell's new content. A key stopped at an edge repeats the focus and then names
    // the edge.
    const Step steps[] = {
        {{vk::Left}, false, true, {"focus 1,16"}}, // the first key shows the cursor: its cell is read
        {{vk::Left}, false, true, {"focus 1,16", "say 已到最左列"}},
        {{vk::Down}, false, true, {"focus 1,16", "say 已到最下行"}},
        {{vk::Home}, false, true, {"focus 1,16", "say 已到最左列"}},
        {{vk::Space}, false, true, {"say 消除 2 个，剩余 5 个方块，黄色，第 1 列，第 16 行，2 个相连"}},
        {{vk::Up}, false, true, {"focus 1,15"}},
        {{vk::Return}, false, true, {"say 不能消除"}},
        {{vk::PageUp}, false, true, {"focus 1,1"}},
        {{vk::Up}, false, true, {"focus 1,1", "say 已到最上行"}},
        {{vk::End}, false, true, {"focus 10,1"}},
        {{vk::Right}, false, true, {"focus 10,1", "say 已到最右列"}},
        {{vk::PageDown}, false, true, {"focus 10,16"}},
        {{vk::PageDown}, false, true, {"focus 10,16", "say 已到最下行"}},
        {{vk::Home}, false, true, {"focus 1,16"}},
        // The keypad's Enter is the screen reader's while one listens.
        {keypadEnter, true, false, {}},
        {{vk::Return}, true, true, {"say 消除 2 个，剩余 3 个方块，蓝色，第 1 列，第 16 行"}},
        {keypadEnter, false, true, {"say 不能消除"}},
        {{vk::Space, false, false, false, true}, false, true, {}}, // a held key presses once
    };
    for (const Step& step : steps) {
        // Each step is compared with its own speech alone, while the board and cursor carry on
        // from step to step.
        boxes.Forget();
        boxes.View.Listening = step.Listening;
        EXPECT_EQ(boxes.Play.KeyDown(step.Key), step.Used) << step.Key.VirtualKey;
        EXPECT_EQ(boxes.View.Heard, step.Heard) << step.Key.VirtualKey;
    }
    // Once the yellow pair is gone too, column 2 is empty and the red column closes up beside the
    // lone blue block.
    EXPECT_EQ(Picture(boxes.Play.Game, 2), (Calls{".2........", "32........"}));

    // A mouse press says what it removed; the cursor it hides names no cell.
    boxes.Show({"3", "112", "332"});
    boxes.CursorTo({5, 10});
    // Removes the blue pair at the bottom left. The cursor was shown at (5,10), so hiding it is
    // reported before the removal is spoken.
    boxes.Play.MainImageMouseDown(MouseButton::Left, 5, 330);
    EXPECT_EQ(boxes.View.Heard, (Calls{"focus none", "say 消除 2 个，剩余 5 个方块"}));
}

TEST(KeyboardPlay, ADealTellsItsColoursAndBlocksAndAfterTheEndAKeyTellsHowToStartAgain)
{
    Boxes boxes;
    for (const uint32_t key : {vk::Left, vk::Space})
        EXPECT_FALSE(boxes.Press(key));
    EXPECT_TRUE(boxes.View.Heard.empty()) << "before the first deal the panel keeps its keys, silently";

    EXPECT_TRUE(boxes.Press(vk::F2));
    // The full board is 10 by 16, hence 160 blocks. The keyboard moves to the board and the old
    // cursor is dropped before the deal is announced, so the announcement is heard last.
    EXPECT_EQ(boxes.View.Heard, (Calls{"focus board", "focus none", "say 新游戏，5 种颜色，剩余 160 个方块"}));
    boxes.Forget();
    boxes.Play.X3Click(3);
    EXPECT_EQ(boxes.View.Heard.back(), "say 新游戏，3 种颜色，剩余 160 个方块");

    boxes.Show({"11"});
    boxes.CursorTo({1, 16});
    boxes.Press(vk::Space);
    // No cell is read after the count, unlike a removal in a game that goes on.
    EXPECT_EQ(boxes.View.Heard, Calls{"say 消除 2 个，剩余 0 个方块"}) << "the message box says the rest";
    EXPECT_EQ(boxes.View.Messages, Calls{std::string(texts::Won)});
    for (const uint32_t key : {vk::Right, vk::Space, vk::PageUp}) {
        boxes.Forget();
        // The key is reported as unused although it is answered with speech, and the window gets
        // no call to draw.
        EXPECT_FALSE(boxes.Press(key));
        EXPECT_EQ(boxes.View.Heard, Calls{"say 游戏已结束，按 F2 开始新游戏"});
        EXPECT_TRUE(boxes.View.Calls.empty());
    }
}

TEST(KeyboardPlay, HShowsWhereAClearingSequenceStartsAndFollowingItWins)
{
    Boxes boxes;
    EXPECT_FALSE(boxes.Press(vk::H)) << "before a deal the panel keeps its keys";
    // Pressing the 1s first loses; the 2s first, then the 1s that meet, wins.
    boxes.Show({"12211"});
    const Calls heard = boxes.AskForHint();
    // Dereferencing an empty optional is undefined, so the test stops here if no cursor is shown.
    ASSERT_TRUE(boxes.Play.KeyCursor());
    const CellPos first = *boxes.Play.KeyCursor();
    // Either block of the pair starts the same removal, so the test doesn't fix which one is
    // hinted.
    EXPECT_TRUE(first == (CellPos{2, 16}) || first == (CellPos{3, 16})) << first.Col;
    EXPECT_EQ(heard, (Calls{"focus " + std::to_string(first.Col) + ",16",
                            "say " + boxes.Play.CellName(first) + "，提示"}));
    EXPECT_TRUE(boxes.View.Messages.empty());
    EXPECT_EQ(boxes.Drawn(), boxes.Expected()) << "the cursor shows as for the arrow keys";

    // The cursor already stands on the hinted block, so Space follows the hint without another
    // move.
    boxes.Press(vk::Space);
    boxes.AskForHint();
    ASSERT_TRUE(boxes.Play.KeyCursor());
    // Only the three joined ones remain, so any of them is a right answer and just the colour is
    // checked.
    EXPECT_EQ(boxes.Play.Game.At(*boxes.Play.KeyCursor()), 1);
    boxes.Forget();
    boxes.Press(vk::Space);
    EXPECT_EQ(boxes.View.Messages, Calls{std::string(texts::Won)});

    boxes.Forget();
    EXPECT_FALSE(boxes.Press(vk::H)) << "after the end";
    EXPECT_TRUE(boxes.View.Calls.empty());
    EXPECT_TRUE(boxes.View.Messages.empty());
}

TEST(KeyboardPlay, HOnABoardThatCannotBeClearedSaysSoAndMovesNothing)
{
    Boxes boxes;
    boxes.Show({"3", "11", "23"}); // one red block: never cleared, though the yellow pair goes
    const auto shown = boxes.Drawn();
    boxes.AskForHint();
    EXPECT_EQ(boxes.View.Messages, Calls{std::string(texts::HintDead)});
    // The cursor was hidden after Show and must stay so, since there is no cell to point at.
    EXPECT_FALSE(boxes.Play.KeyCursor());
    EXPECT_EQ(boxes.Drawn(), shown);
}
