#pragma once
// TivaroBoxes' handlers: the block game played with the mouse on the board
// image, or with the keys on a keyboard cursor, whatever the toolkit.
#include "boxes/BoxesDrawing.h"
#include "boxes/BoxesGame.h"
#include "boxes/BoxesHintSearch.h"
#include "shell/ShellPlay.h"

#include <optional>
#include <string>

namespace tivaro {

class BoxesPlay final : public ShellPlay {
public:
    BoxesPlay(ShellView& view, const WindowDescription& description, std::unique_ptr<RandomSource> random = nullptr,
              std::function<bool()> companionPresent = {});

    BoxesGame Game;

    void NewBlockGame();
    void DrawBlockBoard();
    // Pointer positions in the board bitmap's pixels; off the image too,
    // while a button pressed on it is held.
    void MainImageMouseMove(int32_t x, int32_t y);
    void MainImageMouseDown(MouseButton button, int32_t x, int32_t y);

    // The keyboard cursor's cell while it is shown.
    std::optional<CellPos> KeyCursor() const;

    BoardSize AccessibleCells() const override { return Game.BoardSize; }
    std::string CellName(CellPos cell) const override;

private:
    void GameSetup() override;
    void NewGame(int32_t colourCount) override;
    bool GameKeyDown(KeyPress key) override;
    std::optional<CellPos> CellUnder(int32_t x, int32_t y) const;
    void SetCursorFor(std::optional<CellPos> cell);
    // A press's steps at a cell (none: off the board).
    void Press(std::optional<CellPos> cell);
    void MoveKeyCursor(CellPos to);
    int32_t BlocksLeft() const;
    // The search for the hint follows the board: after a deal and after each
    // removal it searches the board anew; at the end it stops.
    void SearchForHint(bool gameOver);
    // The H key: the cursor to where a clearing sequence starts, or what the
    // search knows so far.
    void ShowHint();

    // Hidden after a deal and after a mouse press; shown by the cursor keys.
    CellPos CursorCell{1, BoxesGame::Rows};
    bool CursorShown = false;
    bool Dealt = false; // a game was dealt: a board with no group left has ended
    BoardMarks ShownMarks{}; // as last painted
    BoxesHintSearch HintSearch;
    BlockBoardCells HintBoard{}; // what HintSearch searches
};

} // namespace tivaro
