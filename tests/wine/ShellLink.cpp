/*
 * Parses a shell link from a byte span into a ShellLink. ReadShellLink checks the header, then
 * walks the optional sections in file order, moving one offset past each section its flags
 * announce, so a wrong step misplaces everything after it. Reads go through Reader, which yields
 * zero or empty values once failed, so the parser can run on and test Ok() later. Nested readers
 * fail on their own: damage inside the id list only empties IdListPath, while damage inside
 * LinkInfo rejects the file.
 */
#include "ShellLink.h"

#include <QString>

#include <algorithm>
#include <array>

namespace tivaro::wine_test {

namespace {

constexpr uint32_t HasLinkTargetIdList = 0x1, HasLinkInfo = 0x2, HasName = 0x4, HasRelativePath = 0x8,
                   HasWorkingDir = 0x10, HasArguments = 0x20, IsUnicode = 0x80;
constexpr uint32_t VolumeIdAndLocalBasePath = 0x1;
constexpr std::array<uint8_t, 16> ShellLinkClsid{0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// A window on the data; every read is checked, and the first failed one
// leaves the reader failed.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> data) : Data(data) {}

    bool Ok() const { return Good; }
    size_t Size() const { return Data.size(); }

    // Little-endian: the bytes 34 12 give 0x1234.
    uint32_t U16(size_t at) { return Fits(at, 2) ? uint32_t{Data[at]} | uint32_t{Data[at + 1]} << 8 : 0; }
    uint32_t U32(size_t at) { return Fits(at, 4) ? U16(at) | U16(at + 2) << 16 : 0; }
    std::span<const uint8_t> Bytes(size_t at, size_t count)
    {
        return Fits(at, count) ? Data.subspan(at, count) : std::span<const uint8_t>{};
    }
    // A range outside the data fails this reader as well as the new one; later failures in the new
    // one do not reach back here.
    Reader Sub(size_t at, size_t count) { return Reader(Bytes(at, count), Good); }

    // NUL-ended 8-bit text from at, kept as stored.
    std::string Ansi(size_t at)
    {
        std::string text;
        for (; Fits(at, 1) && Data[at]; ++at)
            text += static_cast<char>(Data[at]);
        Fits(at, 1); // the NUL must be there
        return text;
    }
    // count UTF-16 units from at (count < 0: up to a NUL), as UTF-8.
    std::string Utf16(size_t at, long count = -1)
    {
        std::u16string units;
        for (size_t i = at; count < 0 || static_cast<long>(units.size()) < count; i += 2) {
            const uint32_t unit = U16(i);
            if (!Good || (count < 0 && unit == 0))
                break;
            units += static_cast<char16_t>(unit);
        }
        return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toStdString();
    }

private:
    // An empty range counts as failed, so a section of length zero cannot pass for a readable one.
    Reader(std::span<const uint8_t> data, bool good) : Data(data), Good(good && !data.empty()) {}
    bool Fits(size_t at, size_t count)
    {
        // The order matters: at is compared first, so the unsigned subtraction cannot wrap. With
        // 10 bytes and at 12, 10 - 12 would be huge and let the read through.
        Good = Good && at <= Data.size() && count <= Data.size() - at;
        return Good;
    }

    std::span<const uint8_t> Data;
    bool Good = true;
};

// Drive item ("C:\"), then file system items: 14 bytes of fixed fields and
// the short 8-bit name; the item's last word is the offset of an extension
// whose long Unicode name Wine writes 20 bytes in.
std::string IdListPath(Reader list)
{
    std::string path;
    size_t at = 0;
    for (;;) {
        // The size includes its own two bytes, and a zero size ends the list; a list that runs out
        // before that gives an empty path.
        const uint32_t size = list.U16(at);
        if (!list.Ok() || size == 0)
            break;
        Reader item = list.Sub(at, size);
        // Four bytes are the least that lets the type be read below.
        if (!item.Ok() || size < 4)
            return {};
        // The mask drops the low bits that vary within a kind: 0x2F becomes 0x20 and 0x32 becomes
        // 0x30.
        const uint32_t type = item.U16(2) & 0x70;
        if (type == 0x20) {
            path = item.Ansi(3);
        } else if (type == 0x30 && size >= 16) {
            std::string name = item.Ansi(14);
            const uint32_t extension = item.U16(size - 2);
            if (extension >= 14 && extension < size - 2) {
                // With size 60 and extension 30 the block is 28 bytes long and the name starts at
                // byte 50 of the item. A name with no NUL fails only the block, and the short name
                // stays.
                Reader block = item.Sub(extension, size - 2 - extension);
                const std::string wide = block.Size() > 20 ? block.Utf16(20) : std::string{};
                if (block.Ok() && !wide.empty())
                    name = wide;
            }
            // The drive already ends in a backslash, so one is added only between later items.
            if (!path.empty() && path.back() != '\\')
                path += '\\';
            path += name;
        }
        if (!item.Ok())
            return {};
        at += size;
    }
    return list.Ok() ? path : std::string{};
}

} // namespace

std::optional<ShellLink> ReadShellLink(std::span<const uint8_t> bytes)
{
    Reader file(bytes);
    const auto clsid = file.Bytes(4, 16);
    if (file.U32(0) != 0x4C || !file.Ok() || !std::equal(clsid.begin(), clsid.end(), ShellLinkClsid.begin()))
        return std::nullopt;
    const uint32_t flags = file.U32(0x14);
    ShellLink link;
    size_t at = 0x4C;

    if (flags & HasLinkTargetIdList) {
        const uint32_t size = file.U16(at);
        link.IdListPath = IdListPath(file.Sub(at + 2, size));
        // This size leaves out its own two bytes, unlike LinkInfo's below, which counts from its
        // size field.
        at += 2 + size;
    }
    if (flags & HasLinkInfo) {
        const uint32_t size = file.U32(at);
        Reader info = file.Sub(at, size);
        const uint32_t headerSize = info.U32(4);
        if (info.U32(8) & VolumeIdAndLocalBasePath) {
            link.LocalBasePath = info.Ansi(info.U32(16)) + info.Ansi(info.U32(24));
            // The two Unicode offsets sit at 28 and 32, so only a header of at least 36 (0x24)
            // bytes holds them.
            if (headerSize >= 0x24)
                link.LocalBasePathUnicode = info.Utf16(info.U32(28)) + info.Utf16(info.U32(32));
        }
        if (!info.Ok() || size < headerSize)
            return std::nullopt;
        at += size;
    }
    // Counted strings, in this order, present by the flags.
    const bool unicode = flags & IsUnicode;
    // The name and relative path are not kept, but must still be stepped over to reach the strings
    // after them.
    for (const uint32_t flag : {HasName, HasRelativePath, HasWorkingDir, HasArguments}) {
        if (!(flags & flag))
            continue;
        const uint32_t count = file.U16(at);
        // The count is in characters: 5 in Unicode take 10 bytes, and the offset moves by 12 with
        // the count itself.
        const size_t bytesLong = unicode ? 2 * size_t{count} : count;
        std::string text;
        if (unicode)
            text = file.Utf16(at + 2, count);
        else {
            const auto raw = file.Bytes(at + 2, bytesLong);
            text.assign(raw.begin(), raw.end());
        }
        // Wine counts a closing NUL too; Windows does not.
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        if (flag == HasWorkingDir)
            link.WorkingDir = text;
        else if (flag == HasArguments)
            link.Arguments = text;
        at += 2 + bytesLong;
    }
    // Catches a failed read in the id list's bounds or the strings, where the loop ran on with
    // zeros.
    if (!file.Ok())
        return std::nullopt;
    return link;
}

} // namespace tivaro::wine_test
