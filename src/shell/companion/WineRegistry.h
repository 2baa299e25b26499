#pragma once
// The reader of Wine's system.reg behind ReadAppPathFromWineRegistry, for
// several keys in one pass.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tivaro::companion {

// For each of keys (full names under HKEY_LOCAL_MACHINE, without regard to
// ASCII case), its default value as ReadAppPathFromWineRegistry reads it.
// Throws only std::bad_alloc.
std::vector<std::optional<std::string>> ReadDefaultTexts(std::string_view systemReg,
                                                         std::span<const std::string> keys);

} // namespace tivaro::companion
