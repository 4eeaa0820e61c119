#pragma once

#include <string>
#include <string_view>

namespace platform {

// The MD5 digest of the bytes as 32 lower-case hexadecimal digits. MD5 serves as an
// identifier and a request signature the services expect, never as a protection.
std::string md5Hex(std::string_view bytes);

}  // namespace platform
