// The streaming reader of default values from a Wine machine registry file.
#include "shell/companion/WineRegistry.h"
#include "shell/companion/Companion.h"
#include "shell/companion/Text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tivaro::companion {
namespace {

using namespace wine;

constexpr size_t NoKey = SIZE_MAX;

enum class NameMatch { Equal, Different, Unsure, NeedMore };

// AsciiLower on each byte of a word. Seven-bit sums cannot carry into the
// next byte.
uint64_t AsciiLower8(uint64_t bytes)
{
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
std::string PlainSpelling(std::string_view name)
{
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
NameMatch ComparePlainName(std::string_view data, size_t at, std::string_view plain, bool last)
{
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

bool IsBlank(char c) { return c != '\n' && IsSpace(c); }

} // namespace

WineRegistryReader::WineRegistryReader(std::vector<std::string> keys)
    : Keys(std::move(keys)),
      Found(Keys.size()),
      InKey(NoKey)
{
    for (const std::string& key : Keys)
        Plain.push_back(PlainSpelling(key));
}

// The index of the wanted key that the header line with its '[' at
// data[open] names, or NoKey.
size_t WineRegistryReader::MatchHeader(std::string_view data, size_t open, bool last, bool& needMore) const
{
    bool unsure = false;
    for (size_t k = 0; k < Keys.size(); ++k) {
        switch (Plain[k].empty() ? NameMatch::Unsure : ComparePlainName(data, open + 1, Plain[k], last)) {
        case NameMatch::Equal: return k;
        case NameMatch::Different: break;
        case NameMatch::Unsure: unsure = true; break;
        case NameMatch::NeedMore: needMore = true; return NoKey;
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

size_t WineRegistryReader::Feed(std::string_view data, bool last)
{
    if (Done)
        return data.size();
    size_t pos = 0;
    if (!Started) {
        const size_t end = data.find('\n');
        if (end == std::string_view::npos && !last && data.size() <= RegistryHeader.size() &&
            RegistryHeader.starts_with(data))
            return 0;
        if (data.substr(0, end) != RegistryHeader) {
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

std::optional<std::string> WineRegistryReader::Text(size_t k) const { return TextOf(Found.at(k)); }

bool FeedWholeFile(WineRegistryReader& reader, const std::function<std::ptrdiff_t(std::span<char>)>& read,
                   size_t bufferSize)
{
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

std::vector<std::optional<std::string>> ReadDefaultTexts(std::string_view systemReg, std::span<const std::string> keys)
{
    WineRegistryReader reader(std::vector<std::string>(keys.begin(), keys.end()));
    reader.Feed(systemReg, true);
    std::vector<std::optional<std::string>> texts;
    for (size_t k = 0; k < keys.size(); ++k)
        texts.push_back(reader.Text(k));
    return texts;
}

std::optional<std::string> ReadAppPathFromWineRegistry(std::string_view systemReg, std::string_view exeName) noexcept
{
    try {
        std::string key(AppPathsKey);
        key += exeName;
        return ReadDefaultTexts(systemReg, std::span(&key, 1)).front();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace tivaro::companion
