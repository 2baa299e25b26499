// The companion check in a Wine prefix, from the call to the answer: system.reg
// read from the page cache and searched for both registry views' keys, and the
// executable's version read when a key names one.
//
// The registries are the tests' real excerpt (tests/companion/data) grown with
// filler keys shaped like Wine's own, in Wine's order, to a fresh prefix's size
// (1.7 MB) and to that of a prefix with many programs installed (20 MB); each
// is written to a temporary prefix at start-up and removed at exit.
#include "shell/companion/WinePrefix.h"
#include "shell/companion/WineRegistry.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tivaro::companion::KestrovaPresentIn;

constexpr size_t FreshSize = 1'700'000;
constexpr size_t LargeSize = 20'000'000;

enum class Key { None, Native, Wow32 };

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A small fast generator, so that filler is the same on every run.
class Filler {
public:
    uint32_t Next()
    {
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        return State;
    }

    std::string Guid()
    {
        char text[40];
        std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%04X%08X}", Next(), Next() & 0xFFFF, Next() & 0xFFFF,
                      Next() & 0xFFFF, Next() & 0xFFFF, Next());
        return text;
    }

    std::string Hex(size_t bytes)
    {
        // Wine's layout: comma-separated bytes, lines continued with a backslash.
        std::string text;
        size_t column = 0;
        for (size_t i = 0; i < bytes; ++i) {
            char byte[4];
            std::snprintf(byte, sizeof byte, "%02x", Next() & 0xFF);
            text += byte;
            column += 3;
            if (i + 1 < bytes) {
                text += ',';
                if (column > 72) {
                    text += "\\\n  ";
                    column = 2;
                }
            }
        }
        return text;
    }

    // One key block as Wine writes it, of a kind picked in about the mix of a
    // real prefix: mostly COM classes and interfaces, then installed programs.
    std::string Block()
    {
        const uint32_t kind = Next() % 100;
        const std::string guid = Guid();
        const unsigned serial = Next() % 100000;
        std::string key;
        std::string values;
        if (kind < 45) {
            key = "Software\\\\Classes\\\\Interface\\\\" + guid;
            values = "@=\"IWidget" + std::to_string(serial) + "\"\n";
            if (kind < 20) {
                key += "\\\\ProxyStubClsid32";
                values = "@=\"" + Guid() + "\"\n";
            }
        } else if (kind < 70) {
            key = "Software\\\\Classes\\\\CLSID\\\\" + guid + "\\\\InprocServer32";
            values = "@=\"C:\\\\windows\\\\system32\\\\lib" + std::to_string(serial) +
                     ".dll\"\n\"ThreadingModel\"=\"Both\"\n";
        } else if (kind < 80) {
            key = "Software\\\\Classes\\\\.ext" + std::to_string(serial);
            values = "@=\"file" + std::to_string(serial) + "\"\n\"Content Type\"=\"application/x-" +
                     std::to_string(serial) + "\"\n";
        } else if (kind < 88) {
            key = "Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Program" + std::to_string(serial);
            values = "\"DisplayName\"=\"Program " + std::to_string(serial) +
                     "\"\n\"InstallLocation\"=\"C:\\\\Program Files\\\\Program" + std::to_string(serial) +
                     "\"\n\"EstimatedSize\"=dword:0000" + std::to_string(1000 + serial % 9000) + "\n";
        } else if (kind < 93) {
            // Near misses: they share the longest prefix with the wanted key.
            key = "Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\App Paths\\\\program" +
                  std::to_string(serial) + ".exe";
            values = "@=\"C:\\\\Program Files\\\\Program" + std::to_string(serial) + "\\\\program" +
                     std::to_string(serial) + ".exe\"\n";
        } else if (kind < 97) {
            key = "Software\\\\Wow6432Node\\\\Classes\\\\CLSID\\\\" + guid;
            values = "#link\n\"SymbolicLinkValue\"=hex(6):" + Hex(48 + Next() % 64) + "\n";
        } else {
            key = "System\\\\CurrentControlSet\\\\Services\\\\Service" + std::to_string(serial);
            values = "\"Start\"=dword:00000003\n\"Type\"=dword:00000010\n\"Data\"=hex:" + Hex(16 + Next() % 200) + "\n";
        }
        char time[32];
        std::snprintf(time, sizeof time, "#time=1dd8c75%09x\n", Next() & 0xFFFFFFF);
        return "[" + key + "] 1797326329\n" + time + values + "\n";
    }

private:
    uint32_t State = 2463534242u;
};

constexpr std::string_view KestrovaBlock =
    "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\App Paths\\\\Kestrova.exe] 1797326330\n"
    "#time=1dd8c754c0449ee\n"
    "@=\"C:\\\\Program Files\\\\Kestrova\\\\Kestrova.exe\"\n\n";

