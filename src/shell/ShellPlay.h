#pragma once
// What a window's handlers do, shared by both games and both front ends: the
// creation steps, the start controls and the publisher links. A game derives
// from it and supplies its set-up and its new-game steps.
#include "common/Random.h"
#include "shell/BoardCellNames.h"
#include "shell/Keys.h"
#include "shell/ShellView.h"
#include "shell/ToldWords.h"
#include "shell/WindowDescription.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace tivaro {

// Windows' mouse buttons that play; the back and forward buttons do not.
enum class MouseButton { Left, Right, Middle, Other };

// The colour-count submenu: the counts its radio items stand for, top to
// bottom. A front end keeps the count with each item, never reads it back
// from a caption.
inline constexpr std::array<int32_t, 8> ColourCounts{2, 3, 4, 5, 6, 7, 8, 9};
inline constexpr int32_t FirstColourCount = 5;

class ShellPlay : public BoardCellNames {
public:
    // random: the program's one source, clock-seeded when null.
    // companionPresent: the companion check, the real one when empty.
    ShellPlay(ShellView& view, const WindowDescription& description, std::unique_ptr<RandomSource> random,
              std::function<bool()> companionPresent = {});
    virtual ~ShellPlay() = default;
    ShellPlay(const ShellPlay&) = delete;
    ShellPlay& operator=(const ShellPlay&) = delete;

    // Once, while the window is created and before it first shows.
    void FormCreate();

    void StarSBClick();
    void X3Click(int32_t count); // count: the chosen item's
    void EasyItemClick();
    void LogoImageClick();
    void KestrovaSBClick();

    // A key pressed in the main window while it, not a menu or a message
    // box, has the keyboard. False when the play has no use for it, so it
    // goes on to the focused control.
    bool KeyDown(KeyPress key);

    // The window was minimised or hidden (false), or shown again (true): work
    // for a player who cannot see it waits. The game hears of changes only.
    void WindowSeen(bool seen)
    {
        if (seen == Seen)
            return;
        Seen = seen;
        SeenChanged(seen);
    }

    // The board's cells for screen readers: a game with a table of cells tells them.
    BoardSize AccessibleCells() const override { return {}; }
    std::string CellName(CellPos) const override { return {}; }

    // The checked item's count, as the submenu's tag holds it.
    int32_t ChosenColourCount() const { return SpliteXItemTag; }
    const WindowDescription& Description() const { return Desc; }
    RandomSource& Random() { return *RandomPtr; }

protected:
    // The game's own part of FormCreate.
    virtual void GameSetup() = 0;
    // The game's new-game steps; colourCount is the menu's choice.
    virtual void NewGame(int32_t colourCount) = 0;
    // The game's own keys; false when it has no use for this one.
    virtual bool GameKeyDown(KeyPress) { return false; }
    // The window became seen, or unseen.
    virtual void SeenChanged(bool) {}

    // The board's description for screen readers, when its words are new or
    // the board is a new deal (see ToldWords.h).
    void DescribeBoard(std::string_view words, bool dealt = false)
    {
        if (ToldDescription.AreNew(words) || dealt)
            View.DescribeBoard(words);
    }

    ShellView& View;

private:
    ToldWords ToldDescription;
    const WindowDescription Desc;
    std::unique_ptr<RandomSource> RandomPtr;
    std::function<bool()> CompanionPresent;
    int32_t SpliteXItemTag = FirstColourCount;
    bool Seen = true;
};

} // namespace tivaro
