#pragma once
#include "boxes/BoxesGame.h"
#include "shell/Canvas.h"

#include <array>
#include <cstdint>
#include <optional>

namespace tivaro {

// Paints the whole board over the canvas: cells in their colours (white when
// empty), one-pixel black lines between cells of different content, and a
// black frame on the image's outer pixels.
void DrawBlockBoard(Canvas& canvas, const BoxesGame& game);

// What the keyboard adds to a cell's look, as bits.
enum CellMark : uint8_t {
    NoMark = 0,
    GroupMark = 1,  // in the group that the cursor's key would remove
    CursorMark = 2, // the keyboard cursor
};
using BoardMarks = std::array<std::array<uint8_t, BoxesGame::Rows + 1>, BoxesGame::Cols + 1>;

// The marks of a keyboard cursor at cell (none when hidden): the cursor,
// and its group when that has two or more blocks. The game is not changed.
BoardMarks MarksFor(const BoxesGame& game, std::optional<CellPos> cursor);

// One cell painted exactly as DrawBlockBoard paints it (its fill, its left
// and top lines, the frame's pixels in it), then its mark.
void DrawBlockCell(Canvas& canvas, const BoxesGame& game, CellPos cell, uint8_t mark);

// A mark over a cell already painted, inside its lines. The cursor is a
// black frame lined with white, seen on every colour; a group cell gets a
// small black-and-white dot in its middle, so its colour still shows.
void DrawCellMark(Canvas& canvas, BoardSize size, CellPos cell, uint8_t mark);

} // namespace tivaro
