// A reader of the fixed version record of a PE image, written for untrusted
// files: every read is checked against the image, offsets are 64-bit so sums
// cannot wrap, and the resource tree is walked exactly three levels deep
// (type, name, language), so a directory that points back at itself ends.
#include "shell/companion/Companion.h"

#include <algorithm>

namespace tivaro::companion {
namespace {

constexpr uint32_t SubdirectoryBit = 0x80000000u;
constexpr uint32_t RtVersion = 16;
constexpr uint32_t VsVersionInfoId = 1; // the name the system's version API looks up
constexpr uint32_t FixedInfoSignature = 0xFEEF04BDu;
constexpr uint64_t FixedInfoSize = 52; // sizeof(VS_FIXEDFILEINFO)

class Image {
public:
    explicit Image(std::span<const uint8_t> bytes) : Bytes(bytes) {}

    bool Fits(uint64_t offset, uint64_t length) const
    {
        return offset <= Bytes.size() && length <= Bytes.size() - offset;
    }
    // Callers check Fits first.
    uint16_t U16(uint64_t offset) const { return static_cast<uint16_t>(Bytes[offset] | (Bytes[offset + 1] << 8)); }
    uint32_t U32(uint64_t offset) const
    {
        return static_cast<uint32_t>(U16(offset)) | (static_cast<uint32_t>(U16(offset + 2)) << 16);
    }

    // Reads the headers; false when this is not a PE image with resources.
    bool Open();

    // File offset of length bytes at rva, all inside one section's raw data.
    std::optional<uint64_t> OffsetOf(uint64_t rva, uint64_t length) const;

    uint32_t ResourceRva = 0;

private:
    std::span<const uint8_t> Bytes;
    uint64_t SectionTable = 0;
    uint16_t SectionCount = 0;
};

bool Image::Open()
{
    if (!Fits(0, 0x40) || Bytes[0] != 'M' || Bytes[1] != 'Z')
        return false;
    const uint64_t pe = U32(0x3C);
    if (!Fits(pe, 24) || U32(pe) != 0x00004550u) // "PE\0\0"
        return false;
    SectionCount = U16(pe + 6);
    const uint16_t optionalSize = U16(pe + 20);
    const uint64_t optional = pe + 24;
    if (!Fits(optional, optionalSize) || optionalSize < 2)
        return false;

    uint64_t countAt = 0;
    switch (U16(optional)) {
    case 0x10B: countAt = 92; break;  // PE32
    case 0x20B: countAt = 108; break; // PE32+
    default: return false;
    }
    const uint64_t resourceEntry = countAt + 4 + 2 * 8; // data directory 2
    if (optionalSize < resourceEntry + 8 || U32(optional + countAt) <= 2)
        return false;
    ResourceRva = U32(optional + resourceEntry);
    SectionTable = optional + optionalSize;
    return ResourceRva != 0 && Fits(SectionTable, uint64_t{SectionCount} * 40);
}

std::optional<uint64_t> Image::OffsetOf(uint64_t rva, uint64_t length) const
{
    for (uint16_t i = 0; i < SectionCount; ++i) {
        const uint64_t header = SectionTable + uint64_t{i} * 40;
        const uint64_t va = U32(header + 12);
        const uint64_t rawSize = U32(header + 16);
        const uint64_t rawPointer = U32(header + 20);
        if (rva < va || rva - va >= rawSize)
            continue;
        const uint64_t into = rva - va;
        if (length > rawSize - into || !Fits(rawPointer + into, length))
            return std::nullopt;
        return rawPointer + into;
    }
    return std::nullopt;
}

// The OffsetToData of the entry named by id (any entry when id is empty) in
// the resource directory at dirOffset from the start of the resources.
std::optional<uint32_t> FindEntry(const Image& image, uint64_t dirOffset, std::optional<uint32_t> id)
{
    const auto dir = image.OffsetOf(uint64_t{image.ResourceRva} + dirOffset, 16);
    if (!dir)
        return std::nullopt;
    const uint32_t count = uint32_t{image.U16(*dir + 12)} + image.U16(*dir + 14);
    const auto entries = image.OffsetOf(uint64_t{image.ResourceRva} + dirOffset + 16, uint64_t{count} * 8);
    if (!entries)
        return std::nullopt;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t entry = *entries + uint64_t{i} * 8;
        if (!id || image.U32(entry) == *id) // a named entry has the high bit set, so never equals an id
            return image.U32(entry + 4);
    }
    return std::nullopt;
}

// dwFileVersionMS of the VS_VERSIONINFO block at [offset, offset + size).
std::optional<uint32_t> FixedFileVersionMs(const Image& image, uint64_t offset, uint64_t size)
{
    if (size < 6)
        return std::nullopt;
    const uint64_t length = std::min<uint64_t>(image.U16(offset), size);
    const uint16_t valueLength = image.U16(offset + 2);
    // The key is a zero-terminated UTF-16 string after the three words; the
    // value starts at the next 32-bit boundary.
    uint64_t at = 6;
    while (at + 2 <= length && image.U16(offset + at) != 0)
        at += 2;
    at += 2;
    at = (at + 3) & ~uint64_t{3};
    if (valueLength < FixedInfoSize || at + FixedInfoSize > length)
        return std::nullopt;
    if (image.U32(offset + at) != FixedInfoSignature)
        return std::nullopt;
    return image.U32(offset + at + 8);
}

} // namespace

bool CountsAsPresent(FileVersion v) noexcept { return v.Major > 5 || (v.Major == 5 && v.Minor >= 1); }

std::optional<FileVersion> ReadPeFileVersion(std::span<const uint8_t> bytes) noexcept
{
    Image image(bytes);
    if (!image.Open())
        return std::nullopt;

    const auto type = FindEntry(image, 0, RtVersion);
    if (!type || !(*type & SubdirectoryBit))
        return std::nullopt;
    const auto name = FindEntry(image, *type & ~SubdirectoryBit, VsVersionInfoId);
    if (!name || !(*name & SubdirectoryBit))
        return std::nullopt;
    const auto language = FindEntry(image, *name & ~SubdirectoryBit, std::nullopt);
    if (!language || (*language & SubdirectoryBit))
        return std::nullopt;

    const auto dataEntry = image.OffsetOf(uint64_t{image.ResourceRva} + *language, 16);
    if (!dataEntry)
        return std::nullopt;
    const uint32_t dataRva = image.U32(*dataEntry);
    const uint32_t dataSize = image.U32(*dataEntry + 4);
    const auto data = image.OffsetOf(dataRva, dataSize);
    if (!data)
        return std::nullopt;

    const auto ms = FixedFileVersionMs(image, *data, dataSize);
    if (!ms)
        return std::nullopt;
    return FileVersion{static_cast<uint16_t>(*ms >> 16), static_cast<uint16_t>(*ms & 0xFFFF)};
}

} // namespace tivaro::companion
