// Any text may stand in a prefix's system.reg.
#include "WineRegistryEveryLine.h"

#include "shell/companion/WinePrefix.h"
#include "shell/companion/WineRegistry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace tivaro::companion;

void CheckPath(const std::optional<std::string>& path)
{
    if (!path)
        return;
    // A found path is never empty and never carries the zero that ended it.
    if (path->empty() || path->find('\0') != std::string::npos)
        __builtin_trap();
    // Mapped into a prefix, it stays below the prefix.
    const auto host = HostPathInPrefix("/prefix", *path);
    if (host && host->string().rfind("/prefix/", 0) != 0)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto path = ReadAppPathFromWineRegistry(text, KestrovaExe);
    CheckPath(path);

    // The fast reading agrees with decoding every line, for one key and for
    // both views. (The two need not agree with each other: values of keys not
    // looked for are not read, so in a file Wine did not write a line
    // continuing one of them may be taken for a key line.)
    const std::string keys[] = {std::string(AppPathsKey) += KestrovaExe, std::string(AppPathsKey32) += KestrovaExe};
    if (path != ReadDefaultTextsEveryLine(text, std::span(keys, 1)).front())
        __builtin_trap();
    const auto texts = ReadDefaultTexts(text, keys);
    if (texts.size() != 2 || texts != ReadDefaultTextsEveryLine(text, keys))
        __builtin_trap();
    CheckPath(texts[0]);
    CheckPath(texts[1]);

    // In two pieces, cut where the input's length says.
    {
        WineRegistryReader reader({keys[0], keys[1]});
        const size_t cut = static_cast<size_t>((uint64_t{size} * 2654435761u) % (uint64_t{size} + 1));
        const size_t used = reader.Feed(text.substr(0, cut), false);
        if (used > cut || reader.Feed(text.substr(used), true) != size - used || reader.Text(0) != texts[0] ||
            reader.Text(1) != texts[1])
            __builtin_trap();
    }
    // Through a small buffer, in short reads.
    {
        WineRegistryReader reader({keys[0], keys[1]});
        size_t at = 0;
        size_t reads = 0;
        const auto readSome = [&](std::span<char> space) -> std::ptrdiff_t {
            const size_t count = std::min({space.size(), size - at, (reads++ + size) % 13 + 1});
            std::copy_n(text.data() + at, count, space.data());
            at += count;
            return static_cast<std::ptrdiff_t>(count);
        };
        if (!FeedWholeFile(reader, readSome, size % 61 + 1) || reader.Text(0) != texts[0] || reader.Text(1) != texts[1])
            __builtin_trap();
    }
    // Halved by Wine's order, as a large registry is: whatever the text, the
    // search ends, reads inside it and finds only paths a reading could give.
    {
        size_t reads = 0;
        const ReadAt readAt = [&](uint64_t offset, std::span<char> space) -> std::ptrdiff_t {
            if (offset > size)
                __builtin_trap();
            const size_t count = std::min(
                {space.size(), size - static_cast<size_t>(offset), (reads++ + size) % 97 + 1});
            std::copy_n(text.data() + offset, count, space.data());
            return static_cast<std::ptrdiff_t>(count);
        };
        const auto sections = SeekKeySections(readAt, size, keys);
        if (!sections || sections->size() > size + 4)
            __builtin_trap();
        for (const auto& found : ReadDefaultTexts(*sections, keys))
            CheckPath(found);
    }
    return 0;
}
