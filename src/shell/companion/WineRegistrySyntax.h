#pragma once
// The syntax of Wine's registry files, as Wine's own loader reads it: the
// lines, keys relative to REGISTRY\Machine, strings with C-like escapes,
// UTF-16 code units as \xHHHH, binary data as comma-separated hex bytes
// continued over lines ending in a backslash. A string value Wine could not
// store as a terminated string is written as hex(1) or hex(2).
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tivaro::companion {

// The key name on a key line ("[name] time"), decoded; nullopt when the
// line holds none.
std::optional<std::u16string> KeyLineName(std::string_view line);

// Wine's order of two key names: component by component, each compared
// unit by unit in lower case, a shorter one first when it is a beginning of
// the other; a key before the keys below it. Negative, 0 or positive.
int CompareKeyNames(std::u16string_view a, std::u16string_view b);

namespace wine {

// A machine registry file's first line.
inline constexpr std::string_view RegistryHeader = "WINE REGISTRY Version 2";

bool IsSpace(char c);
void SkipSpaces(std::string_view s, size_t& pos);
int HexDigit(char c); // -1 for none
char AsciiLower(char c);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// The lines of text from pos on. Unless text reaches the end of the file, a
// last line without its '\n' may go on in the next piece: it is not given,
// and Starved tells that a line was wanted past the end.
class Lines {
public:
    Lines(std::string_view text, size_t pos, bool last) : Text(text), Pos(pos), Last(last) {}
    std::optional<std::string_view> Next()
    {
        if (Pos >= Text.size()) {
            Starved = Starved || !Last;
            return std::nullopt;
        }
        size_t stop = Text.find('\n', Pos);
        if (stop == std::string_view::npos) {
            if (!Last) {
                Starved = true;
                return std::nullopt;
            }
            stop = Text.size();
        }
        const std::string_view line = Text.substr(Pos, stop - Pos);
        Pos = stop + 1;
        return line;
    }
    size_t Position() const { return std::min(Pos, Text.size()); }

    bool Starved = false;

private:
    std::string_view Text;
    size_t Pos;
    bool Last;
};

void AppendUtf16(std::u16string& out, char32_t c);
// Raw bytes past ASCII are UTF-8 to Wine; a bad sequence gives U+FFFD and
// costs one byte.
char32_t DecodeUtf8(std::string_view s, size_t& pos);

// The escaped string from pos up to the unescaped terminator; pos ends past
// the terminator. nullopt when the terminator is missing.
std::optional<std::u16string> ParseEscaped(std::string_view s, size_t& pos, char terminator);

struct Value {
    bool IsDefault = false;
    std::optional<std::u16string> Text; // nullopt: not a text type, or data Wine would reject
};

// A value line starting with '@' or '"'; nullopt when its name is malformed
// (Wine then stores nothing). Data of any other type still consumes its
// continuation lines.
std::optional<Value> ParseValue(std::string_view line, Lines& lines);

// A key's default value as the readers give it: up to its first zero, and
// nothing when that leaves it empty.
std::optional<std::string> TextOf(const std::optional<std::u16string>& found);

} // namespace wine
} // namespace tivaro::companion
