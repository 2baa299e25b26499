// Finding keys in a large Wine registry by seeking: Wine's order of key
// names, and registries written in that order, large and small, searched
// through reads that may come back short, must give what reading them
// through gives.
#include "shell/companion/Companion.h"
#include "shell/companion/WineRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>

namespace tivaro::companion {
namespace {

const std::string Native = std::string(AppPathsKey) + "Kestrova.exe";
const std::string Wow32 = std::string(AppPathsKey32) + "Kestrova.exe";

TEST(WineKeyOrder, ComponentsInLowerCaseShorterFirstParentsFirst) {
    struct Case {
        std::u16string A, B;
        int Order;
    };
    const Case cases[] = {
        {u"Software", u"software", 0},
        {u"Software", u"Software\\Classes", -1},     // the parent first
        {u"App\\Zed", u"App Paths", -1},             // the whole of App first
        {u"App", u"App Paths", -1},                  // a beginning first
        {u"_iso-2022-jp", u"ANSI_X3.4-1968", -1},    // in lower case '_' comes before letters
        {u"GB_2312-80", u"GBK", -1},
        {u"ks_c_5601-1989", u"KSC5601", -1},
        {u"Z", u"\u00e9", -1},                        // beyond ASCII after it
        {u"\u212a", u"k", 0},                        // the kelvin sign is a k
        {u"A\\B\\C", u"A\\B", 1},
        {u"", u"A", -1},
    };
    for (const Case& c : cases) {
        const int order = CompareKeyNames(c.A, c.B);
        EXPECT_EQ((order > 0) - (order < 0), c.Order);
        const int back = CompareKeyNames(c.B, c.A);
        EXPECT_EQ((back > 0) - (back < 0), -c.Order);
    }
}

// A registry file as Wine writes it: its keys in Wine's order, each with a
// time stamp line and a value, and long hex values now and then.
struct Registry {
    std::string Text;
    std::optional<std::string> NativePath, Wow32Path;
};

std::string Escaped(std::u16string_view name) {
    std::string out;
    for (const char16_t c : name) {
        if (c == u'\\')
            out += "\\\\";
        else if (c < 0x80)
            out += static_cast<char>(c);
        else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%04x", static_cast<unsigned>(c));
            out += hex;
        }
    }
    return out;
}

std::u16string Wide(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

Registry MakeRegistry(std::mt19937& random, size_t keys, bool native, bool wow32) {
    const std::u16string parts[] = {u"Software",  u"Microsoft", u"Windows", u"CurrentVersion", u"App Paths",
                                    u"Classes",   u"_x",        u"a b",     u"Wow6432Node",    u"KESTROVA.EXE",
                                    u"kestrova",  u"Kestrova.exe1", u"\u00e9t\u00e9", u"GBK", u"GB_1"};
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    std::vector<std::u16string> names;
    while (names.size() < keys) {
        std::u16string name;
        for (size_t depth = 1 + pick(7); depth > 0; --depth)
            name += (name.empty() ? u"" : u"\\") + parts[pick(std::size(parts))];
        names.push_back(std::move(name));
    }
    Registry r;
    // Not the wanted keys themselves: they go in when asked for.
    std::erase_if(names, [](const std::u16string& n) {
        return CompareKeyNames(n, Wide(Native)) == 0 || CompareKeyNames(n, Wide(Wow32)) == 0;
    });
    if (native) {
        names.push_back(Wide(Native));
        r.NativePath = R"(C:\Program Files\Kestrova\Kestrova.exe)";
    }
    if (wow32) {
        names.push_back(Wide(Wow32));
        r.Wow32Path = R"(C:\Program Files (x86)\Kestrova\Kestrova.exe)";
    }
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return CompareKeyNames(a, b) < 0; });
    names.erase(std::unique(names.begin(), names.end(),
                            [](const auto& a, const auto& b) { return CompareKeyNames(a, b) == 0; }),
                names.end());

    r.Text = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n";
    for (const std::u16string& name : names) {
        // Appended piece by piece: GCC 12 at -O3 misreads "[" + std::string&& (-Wrestrict).
        r.Text += '[';
        r.Text += Escaped(name);
        r.Text += "] 1797326330\n#time=1dd8c754c0449ee\n";
        if (CompareKeyNames(name, Wide(Native)) == 0)
            r.Text += "@=\"C:\\\\Program Files\\\\Kestrova\\\\Kestrova.exe\"\n";
        else if (CompareKeyNames(name, Wide(Wow32)) == 0)
            r.Text += "@=\"C:\\\\Program Files (x86)\\\\Kestrova\\\\Kestrova.exe\"\n";
        else if (pick(4) == 0)
            r.Text += "\"Data\"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,\\\n  "
                      "18,19,1a,1b,1c\n";
        else
            r.Text += "@=\"some text\"\n";
        r.Text += "\n";
    }
    return r;
}

