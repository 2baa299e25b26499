#pragma once
#include "shell/Canvas.h"
#include "snake/SnakeGame.h"

namespace tivaro {

// Paints the whole board afresh: black, then the food, the head, the middle
// and the tail as solid cells.
void DrawSnakeBoard(Canvas& canvas, const SnakeGame& game);

} // namespace tivaro
