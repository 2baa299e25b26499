#pragma once
// The two programs' window titles, as a player reads them.
#include <QString>

namespace tivaro::window {

inline const QString BoxesCaption = QStringLiteral("TivaroBoxes 1.0");
inline const QString SnakeCaption = QStringLiteral("TivaroSnake 1.0");

} // namespace tivaro::window
