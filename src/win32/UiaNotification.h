#pragma once
// UI Automation's notification, which Narrator and NVDA speak whatever has the
// focus: Windows 10 1709 and later have it in uiautomationcore.dll, loaded at
// the first notification. Where it is missing (older Windows, Wine 8) nothing
// is raised.
#include <windows.h>

#include <string>

namespace tivaro::win32 {

// Says text for the window's element, over what is being said, when a UI
// Automation client listens.
void RaiseUiaNotification(HWND window, const std::wstring& text);

} // namespace tivaro::win32
