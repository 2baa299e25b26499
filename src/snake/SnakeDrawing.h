#pragma once
#include "shell/Canvas.h"
#include "snake/SnakeGame.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tivaro {

// Each cell's colour as the board shows it, [column][row]: a BlockColours
// index, 0 for the black background.
using SnakeCellColours = std::array<std::array<uint8_t, SnakeGame::Side + 1>, SnakeGame::Side + 1>;

// Food in entry 1, then the snake over it: head 2, middle 3, tail 4.
SnakeCellColours CellColoursOf(const SnakeGame& game);

// Paints the whole board afresh: black, then the food, the head, the middle
// and the tail as solid cells.
void DrawSnakeBoard(Canvas& canvas, const SnakeGame& game);

// The same picture on a canvas that shows `shown`: only the cells whose
// colour differs are painted. Returns their pixels.
std::vector<PixelRect> DrawSnakeChanges(Canvas& canvas, const SnakeGame& game, const SnakeCellColours& shown,
                                        const SnakeCellColours& now);

} // namespace tivaro
