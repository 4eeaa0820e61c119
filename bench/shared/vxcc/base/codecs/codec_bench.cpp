/*
 * Times the codec layer: the gzip and raw-deflate decoders in pairs against zlib's own inflate,
 * the chunked-transfer decoder, LZMA buffer compress and expand, and whole-buffer inflate. Each
 * paired benchmark gives measurePair two callables over the same encoded bytes and the same piece
 * size. One runs the project decoder through unpackInPieces, the other runs zlibInflate, and each
 * returns whether it decoded all 16 MiB. Inputs come from payload and monacoExtract, which give
 * fixed contents, so every run sees identical data.
 */
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench/PairedRatio.h"
#include "shared/vxcc/base/codecs/ChunkedUnpack.h"
#include "shared/vxcc/base/codecs/DeflateUnpack.h"
#include "shared/vxcc/base/codecs/GzipUnpack.h"
#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/base/codecs/InflateBuffer.h"
#include "shared/vxcc/base/codecs/LzmaBuffer.h"
#include "shared/vxcc/base/streams/MemoryStream.h"
#include "tools/standin/ChunkedWriter.h"
#include "tools/standin/GzipWriter.h"

namespace {

// Accepts every call and only adds up the lengths handed to consume, so decoding is timed without
// a real consumer.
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
  // The fixed seed makes the same size always yield the same bytes.
  std::mt19937 random(42);
  std::uniform_int_distribution<int> word(0, 63);
  std::string data;
  data.reserve(size);
  while (data.size() < size) {
    // Each round adds "tile", a number from 0 to 63, ";" and one byte from the low 8 bits of the
    // generator. The resize below trims the result to exactly size.
    data += "tile" + std::to_string(word(random)) + ";";
    data += static_cast<char>(random() & 0xFF);
  }
  data.resize(size);
  return data;
}

std::string monacoExtract() {
  // Without YPK_SHARED_DIR, the folder is derived from this source path: the part before the last
  // "/bench/", plus "/../shared". An unreadable file gives an empty string.
  const char* shared = std::getenv("YPK_SHARED_DIR");
  std::string folder =
      shared
          ? shared
          : std::string(__FILE__).substr(0, std::string(__FILE__).rfind("/bench/")) + "/../shared";
  std::ifstream file(folder + "/data/osm/monaco.osm.pbf", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// 16,777,216 bytes.
constexpr std::size_t k16MiB = 16 << 20;

// For example, 2,500 bytes with a piece of 1024 are consumed as 1024, 1024 and 452. piece must be
// nonzero.
void feed(ConsumeInterface& sink, const std::string& data, std::size_t piece) {
  for (std::size_t offset = 0; offset < data.size(); offset += piece) {
    sink.consume(data.data() + offset, std::min(piece, data.size() - offset));
  }
}

// zlib's own inflate fed the same pieces, with a 64 KiB output area; for a gzip file it
// checks the CRC and the length itself.
bool zlibInflate(const std::string& coded, std::size_t piece, int windowBits,
                 std::size_t expected) {
  // Static, so no call pays to allocate it. The decoded bytes are only counted, never kept.
  static Bytef area[64 * 1024];
  z_stream stream{};
  // windowBits selects the wrapper: 31 asks zlib for gzip, and -15 asks for raw deflate with no
  // header.
  if (inflateInit2(&stream, windowBits) != Z_OK) {
    return false;
  }
  std::size_t produced = 0;
  int status = Z_OK;
  // Feeds one input piece per pass and stops once zlib reports the end of the stream. Any bytes
  // after that are never handed to inflate.
  for (std::size_t offset = 0; offset < coded.size() && status != Z_STREAM_END; offset += piece) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(coded.data() + offset));
    stream.avail_in = static_cast<uInt>(std::min(piece, coded.size() - offset));
    // Drains output until inflate leaves room in the area, which means it needs more input, or
    // until the stream ends. For example, a piece that expands to 150,000 bytes takes three
    // passes: 65,536, 65,536 and 18,928.
    do {
      stream.next_out = area;
      stream.avail_out = sizeof area;
      status = inflate(&stream, Z_NO_FLUSH);
      // Z_BUF_ERROR only means no progress was possible with this input and output, so it is not
      // treated as a failure.
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
        inflateEnd(&stream);
        return false;
      }
      produced += sizeof area - stream.avail_out;
    } while (stream.avail_out == 0 && status != Z_STREAM_END);
  }
  inflateEnd(&stream);
  // Succeeds only if the stream ended and the decoded total matches expected.
  return status == Z_STREAM_END && produced == expected;
}

// Builds a fresh decoder and sink each call, so the paired timing includes setup for both sides.
// It returns true only if close succeeds and exactly 16 MiB came out.
template <typename Unpacker>
bool unpackInPieces(const std::string& coded, std::size_t piece) {
  CountingSink sink;
  Unpacker unpacker(sink);
  feed(unpacker, coded, piece);
  return unpacker.close() && sink.bytes == k16MiB;
}

// 16 MiB through the gzip decoder against zlib, in pieces of range(0) bytes.
void BM_GzipAgainstZlib(benchmark::State& state) {
  static const std::string file = standin::GzipWriter{}.write(payload(k16MiB));
  const auto piece = static_cast<std::size_t>(state.range(0));
  // 31 makes zlib parse the gzip header and trailer itself, as the project's gzip decoder must.
  measurePair(
      state, [&] { return unpackInPieces<gzipUnpack>(file, piece); },
      [&] { return zlibInflate(file, piece, 31, k16MiB); });
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * k16MiB));
}
BENCHMARK(BM_GzipAgainstZlib)
    ->Arg(1024)
    ->Arg(64 * 1024)
    ->UseManualTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

// 16 MiB of raw deflate data through the deflate decoder against zlib.
void BM_RawInflateAgainstZlib(benchmark::State& state) {
  static const std::string raw = standin::rawDeflate(payload(k16MiB));
  const auto piece = static_cast<std::size_t>(state.range(0));
  // -15 makes zlib read raw deflate with no header or trailer, which matches what rawDeflate
  // produces.
  measurePair(
      state, [&] { return unpackInPieces<deflateUnpack>(raw, piece); },
      [&] { return zlibInflate(raw, piece, -15, k16MiB); });
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * k16MiB));
}
BENCHMARK(BM_RawInflateAgainstZlib)
    ->Arg(1024)
    ->Arg(64 * 1024)
    ->UseManualTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

void BM_ChunkedUnpack(benchmark::State& state) {
  standin::ChunkedWriter writer;
  writer.chunkSizes = {static_cast<std::size_t>(state.range(1))};
  // Built per run, since the chunk size comes from range(1), but before timing.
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

// 0, 1 and any other value select 4 KiB, 64 KiB and the extract. The first call initialises all
// three statics, so it always reads the extract.
const std::string& lzmaInput(int64_t which) {
  static const std::string small = payload(4096);
  static const std::string tile = payload(65536);
  static const std::string monaco = monacoExtract();
  return which == 0 ? small : which == 1 ? tile : monaco;
}

void BM_LzmaCompressBuffer(benchmark::State& state) {
  const std::string& input = lzmaInput(state.range(0));
  for (auto _ : state) {
    // A new stream each round, so the output of one round never carries into the next.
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
  // Compressed once before timing. The loop then measures only expansion, and reports bytes at the
  // uncompressed size.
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
  // 1,048,576 bytes of payload. out is reused across rounds, and each round is checked for exactly
  // that size under the kTileBucketBytes limit.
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
