#pragma once
// TivaroBoxes' handlers: the block game played with the mouse on the board
// image, whatever the toolkit.
#include "boxes/BoxesGame.h"
#include "shell/ShellPlay.h"

#include <optional>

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

private:
    void GameSetup() override {}
    void NewGame(int32_t colourCount) override;
    std::optional<CellPos> CellUnder(int32_t x, int32_t y) const;
    void SetCursorFor(std::optional<CellPos> cell);
};

} // namespace tivaro
