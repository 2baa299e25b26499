#pragma once
// Whether a TivaroBoxes board can still be cleared: a search for a sequence
// of presses that empties it, or a proof that none exists. No toolkit, no
// threads of its own (BoxesHintSearch runs it on a worker).
//
// Sound by construction: "Clearable" comes with a sequence that the game's
// own FindGroup/RemoveGroup have replayed to an empty board, and "Dead" only
// from a search that tried every move, pruned only by facts that hold for
// every clearing sequence (a colour with one block left; a cycle of colours
// that must each go in one piece, and of blocks that must each meet their
// colour, before another; presses far enough apart to commute, tried in one
// order), and by positions it proved dead itself, stored whole (never by a
// hash alone).
//
// The board as bits is in BoxesBitBoard.h, the proofs kept in
// BoxesDeadTable.h, the tests that rule a position out in
// BoxesSolverPrunes.h; the searches are BoxesSolver.cpp.
#include "boxes/BoxesGame.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tivaro {

enum class SolverVerdict { Clearable, Dead, Unknown };

// Where a search stops when it has not settled the board: 0 is no limit.
struct SolverBudget {
    int64_t Nodes = 0;        // positions expanded
    int64_t Microseconds = 0; // wall-clock time from the call
};

struct SolverResult {
    SolverVerdict Verdict = SolverVerdict::Unknown;
    // Clearable: a cell of each group to press, in order, each on the board as
    // the presses before it left it (empty for an empty board).
    std::vector<CellPos> Presses;
    int64_t Nodes = 0;
    int64_t Microseconds = 0;
    bool Cancelled = false; // stopped by the flag: the verdict is Unknown
};

class BoxesSolver {
public:
    // All the solver's memory (its table of dead positions and its stack)
    // stays within this many bytes (of at least 4 MB).
    static constexpr size_t DefaultMemoryLimit = size_t{64} << 20;

    explicit BoxesSolver(size_t memoryLimit = DefaultMemoryLimit);
    ~BoxesSolver();
    BoxesSolver(const BoxesSolver&) = delete;
    BoxesSolver& operator=(const BoxesSolver&) = delete;

    // Settles the board within the budget, or gives Unknown. The board must
    // be settled (no block above a gap, no empty column left of a block) with
    // colours in 1..9; any other board gives Unknown at once. `cancel`, when
    // set by another thread, ends the search within a millisecond.
    // Positions proven dead are kept for later calls until Reset.
    SolverResult Solve(const BlockBoardCells& board, SolverBudget budget = {},
                       const std::atomic<bool>* cancel = nullptr);

    // Frees the table of dead positions and every buffer.
    void Reset();

    size_t MemoryInUse() const;
    // The most memory in use at any time since construction.
    size_t PeakMemory() const;

private:
    class Search;
    std::unique_ptr<Search> Impl;
};

// True when pressing the cells in order, through BoxesGame's FindGroup and
// RemoveGroup, removes a group of two or more each time and empties the board.
bool ReplayClears(const BlockBoardCells& board, const std::vector<CellPos>& presses);

} // namespace tivaro
