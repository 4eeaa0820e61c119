// Custom places given their own pictures through the flat interface, on the GL thread of an
// engine started over Monaco: adding bitmap places of 32² and 128² pixels, new pixels for a
// held place, and a PNG file as a place's picture. Each benchmark iteration runs a batch of
// calls on the GL thread and bills their time alone; the upload (and for files the decode) is
// timed on its own in the same batch, giving its share of a call. Places added are deleted
// between batches, outside the time. The adds also count the GL thread's minor page faults:
// the driver's storage for a batch's textures is memory the allocator handed back to the
// system when the previous batch's places went, and faulting it in again is most of a large
// add's time (the upload timed alone reuses one warm block).
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "bench/shared/vxcc/render/MonacoFrameEngine.h"
#include "platform/image/PNGWriter.h"
#include "shared/vxcc/interface/overlays/VXCustomPoiInterface.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/gl/PngReader.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each benchmark iteration makes this many calls in one GL-thread batch, and every per-call
// counter divides the summed totals by the number of calls made.
constexpr int kBatch = 64;
constexpr double kLongitude = 7.4246;
constexpr double kLatitude = 43.7384;
// The id of the one place the two update benchmarks add, replace and delete; it is also the id
// passed to the stand-alone upload.
constexpr int kHeldId = 2;

// Built on first use and then shared by all three benchmarks in the process, so the engine starts
// only once.
MonacoFrameEngine& engine() {
  static MonacoFrameEngine engine(MonacoFrameOptions{.name = "custom-poi-bench"});
  return engine;
}

