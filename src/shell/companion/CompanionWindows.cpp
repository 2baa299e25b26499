// The companion check on Windows: the registry and the system's version API.
#include "shell/companion/Companion.h"
#include "shell/companion/Text.h"
#include "shell/companion/WindowsRegistry.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace tivaro::companion {
namespace {

// UTF-8 to UTF-16 for the W functions; nullopt for bad UTF-8 or an embedded
// zero, which would cut the path short.
std::optional<std::wstring> Widen(std::string_view utf8)
{
    // MultiByteToWideChar takes its length as an int, so a longer text is refused here before the
    // cast below could change its value.
    if (utf8.size() > INT_MAX || utf8.find('\0') != std::string_view::npos)
        return std::nullopt;
    // MultiByteToWideChar fails on a length of zero, so without this branch an empty text would be
    // reported as bad UTF-8.
    if (utf8.empty())
        return std::wstring{};
    const int size = static_cast<int>(utf8.size());
    // With no output buffer the call only counts UTF-16 units. The length is passed explicitly, so
    // no terminator is counted; the wstring supplies its own for c_str().
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (units <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<size_t>(units), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), units) != units)
        return std::nullopt;
    return wide;
}

// Owns an open key. Copying is deleted because two owners would close the same handle twice.
class KeyCloser {
public:
    explicit KeyCloser(HKEY key) : Key(key) {}
    ~KeyCloser() { RegCloseKey(Key); }
    KeyCloser(const KeyCloser&) = delete;
    KeyCloser& operator=(const KeyCloser&) = delete;

private:
    HKEY Key;
};

} // namespace

std::string MachineKeyDefaultText(std::string_view subKey, RegistryView view) noexcept
{
    try {
        const auto name = Widen(subKey);
        if (!name)
            return {};
        HKEY key = nullptr;
        // Query access only: a standard account is refused anything more on
        // HKEY_LOCAL_MACHINE, which would hide an installed companion.
        const REGSAM access = KEY_QUERY_VALUE | (view == RegistryView::Bits32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY);
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, name->c_str(), 0, access, &key) != ERROR_SUCCESS)
            return {};
        // Made only once the open has succeeded; from here every return, and an exception from an
        // allocation, closes the key.
        const KeyCloser closer(key);

        std::vector<BYTE> data;
        DWORD type = REG_NONE;
        DWORD size = 0;
        // Starts as "more data" so that the loop runs at least once. A value that outgrows its
        // buffer four times leaves this status set and ends as a failure.
        LONG status = ERROR_MORE_DATA;
        // The value can grow between asking its size and reading it.
        for (int attempt = 0; attempt < 4 && status == ERROR_MORE_DATA; ++attempt) {
            size = 0;
            if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
                return {};
            if (type != REG_SZ && type != REG_EXPAND_SZ)
                return {};
            data.assign(size, 0);
            // size goes in as the buffer's capacity and comes out as the bytes stored, which can
            // be fewer than data.size() if the value shrank.
            status = RegQueryValueExW(key, nullptr, nullptr, &type, data.data(), &size);
        }
        // The type is tested again because the value may have been replaced between the two
        // queries.
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
            return {};

        // Stored text need not end in a zero, nor be a whole number of units.
        std::u16string text;
        // An odd last byte is dropped: with a size of 5, units are read at 0 and 2, and byte 4 is
        // ignored.
        for (size_t i = 0; i + 1 < size && i + 1 < data.size(); i += 2) {
            const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
            if (unit == 0)
                break;
            text.push_back(unit);
        }
        return Utf16ToUtf8(text);
    } catch (...) {
        return {};
    }
}

std::vector<std::string> KestrovaPaths() noexcept
{
    try {
        std::string key(AppPathsKey);
        key += KestrovaExe;
        std::vector<std::string> paths;
        // Native view first; a copy in either view may be the one that qualifies.
        for (const RegistryView view : {RegistryView::Bits64, RegistryView::Bits32}) {
            std::string path = MachineKeyDefaultText(key, view);
            // The comparison is byte for byte, so spellings that differ only in case are both
            // kept. On 32-bit Windows both passes read the same key, and this test keeps its path
            // from being listed twice.
            if (!path.empty() && std::find(paths.begin(), paths.end(), path) == paths.end())
                paths.push_back(std::move(path));
        }
        return paths;
    } catch (...) {
        return {};
    }
}

std::optional<FileVersion> FileVersionOf(const std::string& path) noexcept
{
    try {
        const auto file = Widen(path);
        if (!file || file->empty())
            return std::nullopt;
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(file->c_str(), &ignored);
        if (size == 0)
            return std::nullopt;
        std::vector<BYTE> block(size);
        if (!GetFileVersionInfoW(file->c_str(), 0, size, block.data()))
            return std::nullopt;
        void* value = nullptr;
        UINT length = 0;
        // The root query yields a pointer into block, not a copy, so block must outlive every use
        // of fixed.
        if (!VerQueryValueW(block.data(), L"\\", &value, &length) || !value || length < sizeof(VS_FIXEDFILEINFO))
            return std::nullopt;
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        if (fixed->dwSignature != 0xFEEF04BDu)
            return std::nullopt;
        // The high word is the major number and the low word the minor: 0x00050001 gives 5.1.
        return FileVersion{HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS)};
    } catch (...) {
        return std::nullopt;
    }
}

namespace {

// Runs the cheap attribute test first, so a missing file or a folder is turned away before any
// version data is asked for.
bool Qualifies(const std::string& path)
{
    const auto file = Widen(path);
    if (!file)
        return false;
    const DWORD attributes = GetFileAttributesW(file->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    const auto version = FileVersionOf(path);
    return version && CountsAsPresent(*version);
}

} // namespace

bool KestrovaPresent() noexcept
{
    try {
        // With 5.0 in the first path and 5.1 in the second, the first fails CountsAsPresent and
        // the loop goes on to return true for the second.
        for (const std::string& path : KestrovaPaths())
            if (Qualifies(path))
                return true;
        return false;
    } catch (...) {
        return false;
    }
}

} // namespace tivaro::companion
