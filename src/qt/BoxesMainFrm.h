#pragma once
// TivaroBoxes' window in Qt: the shell with the block game played by mouse.
#include "boxes/BoxesPlay.h"
#include "qt/MainFrm.h"

#include <memory>

namespace tivaro {

class BoxesMainFrm : public TMainFrm {
    Q_OBJECT
public:
    // random: the game's source; a clock-seeded one when null.
    explicit BoxesMainFrm(const WindowDescription& description, std::unique_ptr<RandomSource> random = nullptr);

    const BoxesGame& Game() const { return Boxes.Game; }
    BoxesGame& Game() { return Boxes.Game; }

    void NewBlockGame() { Boxes.NewBlockGame(); }
    void DrawBlockBoard() { Boxes.DrawBlockBoard(); }

public slots:
    void MainImageMouseMove(QPoint pixel) { Boxes.MainImageMouseMove(pixel.x(), pixel.y()); }
    void MainImageMouseDown(QPoint pixel, Qt::MouseButton button);

private:
    BoxesPlay Boxes;
};

} // namespace tivaro
