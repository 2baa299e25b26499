#pragma once
// Whether the companion program Kestrova is installed: its App Paths
// registration and the file version of the executable it names.
// Every failure counts as absent; nothing here throws.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tivaro::companion {

struct FileVersion {
    uint16_t Major = 0;
    uint16_t Minor = 0;
    friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

// Key under HKEY_LOCAL_MACHINE whose default value is the executable's path.
inline constexpr std::string_view AppPathsKey = R"(Software\Microsoft\Windows\CurrentVersion\App Paths\)";
inline constexpr std::string_view KestrovaExe = "Kestrova.exe";

// Reads of outside files stop at this size.
inline constexpr std::uintmax_t MaxFileRead = std::uintmax_t{64} << 20;

// True from version 5.1 on.
bool CountsAsPresent(FileVersion v) noexcept;

// Major and minor of dwFileVersionMS from a PE image's version resource;
// nullopt when the image has no readable fixed version record.
std::optional<FileVersion> ReadPeFileVersion(std::span<const uint8_t> image) noexcept;

// The default value of AppPathsKey + exeName in a Wine machine registry file
// (system.reg), when it is plain or expandable text and not empty; as stored,
// in UTF-8. Key names match without regard to ASCII case.
std::optional<std::string> ReadAppPathFromWineRegistry(std::string_view systemReg,
                                                       std::string_view exeName) noexcept;

// The registered path of Kestrova.exe, or "" (this system's backend).
std::string KestrovaPath() noexcept;

// The file version of the executable at a path as KestrovaPath returns it.
std::optional<FileVersion> FileVersionOf(const std::string& path) noexcept;

// Registered path names a regular file whose version counts as present.
bool KestrovaPresent() noexcept;

} // namespace tivaro::companion
