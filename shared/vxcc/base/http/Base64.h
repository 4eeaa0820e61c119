#pragma once

#include <cstddef>
#include <string>

// RFC 4648 Base64 with padding and no line breaks; an empty input gives an empty text.
void base64Encode(std::string& out, const void* bytes, std::size_t length);
