#pragma once

#include <string>
#include <string_view>

// The MD5 digest (RFC 1321) of the bytes of `text` as 32 lower-case hexadecimal
// digits, computed by libcrypto, which the platform layer's digest uses as well, so the
// process has one MD5. Empty only when libcrypto offers no MD5 (a FIPS-only setup).
std::string md5Hex(std::string_view text);
