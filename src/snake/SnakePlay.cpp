#include "snake/SnakePlay.h"

#include "shell/Texts.h"
#include "snake/SnakeDrawing.h"

#include <vector>

namespace tivaro {

SnakePlay::SnakePlay(ShellView& view, const WindowDescription& description, std::unique_ptr<RandomSource> random,
                     std::function<bool()> companionPresent)
    : ShellPlay(view, description, std::move(random), std::move(companionPresent)),
      Game(Random())
{
}

void SnakePlay::GameSetup()
{
    View.InstallKeyHook();
    BaseCaption = Description().Caption;
    Random().Reseed();
}

void SnakePlay::NewGame(int32_t)
{
    Game.NewSnakeGame();
    GameJustStarted = true;
    DrawSnakeBoard();
    // A running game keeps its pace: the timer is not restarted.
    if (!View.Timer1Enabled())
        View.SetTimer1Enabled(true);
}

void SnakePlay::DrawSnakeBoard()
{
    const PixelBuffer surface = View.BoardSurface();
    Canvas canvas(surface);
    tivaro::DrawSnakeBoard(canvas, Game);
    // A step moves the head, the neck and the tail, and eating moves the
    // food; every other cell keeps its colour. Only those go to the screen.
    const std::array<CellPos, 4> cells{Game.FoodCell, Game.SnakeBody[1], Game.SnakeBody[2],
                                       Game.SnakeBody[Game.SnakeLength]};
    if (GameJustStarted) {
        View.PresentBoard();
    } else {
        std::vector<PixelRect> changed;
        for (const auto& shown : {ShownCells, cells})
            for (CellPos cell : shown)
                changed.push_back(CellRect(Game.BoardSize, cell, surface.Width, surface.Height));
        View.PresentBoard(changed);
    }
    GameJustStarted = false;
    ShownCells = cells;
    View.DescribeBoard(std::to_string(Game.BoardSize.Cols) + " × " + std::to_string(Game.BoardSize.Rows) + "，蛇长 " +
                       std::to_string(Game.SnakeLength) + "，得分 " + std::to_string(Game.SnakeLength - 3));
}

void SnakePlay::Timer1Timer()
{
    const bool ok = Game.StepSnake();
    DrawSnakeBoard();
    View.SetCaption(BaseCaption + " - [" + std::to_string(Game.SnakeLength - 3) + "]");
    if (!ok) {
        View.SetTimer1Enabled(false);
        View.ShowMessage(texts::GameOver);
    }
}

void SnakePlay::AppMessage(uint32_t message, uint32_t virtualKey)
{
    if (message != WmKeyDown)
        return;
    switch (virtualKey) {
    case static_cast<uint32_t>(ArrowKey::Left): Game.ArrowKeyDown(ArrowKey::Left); break;
    case static_cast<uint32_t>(ArrowKey::Up): Game.ArrowKeyDown(ArrowKey::Up); break;
    case static_cast<uint32_t>(ArrowKey::Right): Game.ArrowKeyDown(ArrowKey::Right); break;
    case static_cast<uint32_t>(ArrowKey::Down): Game.ArrowKeyDown(ArrowKey::Down); break;
    default: break;
    }
}

} // namespace tivaro
