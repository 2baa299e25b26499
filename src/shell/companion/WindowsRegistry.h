#pragma once
// The Windows backend's registry read, with the key as a parameter so a test
// can point it at a scratch key.
#include <string>
#include <string_view>

namespace tivaro::companion {

// Which registry view of 64-bit Windows to open (KEY_WOW64_64KEY or
// KEY_WOW64_32KEY); 32-bit Windows has only one, whichever is asked.
enum class RegistryView { Bits64, Bits32 };

// The default value of HKEY_LOCAL_MACHINE\subKey in a view, opened for queries
// only, when it is REG_SZ or REG_EXPAND_SZ: as stored (no expansion), up to
// its first zero or its end, in UTF-8. "" on any failure.
std::string MachineKeyDefaultText(std::string_view subKey, RegistryView view) noexcept;

} // namespace tivaro::companion
