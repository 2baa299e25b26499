// How fast BoxesSolver settles boards, and how often random deals can be
// cleared. Every answer is checked: a clearing sequence by replaying it
// through BoxesGame, "dead" on small boards against a plain exhaustive search.
//
//   solver_bench                  the figures for bench/run (deals and positions, 10 s a board)
//   solver_bench [--deals N] [--positions N] [--moves M] [--budget-ms B] [--colours 2-9] [--small N] [--jobs J]
//   solver_bench --pace [--games N] [--colours 5-7] [--players random,largest] [--budget-ms B] [--game-cpu-ms C]
//   solver_bench --teardown       how long ~BoxesHintSearch and Stop take during a search, idle and with every core
//   busy solver_bench --table docs/solvability.md [--deals N[,N...]] [--positions N] [--moves M] [--nodes N]
//                     [--colours 2-9] [--jobs J]
//
// --deals takes one count, or one per colour count from the first.
//
// Boards are dealt by BoxesGame's own DealBlockBoard from a seeded source
// (ScriptedRandom's engine, seed given below); "positions" are such deals
// after 20 moves (or --moves), each a group chosen at random among those of two or more.
//
// --pace plays seeded games as a player who takes no hints would (random
// groups, or the largest group first), and searches each position as the
// game's hint search does: one solver kept for the game, a budget a board
// and a CPU budget for the game. It gives the share of positions on which H
// would answer 1 s and 3 s after the move, and the CPU the search spends.
#include "ExhaustiveClearing.h"
#include "boxes/BoxesHintSearch.h"
#include "boxes/BoxesSolver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <memory>
#include <mutex>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace tivaro;

namespace {

// Random moves before a position; --moves sets it (nearer the end, more of
// the positions are dead and the prover's prunes count for more).
int32_t RandomMoves = 20;

// Keeps the random streams apart: for one colour count deals and positions start 500000 apart, and
// the next colour count starts at 1000003 more, so no seed repeats while index stays below 500000.
// With 2 colours and index 7 a deal gets 2000013 and a position 2500013. A position is therefore
// not the deal of the same index played on.
uint32_t SeedOf(int32_t colours, int32_t index, bool afterMoves)
{
    return static_cast<uint32_t>(1000003 * colours + (afterMoves ? 500000 : 0) + index);
}

// A seeded deal, then (for a position) random moves.
BlockBoardCells Board(int32_t colours, int32_t index, bool afterMoves)
{
    // One source both deals the board and picks the moves, so a board follows from its three
    // arguments alone, whichever thread builds it and in whatever order.
    ScriptedRandom random({}, SeedOf(colours, index, afterMoves));
    random.RecordBounds = false;
    BoxesGame game(random);
    game.ColourCount = colours;
    game.DealBlockBoard();
    // A deal skips the loop at once. A position may end up with fewer moves than asked, as the
    // loop stops when no group is left.
    for (int32_t move = 0; afterMoves && move < RandomMoves; ++move) {
        const std::vector<CellPos> groups = testing::GroupsOf(game);
        if (groups.empty())
            break;
        // RemoveGroup takes no argument and works on the group FindGroup has just found, so the
        // two must stay in this order.
        game.FindGroup(groups[random.Uniform(static_cast<int32_t>(groups.size()))]);
        game.RemoveGroup();
    }
    return game.BlockBoard;
}

// Dead verdicts on boards up to this many blocks are checked by the
// exhaustive search too (larger ones would take it too long).
constexpr int32_t CheckedDeadBlocks = 40;

// Counts the cells that are not 0, the value of an empty cell.
int32_t Blocks(const BlockBoardCells& board)
{
    int32_t blocks = 0;
    for (const auto& column : board)
        for (const int32_t v : column)
            blocks += v != 0;
    return blocks;
}

// What one board gave. Wrong stays false for an Unknown verdict, since there is no claim to check.
struct Outcome {
    SolverVerdict Verdict = SolverVerdict::Unknown;
    double Ms = 0;
    double CpuSeconds = 0; // of the thread that solved it
    int64_t Nodes = 0;
    size_t PeakBytes = 0;
    bool Wrong = false;
    bool DeadChecked = false; // by the exhaustive search
};

// Counts the calling thread alone, so other jobs running at the same time do not add to it. Only
// the difference between two readings on the same thread means anything.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

Outcome SolveOne(const BlockBoardCells& board, SolverBudget budget)
{
    BoxesSolver solver;
    const double cpu = ThreadCpuSeconds();
    const SolverResult r = solver.Solve(board, budget);
    Outcome o{
        r.Verdict, static_cast<double>(r.Microseconds) / 1000.0, ThreadCpuSeconds() - cpu, r.Nodes, solver.PeakMemory(),
        false};
    if (r.Verdict == SolverVerdict::Clearable)
        o.Wrong = !ReplayClears(board, r.Presses);
    if (r.Verdict == SolverVerdict::Dead && Blocks(board) <= CheckedDeadBlocks) {
        testing::ExhaustiveClearing exhaustive;
        o.Wrong = exhaustive.Clearable(board);
        o.DeadChecked = true;
    }
    return o;
}

// The nearest-rank quantile: the value at rank ceil(q * n), never a mix of two. For 5 values q =
// 0.5 gives rank 3, index 2; for 4 values rank 2, the lower of the middle two. q must be above 0,
// since the rank less one is unsigned. An empty list gives NAN. The vector is a copy because it is
// sorted here.
double Quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(std::ceil(q * static_cast<double>(v.size()))) - 1)];
}

