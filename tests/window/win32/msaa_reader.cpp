// Reads a window through MSAA from another process, as a screen reader does,
// and prints what it finds in UTF-8, one tab-separated line per object:
//   msaa_reader.exe controls <title>   each child window's client object:
//       control <class> <role> <name> <description> <value>
//   msaa_reader.exe board <title> [<id>...]   the board and every cell's
//       name, and all of the given cells (a call each, so not all of them):
//       board <role> <state> <name> <description> <child count> <focus>
//       name <id> <name>
//       cell <id> <role> <state> <left,top,width,height> <hit id> <name>
//   msaa_reader.exe listen <title>     prints "ready", then until the window
//       is gone, each focus, name or description change of its objects:
//       event <focus|name|description> <child id> <text>
//   msaa_reader.exe window <title>     the window's own client object:
//       window <role> <name> <description>
//   msaa_reader.exe screenreader on|off   sets the system's flag that a
//       screen reader runs, as a screen reader does (no title needed)
// A call that fails prints: error <what> <HRESULT>. Roles and states are
// numbers; a focus of none is "-", line breaks in texts are "\n".
#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <cwchar>
#include <deque>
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
    std::string escaped;
    for (char c : out) {
        if (c == '\r')
            continue;
        if (c == '\n' || c == '\t')
            escaped += c == '\n' ? "\\n" : "\\t";
        else
            escaped += c;
    }
    return escaped;
}

void Error(const char* what, HRESULT hr)
{
    std::printf("error\t%s\t0x%08lx\n", what, static_cast<unsigned long>(hr));
}

VARIANT Child(LONG id)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

// A BSTR property; empty when there is none.
template <class Getter>
std::string Text(Getter get, const char* what)
{
    BSTR text = nullptr;
    const HRESULT hr = get(&text);
    if (FAILED(hr) && hr != DISP_E_MEMBERNOTFOUND && hr != E_NOTIMPL)
        Error(what, hr);
    std::string out = text ? Utf8(std::wstring(text, SysStringLen(text))) : std::string();
    SysFreeString(text);
    return out;
}

std::string Name(IAccessible* object, LONG id)
{
    return Text([&](BSTR* out) { return object->get_accName(Child(id), out); }, "name");
}

long Number(IAccessible* object, LONG id, bool role)
{
    VARIANT v;
    VariantInit(&v);
    const HRESULT hr = role ? object->get_accRole(Child(id), &v) : object->get_accState(Child(id), &v);
    if (FAILED(hr))
        Error(role ? "role" : "state", hr);
    const long n = v.vt == VT_I4 ? v.lVal : -1;
    VariantClear(&v);
    return n;
}

std::wstring Title;
HWND Found = nullptr;

BOOL CALLBACK FindTop(HWND window, LPARAM)
{
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    if (IsWindowVisible(window) && Title == text) {
        Found = window;
        return FALSE;
    }
    return TRUE;
}

HWND TopWindow()
{
    Found = nullptr;
    EnumWindows(FindTop, 0);
    return Found;
}

IAccessible* ClientObject(HWND window)
{
    IAccessible* object = nullptr;
    const HRESULT hr = AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                                  reinterpret_cast<void**>(&object));
    if (FAILED(hr) || !object) {
        Error("AccessibleObjectFromWindow", hr);
        return nullptr;
    }
    return object;
}

BOOL CALLBACK PrintControl(HWND control, LPARAM)
{
    wchar_t className[64] = {};
    GetClassNameW(control, className, 64);
    IAccessible* object = ClientObject(control);
    if (!object)
        return TRUE;
    const long role = Number(object, CHILDID_SELF, true);
    const std::string name = Name(object, CHILDID_SELF);
    const std::string description =
        Text([&](BSTR* out) { return object->get_accDescription(Child(CHILDID_SELF), out); }, "description");
    const std::string value = Text([&](BSTR* out) { return object->get_accValue(Child(CHILDID_SELF), out); }, "value");
    std::printf("control\t%s\t%ld\t%s\t%s\t%s\n", Utf8(className).c_str(), role, name.c_str(), description.c_str(),
                value.c_str());
    object->Release();
    return TRUE;
}

HWND Board(HWND top) { return FindWindowExW(top, nullptr, L"TivaroBoardImage", nullptr); }

