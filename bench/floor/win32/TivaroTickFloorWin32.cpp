// A bare Win32 window of TivaroSnake's title, client size and place that
// does on its timer what a running snake's tick shows, with no game behind
// it: every 300 ms it presents four cells of a board child (the new head,
// neck, tail and the cell the tail left, as a three-cell snake moving along
// a row) from a DIB section, and changes its caption as the score does.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>

namespace {

constexpr int Cell = 21;
constexpr int BoardSide = 16 * Cell;
constexpr UINT_PTR Timer1 = 1;

HWND Board;
void* Bits;
HBITMAP Bitmap;
int Tick;

void Step(HWND window)
{
    ++Tick;
    const int col = Tick % 12; // the strip walks along row 9
    const uint32_t colour = Tick % 2 ? 0xFF0000u : 0x0000FFu;
    auto* pixels = static_cast<uint32_t*>(Bits);
    for (int c = col; c < col + 4; ++c) {
        for (int y = 8 * Cell; y < 9 * Cell; ++y)
            std::fill_n(pixels + y * BoardSide + c * Cell, Cell, colour);
        const RECT cell{c * Cell, 8 * Cell, (c + 1) * Cell, 9 * Cell};
        InvalidateRect(Board, &cell, FALSE);
    }
    wchar_t caption[64];
    std::swprintf(caption, 64, L"TivaroSnake 1.0 - [%d]", Tick);
    SetWindowTextW(window, caption);
}

LRESULT CALLBACK BoardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, Bitmap);
        BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
               ps.rcPaint.bottom - ps.rcPaint.top, memory, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
        EndPaint(window, &ps);
        return 0;
    }
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        if (wParam == Timer1)
            Step(window);
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = CreateSolidBrush(RGB(166, 202, 240));
    wc.lpszClassName = L"TivaroTickFloor";
    RegisterClassExW(&wc);
    wc.lpfnWndProc = BoardProc;
    wc.hbrBackground = nullptr;
    wc.lpszClassName = L"TivaroTickFloorBoard";
    RegisterClassExW(&wc);

    // At 96 dots per inch, as bench/run's Xvfb has it.
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    RECT frame{0, 0, 362, 420};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    HWND window = CreateWindowExW(0, L"TivaroTickFloor", L"TivaroSnake 1.0", style, 277, 82, frame.right - frame.left,
                                  frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (!window)
        return 1;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = BoardSide;
    info.bmiHeader.biHeight = -BoardSide;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    Bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &Bits, nullptr, 0);
    if (!Bitmap || !Bits)
        return 1;
    std::fill_n(static_cast<uint32_t*>(Bits), BoardSide * BoardSide, 0xFFFFFFu);
    Board = CreateWindowExW(0, L"TivaroTickFloorBoard", L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 16, 72, BoardSide,
                            BoardSide, window, nullptr, instance, nullptr);
    SetTimer(window, Timer1, 300, nullptr);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
