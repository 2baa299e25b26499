#pragma once
// The board's cells as screen readers read them, told by the play: both front
// ends' boards read them from here only when a screen reader asks.
#include "common/Board.h"

#include <string>

namespace tivaro {

class BoardCellNames {
public:
    // None when the board has none to tell (the snake's is a picture).
    virtual BoardSize AccessibleCells() const = 0;
    // What a screen reader says of a cell of AccessibleCells(), in UTF-8.
    virtual std::string CellName(CellPos cell) const = 0;

protected:
    ~BoardCellNames() = default;
};

} // namespace tivaro
