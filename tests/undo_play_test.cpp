// Taking back removals, the history's answers to H, and the groups' key,
// without any toolkit.
#include "BoxesAtPlay.h"
#include "boxes/BoxesHintSearch.h"
#include "boxes/BoxesHistory.h"
#include "boxes/BoxesPlay.h"
#include "shell/Texts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace tivaro;
using namespace tivaro::testing;
using Calls = std::vector<std::string>;

namespace {

// The two flags after the key are Shift and then Ctrl; Shift+N further down is {vk::N, true}.
const KeyPress CtrlZ{vk::Z, false, true};
const KeyPress CtrlY{vk::Y, false, true};
const KeyPress CtrlShiftZ{vk::Z, true, true};

// The middle of a column or row in pixels, for cells of 21 pixels counted from 1: index 3 gives
// 52, index 16 gives 325.
int32_t Centre(int32_t index) { return (index - 1) * 21 + 10; }

using Boxes = BoxesAtPlay;

// Must match the prefix that RecordingView::Announce puts before the words it logs.
std::string Said(std::string_view words) { return "say " + std::string(words); }

} // namespace

TEST(BoxesUndo, PressesUndosAndRedosShowEachPositionAsItWasDrawn)
{
    // p: a click at a cell; u, r: Ctrl+Z, Ctrl+Y (y: Ctrl+Shift+Z). Each
    // position's picture and pixels as its press drew them come back.
    struct Step {
        char Op;
        CellPos At{};
    };
    // In the first case (1,16) is a one beside a two and under a six, so the click removes nothing
    // and each undo and redo must answer that there is nothing. The second removes three groups,
    // goes back to position 1 and forward to 3; its last redo and its last undo run off the ends.
    const std::vector<std::vector<Step>> cases = {
        {{'p', {1, 16}}, {'u'}, {'r'}, {'u'}, {'u'}},
        {{'p', {1, 14}}, {'p', {3, 14}}, {'p', {9, 14}}, {'u'}, {'u'}, {'y'}, {'r'}, {'r'}, {'u'}, {'u'}, {'u'}, {'u'}},
        // A removal after an undo drops what could have been redone.
        {{'p', {1, 14}}, {'p', {3, 14}}, {'u'}, {'p', {9, 13}}, {'r'}, {'u'}, {'u'}, {'r'}, {'r'}, {'r'}},
        // A click that removes nothing is not a move.
        {{'p', {2, 16}}, {'u'}, {'p', {1, 16}}, {'p', {4, 16}}, {'u'}, {'r'}},
    };
    for (size_t n = 0; n < cases.size(); ++n) {
        Boxes boxes;
        boxes.Show(Rich);
        struct Shown {
            std::vector<std::string> Picture;
            std::vector<uint32_t> Pixels;
        };
        // The test's own model of the history: the positions as drawn, with `at` as the index of
        // the one on show. Entry 0 is the board before any click.
        std::vector<Shown> history{{Picture(boxes.Play.Game), boxes.View.Pixels}};
        size_t at = 0;
        for (size_t i = 0; i < cases[n].size(); ++i) {
            const Step& step = cases[n][i];
            boxes.Forget();
            const std::string where = "case " + std::to_string(n) + " step " + std::to_string(i);
            if (step.Op == 'p') {
                const auto before = Picture(boxes.Play.Game);
                boxes.Click(step.At);
                // A changed picture is what makes a click a move, so the model needs no knowledge
                // of the group rules.
                if (Picture(boxes.Play.Game) != before) {
                    // Cuts off the positions that could have been redone before adding the new
                    // one. In the third case the undo leaves at = 1 with three entries; the next
                    // removal makes at = 2, keeps entries 0 and 1 and adds its own as entry 2.
                    history.resize(++at);
                    history.push_back({Picture(boxes.Play.Game), boxes.View.Pixels});
                }
                continue;
            }
            const bool back = step.Op == 'u';
            EXPECT_TRUE(boxes.Key(back ? CtrlZ : step.Op == 'r' ? CtrlY : CtrlShiftZ)) << where;
            // Worked out before `at` moves: undo needs an earlier position, redo a later one.
            const bool possible = back ? at > 0 : at + 1 < history.size();
            if (!possible) {
                EXPECT_EQ(boxes.View.Heard, Calls{Said(back ? texts::NothingToUndo : texts::NothingToRedo)}) << where;
                // With nowhere to go the key is still handled, but the board is neither presented
                // nor described again.
                EXPECT_TRUE(boxes.View.Calls.empty()) << where;
            } else {
                at = back ? at - 1 : at + 1;
                // The whole board is presented, not "present cells", and it is described anew once
                // per step.
                EXPECT_EQ(boxes.View.Calls, (Calls{"present", "describe", "arrow"})) << where;
            }
            EXPECT_EQ(Picture(boxes.Play.Game), history[at].Picture) << where;
            EXPECT_EQ(boxes.View.Pixels, history[at].Pixels) << where;
            EXPECT_EQ(boxes.Play.History().ShownAt(), int32_t(at)) << where;
        }
    }
}

