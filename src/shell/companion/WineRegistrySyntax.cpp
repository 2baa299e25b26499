/*
 * Turns single registry lines into key names or values and defines the order of key names.
 * ParseValue reads a value's name, then picks a parser by the prefix of its data: quoted strings
 * go through ParseEscaped, hex data through ParseHexAsUtf16. The latter pulls continuation lines
 * from the caller's Lines, so the caller's position moves past them too. Helpers that take pos
 * advance it in place, so their calls must follow the order of the text. Text stays in UTF-16
 * until TextOf cuts and converts it.
 */
#include "shell/companion/WineRegistrySyntax.h"

#include "shell/companion/Text.h"

namespace tivaro::companion {
namespace wine {
namespace {

// Comma-separated hex bytes from pos, continued on the next line while a line
// ends in a backslash. nullopt when malformed.
std::optional<std::u16string> ParseHexAsUtf16(std::string_view line, size_t pos, Lines& lines)
{
    std::string bytes;
    for (;;) {
        while (pos < line.size() && HexDigit(line[pos]) >= 0) {
            unsigned value = 0;
            while (pos < line.size() && HexDigit(line[pos]) >= 0) {
                value = value * 16 + static_cast<unsigned>(HexDigit(line[pos++]));
                // Tested after each digit, so a long run cannot overflow value: "0041" is taken as
                // 0x41, "100" is refused.
                if (value > 0xFF)
                    return std::nullopt;
            }
            bytes.push_back(static_cast<char>(value));
            SkipSpaces(line, pos);
            // The comma is optional, so "41 00" gives two bytes just as "41,00" does.
            if (pos < line.size() && line[pos] == ',')
                ++pos;
            SkipSpaces(line, pos);
        }
        SkipSpaces(line, pos);
        if (pos == line.size())
            break;
        if (line[pos] != '\\')
            return std::nullopt;
        // When the text ends here before the end of the file, Next also sets Starved, which tells
        // the caller that this nullopt means too little data, not bad data.
        const auto next = lines.Next();
        if (!next)
            return std::nullopt;
        line = *next;
        pos = 0;
        SkipSpaces(line, pos);
    }
    std::u16string units;
    // The low byte comes first: 41,00 becomes u'A'. An odd last byte is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return units;
}

} // namespace

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

void SkipSpaces(std::string_view s, size_t& pos)
{
    while (pos < s.size() && IsSpace(s[pos]))
        ++pos;
}

void AppendUtf16(std::u16string& out, char32_t c)
{
    // Beyond 16 bits a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, which gives
    // 0xD83D and 0xDE00.
    if (c > 0xFFFF) {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

char32_t DecodeUtf8(std::string_view s, size_t& pos)
{
    const auto lead = static_cast<unsigned char>(s[pos++]);
    int more = 0;
    char32_t c = 0;
    if (lead < 0x80)
        return lead;
    // 0xC0 and 0xC1 could only begin overlong forms, so they fall through to U+FFFD, as do stray
    // continuation bytes and leads above 0xF4.
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        c = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        c = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        c = lead & 0x07u;
    } else {
        return 0xFFFD;
    }
    // A failed sequence returns here, just past its lead byte, so the bytes after it are decoded
    // on their own: E2 41 gives U+FFFD, then 'A'.
    const size_t start = pos;
    for (int i = 0; i < more; ++i) {
        if (pos >= s.size() || (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80) {
            pos = start;
            return 0xFFFD;
        }
        c = (c << 6) | (static_cast<unsigned char>(s[pos++]) & 0x3Fu);
    }
    // Indexed by the number of continuation bytes. E0 80 80 decodes to 0, below 0x800, and is
    // refused as overlong.
    const char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (c < smallest[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        pos = start;
        return 0xFFFD;
    }
    return c;
}

std::optional<std::u16string> ParseEscaped(std::string_view s, size_t& pos, char terminator)
{
    std::u16string out;
    while (pos < s.size()) {
        const char c = s[pos];
        if (c == terminator) {
            ++pos;
            return out;
        }
        if (c != '\\') {
            AppendUtf16(out, DecodeUtf8(s, pos));
            continue;
        }
        if (++pos >= s.size())
            return std::nullopt;
        const char e = s[pos++];
        switch (e) {
        case 'a': out.push_back(u'\a'); break;
        case 'b': out.push_back(u'\b'); break;
        case 'e': out.push_back(u'\x1b'); break;
        case 'f': out.push_back(u'\f'); break;
        case 'n': out.push_back(u'\n'); break;
        case 'r': out.push_back(u'\r'); break;
        case 't': out.push_back(u'\t'); break;
        case 'v': out.push_back(u'\v'); break;
        case 'x': {
            // Up to four hex digits; with none, Wine keeps the 'x'.
            char16_t unit = 0;
            int digits = 0;
            // Stops at the first character that is not a hex digit, so a short escape takes in any
            // hex digit after it: \x41g is 'A' then 'g', but \x41b is the single unit 0x041B.
            while (digits < 4 && pos < s.size() && HexDigit(s[pos]) >= 0) {
                unit = static_cast<char16_t>(unit * 16 + HexDigit(s[pos++]));
                ++digits;
            }
            out.push_back(digits ? unit : u'x');
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                char16_t unit = static_cast<char16_t>(e - '0');
                // At most three octal digits, the first already in unit: \101 is 64 + 1, 'A'. The
                // largest, \777, is 511 and fits.
                for (int digits = 1; digits < 3 && pos < s.size() && s[pos] >= '0' && s[pos] <= '7'; ++digits)
                    unit = static_cast<char16_t>(unit * 8 + (s[pos++] - '0'));
                out.push_back(unit);
            } else {
                --pos;
                AppendUtf16(out, DecodeUtf8(s, pos));
            }
        }
    }
    return std::nullopt;
}

// The line must not be empty, as its first character is read unchecked.
std::optional<Value> ParseValue(std::string_view line, Lines& lines)
{
    Value value;
    size_t pos = 1;
    if (line[0] == '@') {
        value.IsDefault = true;
    } else {
        const auto name = ParseEscaped(line, pos, '"');
        if (!name)
            return std::nullopt;
        // A quoted empty name means the default value, just as '@' does.
        value.IsDefault = name->empty();
    }
    SkipSpaces(line, pos);
    if (pos >= line.size() || line[pos] != '=')
        return value;
    ++pos;
    SkipSpaces(line, pos);
    const std::string_view data = line.substr(pos);

    // Each prefix includes the opening quote, so pos lands on the first character of the string.
    // Whatever follows the closing quote is ignored.
    for (const std::string_view text : {"\"", "str:\"", "str(2):\""}) {
        if (data.starts_with(text)) {
            pos += text.size();
            value.Text = ParseEscaped(line, pos, '"');
            return value;
        }
    }
    if (data.starts_with("hex:")) {
        // Called only to move lines past the continuation lines; the result is dropped and Text
        // stays empty.
        ParseHexAsUtf16(line, pos + 4, lines);
        return value;
    }
    if (data.starts_with("hex(")) {
        size_t at = pos + 4;
        unsigned long type = 0;
        int digits = 0;
        // Eight digits fill 32 bits; a ninth is left unread and fails the "):" test below.
        while (at < line.size() && HexDigit(line[at]) >= 0 && digits < 8) {
            type = type * 16 + static_cast<unsigned long>(HexDigit(line[at++]));
            ++digits;
        }
        if (!digits || line.substr(at, 2) != "):")
            return value;
        // Parsed before the type is looked at, so that other types use up their continuation lines
        // too.
        auto units = ParseHexAsUtf16(line, at + 2, lines);
        if (type == 1 || type == 2) // REG_SZ, REG_EXPAND_SZ
            value.Text = std::move(units);
        return value;
    }
    return value; // dword:, str(7):, or unknown
}

std::optional<std::string> TextOf(const std::optional<std::u16string>& found)
{
    if (!found)
        return std::nullopt;
    // Without a zero, find gives npos and the minimum is the whole size.
    const std::u16string_view text(found->data(), std::min(found->size(), found->find(u'\0')));
    if (text.empty())
        return std::nullopt;
    return Utf16ToUtf8(text);
}

} // namespace wine

namespace {

using wine::ParseEscaped;

// Wine compares key names in lower case ('_' before letters).
char16_t LowerUnit(char16_t c)
{
    // Folding down rather than up matters for '_' (0x5F), which lies between 'Z' (0x5A) and 'a'
    // (0x61).
    if (c >= u'A' && c <= u'Z')
        return static_cast<char16_t>(c - u'A' + u'a');
    // The only units beyond ASCII whose lower case is ASCII: I with a dot
    // above, the kelvin sign.
    if (c == u'\u0130')
        return u'i';
    if (c == u'\u212A')
        return u'k';
    return c;
}

// The component of name from pos up to the next backslash; pos ends past it.
std::u16string_view NextComponent(std::u16string_view name, size_t& pos)
{
    // After the last component pos is size + 1, which tells an exhausted name from one ending in a
    // backslash, where an empty component is still to come.
    const size_t end = std::min(name.find(u'\\', pos), name.size());
    const std::u16string_view part = name.substr(pos, end - pos);
    pos = end + 1;
    return part;
}

} // namespace

std::optional<std::u16string> KeyLineName(std::string_view line)
{
    if (!line.starts_with('['))
        return std::nullopt;
    size_t at = 1;
    return ParseEscaped(line, at, ']');
}

int CompareKeyNames(std::u16string_view a, std::u16string_view b)
{
    size_t i = 0, j = 0;
    // Going by components puts "a\b" before "a b", though a space sorts below a backslash: "a" is
    // shorter than "a b". For "a" and "a\b" the loop ends with only the second name unfinished,
    // which gives -1.
    while (i <= a.size() && j <= b.size()) {
        const std::u16string_view x = NextComponent(a, i), y = NextComponent(b, j);
        const size_t common = std::min(x.size(), y.size());
        for (size_t k = 0; k < common; ++k) {
            const char16_t ux = LowerUnit(x[k]), uy = LowerUnit(y[k]);
            if (ux != uy)
                return ux < uy ? -1 : 1;
        }
        if (x.size() != y.size())
            return x.size() < y.size() ? -1 : 1;
    }
    // One is the other's parent: the parent first.
    return (i <= a.size()) - (j <= b.size());
}

} // namespace tivaro::companion
