#include "BoxesSolver.h"

#include "boxes/BoxesBitBoard.h"
#include "boxes/BoxesDeadTable.h"
#include "boxes/BoxesSolverPrunes.h"
#include "common/System.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <climits>
#include <new>
#include <type_traits>
#include <utility>

namespace tivaro {

using namespace solver;

namespace {

// How scattered the colours are, lower is better: groups (counted as
// blocks less pairs of touching same-coloured blocks plus 2x2 squares of
// one colour, exact but for rings) and, four times over, lone blocks.
int32_t Scatter(const Position& p)
{
    // Cells of different colours are different cells: each kind is gathered
    // over the colours first and counted once.
    Bits below, beside, corner, alone;
    for (uint32_t k = p.Present; k != 0; k &= k - 1) {
        const Bits& b = p.Colour[std::countr_zero(k)];
        const Bits vertical = b & Up(b);
        below = below | vertical;
        beside = beside | (b & Right(b));
        corner = corner | (vertical & Right(vertical));
        alone = alone | b.AndNot(Neighbours(b));
    }
    const int32_t groups = p.Count[0] - below.Count() - beside.Count() + corner.Count();
    return groups + 4 * alone.Count();
}

class NoRandom final : public RandomSource {
public:
    int32_t Uniform(int32_t) override { return 0; }
    void Reseed() override {}
};

} // namespace

bool ReplayClears(const BlockBoardCells& board, const std::vector<CellPos>& presses)
{
    NoRandom random;
    BoxesGame game(random);
    game.BlockBoard = board;
    for (const CellPos press : presses) {
        if (!game.BoardSize.Contains(press) || game.At(press) == 0 || game.FindGroup(press) < 2)
            return false;
        game.RemoveGroup();
    }
    for (int32_t c = 1; c <= Cols; ++c)
        for (int32_t r = 1; r <= Rows; ++r)
            if (game.BlockBoard[c][r] != 0)
                return false;
    return true;
}

// Two searches take turns:
// - Prove: depth-first over every move, best first by Scatter, which proves
//   a position dead once all its moves lead to dead positions (kept in the
//   table), trying moves that commute with a sibling found dead in one
//   order only (see Sleep). It starts again after a number of positions
//   that grows by half each round, with noise in its order, keeping the
//   table: a round at last runs to the end.
// - Nested: from the root, each of the few best moves is tried with a dive
//   (greedy by Scatter, with noise) and the first move of the best line
//   found so far, the one that leaves fewest blocks, is played; and so on.
//   It finds clearing sequences far sooner on full boards, proves nothing,
//   and gets NestedShare times the positions of each round of Prove.
class BoxesSolver::Search {
public:
    explicit Search(size_t memoryLimit)
        : Table(memoryLimit > sizeof(Search) + FramesMaxBytes ? (memoryLimit - sizeof(Search) - FramesMaxBytes) * 2 / 3
                                                              : 0)
    {
    }

    SolverResult Run(const BlockBoardCells& cells, SolverBudget budget, const std::atomic<bool>* cancel);

    void Reset()
    {
        Table.Clear();
        Frames.clear();
        Frames.shrink_to_fit();
    }

    size_t MemoryInUse() const { return sizeof(Search) + Frames.size() * sizeof(Frame) + Table.Bytes(); }
    size_t PeakMemory() const { return Peak; }

private:
    enum class Outcome { Clear, Dead, Stopped };

    // A group pressed, with the first and last of its columns.
    struct Move {
        Bits Group;
        int32_t Low = 0, High = 0;
    };
    struct Child {
        Position Board;
        CellPos Press;
        int32_t Score = 0;
        Move Pressed;
    };
    struct Frame {
        std::array<Child, MaxMoves> Children;
        std::array<uint8_t, MaxMoves> Order;
        // Groups of this position known to lead to dead positions (set by
        // the caller), and those of its own moves found so: see Prove.
        std::array<Move, MaxMoves> Sleeping;
        int32_t SleepingCount = 0;
        std::array<Move, MaxMoves> Done;
        int32_t DoneCount = 0;
    };
    // A frame is tens of KB: from the heap, the worker thread's arena would
    // keep them after a reset.
    static_assert(std::is_trivially_destructible_v<Frame>);
    struct FreeFrame {
        void operator()(Frame* frame) const { FreePages(frame, sizeof(Frame)); }
    };
    static constexpr size_t FramesMaxBytes = (MaxMoves + 1) * sizeof(Frame);
    // Moves the nested search tries at each step.
    static constexpr int32_t NestedWidth = 12;
    // Positions the nested search gets for each one of a round of Prove: it
    // finds nearly all the sequences on full boards (wider, noisier and with
    // more of the budget, it settled more boards of 5 and 6 colours in the
    // bench), while Prove still settles the small boards and the dead ones.
    static constexpr int64_t NestedShare = 8;
    // Noise in the order: up to 3 groups' worth of Scatter.
    static constexpr uint32_t NoiseRange = 12 * 64;