TEST(BoxesUndo, TheCursorGoesToTheGroupTakenBackAndAScreenReaderHearsIt)
{
    Boxes boxes;
    boxes.Show(Rich);
    // The cursor appears at (1,16), climbs to (1,14), steps right to (2,14) and presses there,
    // which removes four twos.
    for (const uint32_t key : {vk::Up, vk::Up, vk::Up, vk::Right, vk::Space}) // the first key shows the cursor
        boxes.Key({key});
    ASSERT_EQ(boxes.Play.KeyCursor(), (CellPos{2, 14}));
    boxes.Key({vk::Right}); // away from where the group was
    boxes.Forget();
    ASSERT_TRUE(boxes.Key(CtrlZ));
    EXPECT_EQ(boxes.Play.KeyCursor(), (CellPos{2, 14}));
    // The focus moves first and the words follow. Four full rows make 40 blocks, and the redo
    // below brings that back to 36.
    EXPECT_EQ(boxes.View.Heard,
              (Calls{"focus 2,14", Said("撤销，剩余 40 个方块，" + boxes.Play.CellName({2, 14}))}));
    EXPECT_EQ(boxes.Play.CellName({2, 14}), "红色，第 2 列，第 14 行，4 个相连");
    EXPECT_EQ(boxes.View.Pixels, boxes.Expected());

    boxes.Forget();
    ASSERT_TRUE(boxes.Key(CtrlY));
    EXPECT_EQ(boxes.Play.KeyCursor(), (CellPos{2, 14}));
    // CellName is asked after the redo, so it describes what lies at (2,14) now: the one from
    // above, which has dropped into the place of the removed two.
    EXPECT_EQ(boxes.View.Heard,
              (Calls{"focus 2,14", Said("重做，剩余 36 个方块，" + boxes.Play.CellName({2, 14}))}));
    EXPECT_EQ(boxes.View.Pixels, boxes.Expected());

    // The pointer's shape follows the board under it, as after a press.
    boxes.Show({"1122"});
    // The ones go and the twos slide into columns 1 and 2, which leaves column 3 empty under the
    // pointer.
    boxes.Click({1, 16});
    boxes.Play.MainImageMouseMove(Centre(3), Centre(16)); // empty once the twos have closed up
    ASSERT_EQ(boxes.View.Cursor, BoardCursor::Default);
    // No mouse event comes between here and the checks, so undo and redo must pick the pointer's
    // shape themselves.
    boxes.Key(CtrlZ);
    EXPECT_EQ(boxes.View.Cursor, BoardCursor::Hand) << "the twos are back under it";
    boxes.Key(CtrlY);
    EXPECT_EQ(boxes.View.Cursor, BoardCursor::Default);
}

