#pragma once
// TivaroBoxes' window: the shell with the block game played by mouse.
#include "boxes/BoxesGame.h"
#include "common/Random.h"
#include "qt/MainFrm.h"

#include <memory>

namespace tivaro {

inline constexpr char WonMessage[] = "挑战成功，好棒！";
inline constexpr char LostMessage[] = "挑战失败，游戏结束！";

class BoxesMainFrm : public TMainFrm {
    Q_OBJECT
public:
    // random: the game's source; a clock-seeded one when null.
    explicit BoxesMainFrm(const WindowDescription& description, std::unique_ptr<RandomSource> random = nullptr);

    const BoxesGame& Game() const { return Board; }
    BoxesGame& Game() { return Board; }

    void NewBlockGame();
    void DrawBlockBoard();

public slots:
    void MainImageMouseMove(QPoint pixel);
    void MainImageMouseDown(QPoint pixel, Qt::MouseButton button);

protected:
    void GameSetup() override {}
    void NewGame(int32_t colourCount) override;

private:
    std::optional<CellPos> CellUnder(QPoint pixel) const;
    void SetCursorFor(std::optional<CellPos> cell);

    BoxesGame Board;
};

} // namespace tivaro
