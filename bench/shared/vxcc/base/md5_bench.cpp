/*
 * Compares the project's md5Hex with libcrypto's MD5 over the same 1 MiB pattern, reporting
 * throughput in bytes. md5Hex also produces the hex text, while the libcrypto call writes only the
 * raw digest.
 */
#include <benchmark/benchmark.h>
#include <openssl/md5.h>

#include <string>

#include "shared/vxcc/base/Md5.h"

namespace {

constexpr std::size_t kMebibyte = 1 << 20;

std::string pattern() {
  std::string text(kMebibyte, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Truncating (i * 131) >> 3 to char gives a varied byte pattern that is the same on every run.
    text[i] = static_cast<char>((i * 131) >> 3);
  }
  return text;
}

void BM_Md5Hex(benchmark::State& state) {
  const std::string text = pattern();
  for (auto _ : state) {
    benchmark::DoNotOptimize(md5Hex(text));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Md5Hex)->Unit(benchmark::kMicrosecond);

// The libcrypto digest of the same bytes, as the yardstick.
void BM_Md5Libcrypto(benchmark::State& state) {
  const std::string text = pattern();
  unsigned char digest[MD5_DIGEST_LENGTH];
  for (auto _ : state) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    MD5(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
#pragma GCC diagnostic pop
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Md5Libcrypto)->Unit(benchmark::kMicrosecond);

}  // namespace
