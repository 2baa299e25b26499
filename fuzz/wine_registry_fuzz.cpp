// Any text may stand in a prefix's system.reg.
#include "shell/companion/WinePrefix.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto path = tivaro::companion::ReadAppPathFromWineRegistry(text, tivaro::companion::KestrovaExe);
    if (!path)
        return 0;
    // A found path is never empty and never carries the zero that ended it.
    if (path->empty() || path->find('\0') != std::string::npos)
        __builtin_trap();
    // Mapped into a prefix, it stays below the prefix.
    const auto host = tivaro::companion::HostPathInPrefix("/prefix", *path);
    if (host && host->string().rfind("/prefix/", 0) != 0)
        __builtin_trap();
    return 0;
}
