#pragma once
// UTF-16 to UTF-8 for registry texts, shared by both backends.
#include <string>
#include <string_view>

namespace tivaro::companion {

// Appends a code point; surrogates and values past U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t c);

// Pairs surrogates; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

} // namespace tivaro::companion