// Linux reports ru_maxrss in kilobytes. It is the peak of the whole process, all threads together,
// unlike the solver's own PeakMemory.
double PeakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Runs `count` jobs on `jobs` threads; results in index order.
template <typename F>
std::vector<Outcome> RunAll(int32_t count, int32_t jobs, F solve)
{
    // Sized before any thread starts and never resized, so each thread can write its own elements
    // without a lock.
    std::vector<Outcome> out(static_cast<size_t>(count));
    std::atomic<int32_t> next{0};
    auto work = [&]() {
        // The atomic increment hands out each index once. A thread that finishes early just takes
        // the next one, which matters because boards differ widely in cost.
        for (int32_t i; (i = next++) < count;)
            out[i] = solve(i);
    };
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread is a worker too; with one job no thread is created.
    for (int32_t j = 1; j < jobs; ++j)
        threads.emplace_back(work);
    work();
    for (auto& t : threads)
        t.join();
    return out;
}

struct Options {
    int32_t FirstColours = 2, LastColours = 9;
    std::vector<int32_t> Deals; // one count for all colour counts, or one for each from the first
    int32_t Positions = -1;     // -1: the default for the colour count

    // Deals for a colour count: `fallback` when none were given.
    int32_t DealsFor(int32_t colours, int32_t fallback) const
    {
        if (Deals.empty())
            return fallback;
        return Deals[std::min<size_t>(static_cast<size_t>(colours - FirstColours), Deals.size() - 1)];
    }
    int32_t BudgetMs = 10000;
    bool Pace = false;
    bool TeardownOnly = false;
    int32_t Games = 10;
    std::vector<std::string> Players{"random", "largest"};
    int64_t GameCpuMs = BoxesHintSearch::DefaultGameCpu / 1000;
    int64_t Nodes = 1000000;
    int32_t Jobs = 1;
    int32_t SmallBoards = 100;
    std::string Table;
};

// ---- The figures for bench/run ----

// Up to 5 colours most boards settle in milliseconds, so many; from 6 colours
// many run the whole budget.
int32_t DefaultCount(int32_t colours, bool afterMoves) { return colours <= 5 ? (afterMoves ? 300 : 1000) : 40; }