TEST(BoxesUndo, AfterALossUndoResumesPlayAndANewDealStartsANewHistory)
{
    Boxes boxes;
    EXPECT_FALSE(boxes.Key(CtrlZ)) << "before a deal the panel keeps its keys";
    EXPECT_FALSE(boxes.Key(CtrlY));
    // Removing the ones drops the upper three onto the two, level with no equal neighbour: the
    // threes then touch only at a corner, no group is left and the game is lost.
    boxes.Show({"3", "11", "23"});
    boxes.Click({1, 15});
    ASSERT_EQ(boxes.View.Messages, Calls{std::string(texts::Lost)});
    boxes.Forget();
    ASSERT_TRUE(boxes.Key(CtrlZ));
    // The picture of the bottom three rows, at the full width of ten columns with dots for empty
    // cells.
    EXPECT_EQ(Picture(boxes.Play.Game, 3), (std::vector<std::string>{"3.........", "11........", "23........"}));
    EXPECT_TRUE(boxes.View.Messages.empty());
    // With the cursor hidden there is no "focus" entry and no cell name after the count.
    EXPECT_EQ(boxes.View.Heard, Calls{Said("撤销，剩余 5 个方块")}) << "the cursor is hidden";
    // Play goes on: keys, presses and the hint.
    EXPECT_TRUE(boxes.Key({vk::Up}));
    EXPECT_EQ(boxes.Play.KeyCursor(), (CellPos{1, 16}));
    // The key before only showed the cursor at (1,16); this one moves it up to (1,15), onto the
    // ones that Space then removes.
    EXPECT_TRUE(boxes.Key({vk::Up}));
    boxes.Forget();
    EXPECT_TRUE(boxes.Key({vk::Space}));
    EXPECT_EQ(boxes.View.Messages, Calls{std::string(texts::Lost)});
    // Redo to the end shows the end again.
    boxes.Key(CtrlZ);
    boxes.Forget();
    // Redoing the move that ended the game must report the loss again, just as the press did.
    boxes.Key(CtrlShiftZ);
    EXPECT_EQ(boxes.View.Messages, Calls{std::string(texts::Lost)});

    boxes.Play.EasyItemClick();
    boxes.Forget();
    // Once a game has been dealt the key counts as handled even with an empty history, unlike
    // before the first deal.
    EXPECT_TRUE(boxes.Key(CtrlZ));
    EXPECT_EQ(boxes.View.Heard, Calls{Said(texts::NothingToUndo)});
    EXPECT_EQ(boxes.Play.History().Count(), 0);
    EXPECT_FALSE(boxes.Key({vk::Y, true, true})) << "Ctrl+Shift+Y is not redo";
}

TEST(BoxesUndo, AfterAWinUndoTakesBackTheLastRemoval)
{
    Boxes boxes;
    // Taking the twos closes the gap and brings the ones together as "11"; taking those empties
    // the board and wins.
    boxes.Show({"1221"});
    boxes.Click({2, 16});
    boxes.Click({1, 16});
    ASSERT_EQ(boxes.View.Messages, Calls{std::string(texts::Won)});
    boxes.Forget();
    EXPECT_TRUE(boxes.Key(CtrlZ));
    EXPECT_EQ(Picture(boxes.Play.Game, 1), std::vector<std::string>{"11........"});
    boxes.Click({1, 16});
    // One message: the log was emptied before the undo, and the undo itself announced nothing.
    EXPECT_EQ(boxes.View.Messages, Calls{std::string(texts::Won)});
}

