#pragma once
// The two programs' windows.
#include "qt/MainFrm.h"

namespace tivaro {

inline WindowDescription BoxesWindow()
{
    return {QStringLiteral("TivaroBoxes 1.0"), QStringLiteral("TivaroBoxes"), {243, 420}, {210, 336}, {16, 72},
            true, true};
}

inline WindowDescription SnakeWindow()
{
    return {QStringLiteral("TivaroSnake 1.0"), QStringLiteral("TivaroSnake"), {362, 420}, {336, 336}, {128, 272},
            false, false};
}

} // namespace tivaro
