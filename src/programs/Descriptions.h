/*
 * Builds each program's window description at compile time, so that the entry points of different
 * toolkits pass the same values.
 */
#pragma once
// The two programs' windows.
#include "shell/WindowDescription.h"

namespace tivaro {

inline constexpr WindowDescription BoxesWindow()
{
    return {"TivaroBoxes 1.0", "TivaroBoxes", {243, 420}, {210, 336}, {16, 72}, true, true};
}

inline constexpr WindowDescription SnakeWindow()
{
    return {"TivaroSnake 1.0", "TivaroSnake", {362, 420}, {336, 336}, {128, 272}, false, false};
}

} // namespace tivaro
