#pragma once
// A program's start: the common controls, the main window with its creation
// steps, then the message loop until the window closes.
#include "shell/WindowDescription.h"
#include "win32/Application.h"

#include <windows.h>

#include <commctrl.h>

namespace tivaro::win32 {

template <class MainFrm>
int RunProgram(HINSTANCE instance, int showCommand, const WindowDescription& description)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    MainFrm window(instance, description);
    if (!window.Created())
        return 1;
    window.Show(showCommand);
    return RunMessageLoop();
}

} // namespace tivaro::win32
