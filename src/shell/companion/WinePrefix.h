#pragma once
// The companion check off Windows: Kestrova lives in a Wine prefix. The
// no-argument functions of Companion.h use the prefix named by the
// environment; these take the prefix folder, so tests can choose it.
#include "shell/companion/Companion.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tivaro::companion {

// $WINEPREFIX when set (even if empty), else $HOME/.wine; nullopt when it is
// not an absolute path to an existing folder, or neither variable is set.
std::optional<std::filesystem::path> WinePrefixFromEnvironment() noexcept;

// The host file behind a drive-letter path: C: is prefix/drive_c, any other
// letter prefix/dosdevices/<letter>:. nullopt for any other kind of path.
std::optional<std::filesystem::path> HostPathInPrefix(const std::filesystem::path& prefix,
                                                      std::string_view windowsPath) noexcept;

// KestrovaPaths for the given prefix: the keys of both views in
// prefix/system.reg. In a prefix Wine made, the 32-bit view's App Paths is a
// link to the native key, which is read already; a key of its own there is
// read too.
std::vector<std::string> KestrovaPathsIn(const std::filesystem::path& prefix) noexcept;

// File version of a Windows path inside prefix; nullopt unless it maps to a
// regular file with a version record.
std::optional<FileVersion> FileVersionIn(const std::filesystem::path& prefix, std::string_view windowsPath) noexcept;

// KestrovaPresent for the given prefix.
bool KestrovaPresentIn(const std::filesystem::path& prefix) noexcept;

// File version of a host file; reads at most MaxFileRead bytes of it.
std::optional<FileVersion> ReadFileVersionFromFile(const std::filesystem::path& file) noexcept;

} // namespace tivaro::companion