    Outcome Prove(const Position& p, const Key& key, uint64_t hash, int32_t depth);
    void Sleep(const Frame& frame, const Child& child, int32_t emptied, Frame& next);
    int32_t Dive(Position p);
    bool Nested(const Position& root);
    bool Stop();
    Frame& FrameAt(int32_t depth);
    void NotePeak() { Peak = std::max(Peak, sizeof(Search) + Frames.size() * sizeof(Frame) + Table.PeakBytes); }
    int32_t Scored(const Position& p, bool noisy)
    {
        int32_t score = Scatter(p) * 64;
        if (noisy) {
            NoiseState ^= NoiseState << 13;
            NoiseState ^= NoiseState >> 7;
            NoiseState ^= NoiseState << 17;
            score += static_cast<int32_t>((NoiseState >> 32) % NoiseRange);
        }
        return score;
    }

    DeadTable Table;
    std::vector<std::unique_ptr<Frame, FreeFrame>> Frames; // Prove's moves, one frame per depth
    size_t Peak = sizeof(Search);

    // The sequence found: Prove and Nested write it here.
    std::array<CellPos, MaxMoves> Path{};
    int32_t PathLength = 0;
    // Nested's best line from where it stands, and the last dive.
    std::array<CellPos, MaxMoves> BestLine{};
    int32_t BestLength = 0;
    std::array<CellPos, MaxMoves> DiveLine{};
    int32_t DiveLength = 0;
    std::array<Child, NestedWidth> Tried{};

