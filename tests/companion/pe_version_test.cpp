/*
 * Checks how a version number is read from the resources of a Windows executable and which
 * versions count as present. ReadPeFileVersion works on bytes in memory and
 * ReadFileVersionFromFile on a path; both return an empty optional when they find no version. The
 * tests go from intact fixtures to foreign files, a FIFO, cut images, single changed bytes and
 * structures damaged on purpose. FixtureLayout locates those structures by its own walk through
 * the file, so a mistake in the reader cannot hide in the test.
 */
#include "CompanionTestSupport.h"
#include "shell/companion/Companion.h"
#include "shell/companion/WinePrefix.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <thread>

namespace tivaro::companion {
namespace {

using companion_test::FixturePath;
using companion_test::ReadBytes;

// Turns a result into text, so that a failed comparison prints "5.1" or "none" and a missing
// version compares like any other value.
std::string Show(const std::optional<FileVersion>& v) {
    return v ? std::to_string(v->Major) + "." + std::to_string(v->Minor) : "none";
}

TEST(CompanionThreshold, PresentFromFivePointOne) {
    struct Case {
        FileVersion Version;
        bool Present;
    };
    // The major number decides first: 4.65535 is too old despite its large minor number, and 6.0
    // is new enough although its minor number is below 1.
    const Case cases[] = {
        {{5, 0}, false},     {{5, 1}, true},     {{4, 9}, false},      {{6, 0}, true},
        {{65535, 0}, true},  {{4, 65535}, false}, {{0, 0}, false},     {{5, 65535}, true},
        {{65535, 65535}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountsAsPresent(c.Version), c.Present) << c.Version.Major << "." << c.Version.Minor;
}

TEST(PeFileVersion, ReadsTheFixedRecordOfEachFixture) {
    struct Case {
        const char* File;
        std::optional<FileVersion> Expected;
    };
    const Case cases[] = {
        {"v5_0.exe", FileVersion{5, 0}}, // lower word 65535.65535, product version 6.0: neither is read
        {"v5_1.exe", FileVersion{5, 1}},
        {"v4_9.exe", FileVersion{4, 9}},
        {"v6_0.exe", FileVersion{6, 0}},
        {"v65535_0.exe", FileVersion{65535, 0}},
        {"v5_1_pe32.exe", FileVersion{5, 1}},
        {"id2_v6_0.exe", std::nullopt}, // the version API looks up resource id 1 only
        {"noversion.exe", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto image = ReadBytes(FixturePath(c.File));
        // An empty image would also give "none", so a fixture that could not be read would pass
        // the last two cases unnoticed.
        ASSERT_FALSE(image.empty()) << c.File;
        EXPECT_EQ(Show(ReadPeFileVersion(image)), Show(c.Expected)) << c.File;
        EXPECT_EQ(Show(ReadFileVersionFromFile(FixturePath(c.File))), Show(c.Expected)) << c.File;
    }
}

TEST(PeFileVersion, NothingFromEmptyOrForeignFiles) {
    EXPECT_FALSE(ReadPeFileVersion({}));
    // Long enough to hold the header offset at 0x3C. Those four bytes are dots, which read as
    // 0x2E2E2E2E, far past the end of the text.
    const std::string text = "MZ but then just text, no PE header anywhere in here.................";
    EXPECT_FALSE(ReadPeFileVersion({reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
    EXPECT_FALSE(ReadFileVersionFromFile(companion_test::DataPath("wine-system.reg")));
    EXPECT_FALSE(ReadFileVersionFromFile(FixturePath("no-such-file.exe")));
    EXPECT_FALSE(ReadFileVersionFromFile(FixturePath(""))); // the fixture folder itself
}

// A FIFO with no writer would block an open for reading for ever, also one
// swapped in for a real executable between a check of the path and the open.
TEST(PeFileVersion, AFifoAtThePathGivesNothingAtOnce) {
    namespace fs = std::filesystem;
    using namespace std::chrono_literals;
    std::string pattern = (fs::temp_directory_path() / "tivaro-fifo-XXXXXX").string();
    // mkdtemp writes the final name into pattern, so dir may only be built from it afterwards.
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const fs::path dir = pattern;
    const fs::path path = dir / "Kestrova.exe", spare = dir / "spare", aside = dir / "aside";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);

    // Reads in a thread, so a blocked one fails the test instead of hanging it.
    std::atomic<bool> swapping = true;
    // Returns true if the reads finish within the limit. Otherwise it has to release the reader
    // before returning, because the future from std::async waits for its thread when destroyed and
    // would hang the test after all.
    const auto readsWithin = [&](std::chrono::milliseconds limit, const std::function<void()>& reads) {
        auto done = std::async(std::launch::async, reads);
        if (done.wait_for(limit) == std::future_status::ready)
            return true;
        // Stops the renaming so that the FIFO settles under one of the three names. Opening a FIFO
        // for writing with O_NONBLOCK fails while nobody is reading, so the loop tries again every
        // 10 ms. An executable opened this way is not truncated.
        swapping = false;
        // A writer releases the blocked open, wherever the FIFO is now.
        while (done.wait_for(10ms) != std::future_status::ready)
            for (const fs::path& p : {path, spare, aside})
                if (const int fd = open(p.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0)
                    close(fd);
        return false;
    };

    // First the plain case, before any renaming: the FIFO stays at the path.
    EXPECT_TRUE(readsWithin(5s, [&] { EXPECT_EQ(Show(ReadFileVersionFromFile(path)), "none"); }))
        << "the read blocked on a FIFO";

    // The path turns from a real executable into the FIFO and back, as fast
    // as renames can swap them, while it is read for 3 s.
    ASSERT_TRUE(fs::copy_file(FixturePath("v5_1.exe"), spare));
    // From here until the join only non-fatal checks are used: a fatal one would return and
    // destroy a thread that is still joinable, which ends the program.
    std::thread swapper([&] {
        while (swapping)
            if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, spare.c_str(), RENAME_EXCHANGE) != 0) {
                // A file system that cannot exchange: through a third name.
                std::rename(path.c_str(), aside.c_str());
                // Between these renames the path does not exist for a moment, which the reader
                // also has to report as "none".
                std::rename(spare.c_str(), path.c_str());
                std::rename(aside.c_str(), spare.c_str());
            }
    });
    int versions = 0, nothings = 0;
    EXPECT_TRUE(readsWithin(20s, [&] {
        // The 3 s of reading lie well within the 20 s limit, so only a blocked read should reach
        // the limit.
        for (const auto until = std::chrono::steady_clock::now() + 3s; std::chrono::steady_clock::now() < until;) {
            const std::string got = Show(ReadFileVersionFromFile(path));
            // Either file may be at the path when it is opened, so both answers are right; any
            // other version would be a misread.
            EXPECT_TRUE(got == "5.1" || got == "none") << got;
            ++(got == "5.1" ? versions : nothings);
        }
    })) << "a read blocked on a FIFO swapped in after the path was checked";
    // Has to come before the join, since the swapper loops until it sees this flag change.
    swapping = false;
    swapper.join();
    EXPECT_GT(versions, 0) << "the swaps never showed the executable: the race was not run";
    fs::remove_all(dir);
}

// A cut file either still holds the whole record or gives nothing; it never
// gives a wrong version.
TEST(PeFileVersion, TruncatedImageGivesTheVersionOrNothing) {
    for (const char* file : {"v5_1.exe", "v5_1_pe32.exe"}) {
        const auto image = ReadBytes(FixturePath(file));
        // One more than the largest possible cut, meaning that no cut has given a version yet.
        size_t shortestGood = image.size() + 1;
        for (size_t size = 0; size <= image.size(); ++size) {
            const auto version = ReadPeFileVersion(std::span(image).first(size));
            if (version) {
                EXPECT_EQ(Show(version), "5.1") << file << " cut at " << size;
                shortestGood = std::min(shortestGood, size);
            } else {
                // Sizes only grow, so after the first cut that gives the version all longer ones
                // must give it too. If size 900 worked and 901 did not, shortestGood would be 900
                // and this check would fail.
                EXPECT_GT(shortestGood, size) << file << ": a longer cut lost the version at " << size;
            }
        }
        EXPECT_LT(shortestGood, image.size()) << file; // the trailing padding is not needed
    }
}

// Every single-byte change of a real image is read without fault (the
// sanitizer build checks the reads).
TEST(PeFileVersion, EveryCorruptedByteIsSurvived) {
    for (const char* file : {"v5_1.exe", "v5_1_pe32.exe"}) {
        const auto original = ReadBytes(FixturePath(file));
        auto image = original;
        for (size_t at = 0; at < image.size(); ++at) {
            // The two extremes, the top bit alone, and the complement, which differs from the
            // original whatever that byte was.
            for (const uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x80}, static_cast<uint8_t>(~original[at])}) {
                image[at] = value;
                (void)ReadPeFileVersion(image);
            }
            // Restored before moving on, so that exactly one byte differs at a time.
            image[at] = original[at];
        }
    }
}

// Offsets of the structures in a fixture, found independently of the reader,
// so a test can damage one of them.
class FixtureLayout {
public:
    // Needs an intact PE image with a version resource, since the offsets are followed without
    // checks. The optional header starts 24 bytes after the PE signature begins: 4 for the
    // signature and 20 for the file header.
    explicit FixtureLayout(std::vector<uint8_t> bytes) : Image(std::move(bytes)) {
        Pe = U32(0x3C);
        Optional = Pe + 24;
        const uint32_t optionalSize = U16(Pe + 20);
        const bool pe32plus = U16(Optional) == 0x20B;
        // The data directories start 96 bytes into a PE32 optional header and 112 into a PE32+
        // one. Entries are 8 bytes long and resources are the third, hence 2 * 8.
        ResourceDirEntry = Optional + (pe32plus ? 112 : 96) + 2 * 8;
        const uint32_t resourceRva = U32(ResourceDirEntry);
        const uint32_t sections = Optional + optionalSize;
        for (uint32_t i = 0; i < U16(Pe + 6); ++i) {
            const uint32_t header = sections + i * 40;
            // The section that starts at the resource address is the one wanted. Its file offset,
            // at +20 in the 40-byte section header, turns addresses in memory into positions in
            // Image. Without a match Rsrc stays 0, which the damage test checks for.
            if (U32(header + 12) == resourceRva) {
                Rsrc = U32(header + 20);
                RsrcRva = resourceRva;
            }
        }
        const uint8_t signature[] = {0xBD, 0x04, 0xEF, 0xFE};
        const auto found = std::search(Image.begin(), Image.end(), std::begin(signature), std::end(signature));
        // The search finds the record's signature, 0xFEEF04BD in little-endian order. The block
        // begins 40 bytes earlier: 6 for the words, 32 for the 16 UTF-16 characters of the key and
        // 2 for padding.
        VersionBlock = static_cast<uint32_t>(found - Image.begin()) - 40; // 3 words, "VS_VERSION_INFO\0", padding
    }
    // Little-endian: the bytes BD 04 give 0x04BD.
    uint16_t U16(uint32_t at) const { return static_cast<uint16_t>(Image[at] | (Image[at + 1] << 8)); }
    // The upper half is widened to uint32_t before the shift, because 0xFEEF << 16 would overflow
    // a signed int.
    uint32_t U32(uint32_t at) const { return U16(at) | (uint32_t{U16(at + 2)} << 16); }
    void Put16(uint32_t at, uint16_t v) {
        Image[at] = static_cast<uint8_t>(v);
        Image[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    void Put32(uint32_t at, uint32_t v) {
        Put16(at, static_cast<uint16_t>(v));
        Put16(at + 2, static_cast<uint16_t>(v >> 16));
    }
    // Directory entries: root (type) -> name -> language -> data entry.
    uint32_t TypeEntry() const { return Rsrc + 16; }
    // A directory has a 16-byte header followed by 8-byte entries, with the offset in an entry's
    // second half. The top bit of that offset marks a subdirectory and is masked off; the rest
    // counts from the start of the resources.
    uint32_t NameDir() const { return Rsrc + (U32(TypeEntry() + 4) & 0x7FFFFFFF); }
    uint32_t LanguageDir() const { return Rsrc + (U32(NameDir() + 16 + 4) & 0x7FFFFFFF); }
    // No mask here: at the language level the entry leads to data, so its top bit is clear in an
    // intact file.
    uint32_t DataEntry() const { return Rsrc + U32(LanguageDir() + 16 + 4); }

    std::vector<uint8_t> Image;
    // Positions in Image, except RsrcRva, which is an address in the loaded program.
    uint32_t Pe = 0, Optional = 0, ResourceDirEntry = 0, Rsrc = 0, RsrcRva = 0, VersionBlock = 0;
};

TEST(PeFileVersion, DamagedStructuresGiveNothing) {
    const FixtureLayout good(ReadBytes(FixturePath("v6_0.exe")));
    // The undamaged file has to read correctly first, or the "none" results below would prove
    // nothing.
    ASSERT_EQ(Show(ReadPeFileVersion(good.Image)), "6.0");
    ASSERT_NE(good.Rsrc, 0u);
    ASSERT_EQ(good.U32(good.TypeEntry()), 16u); // RT_VERSION is the only type
    // The data entry holds a memory address; subtracting RsrcRva and adding Rsrc gives its file
    // position. It must match the block found by signature, so the two ways of locating it confirm
    // each other.
    ASSERT_EQ(good.U32(good.DataEntry()) - good.RsrcRva + good.Rsrc, good.VersionBlock);

    struct Case {
        const char* Name;
        std::function<void(FixtureLayout&)> Damage;
    };
    // Each case makes one kind of damage. Several sit just at a limit: the fixed record is 52
    // bytes long and starts 40 into the block, so 60 bytes cannot hold it, and a stated length of
    // 51 is one too few. An offset of 0x80000000 is a subdirectory at position 0, which leads back
    // to the root.
    const Case cases[] = {
        {"no MZ", [](FixtureLayout& f) { f.Image[0] = 'X'; }},
        {"PE header offset past the end", [](FixtureLayout& f) { f.Put32(0x3C, 0xFFFFFFF0); }},
        {"no PE signature", [](FixtureLayout& f) { f.Image[f.Pe + 2] = 1; }},
        {"unknown optional header", [](FixtureLayout& f) { f.Put16(f.Optional, 0x107); }},
        {"optional header too small for the resource entry", [](FixtureLayout& f) { f.Put16(f.Pe + 20, 100); }},
        {"two data directories only",
         [](FixtureLayout& f) { f.Put32(f.ResourceDirEntry - 2 * 8 - 4, 2); }},
        {"65535 sections", [](FixtureLayout& f) { f.Put16(f.Pe + 6, 0xFFFF); }},
        {"no sections", [](FixtureLayout& f) { f.Put16(f.Pe + 6, 0); }},
        {"resources outside every section", [](FixtureLayout& f) { f.Put32(f.ResourceDirEntry, 0xFFFFFF00); }},
        {"no resources", [](FixtureLayout& f) { f.Put32(f.ResourceDirEntry, 0); }},
        {"65535 type entries", [](FixtureLayout& f) { f.Put16(f.Rsrc + 14, 0xFFFF); }},
        {"type is not RT_VERSION", [](FixtureLayout& f) { f.Put32(f.TypeEntry(), 3); }},
        {"version type names data, not a directory",
         [](FixtureLayout& f) { f.Put32(f.TypeEntry() + 4, f.U32(f.TypeEntry() + 4) & 0x7FFFFFFF); }},
        {"version type points back at the root", [](FixtureLayout& f) { f.Put32(f.TypeEntry() + 4, 0x80000000); }},
        {"name points back at the root", [](FixtureLayout& f) { f.Put32(f.NameDir() + 16 + 4, 0x80000000); }},
        {"name directory offset huge", [](FixtureLayout& f) { f.Put32(f.TypeEntry() + 4, 0xFFFFFFF0); }},
        {"language is a directory", [](FixtureLayout& f) { f.Put32(f.LanguageDir() + 16 + 4, 0x80000000); }},
        {"data entry past the section", [](FixtureLayout& f) { f.Put32(f.LanguageDir() + 16 + 4, 0x7FFFFFF0); }},
        {"data outside every section", [](FixtureLayout& f) { f.Put32(f.DataEntry(), 0x10); }},
        {"data size past the section", [](FixtureLayout& f) { f.Put32(f.DataEntry() + 4, 0xFFFFFFFF); }},
        {"data too short for the record", [](FixtureLayout& f) { f.Put32(f.DataEntry() + 4, 60); }},
        {"block length too short for the record", [](FixtureLayout& f) { f.Put16(f.VersionBlock, 60); }},
        {"no fixed record", [](FixtureLayout& f) { f.Put16(f.VersionBlock + 2, 0); }},
        {"fixed record too short", [](FixtureLayout& f) { f.Put16(f.VersionBlock + 2, 51); }},
        {"key without its terminating zero",
         [](FixtureLayout& f) {
             // Overwrites 17 words, from offset 6 up to 40: the 15 letters, the terminating zero
             // and the padding. No zero is left before the record.
             for (uint32_t at = f.VersionBlock + 6; at < f.VersionBlock + 40; at += 2)
                 f.Put16(at, 'K');
         }},
        {"wrong signature", [](FixtureLayout& f) { f.Image[f.VersionBlock + 40] ^= 1; }},
    };
    for (const auto& c : cases) {
        // A copy for each case, so damage does not add up. The stored offsets stay valid because
        // the copy has the same layout.
        FixtureLayout damaged = good;
        c.Damage(damaged);
        EXPECT_EQ(Show(ReadPeFileVersion(damaged.Image)), "none") << c.Name;
    }
}

} // namespace
} // namespace tivaro::companion
