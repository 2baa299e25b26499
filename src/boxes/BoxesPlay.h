#pragma once
// TivaroBoxes' handlers: the block game played with the mouse on the board
// image, or with the keys on a keyboard cursor, whatever the toolkit.
#include "boxes/BoxesDrawing.h"
#include "boxes/BoxesGame.h"
#include "boxes/BoxesHintSearch.h"
#include "boxes/BoxesHistory.h"
#include "shell/ShellPlay.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tivaro {

class BoxesPlay final : public ShellPlay {
public:
    BoxesPlay(ShellView& view, const WindowDescription& description, std::unique_ptr<RandomSource> random = nullptr,
              std::function<bool()> companionPresent = {});

    BoxesGame Game;

    void NewBlockGame();
    // dealt: a new deal, told to screen readers even in the words before.
    void DrawBlockBoard(bool dealt = false);
    // Pointer positions in the board bitmap's pixels; off the image too,
    // while a button pressed on it is held.
    void MainImageMouseMove(int32_t x, int32_t y);
    void MainImageMouseDown(MouseButton button, int32_t x, int32_t y);

    // The keyboard cursor's cell while it is shown.
    std::optional<CellPos> KeyCursor() const;
    // This game's positions and what the hint search settled about them.
    const BoxesHistory& History() const { return Moves; }
    // Ctrl+Z and Ctrl+Y: back one removal, or forward again; false when
    // there is none (a screen reader is told so).
    bool Undo();
    bool Redo();

    BoardSize AccessibleCells() const override { return Game.BoardSize; }
    std::string CellName(CellPos cell) const override;

private:
    void GameSetup() override;
    void NewGame(int32_t colourCount) override;
    bool GameKeyDown(KeyPress key) override;
    // The hint search pauses while the window cannot be seen.
    void SeenChanged(bool seen) override { HintSearch.Pause(!seen); }
    std::optional<CellPos> CellUnder(int32_t x, int32_t y) const;
    void SetCursorFor(std::optional<CellPos> cell);
    // A press's steps at a cell (none: off the board).
    void Press(std::optional<CellPos> cell);
    void MoveKeyCursor(CellPos to);
    // N and Shift+N: the cursor goes to the next or the previous removable
    // group (fromEnd: to the first or the last), or says it is at the last
    // or the first.
    void MoveToGroup(bool next, bool fromEnd);
    // Undo (back) or redo (forward), or says there is nothing to.
    bool Revisit(bool forward);
    // After an undo or a redo: the board of the history's position shown.
    void ShowPosition(BoxesMove move, std::string_view words);
    // The history follows the board when it was set from outside, as tests do.
    void FollowBoard();
    int32_t BlocksLeft() const;
    // The search for the hint follows the board: after a deal and after each
    // removal, undo or redo it searches the board anew, then earlier
    // positions not yet settled; at the end it stops.
    void SearchForHint(bool gameOver);
    // What the last search settled goes into the history.
    void LearnFromSearch();
    // The H key: the cursor to where a clearing sequence starts, or what the
    // search and the history know so far.
    void ShowHint(bool gameOver);
    // The end of the game, when it has ended: a message, and the history
    // learns that the board was cleared or is dead.
    void ShowEnd();

    // Hidden after a deal and after a mouse press; shown by the cursor keys.
    CellPos CursorCell{1, BoxesGame::Rows};
    bool CursorShown = false;
    bool Dealt = false;      // a game was dealt: a board with no group left has ended
    BoardMarks ShownMarks{}; // as last painted
    BoxesHistory Moves;
    BoxesHintSearch HintSearch;
    BlockBoardCells HintBoard{}; // what HintSearch searches first
    // The history's positions that HintSearch searches, by its board index.
    std::array<int32_t, BoxesHistory::MaxMoves + 1> Searched{};
    size_t SearchedCount = 0;
    std::optional<CellPos> PointerCell; // under the mouse at its last move (none: off the board)
};

} // namespace tivaro
