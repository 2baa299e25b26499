#pragma once
// Fixtures for the companion check: the PE files built from resource scripts
// (see fixtures/PeFixtures.cmake) and registry files laid out as Wine writes them.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace companion_test {

inline std::filesystem::path FixturePath(std::string_view name) {
    return std::filesystem::path(COMPANION_FIXTURE_DIR) / name;
}

inline std::filesystem::path DataPath(std::string_view name) {
    return std::filesystem::path(COMPANION_DATA_DIR) / name;
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteText(const std::filesystem::path& file, std::string_view text) {
    std::ofstream(file, std::ios::binary) << text;
}

// The Kestrova key's name as it appears between the brackets of system.reg.
inline constexpr std::string_view KestrovaKeyLine =
    R"([Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kestrova.exe] 1797326330)";
// The same key in the 32-bit registry view.
inline constexpr std::string_view KestrovaKeyLine32 =
    R"([Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kestrova.exe] 1797326330)";

// A machine registry file: Wine's header, then the given key blocks.
inline std::string WineRegistry(std::string_view blocks) {
    std::string text = "WINE REGISTRY Version 2\n"
                       ";; All keys relative to REGISTRY\\\\Machine\n"
                       "\n"
                       "#arch=win64\n"
                       "\n";
    text += blocks;
    return text;
}

// One key block: the key line, Wine's #time line, the value lines, a blank line.
inline std::string KeyBlock(std::string_view keyLine, std::string_view valueLines) {
    std::string block(keyLine);
    block += "\n#time=1dd8c754c0449ee\n";
    block += valueLines;
    if (!valueLines.empty() && valueLines.back() != '\n')
        block += '\n';
    block += '\n';
    return block;
}

// A registry whose Kestrova key holds the given value lines.
inline std::string KestrovaRegistry(std::string_view valueLines) {
    return WineRegistry(KeyBlock(KestrovaKeyLine, valueLines));
}

} // namespace companion_test
