// The cache index "meta": its line form, which lines and names it takes, and that reading
// and removing never reach past the cache folder.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/vxcc/fcd/FcdCacheIndex.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

// A cache folder inside a scratch folder, so that files "beside" the cache can be planted.
struct CacheBeside {
  // The scratch member is built before this body runs, so the cache folder is made inside it, and
  // anything written straight into scratch lies one level above the cache.
  CacheBeside() { std::filesystem::create_directory(cache()); }
  std::string cache() const { return scratch / "cache"; }
  // Every read, write and remove call below receives the folder with its trailing slash, and at()
  // relies on that slash to join a bare name.
  std::string folder() const { return cache() + "/"; }
  std::string at(const std::string& name) const { return folder() + name; }
  // Writes the given text as the whole index before reading, so each check sees exactly that text
  // and nothing left from an earlier write.
  FcdCacheIndex readWith(const std::string& meta) const {
    writeWholeFile(at("meta"), meta);
    return FcdCacheIndex::read(folder());
  }
  ScratchFolder scratch;
};

// Keys go in out of order (b before a) yet come out sorted, with all file lines before all counter
// lines.
TEST(FcdCacheIndexTest, WritesFileEntriesFirstThenCountersAndReadsThemBack) {
  CacheBeside cache;
  FcdCacheIndex index;
  index.tripFiles["2026-01-02T10:00:00+0100#b"] = {"200"};
  index.tripFiles["2026-01-02T09:00:00+0100#a"] = {"100", "101"};
  index.chunkCounters["2026-01-02T09:00:00+0100#a"] = 3;
  index.chunkCounters["2026-01-02T11:00:00+0100#c"] = -7;
  // The entries name files that must exist and hold bytes, because reading drops entries whose
  // file is missing or empty.
  for (const char* name : {"100", "101", "200"}) {
    writeWholeFile(cache.at(name), "packet");
  }
  ASSERT_TRUE(index.write(cache.folder()));
  EXPECT_EQ(readWholeFile(cache.at("meta")),
            "2026-01-02T09:00:00+0100#a[@/0]100\n"
            "2026-01-02T09:00:00+0100#a[@/0]101\n"
            "2026-01-02T10:00:00+0100#b[@/0]200\n"
            "2026-01-02T09:00:00+0100#a[@/1]3\n"
            "2026-01-02T11:00:00+0100#c[@/1]-7\n");
  // A successful write leaves no file named meta.tstmp beside the index.
  EXPECT_FALSE(std::filesystem::exists(cache.at("meta.tstmp")));

  const FcdCacheIndex back = FcdCacheIndex::read(cache.folder());
  EXPECT_EQ(back.tripFiles, index.tripFiles);
  EXPECT_EQ(back.chunkCounters, index.chunkCounters);
  // Two is the number of keys in tripFiles; counting every trip name in both maps (a, b and c)
  // would give three.
  EXPECT_EQ(back.tripCount(), 2u);
}

TEST(FcdCacheIndexTest, TakesOnlyEntriesNamingRegularNonEmptyFilesDirectlyInTheFolder) {
  CacheBeside cache;
  writeWholeFile(cache.at("100"), "packet");
  writeWholeFile(cache.at("0"), "packet");
  writeWholeFile(cache.at("102"), "");
  std::filesystem::create_directory(cache.at("103"));
  writeWholeFile(cache.at("103/x"), "packet");
  writeWholeFile(cache.scratch / "outside", "packet");
  // This link sits inside the cache and points at a file outside it; entry 104 must be refused
  // even though the target is a regular non-empty file.
  std::filesystem::create_symlink(cache.scratch / "outside", cache.at("104"));
  std::filesystem::create_directory(cache.at("12"));
  writeWholeFile(cache.at("12/34"), "packet");
  // Twenty-one digits is one past the longest accepted name, which is twenty digits.
  const std::string digits21(21, '1');
  writeWholeFile(cache.at(digits21), "packet");
  const std::string digits20(20, '9');
  writeWholeFile(cache.at(digits20), "packet");

  std::string meta;
  // Of these lines only T's 100 and 0 and U's twenty-digit name survive; a line carrying a second
  // marker of either kind yields neither a file nor a counter.
  for (const std::string& line : std::vector<std::string>{
           "T[@/0]100",      // kept
           "T[@/0]101",      // no such file
           "T[@/0]102",      // empty
           "T[@/0]103",      // a folder
           "T[@/0]104",      // a link
           "T[@/0]../meta",  // not cache file names
           "T[@/0]/etc/passwd",
           "T[@/0]12/34",
           "T[@/0]",
           "T[@/0]" + digits21,
           "T[@/0]0",            // "0" is a name like any other
           "T[@/0]100",          // listed before
           "U[@/0]" + digits20,  // 20 digits is the longest name
           "T[@/0]100[@/1]5",    // both markers
           "T[@/0]100[@/0]100",  // one marker twice
           "no marker",
       }) {
    meta += line + "\n";
  }
  const FcdCacheIndex index = cache.readWith(meta);
  // File names keep the order of their lines, and the second 100 line adds nothing.
  EXPECT_EQ(index.tripFiles.at("T"), (std::vector<std::string>{"100", "0"}));
  EXPECT_EQ(index.tripFiles.at("U"), (std::vector<std::string>{digits20}));
  EXPECT_EQ(index.tripFiles.size(), 2u);
  EXPECT_TRUE(index.chunkCounters.empty());
}

