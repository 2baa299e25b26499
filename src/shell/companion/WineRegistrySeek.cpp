// Finds the sections of a few keys in a large registry file by halving.
#include "shell/companion/Companion.h"
#include "shell/companion/WineRegistry.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace tivaro::companion {
namespace {

using namespace wine;

// Reads up to limit bytes at offset, fewer at the file's end.
std::optional<std::string> ReadSpan(const ReadAt& read, uint64_t size, uint64_t offset, size_t limit)
{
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
    std::optional<uint64_t> Next(uint64_t from, uint64_t limit)
    {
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
    std::optional<std::u16string> Name(uint64_t pos)
    {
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
    std::nullopt_t Fail()
    {
        Failed = true;
        return std::nullopt;
    }

    static constexpr size_t Piece = 4096;
    static constexpr size_t MaxLine = 64 << 10;
    const ReadAt& Read;
    uint64_t Size;
};

} // namespace

std::optional<std::string> SeekKeySections(const ReadAt& read, uint64_t size, std::span<const std::string> keys)
{
    const auto start = ReadSpan(read, size, 0, RegistryHeader.size() + 2);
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

} // namespace tivaro::companion
