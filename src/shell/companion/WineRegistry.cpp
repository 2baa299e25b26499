// Reads default values from a Wine machine registry file, following what
// Wine's own loader accepts: keys relative to REGISTRY\Machine, strings with
// C-like escapes, UTF-16 code units as \xHHHH, binary data as comma-separated
// hex bytes continued over lines ending in a backslash. A string value Wine
// could not store as a terminated string is written as hex(1) or hex(2).
#include "shell/companion/Companion.h"
#include "shell/companion/Text.h"
#include "shell/companion/WineRegistry.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tivaro::companion {
namespace {

constexpr std::string_view Header = "WINE REGISTRY Version 2";
constexpr size_t NoKey = SIZE_MAX;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

void SkipSpaces(std::string_view s, size_t& pos) {
    while (pos < s.size() && IsSpace(s[pos]))
        ++pos;
}

// The lines of text from pos on. Unless text reaches the end of the file, a
// last line without its '\n' may go on in the next piece: it is not given,
// and Starved tells that a line was wanted past the end.
class Lines {
public:
    Lines(std::string_view text, size_t pos, bool last) : Text(text), Pos(pos), Last(last) {}
    std::optional<std::string_view> Next() {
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

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c > 0xFFFF) {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

// Raw bytes past ASCII are UTF-8 to Wine; a bad sequence gives U+FFFD and
// costs one byte.
char32_t DecodeUtf8(std::string_view s, size_t& pos) {
    const auto lead = static_cast<unsigned char>(s[pos++]);
    int more = 0;
    char32_t c = 0;
    if (lead < 0x80)
        return lead;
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
    const size_t start = pos;
    for (int i = 0; i < more; ++i) {
        if (pos >= s.size() || (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80) {
            pos = start;
            return 0xFFFD;
        }
        c = (c << 6) | (static_cast<unsigned char>(s[pos++]) & 0x3Fu);
    }
    const char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (c < smallest[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        pos = start;
        return 0xFFFD;
    }
    return c;
}

// The escaped string from pos up to the unescaped terminator; pos ends past
// the terminator. nullopt when the terminator is missing.
std::optional<std::u16string> ParseEscaped(std::string_view s, size_t& pos, char terminator) {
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

// Comma-separated hex bytes from pos, continued on the next line while a line
// ends in a backslash. nullopt when malformed.
std::optional<std::u16string> ParseHexAsUtf16(std::string_view line, size_t pos, Lines& lines) {
    std::string bytes;
    for (;;) {
        while (pos < line.size() && HexDigit(line[pos]) >= 0) {
            unsigned value = 0;
            while (pos < line.size() && HexDigit(line[pos]) >= 0) {
                value = value * 16 + static_cast<unsigned>(HexDigit(line[pos++]));
                if (value > 0xFF)
                    return std::nullopt;
            }
            bytes.push_back(static_cast<char>(value));
            SkipSpaces(line, pos);
            if (pos < line.size() && line[pos] == ',')
                ++pos;
            SkipSpaces(line, pos);
        }
        SkipSpaces(line, pos);
        if (pos == line.size())
            break;
        if (line[pos] != '\\')
            return std::nullopt;
        const auto next = lines.Next();
        if (!next)
            return std::nullopt;
        line = *next;
        pos = 0;
        SkipSpaces(line, pos);
    }
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return units;
}

struct Value {
    bool IsDefault = false;
    std::optional<std::u16string> Text; // nullopt: not a text type, or data Wine would reject
};

// A value line starting with '@' or '"'; nullopt when its name is malformed
// (Wine then stores nothing). Data of any other type still consumes its
// continuation lines.
std::optional<Value> ParseValue(std::string_view line, Lines& lines) {
    Value value;
    size_t pos = 1;
    if (line[0] == '@') {
        value.IsDefault = true;
    } else {
        const auto name = ParseEscaped(line, pos, '"');
        if (!name)
            return std::nullopt;
        value.IsDefault = name->empty();
    }
    SkipSpaces(line, pos);
    if (pos >= line.size() || line[pos] != '=')
        return value;
    ++pos;
    SkipSpaces(line, pos);
    const std::string_view data = line.substr(pos);

    for (const std::string_view text : {"\"", "str:\"", "str(2):\""}) {
        if (data.starts_with(text)) {
            pos += text.size();
            value.Text = ParseEscaped(line, pos, '"');
            return value;
        }
    }
    if (data.starts_with("hex:")) {
        ParseHexAsUtf16(line, pos + 4, lines);
        return value;
    }
    if (data.starts_with("hex(")) {
        size_t at = pos + 4;
        unsigned long type = 0;
        int digits = 0;
        while (at < line.size() && HexDigit(line[at]) >= 0 && digits < 8) {
            type = type * 16 + static_cast<unsigned long>(HexDigit(line[at++]));
            ++digits;
        }
        if (!digits || line.substr(at, 2) != "):")
            return value;
        auto units = ParseHexAsUtf16(line, at + 2, lines);
        if (type == 1 || type == 2) // REG_SZ, REG_EXPAND_SZ
            value.Text = std::move(units);
        return value;
    }
    return value; // dword:, str(7):, or unknown
}

// A key's default value as the reader gives it: up to its first zero, and
// nothing when that leaves it empty.
std::optional<std::string> TextOf(const std::optional<std::u16string>& found) {
    if (!found)
        return std::nullopt;
    const std::u16string_view text(found->data(), std::min(found->size(), found->find(u'\0')));
    if (text.empty())
        return std::nullopt;
    return Utf16ToUtf8(text);
}

enum class NameMatch { Equal, Different, Unsure, NeedMore };

// AsciiLower on each byte of a word. Seven-bit sums cannot carry into the
// next byte.
uint64_t AsciiLower8(uint64_t bytes) {
    constexpr uint64_t Ones = 0x0101010101010101u;
    const uint64_t low7 = bytes & (0x7F * Ones);
    const uint64_t fromA = low7 + (0x80 - 'A') * Ones; // top bit: at least 'A'
    const uint64_t pastZ = low7 + (0x7F - 'Z') * Ones; // top bit: past 'Z'
    const uint64_t upper = fromA & ~pastZ & ~bytes & (0x80 * Ones);
    return bytes | (upper >> 2);
}

// How a wanted key name looks between the brackets of a key line when
// written plainly: lower case, backslashes doubled, then the ']'. Empty when
// the name has bytes that are not written plainly, so only decoding finds it.
std::string PlainSpelling(std::string_view name) {
    std::string plain;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x80 || c == ']')
            return {};
        plain += c == '\\' ? std::string_view("\\\\") : std::string_view(&c, 1);
    }
    std::transform(plain.begin(), plain.end(), plain.begin(), AsciiLower);
    return plain + ']';
}

// Compares the key name that starts at data[at], after a line's '[', with a
// wanted name's plain spelling, byte for byte. Plain ASCII and doubled
// backslashes decode to themselves, and a byte past ASCII to a character
// that no plain spelling has, so where the bytes first differ the names
// differ, unless the line has another escape there: that is left to the
// decoder (Unsure). NeedMore: data ends before the answer and is not the
// last piece.
NameMatch ComparePlainName(std::string_view data, size_t at, std::string_view plain, bool last) {
    const size_t room = std::min(plain.size(), data.size() - std::min(at, data.size()));
    size_t i = 0;
    // Eight bytes at a time: nearly every key line differs within its first
    // few words, so this is most of the time spent between the wanted keys.
    for (; i + 8 <= room; i += 8) {
        uint64_t line = 0;
        uint64_t want = 0;
        std::memcpy(&line, data.data() + at + i, 8);
        std::memcpy(&want, plain.data() + i, 8);
        if (const uint64_t differ = AsciiLower8(line) ^ want) {
            i += static_cast<size_t>(std::endian::native == std::endian::little ? std::countr_zero(differ)
                                                                                : std::countl_zero(differ)) /
                 8;
            break;
        }
    }
    while (i < room && AsciiLower(data[at + i]) == plain[i])
        ++i;
    if (i == plain.size())
        return NameMatch::Equal;
    if (i == room)
        return last ? NameMatch::Different : NameMatch::NeedMore;

    const char c = data[at + i];
    size_t run = 0; // backslashes just before: an odd count ends in half a pair
    while (run < i && plain[i - 1 - run] == '\\')
        ++run;
    if (run % 2 == 1) // the line has an escape other than a doubled backslash here
        return c == '\n' ? NameMatch::Different : NameMatch::Unsure;
    if (c == '\\') {
        if (at + i + 1 >= data.size())
            return last ? NameMatch::Different : NameMatch::NeedMore;
        const char e = data[at + i + 1];
        // A doubled backslash decodes to one where the name has none; a
        // backslash ending the line leaves the name unterminated.
        return e == '\\' || e == '\n' ? NameMatch::Different : NameMatch::Unsure;
    }
    return NameMatch::Different;
}

bool IsBlank(char c) {
    return c != '\n' && IsSpace(c);
}

} // namespace

WineRegistryReader::WineRegistryReader(std::vector<std::string> keys)
    : Keys(std::move(keys)), Found(Keys.size()), InKey(NoKey) {
    for (const std::string& key : Keys)
        Plain.push_back(PlainSpelling(key));
}

// The index of the wanted key that the header line with its '[' at
// data[open] names, or NoKey.
size_t WineRegistryReader::MatchHeader(std::string_view data, size_t open, bool last, bool& needMore) const {
    bool unsure = false;
    for (size_t k = 0; k < Keys.size(); ++k) {
        switch (Plain[k].empty() ? NameMatch::Unsure : ComparePlainName(data, open + 1, Plain[k], last)) {
        case NameMatch::Equal:
            return k;
        case NameMatch::Different:
            break;
        case NameMatch::Unsure:
            unsure = true;
            break;
        case NameMatch::NeedMore:
            needMore = true;
            return NoKey;
        }
    }
    if (!unsure)
        return NoKey;

    const size_t end = data.find('\n', open);
    if (end == std::string_view::npos && !last) {
        needMore = true;
        return NoKey;
    }
    const std::string_view line = data.substr(open, end == std::string_view::npos ? end : end - open);
    size_t at = 1;
    const auto name = ParseEscaped(line, at, ']');
    if (!name)
        return NoKey;
    const std::string utf8 = Utf16ToUtf8(*name);
    for (size_t k = 0; k < Keys.size(); ++k)
        if (EqualsIgnoringAsciiCase(utf8, Keys[k]))
            return k;
    return NoKey;
}

size_t WineRegistryReader::Feed(std::string_view data, bool last) {
    if (Done)
        return data.size();
    size_t pos = 0;
    if (!Started) {
        const size_t end = data.find('\n');
        if (end == std::string_view::npos && !last && data.size() <= Header.size() && Header.starts_with(data))
            return 0;
        if (data.substr(0, end) != Header) {
            Done = true; // not Wine's file: nothing in it counts
            return data.size();
        }
        Started = true;
        pos = end == std::string_view::npos ? data.size() : end + 1;
    }

    // Every return leaves data at the start of a line, in the state that
    // line starts in.
    for (;;) {
        if (InKey == NoKey) {
            // Outside the wanted keys only key lines matter: find the next
            // '[' that has nothing but blanks before it on its line.
            const size_t floor = pos; // a line start
            for (;;) {
                const void* hit = pos < data.size() ? std::memchr(data.data() + pos, '[', data.size() - pos) : nullptr;
                if (!hit) {
                    if (last)
                        return data.size();
                    const size_t tail = data.rfind('\n');
                    return tail == std::string_view::npos ? floor : std::max(tail + 1, floor);
                }
                const size_t open = static_cast<size_t>(static_cast<const char*>(hit) - data.data());
                size_t start = open;
                while (start > floor && IsBlank(data[start - 1]))
                    --start;
                if (start != floor && data[start - 1] != '\n') {
                    pos = open + 1;
                    continue;
                }
                bool needMore = false;
                const size_t key = MatchHeader(data, open, last, needMore);
                if (needMore)
                    return start;
                if (key == NoKey) {
                    pos = open + 1;
                    continue;
                }
                const size_t end = data.find('\n', open);
                if (end == std::string_view::npos && !last)
                    return start;
                InKey = key;
                pos = end == std::string_view::npos ? data.size() : end + 1;
                break;
            }
        }

        // Inside a wanted key every line is read, as values may go on over
        // several lines.
        Lines lines(data, pos, last);
        for (;;) {
            const size_t lineStart = lines.Position();
            const auto next = lines.Next();
            if (!next)
                return lines.Starved ? lineStart : data.size();
            std::string_view line = *next;
            size_t at = 0;
            SkipSpaces(line, at);
            line.remove_prefix(at);
            if (line.empty())
                continue;
            if (line[0] == '[') {
                bool needMore = false; // the line is whole
                InKey = MatchHeader(data, lineStart + at, last, needMore);
                if (InKey == NoKey)
                    break;
            } else if (line[0] == '@' || line[0] == '"') {
                const auto value = ParseValue(line, lines);
                if (lines.Starved)
                    return lineStart; // read it again with the rest of it
                // A key may appear more than once; the last default wins.
                if (value && value->IsDefault)
                    Found[InKey] = value->Text;
            }
        }
        pos = lines.Position();
    }
}

std::optional<std::string> WineRegistryReader::Text(size_t k) const {
    return TextOf(Found.at(k));
}

bool FeedWholeFile(WineRegistryReader& reader, const std::function<std::ptrdiff_t(std::span<char>)>& read,
                   size_t bufferSize) {
    std::vector<char> buffer(std::max<size_t>(bufferSize, 1));
    size_t have = 0;
    std::uintmax_t total = 0;
    for (;;) {
        if (have == buffer.size()) // the reader could use none of it
            buffer.resize(static_cast<size_t>(std::min<std::uintmax_t>(buffer.size() * 2, MaxFileRead + 1)));
        const std::ptrdiff_t got = read(std::span(buffer).subspan(have));
        if (got < 0)
            return false;
        have += static_cast<size_t>(got);
        total += static_cast<std::uintmax_t>(got);
        if (total > MaxFileRead)
            return false;
        const bool last = got == 0;
        // Fed only when full, so a long line is not searched again after
        // every short read.
        if (!last && have < buffer.size())
            continue;
        const size_t used = reader.Feed(std::string_view(buffer.data(), have), last);
        if (last)
            return true;
        std::memmove(buffer.data(), buffer.data() + used, have - used);
        have -= used;
    }
}

std::vector<std::optional<std::string>> ReadDefaultTexts(std::string_view systemReg,
                                                         std::span<const std::string> keys) {
    WineRegistryReader reader(std::vector<std::string>(keys.begin(), keys.end()));
    reader.Feed(systemReg, true);
    std::vector<std::optional<std::string>> texts;
    for (size_t k = 0; k < keys.size(); ++k)
        texts.push_back(reader.Text(k));
    return texts;
}

namespace {

// Wine compares key names in lower case ('_' before letters).
char16_t LowerUnit(char16_t c) {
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
std::u16string_view NextComponent(std::u16string_view name, size_t& pos) {
    const size_t end = std::min(name.find(u'\\', pos), name.size());
    const std::u16string_view part = name.substr(pos, end - pos);
    pos = end + 1;
    return part;
}

// Reads up to limit bytes at offset, fewer at the file's end.
std::optional<std::string> ReadSpan(const ReadAt& read, uint64_t size, uint64_t offset, size_t limit) {
    std::string out;
    if (offset >= size)
        return out;
    out.resize(static_cast<size_t>(std::min<uint64_t>(limit, size - offset)));
    size_t have = 0;
    while (have < out.size()) {
        const std::ptrdiff_t got = read(offset + have, std::span<char>(out.data() + have, out.size() - have));
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        have += static_cast<size_t>(got);
    }
    out.resize(have);
    return out;
}

// The key lines ("\n[" in Wine's files) of a file, read piece by piece.
class KeyLines {
public:
    KeyLines(const ReadAt& read, uint64_t size) : Read(read), Size(size) {}

    // Where the first key line at or after from starts (its '['), before
    // limit; nullopt when there is none, Failed when a read failed.
    std::optional<uint64_t> Next(uint64_t from, uint64_t limit) {
        // The newline before a key line belongs to the line before it; the
        // file's first line is never one.
        uint64_t at = from == 0 ? 0 : from - 1;
        while (at < limit && at < Size) {
            const auto piece = ReadSpan(Read, Size, at, Piece);
            if (!piece)
                return Fail();
            if (piece->size() < 2)
                return std::nullopt;
            const size_t hit = piece->find("\n[");
            if (hit != std::string::npos)
                return at + hit + 1 < limit ? std::optional<uint64_t>(at + hit + 1) : std::nullopt;
            at += piece->size() - 1; // the last byte may be a key line's newline
        }
        return std::nullopt;
    }

    // The name on the key line at pos; nullopt when it cannot be read.
    std::optional<std::u16string> Name(uint64_t pos) {
        // Key lines are short: a longer read only for a long one.
        auto line = ReadSpan(Read, Size, pos, Piece);
        if (line && line->find('\n') == std::string::npos && line->size() == Piece)
            line = ReadSpan(Read, Size, pos, MaxLine);
        if (!line)
            return Fail(), std::nullopt;
        const std::string_view text(*line);
        return KeyLineName(text.substr(0, text.find('\n')));
    }

    bool Failed = false;

private:
    std::nullopt_t Fail() {
        Failed = true;
        return std::nullopt;
    }

    static constexpr size_t Piece = 4096;
    static constexpr size_t MaxLine = 64 << 10;
    const ReadAt& Read;
    uint64_t Size;
};

} // namespace

std::optional<std::u16string> KeyLineName(std::string_view line) {
    if (!line.starts_with('['))
        return std::nullopt;
    size_t at = 1;
    return ParseEscaped(line, at, ']');
}

int CompareKeyNames(std::u16string_view a, std::u16string_view b) {
    size_t i = 0, j = 0;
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

std::optional<std::string> SeekKeySections(const ReadAt& read, uint64_t size, std::span<const std::string> keys) {
    const auto start = ReadSpan(read, size, 0, Header.size() + 2);
    if (!start)
        return std::nullopt;
    const size_t firstEnd = start->find('\n');
    std::string pieces = start->substr(0, firstEnd) + "\n";
    if (firstEnd == std::string::npos)
        return pieces;

    KeyLines lines(read, size);
    std::vector<std::pair<uint64_t, std::string>> sections;
    for (const std::string& key : keys) {
        std::u16string wanted;
        for (size_t at = 0; at < key.size();)
            AppendUtf16(wanted, DecodeUtf8(key, at));
        // Every key line before lo names an earlier key; the first at or
        // after hi does not.
        uint64_t lo = firstEnd + 1, hi = size;
        while (hi - lo > 4096) {
            const uint64_t mid = lo + (hi - lo) / 2;
            const auto line = lines.Next(mid, hi);
            if (lines.Failed)
                return std::nullopt;
            if (!line) {
                hi = mid;
                continue;
            }
            const auto name = lines.Name(*line);
            if (lines.Failed)
                return std::nullopt;
            if (!name || CompareKeyNames(*name, wanted) < 0)
                lo = *line + 1;
            else
                hi = mid;
        }
        // From lo on, the first key line that does not name an earlier key.
        for (auto line = lines.Next(lo, size); line; line = lines.Next(*line + 1, size)) {
            const auto name = lines.Name(*line);
            if (lines.Failed)
                return std::nullopt;
            const int order = name ? CompareKeyNames(*name, wanted) : -1;
            if (order < 0)
                continue;
            if (order == 0) {
                const uint64_t end = lines.Next(*line + 1, size).value_or(size);
                if (lines.Failed || end - *line > MaxFileRead)
                    return std::nullopt;
                auto section = ReadSpan(read, size, *line, static_cast<size_t>(end - *line));
                if (!section)
                    return std::nullopt;
                sections.emplace_back(*line, std::move(*section));
            }
            break;
        }
        if (lines.Failed)
            return std::nullopt;
    }
    std::sort(sections.begin(), sections.end());
    for (auto& [at, text] : sections) {
        pieces += text;
        if (!text.ends_with('\n'))
            pieces += '\n';
    }
    return pieces;
}

std::vector<std::optional<std::string>> ReadDefaultTextsEveryLine(std::string_view systemReg,
                                                                  std::span<const std::string> keys) {
    std::vector<std::optional<std::string>> texts(keys.size());
    Lines lines(systemReg, 0, true);
    const auto first = lines.Next();
    if (!first || *first != Header)
        return texts;

    std::vector<std::optional<std::u16string>> found(keys.size());
    size_t inKey = NoKey;
    while (const auto next = lines.Next()) {
        std::string_view line = *next;
        size_t pos = 0;
        SkipSpaces(line, pos);
        line.remove_prefix(pos);
        if (line.empty())
            continue;
        if (line[0] == '[') {
            size_t at = 1;
            const auto name = ParseEscaped(line, at, ']');
            inKey = NoKey;
            if (name) {
                const std::string utf8 = Utf16ToUtf8(*name);
                for (size_t k = 0; k < keys.size() && inKey == NoKey; ++k)
                    if (EqualsIgnoringAsciiCase(utf8, keys[k]))
                        inKey = k;
            }
        } else if (inKey != NoKey && (line[0] == '@' || line[0] == '"')) {
            // Values of other keys are skipped unread; their continuation
            // lines start with hex digits, which no branch here takes.
            const auto value = ParseValue(line, lines);
            if (value && value->IsDefault)
                found[inKey] = value->Text;
        }
    }
    for (size_t k = 0; k < keys.size(); ++k)
        texts[k] = TextOf(found[k]);
    return texts;
}

std::optional<std::string> ReadAppPathFromWineRegistry(std::string_view systemReg,
                                                       std::string_view exeName) noexcept {
    try {
        std::string key(AppPathsKey);
        key += exeName;
        return ReadDefaultTexts(systemReg, std::span(&key, 1)).front();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace tivaro::companion
