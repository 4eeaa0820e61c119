/*
 * Hashes bytes with MD5 through OpenSSL's EVP interface and answers the digest as lower-case hex:
 * 16 bytes give 32 characters, and empty input is hashed like any other.
 */
#include "platform/digest/Md5.h"

#include <openssl/evp.h>

#include <memory>
#include <new>

namespace platform {

std::string md5Hex(std::string_view bytes) {
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                        &EVP_MD_CTX_free);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (context == nullptr || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
    // Only an allocation failure inside libcrypto gets here.
    throw std::bad_alloc();
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // The high nibble comes first: the byte 0xA5 becomes "a5".
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0x0f];
  }
  return text;
}

}  // namespace platform
