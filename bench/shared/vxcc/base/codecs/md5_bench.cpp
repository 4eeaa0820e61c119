/*
 * Times md5Hex against a direct libcrypto MD5 of the same 1 MiB, as a pair through measurePair.
 * Each side returns whether it produced a digest: md5Hex must give 32 hex characters, and
 * EVP_Digest must return 1.
 */
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <string>

#include "bench/PairedRatio.h"
#include "shared/vxcc/base/codecs/Md5.h"

namespace {

constexpr std::size_t kMebibyte = 1 << 20;

std::string pattern() {
  std::string text(kMebibyte, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Byte i is the low 8 bits of (i × 131) >> 3, so i = 1 gives 16 and i = 2 gives 32. The text
    // is the same on every call.
    text[i] = static_cast<char>((i * 131) >> 3);
  }
  return text;
}

// md5Hex of 1 MiB against libcrypto's digest of the same bytes called directly.
void BM_Md5HexAgainstLibcrypto(benchmark::State& state) {
  const std::string text = pattern();
  unsigned char digest[EVP_MAX_MD_SIZE];
  measurePair(
      state, [&] { return md5Hex(text).size() == 32; },
      [&] {
        unsigned int size = 0;
        // The digest buffer lives outside the lambda, so the call writes to memory that stays
        // live.
        return EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr) == 1;
      });
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Md5HexAgainstLibcrypto)
    ->UseManualTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
