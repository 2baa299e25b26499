#pragma once
// One game's history for undo and redo, as plain data in fixed arrays: every
// position from the deal on, each with what the hint search settled about it.
// The game itself stays one board.
#include "boxes/BoxesGame.h"

#include <array>
#include <cstdint>
#include <optional>

namespace tivaro {

// A removal: the cell pressed, on the board before it, and the blocks it took.
struct BoxesMove {
    CellPos At;
    int32_t Removed = 0;
};

enum class Settled : uint8_t {
    Unknown,
    Clearable, // a way to clear it was replayed
    Dead,      // proven: no way clears it
};

// What the history can tell about the position shown, from proven positions only.
struct HistoryAnswer {
    Settled Shown = Settled::Unknown;
    int32_t StepsBack = 0;  // > 0: that many undos reach a clearable position
    int32_t LosingMove = 0; // > 0: the move (1 = the first) after which it could not be cleared
};

class BoxesHistory {
public:
    // A board removes two blocks or more a time.
    static constexpr int32_t MaxMoves = BoxesGame::Cols * BoxesGame::Rows / 2;

    // A new history holding only the deal.
    void Reset(const BlockBoardCells& deal);
    // After a removal from the position shown: the redo history is dropped.
    void Push(BoxesMove move, const BlockBoardCells& after);
    bool CanUndo() const { return Shown > 0; }
    bool CanRedo() const { return Shown < Last; }
    // Each returns the move taken back or made again (the cell is on the
    // board before it); the board shown is then Board(ShownAt()).
    BoxesMove Undo();
    BoxesMove Redo();

    int32_t ShownAt() const { return Shown; } // 0: the deal
    int32_t Count() const { return Last; }    // removals on record, redo ones included
    BlockBoardCells Board(int32_t position) const;
    bool Shows(const BlockBoardCells& board) const { return Board(Shown) == board; }

    // What the search settled about a position; a first press for a clearable one.
    void Learn(int32_t position, Settled what, std::optional<CellPos> press = std::nullopt);
    // With what follows from the moves: a position before a clearable one is
    // clearable, one after a dead one is dead.
    Settled Known(int32_t position) const;
    // A first press of a clearing way from a clearable position, if one is known.
    std::optional<CellPos> WayFrom(int32_t position) const;
    HistoryAnswer Answer() const;

private:
    using Cells = std::array<uint8_t, BoxesGame::Cols * BoxesGame::Rows>;
    struct Position {
        Cells Board{};
        BoxesMove Move{}; // the one that led here (none at the deal)
        Settled What = Settled::Unknown;
        std::optional<CellPos> Press;
    };
    int32_t LatestClearable() const; // -1: none
    int32_t EarliestDead() const;    // Last + 1: none

    std::array<Position, MaxMoves + 1> Positions{};
    int32_t Shown = 0;
    int32_t Last = 0;
};

} // namespace tivaro
