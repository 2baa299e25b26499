#pragma once
#include "boxes/BoxesGame.h"
#include "shell/Canvas.h"

namespace tivaro {

// Paints the whole board over the canvas: cells in their colours (white when
// empty), one-pixel black lines between cells of different content, and a
// black frame on the image's outer pixels.
void DrawBlockBoard(Canvas& canvas, const BoxesGame& game);

} // namespace tivaro
