/*
 * Creates the shell window with the block game in it and routes the board's pointer events to the
 * game.
 */
#include "win32/BoxesMainFrm.h"

namespace tivaro::win32 {

BoxesMainFrm::BoxesMainFrm(HINSTANCE instance, const WindowDescription& description)
    : TMainFrm(instance, description),
      Boxes(*this, description)
{
    // Without a window there is no MainImage to hook.
    if (!Created())
        return;
    Attach(Boxes);
    MainImage->MouseMove = [this](int32_t x, int32_t y) { Boxes.MainImageMouseMove(x, y); };
    MainImage->MouseDown = [this](MouseButton button, int32_t x, int32_t y) { Boxes.MainImageMouseDown(button, x, y); };
    Boxes.FormCreate();
}

} // namespace tivaro::win32
