/*
 * Times the project's streaming gzip and chunked-transfer decoders, its whole-buffer LZMA compress
 * and expand, and its whole-buffer inflate, all on deterministic inputs built outside the timed
 * loops. The streaming decoders get the encoded bytes through feed, in pieces of a fixed size, and
 * write into a CountingSink, so the timing covers decoding and nothing else. Each round checks
 * that close succeeds and that exactly 16 MiB came out, and skips the run with an error otherwise.
 * The byte counts reported to the library are the decoded size, or for LZMA compression the input
 * size, and never the encoded size.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "shared/vxcc/base/ChunkedUnpack.h"
#include "shared/vxcc/base/GzipUnpack.h"
#include "shared/vxcc/base/DecodeLimits.h"
#include "shared/vxcc/base/InflateBuffer.h"
#include "shared/vxcc/base/LzmaBuffer.h"
#include "shared/vxcc/base/MemoryStream.h"
#include "tools/standin/ChunkedWriter.h"
#include "tools/standin/GzipWriter.h"

namespace {

// Accepts every call and only adds up the lengths handed to consume, so the decoder under test
// never waits on a real consumer.
class CountingSink : public ConsumeInterface {
 public:
  bool close() override { return true; }
  bool reserve(uint32_t) override { return true; }
  bool consume(const void*, size_t length) override {
    bytes += length;
    return true;
  }
  std::size_t bytes = 0;
};

// Text-like data that compresses about as well as map payloads do.
std::string payload(std::size_t size) {
  // The fixed seed makes every call with the same size return the same bytes, so separate runs
  // compare like with like.
  std::mt19937 random(42);
  std::uniform_int_distribution<int> word(0, 63);
  std::string data;
  data.reserve(size);
  while (data.size() < size) {
    // Each round appends "tile", a number from 0 to 63, ";" and one byte from the low 8 bits of
    // the generator. For example, 7 gives "tile7;" plus one byte, which is 7 bytes. The resize
    // below cuts the last round so the length is exactly size.
    data += "tile" + std::to_string(word(random)) + ";";
    data += static_cast<char>(random() & 0xFF);
  }
  data.resize(size);
  return data;
}

std::string monacoExtract() {
  // When YPK_SHARED_DIR is unset, the folder is everything in this source path before the last
  // "/bench/", followed by "/../shared". If the file can't be opened, nothing is read and the
  // result is an empty string.
  const char* shared = std::getenv("YPK_SHARED_DIR");
  std::string folder =
      shared
          ? shared
          : std::string(__FILE__).substr(0, std::string(__FILE__).rfind("/bench/")) + "/../shared";
  std::ifstream file(folder + "/data/osm/monaco.osm.pbf", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// 16 << 20 is 16,777,216 bytes.
constexpr std::size_t k16MiB = 16 << 20;

// Splits data into consecutive pieces of at most piece bytes. For example, 2,500 bytes with a
// piece of 1024 go out as 1024, 1024 and 452. piece must be nonzero, or the offset never advances.
void feed(ConsumeInterface& sink, const std::string& data, std::size_t piece) {
  for (std::size_t offset = 0; offset < data.size(); offset += piece) {
    sink.consume(data.data() + offset, std::min(piece, data.size() - offset));
  }
}

void BM_GzipUnpack(benchmark::State& state) {
  // Static, so the gzip file is built once and both Arg runs share it.
  static const std::string file = standin::GzipWriter{}.write(payload(k16MiB));
  const auto piece = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    CountingSink sink;
    gzipUnpack unpacker(sink);
    feed(unpacker, file, piece);
    if (!unpacker.close() || sink.bytes != k16MiB) {
      state.SkipWithError("gzip body did not decode");
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * k16MiB));
}
BENCHMARK(BM_GzipUnpack)->Arg(1024)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);

void BM_ChunkedUnpack(benchmark::State& state) {
  standin::ChunkedWriter writer;
  writer.chunkSizes = {static_cast<std::size_t>(state.range(1))};
  // Rebuilt on each call of the benchmark because chunk size varies by run, but outside the timed
  // loop.
  const std::string framed = writer.write(payload(k16MiB));
  const auto piece = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    CountingSink sink;
    chunkedUnpack unpacker(sink);
    feed(unpacker, framed, piece);
    if (!unpacker.close() || sink.bytes != k16MiB) {
      state.SkipWithError("chunked body did not decode");
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * k16MiB));
}
// Pieces of 1 KiB and 64 KiB; chunks of 16 KiB, and one of 8 MiB fed in 1 KiB pieces.
BENCHMARK(BM_ChunkedUnpack)
    ->Args({1024, 16384})
    ->Args({64 * 1024, 16384})
    ->Args({1024, 8 << 20})
    ->Unit(benchmark::kMillisecond);

// 0 selects 4 KiB, 1 selects 64 KiB, and any other value selects the Monaco extract. The first
// call passes all three static declarations, so it also reads the extract.
const std::string& lzmaInput(int64_t which) {
  static const std::string small = payload(4096);
  static const std::string tile = payload(65536);
  static const std::string monaco = monacoExtract();
  return which == 0 ? small : which == 1 ? tile : monaco;
}

void BM_LzmaCompressBuffer(benchmark::State& state) {
  const std::string& input = lzmaInput(state.range(0));
  for (auto _ : state) {
    // A fresh output stream each round keeps output from earlier rounds out of the measurement.
    MemoryStream out(1024);
    uint32_t length = static_cast<uint32_t>(input.size());
    benchmark::DoNotOptimize(
        lzmaCompressBuffer(reinterpret_cast<const uint8_t*>(input.data()), length, out));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}
// 0: 4 KiB, 1: 64 KiB, 2: the Monaco extract.
BENCHMARK(BM_LzmaCompressBuffer)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_LzmaDecompressBuffer(benchmark::State& state) {
  const std::string& input = lzmaInput(state.range(0));
  MemoryStream packed(1024);
  uint32_t length = static_cast<uint32_t>(input.size());
  // Compressed once before timing, so the loop measures expansion alone.
  lzmaCompressBuffer(reinterpret_cast<const uint8_t*>(input.data()), length, packed);
  for (auto _ : state) {
    MemoryStream out(1024);
    uint32_t packedLength = static_cast<uint32_t>(packed.size());
    if (!lzmaDecompressBuffer(packed.start(), packedLength, out)) {
      state.SkipWithError("container did not expand");
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_LzmaDecompressBuffer)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_InflateBuffer(benchmark::State& state) {
  // 1 << 20 is 1,048,576 bytes. out is reused across rounds, and each round must leave exactly
  // that many bytes in it, within the DecodeLimits::kTileBucketBytes limit.
  const std::string coded = standin::zlibCompress(payload(1 << 20));
  std::vector<uint8_t> out;
  for (auto _ : state) {
    inflateBuffer(reinterpret_cast<const uint8_t*>(coded.data()), coded.size(), out,
                  DecodeLimits::kTileBucketBytes);
    if (out.size() != (1u << 20)) {
      state.SkipWithError("buffer did not inflate");
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (1 << 20)));
}
BENCHMARK(BM_InflateBuffer)->Unit(benchmark::kMillisecond);

}  // namespace
