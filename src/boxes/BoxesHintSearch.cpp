#include "BoxesHintSearch.h"

#include "common/System.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <vector>

namespace tivaro {

namespace {

// A board with every cell filled is a fresh deal: blocks only go in play.
bool IsFullBoard(const BlockBoardCells& board)
{
    for (int32_t c = 1; c <= BoxesGame::Cols; ++c)
        for (int32_t r = 1; r <= BoxesGame::Rows; ++r)
            if (board[c][r] == 0)
                return false;
    return true;
}

} // namespace

struct BoxesHintSearch::Worker {
    Worker(SolverBudget budget, size_t memoryLimit, int64_t gameCpuMicroseconds)
        : Budget(budget),
          GameCpu(gameCpuMicroseconds),
          Solver(memoryLimit)
    {
    }

    void Run()
    {
        LowerThisThreadsPriority();
        std::vector<BlockBoardCells> boards;
        std::vector<HintStatus> settled;
        uint64_t searchedLast = 0; // the generation of the last search
        for (;;) {
            uint64_t generation = 0;
            bool release = false;
            {
                Locked locked(Lock);
                while (!Quit && !Release && (!Pending || Paused))
                    Lock.Wait();
                if (Quit)
                    return;
                release = Release;
                Working = true;
                if (!release) {
                    boards.assign(Boards.begin(), Boards.end());
                    settled.clear();
                    for (const Hint& result : Results) // before a pause
                        settled.push_back(result.Status);
                    generation = Generation;
                    Pending = false;
                    // Under the lock: a Start after this line cancels this search.
                    Cancel.store(false);
                }
            }
            // A game ends, or a new one is dealt (not the same deal again, after a pause).
            if (release || (generation != searchedLast && !boards.empty() && IsFullBoard(boards.front())))
                GameCpuSpent = 0;
            if (!release)
                searchedLast = generation;
            if (release) {
                Solver.Reset();
                LastWay = {};
            }
            for (size_t i = 0; !release && i < boards.size() && !Cancel.load(); ++i) {
                if (settled[i] == HintStatus::Clearable)
                    break;
                if (settled[i] != HintStatus::Searching)
                    continue;
                // Earlier positions only keep the way of the one shown.
                const Hint hint = Settle(boards[i], i == 0);
                Locked locked(Lock);
                if (generation != Generation || Pending)
                    break;
                Results[i] = hint;
                if (hint.Status == HintStatus::Clearable)
                    break; // every position before a clearable one is clearable
            }
            Locked locked(Lock);
            Working = false;
            if (release)
                Release = false;
            else if (generation == Generation && !Pending)
                for (Hint& result : Results) // left after a clearable one
                    if (result.Status == HintStatus::Searching)
                        result = {};
            Lock.Wake();
        }
    }

    Hint Settle(const BlockBoardCells& board, bool shown)
    {
        if (!shown)
            return Solve(board, nullptr);
        // A player who took the first step of the way found last has the
        // rest of it ahead, at once (replayed, as every way is).
        if (LastWay.size() > 1 && ReplayClears(board, {LastWay.begin() + 1, LastWay.end()})) {
            LastWay.erase(LastWay.begin());
            return {HintStatus::Clearable, LastWay.front()};
        }
        LastWay.clear();
        return Solve(board, &LastWay);
    }

    // The solver's verdict, and its way into `way` when it finds one.
    Hint Solve(const BlockBoardCells& board, std::vector<CellPos>* way)
    {
        Hint hint{HintStatus::Unknown, std::nullopt};
        // Wall-clock time is at least the CPU time: a part of what is left of
        // the game's CPU, as a time limit, never spends more of it. A quarter,
        // so that the positions later in the game, smaller and mostly settled
        // at once, still get some after a run of hard ones.
        SolverBudget budget = Budget;
        if (GameCpu > 0) {
            const int64_t left = GameCpu - GameCpuSpent;
            if (left <= 0)
                return hint;
            const int64_t part = std::max<int64_t>(left / 4, 1);
            if (budget.Microseconds <= 0 || budget.Microseconds > part)
                budget.Microseconds = part;
        }
        const int64_t cpuBefore = ThisThreadsCpuMicroseconds();
        struct Count {
            int64_t& Spent;
            int64_t Before;
            ~Count() { Spent += std::max<int64_t>(ThisThreadsCpuMicroseconds() - Before, 0); }
        } count{GameCpuSpent, cpuBefore};
        try {
            SolverResult result = Solver.Solve(board, budget, &Cancel);
            if (result.Verdict == SolverVerdict::Dead)
                hint.Status = HintStatus::Dead;
            if (result.Verdict == SolverVerdict::Clearable) {
                hint.Status = HintStatus::Clearable;
                if (!result.Presses.empty())
                    hint.Press = result.Presses.front();
                if (way)
                    *way = std::move(result.Presses);
            }
        } catch (const std::bad_alloc&) {
            Solver.Reset(); // Unknown: no memory to search with
        }
        return hint;
    }

