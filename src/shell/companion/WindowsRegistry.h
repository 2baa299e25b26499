#pragma once
// The Windows backend's registry read, with the key as a parameter so a test
// can point it at a scratch key.
#include <string>
#include <string_view>

namespace tivaro::companion {

// The default value of HKEY_LOCAL_MACHINE\subKey, opened for queries only,
// when it is REG_SZ or REG_EXPAND_SZ: as stored (no expansion), up to its
// first zero or its end, in UTF-8. "" on any failure.
std::string MachineKeyDefaultText(std::string_view subKey) noexcept;

} // namespace tivaro::companion
