#pragma once
// Bytes as hexadecimal text and back, as the update manifest, the public key
// built into the program and the publisher's key files write them.
#include <optional>
#include <string>
#include <string_view>

namespace app {

// Two lowercase hexadecimal digits per byte.
std::string toHex(std::string_view bytes);

// Which digits a reader takes: the manifest, which the signing tool writes,
// has lowercase ones only; keys that people copy may come in either case.
enum class HexDigits { lowercase, anyCase };

// The bytes that `hex` spells; nullopt for an odd count of digits or any
// character that is not an accepted digit.
std::optional<std::string> fromHex(std::string_view hex, HexDigits accepted);

}  // namespace app
