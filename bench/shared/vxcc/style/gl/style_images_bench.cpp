#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

#include "bench/shared/vxcc/style/gl/GLBench.h"
#include "shared/vxcc/style/TextureRecord.h"
#include "shared/vxcc/style/gl/PngReader.h"
#include "shared/vxcc/style/gl/TextureImage.h"

// The kit's style images as a style load reads them: loadPNG of each atlas in MB/s of
// decoded pixels, and its texture's upload on llvmpipe (finished with glFinish).
namespace {

const std::string kDay = std::string(YPK_BUILT_STYLES) + "DayStyle/";

// The day style's atlases as density 2 names them: POI icons, traffic icons and colours,
// custom pins, road shields and the cluster digit strip (grey).
const std::vector<std::string> kAtlases = {"poi_icons@2x.png",     "traffic_icons@2x.png",
                                           "traffic_colors@2x.png", "custom_pins@2x.png",
                                           "shields.png",           "cluster_digits.png"};

// "poi_icons@2x.png 512x512x32".
std::string describe(const std::string& file, const DecodedImage& image) {
  return file + " " + std::to_string(image.width) + "x" + std::to_string(image.height) + "x" +
         std::to_string(image.bitsPerPixel);
}

void BM_LoadPNG(benchmark::State& state) {
  const std::string path = kDay + kAtlases[static_cast<std::size_t>(state.range(0))];
  std::size_t bytes = 0;
  DecodedImage image;
  for (auto _ : state) {
    image = DecodedImage();
    if (!loadPNG(path, image)) {
      state.SkipWithError(("cannot read " + path).c_str());
      return;
    }
    bytes = image.pixels.size();
    benchmark::DoNotOptimize(image.pixels.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.SetLabel(describe(kAtlases[static_cast<std::size_t>(state.range(0))], image));
}

void BM_UploadAtlas(benchmark::State& state) {
  const std::string path = kDay + kAtlases[static_cast<std::size_t>(state.range(0))];
  DecodedImage image;
  if (!loadPNG(path, image)) {
    state.SkipWithError(("cannot read " + path).c_str());
    return;
  }
  state.SetLabel(describe(kAtlases[static_cast<std::size_t>(state.range(0))], image));
  onBenchGL([&] {
    for (auto _ : state) {
      TextureRecord record;
      if (!createTextureFromImage(image, record, true, false, false)) {
        state.SkipWithError("no texture");
        break;
      }
      glFinish();
      state.PauseTiming();
      const GLuint name = record.name;
      glDeleteTextures(1, &name);
      state.ResumeTiming();
    }
  });
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.pixels.size()));
}

void atlases(benchmark::internal::Benchmark* benchmark) {
  for (std::size_t i = 0; i < kAtlases.size(); ++i) {
    benchmark->Arg(static_cast<int64_t>(i));
  }
}

BENCHMARK(BM_LoadPNG)->Apply(atlases)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadAtlas)->Apply(atlases)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
