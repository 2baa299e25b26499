#pragma once
// A hint ready when the player asks for it: BoxesSolver run on a worker
// thread, on a copy of the board, while the player thinks. No toolkit and no
// callbacks: the game polls. Calls come from one thread (the game's).
#include "boxes/BoxesSolver.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>

namespace tivaro {

enum class HintStatus {
    Idle,      // no search: none started yet, or stopped
    Searching, // the board last started is still being searched
    Clearable, // it can be cleared; Press is a cell of the first group to press
    Dead,      // proven: no sequence of presses clears it
    Unknown,   // the search's budget ran out first
};

struct Hint {
    HintStatus Status = HintStatus::Idle;
    std::optional<CellPos> Press; // Clearable, on a board that holds blocks
};

class BoxesHintSearch {
public:
    // What one board may cost before it is given up as Unknown.
    static constexpr SolverBudget DefaultBudget{0, 10'000'000};
    // The CPU time, in microseconds, that the searches of one game may use in
    // all (0 or less: no limit); each board gets at most a quarter of what is
    // left. A game runs from a deal (a board with every cell filled), or from
    // Stop, to the next. Once it is spent, boards give Unknown.
    static constexpr int64_t DefaultGameCpu = 25'000'000;

    // The worker runs at the system's lowest priority (idle work).
    explicit BoxesHintSearch(SolverBudget budget = DefaultBudget, size_t memoryLimit = BoxesSolver::DefaultMemoryLimit,
                             int64_t gameCpuMicroseconds = DefaultGameCpu);
    // Cancels any search and returns within a millisecond; the worker frees
    // the solver's memory and ends on its own.
    ~BoxesHintSearch();
    BoxesHintSearch(const BoxesHintSearch&) = delete;
    BoxesHintSearch& operator=(const BoxesHintSearch&) = delete;

    // Cancels the search before it and searches a copy of `board` (after a
    // deal or a move). Never waits for the worker, which starts at the first call.
    void Start(const BlockBoardCells& board) { Start(std::span<const BlockBoardCells>(&board, 1)); }
    // The same for boards[0], the position shown; while it is not found
    // clearable, the others in turn (earlier positions, newest first), up to
    // the first one found clearable.
    void Start(std::span<const BlockBoardCells> boards);
    // Cancels the search, if any, and frees the solver's memory (the game is
    // over). Never waits for the worker: it frees the memory as soon as it
    // runs, before it searches anything else.
    // Poll then gives Idle until the next Start.
    void Stop();
    // While paused (the window cannot be seen) no search runs: one under way
    // ends, and it and any started later wait for the resume. Poll gives
    // Searching for them meanwhile.
    void Pause(bool paused);
    // The result for the board last started (Searching until it is settled).
    Hint Poll() const { return Poll(0); }
    // The same for boards[index] of the last Start; Idle past its end, and
    // for a board left unsearched after a clearable one.
    Hint Poll(size_t index) const;

private:
    struct Worker;
    std::unique_ptr<Worker> Impl;
};

} // namespace tivaro
