/*
 * Checks InstallJournal, which keeps the state of a city install in one plist file inside a
 * folder. Each change is written at once, so a second instance on the same folder reads what the
 * first wrote. Loading rejects a journal it cannot trust and moves it aside. It also removes
 * temporary files left by a write that was cut off before its rename.
 */
#include "app/service/InstallJournal.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/files/FileOperations.h"
#include "tests/platform/files/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// A complete entry at the package-install step with one request time, used as the starting
// journal.
InstallJournal::Entry sample() {
  InstallJournal::Entry entry;
  entry.cityKey = "monaco";
  entry.cityId = "1";
  entry.mapCode = "monaco";
  entry.step = "package-install";
  entry.requestTimes.emplace("articles", platform::PlistDate(std::chrono::seconds(1700000000)));
  entry.packageInstalled = true;
  return entry;
}

TEST(InstallJournalTest, AnEntryIsWrittenAtEveryChangeAndReadBack) {
  ScratchFolder scratch;
  InstallJournal journal(scratch.path());
  // begin writes the entry, and setStep and setRequestTime each rewrite the file, so nothing more
  // is needed before the reread.
  journal.begin(sample());
  journal.setStep("pages");
  journal.setRequestTime("pages", platform::PlistDate(std::chrono::seconds(1700000100)));

  InstallJournal reread(scratch.path());
  const auto entry = reread.load();
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->cityKey, "monaco");
  EXPECT_EQ(entry->step, "pages");
  EXPECT_TRUE(entry->packageInstalled);
  // Two request times: articles from the sample and pages added afterwards.
  EXPECT_EQ(entry->requestTimes.size(), 2u);
  reread.clear();
  EXPECT_FALSE(fs::exists(journal.path()));
}

// A journal that cannot be trusted is kept aside and read as none.
TEST(InstallJournalTest, UntrustworthyJournalsAreKeptAside) {
  const auto plist = [](const std::string& key, const std::string& code, const std::string& step) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
           "<key>kind</key><string>install</string><key>cityKey</key><string>" + key +
           "</string><key>cityId</key><string>1</string><key>mapCode</key><string>" + code +
           "</string><key>step</key><string>" + step + "</string></dict></plist>";
  };
  // Only this case must load. Each other case breaks one rule: the file fails to parse, the root
  // is not a dictionary, the key is a parent reference or holds a slash, the map code leaves its
  // folder, or the step is not a known one.
  const std::string valid = plist("monaco", "monaco", "images");
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"truncated", valid.substr(0, valid.size() / 2)},
      {"not XML", "kind=install"},
      {"wrong shape", "<plist version=\"1.0\"><array/></plist>"},
      {"unsafe key", plist("..", "monaco", "images")},
      {"key with a slash", plist("a/b", "monaco", "images")},
      {"unsafe code", plist("monaco", "../x", "images")},
      {"unknown step", plist("monaco", "monaco", "unzip")},
  };
  for (const auto& c : cases) {
    ScratchFolder scratch;
    InstallJournal journal(scratch.path());
    // Each case gets a fresh folder, so the kept copy from one case cannot count toward the next.
    std::ofstream(journal.path(), std::ios::binary) << c.bytes;
    EXPECT_FALSE(journal.load().has_value()) << c.name;
    EXPECT_FALSE(fs::exists(journal.path())) << c.name;
    // A count of one shows the bad file was moved aside: not deleted, and not left under the
    // journal name.
    EXPECT_EQ(platform::countEntries(scratch.path()), 1u) << c.name;  // the kept copy
  }
  ScratchFolder scratch;
  InstallJournal journal(scratch.path());
  std::ofstream(journal.path(), std::ios::binary) << valid;
  EXPECT_TRUE(journal.load().has_value());
}

// A kill between writing a temporary file and renaming it leaves the temporary file; the
// load at the next start removes exactly those, with or without a journal beside them.
TEST(InstallJournalTest, TemporaryFilesOfACutWriteGoAtLoadAndNothingElse) {
  // A removed name is the journal name, then ".tmp-", then exactly six letters or digits. Each
  // name in others differs in one way: five or seven characters, a dot, no suffix, another prefix,
  // an extra leading letter, a corrupt copy, or an unrelated file.
  const std::vector<std::string> cutWrites = {"install-journal.plist.tmp-Ab12Cd",
                                              "install-journal.plist.tmp-000000"};
  const std::vector<std::string> others = {"install-journal.plist.tmp-Ab12C",
                                           "install-journal.plist.tmp-Ab12Cd7",
                                           "install-journal.plist.tmp-Ab.2Cd",
                                           "install-journal.plist.tmp-",
                                           "keychain.plist.tmp-Ab12Cd",
                                           "xinstall-journal.plist.tmp-Ab12Cd",
                                           "install-journal.plist.corrupt-20240101T000000Z",
                                           "monaco"};
  for (const bool withJournal : {false, true}) {
    SCOPED_TRACE(withJournal ? "with a journal" : "without a journal");
    ScratchFolder scratch;
    InstallJournal journal(scratch.path());
    if (withJournal) {
      journal.begin(sample());
    }
    for (const auto& name : cutWrites) {
      std::ofstream(scratch.path() / name, std::ios::binary) << "<?xml";
    }
    for (const auto& name : others) {
      std::ofstream(scratch.path() / name, std::ios::binary) << "kept";
    }
    // A directory with a matching name is kept too, so only regular files are removed.
    fs::create_directory(scratch.path() / "install-journal.plist.tmp-Dir123");

    InstallJournal reread(scratch.path());
    EXPECT_EQ(reread.load().has_value(), withJournal);
    for (const auto& name : cutWrites) {
      EXPECT_FALSE(fs::exists(scratch.path() / name)) << name;
    }
    for (const auto& name : others) {
      EXPECT_TRUE(fs::exists(scratch.path() / name)) << name;
    }
    EXPECT_TRUE(fs::is_directory(scratch.path() / "install-journal.plist.tmp-Dir123"));
    // Removing the temporary files leaves the journal itself in place when it exists.
    EXPECT_EQ(fs::exists(journal.path()), withJournal);
  }
}

}  // namespace