void PrintRow(const char* kind, int32_t colours, const std::vector<Outcome>& all, int32_t budgetMs, int64_t& wrong,
              int64_t& deadChecked)
{
    if (all.empty())
        return;
    int32_t clear = 0, dead = 0, in100 = 0, in1s = 0, inBudget = 0;
    std::vector<double> ms;
    size_t peak = 0;
    for (const Outcome& o : all) {
        clear += o.Verdict == SolverVerdict::Clearable;
        dead += o.Verdict == SolverVerdict::Dead;
        const bool settled = o.Verdict != SolverVerdict::Unknown;
        in100 += settled && o.Ms <= 100;
        in1s += settled && o.Ms <= 1000;
        inBudget += settled && o.Ms <= budgetMs;
        ms.push_back(settled ? o.Ms : INFINITY); // unsettled: beyond the budget
        peak = std::max(peak, o.PeakBytes);
        wrong += o.Wrong;
        deadChecked += o.DeadChecked;
    }
    const double n = static_cast<double>(all.size());
    auto share = [&](int32_t k) { return 100.0 * k / n; };
    auto time = [&](double q) {
        const double t = Quantile(ms, q);
        char text[32];
        if (std::isinf(t))
            std::snprintf(text, sizeof text, ">%d", budgetMs);
        else
            std::snprintf(text, sizeof text, "%.1f", t);
        return std::string(text);
    };
    // Goals: up to 5 colours within 100 ms (deals 99.9 %, positions 99 %);
    // deals of 6 colours 99 % and of 7 colours 90 % within 1 s; of 8 and 9, 50 % within 10 s.
    std::string goal = "(report)", verdict;
    const bool deals = std::strcmp(kind, "deals") == 0;
    if (colours <= 5) {
        const double want = deals ? 99.9 : 99.0;
        goal = (deals ? ">=99.9% in 100ms" : ">=99% in 100ms");
        verdict = share(in100) >= want ? "PASS" : "MISS";
    } else if (deals && colours <= 7 && budgetMs >= 1000) {
        const double want = colours == 6 ? 99.0 : 90.0;
        goal = colours == 6 ? ">=99% in 1s" : ">=90% in 1s";
        verdict = share(in1s) >= want ? "PASS" : "MISS";
    } else if (deals && budgetMs >= 10000) {
        goal = ">=50% in 10s";
        verdict = share(inBudget) >= 50.0 ? "PASS" : "MISS";
    }
    std::printf("  %d  %-9s %5zu  %6.1f%%  %6.1f%%  %6.1f%%  %7s  %7s  %6.1f  %5.1f/%5.1f/%5.1f%%  %-17s %s\n", colours,
                kind, all.size(), share(in100), share(in1s), share(inBudget), time(0.5).c_str(), time(0.95).c_str(),
                static_cast<double>(peak) / (1 << 20), share(clear), share(dead),
                share(static_cast<int32_t>(all.size()) - clear - dead), goal.c_str(), verdict.c_str());
    std::fflush(stdout);
}

// Small boards in the bottom-left corner (the rest empty behaves exactly as a
// board of that size): the solver's verdict against the exhaustive search.
void CheckSmallBoards(int32_t perKind, int64_t& wrong)
{
    struct Kind {
        int32_t Cols, Rows, Colours;
    };
    int32_t boards = 0, dead = 0, disagree = 0;
    for (const Kind kind : {Kind{4, 5, 3}, Kind{4, 5, 4}, Kind{5, 6, 3}, Kind{5, 6, 4}}) {
        ScriptedRandom random({}, static_cast<uint32_t>(kind.Cols * 100 + kind.Rows * 10 + kind.Colours));
        random.RecordBounds = false;
        for (int32_t i = 0; i < perKind; ++i) {
            BlockBoardCells board{};
            for (int32_t c = 1; c <= kind.Cols; ++c)
                for (int32_t r = BoxesGame::Rows - kind.Rows + 1; r <= BoxesGame::Rows; ++r)
                    board[c][r] = random.Uniform(kind.Colours) + 1;
            BoxesSolver solver;
            const SolverResult r = solver.Solve(board);
            testing::ExhaustiveClearing exhaustive;
            const bool clearable = exhaustive.Clearable(board);
            ++boards;
            dead += !clearable;
            const bool agrees = r.Verdict == SolverVerdict::Clearable ? clearable && ReplayClears(board, r.Presses)
                                                                      : r.Verdict == SolverVerdict::Dead && !clearable;
            disagree += !agrees;
        }
    }
    wrong += disagree;
    std::printf("  small boards (4x5 and 5x6, 3 and 4 colours, %d of each): %d boards, %d dead by the exhaustive "
                "search, %d verdicts that differ from it\n",
                perKind, boards, dead, disagree);
}

// The averages over one and five minutes, printed before and after the run so that a busy machine
// shows up beside the timings.
std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five;
    in >> one >> five;
    return one + " " + five;
}

