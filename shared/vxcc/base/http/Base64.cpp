/*
 * Encodes bytes as padded Base64 into out, replacing whatever it held.
 */
#include "shared/vxcc/base/http/Base64.h"

#include <cstdint>

void base64Encode(std::string& out, const void* bytes, std::size_t length) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto* in = static_cast<const uint8_t*>(bytes);
  out.clear();
  // Reserves four characters for each started group of three bytes, so 4 bytes reserve 8.
  out.reserve((length + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    const uint32_t group = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += kAlphabet[(group >> 6) & 63];
    out += kAlphabet[group & 63];
  }
  // A tail of one byte gives two characters and "==", a tail of two bytes three characters and
  // "=". The missing low bits are taken as zero.
  const std::size_t rest = length - i;
  if (rest == 1) {
    const uint32_t group = uint32_t{in[i]} << 16;
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    const uint32_t group = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += kAlphabet[(group >> 6) & 63];
    out += '=';
  }
}
