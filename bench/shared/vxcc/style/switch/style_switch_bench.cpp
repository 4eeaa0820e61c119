// Style switches of the running engine on llvmpipe: VX_SwitchStyle day <-> night end to end
// beside its parts (the night file's parse, the PNG decode and the upload of the images it
// names), and VX_LoadFastStyle, VX_FastSwitchStyle and VX_UnloadFastStyle. The engine exists
// once per process and cannot start again, so this is one benchmark of one iteration that
// repeats each operation and reports the mean of each in ms as counters.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bench/shared/vxcc/style/gl/GLBench.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/style/VXStyleInterface.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/TextureRecord.h"
#include "shared/vxcc/style/gl/PngReader.h"
#include "shared/vxcc/style/gl/TextureImage.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tools/datafolder_fixture/DataFolderFixture.h"

namespace {

// Timed parts run 10 rounds; the alternating switches run 20, so each direction runs 10 times.
constexpr int kRounds = 10;
constexpr int32_t kDensity = 2;
constexpr uint32_t kDetail = 1;
const std::string kStyles = YPK_BUILT_STYLES;

// E.g. "DayStyle" gives the built styles path plus "DayStyle/".
std::string folderOf(const char* style) {
  return kStyles + style + "/";
}

// Mean milliseconds of `rounds` calls.
double meanMs(int rounds, const std::function<void()>& call) {
  using Clock = std::chrono::steady_clock;
  // Total elapsed time over all rounds divided by rounds; e.g. 10 calls taking 250 ms give 25.
  const auto started = Clock::now();
  for (int round = 0; round < rounds; ++round) {
    call();
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - started).count() / rounds;
}

// Every distinct image file the style names for the density, as the switch loads them.
std::vector<std::string> imageFiles(const StyleCollection& style) {
  // Texture and custom-texture entries contribute their file for kDensity, and badges contribute
  // their file name. The set removes duplicates, so each file is decoded once.
  const auto content = style.snapshot();
  std::set<std::string> files;
  for (const auto* map : {&content->textures, &content->customTextures}) {
    for (const auto& entry : *map) {
      // Entries with no file for this density are skipped.
      if (const std::string* name = entry.second->fileNameFor(kDensity)) {
        files.insert(*name);
      }
    }
  }
  for (const auto& entry : content->badges) {
    files.insert(entry.second->fileName);
  }
  return {files.begin(), files.end()};
}

void BM_StyleSwitches(benchmark::State& state) {
  DataFolderFixture data;
  data.addLayoutFolder("20150413").putVersionList(
      {"20150413 100 http://127.0.0.1:9/ router 1.2 names 3.4 traffic x"});
  VXInitParameters parameters;
  parameters.dataPaths[0] = data.root();
  parameters.commonResourcesPath = kStyles + "Common/";
  parameters.shadersPath = YPK_BUNDLE_SHADER_FOLDER;
  parameters.mapServerUrl = "http://127.0.0.1:9/maps/";
  parameters.styleId = 0;
  parameters.styleFolderPath = folderOf("DayStyle");
  parameters.styleFilePath = folderOf("DayStyle") + "daystyle.json";
  parameters.styleDetailLevel = kDetail;
  parameters.displayDensity = kDensity;
  parameters.useWorldTextures = true;
  // The engine never started, so there is nothing to finalize before returning.
  if (!VX_Initialize(parameters)) {
    state.SkipWithError("the engine did not start");
    return;
  }
  VXEngineState::instance().viewState->viewportWidth = 64;
  VXEngineState::instance().viewState->viewportHeight = 48;
  int glStarted = -1;
  // VX_InitializeGL runs on the bench GL context, and only 0 counts as success.
  onBenchGL([&] { glStarted = VX_InitializeGL(0, 0, 0); });
  if (glStarted != 0) {
    state.SkipWithError("the engine's GL resources did not start");
    // The engine itself did start, so it is finalized before the benchmark is skipped.
    VX_Finalize();
    return;
  }

  const std::string day = folderOf("DayStyle");
  const std::string dayFile = day + "daystyle.json";
  const std::string night = folderOf("NightStyle");
  const std::string nightFile = night + "nightstyle.json";
  const std::string bicycle = folderOf("BicycleStyle");

  for (auto _ : state) {
    // The engine starts on the day style, so the first switch goes to night; after 20 rounds it is
    // back on day.
    bool toNight = true;
    int failed = 0;
    state.counters["full_switch_ms"] = meanMs(2 * kRounds, [&] {
      onBenchGL([&] {
        const int switched = toNight ? VX_SwitchStyle(night.c_str(), nightFile.c_str(), kDetail, kDensity)
                                     : VX_SwitchStyle(day.c_str(), dayFile.c_str(), kDetail, kDensity);
        // Only a return of 1 counts as success. Failures are tallied and reported after all the
        // measurements rather than stopping them.
        failed += switched == 1 ? 0 : 1;
        glFinish();
      });
      toNight = !toNight;
    });

    // The parts of a switch to night, each alone.
    StyleCollection parsed;
    // The same collection is prepared and loaded again each round.
    state.counters["parse_ms"] = meanMs(kRounds, [&] {
      parsed.prepareLoad(0, night, nightFile, kDetail, kDensity);
      failed += parsed.load() ? 0 : 1;
    });
    // The image list comes from the night style just parsed, and images has one slot per file.
    const std::vector<std::string> files = imageFiles(parsed);
    std::vector<DecodedImage> images(files.size());
    state.counters["png_decode_ms"] = meanMs(kRounds, [&] {
      for (std::size_t i = 0; i < files.size(); ++i) {
        images[i] = DecodedImage();
        // Image names are resolved against the night folder.
        failed += loadPNG(night + files[i], images[i]) ? 0 : 1;
      }
    });
    std::size_t uploadFailures = 0;
    // Every round creates textures for all images, waits for them, then deletes them, so no round
    // reuses an earlier round's textures.
    state.counters["upload_ms"] = meanMs(kRounds, [&] {
      onBenchGL([&] {
        std::vector<GLuint> names;
        for (DecodedImage& image : images) {
          TextureRecord record;
          if (createTextureFromImage(image, record, true, false, false)) {
            names.push_back(record.name);
          } else {
            ++uploadFailures;
          }
        }
        glFinish();
        glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
      });
    });
    state.counters["images"] = static_cast<double>(files.size());

    VXStyleParameters fast;
    fast.styleId = 1;
    fast.styleFolder = bicycle;
    fast.styleFileName = bicycle + "bicyclestyle.json";
    fast.styleDetailLevel = kDetail;
    fast.displayDensity = kDensity;
    fast.styleOption = 1;
    // Parsed once, untimed; its return value is not checked. The fast-style calls below use the
    // same id, 1.
    VX_ParseStyle(fast, false);
    double loadMs = 0;
    double unloadMs = 0;
    // Each round times one load followed by one unload, so every load starts from the unloaded
    // state; the sums are divided by kRounds.
    for (int round = 0; round < kRounds; ++round) {
      loadMs += meanMs(1, [] { onBenchGL([] { VX_LoadFastStyle(1); glFinish(); }); });
      unloadMs += meanMs(1, [] { onBenchGL([] { VX_UnloadFastStyle(); glFinish(); }); });
    }
    state.counters["load_fast_ms"] = loadMs / kRounds;
    state.counters["unload_fast_ms"] = unloadMs / kRounds;
    // Loaded again without timing so the fast switches below have a loaded fast style.
    onBenchGL([] { VX_LoadFastStyle(1); });
    bool toBicycle = true;
    // Alternates starting with bicycle; after 20 rounds it ends on day.
    state.counters["fast_switch_ms"] = meanMs(2 * kRounds, [&] {
      onBenchGL([&] {
        VX_FastSwitchStyle(toBicycle ? bicycle.c_str() : day.c_str());
        glFinish();
      });
      toBicycle = !toBicycle;
    });
    // The counters are already set, but any failed switch, parse, decode or upload marks the run
    // as an error.
    if (failed != 0 || uploadFailures != 0) {
      state.SkipWithError("a switch, parse or image load failed");
    }
  }
  VX_Finalize();
}
BENCHMARK(BM_StyleSwitches)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
