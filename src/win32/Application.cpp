#include "win32/Application.h"

namespace tivaro::win32 {

namespace {

MessageHook Hook;
HHOOK ModalLoops = nullptr;

// Message boxes and dialogs run loops of their own and pass each message
// they take through the message filter first.
LRESULT CALLBACK FilterProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == MSGF_DIALOGBOX && Hook && lParam)
        Hook(*reinterpret_cast<const MSG*>(lParam));
    return CallNextHookEx(ModalLoops, code, wParam, lParam);
}

} // namespace

void InstallMessageHook(MessageHook hook)
{
    Hook = std::move(hook);
    if (!ModalLoops)
        ModalLoops = SetWindowsHookExW(WH_MSGFILTER, FilterProc, nullptr, GetCurrentThreadId());
}

int RunMessageLoop()
{
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (Hook)
            Hook(message);
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (ModalLoops)
        UnhookWindowsHookEx(ModalLoops);
    ModalLoops = nullptr;
    Hook = nullptr;
    return 0;
}

} // namespace tivaro::win32