int PrintBoard(HWND top, int idCount, wchar_t** ids)
{
    IAccessible* board = ClientObject(Board(top));
    if (!board)
        return 1;
    long count = 0;
    if (const HRESULT hr = board->get_accChildCount(&count); FAILED(hr))
        Error("child count", hr);
    VARIANT focus;
    VariantInit(&focus);
    if (const HRESULT hr = board->get_accFocus(&focus); FAILED(hr))
        Error("focus", hr);
    const std::string focused = focus.vt == VT_I4 ? std::to_string(focus.lVal) : "-";
    VariantClear(&focus);
    const std::string description =
        Text([&](BSTR* out) { return board->get_accDescription(Child(CHILDID_SELF), out); }, "description");
    std::printf("board\t%ld\t%ld\t%s\t%s\t%ld\t%s\n", Number(board, CHILDID_SELF, true),
                Number(board, CHILDID_SELF, false), Name(board, CHILDID_SELF).c_str(), description.c_str(), count,
                focused.c_str());
    for (LONG id = 1; id <= count; ++id)
        std::printf("name\t%ld\t%s\n", long(id), Name(board, id).c_str());
    for (int i = 0; i < idCount; ++i) {
        const LONG id = std::wcstol(ids[i], nullptr, 10);
        long left = 0, top_ = 0, width = 0, height = 0;
        if (const HRESULT hr = board->accLocation(&left, &top_, &width, &height, Child(id)); FAILED(hr))
            Error("location", hr);
        VARIANT hit;
        VariantInit(&hit);
        if (const HRESULT hr = board->accHitTest(left + width / 2, top_ + height / 2, &hit); FAILED(hr))
            Error("hit test", hr);
        const long hitId = hit.vt == VT_I4 ? hit.lVal : -1;
        VariantClear(&hit);
        std::printf("cell\t%ld\t%ld\t%ld\t%ld,%ld,%ld,%ld\t%ld\t%s\n", long(id), Number(board, id, true),
                    Number(board, id, false), left, top_, width, height, hitId, Name(board, id).c_str());
    }
    board->Release();
    return 0;
}

DWORD GameProcess = 0;

struct WinEvent {
    const char* Kind;
    HWND Window;
    LONG ChildId;
};

// Prints an event with the text it names, read from the game.
void Print(const WinEvent& e)
{
    IAccessible* object = nullptr;
    VARIANT child;
    VariantInit(&child);
    const HRESULT hr = AccessibleObjectFromEvent(e.Window, static_cast<DWORD>(OBJID_CLIENT),
                                                 static_cast<DWORD>(e.ChildId), &object, &child);
    std::string text;
    if (FAILED(hr) || !object) {
        Error("AccessibleObjectFromEvent", hr);
    } else {
        text = std::string(e.Kind) == "description"
                   ? Text([&](BSTR* out) { return object->get_accDescription(child, out); }, "description")
                   : Text([&](BSTR* out) { return object->get_accName(child, out); }, "name");
        object->Release();
    }
    VariantClear(&child);
    std::printf("event\t%s\t%ld\t%s\n", e.Kind, long(e.ChildId), text.c_str());
    std::fflush(stdout);
}

// Events in the order they came: reading a text is a call into the game,
// during which the next events arrive (COM pumps messages while it waits);
// they wait in line instead of being printed first.
std::deque<WinEvent> Waiting;
bool Printing = false;

void CALLBACK Heard(HWINEVENTHOOK, DWORD event, HWND window, LONG objectId, LONG childId, DWORD, DWORD)
{
    const char* kind = event == EVENT_OBJECT_FOCUS         ? "focus"
                       : event == EVENT_OBJECT_NAMECHANGE  ? "name"
                       : event == EVENT_OBJECT_DESCRIPTIONCHANGE ? "description"
                                                                 : nullptr;
    if (!kind || objectId != OBJID_CLIENT || !window)
        return;
    Waiting.push_back({kind, window, childId});
    if (Printing)
        return;
    Printing = true;
    while (!Waiting.empty()) {
        const WinEvent next = Waiting.front();
        Waiting.pop_front();
        Print(next);
    }
    Printing = false;
}

int Listen(HWND top)
{
    GetWindowThreadProcessId(top, &GameProcess);
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_DESCRIPTIONCHANGE, nullptr, Heard,
                                         GameProcess, 0, WINEVENT_OUTOFCONTEXT);
    if (!hook) {
        Error("SetWinEventHook", HRESULT_FROM_WIN32(GetLastError()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    SetTimer(nullptr, 0, 200, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && !IsWindow(top))
            break;
        DispatchMessageW(&message);
    }
    UnhookWinEvent(hook);
    return 0;
}

} // namespace

int PrintTopWindow(HWND top)
{
    IAccessible* object = ClientObject(top);
    if (!object)
        return 1;
    const std::string description =
        Text([&](BSTR* out) { return object->get_accDescription(Child(CHILDID_SELF), out); }, "description");
    std::printf("window\t%ld\t%s\t%s\n", Number(object, CHILDID_SELF, true), Name(object, CHILDID_SELF).c_str(),
                description.c_str());
    object->Release();
    return 0;
}

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::fputs("usage: msaa_reader.exe controls|board|listen|window <title> [<id>...]\n"
                   "       msaa_reader.exe screenreader on|off\n",
                   stderr);
        return 125;
    }
    const std::wstring command = argv[1];
    if (command == L"screenreader") {
        // Saved, so that a program started later reads it.
        const BOOL on = std::wstring(argv[2]) == L"on";
        return SystemParametersInfoW(SPI_SETSCREENREADER, on, nullptr, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE) ? 0 : 1;
    }
    Title = argv[2];
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HWND top = TopWindow();
    int result = 1;
    if (!top) {
        Error("no window", E_FAIL);
    } else if (command == L"controls") {
        EnumChildWindows(top, PrintControl, 0);
        result = 0;
    } else if (command == L"board") {
        result = PrintBoard(top, argc - 3, argv + 3);
    } else if (command == L"listen") {
        result = Listen(top);
    } else if (command == L"window") {
        result = PrintTopWindow(top);
    }
    std::fflush(stdout);
    CoUninitialize();
    return result;
}
