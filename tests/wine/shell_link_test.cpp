// The shortcut reader on a shortcut Wine wrote into a folder with spaces and
// Chinese characters, and on every damaged form of it.
#include "ShellLink.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

using namespace tivaro::wine_test;

namespace {

std::vector<uint8_t> ReadBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::vector<uint8_t> WineLink = ReadBytes(TIVARO_WINE_TEST_DATA "/chinese-folder.lnk");

TEST(ShellLink, ReadsTheTargetWineWroteInUnicode)
{
    ASSERT_FALSE(WineLink.empty());
    const std::optional<ShellLink> link = ReadShellLink(WineLink);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->Target(), R"(C:\My Games\方块 游戏\TivaroBoxes.exe)");
    EXPECT_EQ(link->IdListPath, link->Target());
    // Wine's LinkInfo is in the ANSI code page only, which had no Chinese.
    EXPECT_EQ(link->LocalBasePath, R"(C:\My Games\?? ??\TivaroBoxes.exe)");
    EXPECT_EQ(link->WorkingDir, R"(C:\My Games\方块 游戏)");
    EXPECT_EQ(link->Arguments, "");
}

TEST(ShellLink, DamagedShortcutsGiveNothingOrTheSameTarget)
{
    const std::string target = ReadShellLink(WineLink)->Target();
    for (size_t size = 0; size < WineLink.size(); ++size) {
        const std::vector<uint8_t> cut(WineLink.begin(), WineLink.begin() + static_cast<long>(size));
        const std::optional<ShellLink> link = ReadShellLink(cut);
        if (link) {
            EXPECT_EQ(link->Target(), target) << "cut to " << size << " bytes";
        }
    }
    // Every byte in turn made huge: lengths and offsets that point past the
    // end must be caught (AddressSanitizer builds see any read past it).
    for (size_t at = 0; at < WineLink.size(); ++at) {
        std::vector<uint8_t> damaged = WineLink;
        damaged[at] = 0xFF;
        ReadShellLink(damaged);
    }
    EXPECT_FALSE(ReadShellLink(std::vector<uint8_t>(200, 0)));
}

} // namespace
