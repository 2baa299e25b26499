// A Windows program for the tests of the Wine harness and of the setup:
//   probe.exe                a window titled in Chinese, with Chinese lines in two faces
//   probe.exe hang           never ends, shows nothing
//   probe.exe crash          writes through a null pointer
//   probe.exe exit <code>    ends at once with that code
//   probe.exe echo ...       prints its command line as Windows gave it to it
//   probe.exe version <file> prints the file's version record as the system reads it
// Output is UTF-8 on standard output.
#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

void Print(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                        nullptr);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

int PrintVersion(const wchar_t* file)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
    if (size == 0)
        return 2;
    std::string data(size, '\0');
    if (!GetFileVersionInfoW(file, 0, size, data.data()))
        return 2;
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(data.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        wchar_t line[96];
        std::swprintf(line, 96, L"FixedFileVersion=%u.%u.%u.%u\n", HIWORD(fixed->dwFileVersionMS),
                      LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
        Print(line);
        std::swprintf(line, 96, L"FixedProductVersion=%u.%u.%u.%u\n", HIWORD(fixed->dwProductVersionMS),
                      LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
                      LOWORD(fixed->dwProductVersionLS));
        Print(line);
    }
    struct Translation {
        WORD Language, CodePage;
    };
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length) || length < sizeof(Translation))
        return 3;
    const auto* first = static_cast<const Translation*>(value);
    for (const wchar_t* key : {L"CompanyName", L"ProductName", L"FileDescription", L"FileVersion", L"ProductVersion",
                               L"LegalCopyright"}) {
        wchar_t path[96];
        std::swprintf(path, 96, L"\\StringFileInfo\\%04x%04x\\%ls", first->Language, first->CodePage, key);
        if (VerQueryValueW(data.data(), path, &value, &length) && length > 0)
            Print(std::wstring(key) + L"=" + static_cast<const wchar_t*>(value) + L"\n");
    }
    return 0;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Two lines of different Chinese text in each of two faces, each line in a
// 200 x 40 box at client x 10 and y 10 + 50 n: "MS Sans Serif" (lines 0, 1),
// which Windows' own controls use, and 宋体 (SimSun, lines 2, 3), which
// Chinese programs' dialogs name. Without a font that has the glyphs both
// lines of a face draw as the same row of boxes.
int ShowProbeWindow()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = L"TivaroProbe";
    RegisterClassW(&windowClass);
    RECT frame{0, 0, 240, 220};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    const HWND window = CreateWindowExW(0, L"TivaroProbe", L"探针窗口 Tivaro", WS_OVERLAPPEDWINDOW, 0, 0,
                                        frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                        instance, nullptr);
    int y = 10;
    for (const wchar_t* face : {L"MS Sans Serif", L"宋体"}) {
        const HFONT font = CreateFontW(-24, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
        for (const wchar_t* text : {L"方块游戏", L"贪吃蛇类"}) {
            const HWND line = CreateWindowExW(0, L"STATIC", text, WS_CHILD | WS_VISIBLE, 10, y, 200, 40, window,
                                              nullptr, instance, nullptr);
            SendMessageW(line, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
            y += 50;
        }
    }
    ShowWindow(window, SW_SHOW);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"hang")
        for (;;)
            Sleep(1000);
    if (mode == L"crash") {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    if (mode == L"exit" && argc > 2)
        return _wtoi(argv[2]);
    if (mode == L"echo") {
        Print(GetCommandLineW());
        return 0;
    }
    if (mode == L"version" && argc > 2)
        return PrintVersion(argv[2]);
    return ShowProbeWindow();
}