    const SolverBudget Budget;
    const int64_t GameCpu;        // microseconds of CPU a game's searches may use; 0 or less: no limit
    int64_t GameCpuSpent = 0;     // the worker's
    BoxesSolver Solver;           // the worker's alone
    std::vector<CellPos> LastWay; // the worker's: the clearing sequence found last

    mutable Guard Lock;
    std::atomic<bool> Cancel{false};
    // Under Lock:
    std::vector<BlockBoardCells> Boards;
    uint64_t Generation = 0; // of the board last started; a Stop counts too
    bool Pending = false;    // Board waits for the worker
    bool Release = false;    // free the solver's memory
    bool Working = false;    // the worker holds a job (a board or a release)
    bool Quit = false;
    bool Paused = false;       // no search runs until resumed
    bool Orphaned = false;     // the destructor has left the worker to free itself
    bool Exited = false;       // Run has returned
    bool Started = false;      // Generation names a board (not a Stop)
    std::vector<Hint> Results; // for Boards: Searching until settled

    WorkerThread Thread;
    bool Running() const { return Thread.Running(); }
    void Launch()
    {
        Thread.Start([this] {
            Run();
            Finish();
        });
    }
    void Detach() { Thread.Detach(); }

    // On the worker, as it ends: it frees itself when the destructor has
    // left it to (its memory goes on this thread, not the game's).
    void Finish()
    {
        bool orphaned = false;
        {
            Locked locked(Lock);
            Exited = true;
            orphaned = Orphaned;
        }
        if (orphaned)
            delete this;
    }
};

BoxesHintSearch::BoxesHintSearch(SolverBudget budget, size_t memoryLimit, int64_t gameCpuMicroseconds)
    : Impl(std::make_unique<Worker>(budget, memoryLimit, gameCpuMicroseconds))
{
}

BoxesHintSearch::~BoxesHintSearch()
{
    // Freeing the solver's memory may take milliseconds: a running worker
    // does it itself, after its search has noticed the cancel.
    Worker* worker = Impl.release();
    {
        Locked locked(worker->Lock);
        worker->Quit = true;
        worker->Cancel.store(true);
    }
    worker->Lock.Wake();
    if (!worker->Running()) {
        delete worker;
        return;
    }
    worker->Detach();
    bool exited = false;
    {
        Locked locked(worker->Lock);
        exited = worker->Exited;
        worker->Orphaned = !exited;
    }
    if (exited)
        delete worker;
}

void BoxesHintSearch::Start(std::span<const BlockBoardCells> boards)
{
    {
        Locked locked(Impl->Lock);
        Impl->Boards.assign(boards.begin(), boards.end());
        Impl->Results.assign(boards.size(), {HintStatus::Searching, std::nullopt});
        ++Impl->Generation;
        Impl->Pending = true;
        Impl->Started = true;
        Impl->Cancel.store(true);
    }
    Impl->Lock.Wake();
    if (!Impl->Running())
        Impl->Launch();
    if (!Impl->Running()) { // no thread to be had: no hint either
        Locked locked(Impl->Lock);
        for (Hint& result : Impl->Results)
            result = {HintStatus::Unknown, std::nullopt};
    }
}

void BoxesHintSearch::Stop()
{
    Locked locked(Impl->Lock);
    ++Impl->Generation;
    Impl->Pending = false;
    Impl->Started = false;
    Impl->Cancel.store(true);
    // The game's thread neither waits for the worker, which runs at idle
    // priority and may get no core for long on a busy machine, nor frees the
    // memory itself (a full table takes milliseconds): the worker does, before
    // any other job, as soon as its search notices the cancel.
    Impl->Release = true;
    Impl->Lock.Wake();
}

void BoxesHintSearch::Pause(bool paused)
{
    Locked locked(Impl->Lock);
    if (paused == Impl->Paused)
        return;
    Impl->Paused = paused;
    if (paused) {
        // A search under way ends, and its boards wait to be searched again
        // from the first one not settled (the dead positions found are kept).
        if (Impl->Started && std::any_of(Impl->Results.begin(), Impl->Results.end(),
                                         [](const Hint& h) { return h.Status == HintStatus::Searching; })) {
            Impl->Pending = true;
            Impl->Cancel.store(true);
        }
        return;
    }
    Impl->Lock.Wake();
}

Hint BoxesHintSearch::Poll(size_t index) const
{
    Locked locked(Impl->Lock);
    if (!Impl->Started || index >= Impl->Results.size())
        return {};
    return Impl->Results[index];
}

} // namespace tivaro
