#pragma once
// The program's message loop, and the application's message hook: it sees
// every message the program takes from its queue before it is dispatched,
// whichever window it is for, also while a message box runs its own loop.
#include <windows.h>

#include <functional>

namespace tivaro::win32 {

using MessageHook = std::function<void(const MSG& message)>;

void InstallMessageHook(MessageHook hook);
// Runs until the main window has closed; the program's exit code.
int RunMessageLoop();

} // namespace tivaro::win32
