/*
 * Exercises the block game's model: the deal, the group search, the tests for the end of a game,
 * and removal. Boards are 1-based, BlockBoard[column][row], with row 16 at the bottom and 0 for an
 * empty cell. FindGroup leaves its result in GroupCells and GroupSize, and RemoveGroup, which
 * takes no argument, works from them. NoGroupLeft overwrites the same two, so a test must read or
 * copy a group before it searches again. Expected boards come from scripted draws, from pictures
 * of the bottom rows, or from a slower reference search.
 */
#include "BoardPictures.h"
#include "boxes/BoxesGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using namespace tivaro;
using namespace tivaro::testing;

namespace {

// Copies the current group out of the game, so that it can still be compared after later calls.
// The list starts at index 1: a GroupSize of 2 gives entries 1 and 2. Entries past GroupSize may
// be left over from an earlier, larger group.
std::vector<CellPos> Listed(const BoxesGame& game)
{
    return {game.GroupCells.begin() + 1, game.GroupCells.begin() + 1 + game.GroupSize};
}

std::vector<int32_t> Iota(int32_t from, int32_t count)
{
    std::vector<int32_t> v(static_cast<size_t>(count));
    std::iota(v.begin(), v.end(), from);
    return v;
}

} // namespace

TEST(DealBlockBoard, ScriptedNumbersGiveAKnownBoardInTheWrittenDrawOrder)
{
    // Colours 2: the bag starts 1,1,2,2 and the 156 random slots are all
    // colour 2 (draw 1). Then slots are drawn 160, 159, ..., 1, so the board
    // fills column by column, top down, with the bag reversed; one repeat
    // (slot 160 again) is rejected because that slot is already taken.
    std::vector<int32_t> script(156, 1);
    // Draws count from 0 and slots from 1, so 159 picks slot 160.
    script.push_back(159);
    script.push_back(159); // taken: drawn again
    // Pushes 158, 157, ..., 0, which are slots 159 down to 1. With the two 159s before them that
    // makes 161 slot draws for 160 cells.
    for (int32_t v : Iota(0, 159))
        script.push_back(158 - v);
    ScriptedRandom random(script);
    BoxesGame game(random);
    game.ColourCount = 2;
    game.DealBlockBoard();

    EXPECT_EQ(random.Reseeds, 1);
    EXPECT_EQ(random.Draws, 156 + 161);
    // Fatal, because the iterators at offset 156 below are only valid if that many bounds were
    // recorded.
    ASSERT_EQ(random.Bounds.size(), 317u);
    EXPECT_TRUE(std::all_of(random.Bounds.begin(), random.Bounds.begin() + 156, [](int32_t n) { return n == 2; }));
    EXPECT_TRUE(std::all_of(random.Bounds.begin() + 156, random.Bounds.end(), [](int32_t n) { return n == 160; }));

    // Cells in deal order get bag slots 160..1: all 2 except the last four
    // cells (column 10, rows 13..16) which get slots 4..1 = 2,2,1,1.
    for (int32_t c = 1; c <= 10; ++c)
        for (int32_t r = 1; r <= 16; ++r) {
            // The cell at (c,r) is number 16 * (c - 1) + r in deal order and gets slot 161 minus
            // that. So (10,14) is the 158th and gets slot 3, a 2, while (10,15) is the 159th and
            // gets slot 2, a 1.
            const int32_t expected = c < 10 || r < 15 ? 2 : 1;
            EXPECT_EQ(game.BlockBoard[c][r], expected) << c << "," << r;
        }
}

TEST(DealBlockBoard, ReseedsOnceBeforeAnyDraw)
{
    // Notes how many draws had been made when Reseed was called. The value stays -1 if there is no
    // reseed and is above 0 if one comes after a draw, so 0 rules out both.
    struct Recording final : RandomSource {
        ClockRandom Inner;
        int64_t DrawsBeforeReseed = -1;
        int64_t Draws = 0;
        int32_t Uniform(int32_t n) override { ++Draws; return Inner.Uniform(n); }
        void Reseed() override { DrawsBeforeReseed = Draws; }
    } random;
    BoxesGame game(random);
    game.DealBlockBoard();
    EXPECT_EQ(random.DrawsBeforeReseed, 0);
}

TEST(DealBlockBoard, EveryColourCountFillsTheBoardWithEachColourAtLeastTwice)
{
    ClockRandom random;
    BoxesGame game(random);
    for (int32_t colours = 2; colours <= 9; ++colours) {
        for (int deal = 0; deal < 20; ++deal) {
            game.ColourCount = colours;
            game.DealBlockBoard();
            std::array<int32_t, 10> count{};
            for (int32_t c = 1; c <= 10; ++c)
                for (int32_t r = 1; r <= 16; ++r) {
                    const int32_t v = game.BlockBoard[c][r];
                    // Both range checks are fatal because v is about to index count, which has
                    // room for 0 to 9 only.
                    ASSERT_GE(v, 1);
                    ASSERT_LE(v, colours);
                    ++count[v];
                }
            for (int32_t k = 1; k <= colours; ++k)
                EXPECT_GE(count[k], 2) << "colour " << k << " of " << colours;
            EXPECT_EQ(std::accumulate(count.begin(), count.end(), 0), 160);
            EXPECT_FALSE(game.BoardCleared());
        }
    }
}