// Reads that come back short now and then, as reads of a file may.
ReadAt Reader(const std::string& text, std::mt19937& random, int* reads = nullptr) {
    return [&text, &random, reads](uint64_t offset, std::span<char> space) -> std::ptrdiff_t {
        if (reads)
            ++*reads;
        if (offset >= text.size())
            return 0;
        size_t n = std::min<size_t>(space.size(), text.size() - offset);
        if (n > 1 && random() % 3 == 0)
            n = 1 + random() % n;
        std::copy_n(text.data() + offset, n, space.data());
        return static_cast<std::ptrdiff_t>(n);
    };
}

TEST(WineRegistrySeek, FindsWhatReadingThroughFindsInRegistriesOfEverySize) {
    std::mt19937 random(20261215);
    const std::vector<std::string> keys{Native, Wow32};
    // Many of them, so that the halving also lands on a wanted key's line.
    for (size_t keysInFile : {0, 1, 5, 60, 700, 5000}) {
        for (int views = 0; views < 4 * (keysInFile >= 60 ? 25 : 1); ++views) {
            const Registry r = MakeRegistry(random, keysInFile, (views & 1) != 0, (views & 2) != 0);
            const auto whole = ReadDefaultTexts(r.Text, keys);
            ASSERT_EQ(whole[0], r.NativePath) << "the test's registry";
            ASSERT_EQ(whole[1], r.Wow32Path) << "the test's registry";
            const auto sections = SeekKeySections(Reader(r.Text, random), r.Text.size(), keys);
            ASSERT_TRUE(sections);
            EXPECT_EQ(ReadDefaultTexts(*sections, keys), whole) << keysInFile << " keys, views " << views;
        }
    }
}

TEST(WineRegistrySeek, ALargeRegistryTakesAFewSmallReads) {
    std::mt19937 random(7);
    const Registry r = MakeRegistry(random, 60000, true, false);
    ASSERT_GT(r.Text.size(), size_t{4} << 20);
    int reads = 0;
    const auto sections = SeekKeySections(Reader(r.Text, random, &reads), r.Text.size(), {{Native, Wow32}});
    ASSERT_TRUE(sections);
    EXPECT_EQ(ReadDefaultTexts(*sections, {{Native, Wow32}})[0], r.NativePath);
    EXPECT_LT(sections->size(), size_t{4096});
    EXPECT_LT(reads, 400) << "of a file of " << r.Text.size() << " bytes";
}

TEST(WineRegistrySeek, FailedReadsAndOddFilesGiveNothingOrTheTruth) {
    std::mt19937 random(3);
    const Registry r = MakeRegistry(random, 2000, true, true);
    const std::vector<std::string> keys{Native, Wow32};
    // A read that fails part way: no answer rather than a wrong one.
    int left = 5;
    const ReadAt failing = [&](uint64_t offset, std::span<char> space) -> std::ptrdiff_t {
        if (--left < 0)
            return -1;
        const size_t n = std::min<size_t>(space.size(), r.Text.size() - std::min<size_t>(offset, r.Text.size()));
        std::copy_n(r.Text.data() + std::min<size_t>(offset, r.Text.size()), n, space.data());
        return static_cast<std::ptrdiff_t>(n);
    };
    EXPECT_FALSE(SeekKeySections(failing, r.Text.size(), keys));
    // Not Wine's file, cut short, a file of one line, an empty one: nothing.
    for (const std::string& odd : {std::string("REGEDIT4\n") + r.Text.substr(24), r.Text.substr(0, r.Text.size() / 2 + 7),
                                  std::string("WINE REGISTRY Version 2"), std::string()}) {
        const auto sections = SeekKeySections(Reader(odd, random), odd.size(), keys);
        ASSERT_TRUE(sections);
        const auto found = ReadDefaultTexts(*sections, keys);
        const auto whole = ReadDefaultTexts(odd, keys);
        for (size_t k = 0; k < keys.size(); ++k) {
            if (found[k]) {
                EXPECT_EQ(found[k], whole[k]);
            }
        }
    }
}

} // namespace
} // namespace tivaro::companion
