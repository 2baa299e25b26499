// The companion check off Windows, where a Windows program can only be
// installed in a Wine prefix: the registry is prefix/system.reg and drive
// letters are folders of the prefix.
#include "shell/companion/WinePrefix.h"
#include "shell/companion/WineRegistry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace tivaro::companion {
namespace fs = std::filesystem;
namespace {

class FileCloser {
public:
    explicit FileCloser(int fd) : Fd(fd) {}
    ~FileCloser() { close(Fd); }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    int Fd;
};

// Up to limit bytes from the start of a regular file. Opened once without
// blocking and checked on that descriptor: a FIFO swapped in after a check of
// the path would hang the start-up.
std::optional<std::string> ReadStart(const fs::path& file, std::uintmax_t limit)
{
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    const FileCloser closer(fd);
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    std::string data;
    data.reserve(static_cast<size_t>(std::min(static_cast<std::uintmax_t>(status.st_size), limit)));
    std::array<char, 1 << 16> buffer;
    while (data.size() < limit) {
        const auto want = std::min<std::uintmax_t>(buffer.size(), limit - data.size());
        const ssize_t got = read(fd, buffer.data(), static_cast<size_t>(want));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        data.append(buffer.data(), static_cast<size_t>(got));
    }
    return data;
}

// Past this size a registry is searched by seeking, not read through: a
// prefix with many programs installed holds 20 MB and more.
constexpr uint64_t SeekAbove = uint64_t{4} << 20;

// The registered paths of keys in prefix/system.reg, in the order of keys.
std::vector<std::optional<std::string>> ReadRegistry(const fs::path& file, const std::vector<std::string>& keys)
{
    std::vector<std::optional<std::string>> none(keys.size());
    // Not blocking: a FIFO put there must not hang the start-up; fstat then
    // turns it away.
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return none;
    const FileCloser closer(fd);
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uintmax_t>(status.st_size) > MaxFileRead)
        return none;
    const auto size = static_cast<uint64_t>(status.st_size);
    if (size > SeekAbove) {
        const ReadAt readAt = [fd](uint64_t offset, std::span<char> space) -> std::ptrdiff_t {
            for (;;) {
                const ssize_t got = pread(fd, space.data(), space.size(), static_cast<off_t>(offset));
                if (got >= 0 || errno != EINTR)
                    return got;
            }
        };
        const auto sections = SeekKeySections(readAt, size, keys);
        return sections ? ReadDefaultTexts(*sections, keys) : none;
    }
    // Piece by piece through one small buffer: the file is never held whole.
    WineRegistryReader reader(keys);
    const auto readSome = [fd](std::span<char> space) -> std::ptrdiff_t {
        for (;;) {
            const ssize_t got = read(fd, space.data(), space.size());
            if (got >= 0 || errno != EINTR)
                return got;
        }
    };
    if (!FeedWholeFile(reader, readSome, size_t{256} << 10))
        return none;
    std::vector<std::optional<std::string>> texts;
    for (size_t k = 0; k < keys.size(); ++k)
        texts.push_back(reader.Text(k));
    return texts;
}

} // namespace

std::optional<fs::path> WinePrefixFromEnvironment() noexcept
{
    try {
        fs::path prefix;
        if (const char* named = std::getenv("WINEPREFIX")) {
            prefix = named;
        } else if (const char* home = std::getenv("HOME")) {
            prefix = fs::path(home) / ".wine";
        } else {
            return std::nullopt;
        }
        std::error_code error;
        if (!prefix.is_absolute() || !fs::is_directory(prefix, error))
            return std::nullopt;
        return prefix;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<fs::path> HostPathInPrefix(const fs::path& prefix, std::string_view windowsPath) noexcept
{
    try {
        if (windowsPath.size() < 3 || windowsPath.find('\0') != std::string_view::npos)
            return std::nullopt;
        char letter = windowsPath[0];
        if (letter >= 'A' && letter <= 'Z')
            letter = static_cast<char>(letter - 'A' + 'a');
        if (letter < 'a' || letter > 'z' || windowsPath[1] != ':' || (windowsPath[2] != '\\' && windowsPath[2] != '/'))
            return std::nullopt;

        std::string rest(windowsPath.substr(3));
        std::replace(rest.begin(), rest.end(), '\\', '/');
        // Extra leading separators would make the rest an absolute host path.
        rest.erase(0, rest.find_first_not_of('/'));
        const fs::path root = letter == 'c' ? prefix / "drive_c" : prefix / "dosdevices" / std::string{letter, ':'};
        return rest.empty() ? root : root / rest;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<FileVersion> ReadFileVersionFromFile(const fs::path& file) noexcept
{
    try {
        // An image past the limit is read only in part: its sections, and so
        // its resources, usually come before any large appended data.
        const auto image = ReadStart(file, MaxFileRead);
        if (!image)
            return std::nullopt;
        return ReadPeFileVersion(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(image->data()), image->size()));
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<std::string> KestrovaPathsIn(const fs::path& prefix) noexcept
{
    try {
        auto texts = ReadRegistry(prefix / "system.reg",
                                  {std::string(AppPathsKey) += KestrovaExe, std::string(AppPathsKey32) += KestrovaExe});
        std::vector<std::string> paths;
        for (auto& path : texts)
            if (path && std::find(paths.begin(), paths.end(), *path) == paths.end())
                paths.push_back(std::move(*path));
        return paths;
    } catch (...) {
        return {};
    }
}

std::optional<FileVersion> FileVersionIn(const fs::path& prefix, std::string_view windowsPath) noexcept
{
    const auto file = HostPathInPrefix(prefix, windowsPath);
    if (!file)
        return std::nullopt;
    return ReadFileVersionFromFile(*file);
}

bool KestrovaPresentIn(const fs::path& prefix) noexcept
{
    // FileVersionIn reads regular files only, so a folder is absent too.
    for (const std::string& path : KestrovaPathsIn(prefix)) {
        const auto version = FileVersionIn(prefix, path);
        if (version && CountsAsPresent(*version))
            return true;
    }
    return false;
}

std::vector<std::string> KestrovaPaths() noexcept
{
    const auto prefix = WinePrefixFromEnvironment();
    return prefix ? KestrovaPathsIn(*prefix) : std::vector<std::string>{};
}

std::optional<FileVersion> FileVersionOf(const std::string& path) noexcept
{
    const auto prefix = WinePrefixFromEnvironment();
    return prefix ? FileVersionIn(*prefix, path) : std::nullopt;
}

bool KestrovaPresent() noexcept
{
    const auto prefix = WinePrefixFromEnvironment();
    return prefix && KestrovaPresentIn(*prefix);
}

} // namespace tivaro::companion
