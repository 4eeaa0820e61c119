// Runs a fuzz target without a fuzzing engine: every file of the corpus folders
// given on the command line, then a seeded mutation run over them. The run is
// deterministic, so a failure repeats with the same arguments. An input during which the
// heap grows by more than the stated bound fails the run, so that every parser is also
// held to a memory limit.
//
//   <target> [-runs=N] [-seed=S] [-peak_mb=M] CORPUS_DIR_OR_FILE...

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/AllocationMeter.h"

// Supplied by the fuzz target linked with this driver; the driver ignores its return value.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Declared weak, so a target that defines no initializer leaves this symbol null, and main checks
// for that before calling it.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

using Input = std::vector<std::uint8_t>;

constexpr unsigned long kDefaultRuns = 4000;
constexpr unsigned long kDefaultSeed = 20261213;
constexpr unsigned long kDefaultPeakMiB = 64;
// Applied only to mutated inputs in Mutator::next; corpus files are replayed at whatever size they
// have.
constexpr std::size_t kMaxInputSize = 16384;
constexpr int kMaxMutationsPerInput = 4;
// Bytes that sit on the edges of the formats under test: terminators, prefix
// codes, the printable range, escapes and separators.
constexpr std::uint8_t kInterestingBytes[] = {0,   1,   2,   30,  31,  32,  '%', '#', '/',
                                              ',', '0', 'f', 'F', 'G', 127, 128, 255, '\n'};

// Copies the input into an allocation of exactly its size, so that the
// sanitizers see any read beyond it. Answers how much the heap grew at most while the
// target ran.
std::size_t runOne(const Input& input) {
  const std::size_t size = input.size();
  // An empty input still gets a one-byte allocation so the pointer is non-null, while the target
  // is told the size is 0.
  std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[size == 0 ? 1 : size]);
  std::copy(input.begin(), input.end(), exact.get());
  // Opened only after the copy is made and just before the call, so the growth it reports spans
  // the target's run.
  allocation_meter::PeakScope scope;
  LLVMFuzzerTestOneInput(exact.get(), size);
  return scope.growth();
}

// Fails the run when an input made the heap grow past the bound, keeping the input.
void checkPeak(std::size_t growth, std::size_t bound, const Input& input, const char* what) {
  // Growth equal to the bound passes; with the default of 64 MiB, 67108864 bytes is still allowed.
  if (growth <= bound) {
    return;
  }
  // A fixed name in the working directory, overwritten by each failing run; only one is written,
  // since exit follows.
  const char* const kept = "peak-reproducer.bin";
  std::ofstream(kept, std::ios::binary)
      .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
  std::fprintf(stderr, "%s of %zu bytes made the heap grow by %zu bytes, past the bound of %zu; "
               "kept as %s\n", what, input.size(), growth, bound, kept);
  std::exit(1);
}

// Replaces the input with the file's whole contents as raw bytes; answers false only when the file
// cannot be opened.
bool readFile(const std::filesystem::path& path, Input& input) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return false;
  }
  input.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

// A directory contributes only the regular files directly inside it, with no recursion; any other
// location is read as a single file. The error_code overloads report filesystem errors through the
// code instead of throwing.
bool collectCorpus(const char* location, std::vector<Input>& corpus) {
  std::error_code error;
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(location, error)) {
    for (const auto& entry : std::filesystem::directory_iterator(location, error)) {
      if (entry.is_regular_file()) {
        files.push_back(entry.path());
      }
    }
    // Sorting by path makes the replay order, and so the mutator's starting pool, independent of
    // the order the directory lists its entries.
    std::sort(files.begin(), files.end());
  } else {
    files.emplace_back(location);
  }
  for (const auto& path : files) {
    Input input;
    if (!readFile(path, input)) {
      std::fprintf(stderr, "cannot read corpus file %s\n", path.c_str());
      // The first unreadable file stops collection, and main then exits with status 2.
      return false;
    }
    corpus.push_back(std::move(input));
  }
  return true;
}

// All of its choices come from one mt19937_64, so the same seed and corpus order give the same
// inputs. It keeps a reference to the corpus, which must outlive it unchanged; with an empty
// corpus every input starts empty.
class Mutator {
 public:
  Mutator(unsigned long seed, const std::vector<Input>& corpus) : random_(seed), corpus_(corpus) {}

  Input next() {
    Input input = corpus_.empty() ? Input{} : corpus_[below(corpus_.size())];
    // This gives one to kMaxMutationsPerInput mutations, so 1 to 4.
    const std::size_t mutations = 1 + below(kMaxMutationsPerInput);
    for (std::size_t i = 0; i < mutations; ++i) {
      mutate(input);
    }
    if (input.size() > kMaxInputSize) {
      input.resize(kMaxInputSize);
    }
    return input;
  }

