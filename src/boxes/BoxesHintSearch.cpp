#include "BoxesHintSearch.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <vector>

// mingw-w64's g++ with win32 threads has no std::thread or std::mutex: the
// worker, its lock and its wake-up come from Windows itself there.
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <process.h>
#include <windows.h>
#else
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#endif

namespace tivaro {

namespace {

// A lock with one condition to wait for while holding it (each side waits
// for its own change: the worker for a job, Stop for the worker's rest).
#ifdef _WIN32
class Guard {
public:
    void Lock() { AcquireSRWLockExclusive(&Srw); }
    void Unlock() { ReleaseSRWLockExclusive(&Srw); }
    void Wait() { SleepConditionVariableSRW(&Changed, &Srw, INFINITE, 0); }
    void Wake() { WakeAllConditionVariable(&Changed); }

private:
    SRWLOCK Srw = SRWLOCK_INIT;
    CONDITION_VARIABLE Changed = CONDITION_VARIABLE_INIT;
};
#else
class Guard {
public:
    void Lock() { Mutex.lock(); }
    void Unlock() { Mutex.unlock(); }
    void Wait()
    {
        std::unique_lock<std::mutex> held(Mutex, std::adopt_lock);
        Changed.wait(held);
        held.release();
    }
    void Wake() { Changed.notify_all(); }

private:
    std::mutex Mutex;
    std::condition_variable Changed;
};
#endif

class Locked {
public:
    explicit Locked(Guard& guard) : Held(guard) { Held.Lock(); }
    ~Locked() { Held.Unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    Guard& Held;
};

} // namespace

struct BoxesHintSearch::Worker {
    Worker(SolverBudget budget, size_t memoryLimit) : Budget(budget), Solver(memoryLimit) {}

    void Run()
    {
        std::vector<BlockBoardCells> boards;
        for (;;) {
            uint64_t generation = 0;
            bool release = false;
            {
                Locked locked(Lock);
                while (!Pending && !Release && !Quit)
                    Lock.Wait();
                if (Quit)
                    return;
                release = Release;
                Working = true;
                if (!release) {
                    boards.assign(Boards.begin(), Boards.end());
                    generation = Generation;
                    Pending = false;
                    // Under the lock: a Start after this line cancels this search.
                    Cancel.store(false);
                }
            }
            if (release) {
                Solver.Reset();
                LastWay = {};
            }
            for (size_t i = 0; !release && i < boards.size() && !Cancel.load(); ++i) {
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
        try {
            SolverResult result = Solver.Solve(board, Budget, &Cancel);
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
    bool Started = false; // Generation names a board (not a Stop)
    std::vector<Hint> Results; // for Boards: Searching until settled

#ifdef _WIN32
    HANDLE Thread = nullptr;
    static unsigned __stdcall Entry(void* self)
    {
        static_cast<Worker*>(self)->Run();
        return 0;
    }
    bool Running() const { return Thread != nullptr; }
    void Launch()
    {
        // _beginthreadex, not CreateThread: the worker uses the C run-time.
        Thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Entry, this, 0, nullptr));
    }
    void Join()
    {
        WaitForSingleObject(Thread, INFINITE);
        CloseHandle(Thread);
        Thread = nullptr;
    }
#else
    std::thread Thread;
    bool Running() const { return Thread.joinable(); }
    void Launch()
    {
        try {
            Thread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
        }
    }
    void Join() { Thread.join(); }
#endif
};

BoxesHintSearch::BoxesHintSearch(SolverBudget budget, size_t memoryLimit)
    : Impl(std::make_unique<Worker>(budget, memoryLimit))
{
}

BoxesHintSearch::~BoxesHintSearch()
{
    {
        Locked locked(Impl->Lock);
        Impl->Quit = true;
        Impl->Cancel.store(true);
    }
    Impl->Lock.Wake();
    if (Impl->Running())
        Impl->Join();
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
    Impl->Release = true;
    Impl->Cancel.store(true);
    Impl->Lock.Wake();
    // The memory is gone when the game's end is shown, not some time later.
    if (Impl->Running())
        while (Impl->Release || Impl->Working)
            Impl->Lock.Wait();
}

Hint BoxesHintSearch::Poll(size_t index) const
{
    Locked locked(Impl->Lock);
    if (!Impl->Started || index >= Impl->Results.size())
        return {};
    return Impl->Results[index];
}

} // namespace tivaro