int Figures(const Options& options)
{
    std::printf("BoxesSolver: one core, a budget of %d ms (wall clock) a board; deals by DealBlockBoard (seed "
                "1000003 x colours + i), positions after %d random moves (seed + 500000); load average %s\n",
                options.BudgetMs, RandomMoves, LoadAverage().c_str());
    char budgetColumn[32];
    std::snprintf(budgetColumn, sizeof budgetColumn, "<=%gs", options.BudgetMs / 1000.0);
    std::printf("  %s  %-9s %5s  %7s  %7s  %7s  %7s  %7s  %6s  %-19s  %-17s %s\n", "c", "boards", "n", "<=100ms",
                "<=1s", budgetColumn, "median", "p95", "peakMB", "clear/dead/unknown", "goal", "result");
    int64_t wrong = 0;
    int64_t deadChecked = 0;
    const auto began = std::chrono::steady_clock::now();
    const SolverBudget budget{0, int64_t{options.BudgetMs} * 1000};
    for (int32_t colours = options.FirstColours; colours <= options.LastColours; ++colours) {
        for (const bool afterMoves : {false, true}) {
            const int32_t count = afterMoves && options.Positions >= 0 ? options.Positions
                                  : afterMoves                         ? DefaultCount(colours, true)
                                               : options.DealsFor(colours, DefaultCount(colours, false));
            const auto all = RunAll(count, options.Jobs,
                                    [&](int32_t i) { return SolveOne(Board(colours, i, afterMoves), budget); });
            PrintRow(afterMoves ? "positions" : "deals", colours, all, options.BudgetMs, wrong, deadChecked);
        }
    }
    if (options.SmallBoards > 0)
        CheckSmallBoards(options.SmallBoards, wrong);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("  wrong answers: %lld (every clearing sequence replayed; every dead verdict on the small boards, and "
                "the %lld above on boards of at most %d blocks, checked by the exhaustive search)\n",
                static_cast<long long>(wrong), static_cast<long long>(deadChecked), CheckedDeadBlocks);
    std::printf("  peak RSS of this process: %.1f MB; %.0f s in all; load average %s\n", PeakRssMb(), seconds,
                LoadAverage().c_str());
    return wrong == 0 ? 0 : 1;
}

// ---- At a player's pace: seeded games, each position searched as the hint search does ----

struct PaceFigures {
    int32_t Games = 0, Positions = 0;
    int32_t Answered1s = 0, Answered3s = 0; // settled within the time, or the game's end
    int32_t Cleared = 0;                    // games won
    // Moves from a position found clearable to one that is not: H names the
    // way back once the one after is proven dead.
    int32_t LeftClearable = 0, Back1s = 0, Back3s = 0;
    std::vector<double> CpuPerMove, CpuPerGame;
    size_t PeakBytes = 0;
    int64_t Wrong = 0, DeadChecked = 0;
};