    // The current call.
    const std::atomic<bool>* Cancel = nullptr;
    int64_t Nodes = 0;      // positions expanded
    int64_t NodeLimit = 0;  // 0: none
    int64_t RoundLimit = 0; // Prove's current round; 0: none
    std::chrono::steady_clock::time_point Deadline{};
    bool HasDeadline = false;
    bool Halted = false; // budget spent or cancelled: the call ends
    bool Cancelled = false;
    bool Noisy = false;
    uint64_t NoiseState = 1;
};

bool BoxesSolver::Search::Stop()
{
    if (Halted)
        return true;
    if (Cancel != nullptr && Cancel->load(std::memory_order_relaxed)) {
        Cancelled = Halted = true;
        return true;
    }
    if ((NodeLimit != 0 && Nodes > NodeLimit) ||
        (HasDeadline && (Nodes & 63) == 0 && std::chrono::steady_clock::now() >= Deadline))
        return Halted = true;
    return RoundLimit != 0 && Nodes > RoundLimit;
}

BoxesSolver::Search::Frame& BoxesSolver::Search::FrameAt(int32_t depth)
{
    while (static_cast<int32_t>(Frames.size()) <= depth) {
        void* pages = AllocatePages(sizeof(Frame));
        if (pages == nullptr)
            throw std::bad_alloc();
        std::unique_ptr<Frame, FreeFrame> frame(new (pages) Frame);
        Frames.push_back(std::move(frame));
        NotePeak();
    }
    return *Frames[depth];
}

BoxesSolver::Search::Outcome BoxesSolver::Search::Prove(const Position& p, const Key& key, uint64_t hash, int32_t depth)
{
    ++Nodes;
    if (Stop())
        return Outcome::Stopped;
    const int64_t began = Nodes;
    Frame& frame = FrameAt(depth);
    frame.DoneCount = 0;
    int32_t n = 0;
    const bool cleared = !ForEachGroup(p, [&](const Bits& group, int32_t colour) {
        for (int32_t i = 0; i < frame.SleepingCount; ++i)
            if (frame.Sleeping[i].Group == group)
                return true;
        Child& child = frame.Children[n];
        child.Board = p;
        child.Board.Remove(group, colour);
        child.Press = PressOf(group);
        child.Pressed = {group, group.First() / 16, group.Last() / 16};
        if (child.Board.Count[0] == 0) {
            Path[depth] = child.Press;
            PathLength = depth + 1;
            return false;
        }
        if (!QuicklyCannotBeCleared(child.Board)) {
            child.Score = Scored(child.Board, Noisy);
            frame.Order[n] = static_cast<uint8_t>(n);
            ++n;
        } else {
            frame.Done[frame.DoneCount++] = child.Pressed;
        }
        return true;
    });
    if (cleared)
        return Outcome::Clear;
    std::sort(frame.Order.begin(), frame.Order.begin() + n, [&](uint8_t a, uint8_t b) {
        return frame.Children[a].Score < frame.Children[b].Score ||
               (frame.Children[a].Score == frame.Children[b].Score && a < b);
    });
    for (int32_t i = 0; i < n; ++i) {
        const Child& child = frame.Children[frame.Order[i]];
        Key childKey;
        const uint64_t childHash = MakeKey(child.Board, childKey);
        // The full test only on children the table does not know: it costs
        // several times the quick one.
        if (Table.Contains(childKey, childHash) || CannotBeCleared(child.Board)) {
            frame.Done[frame.DoneCount++] = child.Pressed;
            continue;
        }
        Sleep(frame, child, p.Columns - child.Board.Columns, FrameAt(depth + 1));
        const Outcome outcome = Prove(child.Board, childKey, childHash, depth + 1);
        if (outcome == Outcome::Clear)
            Path[depth] = child.Press;
        if (outcome != Outcome::Dead)
            return outcome;
        frame.Done[frame.DoneCount++] = child.Pressed;
    }
    Table.Insert(key, hash, static_cast<uint64_t>(Nodes - began + 1), Cancel);
    NotePeak();
    return Outcome::Dead;
}

// Moves that need no trying after the child's move (a sleep set). Two groups
// whose columns have a column of neither between them commute: pressing one
// changes only its own columns, and closes only its own emptied ones, so the
// other's columns and their neighbours, and hence the other group, stay as
// they were, and both orders leave the same board. So when a group g of the
// position is known to lead to a dead position P·g, and the child's move m
// commutes with g, then g is still a group after m and P·m·g = P·g·m, a
// position after P·g, so dead too: the child need not try g, nor need its
// own children while their moves commute with g (the same argument, one
// move further on). A move skipped so always leads to a dead position, so
// "dead" stays a fact about the position alone, and is stored so.
void BoxesSolver::Search::Sleep(const Frame& frame, const Child& child, int32_t emptied, Frame& next)
{
    const Move& m = child.Pressed;
    next.SleepingCount = 0;
    auto carry = [&](const Move& g) {
        if (g.High < m.Low - 1) {
            next.Sleeping[next.SleepingCount++] = g;
        } else if (g.Low > m.High + 1) {
            // Right of the move: moved left over its emptied columns.
            Move moved = g;
            for (int32_t i = 0; i < emptied; ++i)
                moved.Group = Left(moved.Group);
            moved.Low -= emptied;
            moved.High -= emptied;
            next.Sleeping[next.SleepingCount++] = moved;
        }
    };
    for (int32_t i = 0; i < frame.SleepingCount; ++i)
        carry(frame.Sleeping[i]);
    for (int32_t i = 0; i < frame.DoneCount; ++i)
        carry(frame.Done[i]);
}

// Greedy by Scatter, with noise, to the end; the presses go to DiveLine.
// Returns the blocks left, or -1 when stopped.
int32_t BoxesSolver::Search::Dive(Position p)
{
    DiveLength = 0;
    for (;;) {
        ++Nodes;
        if (Stop())
            return -1;
        Bits bestGroup;
        int32_t bestColour = 0;
        int32_t bestScore = INT32_MAX;
        const bool cleared = !ForEachGroup(p, [&](const Bits& group, int32_t colour) {
            Position child = p;
            child.Remove(group, colour);
            if (child.Count[0] == 0) {
                DiveLine[DiveLength++] = PressOf(group);
                return false;
            }
            if (QuicklyCannotBeCleared(child))
                return true;
            if (const int32_t score = Scored(child, true); score < bestScore) {
                bestScore = score;
                bestGroup = group;
                bestColour = colour;
            }
            return true;
        });
        if (cleared)
            return 0;
        if (bestScore == INT32_MAX)
            return p.Count[0];
        p.Remove(bestGroup, bestColour);
        DiveLine[DiveLength++] = PressOf(bestGroup);
    }
}

bool BoxesSolver::Search::Nested(const Position& root)
{
    Position p = root;
    int32_t depth = 0;
    int32_t bestLeft = INT32_MAX;
    BestLength = 0;
    for (;;) {
        // The few best moves by Scatter, best first.
        int32_t tried = 0;
        const bool cleared = !ForEachGroup(p, [&](const Bits& group, int32_t colour) {
            Child child{p, PressOf(group), 0, {}};
            child.Board.Remove(group, colour);
            if (child.Board.Count[0] == 0) {
                Path[depth] = child.Press;
                PathLength = depth + 1;
                return false;
            }
            if (QuicklyCannotBeCleared(child.Board))
                return true;
            child.Score = Scored(child.Board, false);
            if (tried == NestedWidth && child.Score >= Tried[tried - 1].Score)
                return true;
            int32_t at = tried < NestedWidth ? tried++ : tried - 1;
            for (; at > 0 && Tried[at - 1].Score > child.Score; --at)
                Tried[at] = Tried[at - 1];
            Tried[at] = child;
            return true;
        });
        if (cleared)
            return true;
        for (int32_t i = 0; i < tried; ++i) {
            const int32_t left = Dive(Tried[i].Board);
            if (left < 0)
                return false;
            if (left < bestLeft) {
                bestLeft = left;
                BestLine[0] = Tried[i].Press;
                std::copy(DiveLine.begin(), DiveLine.begin() + DiveLength, BestLine.begin() + 1);
                BestLength = DiveLength + 1;
            }
            if (left == 0) {
                std::copy(BestLine.begin(), BestLine.begin() + BestLength, Path.begin() + depth);
                PathLength = depth + BestLength;
                return true;
            }
        }
        if (BestLength == 0)
            return false;
        // Play the first move of the best line found so far; the rest of it
        // stays the line to beat from there.
        PressAt(p, BestLine[0]);
        Path[depth++] = BestLine[0];
        std::copy(BestLine.begin() + 1, BestLine.begin() + BestLength, BestLine.begin());
        --BestLength;
    }
}

SolverResult BoxesSolver::Search::Run(const BlockBoardCells& cells, SolverBudget budget,
                                      const std::atomic<bool>* cancel)
{
    const auto began = std::chrono::steady_clock::now();
    SolverResult result;
    auto finish = [&]() {
        result.Microseconds =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began).count();
        return result;
    };
    Position root;
    if (!FromCells(cells, root))
        return finish();
    if (root.Count[0] == 0) {
        result.Verdict = SolverVerdict::Clearable;
        return finish();
    }
    if (CannotBeCleared(root)) {
        result.Verdict = SolverVerdict::Dead;
        return finish();
    }

