#pragma once
// A reader of Windows shortcut files (.lnk, the shell-link binary format),
// enough to tell where a shortcut points. Every offset and length is checked
// against the data: a damaged file gives nullopt, never a read past its end.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tivaro::wine_test {

struct ShellLink {
    // LinkInfo's local base path and common path suffix, joined, in the
    // writer's ANSI code page as stored (Wine writes no Unicode form).
    std::string LocalBasePath;
    // LinkInfo's Unicode local base path, when the writer added one (UTF-8).
    std::string LocalBasePathUnicode;
    // The target rebuilt from the item id list: the drive, then each item's
    // long Unicode name where it has one, as Wine writes them (UTF-8).
    std::string IdListPath;
    std::string WorkingDir; // UTF-8
    std::string Arguments;  // UTF-8

    // The best-kept form of the target: Unicode first.
    const std::string& Target() const
    {
        return !LocalBasePathUnicode.empty() ? LocalBasePathUnicode
               : !IdListPath.empty()         ? IdListPath
                                             : LocalBasePath;
    }
};

std::optional<ShellLink> ReadShellLink(std::span<const uint8_t> bytes);

} // namespace tivaro::wine_test
