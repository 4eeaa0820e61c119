// Arbitrary bytes as the cache index "meta" of a folder holding a few cached packets, a
// subfolder and a link: the index keeps only bounded entries of cache file names, reads back
// as it was written, and a recorder's offline pass over it touches nothing outside the folder.

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "shared/vxcc/fcd/FcdCacheIndex.h"
#include "shared/vxcc/fcd/FcdPacket.h"
#include "shared/vxcc/fcd/FcdRecorder.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "cache index property broken: %s\n", what);
  std::abort();
}

void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr const char* kOutside = "outside, never to be touched";

// <root>/meta and <root>/outside beside the cache folder <root>/cache/, which holds cached
// packets "0", "1", "2" and "100", a folder "55" with a packet and a link "56" to outside.
struct Fixture {
  Fixture() {
    char pattern[] = "/tmp/ypk-fcd-cache-index-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      fail("no scratch folder");
    }
    root = pattern;
    cache = root / "cache";
    folder = cache.string() + "/";
    fs::create_directory(cache);
    writeBytes(root / "meta", kOutside);
    writeBytes(root / "outside", kOutside);
  }
  ~Fixture() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // Puts the cache folder back as it was before the last input.
  void reset(const std::string& meta) {
    for (const auto& entry : fs::directory_iterator(cache)) {
      fs::remove_all(entry.path());
    }
    FcdPacket packet;
    for (const char* name : {"0", "1", "2", "100"}) {
      packet.positions = std::string("43.7") + name + "|7.42|0|0.000|5|0.00|0|0.00\n";
      packet.accelerations = "Barometer data\n1.00|0.500\n";
      if (!packet.writeToFile(folder + name)) {
        fail("a fixture packet was not written");
      }
    }
    fs::create_directory(cache / "55");
    writeBytes(cache / "55" / "1", "inside a subfolder");
    fs::create_symlink(root / "outside", cache / "56");
    writeBytes(cache / "meta", meta);
  }

  void expectOutsideUntouched() const {
    if (readBytes(root / "meta") != kOutside || readBytes(root / "outside") != kOutside) {
      fail("a file beside the cache folder changed");
    }
    if (readBytes(cache / "55" / "1") != "inside a subfolder") {
      fail("a file in a subfolder changed");
    }
    if (!fs::is_symlink(cache / "56")) {
      fail("the link went");
    }
  }

  fs::path root;
  fs::path cache;
  std::string folder;
};

Fixture& fixture() {
  static Fixture made;
  return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fixture& cache = fixture();
  cache.reset(std::string(reinterpret_cast<const char*>(data), size));

  const FcdCacheIndex index = FcdCacheIndex::read(cache.folder);
  std::size_t files = 0;
  for (const auto& [tripId, names] : index.tripFiles) {
    for (const std::string& name : names) {
      if (!isFcdCacheFileName(name) || fcdCacheFileSize(cache.folder, name) <= 0) {
        fail("an entry names no cached file");
      }
      ++files;
    }
  }
  if (files > FcdCacheIndex::kMaxFiles ||
      index.chunkCounters.size() > FcdCacheIndex::kMaxFiles + 1) {
    fail("the index grew past its bound");
  }
  if (!index.write(cache.folder)) {
    fail("the index was not written");
  }
  const FcdCacheIndex back = FcdCacheIndex::read(cache.folder);
  if (back.tripFiles != index.tripFiles || back.chunkCounters != index.chunkCounters) {
    fail("the index does not read back as written");
  }

  cache.reset(std::string(reinterpret_cast<const char*>(data), size));
  VXFcdInitParams parameters;
  parameters.cachePath = cache.folder;
  FcdRecorder recorder(parameters, FcdSeams{[] { return int64_t{1800000000} * 1000000; },
                                            [](int low, int) { return low; }});
  recorder.initCache();
  recorder.sendCachedData("current");
  cache.expectOutsideUntouched();
  return 0;
}