void PlayGame(int32_t colours, const std::string& player, int32_t index, const Options& options, PaceFigures& f)
{
    ScriptedRandom random({}, static_cast<uint32_t>(1000003 * colours + 700000 + index));
    random.RecordBounds = false;
    BoxesGame game(random);
    game.ColourCount = colours;
    game.DealBlockBoard();
    BoxesSolver solver; // the game's, kept from move to move as the hint search keeps it
    double gameCpu = 0;
    bool lastClearable = false;
    for (;;) {
        const std::vector<CellPos> groups = testing::GroupsOf(game);
        ++f.Positions;
        if (groups.empty()) {
            // The game's end: H has its answer at once.
            ++f.Answered1s;
            ++f.Answered3s;
            f.Cleared += Blocks(game.BlockBoard) == 0;
            if (lastClearable && Blocks(game.BlockBoard) != 0) {
                ++f.LeftClearable;
                ++f.Back1s;
                ++f.Back3s;
            }
            break;
        }
        // A quarter of what is left of the game's CPU, as a time limit (as the hint search does).
        int64_t budgetUs = int64_t{options.BudgetMs} * 1000;
        const double leftUs = (static_cast<double>(options.GameCpuMs) / 1000.0 - gameCpu) * 1e6;
        if (options.GameCpuMs > 0)
            budgetUs = leftUs <= 0
                           ? 0
                           : std::min<int64_t>(budgetUs, std::max<int64_t>(static_cast<int64_t>(leftUs) / 4, 1));
        Outcome o;
        if (budgetUs > 0) {
            const double cpu = ThreadCpuSeconds();
            const SolverResult r = solver.Solve(game.BlockBoard, {0, budgetUs});
            o = {r.Verdict,
                 static_cast<double>(r.Microseconds) / 1000.0,
                 ThreadCpuSeconds() - cpu,
                 r.Nodes,
                 solver.PeakMemory(),
                 false};
            if (r.Verdict == SolverVerdict::Clearable)
                o.Wrong = !ReplayClears(game.BlockBoard, r.Presses);
            if (r.Verdict == SolverVerdict::Dead && Blocks(game.BlockBoard) <= CheckedDeadBlocks) {
                testing::ExhaustiveClearing exhaustive;
                o.Wrong = exhaustive.Clearable(game.BlockBoard);
                f.DeadChecked += 1;
            }
        }
        f.Wrong += o.Wrong;
        f.CpuPerMove.push_back(o.CpuSeconds);
        gameCpu += o.CpuSeconds;
        f.PeakBytes = std::max(f.PeakBytes, o.PeakBytes);
        const bool settled = o.Verdict != SolverVerdict::Unknown;
        f.Answered1s += settled && o.Ms <= 1000;
        f.Answered3s += settled && o.Ms <= 3000;
        if (lastClearable && o.Verdict != SolverVerdict::Clearable) {
            ++f.LeftClearable;
            f.Back1s += o.Verdict == SolverVerdict::Dead && o.Ms <= 1000;
            f.Back3s += o.Verdict == SolverVerdict::Dead && o.Ms <= 3000;
        }
        lastClearable = o.Verdict == SolverVerdict::Clearable;
        CellPos press = groups.front();
        if (player == "largest") {
            int32_t largest = 0;
            for (const CellPos g : groups)
                if (const int32_t size = game.FindGroup(g); size > largest) {
                    largest = size;
                    press = g;
                }
        } else {
            press = groups[random.Uniform(static_cast<int32_t>(groups.size()))];
        }
        game.FindGroup(press);
        game.RemoveGroup();
    }
    ++f.Games;
    f.CpuPerGame.push_back(gameCpu);
}

int Pace(const Options& options)
{
    std::printf("Hint search at a player's pace: one core; seeded games (deal seed 1000003 x colours + 700000 + i) "
                "played without hints; each position searched by the game's kept solver, %d ms a board, %lld s of "
                "CPU a game; load average %s\n",
                options.BudgetMs, static_cast<long long>(options.GameCpuMs / 1000), LoadAverage().c_str());
    std::printf("  %s  %-8s %5s %9s  %8s  %8s  %-23s  %-21s  %-21s  %6s  %s\n", "c", "player", "games", "positions",
                "H@1s", "H@3s", "left clearable: back@1s/3s", "CPU/move mean/max s", "CPU/game mean/max s", "peakMB",
                "goal");
    int64_t wrong = 0;
    for (int32_t colours = options.FirstColours; colours <= options.LastColours; ++colours)
        for (const std::string& player : options.Players) {
            PaceFigures f;
            for (int32_t g = 0; g < options.Games; ++g)
                PlayGame(colours, player, g, options, f);
            wrong += f.Wrong;
            const double n = std::max(f.Positions, 1);
            const double lost = std::max(f.LeftClearable, 1);
            auto mean = [](const std::vector<double>& v) {
                double sum = 0;
                for (const double x : v)
                    sum += x;
                return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
            };
            auto most = [](const std::vector<double>& v) {
                return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
            };
            std::string goal;
            if (colours == 5) {
                const bool pass = 100.0 * f.Answered3s / n >= 99.5 && 100.0 * f.Back3s / lost >= 99.0;
                goal = std::string(">=99.5% @3s, back >=99%: ") + (pass ? "PASS" : "MISS");
            }
            char back[64];
            std::snprintf(back, sizeof back, "%d: %.1f%%/%.1f%%", f.LeftClearable, 100.0 * f.Back1s / lost,
                          100.0 * f.Back3s / lost);
            std::printf("  %d  %-8s %5d %9d  %7.1f%%  %7.1f%%  %-27s  %7.3f / %7.3f  %9.2f / %7.2f  %6.1f  %s\n",
                        colours, player.c_str(), f.Games, f.Positions, 100.0 * f.Answered1s / n,
                        100.0 * f.Answered3s / n, back, mean(f.CpuPerMove), most(f.CpuPerMove), mean(f.CpuPerGame),
                        most(f.CpuPerGame), static_cast<double>(f.PeakBytes) / (1 << 20), goal.c_str());
            std::fflush(stdout);
        }
    std::printf("  wrong answers: %lld (every clearing sequence replayed; dead verdicts on boards of at most %d blocks "
                "checked by the exhaustive search); peak RSS of this process: %.1f MB\n",
                static_cast<long long>(wrong), CheckedDeadBlocks, PeakRssMb());
    return wrong == 0 ? 0 : 1;
}

