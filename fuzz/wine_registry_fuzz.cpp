// Any text may stand in a prefix's system.reg.
#include "shell/companion/WinePrefix.h"
#include "shell/companion/WineRegistry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace tivaro::companion;

void CheckPath(const std::optional<std::string>& path) {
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto path = ReadAppPathFromWineRegistry(text, KestrovaExe);
    CheckPath(path);

    // Both views in one pass: the native key reads as it does alone.
    const std::string keys[] = {std::string(AppPathsKey) += KestrovaExe, std::string(AppPathsKey32) += KestrovaExe};
    const auto texts = ReadDefaultTexts(text, keys);
    if (texts.size() != 2 || texts[0] != path)
        __builtin_trap();
    CheckPath(texts[1]);
    return 0;
}