TEST(FcdCacheIndexTest, ReadsCountersAsAtoiDoesWithinTheIntRange) {
  CacheBeside cache;
  // A's later line overwrites 12 with 13. Out-of-range values clamp to INT_MAX or INT_MIN. Both x
  // and an empty value read as 0. " 7 apples" reads as 7 by skipping the space and stopping at the
  // first non-digit. The last line has no line break and is still read.
  const FcdCacheIndex index = cache.readWith(
      "A[@/1]12\nB[@/1]99999999999\nC[@/1]-5\nD[@/1]x\nE[@/1]\nF[@/1]-99999999999\n"
      "G[@/1] 7 apples\nA[@/1]13");
  const std::map<std::string, int32_t> expected{{"A", 13}, {"B", INT_MAX}, {"C", -5}, {"D", 0},
                                                {"E", 0},  {"F", INT_MIN}, {"G", 7}};
  EXPECT_EQ(index.chunkCounters, expected);
}

// The index is read in pieces of 254 characters, and each piece is searched for a marker on its
// own.
TEST(FcdCacheIndexTest, JudgesEveryPieceOfALongLineAlone) {
  CacheBeside cache;
  writeWholeFile(cache.at("7"), "packet");
  const std::string filler254(254, 'y');
  const std::string filler252(252, 'y');
  // Traced: the 254 y's fill the first piece, so "A[@/1]7" is a whole second piece. The 252 y's
  // plus "[@" fill one piece and "/1]9" starts the next, so no counter 9 appears. The 248 B's plus
  // "[@/0]7" are exactly 254 characters, and the newline follows alone.
  const FcdCacheIndex index = cache.readWith(
      // The entry starts the second piece of the line.
      filler254 + "A[@/1]7\n" +
      // The marker falls across two pieces: neither piece holds it.
      filler252 + "[@/1]9\n" +
      // A piece of exactly 254 characters, its line break a piece of its own.
      std::string(248, 'B') + "[@/0]7\n" +
      // 10,000 characters with no marker, then an entry of its own line.
      std::string(10000, 'z') + "\nC[@/1]1\n");
  EXPECT_EQ(index.chunkCounters, (std::map<std::string, int32_t>{{"A", 7}, {"C", 1}}));
  EXPECT_EQ(index.tripFiles.at(std::string(248, 'B')), (std::vector<std::string>{"7"}));
}

TEST(FcdCacheIndexTest, KeepsWhatItBuildsBoundedWhateverTheIndexLength) {
  CacheBeside cache;
  std::string meta;
  // Creates 600 non-empty files spread over trip0, trip1 and trip2 in turn, followed by 100,000
  // distinct counter names.
  for (int file = 0; file < 600; ++file) {
    writeWholeFile(cache.at(std::to_string(1000 + file)), "p");
    meta += "trip" + std::to_string(file % 3) + "[@/0]" + std::to_string(1000 + file) + "\n";
  }
  for (int line = 0; line < 100000; ++line) {
    meta += "counted trip " + std::to_string(line) + "[@/1]" + std::to_string(line) + "\n";
  }
  const FcdCacheIndex index = cache.readWith(meta);
  std::size_t files = 0;
  for (const auto& entry : index.tripFiles) {
    files += entry.second.size();
  }
  // However many lines there are, the file entries kept across all trips total exactly the cap,
  // taken in line order.
  EXPECT_EQ(files, FcdCacheIndex::kMaxFiles);
  EXPECT_EQ(index.tripFiles.at("trip0").front(), "1000") << "the first entries are the ones kept";
  // Counters are bounded as well, by one more than the file cap.
  EXPECT_LE(index.chunkCounters.size(), FcdCacheIndex::kMaxFiles + 1);
}

