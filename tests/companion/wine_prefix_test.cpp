/*
 * Builds throw-away Wine prefixes on disk and checks which companion paths and versions are found
 * in them. A test writes a registration into system.reg, copies an executable fixture to where a
 * Windows path leads, and then asks for the registered paths, the file's version or the final yes
 * or no. The first tests pass the prefix in; the last ones set environment variables and call the
 * functions without a prefix argument. Between them, one test checks the mapping from Windows
 * paths to host paths, which the fixture also uses to place its files.
 */
#include "CompanionTestSupport.h"
#include "shell/companion/WinePrefix.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace tivaro::companion {
namespace {

namespace fs = std::filesystem;
using companion_test::FixturePath;
using companion_test::KestrovaRegistry;
using companion_test::WriteText;

using Paths = std::vector<std::string>;

constexpr const char* InstalledAt = R"(C:\Program Files\Kestrova\Kestrova.exe)";
// The same path as InstalledAt, written as a default value line of system.reg, where each
// backslash is doubled.
constexpr const char* RegisteredAt = R"(@="C:\\Program Files\\Kestrova\\Kestrova.exe")";

fs::path MakeTempFolder() {
    // mkdtemp writes the folder's final name over the X characters, so the pattern has to be a
    // writable string, which then serves as the result.
    std::string pattern = (fs::path(testing::TempDir()) / "companion-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// A throw-away Wine prefix: drive_c, system.reg, and fixtures copied in.
class WinePrefixTest : public testing::Test {
protected:
    // No system.reg is written here; a test that needs one calls Register or writes its own.
    void SetUp() override {
        Root = MakeTempFolder();
        Prefix = Root / "prefix";
        fs::create_directories(Prefix / "drive_c");
    }
    // remove_all deletes symbolic links without following them, so links made by a test, such as
    // the one for drive D, are no danger to what they point at.
    void TearDown() override { fs::remove_all(Root); }

    void Register(std::string_view valueLines) { WriteText(Prefix / "system.reg", KestrovaRegistry(valueLines)); }

    // Places the file through HostPathInPrefix, so windowsPath must be one that it can map. The
    // ASSERT leaves only this helper, not the test that called it. Overwriting is needed because
    // loops install one fixture after another at the same path.
    void Install(const char* fixture, std::string_view windowsPath) {
        const auto target = HostPathInPrefix(Prefix, windowsPath);
        ASSERT_TRUE(target) << windowsPath;
        fs::create_directories(target->parent_path());
        fs::copy_file(FixturePath(fixture), *target, fs::copy_options::overwrite_existing);
    }

    fs::path Root;
    fs::path Prefix;
};

TEST_F(WinePrefixTest, PresentOrAbsentByTheInstalledVersion) {
    struct Case {
        const char* Fixture;
        bool Present;
    };
    const Case cases[] = {
        {"v5_0.exe", false}, {"v5_1.exe", true},      {"v4_9.exe", false},     {"v6_0.exe", true},
        {"v65535_0.exe", true}, {"v5_1_pe32.exe", true}, {"id2_v6_0.exe", false}, {"noversion.exe", false},
    };
    Register(RegisteredAt);
    // Nothing is installed yet, and still the path is listed: KestrovaPathsIn reports what is
    // registered, whether or not the file exists.
    EXPECT_EQ(KestrovaPathsIn(Prefix), Paths{InstalledAt});
    // The registration stays the same through the loop and only the file changes, so each answer
    // depends on the version in that file.
    for (const auto& c : cases) {
        Install(c.Fixture, InstalledAt);
        EXPECT_EQ(KestrovaPresentIn(Prefix), c.Present) << c.Fixture;
    }
    EXPECT_EQ(FileVersionIn(Prefix, InstalledAt), std::optional<FileVersion>()); // noversion.exe, the last
}

TEST_F(WinePrefixTest, RegistrationsThatFindTheFile) {
    fs::create_directories(Root / "d-drive");
    fs::create_directories(Prefix / "dosdevices");
    // Drive D is reached through this link in dosdevices, while C goes to drive_c and needs no
    // link.
    fs::create_directory_symlink(Root / "d-drive", Prefix / "dosdevices" / "d:");
    struct Case {
        const char* Name;
        const char* ValueLines;
        const char* File; // where the executable lies, as a Windows path
    };
    // The last case gives raw bytes, two to a character with the low byte first: 43,00 is C and
    // 3a,00 is the colon. Its 16 bytes are the 8 characters of C:\K.exe with no zero after them.
    const Case cases[] = {
        {"plain text", RegisteredAt, InstalledAt},
        {"expandable text naming a plain path", R"(@=str(2):"C:\\Program Files\\Kestrova\\Kestrova.exe")",
         InstalledAt},
        {"lower-case drive letter", R"(@="c:\\Program Files\\Kestrova\\Kestrova.exe")", InstalledAt},
        {"forward slashes", R"(@="C:/Program Files/Kestrova/Kestrova.exe")", InstalledAt},
        {"another drive", R"(@="D:\\Tools\\Kestrova.exe")", R"(D:\Tools\Kestrova.exe)"},
        {"non-ASCII folder", R"(@="C:\\\x41f\x440\x43e\x433\x440\x430\x43c\x43c\x44b\\Kestrova.exe")",
         "C:\\Программы\\Kestrova.exe"},
        {"text without its terminating zero",
         "@=hex(1):43,00,3a,00,5c,00,4b,00,2e,00,65,00,78,00,65,00", R"(C:\K.exe)"},
    };
    for (const auto& c : cases) {
        Register(c.ValueLines);
        Install("v5_1.exe", c.File);
        EXPECT_TRUE(KestrovaPresentIn(Prefix)) << c.Name;
        const auto paths = KestrovaPathsIn(Prefix);
        ASSERT_EQ(paths.size(), 1u) << c.Name;
        EXPECT_EQ(FileVersionIn(Prefix, paths[0]), (FileVersion{5, 1})) << c.Name;
        // Removing the file shows that a registration alone is not enough. It also keeps a case
        // from passing on the file of an earlier one, as several share InstalledAt.
        fs::remove(*HostPathInPrefix(Prefix, c.File));
        EXPECT_FALSE(KestrovaPresentIn(Prefix)) << c.Name << ", once the file is gone";
    }
}

TEST_F(WinePrefixTest, EveryFailureIsAbsent) {
    // This version would qualify, so each absence in the table comes from the registration and not
    // from the version.
    Install("v6_0.exe", InstalledAt);
    fs::create_directories(Prefix / "drive_c" / "Program Files" / "Kestrova" / "Folder.exe");
    struct Case {
        const char* Name;
        const char* ValueLines;
    };
    const Case cases[] = {
        {"path in quotes", R"(@="\"C:\\Program Files\\Kestrova\\Kestrova.exe\"")"},
        {"a folder", R"(@="C:\\Program Files\\Kestrova\\Folder.exe")"},
        {"the drive's root", R"(@="C:\\")"},
        {"no such file", R"(@="C:\\Program Files\\Kestrova\\Missing.exe")"},
        {"environment variable, not expanded", R"(@=str(2):"%ProgramFiles%\\Kestrova\\Kestrova.exe")"},
        {"relative path", R"(@="Kestrova.exe")"},
        {"drive-relative path", R"(@="C:Program Files\\Kestrova\\Kestrova.exe")"},
        {"network path", R"(@="\\\\server\\share\\Kestrova.exe")"},
        {"drive without a mapping", R"(@="Q:\\Kestrova.exe")"},
        {"empty value", R"(@="")"},
        {"no default value", R"("Path"="C:\\Program Files\\Kestrova")"},
        {"dword", "@=dword:00000006"},
        {"binary", "@=hex:43,00,3a,00,5c,00,00,00"},
    };
    for (const auto& c : cases) {
        Register(c.ValueLines);
        EXPECT_FALSE(KestrovaPresentIn(Prefix)) << c.Name;
    }

    WriteText(Prefix / "system.reg", companion_test::WineRegistry(""));
    EXPECT_FALSE(KestrovaPresentIn(Prefix)) << "no key";
    EXPECT_EQ(KestrovaPathsIn(Prefix), Paths{});
    fs::remove(Prefix / "system.reg");
    EXPECT_FALSE(KestrovaPresentIn(Prefix)) << "no system.reg";
    // On Linux a folder can be opened for reading and fail only when it is read, so this can take
    // another error path than the missing file does.
    fs::create_directory(Prefix / "system.reg");
    EXPECT_FALSE(KestrovaPresentIn(Prefix)) << "system.reg is a folder";
    EXPECT_FALSE(KestrovaPresentIn(Root / "no-such-prefix"));
}

// Each registry view may name a copy; one that qualifies is enough.
TEST_F(WinePrefixTest, EitherRegistryViewCanNameTheCompanion) {
    const char* old = R"(C:\Program Files\Kestrova\Kestrova.exe)";
    const char* current = R"(C:\Program Files (x86)\Kestrova\Kestrova.exe)";
    const char* oldValue = R"(@="C:\\Program Files\\Kestrova\\Kestrova.exe")";
    const char* currentValue = R"(@="C:\\Program Files (x86)\\Kestrova\\Kestrova.exe")";
    // The 5.0 copy stays at old and the 5.1 copy at current for all cases; the cases change only
    // which view names which.
    Install("v5_0.exe", old);
    Install("v5_1.exe", current);
    struct Case {
        const char* Name;
        const char* Native; // value lines of the key in each view; nullptr: no key
        const char* Bits32;
        bool Present;
        // The 64-bit view's path comes first, and a path named by both views is listed once. A
        // value that is not text adds nothing, while text that names no usable file is still
        // listed, as in the last case, where it names a folder.
        Paths Registered;
    };
    const Case cases[] = {
        {"only the 32-bit view", nullptr, currentValue, true, {current}},
        {"5.0 in the 64-bit view, 5.1 in the 32-bit view", oldValue, currentValue, true, {old, current}},
        {"5.1 in the 64-bit view, 5.0 in the 32-bit view", currentValue, oldValue, true, {current, old}},
        {"5.0 in both views", oldValue, oldValue, false, {old}},
        {"garbage in the 64-bit view", "@=dword:00000006", currentValue, true, {current}},
        {"garbage in the 32-bit view", currentValue, "@=hex:ff,fe,00", true, {current}},
        {"a name of no file in the 64-bit view", R"(@="\x1b~garbage")", currentValue, true, {"\x1b~garbage", current}},
        {"garbage in both views", "@=dword:00000006", R"(@="C:\\Program Files (x86)\\Kestrova")", false,
         {R"(C:\Program Files (x86)\Kestrova)"}},
    };
    for (const auto& c : cases) {
        std::string blocks;
        if (c.Native)
            blocks += companion_test::KeyBlock(companion_test::KestrovaKeyLine, c.Native);
        if (c.Bits32)
            blocks += companion_test::KeyBlock(companion_test::KestrovaKeyLine32, c.Bits32);
        WriteText(Prefix / "system.reg", companion_test::WineRegistry(blocks));
        EXPECT_EQ(KestrovaPathsIn(Prefix), c.Registered) << c.Name;
        EXPECT_EQ(KestrovaPresentIn(Prefix), c.Present) << c.Name;
    }
}

// Larger than the buffer the file is read through, with a value continued
// over more than that buffer.
TEST_F(WinePrefixTest, RegistryLargerThanTheReadingBuffer) {
    // Each filler is at least 614,400 bytes, and three of them surround the two wanted keys, so
    // neither key lies near the start or the end of the file.
    std::string filler;
    for (int i = 0; filler.size() < (600 << 10); ++i)
        filler += companion_test::KeyBlock("[Software\\\\Classes\\\\CLSID\\\\{" + std::to_string(i) + "}] 1",
                                           "@=\"Widget " + std::to_string(i) + "\"");
    std::string continued = "@=hex(1):43,00,3a,00,5c,00,4b,00,2e,00,65,00,78,00,65,00"; // C:\K.exe, then zeros
    // Each turn adds a backslash-continued line of 24 zero bytes, about 5,390 lines in all. The
    // text ends at the first zero, so the value still reads as C:\K.exe.
    while (continued.size() < (400 << 10))
        continued += ",\\\n  00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00";
    WriteText(Prefix / "system.reg",
              companion_test::WineRegistry(filler + companion_test::KeyBlock(companion_test::KestrovaKeyLine, RegisteredAt) +
                                           filler + companion_test::KeyBlock(companion_test::KestrovaKeyLine32, continued) +
                                           filler));
    Install("v5_1.exe", R"(C:\K.exe)");
    EXPECT_EQ(KestrovaPathsIn(Prefix), (Paths{InstalledAt, R"(C:\K.exe)"}));
    // Nothing is installed at InstalledAt, so this holds only if the long continued value was read
    // correctly.
    EXPECT_TRUE(KestrovaPresentIn(Prefix));
}

TEST_F(WinePrefixTest, DamagedExecutablesAreAbsent) {
    Register(RegisteredAt);
    const auto good = companion_test::ReadBytes(FixturePath("v6_0.exe"));
    const auto file = *HostPathInPrefix(Prefix, InstalledAt);
    fs::create_directories(file.parent_path());
    // Taking a span lets the whole file, a part of it and {} for an empty file go through the same
    // call.
    const auto put = [&](std::span<const uint8_t> bytes) {
        WriteText(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    };
    put(std::span(good).first(good.size() / 2));
    EXPECT_FALSE(KestrovaPresentIn(Prefix)) << "cut in half";
    put({});
    EXPECT_FALSE(KestrovaPresentIn(Prefix)) << "empty file";
    // The first 0x80 bytes stay, so the file still begins like an executable. Past them every byte
    // changes: b * 31 + 7 equals b modulo 256 only if 30 * b + 7 is a multiple of 256, and that
    // sum is odd.
    auto scrambled = good;
    for (size_t i = 0x80; i < scrambled.size(); ++i)
        scrambled[i] = static_cast<uint8_t>(scrambled[i] * 31 + 7);
    put(scrambled);
    EXPECT_FALSE(KestrovaPresentIn(Prefix)) << "scrambled past the DOS header";
    // Putting the intact bytes back at the same path shows that the damage caused the failures
    // above, not the path or the registration.
    put(good);
    EXPECT_TRUE(KestrovaPresentIn(Prefix)) << "the intact file";
}

TEST(WinePrefixPaths, DriveLettersMapIntoThePrefix) {
    const fs::path prefix = "/p";
    struct Case {
        const char* Windows;
        std::optional<fs::path> Host;
    };
    // C in either case maps to drive_c and other letters to dosdevices under their lower-case
    // name, with both kinds of slash accepted. Without exactly one letter, a colon and a separator
    // at the start there is no host path.
    const Case cases[] = {
        {R"(C:\Program Files\K.exe)", fs::path("/p/drive_c/Program Files/K.exe")},
        {R"(c:\K.exe)", fs::path("/p/drive_c/K.exe")},
        {R"(D:\K.exe)", fs::path("/p/dosdevices/d:/K.exe")},
        {R"(z:/usr/K.exe)", fs::path("/p/dosdevices/z:/usr/K.exe")},
        // Doubled separators stay inside the prefix instead of naming the host's root.
        {R"(C:\\\etc\K.exe)", fs::path("/p/drive_c/etc/K.exe")},
        {R"(C:\)", fs::path("/p/drive_c")},
        {R"(C:K.exe)", std::nullopt},
        {R"(CC:\K.exe)", std::nullopt},
        {R"(1:\K.exe)", std::nullopt},
        {R"(\\server\share\K.exe)", std::nullopt},
        {R"(\K.exe)", std::nullopt},
        {R"("C:\K.exe")", std::nullopt},
        {"/usr/bin/K.exe", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostPathInPrefix(prefix, c.Windows), c.Host) << c.Windows;
    // The explicit length carries the zero into the call. A view made from the literal alone would
    // end before it and name C:\K.exe, which maps.
    EXPECT_EQ(HostPathInPrefix(prefix, std::string_view("C:\\K.exe\0.txt", 14)), std::nullopt) << "embedded zero";
}

// The no-argument functions find the prefix through WINEPREFIX, else HOME.
class WineEnvironmentTest : public WinePrefixTest {
protected:
    void SetUp() override {
        WinePrefixTest::SetUp();
        for (const char* name : {"WINEPREFIX", "HOME"}) {
            // The value is copied at once, since the pointer from getenv may not outlive a later
            // setenv. An unset variable is kept as nullopt, apart from one set to empty text.
            const char* value = std::getenv(name);
            Saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        Register(RegisteredAt);
        Install("v5_1.exe", InstalledAt);
    }
    // The environment belongs to the whole process, so it is put back for the tests that follow; a
    // variable that was unset is unset again.
    void TearDown() override {
        for (const auto& [name, value] : Saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        WinePrefixTest::TearDown();
    }
    static void Set(const char* name, const fs::path& value) { setenv(name, value.c_str(), 1); }

    std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
};

TEST_F(WineEnvironmentTest, WinePrefixVariableNamesThePrefix) {
    Set("WINEPREFIX", Prefix);
    // Without HOME, only WINEPREFIX can lead to the prefix.
    unsetenv("HOME");
    EXPECT_EQ(KestrovaPaths(), Paths{InstalledAt});
    EXPECT_EQ(FileVersionOf(InstalledAt), (FileVersion{5, 1}));
    EXPECT_TRUE(KestrovaPresent());
}

TEST_F(WineEnvironmentTest, HomeWineIsTheDefaultPrefix) {
    fs::create_directories(Root / "home");
    // After the move, Prefix names a folder that is gone, so Register and Install must not be used
    // from here on. TearDown still removes everything, as the new place is under Root.
    fs::rename(Prefix, Root / "home" / ".wine");
    unsetenv("WINEPREFIX");
    Set("HOME", Root / "home");
    EXPECT_EQ(WinePrefixFromEnvironment(), Root / "home" / ".wine");
    EXPECT_EQ(KestrovaPaths(), Paths{InstalledAt});
    EXPECT_TRUE(KestrovaPresent());
}

TEST_F(WineEnvironmentTest, UnusablePrefixIsAbsent) {
    fs::create_directories(Root / "home");
    fs::create_directory_symlink(Prefix, Root / "home" / ".wine"); // a good default that must not be used
    WriteText(Root / "a-file", "not a folder");
    struct Case {
        const char* Name;
        std::optional<std::string> WinePrefix;
        std::optional<std::string> Home;
    };
    // A WINEPREFIX that is set but unusable, even to empty text, must not fall back to HOME,
    // although the .wine there would give a match. HOME counts only when WINEPREFIX is unset.
    const Case cases[] = {
        {"neither variable set", std::nullopt, std::nullopt},
        {"WINEPREFIX names a missing folder", (Root / "missing").string(), (Root / "home").string()},
        {"WINEPREFIX names a file", (Root / "a-file").string(), (Root / "home").string()},
        {"WINEPREFIX is relative", "prefix", (Root / "home").string()},
        {"WINEPREFIX is empty", "", (Root / "home").string()},
        {"HOME is relative", std::nullopt, "home"},
        {"HOME has no .wine", std::nullopt, Root.string()},
    };
    for (const auto& c : cases) {
        // Both variables are set or unset on each turn, so nothing carries over from the case
        // before.
        c.WinePrefix ? setenv("WINEPREFIX", c.WinePrefix->c_str(), 1) : unsetenv("WINEPREFIX");
        c.Home ? setenv("HOME", c.Home->c_str(), 1) : unsetenv("HOME");
        EXPECT_FALSE(KestrovaPresent()) << c.Name;
        EXPECT_EQ(KestrovaPaths(), Paths{}) << c.Name;
        EXPECT_EQ(FileVersionOf(InstalledAt), std::nullopt) << c.Name;
    }
}

} // namespace
} // namespace tivaro::companion
