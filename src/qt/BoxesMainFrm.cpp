/*
 * Turns the board image's Qt mouse events into calls on Boxes, which runs the block game and draws
 * back through this window.
 */
#include "qt/BoxesMainFrm.h"

namespace tivaro {

// Boxes gets only a reference to this window here; FormCreate waits until the play is attached and
// the signals are connected, since the play needs both.
BoxesMainFrm::BoxesMainFrm(const WindowDescription& description, std::unique_ptr<RandomSource> random)
    : TMainFrm(description),
      Boxes(*this, description, std::move(random))
{
    Attach(Boxes);
    MainImage->setMouseTracking(true);
    connect(MainImage, &BoardImage::mouseMoved, this, &BoxesMainFrm::MainImageMouseMove);
    connect(MainImage, &BoardImage::mousePressed, this, &BoxesMainFrm::MainImageMouseDown);
    connect(MainImage, &BoardImage::ratioChanged, this, &BoxesMainFrm::DrawBlockBoard);
    Boxes.FormCreate();
}

void BoxesMainFrm::MainImageMouseDown(QPoint pixel, Qt::MouseButton button)
{
    const MouseButton played = button == Qt::LeftButton     ? MouseButton::Left
                               : button == Qt::RightButton  ? MouseButton::Right
                               : button == Qt::MiddleButton ? MouseButton::Middle
                                                            : MouseButton::Other;
    // Coordinates pass through unchanged, as the image's own pixels.
    Boxes.MainImageMouseDown(played, pixel.x(), pixel.y());
}

} // namespace tivaro
