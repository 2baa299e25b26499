// Any file may sit where the companion's executable is registered.
#include "shell/companion/Companion.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> image(data, size);
    const auto version = tivaro::companion::ReadPeFileVersion(image);
    // The reader keeps no state: a second read agrees.
    const auto again = tivaro::companion::ReadPeFileVersion(image);
    if (version.has_value() != again.has_value() || (version && !(*version == *again)))
        __builtin_trap();
    return 0;
}