TEST(FindGroup, EmptyCellsAndLoneBlocksAreGroupsOfOne)
{
    ClockRandom random;
    BoxesGame game(random);
    EXPECT_EQ(game.FindGroup({3, 4}), 1); // all-empty board
    EXPECT_EQ(game.GroupCells[1], (CellPos{3, 4}));

    // Three picture rows land on rows 14 to 16. The 1 at (1,14) hangs over a hole: the search does
    // not need a settled board.
    SetBoard(game, {"1.", ".1", "21"});
    // The 1 at (2,15) touches (1,14) only at a corner; it does reach (2,16).
    EXPECT_EQ(game.FindGroup({1, 14}), 1);
    EXPECT_EQ(game.GroupSize, 1);
    EXPECT_EQ(game.FindGroup({1, 16}), 1);
    EXPECT_EQ(game.FindGroup({2, 15}), 2);
    EXPECT_EQ(game.FindGroup({2, 14}), 1); // empty, with empty neighbours
}

TEST(FindGroup, OneColourBoardIsListedBreadthFirstLeftUpRightDown)
{
    ClockRandom random;
    BoxesGame game(random);
    FillBoard(game, 4);
    // The start is away from every edge, so all four neighbours exist and the first five entries
    // show the full visiting order.
    EXPECT_EQ(game.FindGroup({4, 7}), 160);
    const auto cells = Listed(game);
    EXPECT_EQ(std::vector<CellPos>(cells.begin(), cells.begin() + 5),
              (std::vector<CellPos>{{4, 7}, {3, 7}, {4, 6}, {5, 7}, {4, 8}}));
    // Sized 11 by 17 so that the 1-based column and row can index it directly. No cell may be
    // counted twice, and with 160 entries for 160 cells that means none is left out either.
    std::array<std::array<int, 17>, 11> seen{};
    for (CellPos p : cells)
        EXPECT_EQ(++seen[p.Col][p.Row], 1) << p.Col << "," << p.Row;

    EXPECT_EQ(game.FindGroup({1, 1}), 160);
    EXPECT_EQ(game.FindGroup({10, 16}), 160);
}

TEST(FindGroup, VerticalPairListsTheStartBlockFirst)
{
    ClockRandom random;
    BoxesGame game(random);
    SetBoard(game, {"3", "3"});
    game.FindGroup({1, 16});
    EXPECT_EQ(Listed(game), (std::vector<CellPos>{{1, 16}, {1, 15}}));
    game.FindGroup({1, 15});
    EXPECT_EQ(Listed(game), (std::vector<CellPos>{{1, 15}, {1, 16}}));
}

// The board is full of one colour, so a search that stepped from (0,5) or (5,0) onto the board
// would return far more than 1.
TEST(FindGroup, CellsOffTheBoardAreGroupsOfOne)
{
    ClockRandom random;
    BoxesGame game(random);
    FillBoard(game, 1);
    for (CellPos p : {CellPos{0, 5}, CellPos{11, 5}, CellPos{5, 0}, CellPos{5, 17}, CellPos{-7, 99}}) {
        EXPECT_EQ(game.FindGroup(p), 1);
        EXPECT_EQ(game.GroupCells[1], p);
    }
}

TEST(NoGroupLeft, EmptyAndCheckerboardBoardsHaveNoGroupAndEndOnTheLastCell)
{
    ClockRandom random;
    BoxesGame game(random);
    EXPECT_TRUE(game.NoGroupLeft());
    EXPECT_EQ(game.GroupSize, 1);
    EXPECT_EQ(game.GroupCells[1], (CellPos{10, 16}));

    Checkerboard(game);
    // A stale size, since the call above already left 1 there: the check below passes only if
    // NoGroupLeft sets it again.
    game.GroupSize = 7;
    EXPECT_TRUE(game.NoGroupLeft());
    EXPECT_EQ(game.GroupSize, 1);
    EXPECT_EQ(game.GroupCells[1], (CellPos{10, 16}));
}

