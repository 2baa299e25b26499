#pragma once
// TivaroSnake's window: the shell with the snake game, stepped by a timer and
// turned with the arrow keys.
#include "common/Random.h"
#include "qt/MainFrm.h"
#include "snake/SnakeGame.h"

#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>

namespace tivaro {

inline constexpr char GameOverMessage[] = "游戏结束。game over!";

class SnakeMainFrm : public TMainFrm {
    Q_OBJECT
public:
    static constexpr int TickMs = 300;

    // random: the game's source; a clock-seeded one when null.
    explicit SnakeMainFrm(const WindowDescription& description, std::unique_ptr<RandomSource> random = nullptr);

    const SnakeGame& Game() const { return Snake; }
    SnakeGame& Game() { return Snake; }

    QTimer Timer1;
    QString BaseCaption;

    void DrawSnakeBoard();

public slots:
    void Timer1Timer();

protected:
    void GameSetup() override;
    void NewGame(int32_t colourCount) override;
    // The application-wide key hook: sees every key press once, whichever
    // window has the focus, and never consumes it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AppMessage(QObject* receiver, QEvent* event);

    // Each cell's colour as last drawn (0: the black ground, else an index
    // into BlockColours), and the bitmap size it was drawn at.
    std::array<std::array<uint8_t, SnakeGame::Side + 1>, SnakeGame::Side + 1> ShownColours{};
    QSize ShownSize;

    SnakeGame Snake;
};

} // namespace tivaro
