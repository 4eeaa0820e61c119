/*
 * Tests swapping the top-level entries of a target folder for those unpacked into a staging
 * folder, with a trash folder holding the moved-aside old entries and a record of the names being
 * swapped. The parameterised test builds by hand each state a kill could leave partway through,
 * then runs the roll-forward. Where the record exists, the test expects the swap to be finished;
 * where it does not, or cannot be read, it expects the old tree. In every case both the staging
 * and trash folders must be gone afterwards.
 */
#include "platform/files/StagedReplacement.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "platform/files/FileOperations.h"
#include "tests/platform/files/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

void writeTree(const fs::path& folder, const Tree& files) {
  for (const auto& [name, bytes] : files) {
    fs::create_directories((folder / name).parent_path());
    std::ofstream(folder / name, std::ios::binary) << bytes;
  }
}

// Only regular files are kept, keyed by path relative to folder, so two trees compare by file
// contents alone.
Tree readTree(const fs::path& folder) {
  Tree tree;
  for (const auto& entry : platform::deepEnumerate(folder)) {
    if (fs::is_regular_file(folder / entry)) {
      std::ifstream in(folder / entry, std::ios::binary);
      tree[entry.string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return tree;
}

// The city folder holds a store that is not replaced, two page folders and a page file;
// the new archive drops "b/" and brings "c/".
const Tree kOld = {{"store.sqlite", "S"}, {"a/1.html", "old a"}, {"b/2.html", "old b"},
                   {"index.html", "old i"}};
const Tree kNew = {{"a/1.html", "new a"}, {"c/3.html", "new c"}, {"index.html", "new i"}};
// Staged top-level names replace their namesakes whole: a/ and index.html are swapped and c/ is
// added, while b/ and store.sqlite, absent from staging, stay.
const Tree kAfter = {{"store.sqlite", "S"}, {"a/1.html", "new a"}, {"b/2.html", "old b"},
                     {"c/3.html", "new c"}, {"index.html", "new i"}};

struct KillState {
  const char* name;
  // How many entries of ["a", "c", "index.html"] were fully swapped, and whether the
  // next one's old namesake was already moved aside.
  int swapped;
  bool nextMovedAside;
  // Whether trash/moved and trash/entries.record exist; without them the roll-forward must keep
  // the old entries.
  bool recordWritten;
};

class StagedReplacementTest : public ::testing::TestWithParam<KillState> {
 protected:
  fs::path staging() const { return scratch / "unpack-x"; }
  fs::path target() const { return scratch / "x"; }
  fs::path trash() const { return scratch / "old-x"; }
  ScratchFolder scratch;
};

TEST_F(StagedReplacementTest, ReplacesExactlyTheStagedEntries) {
  writeTree(target(), kOld);
  writeTree(staging(), kNew);
  std::string error;
  ASSERT_TRUE(platform::replaceWithStagedEntries(staging(), target(), trash(), &error)) << error;
  EXPECT_EQ(readTree(target()), kAfter);
  // Success also removes the emptied staging folder and the trash holding the old entries.
  EXPECT_FALSE(fs::exists(staging()));
  EXPECT_FALSE(fs::exists(trash()));
}

// Every state a kill can leave, built by hand the way the replacement makes it.
TEST_P(StagedReplacementTest, RollForwardEndsWithTheNewEntries) {
  const KillState state = GetParam();
  writeTree(target(), kOld);
  writeTree(staging(), kNew);
  const std::vector<std::string> names = {"a", "c", "index.html"};
  if (state.recordWritten) {
    fs::create_directories(trash() / "moved");
    std::string record;
    for (const auto& name : names) {
      // The record lists the names in swap order, each followed by a NUL.
      record += name + '\0';
    }
    std::ofstream(trash() / "entries.record", std::ios::binary) << record;
  }
  for (int i = 0; i < state.swapped; ++i) {
    // c has no old namesake in the target, so for it only the second rename happens.
    if (fs::exists(target() / names[i])) {
      fs::rename(target() / names[i], trash() / "moved" / names[i]);
    }
    fs::rename(staging() / names[i], target() / names[i]);
  }
  // names[state.swapped] stays in range because the cases with nextMovedAside set have swapped at
  // 0 or 2.
  if (state.nextMovedAside && fs::exists(target() / names[state.swapped])) {
    fs::rename(target() / names[state.swapped], trash() / "moved" / names[state.swapped]);
  }
  platform::rollForwardStagedReplacement(staging(), target(), trash());
  // Once the record exists, the end state is the new tree even when no rename had happened yet.
  EXPECT_EQ(readTree(target()), state.recordWritten ? kAfter : kOld);
  EXPECT_FALSE(fs::exists(staging()));
  EXPECT_FALSE(fs::exists(trash()));
}

INSTANTIATE_TEST_SUITE_P(
    Kills, StagedReplacementTest,
    ::testing::Values(KillState{"BeforeTheRecord", 0, false, false},
                      KillState{"RecordWrittenNothingRenamed", 0, false, true},
                      KillState{"BetweenTheRenamesOfTheFirst", 0, true, true},
                      KillState{"AfterTheFirst", 1, false, true},
                      KillState{"BetweenTheRenamesOfTheLast", 2, true, true},
                      KillState{"AfterTheLast", 3, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StagedReplacementTest, AnUnreadableRecordPutsOldEntriesBack) {
  writeTree(target(), kOld);
  writeTree(staging(), kNew);
  fs::create_directories(trash() / "moved");
  // The record lacks the NUL after "a", so the moved-aside a must return and the staged entries be
  // discarded.
  std::ofstream(trash() / "entries.record", std::ios::binary) << "a";  // cut short
  fs::rename(target() / "a", trash() / "moved" / "a");
  platform::rollForwardStagedReplacement(staging(), target(), trash());
  EXPECT_EQ(readTree(target()), kOld);
  EXPECT_FALSE(fs::exists(staging()));
  EXPECT_FALSE(fs::exists(trash()));
}

}  // namespace
