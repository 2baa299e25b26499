/*
 * Records a game as positions in a fixed array, where Shown is the one on the board and Last the
 * end of the valid entries. Undo and Redo only move Shown, while Push writes after it and cuts off
 * what followed. Verdicts are stored only where Learn puts them; what they imply for other
 * positions is worked out at each query.
 */
#include "boxes/BoxesHistory.h"

namespace tivaro {

namespace {

constexpr int32_t Cols = BoxesGame::Cols, Rows = BoxesGame::Rows;

} // namespace

void BoxesHistory::Reset(const BlockBoardCells& deal)
{
    Shown = Last = 0;
    Positions[0] = {};
    for (int32_t c = 1; c <= Cols; ++c)
        for (int32_t r = 1; r <= Rows; ++r)
            Positions[0].Board[size_t((c - 1) * Rows + r - 1)] = uint8_t(deal[c][r]);
}

void BoxesHistory::Push(BoxesMove move, const BlockBoardCells& after)
{
    // Each removal takes two blocks or more, so a game never fills the array.
    if (Shown == MaxMoves)
        return;
    Position& next = Positions[size_t(++Shown)];
    // The slot may hold a dropped redo position, whose verdict and press must not pass to the new
    // one.
    next = {};
    next.Move = move;
    for (int32_t c = 1; c <= Cols; ++c)
        for (int32_t r = 1; r <= Rows; ++r)
            next.Board[size_t((c - 1) * Rows + r - 1)] = uint8_t(after[c][r]);
    Last = Shown;
}

// A move is stored with the position it led to: undoing from 3 returns the move of entry 3 and
// shows 2, and Redo then returns that same move.
BoxesMove BoxesHistory::Undo() { return CanUndo() ? Positions[size_t(Shown--)].Move : BoxesMove{}; }

BoxesMove BoxesHistory::Redo() { return CanRedo() ? Positions[size_t(++Shown)].Move : BoxesMove{}; }

BlockBoardCells BoxesHistory::Board(int32_t position) const
{
    BlockBoardCells board{};
    const Cells& cells = Positions[size_t(position)].Board;
    for (int32_t c = 1; c <= Cols; ++c)
        for (int32_t r = 1; r <= Rows; ++r)
            board[c][r] = cells[size_t((c - 1) * Rows + r - 1)];
    return board;
}

void BoxesHistory::Learn(int32_t position, Settled what, std::optional<CellPos> press)
{
    if (position < 0 || position > Last || what == Settled::Unknown)
        return;
    Position& p = Positions[size_t(position)];
    p.What = what;
    p.Press = what == Settled::Clearable ? press : std::nullopt;
}

int32_t BoxesHistory::LatestClearable() const
{
    for (int32_t i = Last; i >= 0; --i)
        if (Positions[size_t(i)].What == Settled::Clearable)
            return i;
    return -1;
}

int32_t BoxesHistory::EarliestDead() const
{
    for (int32_t i = 0; i <= Last; ++i)
        if (Positions[size_t(i)].What == Settled::Dead)
            return i;
    return Last + 1;
}

Settled BoxesHistory::Known(int32_t position) const
{
    // With 3 the latest clearable and 6 the earliest dead, 0 to 3 are clearable, 4 and 5 unknown.
    if (position <= LatestClearable())
        return Settled::Clearable;
    if (position >= EarliestDead())
        return Settled::Dead;
    return Settled::Unknown;
}

std::optional<CellPos> BoxesHistory::WayFrom(int32_t position) const
{
    if (Known(position) != Settled::Clearable)
        return std::nullopt;
    if (Positions[size_t(position)].What == Settled::Clearable)
        return Positions[size_t(position)].Press;
    // The next move, then the way known from there.
    return Positions[size_t(position + 1)].Move.At;
}

HistoryAnswer BoxesHistory::Answer() const
{
    HistoryAnswer answer;
    answer.Shown = Known(Shown);
    if (answer.Shown == Settled::Clearable)
        return answer;
    const int32_t clearable = LatestClearable(); // before Shown, as Shown is not
    if (clearable < 0)
        return answer;
    answer.StepsBack = Shown - clearable;
    // Clearable 4 and dead 5 blame move 5; with dead 6, move 5 or 6 could be to blame, so none is
    // named.
    if (EarliestDead() == clearable + 1)
        answer.LosingMove = clearable + 1;
    return answer;
}

} // namespace tivaro