TEST(FcdCacheIndexTest, AnIndexThatIsNoRegularFileReadsEmpty) {
  CacheBeside cache;
  writeWholeFile(cache.at("100"), "packet");
  writeWholeFile(cache.scratch / "planted", "T[@/0]100\nT[@/1]4\n");
  // The index name is a link to a readable index outside the cache; reading ignores it rather than
  // following it.
  std::filesystem::create_symlink(cache.scratch / "planted", cache.at("meta"));
  EXPECT_EQ(FcdCacheIndex::read(cache.folder()).tripCount(), 0u);
  EXPECT_TRUE(FcdCacheIndex::read(cache.folder()).chunkCounters.empty());

  // Rewriting replaces the link itself; the file it pointed to stays as it was.
  FcdCacheIndex index;
  index.chunkCounters["T"] = 1;
  // Writing replaces the link with a regular file instead of writing through it.
  ASSERT_TRUE(index.write(cache.folder()));
  EXPECT_EQ(readWholeFile(cache.scratch / "planted"), "T[@/0]100\nT[@/1]4\n");
  EXPECT_EQ(readWholeFile(cache.at("meta")), "T[@/1]1\n");

  std::filesystem::remove(cache.at("meta"));
  // When a folder has the index's name, reading yields nothing and writing fails without removing
  // the folder.
  std::filesystem::create_directory(cache.at("meta"));
  EXPECT_TRUE(FcdCacheIndex::read(cache.folder()).chunkCounters.empty());
  EXPECT_FALSE(index.write(cache.folder())) << "a folder under the index's name stays";
  EXPECT_TRUE(std::filesystem::is_directory(cache.at("meta")));
  EXPECT_TRUE(FcdCacheIndex::read("").chunkCounters.empty());
}

TEST(FcdCacheIndexTest, RemovesOnlyRegularFilesDirectlyInTheFolder) {
  CacheBeside cache;
  // A file named meta one level above the cache, which "../meta" would reach if the name were
  // joined unchecked.
  writeWholeFile(cache.scratch / "meta", "outside");
  writeWholeFile(cache.scratch / "outside", "outside");
  std::filesystem::create_directory(cache.at("12"));
  writeWholeFile(cache.at("12/34"), "inside a subfolder");
  std::filesystem::create_directory(cache.at("55"));
  std::filesystem::create_symlink(cache.scratch / "outside", cache.at("56"));
  const std::string digits21(21, '3');
  writeWholeFile(cache.at(digits21), "too long a name");
  writeWholeFile(cache.at("0"), "packet");
  writeWholeFile(cache.at("77"), "packet");

  struct Case {
    std::string name;
    bool removed;
  };
  // Only plain names of existing regular files directly in the folder are removed. Path pieces,
  // the empty name, folders, links, twenty-one digits and the missing 78 all return false.
  for (const Case& c : std::vector<Case>{{"../meta", false},
                                         {"/etc/passwd", false},
                                         {"12/34", false},
                                         {"", false},
                                         {"12", false},
                                         {"55", false},
                                         {"56", false},
                                         {digits21, false},
                                         {"78", false},
                                         {"0", true},
                                         {"77", true}}) {
    EXPECT_EQ(removeFcdCacheFile(cache.folder(), c.name), c.removed) << c.name;
  }
  // A second removal of the same name returns false because the file is already gone.
  EXPECT_FALSE(removeFcdCacheFile(cache.folder(), "77")) << "removed once";
  EXPECT_FALSE(removeFcdCacheFile("", "77")) << "no folder is no folder, never the working one";
  // Every file that the refused names could have reached is still there with its content.
  EXPECT_EQ(readWholeFile(cache.scratch / "meta"), "outside");
  EXPECT_EQ(readWholeFile(cache.scratch / "outside"), "outside");
  EXPECT_EQ(readWholeFile(cache.at("12/34")), "inside a subfolder");
  EXPECT_TRUE(std::filesystem::is_directory(cache.at("55")));
  EXPECT_TRUE(std::filesystem::is_symlink(cache.at("56")));
  EXPECT_TRUE(std::filesystem::exists(cache.at(digits21)));
  EXPECT_FALSE(std::filesystem::exists(cache.at("0")));
  EXPECT_FALSE(std::filesystem::exists(cache.at("77")));
}

}  // namespace
