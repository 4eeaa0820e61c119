/*
 * Tests unpackArchive against a city folder holding earlier pages, next to a sibling "outside"
 * folder that no entry may reach. Each test writes a zip with the ZipWriter helpers and unpacks it
 * with the default ApplicationSettings limits or with chosen ones. It then compares the scratch
 * tree before and after, so a refused archive must leave every file as it was. Cases cover
 * replacement of top-level entries, path tricks, a compression bomb, each size and count limit,
 * symbolic links, damaged archives and a timed run of random mutations.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/service/ApplicationSettings.h"
#include "app/service/ArchiveUnpacker.h"
#include "platform/files/FileOperations.h"
#include "tests/app/service/ZipWriter.h"
#include "tests/platform/files/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// The limits a guide is unpacked with.
const platform::ZipLimits kLimits = ApplicationSettings{}.archiveLimits;

// Reads the whole file as bytes; a missing file gives an empty string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A city folder beside a sibling that no entry may reach, with the pages of an
// earlier unpack.
class ArchiveUnpackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(city / "monacohtml");
    fs::create_directories(scratch / "outside");
    // old.html is the earlier unpack's page, and tests check it still reads "earlier" after a
    // refusal.
    writeFile(city / "monacohtml/old.html", "earlier");
  }

  // Everything below the scratch folder, relative to it, except the archive.
  std::vector<fs::path> tree() const {
    auto entries = platform::deepEnumerate(scratch.path());
    // The archive is left out because tests rewrite it between comparisons.
    std::erase_if(entries, [](const fs::path& p) { return p.filename() == "archive.zip"; });
    // Sorting makes the comparison independent of directory order.
    std::sort(entries.begin(), entries.end());
    return entries;
  }

  ScratchFolder scratch;
  const fs::path city = scratch / "monaco";
  const fs::path archive = scratch / "archive.zip";
};

// Top-level entries replace their namesakes whole: the archive's "monacohtml" is the
// new pages folder.
TEST_F(ArchiveUnpackerTest, UnpacksFilesAndFoldersReplacingTopLevelEntriesWhole) {
  ASSERT_TRUE(writeZip(archive, {{"monacohtml/", ""},
                                 {"monacohtml/annasmith.html", "<p>Anna</p>"},
                                 {"monacohtml/old.html", "newer"},
                                 {"monacohtml/css/style.css", "p{}"}}));
  // std::nullopt means success; any problem comes back as a value.
  EXPECT_EQ(unpackArchive(archive, city, kLimits), std::nullopt);
  EXPECT_EQ(readFile(city / "monacohtml/annasmith.html"), "<p>Anna</p>");
  EXPECT_EQ(readFile(city / "monacohtml/old.html"), "newer");
  EXPECT_EQ(readFile(city / "monacohtml/css/style.css"), "p{}");
  EXPECT_EQ(tree(), (std::vector<fs::path>{
                        "monaco", "monaco/monacohtml", "monaco/monacohtml/annasmith.html",
                        "monaco/monacohtml/css", "monaco/monacohtml/css/style.css",
                        "monaco/monacohtml/old.html", "outside"}));

  // A second archive holding only new.html wipes annasmith.html, old.html and css, because the
  // top-level folder is replaced whole.
  ASSERT_TRUE(writeZip(archive, {{"monacohtml/new.html", "new"}}));
  EXPECT_EQ(unpackArchive(archive, city, kLimits), std::nullopt);
  EXPECT_EQ(platform::deepEnumerate(city / "monacohtml"), std::vector<fs::path>{"new.html"});
}

TEST_F(ArchiveUnpackerTest, RefusesHostileOrBrokenArchivesWithoutTouchingAnything) {
  const auto before = tree();
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> entries;
  };
  // Each case is refused as a whole, including those with otherwise valid entries, such as
  // "parent" with monacohtml/a.html.
  const std::vector<Case> cases = {
      {"parent", {{"monacohtml/a.html", "a"}, {"../evil.html", "x"}}},
      {"nested parent", {{"monacohtml/../../outside/evil.html", "x"}}},
      {"absolute", {{"/tmp/x", "x"}}},
      {"backslashes", {{"a\\..\\b", "x"}}},
      {"drive", {{"C:/evil.html", "x"}}},
      {"dot", {{"./a.html", "x"}}},
      {"empty component", {{"monacohtml//a.html", "x"}}},
      {"long name", {{std::string(70000, 'a'), "x"}}},
      {"a file and a file below it", {{"monacohtml/a", "x"}, {"monacohtml/a/b", "y"}}},
      {"one name twice", {{"monacohtml/a", "x"}, {"monacohtml/a", "y"}}},
      {"empty archive", {}},
  };
  for (const auto& c : cases) {
    // Removing the archive first keeps a case from reading the previous case's archive.
    fs::remove(archive);
    writeZip(archive, c.entries);
    EXPECT_NE(unpackArchive(archive, city, kLimits), std::nullopt) << c.label;
    EXPECT_EQ(tree(), before) << c.label;
    EXPECT_EQ(readFile(city / "monacohtml/old.html"), "earlier") << c.label;
  }
}

TEST_F(ArchiveUnpackerTest, A300KBArchiveThatInflatesTo300MBIsRefusedWithTheFolderUnchanged) {
  // 300u << 20 is 300 MiB of zeros, which compresses to under 400 KiB.
  ASSERT_TRUE(writeZerosZip(archive, "monacohtml/bomb.html", 300u << 20));
  EXPECT_LT(fs::file_size(archive), 400u * 1024u);
  const auto before = tree();
  EXPECT_NE(unpackArchive(archive, city, kLimits), std::nullopt);
  EXPECT_EQ(tree(), before);
  EXPECT_EQ(readFile(city / "monacohtml/old.html"), "earlier");
}

TEST_F(ArchiveUnpackerTest, EachLimitRefusesTheArchiveWhateverItDeclares) {
  const auto before = tree();
  const std::string page(4000, 'p');
  struct Case {
    const char* label;
    platform::ZipLimits limits;
    bool refused;
  };
  // Two entries of 4000 bytes each: 8000 together, 2 in count.
  ASSERT_TRUE(writeZip(archive, {{"monacohtml/a.html", page}, {"monacohtml/b.html", page}}));
  const std::uint64_t size = fs::file_size(archive);
  // The fields follow the labels: archive size, entry size, total size, entry count. Each refused
  // case lowers one of them by one below what the archive needs, and the last meets each exactly,
  // which shows the limits are inclusive.
  const Case cases[] = {
      {"archive over its limit", {size - 1, 4000, 8000, 2}, true},
      {"an entry over its limit", {size, 3999, 8000, 2}, true},
      {"entries together over the total", {size, 4000, 7999, 2}, true},
      {"more entries than allowed", {size, 4000, 8000, 1}, true},
      {"everything at its limit", {size, 4000, 8000, 2}, false},
  };
  for (const Case& c : cases) {
    const auto problem = unpackArchive(archive, city, c.limits);
    EXPECT_EQ(problem.has_value(), c.refused) << c.label;
    if (c.refused) {
      EXPECT_EQ(tree(), before) << c.label;
    }
  }
  // Only the last case, with every limit met, unpacks, so b.html holds the page afterwards.
  EXPECT_EQ(readFile(city / "monacohtml/b.html"), page);
}

// A symbolic link in the folder is replaced as an entry of its own, never followed.
TEST_F(ArchiveUnpackerTest, NeverWritesThroughASymbolicLink) {
  // city/link points at the outside folder, and the entry link/evil.html must not land there.
  fs::create_directory_symlink(scratch / "outside", city / "link");
  ASSERT_TRUE(writeZip(archive, {{"link/evil.html", "x"}}));
  EXPECT_EQ(unpackArchive(archive, city, kLimits), std::nullopt);
  EXPECT_FALSE(fs::exists(scratch / "outside/evil.html"));
  // symlink_status does not follow links, so a directory here means the link was replaced by a
  // real folder.
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(city / "link")));
  EXPECT_EQ(readFile(city / "link/evil.html"), "x");
}

TEST_F(ArchiveUnpackerTest, RefusesTruncatedAndCorruptedArchivesAsAWhole) {
  ASSERT_TRUE(writeZip(
      archive, {{"monacohtml/a.html", "first page"}, {"monacohtml/old.html", "second page"}}));
  const std::string whole = readFile(archive);

  std::string corrupted = whole;
  const auto at = corrupted.find("second page");
  ASSERT_NE(at, std::string::npos);
  // One changed byte in the second entry leaves the first intact, so a.html staying absent shows
  // nothing is written unless every entry checks out.
  corrupted[at] = 'S';  // stored data no longer matches its CRC
  // Three damaged inputs in turn: the first half of the archive, the corrupted copy and an empty
  // file.
  for (const std::string& bytes : {whole.substr(0, whole.size() / 2), corrupted, std::string()}) {
    writeFile(archive, bytes);
    EXPECT_NE(unpackArchive(archive, city, kLimits), std::nullopt);
    EXPECT_FALSE(fs::exists(city / "monacohtml/a.html"));
    EXPECT_EQ(readFile(city / "monacohtml/old.html"), "earlier");
  }
}

// Byte flips and cuts of a real guide archive never crash the unpacker and never write
// outside the city folder.
TEST_F(ArchiveUnpackerTest, SurvivesMutatedGuideArchives) {
  const char* data = std::getenv("YPK_DATA_DIR");
  // Without the variable the path is empty, so the generated archive below is used.
  fs::path source = data == nullptr ? fs::path() : fs::path(data) / "guide/guides/1/html.zip";
  std::string original;
  if (fs::exists(source)) {
    original = readFile(source);
  } else {
    // Without the generated guide, an archive of the same shape stands in.
    std::vector<std::pair<std::string, std::string>> pages;
    for (int i = 0; i < 20; ++i) {
      pages.emplace_back("monacohtml/picker" + std::to_string(i) + ".html",
                         std::string(200 + i * 13, static_cast<char>('a' + i)));
    }
    ASSERT_TRUE(writeZip(archive, pages));
    original = readFile(archive);
  }
  ASSERT_FALSE(original.empty());
  // A fixed seed makes every run apply the same mutations.
  std::mt19937 random(20160306);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const auto outsideBefore = platform::deepEnumerate(scratch / "outside");
  // At most 300 rounds and at most 20 seconds, whichever ends first.
  for (int round = 0; round < 300 && std::chrono::steady_clock::now() < deadline; ++round) {
    std::string mutated = original;
    if (round % 3 == 0) {
      // One round in three truncates to a random length below the full size; original is
      // non-empty, so the modulo never divides by zero.
      mutated.resize(random() % mutated.size());
    } else {
      for (int flips = 1 + static_cast<int>(random() % 8); flips > 0; --flips) {
        // Flips one random bit in a random byte, 1 to 8 times per round.
        mutated[random() % mutated.size()] ^= static_cast<char>(1u << (random() % 8));
      }
    }
    writeFile(archive, mutated);
    // The result is ignored, since only crashes and writes outside matter here.
    unpackArchive(archive, city, kLimits);
    for (const auto& entry : platform::deepEnumerate(scratch.path())) {
      // The first component of each path relative to scratch must be one of the three names
      // present before the run.
      const auto top = *entry.begin();
      ASSERT_TRUE(top == "monaco" || top == "outside" || top == "archive.zip") << entry;
    }
  }
  // The entries inside outside must be unchanged too, not only the top-level names.
  EXPECT_EQ(platform::deepEnumerate(scratch / "outside"), outsideBefore);
}

}  // namespace
