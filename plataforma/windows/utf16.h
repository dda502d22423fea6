// UTF-16 little-endian text as Windows stores it (credential blobs).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace nuvra::plataforma {

// The UTF-8 text of a UTF-16LE byte sequence without a terminating zero; none for an odd
// number of bytes or an unpaired surrogate. No bytes give the empty text.
std::optional<std::string> utf8_de_utf16le(std::span<const std::byte> bytes);

}  // namespace nuvra::plataforma
