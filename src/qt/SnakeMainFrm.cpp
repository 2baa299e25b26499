#include "SnakeMainFrm.h"

#include "snake/SnakeDrawing.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

namespace tivaro {

SnakeMainFrm::SnakeMainFrm(const WindowDescription& description, std::unique_ptr<RandomSource> random)
    : TMainFrm(description, std::move(random)),
      Snake(*Random)
{
    Timer1.setInterval(TickMs);
    Timer1.setTimerType(Qt::PreciseTimer);
    connect(&Timer1, &QTimer::timeout, this, &SnakeMainFrm::Timer1Timer);
    FormCreate();
}

void SnakeMainFrm::GameSetup()
{
    QApplication::instance()->installEventFilter(this);
    BaseCaption = windowTitle();
    Random->Reseed();
}

void SnakeMainFrm::NewGame(int32_t)
{
    Snake.NewSnakeGame();
    GameJustStarted = true;
    DrawSnakeBoard();
    // start() would restart a running timer; a running game keeps its pace.
    if (!Timer1.isActive())
        Timer1.start();
}

void SnakeMainFrm::DrawSnakeBoard()
{
    QImage& surface = MainImage->Surface();
    Canvas canvas(surface);
    tivaro::DrawSnakeBoard(canvas, Snake);
    // A step moves the head, the neck and the tail, and eating moves the
    // food; every other cell keeps its colour. Only those go to the screen.
    const std::array<CellPos, 4> cells{Snake.FoodCell, Snake.SnakeBody[1], Snake.SnakeBody[2],
                                       Snake.SnakeBody[Snake.SnakeLength]};
    if (GameJustStarted) {
        MainImage->Present();
    } else {
        QRegion changed;
        for (const auto& shown : {ShownCells, cells})
            for (CellPos cell : shown) {
                const PixelRect r = CellRect(Snake.BoardSize, cell, surface.width(), surface.height());
                changed += QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
            }
        MainImage->Present(changed);
    }
    GameJustStarted = false;
    ShownCells = cells;
    MainImage->setAccessibleDescription(QStringLiteral("%1 × %2，蛇长 %3，得分 %4")
                                            .arg(Snake.BoardSize.Cols)
                                            .arg(Snake.BoardSize.Rows)
                                            .arg(Snake.SnakeLength)
                                            .arg(Snake.SnakeLength - 3));
}

void SnakeMainFrm::Timer1Timer()
{
    const bool ok = Snake.StepSnake();
    DrawSnakeBoard();
    setWindowTitle(BaseCaption + " - [" + QString::number(Snake.SnakeLength - 3) + "]");
    if (!ok) {
        Timer1.stop();
        ShowMessage(this, QString::fromUtf8(GameOverMessage));
    }
}

bool SnakeMainFrm::eventFilter(QObject* watched, QEvent* event)
{
    AppMessage(watched, event);
    return false;
}

void SnakeMainFrm::AppMessage(QObject* receiver, QEvent* event)
{
    // A key press reaches the window first and is then passed on to the
    // focus widget and its parents, each time through this filter: act on
    // the window's copy only. Alt turns a press into a system key.
    if (event->type() != QEvent::KeyPress || !receiver->isWindowType())
        return;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & Qt::AltModifier)
        return;
    switch (key->key()) {
    case Qt::Key_Left: Snake.ArrowKeyDown(ArrowKey::Left); break;
    case Qt::Key_Up: Snake.ArrowKeyDown(ArrowKey::Up); break;
    case Qt::Key_Right: Snake.ArrowKeyDown(ArrowKey::Right); break;
    case Qt::Key_Down: Snake.ArrowKeyDown(ArrowKey::Down); break;
    default: break;
    }
}

} // namespace tivaro
