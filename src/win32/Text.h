#pragma once
// UTF-8, as the play layer speaks, to UTF-16, as the W functions take it.
#include <string>
#include <string_view>

namespace tivaro::win32 {

std::wstring Wide(std::string_view utf8);
// Line ends as an edit control and a tooltip want them.
std::wstring WithCrLf(std::wstring_view text);

} // namespace tivaro::win32