// The real excerpt without its Kestrova key, filler up to about the given
// size, and the key when asked for, every key in Wine's order (the order
// the check relies on to seek in a large registry).
std::string GrownRegistry(size_t size, Key key)
{
    std::string excerpt = ReadFile(fs::path(COMPANION_DATA_DIR) / "wine-system.reg");
    const size_t at = excerpt.find(KestrovaBlock);
    if (at == std::string::npos)
        throw std::runtime_error("the excerpt's Kestrova key is not where the benchmark expects it");
    excerpt.erase(at, KestrovaBlock.size());
    const size_t firstKey = excerpt.find("\n[") + 1;

    // Each key line with the lines after it, up to the next key line, by
    // name in Wine's order.
    struct WineOrder {
        bool operator()(const std::u16string& a, const std::u16string& b) const
        {
            return tivaro::companion::CompareKeyNames(a, b) < 0;
        }
    };
    std::map<std::u16string, std::string, WineOrder> blocks;
    size_t total = firstKey;
    auto add = [&](std::string block) {
        const auto name = tivaro::companion::KeyLineName(block.substr(0, block.find('\n')));
        if (!name || blocks.contains(*name))
            return;
        total += block.size();
        blocks.emplace(*name, std::move(block));
    };
    for (size_t start = firstKey; start < excerpt.size();) {
        const size_t next = std::min(excerpt.find("\n[", start), excerpt.size() - 1) + 1;
        std::string block = excerpt.substr(start, next - start);
        if (!block.ends_with("\n\n"))
            block += block.ends_with('\n') ? "\n" : "\n\n";
        add(std::move(block));
        start = next;
    }
    if (key != Key::None) {
        std::string block(KestrovaBlock);
        if (key == Key::Wow32)
            block.replace(block.find("Microsoft"), 0, "Wow6432Node\\\\");
        add(std::move(block));
    }
    Filler filler;
    while (total < size)
        add(filler.Block());
    std::string registry = excerpt.substr(0, firstKey);
    for (const auto& [name, block] : blocks)
        registry += block;
    return registry;
}

// A Wine prefix with a grown system.reg and the 5.1 fixture installed where
// the key points.
class Prefix {
public:
    Prefix(size_t size, Key key)
    {
        std::string pattern = (fs::temp_directory_path() / "companion-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        Root = pattern;
        const fs::path program = Root / "drive_c" / "Program Files" / "Kestrova";
        fs::create_directories(program);
        fs::copy_file(fs::path(COMPANION_FIXTURE_DIR) / "v5_1.exe", program / "Kestrova.exe");
        std::ofstream(Root / "system.reg", std::ios::binary) << GrownRegistry(size, key);
        Bytes = fs::file_size(Root / "system.reg");
    }
    ~Prefix()
    {
        std::error_code ignored;
        fs::remove_all(Root, ignored);
    }
    Prefix(const Prefix&) = delete;
    Prefix& operator=(const Prefix&) = delete;

    fs::path Root;
    std::uintmax_t Bytes = 0;
};

// Made on first use, removed at exit.
const Prefix& PrefixFor(size_t size, Key key)
{
    static std::map<std::pair<size_t, Key>, std::unique_ptr<Prefix>> made;
    auto& prefix = made[{size, key}];
    if (!prefix)
        prefix = std::make_unique<Prefix>(size, key);
    return *prefix;
}

void CheckInPrefix(benchmark::State& state, size_t size, Key key)
{
    const Prefix& prefix = PrefixFor(size, key);
    const bool expected = key != Key::None;
    bool present = !expected;
    for (auto _ : state) {
        present = KestrovaPresentIn(prefix.Root);
        benchmark::DoNotOptimize(present);
    }
    if (present != expected)
        state.SkipWithError(expected ? "the companion counted as absent" : "the companion counted as present");
    state.counters["MB"] = static_cast<double>(prefix.Bytes) / 1e6;
}

double Fastest(const std::vector<double>& times)
{
    return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end());
}

void FreshPrefixWithoutKey(benchmark::State& state) { CheckInPrefix(state, FreshSize, Key::None); }
void LargePrefixWithoutKey(benchmark::State& state) { CheckInPrefix(state, LargeSize, Key::None); }
void LargePrefixNativeKey(benchmark::State& state) { CheckInPrefix(state, LargeSize, Key::Native); }
void LargePrefix32BitKey(benchmark::State& state) { CheckInPrefix(state, LargeSize, Key::Wow32); }

void Register(benchmark::internal::Benchmark* bench)
{
    bench->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Fastest);
}

BENCHMARK(FreshPrefixWithoutKey)->Apply(Register);
BENCHMARK(LargePrefixWithoutKey)->Apply(Register);
BENCHMARK(LargePrefixNativeKey)->Apply(Register);
BENCHMARK(LargePrefix32BitKey)->Apply(Register);

} // namespace

// companion_bench --write-prefix=DIR writes a prefix with a 20 MB registry
// and no companion to DIR, for timing a game's start-up with it (bench/run).
int main(int argc, char** argv)
{
    const std::string option = "--write-prefix=";
    if (argc == 2 && std::string(argv[1]).starts_with(option)) {
        const fs::path root = std::string(argv[1]).substr(option.size());
        fs::create_directories(root / "drive_c");
        std::ofstream(root / "system.reg", std::ios::binary) << GrownRegistry(LargeSize, Key::None);
        return fs::file_size(root / "system.reg") >= LargeSize ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
