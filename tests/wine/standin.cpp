// Stands in for a game in the setup's tests until the Windows programs are
// built: a window captioned as the game's, "TivaroBoxes 1.0" or (with
// STANDIN_SNAKE) "TivaroSnake 1.0".
#include <windows.h>

#ifdef STANDIN_SNAKE
#define STANDIN_CAPTION L"TivaroSnake 1.0"
#else
#define STANDIN_CAPTION L"TivaroBoxes 1.0"
#endif

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = CreateSolidBrush(RGB(166, 202, 240));
    windowClass.lpszClassName = L"TivaroStandIn";
    RegisterClassW(&windowClass);
    const HWND window = CreateWindowExW(0, L"TivaroStandIn", STANDIN_CAPTION, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                                        240, 160, nullptr, nullptr, instance, nullptr);
    ShowWindow(window, show);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
