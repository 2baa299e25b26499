#pragma once
// Whether the companion program Kestrova is installed: its App Paths
// registrations and the file version of the executables they name.
// Every failure counts as absent; nothing here throws.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tivaro::companion {

struct FileVersion {
    uint16_t Major = 0;
    uint16_t Minor = 0;
    friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

// Key under HKEY_LOCAL_MACHINE whose default value is the executable's path.
inline constexpr std::string_view AppPathsKey = R"(Software\Microsoft\Windows\CurrentVersion\App Paths\)";
// The same key in the 32-bit view of 64-bit Windows, where 32-bit installers
// write it, named as Wine stores it.
inline constexpr std::string_view AppPathsKey32 = R"(Software\Wow6432Node\Microsoft\Windows\CurrentVersion\App Paths\)";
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
std::optional<std::string> ReadAppPathFromWineRegistry(std::string_view systemReg, std::string_view exeName) noexcept;

// The registered paths of Kestrova.exe (this system's backend): the native
// registry view's, then the 32-bit view's. A view without a usable value adds
// nothing, and a path both views give is listed once.
std::vector<std::string> KestrovaPaths() noexcept;

// The file version of the executable at a path as KestrovaPaths gives it.
std::optional<FileVersion> FileVersionOf(const std::string& path) noexcept;

// Any registered path names a regular file whose version counts as present:
// one qualifying copy is enough, whichever view names it, so an old copy
// registered in the other view does not hide a new one.
bool KestrovaPresent() noexcept;

} // namespace tivaro::companion
