// Value lines below are copied from what Wine 8 writes for `wine reg add` and
// for values set through the registry API.
#include "CompanionTestSupport.h"
#include "shell/companion/Companion.h"
#include "shell/companion/WineRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tivaro::companion {
namespace {

using companion_test::KestrovaKeyLine;
using companion_test::KestrovaRegistry;
using companion_test::KeyBlock;
using companion_test::WineRegistry;

// Puts a found path in quotes, so that a failure message sets an empty text apart from none, and
// so that no path, whatever its letters, can compare equal to the missing one.
std::string Show(const std::optional<std::string>& path) {
    return path ? "\"" + *path + "\"" : "none";
}

// Each row's lines become the values of the Kestrova key. Plain and expandable text must come back
// as UTF-8, whether quoted or in hex; other types, broken syntax and empty texts must give
// nothing, not a partial text.
TEST(WineRegistry, DefaultValueOfTheKestrovaKey) {
    struct Case {
        const char* Name;
        std::string ValueLines;
        std::optional<std::string> Expected;
    };
    // The hex rows hold UTF-16 units, low byte first: 43,00,3a,00,5c,00,4b,00 is C, colon,
    // backslash, K, and a fifth byte 5c without its partner is dropped. Escapes have a greatest
    // length: \0017f is octal 001 followed by 7f, and \x04211 is U+0421 followed by 1, while
    // \x421g ends early because g is no hex digit. The binary row carries the bytes of a proper
    // path, showing that the type decides, not the content. The expected escape text is split into
    // several literals because a C++ \x escape would swallow the hex digits after it.
    const Case cases[] = {
        {"plain text", R"(@="C:\\Program Files\\Kestrova\\Kestrova.exe")",
         R"(C:\Program Files\Kestrova\Kestrova.exe)"},
        {"plain text among named values", "\"Path\"=\"C:\\\\K\"\n@=\"C:\\\\K\\\\Kestrova.exe\"\n\"x\"=dword:00000001",
         R"(C:\K\Kestrova.exe)"},
        {"expandable text, not expanded", R"(@=str(2):"%ProgramFiles%\\Kestrova\\Kestrova.exe")",
         R"(%ProgramFiles%\Kestrova\Kestrova.exe)"},
        {"quotes kept", R"(@="\"C:\\Program Files\\Kestrova\\Kestrova.exe\"")",
         R"("C:\Program Files\Kestrova\Kestrova.exe")"},
        {"text without its terminating zero (REG_SZ as hex)", "@=hex(1):43,00,3a,00,5c,00,4b,00",
         R"(C:\K)"},
        {"odd byte count drops the half unit", "@=hex(1):43,00,3a,00,5c", "C:"},
        {"expandable text as hex over continued lines",
         "@=hex(2):43,00,3a,00,5c,00,4b,00,65,00,73,00,74,00,72,00,6f,00,76,00,61,00,2e,\\\n"
         "  00,65,00,78,00,65,00,00,00",
         R"(C:\Kestrova.exe)"},
        {"UTF-16 escapes become UTF-8", R"(@="C:\\\x41f\x440\x43e\x433\\\x6587\x4ef6\\Kestrova.exe")",
         "C:\\Прог\\文件\\Kestrova.exe"},
        {"surrogate pair", R"(@="C:\\\xd83d\xde00.exe")", "C:\\\U0001F600.exe"},
        {"C escapes, octal and four-digit hex before a hex digit", R"(@="a\tb\nc\ed\1e\0017f\x04211\x421g")",
         "a\tb\nc\x1b" "d\x01" "e\x01" "7fС1Сg"},
        {"raw UTF-8 is read as UTF-8", "@=\"C:\\\\é.exe\"", "C:\\é.exe"},
        {"str: is plain text", R"(@=str:"C:\\K.exe")", R"(C:\K.exe)"},
        {"an embedded zero ends the text", R"(@="C:\\K.exe\0C:\\Other.exe")", R"(C:\K.exe)"},
        {"empty", R"(@="")", std::nullopt},
        {"only a zero", R"(@="\0")", std::nullopt},
        {"no default value", R"("Path"="C:\\Program Files\\Kestrova")", std::nullopt},
        {"a named value called @", R"("@"="C:\\K.exe")", std::nullopt},
        {"dword", "@=dword:00000005", std::nullopt},
        {"binary", "@=hex:43,00,3a,00,5c,00,4b,00,00,00", std::nullopt},
        {"multi-string", R"(@=str(7):"C:\\K.exe\0\0")", std::nullopt},
        {"qword", "@=hex(b):07,00,00,00,00,00,00,00", std::nullopt},
        {"string without its closing quote", R"(@="C:\\K.exe)", std::nullopt},
        {"string type Wine does not know", R"(@=str(1):"C:\\K.exe")", std::nullopt},
        {"hex with a bad byte", "@=hex(1):43,00,3a,100", std::nullopt},
        {"a later default replaces the text", "@=\"C:\\\\K.exe\"\n@=dword:00000001", std::nullopt},
        {"a later text replaces a dword", "@=dword:00000001\n@=\"C:\\\\K.exe\"", R"(C:\K.exe)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Show(ReadAppPathFromWineRegistry(KestrovaRegistry(c.ValueLines), KestrovaExe)), Show(c.Expected))
            << c.Name;
}

TEST(WineRegistry, OnlyTheExactKeyCounts) {
    // The literal yields @="C:\\K.exe" in the file's text, where a doubled backslash stands for
    // one, so the decoded path is C:\K.exe.
    const std::string value = "@=\"C:\\\\K.exe\"";
    struct Case {
        const char* Name;
        std::string Registry;
        bool Found;
    };
    // With single backslashes, \M and \W are escapes for the letters themselves, so the name reads
    // SoftwareMicrosoftWindows and so on, without separators. A value belongs to the last key line
    // above it, so one after [Software\\Other] no longer counts. When the key appears twice, the
    // later value wins: Old.exe is replaced, which a reader stopping at the first match would
    // miss.
    const Case cases[] = {
        {"key name in another case",
         WineRegistry(KeyBlock(R"([SOFTWARE\\microsoft\\windows\\currentversion\\app paths\\KESTROVA.EXE] 1)", value)),
         true},
        {"indented lines", WineRegistry("  " + KeyBlock(KestrovaKeyLine, "   " + value)), true},
        {"key line without a time", WineRegistry(KeyBlock(R"([Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kestrova.exe])", value)), true},
        {"a longer name", WineRegistry(KeyBlock(R"([Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kestrova.exe.old] 1)", value)), false},
        {"a subkey", WineRegistry(KeyBlock(R"([Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kestrova.exe\\Shell] 1)", value)), false},
        {"the parent key", WineRegistry(KeyBlock(R"([Software\\Microsoft\\Windows\\CurrentVersion\\App Paths] 1)", value)), false},
        {"the 32-bit view's name", WineRegistry(KeyBlock(R"([Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kestrova.exe] 1)", value)), false},
        {"single backslashes are escapes, not separators",
         WineRegistry(KeyBlock(R"([Software\Microsoft\Windows\CurrentVersion\App Paths\Kestrova.exe] 1)", value)), false},
        {"key line without its closing bracket",
         WineRegistry(KeyBlock(R"([Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kestrova.exe)", value)), false},
        {"value before any key", WineRegistry(value + "\n\n" + KeyBlock(R"([Software\\Other] 1)", "")), false},
        {"value after the key has ended",
         WineRegistry(KeyBlock(KestrovaKeyLine, "") + KeyBlock(R"([Software\\Other] 1)", value)), false},
        {"the key given twice: the second's value counts",
         WineRegistry(KeyBlock(KestrovaKeyLine, "@=\"C:\\\\Old.exe\"") + KeyBlock(R"([Software\\Other] 1)", "") +
                      KeyBlock(KestrovaKeyLine, value)),
         true},
        {"no header", KeyBlock(KestrovaKeyLine, value), false},
        {"a .reg export, not Wine's own file",
         "Windows Registry Editor Version 5.00\n\n"
         "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kestrova.exe]\n" +
             value + "\n",
         false},
        {"header of another version",
         "WINE REGISTRY Version 1\n\n" + KeyBlock(KestrovaKeyLine, value), false},
    };
    for (const auto& c : cases) {
        const auto path = ReadAppPathFromWineRegistry(c.Registry, KestrovaExe);
        EXPECT_EQ(Show(path), Show(c.Found ? std::optional<std::string>(R"(C:\K.exe)") : std::nullopt)) << c.Name;
    }
}

TEST(WineRegistry, HexContinuedPastTheEndGivesNothing) {
    // The text ends right after the backslash that promises another line. The units for C and
    // colon are already complete, yet the value as a whole is not, so nothing may come back.
    const auto registry = WineRegistry(std::string(KestrovaKeyLine) + "\n@=hex(1):43,00,3a,00,\\");
    EXPECT_EQ(Show(ReadAppPathFromWineRegistry(registry, KestrovaExe)), "none");
    // Adding the promised line completes the same value: the blanks before 5c,00 are skipped and
    // the third unit makes C:\.
    EXPECT_EQ(Show(ReadAppPathFromWineRegistry(registry + "\n  5c,00", KestrovaExe)), Show("C:\\"));
}

TEST(WineRegistry, EscapedBracketDoesNotEndTheKeyName) {
    // The name is K][.exe once its escapes are taken off. A scan for the first closing bracket
    // would end the key inside the name.
    const auto registry = WineRegistry(
        KeyBlock(R"([Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\K\]\[.exe] 1)", "@=\"C:\\\\K.exe\""));
    EXPECT_EQ(Show(ReadAppPathFromWineRegistry(registry, "K][.exe")), Show(R"(C:\K.exe)"));
    EXPECT_EQ(Show(ReadAppPathFromWineRegistry(registry, "K")), "none");
}

// An excerpt of a prefix's system.reg after
// `wine reg add "HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\Kestrova.exe" /ve /d "C:\..."`.
TEST(WineRegistry, ReadsARealPrefixExcerpt) {
    const std::string registry = companion_test::ReadText(companion_test::DataPath("wine-system.reg"));
    ASSERT_FALSE(registry.empty());
    EXPECT_EQ(Show(ReadAppPathFromWineRegistry(registry, KestrovaExe)),
              Show(R"(C:\Program Files\Kestrova\Kestrova.exe)"));
    EXPECT_EQ(Show(ReadAppPathFromWineRegistry(registry, "iexplore.exe")),
              Show(R"(C:\Program Files\Internet Explorer\iexplore.exe)"));
    EXPECT_EQ(Show(ReadAppPathFromWineRegistry(registry, "notepad.exe")), "none");
}

// Both registry views' keys, read in one pass over the file.
TEST(WineRegistry, BothViewsInOnePass) {
    // The results come back in the order of these keys, so index 0 is the native view and index 1
    // the 32-bit one. The program's name is joined on directly, so each prefix must end in its own
    // separator.
    const std::string keys[] = {std::string(AppPathsKey) + "Kestrova.exe", std::string(AppPathsKey32) + "Kestrova.exe"};
    const std::string excerpt = companion_test::ReadText(companion_test::DataPath("wine-system.reg"));
    const std::string native = R"(C:\Program Files\Kestrova\Kestrova.exe)";
    // Builds a key block with a default path, for native key lines as well as 32-bit ones. The
    // path goes in as file text, so callers double its backslashes: C:\\K32.exe in the file reads
    // back as C:\K32.exe.
    const auto block32 = [](std::string_view keyLine, std::string_view path) {
        return KeyBlock(keyLine, "@=\"" + std::string(path) + "\"");
    };
    struct Case {
        const char* Name;
        std::string Registry;
        std::optional<std::string> Native;
        std::optional<std::string> Bits32;
    };
    // The rows vary which key comes first and how often each appears, as neither may end the pass
    // early or spill into the other's slot. With A, B, C and D given in turn to native, 32-bit,
    // native and 32-bit, the last ones remain: C for the native key and D for the other.
    const Case cases[] = {
        // Its 32-bit App Paths is Wine's link to the native key, with no value of its own.
        {"the real excerpt", excerpt, native, std::nullopt},
        {"the excerpt and a 32-bit key", excerpt + "\n" + block32(companion_test::KestrovaKeyLine32, R"(C:\\K32.exe)"),
         native, R"(C:\K32.exe)"},
        {"the 32-bit key first, its name in another case",
         WineRegistry(block32(R"([SOFTWARE\\WOW6432NODE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\kestrova.exe])",
                              R"(C:\\K32.exe)") +
                      block32(KestrovaKeyLine, R"(C:\\K.exe)")),
         R"(C:\K.exe)", R"(C:\K32.exe)"},
        {"each key twice: the last of each counts",
         WineRegistry(block32(KestrovaKeyLine, "C:\\\\A.exe") + block32(companion_test::KestrovaKeyLine32, "C:\\\\B.exe") +
                      block32(KestrovaKeyLine, "C:\\\\C.exe") + block32(companion_test::KestrovaKeyLine32, "C:\\\\D.exe")),
         R"(C:\C.exe)", R"(C:\D.exe)"},
        {"only the 32-bit key", WineRegistry(block32(companion_test::KestrovaKeyLine32, R"(C:\\K32.exe)")),
         std::nullopt, R"(C:\K32.exe)"},
    };
    for (const auto& c : cases) {
        const auto texts = ReadDefaultTexts(c.Registry, keys);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(Show(texts[0]), Show(c.Native)) << c.Name;
        EXPECT_EQ(Show(texts[1]), Show(c.Bits32)) << c.Name;
    }
}

// Key lines are compared undecoded while they hold only plain text and
// doubled backslashes; any other escape is decoded as Wine does.
TEST(WineRegistry, KeyNamesReadAsWineDecodesThem) {
    const std::string value = "@=\"C:\\\\K.exe\"";
    struct Case {
        const char* Name;
        std::string Registry;
        bool Found;
    };
    const auto key = [&](std::string_view keyLine) { return WineRegistry(KeyBlock(keyLine, value)); };
    // K is spelled as \x004b and as \113, which is 64 + 8 + 3 = 75, or 4b in hex. The zeros in
    // \x004b matter: up to four hex digits belong to the escape, so \x4bestrova would take the e
    // too. A bracket opens a key only at the start of a line, after blanks at most. Outside a
    // wanted key a trailing backslash does not join lines, so a key line there still counts;
    // inside one it does, and the swallowed [Software\\Other] leaves the next value with the
    // Kestrova key.
    const Case cases[] = {
        {"a letter as a UTF-16 escape", key(R"([Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\\x004bestrova.exe])"), true},
        {"a letter as an octal escape", key(R"([Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\\113estrova.exe])"), true},
        {"a letter escaped for nothing", key(R"([\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\\Kestrova.exe])"), true},
        {"a separator as a UTF-16 escape", key(R"([Software\x5cMicrosoft\\Windows\\CurrentVersion\\App Paths\\Kestrova.exe])"), true},
        {"an escape past the end of the name", key(R"([Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kestrova.exe\x41])"), false},
        {"an escaped letter that differs", key(R"([Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kestrova.ex\xe9])"), false},
        {"a non-ASCII letter", key("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\App Paths\\\\Kestrova.ex\xc3\xa9]"), false},
        {"a backslash ending the line", key(R"([Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kestrova.exe\)"), false},
        {"half a doubled backslash", key(R"([Software\\Microsoft\Windows\\CurrentVersion\\App Paths\\Kestrova.exe])"), false},
        {"blanks of every kind before the bracket", WineRegistry("\t\v\f\r " + KeyBlock(KestrovaKeyLine, value)), true},
        {"a carriage return after the bracket", key(std::string(KestrovaKeyLine) + "\r"), true},
        {"the key line inside another key's value",
         WineRegistry(KeyBlock(R"([Software\\Other] 1)", "\"x\"=\"" + std::string(KestrovaKeyLine) + "\"\n" + value)), false},
        {"the key line inside another key's continued value",
         WineRegistry(KeyBlock(R"([Software\\Other] 1)", "\"x\"=hex:00,\\\n" + std::string(KestrovaKeyLine) + "\n" + value)),
         true},
        // Inside the key, a value continued onto a key line takes that line in.
        {"a key line taken in by the key's continued value",
         WineRegistry(KeyBlock(KestrovaKeyLine, "@=hex(1):41,00,\\\n[Software\\\\Other] 1\n" + value)), true},
    };
    for (const auto& c : cases) {
        const auto path = ReadAppPathFromWineRegistry(c.Registry, KestrovaExe);
        EXPECT_EQ(Show(path), Show(c.Found ? std::optional<std::string>(R"(C:\K.exe)") : std::nullopt)) << c.Name;
    }
}

// The file comes in pieces; however it is cut, the reader finds what it
// finds in the whole.
TEST(WineRegistry, AnyPiecesReadAsTheWhole) {
    const std::string keys[] = {std::string(AppPathsKey) + "Kestrova.exe", std::string(AppPathsKey32) + "Kestrova.exe"};
    const std::string hexValue = "@=hex(2):43,00,3a,00,5c,00,4b,00,65,00,73,00,74,00,72,00,6f,00,76,00,61,00,2e,\\\n"
                                 "  00,65,00,78,00,65,00,00,00";
    // The last two have nothing to find: one is a header without a line end, the other a header
    // with a letter too many over an otherwise good key. A reader fed in pieces must not accept
    // that header from its first 23 bytes alone.
    const std::string registries[] = {
        companion_test::ReadText(companion_test::DataPath("wine-system.reg")),
        WineRegistry(KeyBlock(R"([Software\\Other] 1)", "\"x\"=hex:00,\\\n  01") + KeyBlock(KestrovaKeyLine, hexValue) +
                     KeyBlock(companion_test::KestrovaKeyLine32, "@=\"C:\\\\K32.exe\"") +
                     KeyBlock(R"([Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\\x004bestrova.exe])",
                              hexValue + "\n@=hex(1):41,00,\\\n[Software\\\\Other] 1\n@=\"C:\\\\Last.exe\"")),
        // A key line's text inside a value: a piece may start at its bracket.
        WineRegistry(KeyBlock(R"([Software\\Other] 1)", "\"x\"=\"" + std::string(KestrovaKeyLine) + "\"\n@=\"C:\\\\Other.exe\"")),
        // No line end at the end of the file, inside the key's value.
        WineRegistry(KeyBlock(KestrovaKeyLine, "")) + "  @=\"C:\\\\Unended.exe\"",
        "WINE REGISTRY Version 2",
        "WINE REGISTRY Version 2x\n" + KeyBlock(KestrovaKeyLine, "@=\"C:\\\\K.exe\""),
    };
    for (const std::string& registry : registries) {
        const auto whole = ReadDefaultTexts(registry, keys);
        // Cut in two at every byte.
        for (size_t cut = 0; cut <= registry.size(); ++cut) {
            WineRegistryReader reader({keys[0], keys[1]});
            // With false, more is to come: Feed may leave an unfinished tail unused and says how
            // many bytes it took. Those left over are handed in again, so a cut at 30 with 24 used
            // makes the second piece start at byte 24.
            const size_t used = reader.Feed(std::string_view(registry).substr(0, cut), false);
            // Checked as fatal because substr below starts at this count, and a start beyond the
            // text throws.
            ASSERT_LE(used, cut);
            // With true, nothing follows, so the reader has to take all that is left, an unended
            // last line included.
            EXPECT_EQ(reader.Feed(std::string_view(registry).substr(used), true), registry.size() - used);
            EXPECT_EQ(Show(reader.Text(0)), Show(whole[0])) << registry.substr(0, 40) << ", cut at " << cut;
            EXPECT_EQ(Show(reader.Text(1)), Show(whole[1])) << registry.substr(0, 40) << ", cut at " << cut;
        }
        // Through a growing buffer, in reads of one to seven bytes.
        for (size_t bufferSize = 1; bufferSize <= registry.size() + 1; bufferSize += bufferSize < 80 ? 1 : 37) {
            // Buffer sizes run 1, 2 and so on to 80, then 117, 154 and onwards, which tries each
            // small size and keeps the number of runs down.
            WineRegistryReader reader({keys[0], keys[1]});
            size_t at = 0;
            size_t reads = 0;
            // Gives the least of what fits, what is left and a count from 1 to 7: the reads ask
            // for 2, 3, 4, 5, 6, 7, 1, 2 and so on, out of step with the lines. Once the text is
            // used up it returns 0, which is how the end is told.
            const auto readSome = [&](std::span<char> space) -> std::ptrdiff_t {
                const size_t count = std::min({space.size(), registry.size() - at, ++reads % 7 + 1});
                std::copy_n(registry.data() + at, count, space.data());
                at += count;
                return static_cast<std::ptrdiff_t>(count);
            };
            ASSERT_TRUE(FeedWholeFile(reader, readSome, bufferSize));
            EXPECT_EQ(Show(reader.Text(0)), Show(whole[0])) << registry.substr(0, 40) << ", buffer " << bufferSize;
            EXPECT_EQ(Show(reader.Text(1)), Show(whole[1])) << registry.substr(0, 40) << ", buffer " << bufferSize;
        }
    }
    // What the whole of the second gives, so that the pieces are held to something.
    const auto second = ReadDefaultTexts(registries[1], keys);
    EXPECT_EQ(Show(second[0]), Show(R"(C:\Kestrova.exe)"));
    // K32.exe gives way to the second 32-bit key, whose name is spelled with \x004b. In that key
    // the hex(1) value takes in the [Software\\Other] line, so Last.exe still belongs to it and
    // replaces both earlier values.
    EXPECT_EQ(Show(second[1]), Show(R"(C:\Last.exe)"));
    EXPECT_EQ(Show(ReadDefaultTexts(registries[2], keys)[0]), "none");
    EXPECT_EQ(Show(ReadDefaultTexts(registries[3], keys)[0]), Show(R"(C:\Unended.exe)"));
}

TEST(WineRegistry, FailedReadsGiveNothing) {
    WineRegistryReader reader({std::string(AppPathsKey) + "Kestrova.exe"});
    // A negative count is a failed read, apart from 0, which only says that the text has ended.
    const auto failing = [](std::span<char>) -> std::ptrdiff_t { return -1; };
    EXPECT_FALSE(FeedWholeFile(reader, failing, 16));
}

// A cut file gives the whole path or nothing, never part of it.
TEST(WineRegistry, TruncatedFileGivesThePathOrNothing) {
    const std::string registry = companion_test::ReadText(companion_test::DataPath("wine-system.reg"));
    const std::string full = R"(C:\Program Files\Kestrova\Kestrova.exe)";
    for (size_t size = 0; size <= registry.size(); ++size) {
        const auto path = ReadAppPathFromWineRegistry(std::string_view(registry).substr(0, size), KestrovaExe);
        // Finding nothing is fine at any size, as the path may not be there yet. What must not
        // happen is a shortened path: a value cut before its closing quote, like @="C:\\K, has to
        // count as no value.
        if (path) {
            EXPECT_EQ(*path, full) << "cut at " << size;
        }
    }
}

} // namespace
} // namespace tivaro::companion