 private:
  std::size_t below(std::size_t bound) {
    // A bound of 0 answers 0 instead of building a distribution with an upper end below its lower
    // one; below(1) is always 0.
    return bound == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
  }

  std::uint8_t anyByte() { return static_cast<std::uint8_t>(below(256)); }

  void mutate(Input& input) {
    // Drawn once from 0 to size, so it may be the end; it serves as the insert, erase, splice or
    // cut point depending on the case chosen.
    const std::size_t where = below(input.size() + 1);
    // Cases 0 to 6 and the default for 7 are each taken with a chance of one in eight.
    switch (below(8)) {
      case 0:
        if (!input.empty()) {
          input[below(input.size())] ^= static_cast<std::uint8_t>(1u << below(8));
        }
        break;
      case 1:
        if (!input.empty()) {
          input[below(input.size())] = anyByte();
        }
        break;
      case 2:
        if (!input.empty()) {
          input[below(input.size())] = kInterestingBytes[below(std::size(kInterestingBytes))];
        }
        break;
      case 3: {
        // All bytes go in at the same position, so each lands before the previous one. Even steps
        // take an interesting byte, odd steps a random one.
        const std::size_t count = 1 + below(8);
        for (std::size_t i = 0; i < count; ++i) {
          input.insert(input.begin() + static_cast<std::ptrdiff_t>(where),
                       i % 2 ? anyByte() : kInterestingBytes[below(std::size(kInterestingBytes))]);
        }
        break;
      }
      case 4: {
        // Clipped to what follows where; with where at the end, count is 0 and nothing is erased,
        // which also covers an empty input.
        const std::size_t count = std::min(input.size() - where, 1 + below(16));
        input.erase(input.begin() + static_cast<std::ptrdiff_t>(where),
                    input.begin() + static_cast<std::ptrdiff_t>(where + count));
        break;
      }
      case 5: {
        if (input.empty()) {
          break;
        }
        const std::size_t from = below(input.size());
        const std::size_t count = std::min(input.size() - from, 1 + below(64));
        // The chunk is copied first because inserting a range of input into itself could
        // reallocate and invalidate the source iterators.
        const Input chunk(input.begin() + static_cast<std::ptrdiff_t>(from),
                          input.begin() + static_cast<std::ptrdiff_t>(from + count));
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(where), chunk.begin(),
                     chunk.end());
        break;
      }
      case 6: {
        if (corpus_.empty()) {
          break;
        }
        const Input& other = corpus_[below(corpus_.size())];
        // Keeps input up to where, then appends other's tail from from. For example, "abcd" with
        // where 2 and "wxyz" with from 3 gives "abz".
        const std::size_t from = below(other.size() + 1);
        input.resize(where);
        input.insert(input.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
        break;
      }
      default:
        // Case 7 truncates at where; when where equals the size, the input stays the same.
        input.resize(where);
        break;
    }
  }

  std::mt19937_64 random_;
  const std::vector<Input>& corpus_;
};

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize != nullptr) {
    LLVMFuzzerInitialize(&argc, &argv);
  }
  unsigned long runs = kDefaultRuns;
  unsigned long seed = kDefaultSeed;
  unsigned long peakMiB = kDefaultPeakMiB;
  std::vector<Input> corpus;
  // Flags may appear anywhere, and every other argument is a corpus location. strtoul yields 0 for
  // a value with no digits, so "-runs=" means no mutations.
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-runs=", 6) == 0) {
      runs = std::strtoul(argv[i] + 6, nullptr, 10);
    } else if (std::strncmp(argv[i], "-seed=", 6) == 0) {
      seed = std::strtoul(argv[i] + 6, nullptr, 10);
    } else if (std::strncmp(argv[i], "-peak_mb=", 9) == 0) {
      peakMiB = std::strtoul(argv[i] + 9, nullptr, 10);
    } else if (!collectCorpus(argv[i], corpus)) {
      return 2;
    }
  }
  // MiB to bytes: 64 << 20 is 67108864.
  const std::size_t bound = static_cast<std::size_t>(peakMiB) << 20;

  std::size_t highest = 0;
  for (const Input& input : corpus) {
    const std::size_t growth = runOne(input);
    checkPeak(growth, bound, input, "a corpus input");
    highest = std::max(highest, growth);
  }
  // The empty input always runs once, but its growth is neither checked nor counted in highest.
  runOne(Input{});
  // Built only after every corpus location is loaded, so splices can draw from the whole corpus.
  Mutator mutator(seed, corpus);
  for (unsigned long run = 0; run < runs; ++run) {
    const Input input = mutator.next();
    const std::size_t growth = runOne(input);
    checkPeak(growth, bound, input, "a mutated input");
    highest = std::max(highest, growth);
  }
  std::printf("replayed %zu corpus inputs and %lu mutations (seed %lu); heap growth at most %zu "
              "bytes of %lu MiB allowed\n",
              corpus.size(), runs, seed, highest, peakMiB);
  return 0;
}
