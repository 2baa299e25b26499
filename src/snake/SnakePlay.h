#pragma once
// TivaroSnake's handlers: the snake stepped by Timer1 and turned by the
// arrow keys through the application's message hook, whatever the toolkit.
#include "shell/ShellPlay.h"
#include "snake/SnakeDrawing.h"
#include "snake/SnakeGame.h"
#include "snake/SnakeView.h"

#include <array>
#include <cstdint>
#include <string>

namespace tivaro {

// Message numbers as Windows has them; the Qt front end translates to them.
inline constexpr uint32_t WmKeyDown = 0x100;
inline constexpr uint32_t WmSysKeyDown = 0x104; // a key pressed while Alt is held

class SnakePlay final : public ShellPlay {
public:
    static constexpr int32_t TickMs = 300;

    SnakePlay(SnakeView& view, const WindowDescription& description, std::unique_ptr<RandomSource> random = nullptr,
              std::function<bool()> companionPresent = {});

    SnakeGame Game;
    std::string BaseCaption; // the caption at window creation; the score goes after it

    void Timer1Timer();
    void DrawSnakeBoard();
    // The application's message hook: every message the program takes from
    // its queue, before it is dispatched. Only key-downs of the arrows turn.
    void AppMessage(uint32_t message, uint32_t virtualKey);

    // True while P or the Pause key holds a running game: no step comes.
    bool Paused() const { return PausedNow; }
    // The cues and the rare events' words: off, unless a screen reader
    // listens at a new game, until S switches it. Never saved.
    bool SoundOn() const { return SoundNow; }

private:
    void GameSetup() override;
    void NewGame(int32_t colourCount) override;
    bool GameKeyDown(KeyPress key) override;
    // Pauses a running game, or resumes a paused one a whole tick later.
    void TogglePause();
    std::string ScoreCaption() const;
    void SwitchSound(bool on);

    // The board as last drawn: each cell's colour and the bitmap's size.
    SnakeCellColours ShownColours{};
    PixelSize ShownSize{};
    SnakeView& Window; // the shell's View, with the snake's own calls
    bool PausedNow = false;
    bool SoundNow = false;
    bool SoundChosen = false; // by S: a screen reader no longer decides
};

} // namespace tivaro
