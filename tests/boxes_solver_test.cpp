#include "BoardPictures.h"
#include "ExhaustiveClearing.h"
#include "boxes/BoxesHintSearch.h"
#include "boxes/BoxesSolver.h"
#include "boxes/BoxesSolverPrunes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef __linux__
#include <filesystem>
#include <sched.h>
#endif

using namespace tivaro;
using namespace tivaro::testing;

namespace {

using Clock = std::chrono::steady_clock;

BlockBoardCells Cells(const std::vector<std::string>& picture)
{
    ScriptedRandom random;
    BoxesGame game(random);
    SetBoard(game, picture);
    return game.BlockBoard;
}

BlockBoardCells Deal(int32_t colours, uint32_t seed)
{
    ScriptedRandom random({}, seed);
    random.RecordBounds = false;
    BoxesGame game(random);
    game.ColourCount = colours;
    game.DealBlockBoard();
    return game.BlockBoard;
}

// Presses the cells one after the other through the game's own rules; the
// board each leaves, written as SetBoard's picture of the bottom rows.
bool PressesClear(const BlockBoardCells& board, const std::vector<CellPos>& presses, std::string& trace)
{
    ScriptedRandom random;
    BoxesGame game(random);
    game.BlockBoard = board;
    for (const CellPos press : presses) {
        std::ostringstream step;
        step << "(" << press.Col << "," << press.Row << ") ";
        trace += step.str();
        if (game.FindGroup(press) < 2 || game.At(press) == 0)
            return false;
        game.RemoveGroup();
    }
    for (const auto& line : Picture(game))
        if (line.find_first_not_of('.') != std::string::npos)
            return false;
    return true;
}

// Random boards in the bottom-left corner: full rectangles, or settled
// columns of random heights (the rest of the board empty).
std::vector<BlockBoardCells> SmallBoards(int32_t cols, int32_t rows, int32_t colours, int32_t count, uint32_t seed)
{
    ScriptedRandom random({}, seed);
    random.RecordBounds = false;
    std::vector<BlockBoardCells> boards;
    for (int32_t i = 0; i < count; ++i) {
        BlockBoardCells board{};
        const bool ragged = i % 2 == 1;
        for (int32_t c = 1; c <= cols; ++c) {
            const int32_t height = ragged ? random.Uniform(rows) + 1 : rows;
            for (int32_t r = BoxesGame::Rows - height + 1; r <= BoxesGame::Rows; ++r)
                board[c][r] = random.Uniform(colours) + 1;
        }
        boards.push_back(board);
    }
    return boards;
}

template <typename Done>
bool WaitFor(Done done, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto until = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A pictured board and whether the exhaustive search clears it.
struct PicturedBoard {
    std::vector<std::string> Picture;
    bool Clearable;
};

// The solver settles each board as the exhaustive search does, with a way
// that clears it or no press at all; with DeadBeforeAnyMove, the dead ones
// before it tries a move (the prunes alone see them).
enum Prunes { MaySearch, DeadBeforeAnyMove };
void ExpectSettledAsTheExhaustiveSearch(const std::vector<PicturedBoard>& cases, Prunes prunes = MaySearch)
{
    for (const PicturedBoard& c : cases) {
        const BlockBoardCells board = Cells(c.Picture);
        ExhaustiveClearing exhaustive;
        ASSERT_EQ(exhaustive.Clearable(board), c.Clearable) << c.Picture.back();
        BoxesSolver solver;
        const SolverResult result = solver.Solve(board);
        std::string trace;
        if (c.Clearable) {
            EXPECT_EQ(result.Verdict, SolverVerdict::Clearable) << c.Picture.back();
            EXPECT_TRUE(PressesClear(board, result.Presses, trace)) << c.Picture.back() << ": " << trace;
        } else {
            EXPECT_EQ(result.Verdict, SolverVerdict::Dead) << c.Picture.back();
            EXPECT_TRUE(result.Presses.empty());
            if (prunes == DeadBeforeAnyMove) {
                EXPECT_EQ(result.Nodes, 0) << c.Picture.back();
            }
        }
    }
}

} // namespace

// Pictures as SetBoard draws them: top row first, filling the bottom rows.
TEST(BoxesSolver, SettlesPicturedBoardsAsTheExhaustiveSearchDoes)
{
    const std::vector<PicturedBoard> cases = {
        {{"11"}, true},
        {{"12", "12"}, true},
        {{"12", "21", "11"}, false},          // one move, which leaves a lone 1
        {{"1122", "2211"}, true},             // the 2s first, then all the 1s touch
        {{"12"}, false},                      // no group
        {{"112"}, false},                     // a colour with one block
        {{"1", "2", "1", "2"}, false},        // each pair waits for the other to go first
        {{"1.", "2.", "13", "23"}, false},    // the 3s can go, which changes nothing
        {{"3....", "23...", "123.3", "11223"}, true},
        {{"1.", "2.", "23", "13"}, true},     // the 2s go, then the 1s meet
    };
    ExpectSettledAsTheExhaustiveSearch(cases);
}

// Boards of a few dozen blocks, settled in the bottom-left corner: with
// gravity and columns closing leftwards they play exactly as a small board.
// One solver for all of them, so that positions proven dead on one board are
// also used (and must be right) on the others.
TEST(BoxesSolver, AgreesWithTheExhaustiveSearchOnSmallBoards)
{
    struct Kind {
        int32_t Cols, Rows, Colours, Count;
    };
    BoxesSolver solver;
    int32_t clearable = 0;
    int32_t dead = 0;
    for (const Kind kind : {Kind{4, 5, 3, 150}, Kind{4, 5, 4, 150}, Kind{5, 6, 3, 60}, Kind{5, 6, 4, 60}}) {
        const auto boards = SmallBoards(kind.Cols, kind.Rows, kind.Colours, kind.Count,
                                        static_cast<uint32_t>(100 * kind.Cols + kind.Colours));
        for (size_t i = 0; i < boards.size(); ++i) {
            const BlockBoardCells& board = boards[i];
            ExhaustiveClearing exhaustive;
            const bool expected = exhaustive.Clearable(board);
            const SolverResult result = solver.Solve(board);
            ScriptedRandom random;
            BoxesGame shown(random);
            shown.BlockBoard = board;
            std::ostringstream where;
            where << kind.Cols << "x" << kind.Rows << ", " << kind.Colours << " colours, board " << i << "\n";
            for (const auto& line : Picture(shown, kind.Rows))
                where << line << "\n";
            std::string trace;
            if (expected) {
                ++clearable;
                ASSERT_EQ(result.Verdict, SolverVerdict::Clearable) << where.str();
                EXPECT_TRUE(PressesClear(board, result.Presses, trace)) << where.str() << trace;
            } else {
                ++dead;
                ASSERT_EQ(result.Verdict, SolverVerdict::Dead) << where.str();
            }
        }
    }
    // Both answers were exercised.
    EXPECT_GT(clearable, 50);
    EXPECT_GT(dead, 50);
}

namespace {

// Random boards of each kind, seeded from `seed`, that the solver must
// settle as the exhaustive search does, with a way that clears the board
// when there is one. How many of each it met.
struct BoardKind {
    int32_t Cols, Rows, Colours, Count;
};
struct Verdicts {
    int32_t Clearable = 0, Dead = 0;
};
Verdicts AgreeWithTheExhaustiveSearch(BoxesSolver& solver, std::span<const BoardKind> kinds, uint32_t seed)
{
    Verdicts verdicts;
    for (const BoardKind& kind : kinds) {
        const auto boards = SmallBoards(kind.Cols, kind.Rows, kind.Colours, kind.Count,
                                        static_cast<uint32_t>(seed + 100 * kind.Cols + kind.Colours));
        for (size_t i = 0; i < boards.size(); ++i) {
            const BlockBoardCells& board = boards[i];
            ExhaustiveClearing exhaustive;
            const bool expected = exhaustive.Clearable(board);
            const SolverResult result = solver.Solve(board);
            ScriptedRandom random;
            BoxesGame shown(random);
            shown.BlockBoard = board;
            std::ostringstream where;
            where << kind.Cols << "x" << kind.Rows << ", " << kind.Colours << " colours, board " << i << "\n";
            for (const auto& line : Picture(shown, kind.Rows))
                where << line << "\n";
            verdicts.Clearable += expected;
            verdicts.Dead += !expected;
            EXPECT_EQ(result.Verdict, expected ? SolverVerdict::Clearable : SolverVerdict::Dead) << where.str();
            if (result.Verdict != (expected ? SolverVerdict::Clearable : SolverVerdict::Dead))
                return verdicts;
            std::string trace;
            if (expected) {
                EXPECT_TRUE(PressesClear(board, result.Presses, trace)) << where.str() << trace;
            }
        }
    }
    return verdicts;
}


} // namespace

// Wide, low boards: many groups far enough apart to commute, which the
// prover tries in one order only; and boards of five colours, whose groups
// of few blocks the prunes work on most.
TEST(BoxesSolver, AgreesWithTheExhaustiveSearchOnWideBoards)
{
    BoxesSolver solver;
    const BoardKind kinds[] = {{10, 3, 3, 30}, {10, 3, 4, 30}, {8, 4, 4, 20}, {6, 5, 5, 20}};
    const Verdicts verdicts = AgreeWithTheExhaustiveSearch(solver, kinds, 7000);
    EXPECT_GT(verdicts.Clearable, 15);
    EXPECT_GT(verdicts.Dead, 15);
}

// A colour of two or three blocks with one of them alone at the bottom of
// its column goes at the bottom row, so all below its other blocks goes
// first. Each dead board here is proven so before any move is tried.
TEST(BoxesSolver, AColourAtTheBottomWaitsForWhatLiesBelowItsOtherBlocks)
{
    const std::vector<PicturedBoard> cases = {
        {{"21..", "1233"}, false}, // the 1s wait for the 2 below, the 2s for the 1 below
        {{"231", "132"}, false},   // the same across a column that empties
        {{".1.", "122"}, true},    // the 2s go first, as they must
        {{"2.", "1.", "12"}, true}, // the 1s meet in column 1; then the 2s
    };
    ExpectSettledAsTheExhaustiveSearch(cases, DeadBeforeAnyMove);
}

// A block with none of its colour beside it goes after what every way to
// another of its colour needs first; with colours that go at one press that
// closes cycles no colour of two or three blocks closes alone. Dead boards
// are proven so before any move; the clearable ones are near misses.
TEST(BoxesSolver, ABlockWaitsForWhatEveryWayToItsColourNeeds)
{
    const std::vector<PicturedBoard> cases = {
        {{"2", "2", "1", "2", "1", "2"}, false},       // the middle 2 waits for a 1, the 1s for it
        {{"2.", "2.", "1.", "22", "13", "23"}, true},  // the middle 2 has a 2 beside it
        {{"2", "1", "2", "2", "1", "2"}, true},        // the middle 2s go first
        {{"1...", "2...", "3...", "1.3.", "2222"}, false}, // the 1s wait for the 2 between, which waits for a 1 below it
    };
    ExpectSettledAsTheExhaustiveSearch(cases, DeadBeforeAnyMove);
}

// The prunes on their own, on every position of random games on small
// boards of many colours: each one they rule out, the exhaustive search
// cannot clear either. The search's agreement alone would hide a wrong
// prune where another way still settles the board.
TEST(BoxesSolver, EveryPositionThePrunesRuleOutIsDead)
{
    const BoardKind kinds[] = {{5, 4, 5, 150}, {4, 5, 5, 150}, {6, 4, 6, 150}, {5, 5, 4, 150}, {6, 5, 6, 60}};
    int32_t ruledOut = 0;
    int32_t onlyBySingles = 0; // beyond the colours of two or three blocks
    for (const BoardKind& kind : kinds) {
        const auto boards = SmallBoards(kind.Cols, kind.Rows, kind.Colours, kind.Count,
                                        static_cast<uint32_t>(11000 + 100 * kind.Cols + kind.Colours));
        ScriptedRandom moves({}, 11);
        moves.RecordBounds = false;
        for (size_t i = 0; i < boards.size(); ++i) {
            ScriptedRandom random;
            BoxesGame game(random);
            game.BlockBoard = boards[i];
            for (;;) {
                solver::Position p;
                ASSERT_TRUE(solver::FromCells(game.BlockBoard, p));
                if (solver::CannotBeCleared(p)) {
                    ++ruledOut;
                    onlyBySingles += !solver::QuicklyCannotBeCleared(p);
                    ExhaustiveClearing exhaustive;
                    std::ostringstream where;
                    where << kind.Cols << "x" << kind.Rows << ", " << kind.Colours << " colours, board " << i << "\n";
                    for (const auto& line : Picture(game, kind.Rows))
                        where << line << "\n";
                    ASSERT_FALSE(exhaustive.Clearable(game.BlockBoard)) << where.str();
                }
                const std::vector<CellPos> groups = GroupsOf(game);
                if (groups.empty())
                    break;
                game.FindGroup(groups[moves.Uniform(static_cast<int32_t>(groups.size()))]);
                game.RemoveGroup();
            }
        }
    }
    EXPECT_GT(ruledOut, 1000);
    EXPECT_GT(onlyBySingles, 75);
}

// Many colours on few cells: most have two or three blocks, where the
// order prunes work; one solver, so that its kept dead positions are tried too.
TEST(BoxesSolver, AgreesWithTheExhaustiveSearchWhereColoursHaveFewBlocks)
{
    BoxesSolver solver;
    const BoardKind kinds[] = {{5, 3, 5, 400}, {4, 4, 5, 400}, {6, 3, 6, 400}, {4, 5, 6, 400}};
    const Verdicts verdicts = AgreeWithTheExhaustiveSearch(solver, kinds, 9000);
    EXPECT_GT(verdicts.Clearable, 20);
    EXPECT_GT(verdicts.Dead, 20);
}

TEST(BoxesSolver, DealsOfTwoToFiveColoursAreClearedByTheirPresses)
{
    BoxesSolver solver;
    for (int32_t colours = 2; colours <= 5; ++colours) {
        for (uint32_t seed = 1; seed <= 3; ++seed) {
            const BlockBoardCells board = Deal(colours, seed);
            const SolverResult result = solver.Solve(board, {2'000'000, 0});
            ASSERT_EQ(result.Verdict, SolverVerdict::Clearable) << colours << " colours, seed " << seed;
            std::string trace;
            EXPECT_TRUE(PressesClear(board, result.Presses, trace)) << trace;
        }
    }
}

TEST(BoxesSolver, EmptyBoardIsClearedByNoPresses)
{
    BoxesSolver solver;
    const SolverResult result = solver.Solve(BlockBoardCells{});
    EXPECT_EQ(result.Verdict, SolverVerdict::Clearable);
    EXPECT_TRUE(result.Presses.empty());
}

// The solver's board model holds only settled boards with colours 1..9.
TEST(BoxesSolver, BoardsThatAreNotSettledGiveUnknownAtOnce)
{
    BlockBoardCells floating = Cells({"1", ".", "1"});
    BlockBoardCells gap = Cells({"1.1"});
    BlockBoardCells badColour = Cells({"11"});
    badColour[2][BoxesGame::Rows] = 10;
    BlockBoardCells negative = Cells({"11"});
    negative[1][BoxesGame::Rows] = -1;
    BoxesSolver solver;
    for (const auto& board : {floating, gap, badColour, negative}) {
        const SolverResult result = solver.Solve(board);
        EXPECT_EQ(result.Verdict, SolverVerdict::Unknown);
        EXPECT_TRUE(result.Presses.empty());
        EXPECT_EQ(result.Nodes, 0);
    }
}

TEST(BoxesSolver, BudgetsEndTheSearchWithUnknown)
{
    // Nine colours: far beyond these budgets.
    const BlockBoardCells board = Deal(9, 1);
    BoxesSolver solver;
    const SolverResult byNodes = solver.Solve(board, {1000, 0});
    EXPECT_EQ(byNodes.Verdict, SolverVerdict::Unknown);
    EXPECT_LE(byNodes.Nodes, 1001);
    EXPECT_FALSE(byNodes.Cancelled);
    const SolverResult byTime = solver.Solve(board, {0, 20'000});
    EXPECT_EQ(byTime.Verdict, SolverVerdict::Unknown);
    EXPECT_GE(byTime.Microseconds, 20'000);
}

// Zero or less is no limit, and so is a limit past what the clock can hold
// (INT64_MAX microseconds once wrapped into the past and ended the search at
// once; INT64_MIN overflowed).
TEST(BoxesSolver, BudgetsAtTheEdgesMeanNoLimit)
{
    const BlockBoardCells dealt = Deal(5, 1); // hundreds of positions
    const BlockBoardCells dead = Cells({"12", "21", "11"});
    const std::vector<SolverBudget> budgets = {
        {0, 0},        {-1, -1},       {INT64_MIN, INT64_MIN}, {0, INT64_MIN},
        {0, INT64_MAX}, {INT64_MAX, 0}, {INT64_MAX, INT64_MAX}, {INT64_MIN, INT64_MAX},
    };
    for (const SolverBudget budget : budgets) {
        BoxesSolver solver;
        const SolverResult result = solver.Solve(dealt, budget);
        ASSERT_EQ(result.Verdict, SolverVerdict::Clearable) << budget.Nodes << ", " << budget.Microseconds;
        EXPECT_TRUE(ReplayClears(dealt, result.Presses));
        EXPECT_GT(result.Nodes, 64);
        EXPECT_EQ(solver.Solve(dead, budget).Verdict, SolverVerdict::Dead);
    }
}

TEST(BoxesSolver, CancelEndsTheSearch)
{
    const BlockBoardCells board = Deal(9, 2);
    BoxesSolver solver;
    std::atomic<bool> cancel{true};
    const SolverResult before = solver.Solve(board, {}, &cancel);
    EXPECT_EQ(before.Verdict, SolverVerdict::Unknown);
    EXPECT_TRUE(before.Cancelled);

    // No budget: only the flag ends it.
    cancel = false;
    SolverResult during;
    std::thread search([&] { during = solver.Solve(board, {}, &cancel); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto asked = Clock::now();
    cancel = true;
    search.join();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
    EXPECT_EQ(during.Verdict, SolverVerdict::Unknown);
    EXPECT_TRUE(during.Cancelled);
    EXPECT_LT(took.count(), 1000) << "a search went on for " << took.count() << " ms after its cancel";
}

TEST(BoxesSolver, MemoryStaysWithinItsLimitAndResetFreesIt)
{
    constexpr size_t Limit = size_t{8} << 20;
    BoxesSolver solver(Limit);
    // A hard position: the table fills and gives up its weakest entries.
    solver.Solve(Deal(6, 3), {300'000, 0});
    EXPECT_GT(solver.MemoryInUse(), size_t{1} << 20);
    EXPECT_LE(solver.PeakMemory(), Limit);
    solver.Reset();
    EXPECT_LT(solver.MemoryInUse(), size_t{64} << 10);
    // Still sound after a reset.
    EXPECT_EQ(solver.Solve(Cells({"12", "21", "11"})).Verdict, SolverVerdict::Dead);
}

TEST(BoxesHintSearch, PollBeforeAnyStartAndAfterStopIsIdle)
{
    BoxesHintSearch hints;
    EXPECT_EQ(hints.Poll().Status, HintStatus::Idle);
    hints.Start(Cells({"11"}));
    hints.Stop();
    EXPECT_EQ(hints.Poll().Status, HintStatus::Idle);
    EXPECT_FALSE(hints.Poll().Press.has_value());
}

TEST(BoxesHintSearch, TheResultIsForTheBoardLastStarted)
{
    const BlockBoardCells clearable = Cells({"1.", "2.", "23", "13"});
    const BlockBoardCells dead = Cells({"12", "21", "11"});
    BoxesHintSearch hints;
    for (int round = 0; round < 20; ++round) {
        // Started back to back: only the last one's answer may show.
        const bool endOnDead = round % 2 == 0;
        hints.Start(endOnDead ? clearable : dead);
        hints.Start(endOnDead ? dead : clearable);
        ASSERT_TRUE(WaitFor([&] { return hints.Poll().Status != HintStatus::Searching; }));
        const Hint hint = hints.Poll();
        if (endOnDead) {
            EXPECT_EQ(hint.Status, HintStatus::Dead);
            EXPECT_FALSE(hint.Press.has_value());
        } else {
            ASSERT_EQ(hint.Status, HintStatus::Clearable);
            ASSERT_TRUE(hint.Press.has_value());
            // A group of two or more, after which the board can still be cleared.
            ScriptedRandom random;
            BoxesGame game(random);
            game.BlockBoard = clearable;
            ASSERT_GE(game.FindGroup(*hint.Press), 2);
            game.RemoveGroup();
            ExhaustiveClearing exhaustive;
            EXPECT_TRUE(exhaustive.Clearable(game.BlockBoard));
        }
    }
}

TEST(BoxesHintSearch, StartDuringASearchCancelsIt)
{
    // A long budget: the nine-colour search would take it all if not cancelled.
    BoxesHintSearch hints({0, 600'000'000});
    hints.Start(Deal(9, 4));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(hints.Poll().Status, HintStatus::Searching);
    hints.Start(Cells({"11"}));
    ASSERT_TRUE(WaitFor([&] { return hints.Poll().Status != HintStatus::Searching; }));
    EXPECT_EQ(hints.Poll().Status, HintStatus::Clearable);
    EXPECT_EQ(hints.Poll().Press, (CellPos{1, BoxesGame::Rows}));
}

TEST(BoxesHintSearch, ABudgetSpentGivesUnknown)
{
    BoxesHintSearch hints({1000, 0});
    hints.Start(Deal(9, 5));
    ASSERT_TRUE(WaitFor([&] { return hints.Poll().Status != HintStatus::Searching; }));
    EXPECT_EQ(hints.Poll().Status, HintStatus::Unknown);
}

TEST(BoxesHintSearch, DestructionDuringASearchReturnsAtOnce)
{
    for (int round = 0; round < 5; ++round) {
        auto hints = std::make_unique<BoxesHintSearch>(SolverBudget{0, 600'000'000});
        hints->Start(Deal(9, 6 + static_cast<uint32_t>(round)));
        std::this_thread::sleep_for(std::chrono::milliseconds(10 * round));
        const auto asked = Clock::now();
        hints.reset();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
        EXPECT_LT(took.count(), 1000) << "the destructor waited " << took.count() << " ms for the search";
    }
}

// Stop leaves a running search to free its memory on its own; a Start right
// after it, or a Stop after that, must still get its own answer.
TEST(BoxesHintSearch, StopDuringASearchThenStartAnswersTheNewBoard)
{
    BoxesHintSearch hints({0, 600'000'000});
    for (int round = 0; round < 6; ++round) {
        hints.Start(Deal(9, 20 + static_cast<uint32_t>(round)));
        std::this_thread::sleep_for(std::chrono::milliseconds(5 * round));
        hints.Stop();
        EXPECT_EQ(hints.Poll().Status, HintStatus::Idle);
        if (round % 3 == 2)
            hints.Stop(); // a second Stop, as the game's end and a new game's deal may both give
        hints.Start(Cells({"12", "21", "11"}));
        ASSERT_TRUE(WaitFor([&] { return hints.Poll().Status != HintStatus::Searching; }));
        EXPECT_EQ(hints.Poll().Status, HintStatus::Dead);
    }
}

// A pause ends the search under way and holds back those started during it;
// on resume each is searched (again) and answers.
TEST(BoxesHintSearch, APausedSearchWaitsAndAnswersOnResume)
{
    BoxesHintSearch hints({0, 600'000'000});
    hints.Start(Deal(9, 30));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    hints.Pause(true);
    hints.Pause(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(hints.Poll().Status, HintStatus::Searching);
    const BlockBoardCells clearable = Cells({"1.", "2.", "23", "13"});
    const BlockBoardCells dead = Cells({"12", "21", "11"});
    // The shown board dead, the earlier one clearable: both are answered.
    const std::vector<BlockBoardCells> boards = {dead, clearable};
    hints.Start(boards);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(hints.Poll(0).Status, HintStatus::Searching);
    EXPECT_EQ(hints.Poll(1).Status, HintStatus::Searching);
    hints.Pause(false);
    ASSERT_TRUE(WaitFor([&] { return hints.Poll(1).Status != HintStatus::Searching; }));
    EXPECT_EQ(hints.Poll(0).Status, HintStatus::Dead);
    EXPECT_EQ(hints.Poll(1).Status, HintStatus::Clearable);
    // Stop while paused still frees; the next Start waits for the resume.
    hints.Pause(true);
    hints.Stop();
    EXPECT_EQ(hints.Poll().Status, HintStatus::Idle);
    hints.Start(Cells({"11"}));
    EXPECT_EQ(hints.Poll().Status, HintStatus::Searching);
    hints.Pause(false);
    ASSERT_TRUE(WaitFor([&] { return hints.Poll().Status != HintStatus::Searching; }));
    EXPECT_EQ(hints.Poll().Status, HintStatus::Clearable);
}

// Once a game's searches have used its CPU, boards give Unknown until a new
// game (a deal, or after Stop) brings a fresh allowance.
TEST(BoxesHintSearch, AGameSpendsAtMostItsCpuBudget)
{
    // No limit a board: only the game's CPU ends this search.
    BoxesHintSearch hints({0, 0}, BoxesSolver::DefaultMemoryLimit, 30'000);
    const BlockBoardCells hard = Deal(9, 7);
    hints.Start(hard);
    ASSERT_TRUE(WaitFor([&] { return hints.Poll().Status != HintStatus::Searching; }));
    EXPECT_EQ(hints.Poll().Status, HintStatus::Unknown);
    hints.Stop();
    hints.Start(Cells({"11"}));
    ASSERT_TRUE(WaitFor([&] { return hints.Poll().Status != HintStatus::Searching; }));
    EXPECT_EQ(hints.Poll().Status, HintStatus::Clearable);
    // A fresh deal is a new game too.
    hints.Start(hard);
    ASSERT_TRUE(WaitFor([&] { return hints.Poll().Status != HintStatus::Searching; }));
    EXPECT_EQ(hints.Poll().Status, HintStatus::Unknown);
    hints.Start(Deal(3, 1));
    ASSERT_TRUE(WaitFor([&] { return hints.Poll().Status != HintStatus::Searching; }));
    EXPECT_EQ(hints.Poll().Status, HintStatus::Clearable);
}

#ifdef __linux__
TEST(BoxesHintSearch, TheWorkerRunsAtIdlePriority)
{
    BoxesHintSearch hints({0, 600'000'000});
    hints.Start(Deal(9, 8));
    auto idleThreads = [] {
        int32_t idle = 0;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
            idle += sched_getscheduler(std::stoi(task.path().filename().string())) == SCHED_IDLE;
        return idle;
    };
    EXPECT_TRUE(WaitFor([&] { return idleThreads() == 1; }, std::chrono::seconds(5)));
}
#endif
