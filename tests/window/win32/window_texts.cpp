// Prints the texts of the controls in each visible top-level window titled
// exactly as its one argument (a message box's text, its button), one per
// line, in UTF-8. What a screen reader would read; X shows only pixels.
// With --frame: the screen's dots per inch, and the width of a main
// window's frame left of and above its client area (caption included).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), bytes, nullptr, nullptr);
    return out;
}

std::wstring TextOf(HWND window)
{
    // WM_GETTEXT, not GetWindowText: another process's edit control keeps
    // its text to itself otherwise.
    wchar_t text[1024] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &copied);
    return text;
}

BOOL CALLBACK PrintChild(HWND child, LPARAM)
{
    const std::string text = Utf8(TextOf(child));
    if (!text.empty())
        std::printf("%s\n", text.c_str());
    return TRUE;
}

BOOL CALLBACK VisitTop(HWND window, LPARAM title)
{
    if (IsWindowVisible(window) && TextOf(window) == reinterpret_cast<const wchar_t*>(title))
        EnumChildWindows(window, PrintChild, 0);
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 2 && std::wstring(argv[1]) == L"--frame") {
        // As a system-DPI-aware program sees them, as the games are.
        SetProcessDPIAware();
        RECT frame{0, 0, 100, 100};
        AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, FALSE, 0);
        const HDC screen = GetDC(nullptr);
        std::printf("%d %ld %ld\n", GetDeviceCaps(screen, LOGPIXELSY), -frame.left, -frame.top);
        ReleaseDC(nullptr, screen);
        return 0;
    }
    if (argc != 2) {
        std::fputs("usage: window_texts.exe <title> | --frame\n", stderr);
        return 125;
    }
    EnumWindows(VisitTop, reinterpret_cast<LPARAM>(argv[1]));
    std::fflush(stdout);
    return 0;
}
