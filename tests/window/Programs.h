#pragma once
// The two programs' names as a player reads them: the main window's title,
// and the application's name that titles its message boxes.
#include <QString>

namespace tivaro::window {

inline const QString BoxesCaption = QStringLiteral("TivaroBoxes 1.0");
inline const QString SnakeCaption = QStringLiteral("TivaroSnake 1.0");
inline const QString BoxesTitle = QStringLiteral("TivaroBoxes");
inline const QString SnakeTitle = QStringLiteral("TivaroSnake");

} // namespace tivaro::window
