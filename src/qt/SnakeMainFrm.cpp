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
    DrawSnakeBoard();
    // start() would restart a running timer; a running game keeps its pace.
    if (!Timer1.isActive())
        Timer1.start();
}

namespace {

// The colours tivaro::DrawSnakeBoard gives the cells: food, then the snake
// over it, head, middle and tail.
auto CellColours(const SnakeGame& game)
{
    std::array<std::array<uint8_t, SnakeGame::Side + 1>, SnakeGame::Side + 1> colours{};
    auto paint = [&](CellPos cell, uint8_t colour) {
        if (game.BoardSize.Contains(cell))
            colours[cell.Col][cell.Row] = colour;
    };
    paint(game.FoodCell, 1);
    for (int32_t k = 1; k <= game.SnakeLength; ++k)
        paint(game.SnakeBody[k], k == 1 ? 2 : k == game.SnakeLength ? 4 : 3);
    return colours;
}

} // namespace

void SnakeMainFrm::DrawSnakeBoard()
{
    QImage& surface = MainImage->Surface();
    Canvas canvas(surface);
    const auto colours = CellColours(Snake);
    if (surface.size() != ShownSize) {
        tivaro::DrawSnakeBoard(canvas, Snake);
        MainImage->Present();
    } else {
        // A tick changes a few cells (head, neck, tail, food): repainting the
        // whole board cost more than the rest of the tick. Only the changed
        // cells are painted and sent to the screen.
        QRegion changed;
        for (int32_t col = 1; col <= SnakeGame::Side; ++col)
            for (int32_t row = 1; row <= SnakeGame::Side; ++row) {
                const uint8_t colour = colours[col][row];
                if (colour == ShownColours[col][row])
                    continue;
                const PixelRect r = CellRect(Snake.BoardSize, {col, row}, surface.width(), surface.height());
                canvas.SetBrushColor(colour ? BlockColours[colour] : Black);
                canvas.FillRect(r);
                changed += QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
            }
        MainImage->Present(changed);
    }
    ShownColours = colours;
    ShownSize = surface.size();
    // Setting it tells the accessibility layer every time: only on a change.
    const QString description = QStringLiteral("%1 × %2，蛇长 %3，得分 %4")
                                    .arg(Snake.BoardSize.Cols)
                                    .arg(Snake.BoardSize.Rows)
                                    .arg(Snake.SnakeLength)
                                    .arg(Snake.SnakeLength - 3);
    if (description != MainImage->accessibleDescription())
        MainImage->setAccessibleDescription(description);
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
