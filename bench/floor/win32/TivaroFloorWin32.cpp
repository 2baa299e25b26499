// A bare Win32 window of a game's title, client size, place and sky-blue
// class brush, with the games' manifest: what any such program pays under
// Windows (or Wine) to show its first frame. Built twice: with
// TIVARO_FLOOR_EDIT it is TivaroBoxes' window and also shows the
// instructions in an EDIT in the font TivaroBoxes picks for them, focused
// as the game focuses it; without, it is TivaroSnake's window, which loads
// the common controls and sets up a tooltip over its start button as the
// game does.
#include <windows.h>

#include <commctrl.h>

#include <initializer_list>

namespace {

constexpr COLORREF SkyBlue = RGB(166, 202, 240);
int Dpi = 96;

int Scaled(int pixels) { return MulDiv(pixels, Dpi, 96); }

#ifdef TIVARO_FLOOR_EDIT
constexpr wchar_t Title[] = L"TivaroBoxes 1.0";
constexpr int ClientWidth = 243, ClientHeight = 420;

int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// The face TivaroBoxes' window picks, picked the same way, so that the
// floor draws the same glyphs on any system.
const wchar_t* ShellFace()
{
    HDC screen = GetDC(nullptr);
    const wchar_t* chosen = L"MS Shell Dlg";
    for (const wchar_t* face : {L"MS Sans Serif", L"Microsoft Sans Serif", L"Tahoma"}) {
        LOGFONTW wanted{};
        wanted.lfCharSet = DEFAULT_CHARSET;
        lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
        bool found = false;
        EnumFontFamiliesExW(screen, &wanted, FaceFound, reinterpret_cast<LPARAM>(&found), 0);
        if (found) {
            chosen = face;
            break;
        }
    }
    ReleaseDC(nullptr, screen);
    return chosen;
}
#else
constexpr wchar_t Title[] = L"TivaroSnake 1.0";
constexpr int ClientWidth = 362, ClientHeight = 420;
#endif

HBRUSH Background;

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CTLCOLOREDIT: {
        // As the game's window: the instructions on the sky blue.
        auto* dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, SkyBlue);
        return reinterpret_cast<LRESULT>(Background);
    }
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
#ifdef TIVARO_FLOOR_EDIT
    // The EDIT of the common controls the manifest names, as the game's.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
#else
    // The classes the game loads at start.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
#endif
    InitCommonControlsEx(&controls);
    HDC screen = GetDC(nullptr);
    Dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    if (Dpi <= 0)
        Dpi = 96;
    Background = CreateSolidBrush(SkyBlue);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = Background;
    wc.lpszClassName = L"TivaroFloor";
    RegisterClassExW(&wc);

    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    RECT frame{0, 0, Scaled(ClientWidth), Scaled(ClientHeight)};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    HWND window = CreateWindowExW(0, L"TivaroFloor", Title, style, 277, 82, frame.right - frame.left,
                                  frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (!window)
        return 1;
#ifdef TIVARO_FLOOR_EDIT
    HWND edit = CreateWindowExW(0, L"EDIT", nullptr,
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER | WS_TABSTOP | ES_MULTILINE |
                                    ES_WANTRETURN | ES_AUTOVSCROLL,
                                Scaled(16), Scaled(72), Scaled(210), Scaled(336), window, nullptr, instance, nullptr);
    HFONT font = CreateFontW(-Scaled(16), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, ShellFace());
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetWindowTextW(edit, L"游戏说明：消除所有的方块\r\n才算挑战成功，快快努力吧\r\n。");
#else
    // The game's tooltip window, with the start button's tip (here a place
    // on the window, where the button is in the game).
    HWND tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr, instance,
                                nullptr);
    SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, Scaled(600));
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = window;
    tool.uId = 1;
    tool.rect = {Scaled(165), Scaled(13), Scaled(193), Scaled(41)};
    tool.lpszText = const_cast<wchar_t*>(L"开始游戏");
    SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
#endif
    ShowWindow(window, showCommand);
    UpdateWindow(window);
#ifdef TIVARO_FLOOR_EDIT
    SetFocus(edit); // its caret blinks, as the game's does
#endif
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
