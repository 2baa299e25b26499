#pragma once
// System libraries loaded when first needed rather than imported: every
// imported DLL is loaded and initialised at each start, which under Wine
// costs start-up time and memory that a player who never needs it pays too.
#include <windows.h>

#include <string>

namespace tivaro::win32 {

// From the system folder only, never from the program's or the current one.
inline HMODULE LoadSystemLibrary(const wchar_t* name)
{
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    return LoadLibraryW((std::wstring(folder) + L"\\" + name).c_str());
}

// Null when the library or the function is missing.
template <class Function>
bool Find(HMODULE library, const char* name, Function& function)
{
    // The usual way to take a typed function from GetProcAddress.
    function = library ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
    return function != nullptr;
}

} // namespace tivaro::win32
