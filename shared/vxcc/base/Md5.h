#pragma once

#include <string>
#include <string_view>

// The MD5 digest (RFC 1321) of the bytes of `text` as 32 lower-case hexadecimal
// digits. Computed here, so the engine needs no crypto library for its trip
// identifiers.
std::string md5Hex(std::string_view text);
