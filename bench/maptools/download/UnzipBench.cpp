// The zip reader with every check on (names, kinds, declared and inflated sizes, CRCs,
// staging) against a bare minizip loop that writes each entry as it comes: a 200 MiB
// two-entry archive and a 2,000-entry one.

#include <benchmark/benchmark.h>
#include <minizip/unzip.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchFolder.h"
#include "bench/PairedRatio.h"
#include "platform/zip/ZipArchiveReader.h"
#include "tools/zip/ZipWriter.h"

namespace {

namespace fs = std::filesystem;

// Every check on, with room for the archives measured.
constexpr platform::ZipLimits kLimits{std::uint64_t{1} << 30, std::uint64_t{1} << 30,
                                      std::uint64_t{1} << 30};

// Builds a deterministic byte string of the given size: the state is mixed from the seed, then for
// each byte goes through one multiply-add and keeps bits 16 to 21. The same seed always gives the
// same bytes, and different seeds give different entries.
std::string entryBytes(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  // The added 1 means seed 0 still starts from a state of 1 rather than 0.
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    // The six-bit mask keeps every byte in 0 to 63.
    bytes[i] = static_cast<char>((state >> 16) & 0x3f);
  }
  return bytes;
}

// Writes both archives once into a BenchFolder named "unzip": two.zip holds two entries of 100 <<
// 20 = 104,857,600 bytes each, and many.zip holds 2,000 entries of 16 KiB each.
struct Archives {
  Archives() : folder("unzip") {
    {
      // Each writer lives in its own block and is closed before the next archive is started. Both
      // writers get the same fixed time argument.
      ziptool::ZipWriter writer(folder.path() / "two.zip", 1428883200);
      writer.add("big.vxi", entryBytes(std::size_t{100} << 20, 1));
      writer.add("big.vxi.dat", entryBytes(std::size_t{100} << 20, 2));
      writer.close();
    }
    {
      ziptool::ZipWriter writer(folder.path() / "many.zip", 1428883200);
      for (int i = 0; i < 2000; ++i) {
        // Groups the entries 100 to a folder, so i = 1234 becomes "entries/12/1234.bin", with
        // folders 0 to 19. Each entry's seed is its index.
        writer.add("entries/" + std::to_string(i / 100) + "/" + std::to_string(i) + ".bin",
                   entryBytes(16 * 1024, static_cast<std::uint32_t>(i)));
      }
      writer.close();
    }
  }
  BenchFolder folder;
};

// The function-local static builds the archives on the first call and shares them between both
// captures. The benchmark calls this before measurePair, so building the archives happens outside
// the two measured callables.
Archives& archives() {
  static Archives instance;
  return instance;
}

// What a plain extraction does: every entry inflated and written where it says.
bool bareMinizip(const fs::path& archive, const fs::path& target) {
  // If the archive cannot be opened, the function returns false without touching the target
  // folder.
  unzFile zip = unzOpen64(archive.c_str());
  if (zip == nullptr) {
    return false;
  }
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  // The loop stops when minizip reports no further entry or when any step has set ok to false. In
  // that case the entry being handled is still finished off below.
  for (int status = unzGoToFirstFile(zip); ok && status == UNZ_OK; status = unzGoToNextFile(zip)) {
    char name[512];
    unz_file_info64 info;
    ok = unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK &&
         unzOpenCurrentFile(zip) == UNZ_OK;
    const fs::path path = target / name;
    fs::create_directories(path.parent_path());
    std::FILE* out = ok ? std::fopen(path.c_str(), "wb") : nullptr;
    ok = ok && out != nullptr;
    // unzReadCurrentFile returns the number of bytes read, up to the 64 KiB buffer, so the loop
    // ends when it returns 0 or less.
    for (int read = 0; ok && (read = unzReadCurrentFile(zip, buffer.data(),
                                                        static_cast<unsigned>(buffer.size()))) > 0;) {
      // A short write sets ok to false, which also ends the read loop.
      ok = std::fwrite(buffer.data(), 1, static_cast<std::size_t>(read), out) ==
           static_cast<std::size_t>(read);
    }
    if (out != nullptr) {
      std::fclose(out);
    }
    // The close is evaluated first, so it runs even after a failure. minizip checks the entry's
    // CRC at this close once the whole entry has been read.
    ok = unzCloseCurrentFile(zip) == UNZ_OK && ok;
  }
  unzClose(zip);
  return ok;
}

// Each callable clears and recreates its own folder ("ours" or "bare"), so every run extracts into
// an empty directory. declared is the only value carried out of the checked reader's run.
void BM_ZipReaderAgainstBareMinizip(benchmark::State& state, const char* name) {
  Archives& all = archives();
  const fs::path archive = all.folder.path() / name;
  const fs::path ours = all.folder.path() / "ours";
  const fs::path bare = all.folder.path() / "bare";
  std::uint64_t declared = 0;
  measurePair(
      state,
      [&] {
        fs::remove_all(ours);
        fs::create_directories(ours);
        platform::ZipArchiveReader reader(kLimits);
        const bool ok = reader.open(archive) && reader.extractAllTo(ours);
        // Reset on every run so the sum covers one extraction and does not add up across runs.
        declared = 0;
        for (const auto& entry : reader.entries()) {
          declared += entry.declaredBytes;
        }
        reader.close();
        return ok;
      },
      [&] {
        fs::remove_all(bare);
        fs::create_directories(bare);
        return bareMinizip(archive, bare);
      });
  // Uses the declaredBytes total from the last run of the checked reader. With 4 iterations, that
  // is four times the archive's total.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * declared));
}
// Runs a fixed 4 iterations with manual time, since each run extracts 200 MiB.
BENCHMARK_CAPTURE(BM_ZipReaderAgainstBareMinizip, two_entries_200MiB, "two.zip")
    ->Iterations(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// The 2,000-entry archive runs a fixed 8 iterations.
BENCHMARK_CAPTURE(BM_ZipReaderAgainstBareMinizip, entries_2000, "many.zip")
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