    Cancel = cancel;
    Nodes = 0;
    NodeLimit = std::max<int64_t>(budget.Nodes, 0);
    // Zero or less is no limit; a limit past what the clock can hold is none
    // either (adding it would overflow).
    using Clock = std::chrono::steady_clock;
    const auto headroom = std::chrono::duration_cast<std::chrono::microseconds>(Clock::time_point::max() - began);
    HasDeadline = budget.Microseconds > 0 && budget.Microseconds < headroom.count();
    Deadline = HasDeadline ? began + std::chrono::microseconds(budget.Microseconds) : Clock::time_point::max();
    Table.Age(root.Count[0]);
    Halted = Cancelled = false;
    Key key;
    const uint64_t hash = MakeKey(root, key);
    Outcome outcome = Table.Contains(key, hash) ? Outcome::Dead : Outcome::Stopped;
    int64_t roundNodes = 2000;
    uint64_t pass = 0;
    for (uint64_t round = 1; outcome == Outcome::Stopped && !Halted; ++round) {
        NoiseState = 0x9E3779B97F4A7C15u * round;
        Noisy = round > 1;
        const int64_t before = Nodes;
        RoundLimit = Nodes + roundNodes;
        FrameAt(0).SleepingCount = 0;
        outcome = Prove(root, key, hash, 0);
        RoundLimit = 0;
        roundNodes += roundNodes / 2;
        for (const int64_t until = Nodes + NestedShare * (Nodes - before);
             outcome == Outcome::Stopped && !Halted && Nodes < until;) {
            NoiseState = 0x2545F4914F6CDD1Du * ++pass;
            if (Nested(root))
                outcome = Outcome::Clear;
        }
    }
    result.Nodes = Nodes;
    result.Cancelled = Cancelled;
    if (outcome == Outcome::Dead)
        result.Verdict = SolverVerdict::Dead;
    if (outcome == Outcome::Clear) {
        std::vector<CellPos> presses(Path.begin(), Path.begin() + PathLength);
        // Trusted only once the game's own rules have cleared the board with it.
        if (ReplayClears(cells, presses)) {
            result.Verdict = SolverVerdict::Clearable;
            result.Presses = std::move(presses);
        }
    }
    return finish();
}

BoxesSolver::BoxesSolver(size_t memoryLimit) : Impl(std::make_unique<Search>(memoryLimit)) {}
BoxesSolver::~BoxesSolver() = default;

SolverResult BoxesSolver::Solve(const BlockBoardCells& board, SolverBudget budget, const std::atomic<bool>* cancel)
{
    return Impl->Run(board, budget, cancel);
}

void BoxesSolver::Reset() { Impl->Reset(); }
size_t BoxesSolver::MemoryInUse() const { return Impl->MemoryInUse(); }
size_t BoxesSolver::PeakMemory() const { return Impl->PeakMemory(); }

} // namespace tivaro