TEST(NoGroupLeft, LeavesTheFirstGroupInScanOrder)
{
    ClockRandom random;
    BoxesGame game(random);
    // Eight picture rows fill rows 9 to 16. The 5s at (3,16) and (4,16) are a group too, but the
    // scan goes down each column from the top and meets the 3s first.
    SetBoard(game, {"12.", "21.", "1.3", "2.3", "1..", "2.5", "12.", "2155"});
    // Column 1 alternates; column 2 has no pair; column 3's first pair is the
    // stacked 3s at rows 11-12.
    EXPECT_FALSE(game.NoGroupLeft());
    EXPECT_EQ(Listed(game), (std::vector<CellPos>{{3, 11}, {3, 12}}));
}

// NoGroupLeft must behave exactly as a FindGroup on every cell in scan order.
TEST(NoGroupLeft, MatchesSearchingEveryCellOnRandomBoards)
{
    ClockRandom random;
    BoxesGame game(random);
    BoxesGame reference(random);
    std::mt19937 engine(7);
    for (int round = 0; round < 2000; ++round) {
        const int32_t colours = 2 + round % 8;
        for (int32_t c = 1; c <= 10; ++c)
            for (int32_t r = 1; r <= 16; ++r) {
                // Sparse boards too, so that lone cells and holes are common.
                const bool empty = round % 3 == 0 && engine() % 2 == 0;
                game.BlockBoard[c][r] = empty ? 0 : static_cast<int32_t>(engine() % colours) + 1;
            }
        reference.BlockBoard = game.BlockBoard;
        // The whole arrays are compared below, including entries past GroupSize, so both games
        // must start with the same leftovers.
        reference.GroupCells = game.GroupCells;

        // Clearing expected stops both loops at once, which keeps the first group found in the
        // reference's list. One more search would overwrite it.
        bool expected = true;
        for (int32_t c = 1; c <= 10 && expected; ++c)
            for (int32_t r = 1; r <= 16 && expected; ++r)
                if (reference.FindGroup({c, r}) >= 2)
                    expected = false;
        if (expected)
            reference.FindGroup({10, 16});

        ASSERT_EQ(game.NoGroupLeft(), expected);
        ASSERT_EQ(game.GroupSize, reference.GroupSize);
        ASSERT_EQ(game.GroupCells, reference.GroupCells);
    }
}

// One cell is enough on a settled board: blocks fall down and columns close to the left, so if a
// block remains, one is at (1,16).
TEST(BoardCleared, LooksAtTheBottomLeftCell)
{
    ClockRandom random;
    BoxesGame game(random);
    EXPECT_TRUE(game.BoardCleared());
    SetBoard(game, {"1"});
    EXPECT_FALSE(game.BoardCleared());
}

// One removal to check. The number of lines in After also sets how many bottom rows are compared.
struct RemovalCase {
    const char* Name;
    std::vector<std::string> Before;
    CellPos Pressed;
    std::vector<std::string> After;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of the struct's raw bytes.
void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.Name; }

class RemoveGroupTest : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(RemoveGroupTest, RemovesFallsAndClosesColumns)
{
    const RemovalCase& c = GetParam();
    ClockRandom random;
    BoxesGame game(random);
    SetBoard(game, c.Before);
    ASSERT_GE(game.FindGroup(c.Pressed), 2);
    const auto group = Listed(game);
    // In the first case the press at (1,15) takes the three 2s of row 15. The 5 and the 6 above
    // them drop one row, giving "5.67", and column 2 stays in place because its 4 remains in row
    // 16.
    game.RemoveGroup();
    EXPECT_EQ(Picture(game, static_cast<int32_t>(c.After.size())), c.After);
    EXPECT_EQ(Listed(game), group); // the list is left as it was
}

// Pictures are the bottom rows; the pressed cell is given in board terms.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveGroupTest,
    ::testing::Values(
        RemovalCase{"GroupAcrossColumnsFallsPerColumn",
                    {"5.6.......", "2227......", "3418......"},
                    {1, 15},
                    {"..........", "5.67......", "3418......"}},
        RemovalCase{"FirstColumnEmptiedShiftsAllLeft",
                    {"1234567891", "1234567891"},
                    {1, 16},
                    {"234567891.", "234567891."}},
        RemovalCase{"TwoMiddleColumnsCloseUpInOneCall",
                    {"1233456789", "1233456789"},
                    {3, 16},
                    {"12456789..", "12456789.."}},
        RemovalCase{"EmptyColumnWithOnlyEmptiesToItsRightStays",
                    {"1233......", "1433......"},
                    {3, 16},
                    {"12........", "14........"}},
        RemovalCase{"LastBlocksLeaveEveryCellEmpty", {"77........"}, {2, 16}, {".........."}},
        RemovalCase{"BlocksKeepTheirOrderAsTheyFall",
                    {"1.........", "2.........", "3.........", "44........", "5.........", "44........"},
                    {1, 16},
                    {"..........", "1.........", "2.........", "3.........", "4.........", "54........"}}),
    [](const auto& param) { return std::string(param.param.Name); });
