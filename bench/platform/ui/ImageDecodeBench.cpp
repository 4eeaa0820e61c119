// A 640 x 1136 preview JPEG and a 64 x 64 PNG decoded. The decoders hold little beside
// the picture itself, so its decoded bytes (the counter) are the peak they add.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/image/ImageDecoder.h"
#include "platform/image/PNGWriter.h"

namespace platform {
namespace {

// Reads the whole file as binary. A missing file gives an empty string, which decode turns into a
// skip.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void decode(benchmark::State& state, const std::string& bytes) {
  // An empty input skips the benchmark before any decoding is timed.
  if (bytes.empty()) {
    state.SkipWithError("no picture to decode");
    return;
  }
  std::size_t decoded = 0;
  for (auto _ : state) {
    auto image = decodeImage(bytes);
    // Keeps the pixel byte count from the last iteration. A failed decode records 0.
    decoded = image.ok() ? image.value().pixels.size() : 0;
    benchmark::DoNotOptimize(image);
  }
  state.counters["decoded_bytes"] = static_cast<double>(decoded);
}

void BM_DecodePreviewJPEG(benchmark::State& state) {
  const char* data = std::getenv("YPK_DATA_DIR");
  // If YPK_DATA_DIR is unset, an empty string is passed and the benchmark skips.
  decode(state, data == nullptr ? std::string()
                                : readFile(std::filesystem::path(data) / "guide" / "media" / "previews" /
                                           "monacoscreenshot1.jpg"));
}
BENCHMARK(BM_DecodePreviewJPEG)->Unit(benchmark::kMillisecond);

void BM_DecodeSmallPNG(benchmark::State& state) {
  RGBAImage icon{64, 64, {}};
  for (int i = 0; i < 64 * 64; ++i) {
    // Four bytes per pixel, 16,384 in all. i wraps when cast to a byte, and alpha is 255 - i % 64,
    // so i = 70 gives red 70 and alpha 249.
    icon.pixels.insert(icon.pixels.end(), {static_cast<std::uint8_t>(i), 200, 51, static_cast<std::uint8_t>(255 - i % 64)});
  }
  const auto path = std::filesystem::temp_directory_path() / "ypk-bench-icon.png";
  // Written out and read back so decode receives the bytes writePNG produced. The temporary file
  // is then removed.
  writePNG(path, icon);
  const std::string bytes = readFile(path);
  std::filesystem::remove(path);
  decode(state, bytes);
}
BENCHMARK(BM_DecodeSmallPNG)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform
