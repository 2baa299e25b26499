/*
 * Converts UTF-8 to UTF-16 in two calls, one to measure and one to fill, and expands line feeds
 * for Windows controls.
 */
#include "win32/Text.h"

#include <windows.h>

#include <climits>

namespace tivaro::win32 {

std::wstring Wide(std::string_view utf8)
{
    // MultiByteToWideChar takes an int length and fails on zero, so both cases give an empty
    // string.
    if (utf8.empty() || utf8.size() > INT_MAX)
        return {};
    const int size = static_cast<int>(utf8.size());
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(units > 0 ? units : 0), L'\0');
    if (units > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), units);
    return wide;
}

std::wstring WithCrLf(std::wstring_view text)
{
    std::wstring out;
    out.reserve(text.size() + 8);
    for (wchar_t c : text) {
        if (c == L'\n')
            out += L'\r';
        out += c;
    }
    return out;
}

} // namespace tivaro::win32