TEST(BoxesGroups, NWalksEveryGroupInLoopOrderAndShiftNWalksBack)
{
    // Columns from the left, each from the bottom up; a group counts at its
    // first cell in that order.
    Boxes boxes;
    // The ones in column 1 count at (1,16), their lowest cell. The pairs across columns 3 and 4
    // count at (3,16), (3,15) and (3,14). The block at (1,14) and both blocks of column 2 touch no
    // equal and must be passed over.
    boxes.Show({"3.33", "1211", "1322"});
    // No screen reader is listening here, so N does not bring up a hidden cursor; the next test
    // covers the other case.
    EXPECT_FALSE(boxes.Key({vk::N})) << "before the first cursor key";
    boxes.Key({vk::Right}); // shows the cursor at the bottom-left, on the first group
    const std::vector<CellPos> groups = {{1, 16}, {3, 16}, {3, 15}, {3, 14}};
    // Starts at the second group because the cursor already stands on the first.
    for (const CellPos& group : std::vector<CellPos>(groups.begin() + 1, groups.end())) {
        boxes.Forget();
        ASSERT_TRUE(boxes.Key({vk::N}));
        EXPECT_EQ(boxes.Play.KeyCursor(), group);
        EXPECT_EQ(boxes.View.Heard, Calls{"focus " + std::to_string(group.Col) + "," + std::to_string(group.Row)});
        EXPECT_EQ(boxes.View.Pixels, boxes.Expected());
    }
    boxes.Forget();
    EXPECT_TRUE(boxes.Key({vk::N}));
    EXPECT_EQ(boxes.Play.KeyCursor(), groups.back());
    // At the end N does not wrap round: the cursor stays, its cell is focused again and the words
    // say that this was the last group.
    EXPECT_EQ(boxes.View.Heard, (Calls{"focus 3,14", Said(texts::LastGroup)}));
    // The test lowers i before the body runs, so the unsigned index visits 2, 1, 0 and stops
    // without being used below zero.
    for (size_t i = groups.size() - 1; i-- > 0;) {
        boxes.Key({vk::N, true});
        EXPECT_EQ(boxes.Play.KeyCursor(), groups[i]);
    }
    boxes.Forget();
    boxes.Key({vk::N, true});
    EXPECT_EQ(boxes.View.Heard, (Calls{"focus 1,16", Said(texts::FirstGroup)}));
    // From a cell of no group: the next group after it in that order.
    boxes.Key({vk::Right}); // (2,16), a two alone
    boxes.Key({vk::N});
    EXPECT_EQ(boxes.Play.KeyCursor(), (CellPos{3, 16}));
    // Back onto (2,16), so that the walk backwards is also tried from a cell without a group.
    boxes.Key({vk::Left});
    boxes.Key({vk::N, true});
    EXPECT_EQ(boxes.Play.KeyCursor(), (CellPos{1, 16}));
    // From inside a group, not at its first cell.
    boxes.Key({vk::Up});
    boxes.Key({vk::N});
    EXPECT_EQ(boxes.Play.KeyCursor(), (CellPos{3, 16}));
}

TEST(BoxesGroups, WithAScreenReaderNShowsTheCursorOnTheFirstGroupAndShiftNOnTheLast)
{
    for (const bool back : {false, true}) {
        Boxes boxes;
        // With this set, N works on a hidden cursor: it shows the cursor and lands on the first
        // group, or with Shift on the last.
        boxes.View.Listening = true;
        boxes.Show({"3.33", "1211", "1322"});
        boxes.Forget();
        ASSERT_TRUE(boxes.Key({vk::N, back}));
        const CellPos group = back ? CellPos{3, 14} : CellPos{1, 16};
        EXPECT_EQ(boxes.Play.KeyCursor(), group);
        EXPECT_EQ(boxes.View.Heard, Calls{"focus " + std::to_string(group.Col) + "," + std::to_string(group.Row)});
        EXPECT_EQ(boxes.View.Pixels, boxes.Expected());
    }
}

