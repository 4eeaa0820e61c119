// mapc compile writes the same bytes whatever the number of threads that compress and
// write its tiles, package catalog and name-browser archives included. Under
// ThreadSanitizer the compiler itself runs sanitized.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

// Every regular file below `root`, by relative path.
std::map<std::string, std::string> filesBelow(const fs::path& root) {
  // The map is keyed by the path relative to its run folder, so the two runs' files line up by
  // name. std::map iterates in key order, so the walk order does not depend on the directory
  // listing.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      // The file is read in binary mode into a string, so the files can be compared byte for byte.
      files[fs::relative(entry.path(), root).string()] = {std::istreambuf_iterator<char>(in),
                                                          std::istreambuf_iterator<char>()};
    }
  }
  return files;
}

TEST(ParallelCompileTest, MonacoIsTheSameOnOneThreadAndOnEight) {
  const fs::path monaco =
      fs::path(std::getenv("YPK_SHARED_DIR")) / "data" / "osm" / "monaco.osm.pbf";
  // The test fails at once when the Monaco extract is not under YPK_SHARED_DIR.
  ASSERT_TRUE(fs::exists(monaco));
  const struct Folder {
    // The process id in the folder name keeps test processes that run at the same time out of each
    // other's output.
    fs::path path = fs::temp_directory_path() / ("mapc_parallel_test_" + std::to_string(getpid()));
    Folder() {
      // Leftovers from an earlier run with the same pid are removed first. The destructor removes
      // the folder even when an ASSERT ends the test early.
      fs::remove_all(path);
      fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
  } scratch;
  const fs::path& folder = scratch.path;
  // Each job count writes under its own subfolder, "1" or "8", so the F, S and P outputs of the
  // two runs never mix.
  for (const char* jobs : {"1", "8"}) {
    const fs::path run = folder / jobs;
    // The two commands differ only in --jobs. Both packages are written: the whole Monaco box and
    // an "east" box inside it. Each run overwrites the shared log.
    const std::string command =
        std::string(MAPC_PATH) + " compile --input '" + monaco.string() + "' --output '" +
        (run / "F").string() + "' --service-tree '" + (run / "S").string() +
        "' --raw-roads 2 --package-dir '" + (run / "P").string() +
        "' --package monaco --box 7.349,43.71,7.491,43.77 --package east --box "
        "7.42,43.71,7.491,43.77 --catalog-layout '" +
        MONACO_CATALOG_LAYOUT + "' --jobs " + jobs + " > '" + (folder / "log").string() + "' 2>&1";
    // system() returns 0 only when the compiler exits with success, and the failure message names
    // the job count.
    ASSERT_EQ(std::system(command.c_str()), 0) << "--jobs " << jobs;
  }
  const std::map<std::string, std::string> one = filesBelow(folder / "1");
  const std::map<std::string, std::string> eight = filesBelow(folder / "8");
  // More than 300 files guards against two empty or near-empty outputs counting as equal.
  EXPECT_GT(one.size(), 300u);
  // The package catalog and the name-browser archives are among them.
  const auto holds = [&one](const std::string& suffix) {
    return std::any_of(one.begin(), one.end(),
                       [&suffix](const auto& file) { return file.first.ends_with(suffix); });
  };
  EXPECT_TRUE(holds("/Maps.json"));
  EXPECT_TRUE(holds("/package/nb_files/east.zip"));
  EXPECT_TRUE(holds("F/v1/world/x0533y0373l1.hgt"));
  // Equal counts, plus every path of the one-thread run found in the eight-thread run, mean the
  // two runs hold the same set of paths.
  ASSERT_EQ(one.size(), eight.size());
  for (const auto& [path, bytes] : one) {
    const auto twin = eight.find(path);
    ASSERT_NE(twin, eight.end()) << path;
    // EXPECT_TRUE on == keeps gtest from printing whole file contents when they differ. Only the
    // path is printed.
    EXPECT_TRUE(twin->second == bytes) << path;
  }
}

}  // namespace
