#pragma once
// For the fuzz target: Wine registry files read the slow, plain way.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tivaro::companion {

// For each of keys, its default value as WineRegistryReader reads it, found
// by reading the file line by line with every key name decoded.
std::vector<std::optional<std::string>> ReadDefaultTextsEveryLine(std::string_view systemReg,
                                                                  std::span<const std::string> keys);

} // namespace tivaro::companion