TEST(BoxesHistory, AnswersNameOnlyProvenPositions)
{
    ScriptedRandom random;
    BoxesGame game(random);
    BoxesHistory history;
    history.Reset(game.BlockBoard);
    // Sixteen moves give positions 0 to 16. The same board and a made-up move serve for each,
    // since the cases below supply what is known about a position through Learn.
    for (int32_t i = 1; i <= 16; ++i)
        history.Push({{1, 16}, 2}, game.BlockBoard);
    struct Case {
        const char* Name;
        std::vector<std::pair<int32_t, Settled>> Learnt;
        HistoryAnswer Expected;
    };
    // Position 14 is shown. A clearable position 11 is 14 - 11 = 3 steps back, but proves nothing
    // about 14 itself. A dead position 12 makes 14 dead too, and the losing move is named only
    // when the position just before it is known clearable: 11 and 12 give move 12, while 9 and 12
    // leave it open. A clearable position 16 proves 14 clearable, as the moves between lead there.
    const Case cases[] = {
        {"nothing settled", {}, {Settled::Unknown, 0, 0}},
        {"clearable three moves ago, unsettled since", {{11, Settled::Clearable}}, {Settled::Unknown, 3, 0}},
        {"an older clearable one is further", {{5, Settled::Clearable}}, {Settled::Unknown, 9, 0}},
        {"the move that lost it", {{11, Settled::Clearable}, {12, Settled::Dead}}, {Settled::Dead, 3, 12}},
        {"dead, the losing move not known", {{9, Settled::Clearable}, {12, Settled::Dead}}, {Settled::Dead, 5, 0}},
        {"dead, no way back known", {{13, Settled::Dead}}, {Settled::Dead, 0, 0}},
        {"the shown one clearable", {{14, Settled::Clearable}}, {Settled::Clearable, 0, 0}},
        {"clearable later on the line", {{16, Settled::Clearable}}, {Settled::Clearable, 0, 0}},
    };
    for (const Case& c : cases) {
        BoxesHistory h = history;
        h.Undo();
        h.Undo(); // shown: 14 of 16
        for (const auto& [at, what] : c.Learnt)
            h.Learn(at, what, CellPos{2, 16});
        const HistoryAnswer a = h.Answer();
        EXPECT_EQ(a.Shown, c.Expected.Shown) << c.Name;
        EXPECT_EQ(a.StepsBack, c.Expected.StepsBack) << c.Name;
        EXPECT_EQ(a.LosingMove, c.Expected.LosingMove) << c.Name;
    }

    // Over random proofs that could be true (clearable ones before dead ones),
    // an answer's positions are always proven or follow from the moves.
    std::mt19937 rng(7);
    // The fixed seed makes the rounds repeat exactly, so a failure can be reproduced.
    for (int round = 0; round < 500; ++round) {
        BoxesHistory h = history;
        // deadFrom is 0 to 17: at 0 each position is dead, at 17 none is. That keeps the order
        // real play has, where no move makes a dead board clearable again.
        const int32_t deadFrom = int32_t(rng() % 18), shown = int32_t(rng() % 17);
        while (h.ShownAt() > shown)
            h.Undo();
        std::vector<Settled> truth(17);
        for (int32_t i = 0; i <= 16; ++i) {
            truth[size_t(i)] = i >= deadFrom ? Settled::Dead : Settled::Clearable;
            // About a quarter of the positions are told to the history, so the answers have gaps
            // to cope with.
            if (rng() % 4 == 0)
                h.Learn(i, truth[size_t(i)]);
        }
        const HistoryAnswer a = h.Answer();
        // An unknown state, or a zero in the two numbers below, claims nothing and passes; what is
        // checked is that a claim made is true.
        if (a.Shown != Settled::Unknown) {
            EXPECT_EQ(a.Shown, truth[size_t(shown)]);
        }
        if (a.StepsBack > 0) {
            EXPECT_EQ(truth[size_t(shown - a.StepsBack)], Settled::Clearable);
        }
        if (a.LosingMove > 0) {
            // Move m leads from position m - 1 to position m, so with deadFrom 12 the one move
            // that may be named is 12.
            EXPECT_EQ(truth[size_t(a.LosingMove - 1)], Settled::Clearable);
            EXPECT_EQ(truth[size_t(a.LosingMove)], Settled::Dead);
        }
    }
}