// Minor page faults of the calling thread so far.
long threadPageFaults() {
  // RUSAGE_THREAD counts faults for the calling thread only, so this has to run inside the
  // GL-thread job to measure that thread.
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

double seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Opaque RGBA with every colour channel set to `shade`: a side of 32 gives 32·32·4 = 4096 bytes,
// and a side of 128 gives 65536.
std::vector<uint8_t> pixelsOf(int side, uint8_t shade) {
  std::vector<uint8_t> pixels(static_cast<std::size_t>(side) * side * 4, shade);
  for (std::size_t alpha = 3; alpha < pixels.size(); alpha += 4) {
    pixels[alpha] = 255;
  }
  return pixels;
}

// The upload alone: a texture made from the pixels, then deleted.
double uploadSeconds(const std::vector<uint8_t>& pixels, int side) {
  // The clock stops before the texture is deleted, so the returned time covers making the texture
  // alone.
  const auto start = Clock::now();
  OwnIcon icon;
  CustomPoiLayer::setIconFromArray(kHeldId, pixels.data(), side, side, icon);
  const double spent = seconds(start);
  CustomIconStore::deleteTexture(icon.texture.name);
  return spent;
}

// Worked example: 64 calls taking 0.0064 s, with 0.0032 s of upload, give us_per_call 100,
// upload_us 50 and upload_share 0.5. A zero call time reports a share of 0 instead of dividing by
// zero.
void reportShares(benchmark::State& state, double calls, double callSeconds, double partSeconds,
                  std::size_t allocations, const char* partName) {
  state.counters["us_per_call"] = callSeconds / calls * 1e6;
  state.counters[std::string(partName) + "_us"] = partSeconds / calls * 1e6;
  state.counters[std::string(partName) + "_share"] =
      callSeconds > 0.0 ? partSeconds / callSeconds : 0.0;
  state.counters["allocations_per_call"] = static_cast<double>(allocations) / calls;
}

void BM_AddBitmapPlace(benchmark::State& state) {
  if (!engine().ready()) {
    state.SkipWithError("engine not started");
    return;
  }
  const int side = static_cast<int>(state.range(0));
  const std::vector<uint8_t> pixels = pixelsOf(side, 180);
  double addTotal = 0.0;
  double uploadTotal = 0.0;
  std::size_t allocations = 0;
  double pageFaults = 0.0;
  double calls = 0.0;
  // Ids start well above kHeldId and move up by kBatch after each batch (100–163, then 164–227,
  // and so on), so every add uses an id no live place holds.
  int nextId = 100;
  for (auto _ : state) {
    const auto [adds, uploads, allocated, faults] =
        engine()
            .gl()
            .run([&] {
              // Allocations and faults are read around the adds only, before the upload loop, so
              // the uploads' own allocations and faults do not count.
              const std::size_t before = allocationCount();
              const long faultsBefore = threadPageFaults();
              double addSeconds = 0.0;
              for (int i = 0; i < kBatch; ++i) {
                const auto start = Clock::now();
                // The anchor at (side / 2, side − 1) is the bottom middle of the picture.
                const int added = VX_AddGPSUserPOIFromArray(nextId + i, pixels.data(), kLongitude,
                                                            kLatitude, 5, side, side, side / 2,
                                                            side - 1, 4, 0, "", VXAnimationInfo{});
                addSeconds += seconds(start);
                benchmark::DoNotOptimize(added);
              }
              const std::size_t allocated = allocationCount() - before;
              const long faulted = threadPageFaults() - faultsBefore;
              double uploadSpent = 0.0;
              // The upload runs in the same batch right after the adds, so its per-call share is
              // measured under the same thread and cache conditions.
              for (int i = 0; i < kBatch; ++i) {
                uploadSpent += uploadSeconds(pixels, side);
              }
              // The deletes run inside the job but outside every timer. They free this batch's
              // textures, whose memory the next batch's adds fault in again.
              for (int i = 0; i < kBatch; ++i) {
                VX_DeleteCustomPOI(nextId + i);
              }
              // All four results come back as doubles so they fit one structured binding; the
              // allocation count is converted back to size_t by the caller.
              return std::array<double, 4>{addSeconds, uploadSpent, static_cast<double>(allocated),
                                           static_cast<double>(faulted)};
            })
            .value();
    nextId += kBatch;
    addTotal += adds;
    uploadTotal += uploads;
    allocations += static_cast<std::size_t>(allocated);
    pageFaults += faults;
    calls += kBatch;
    // Only the add time is billed to the iteration; the uploads and deletes in the same job are
    // not.
    state.SetIterationTime(adds);
  }
  reportShares(state, calls, addTotal, uploadTotal, allocations, "upload");
  state.counters["page_faults_per_call"] = pageFaults / calls;
}
BENCHMARK(BM_AddBitmapPlace)->Arg(32)->Arg(128)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_UpdatePlacePixels(benchmark::State& state) {
  if (!engine().ready()) {
    state.SkipWithError("engine not started");
    return;
  }
  const int side = static_cast<int>(state.range(0));
  // Two pictures of the same size with different shades, alternated by i % 2, so every update
  // hands the place pixels that differ from its current ones.
  const std::array<std::vector<uint8_t>, 2> pictures{pixelsOf(side, 60), pixelsOf(side, 200)};
  // The held place is added once, untimed, so each timed call below is an update and not an add.
  engine().gl().run([&] {
    VX_AddGPSUserPOIFromArray(kHeldId, pictures[0].data(), kLongitude, kLatitude, 5, side, side,
                              side / 2, side - 1, 4, 0, "", VXAnimationInfo{});
  });
  double updateTotal = 0.0;
  double uploadTotal = 0.0;
  std::size_t allocations = 0;
  double calls = 0.0;
  for (auto _ : state) {
    const auto [updates, uploads, allocated] =
        engine()
            .gl()
            .run([&] {
              const std::size_t before = allocationCount();
              double updateSeconds = 0.0;
              for (int i = 0; i < kBatch; ++i) {
                const auto start = Clock::now();
                const int updated = VX_UpdateCustomPOIFromArray(kHeldId, pictures[i % 2].data(),
                                                                side, side, side / 2, side - 1);
                updateSeconds += seconds(start);
                benchmark::DoNotOptimize(updated);
              }
              const std::size_t allocated = allocationCount() - before;
              double uploadSpent = 0.0;
              for (int i = 0; i < kBatch; ++i) {
                uploadSpent += uploadSeconds(pictures[i % 2], side);
              }
              return std::array<double, 3>{updateSeconds, uploadSpent,
                                           static_cast<double>(allocated)};
            })
            .value();
    updateTotal += updates;
    uploadTotal += uploads;
    allocations += static_cast<std::size_t>(allocated);
    calls += kBatch;
    state.SetIterationTime(updates);
  }
  // The held place is removed after the run, so the next benchmark's add with kHeldId starts
  // without it.
  engine().gl().run([] { VX_DeleteCustomPOI(kHeldId); });
  reportShares(state, calls, updateTotal, uploadTotal, allocations, "upload");
}
BENCHMARK(BM_UpdatePlacePixels)->Arg(32)->Arg(128)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_UpdatePlaceFromPng(benchmark::State& state) {
  if (!engine().ready()) {
    state.SkipWithError("engine not started");
    return;
  }
  const int side = static_cast<int>(state.range(0));
  std::array<std::string, 2> files;
  // Two PNG files of shades 60 and 160 go into the engine's scratch folder; if either write fails,
  // the benchmark is skipped before any place is added.
  for (std::size_t i = 0; i < files.size(); ++i) {
    files[i] = engine().scratch() + "/picture" + std::to_string(i) + ".png";
    platform::RGBAImage image;
    image.width = side;
    image.height = side;
    image.pixels = pixelsOf(side, static_cast<uint8_t>(60 + 100 * i));
    if (!platform::writePNG(files[i], image)) {
      state.SkipWithError("no PNG written");
      return;
    }
  }
  // Shade 10 matches neither file, so even the first update changes the picture.
  const std::vector<uint8_t> first = pixelsOf(side, 10);
  engine().gl().run([&] {
    VX_AddGPSUserPOIFromArray(kHeldId, first.data(), kLongitude, kLatitude, 5, side, side, side / 2,
                              side - 1, 4, 0, "", VXAnimationInfo{});
  });
  VXCustomPOIInfo record;
  // The held place's record is copied once on the GL thread. Each update starts from this copy
  // with only imagePath changed, and the copy is made before the clock starts.
  engine().gl().run(
      [&] { VXEngineState::instance().customPoiLayer->copyCustomPOI(kHeldId, record); });
  double updateTotal = 0.0;
  double decodeTotal = 0.0;
  double calls = 0.0;
  for (auto _ : state) {
    const auto [updates, decodes] =
        engine()
            .gl()
            .run([&] {
              double updateSeconds = 0.0;
              for (int i = 0; i < kBatch; ++i) {
                VXCustomPOIInfo replacement = record;
                replacement.imagePath = files[static_cast<std::size_t>(i % 2)];
                const auto start = Clock::now();
                const int updated = VX_UpdateCustomPOI(kHeldId, replacement);
                updateSeconds += seconds(start);
                benchmark::DoNotOptimize(updated);
              }
              double decodeSeconds = 0.0;
              // The decode alone: each load goes into a fresh DecodedImage, alternating between
              // the same two files the updates used.
              for (int i = 0; i < kBatch; ++i) {
                DecodedImage image;
                const auto start = Clock::now();
                loadPNG(files[static_cast<std::size_t>(i % 2)], image);
                decodeSeconds += seconds(start);
              }
              return std::array<double, 2>{updateSeconds, decodeSeconds};
            })
            .value();
    updateTotal += updates;
    decodeTotal += decodes;
    calls += kBatch;
    state.SetIterationTime(updates);
  }
  engine().gl().run([] { VX_DeleteCustomPOI(kHeldId); });
  state.counters["us_per_call"] = updateTotal / calls * 1e6;
  state.counters["decode_us"] = decodeTotal / calls * 1e6;
  // The decode share is the decode time divided by the whole update time, with 0 reported when no
  // update time was measured.
  state.counters["decode_share"] = updateTotal > 0.0 ? decodeTotal / updateTotal : 0.0;
}
BENCHMARK(BM_UpdatePlaceFromPng)->Arg(32)->Arg(128)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
