/*
 * Hashes a byte string with libcrypto's MD5 and spells the digest as lower-case hex.
 */
#include "shared/vxcc/base/codecs/Md5.h"

#include <openssl/evp.h>

std::string md5Hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr) != 1) {
    return {};
  }
  // Each digest byte becomes two digits, high nibble first, so 0xA5 gives "a5".
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string hex(2 * size, '\0');
  for (unsigned int i = 0; i < size; ++i) {
    hex[2 * i] = kHexDigits[digest[i] >> 4];
    hex[2 * i + 1] = kHexDigits[digest[i] & 0x0F];
  }
  return hex;
}