// ---- The hint search's destructor, during a search of nine colours ----

// The cores this process may run on.
int32_t UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return static_cast<int32_t>(std::max(std::thread::hardware_concurrency(), 1u));
    return std::max(CPU_COUNT(&set), 1);
}

// Milliseconds `end` takes on a hint search started on a nine-colour deal,
// 25 rounds at different depths into the search.
template <typename End>
std::vector<double> TimeTheEnd(End end)
{
    std::vector<double> ms;
    for (int32_t round = 0; round < 25; ++round) {
        auto hints = std::make_unique<BoxesHintSearch>();
        hints->Start(Board(9, round, false));
        std::this_thread::sleep_for(std::chrono::milliseconds(40 * (round % 10) + 20));
        const auto asked = std::chrono::steady_clock::now();
        end(hints);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count());
        hints.reset();
    }
    return ms;
}

void PrintEnd(const char* what, std::vector<double> ms)
{
    const double most = *std::max_element(ms.begin(), ms.end());
    std::printf("%s, 25 rounds: median %.3f ms, max %.3f ms (goal <= 1 ms: %s)\n", what, Quantile(ms, 0.5), most,
                most <= 1.0 ? "PASS" : "MISS");
}

int Teardown()
{
    auto destroy = [](std::unique_ptr<BoxesHintSearch>& hints) { hints.reset(); };
    auto stop = [](std::unique_ptr<BoxesHintSearch>& hints) { hints->Stop(); };
    PrintEnd("~BoxesHintSearch during a search of nine colours", TimeTheEnd(destroy));
    PrintEnd("BoxesHintSearch::Stop during a search of nine colours", TimeTheEnd(stop));
    // After a search has given up, with the solver's table to free.
    std::vector<double> idle;
    for (int32_t round = 0; round < 25; ++round) {
        BoxesHintSearch hints({0, 300'000});
        hints.Start(Board(9, round, false));
        while (hints.Poll().Status == HintStatus::Searching)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto asked = std::chrono::steady_clock::now();
        hints.Stop();
        idle.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count());
    }
    PrintEnd("BoxesHintSearch::Stop after a 0.3 s search of nine colours gave up", idle);
    // Every core busy with work at normal priority, as a game in a busy
    // desktop: the idle worker gets no core until they sleep.
    std::atomic<bool> spin{true};
    std::vector<std::thread> spinners;
    const int32_t cores = UsableCores();
    for (int32_t i = 0; i < cores; ++i)
        spinners.emplace_back([&spin] {
            while (spin.load(std::memory_order_relaxed)) {
            }
        });
    char what[160];
    std::snprintf(what, sizeof what, "~BoxesHintSearch, every core busy (%d spinning threads)", cores);
    PrintEnd(what, TimeTheEnd(destroy));
    std::snprintf(what, sizeof what, "BoxesHintSearch::Stop, every core busy (%d spinning threads)", cores);
    PrintEnd(what, TimeTheEnd(stop));
    spin.store(false);
    for (std::thread& spinner : spinners)
        spinner.join();
    return 0;
}

// ---- The table of docs/solvability.md ----

int Table(const Options& options)
{
    std::ostringstream dealRows, positionRows, counts, fewer;
    int64_t wrong = 0, deadChecked = 0;
    double cpuSeconds = 0;
    int64_t allNodes = 0;
    const auto began = std::chrono::steady_clock::now();
    // One row of boards of one colour count; the CPU it took.
    auto row = [&](int32_t colours, int32_t boards, bool afterMoves, std::ostringstream& rows) {
        const auto all = RunAll(boards, options.Jobs, [&](int32_t i) {
            return SolveOne(Board(colours, i, afterMoves), SolverBudget{options.Nodes, 0});
        });
        int32_t clear = 0, dead = 0;
        double cpu = 0;
        std::vector<double> nodes;
        for (const Outcome& o : all) {
            clear += o.Verdict == SolverVerdict::Clearable;
            dead += o.Verdict == SolverVerdict::Dead;
            wrong += o.Wrong;
            deadChecked += o.DeadChecked;
            cpu += o.CpuSeconds;
            allNodes += o.Nodes;
            if (o.Verdict != SolverVerdict::Unknown)
                nodes.push_back(static_cast<double>(o.Nodes));
        }
        cpuSeconds += cpu;
        const double n = std::max(boards, 1);
        // None settled: no count of positions to give.
        auto count = [&](double q) {
            return nodes.empty() ? std::string("–") : std::to_string(std::lround(Quantile(nodes, q)));
        };
        char line[256];
        std::snprintf(line, sizeof line, "| %d | %d | %.2f %% | %.2f %% | %.2f %% | %s | %s |\n", colours, boards,
                      100.0 * clear / n, 100.0 * dead / n, 100.0 * (boards - clear - dead) / n, count(0.5).c_str(),
                      count(0.95).c_str());
        rows << line;
        std::fprintf(stderr, "%s %s  (%.0f s of CPU)\n", afterMoves ? "positions" : "deals", line, cpu);
        return cpu;
    };
    const int32_t positions = options.Positions >= 0 ? options.Positions : 500;
    for (int32_t colours = options.FirstColours; colours <= options.LastColours; ++colours) {
        const int32_t deals = options.DealsFor(colours, 10000);
        counts << (colours == options.FirstColours ? "" : ",") << deals;
        const double cpu = row(colours, deals, false, dealRows);
        if (deals < 10000) {
            char hours[32];
            std::snprintf(hours, sizeof hours, "%.1f", cpu / std::max(deals, 1) * 10000 / 3600);
            fewer << (fewer.tellp() == 0 ? "" : "; ") << colours << " colours: " << deals
                  << " deals (10,000 would take " << hours << " hours of CPU)";
        }
        if (positions > 0)
            row(colours, positions, true, positionRows);
    }
    const double minutes = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() / 60;
    const double rate = cpuSeconds > 0 ? static_cast<double>(allNodes) / cpuSeconds : 0;
    const char* header = "| colours | boards | clearable | dead | unknown | positions, median | positions, p95 |\n"
                         "|---|---|---|---|---|---|---|\n";
    std::ofstream out(options.Table);
    out << "# How often a random TivaroBoxes board can be cleared\n\n"
        << "Generated by `solver_bench --table " << options.Table << " --deals " << counts.str() << " --positions "
        << positions << " --moves " << RandomMoves << " --nodes " << options.Nodes << " --colours "
        << options.FirstColours << "-" << options.LastColours << " --jobs " << options.Jobs
        << "` (`bench/solver_bench.cpp`; " << std::lround(minutes) << " minutes here). The figures "
        << "depend only on the program, not on the machine, its load or the number of threads.\n\n"
        << "Each deal is dealt by the game's own `DealBlockBoard`, from `ScriptedRandom`'s engine seeded with "
        << "1000003 x colours + i for deal i = 0, 1, 2, .... `BoxesSolver` then has a budget of " << options.Nodes
        << " positions a board (about " << std::fixed << std::setprecision(1)
        << (rate > 0 ? static_cast<double>(options.Nodes) / rate : 0.0)
        << " s on one core of the machine that made this table, at the " << std::lround(rate / 1000)
        << " thousand positions a second it measured): *clearable* means the solver found a sequence of presses "
        << "that empties the board and replayed it through the game's own rules; *dead* means it proved that no "
        << "sequence exists; *unknown* means the budget ran out first. The last two columns are the positions the "
        << "solver needed for the boards it settled.\n\n"
        << "## Deals\n\n"
        << header << dealRows.str() << "\n";
    if (fewer.tellp() != 0)
        out << "Fewer deals where each unsettled one takes the whole budget, so that the table is made in "
            << std::lround(minutes) << " minutes: " << fewer.str() << ".\n\n";
    if (positions > 0)
        out << "## After " << RandomMoves << " moves\n\n"
            << "The boards a player meets: deal i (seed 1000003 x colours + 500000 + i) after " << RandomMoves
            << " presses, each on a group chosen at random among those of two or more, or the board the game "
            << "ended on, if it ended first (cleared, or dead with no group left: so most of the few colours' "
            << "rows). Random presses soon leave boards that no sequence clears, and with fewer blocks left the "
            << "prover can show it.\n\n"
            << header << positionRows.str() << "\n";
    out << "Wrong answers: " << wrong << " (every clearing sequence replayed; " << deadChecked
        << " dead verdicts on boards of at most " << CheckedDeadBlocks
        << " blocks checked by an exhaustive search without prunes).\n";
    return wrong == 0 ? 0 : 1;
}

// Takes "2-9", or a single "4" as 4 to 4. The limits are left to the caller to check.
bool ParseRange(const char* text, int32_t& first, int32_t& last)
{
    return std::sscanf(text, "%d-%d", &first, &last) == 2 ||
           (std::sscanf(text, "%d", &first) == 1 && (last = first, true));
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = value != nullptr;
        if (arg == "--deals" && ok) {
            std::istringstream list(value);
            std::string item;
            while (std::getline(list, item, ','))
                options.Deals.push_back(std::max(0, std::atoi(item.c_str())));
            ok = !options.Deals.empty();
        } else if (arg == "--positions" && ok)
            options.Positions = std::atoi(value);
        else if (arg == "--moves" && ok)
            RandomMoves = std::max(0, std::atoi(value));
        else if (arg == "--budget-ms" && ok)
            options.BudgetMs = std::max(1, std::atoi(value));
        else if (arg == "--nodes" && ok)
            options.Nodes = std::max<int64_t>(1, std::atoll(value));
        else if (arg == "--jobs" && ok)
            options.Jobs = std::max(1, std::atoi(value));
        else if (arg == "--small" && ok)
            options.SmallBoards = std::max(0, std::atoi(value));
        else if (arg == "--table" && ok)
            options.Table = value;
        else if (arg == "--teardown") {
            options.TeardownOnly = true;
            ok = true;
            --i; // no value
        } else if (arg == "--pace") {
            options.Pace = true;
            ok = true;
            --i; // no value
        } else if (arg == "--games" && ok)
            options.Games = std::max(1, std::atoi(value));
        else if (arg == "--game-cpu-ms" && ok)
            options.GameCpuMs = std::max<int64_t>(0, std::atoll(value));
        else if (arg == "--players" && ok) {
            options.Players.clear();
            std::istringstream list(value);
            for (std::string item; std::getline(list, item, ',');)
                if (item == "random" || item == "largest")
                    options.Players.push_back(item);
                else
                    ok = false;
            ok = ok && !options.Players.empty();
        } else if (arg == "--colours" && ok)
            ok = ParseRange(value, options.FirstColours, options.LastColours) && options.FirstColours >= 1 &&
                 options.LastColours <= MaxColours && options.FirstColours <= options.LastColours;
        else
            ok = false;
        if (!ok) {
            std::fprintf(
                stderr,
                "usage: %s [--deals N[,N...]] [--positions N] [--moves M] [--budget-ms MS] [--colours A-B] [--small N] "
                "[--jobs J]\n       %s --pace [--games N] [--colours A-B] [--players random,largest] "
                "[--budget-ms MS] [--game-cpu-ms MS]\n       %s --table FILE.md [--deals N[,N...]] [--positions N] "
                "[--moves M] [--nodes N] "
                "[--colours A-B] [--jobs J]\n",
                argv[0], argv[0], argv[0]);
            return 2;
        }
        ++i;
    }
    if (options.TeardownOnly)
        return Teardown();
    if (options.Pace)
        return Pace(options);
    return options.Table.empty() ? Figures(options) : Table(options);
}
