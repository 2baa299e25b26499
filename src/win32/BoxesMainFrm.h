#pragma once
// TivaroBoxes' window in Win32: the shell with the block game played by mouse.
#include "boxes/BoxesPlay.h"
#include "win32/MainFrm.h"

namespace tivaro::win32 {

class BoxesMainFrm final : public TMainFrm {
public:
    BoxesMainFrm(HINSTANCE instance, const WindowDescription& description);

private:
    BoxesPlay Boxes;
};

} // namespace tivaro::win32