TEST(BoxesHistory, HNamesTheMoveThatLostTheGameAlsoAfterTheLoss)
{
    Boxes boxes;
    // The twos first would clear it; the ones first leave it dead.
    boxes.Show({"12211"});
    // Leaves "122": the twos can still go, but then a single one remains.
    boxes.Click({4, 16});
    // The board shown may be proven dead before the one it came from is
    // settled: that answer grows into the losing move and the way back.
    boxes.AskForHint({texts::HintDead});
    EXPECT_EQ(boxes.View.Messages, Calls{"第 1 步之后已无法全部消除，撤销 1 步即可回到还能全部消除的局面"});
    boxes.Click({2, 16});
    // Looks at the last message because the hint's answer from above is still in the log.
    ASSERT_EQ(boxes.View.Messages.back(), texts::Lost);
    boxes.Forget();
    // A single press without waiting: both earlier positions are settled by now, and the final
    // board follows from them. The losing move stays 1, while the way back has grown to 2 steps.
    EXPECT_TRUE(boxes.Key({vk::H}));
    EXPECT_EQ(boxes.View.Messages, Calls{"第 1 步之后已无法全部消除，撤销 2 步即可回到还能全部消除的局面"});
    boxes.Forget();
    EXPECT_TRUE(boxes.Key(CtrlZ));
    EXPECT_TRUE(boxes.Key(CtrlZ));
    boxes.Forget();
    EXPECT_TRUE(boxes.Key({vk::H}));
    EXPECT_TRUE(boxes.View.Messages.empty()) << "the deal is known clearable: H shows where to press";
    ASSERT_TRUE(boxes.Play.KeyCursor());
    // Pressing a two is the one first move that keeps the board clearable, since it brings the
    // three ones together.
    EXPECT_EQ(boxes.Play.Game.At(*boxes.Play.KeyCursor()), 2);
}

// While the window cannot be seen the hint waits; shown again, H answers.
TEST(BoxesHistory, TheHintWaitsWhileTheWindowIsHidden)
{
    Boxes boxes;
    // Hidden before the deal, so that no search gets a start on this board.
    boxes.Play.WindowSeen(false);
    boxes.Show({"12211"});
    boxes.Click({4, 16}); // leaves it dead
    // Time enough for a search that did not wait to finish so small a board; it would then answer
    // H with a result instead of "searching".
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    boxes.Forget();
    ASSERT_TRUE(boxes.Key({vk::H}));
    EXPECT_EQ(boxes.View.Messages, Calls{std::string(texts::HintSearching)});
    boxes.Play.WindowSeen(true);
    boxes.AskForHint({texts::HintDead});
    EXPECT_EQ(boxes.View.Messages, Calls{"第 1 步之后已无法全部消除，撤销 1 步即可回到还能全部消除的局面"});
}

TEST(BoxesHintSearch, EarlierBoardsAreSearchedNewestFirstUpToAClearableOne)
{
    ScriptedRandom random;
    BoxesGame game(random);
    // Uses the one game as scratch space and returns a copy of its cells, so the next picture does
    // not change a board already made.
    const auto cells = [&](const std::vector<std::string>& picture) {
        SetBoard(game, picture);
        return game.BlockBoard;
    };
    // Index 0 is the board on show and higher indexes are older. The first two are dead: each ends
    // with blocks that cannot be paired. "12211" is clearable, so the search should stop there and
    // never reach "1221".
    const std::vector<BlockBoardCells> boards = {cells({"12", "21", "11"}), cells({"1", "2", "11"}),
                                                 cells({"12211"}), cells({"1221"})};
    BoxesHintSearch hints;
    hints.Start(boards);
    const auto settled = [&] {
        for (int tries = 0; tries < 4000; ++tries) {
            // Waits on index 2 because it is the last one to be searched; once it is settled, the
            // newer boards 0 and 1 must be settled too and can be checked without waiting.
            if (hints.Poll(2).Status != HintStatus::Searching)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    ASSERT_TRUE(settled());
    EXPECT_EQ(hints.Poll(0).Status, HintStatus::Dead);
    EXPECT_EQ(hints.Poll(1).Status, HintStatus::Dead);
    EXPECT_EQ(hints.Poll(2).Status, HintStatus::Clearable);
    EXPECT_EQ(hints.Poll(3).Status, HintStatus::Idle) << "not searched: it comes before a clearable one";
    // An index past the end of the list also reads as idle.
    EXPECT_EQ(hints.Poll(4).Status, HintStatus::Idle);

    // A clearable board shown: nothing earlier is searched.
    hints.Start(std::vector<BlockBoardCells>{boards[3], boards[0]});
    // If the tries run out, the status is still Searching and the check after the loop fails.
    for (int tries = 0; tries < 4000 && hints.Poll(0).Status == HintStatus::Searching; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(hints.Poll(0).Status, HintStatus::Clearable);
    EXPECT_EQ(hints.Poll(1).Status, HintStatus::Idle);
}
