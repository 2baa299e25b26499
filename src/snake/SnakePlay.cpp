#include "snake/SnakePlay.h"

#include "shell/Texts.h"
#include "snake/SnakeSound.h"

namespace tivaro {

SnakePlay::SnakePlay(SnakeView& view, const WindowDescription& description, std::unique_ptr<RandomSource> random,
                     std::function<bool()> companionPresent)
    : ShellPlay(view, description, std::move(random), std::move(companionPresent)),
      Game(Random()),
      Window(view)
{
}

void SnakePlay::GameSetup()
{
    Window.InstallKeyHook();
    BaseCaption = Description().Caption;
    Random().Reseed();
}

void SnakePlay::NewGame(int32_t)
{
    Game.NewSnakeGame();
    DrawSnakeBoard();
    if (!SoundChosen && !SoundNow && Window.ScreenReaderListening())
        SwitchSound(true);
    if (SoundNow)
        Window.Announce(NewGameWords(Game));
    if (PausedNow) {
        // A new game never starts paused; its caption loses the mark.
        PausedNow = false;
        Window.SetCaption(ScoreCaption());
    }
    // A running game keeps its pace: the timer is not restarted.
    if (!Window.Timer1Enabled())
        Window.SetTimer1Enabled(true);
}

void SnakePlay::DrawSnakeBoard()
{
    const PixelBuffer surface = Window.BoardSurface();
    Canvas canvas(surface);
    const SnakeCellColours colours = CellColoursOf(Game);
    if (PixelSize{surface.Width, surface.Height} != ShownSize) {
        // A new bitmap (the first drawing, or a new size): the whole board.
        tivaro::DrawSnakeBoard(canvas, Game);
        Window.PresentBoard();
    } else {
        // A step changes a few cells: the head, the neck, the tail and the
        // food. Repainting all 256 cost more than the rest of a tick.
        Window.PresentBoard(DrawSnakeChanges(canvas, Game, ShownColours, colours));
    }
    ShownColours = colours;
    ShownSize = {surface.Width, surface.Height};
    DescribeBoard(std::to_string(Game.BoardSize.Cols) + " × " + std::to_string(Game.BoardSize.Rows) +
                  std::string(texts::SnakeLengthIs) + std::to_string(Game.SnakeLength) +
                  std::string(texts::SnakeScoreIs) + std::to_string(Game.SnakeLength - 3));
}

void SnakePlay::Timer1Timer()
{
    const int32_t length = Game.SnakeLength;
    const bool ok = Game.StepSnake();
    DrawSnakeBoard();
    // Right after the drawing, so the ear hears the step the eye sees.
    const bool ate = ok && Game.SnakeLength != length;
    if (SoundNow) {
        Window.PlayCue(ok ? StepCue(Game) : EndCue());
        if (ate)
            Window.PlayCue(EatCue());
    }
    Window.SetCaption(ScoreCaption());
    if (SoundNow && ate)
        Window.Announce(AteWords(Game));
    if (!ok) {
        Window.SetTimer1Enabled(false);
        if (SoundNow)
            Window.Announce(EndWords(Game));
        Window.ShowMessage(texts::GameOver);
    }
}

std::string SnakePlay::ScoreCaption() const
{
    return BaseCaption + " - [" + std::to_string(Game.SnakeLength - 3) + "]";
}

bool SnakePlay::GameKeyDown(KeyPress key)
{
    if (key.VirtualKey == vk::S && key.Plain()) {
        if (!key.Repeat) {
            SoundChosen = true;
            SwitchSound(!SoundNow);
            Window.Announce(SoundNow ? texts::SoundOn : texts::SoundOff);
        }
        return true;
    }
    const bool pauseKey = key.Plain() && (key.VirtualKey == vk::P || key.VirtualKey == vk::Pause);
    // Only a game that runs or is paused has a use for it.
    if (!pauseKey || (!PausedNow && !Window.Timer1Enabled()))
        return false;
    if (!key.Repeat)
        TogglePause();
    return true;
}

void SnakePlay::TogglePause()
{
    PausedNow = !PausedNow;
    // Started again, the timer gives a whole interval before the next step.
    Window.SetTimer1Enabled(!PausedNow);
    Window.SetCaption(PausedNow ? ScoreCaption() + " " + std::string(texts::Paused) : ScoreCaption());
    Window.Announce(PausedNow ? texts::Paused : texts::Resumed);
}

void SnakePlay::SwitchSound(bool on)
{
    SoundNow = on;
    Window.SetSoundOn(on);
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
