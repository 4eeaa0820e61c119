// The application killed at points of an install, then run again: the next run reports
// what recovery found, resumes, and ends with the guide whole and nothing of the run
// left. The stand-ins run in this process, the application as a child with its own home.
// One CTest test per kill case. A few kills come at seeded random times within the
// length of an uninterrupted install measured in the same test.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "platform/files/FileOperations.h"
#include "platform/json/JsonValue.h"
#include "platform/plist/PlistFile.h"
#include "tests/app/service/ZipWriter.h"
#include "tests/platform/files/ScratchFolder.h"
#include "tests/tools/standin/program_process.h"
#include "tools/guideservice/GuideService.h"
#include "tools/mapdata_service/MapDataService.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path dataDir() {
  const char* dir = std::getenv("YPK_DATA_DIR");
  return dir == nullptr ? fs::path() : fs::path(dir);
}

struct ChildRun {
  int status = -1;
  std::string output;
};

// What the run is killed at: a step (given to the child as --exit-at), a held request
// (SIGKILL once the stand-in holds it), or a time drawn from a seed.
struct KillCase {
  enum class Held { None, HalfTheImages, Archive, MapFile };
  const char* name;
  const char* exitAt = "";
  Held held = Held::None;
  // Nonzero: killed at a time drawn with this seed within an uninterrupted install.
  unsigned seed = 0;
};

void PrintTo(const KillCase& c, std::ostream* out) { *out << c.name; }

// The map file answers this many bytes, then stalls: the kill comes during the stall.
constexpr std::size_t kMapBytesBeforeStall = 200000;

struct SpotImage {
  std::string name;  // in the city's images folder
  std::string path;  // as the upload stand-in sees it
};

// Both stand-ins in this process and a fresh home for the application run as a child.
class InstallRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(dataDir() / "guide" / "cities.json") ||
        !fs::is_directory(dataDir() / "mapservice" / "v1")) {
      GTEST_SKIP() << "run monaco_guide and monaco_maps first";
    }
    fs::copy(dataDir() / "mapservice", scratch / "mapservice", fs::copy_options::recursive);
    maps = std::make_unique<standin::MapDataService>(scratch / "mapservice");
    maps->start();
    guide = std::make_unique<standin::GuideService>(dataDir() / "guide");
    useHome("home");
  }

  void useHome(const std::string& name) { ::setenv("YPK_HOME", (scratch / name).c_str(), 1); }

  std::vector<std::string> arguments(const char* exitAt) const {
    std::vector<std::string> args;
    if (exitAt != nullptr && *exitAt != '\0') {
      args = {"--exit-at", exitAt};
    }
    for (const std::string& a :
         {std::string("--headless"), std::string("install"), std::string("monaco"),
          std::string("--guide"), guide->guideRoot(), std::string("--upload"), guide->uploadBase(),
          std::string("--media"), guide->mediaBase(), std::string("--map-host"),
          "127.0.0.1:" + std::to_string(maps->port()), std::string("--summary"),
          (scratch / "summary.json").string()}) {
      args.push_back(a);
    }
    return args;
  }

  static ChildRun finish(standin::testing::ProgramProcess& child) {
    ChildRun run;
    for (std::string line = child.readLine(); !line.empty(); line = child.readLine()) {
      run.output += line;
    }
    run.status = child.stopWith(0);
    return run;
  }

  ChildRun runToEnd(const char* exitAt = nullptr) {
    standin::testing::ProgramProcess child(YPK_EXIT_AT_EXECUTABLE, arguments(exitAt));
    return finish(child);
  }

  platform::PlistDictionary summary() const {
    std::ifstream in(scratch / "summary.json");
    const auto json = platform::parseJson(std::string(std::istreambuf_iterator<char>(in), {}));
    return json && json->get<platform::PlistDictionary>() ? *json->get<platform::PlistDictionary>()
                                                         : platform::PlistDictionary{};
  }

  // Monaco's spot images in the order the articles list them.
  std::vector<SpotImage> spotImages() const {
    std::vector<SpotImage> images;
    const auto records = platform::parseJson(guide->servedRecords("1"));
    const auto* list = records ? records->get<platform::PlistArray>() : nullptr;
    for (const auto& value : list ? *list : platform::PlistArray{}) {
      const auto* record = value.get<platform::PlistDictionary>();
      const auto url = record ? record->find("image_url") : platform::PlistDictionary::const_iterator{};
      const auto name = record ? record->find("imagelocation") : url;
      if (record == nullptr || url == record->end() || name == record->end() ||
          url->second.get<std::string>() == nullptr || name->second.get<std::string>() == nullptr) {
        continue;
      }
      const std::string& address = *url->second.get<std::string>();
      images.push_back({*name->second.get<std::string>(),
                        address.substr(std::min(address.size(), guide->uploadBase().size()))});
    }
    return images;
  }

  std::set<std::string> presentImages() const {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(documents() / "monaco" / "monacoimages", ec)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // Starts a run and kills it once the held request is held (or the map file stalls).
  void killWhileHeld(KillCase::Held held) {
    standin::Rule hold = standin::Rule::text("", 503);  // never sent: the child is gone
    hold.hold = true;
    const std::vector<SpotImage> images = spotImages();
    if (held == KillCase::Held::HalfTheImages) {
      ASSERT_FALSE(images.empty());
      guide->upload().on("GET", images[images.size() / 2].path).next(1, hold);
    } else if (held == KillCase::Held::Archive) {
      guide->guide().on("POST", standin::GuideService::kArchivePath).next(1, hold);
    } else {
      maps->script("v1/*/package/monaco.tsm",
                   standin::MapDataScript().stallAfter(kMapBytesBeforeStall, 60s), 1);
    }
    standin::testing::ProgramProcess child(YPK_EXIT_AT_EXECUTABLE, arguments(nullptr));
    if (held == KillCase::Held::HalfTheImages) {
      ASSERT_TRUE(guide->upload().waitForHeld(1, 120s));
    } else if (held == KillCase::Held::Archive) {
      ASSERT_TRUE(guide->guide().waitForHeld(1, 120s));
    } else {
      ASSERT_TRUE(maps->waitForHits("v1/*/package/monaco.tsm", 1, 120s, "GET"));
      // The bytes before the stall may still be on their way to the partial file.
      ASSERT_TRUE(waitForPartialMapFile(120s));
    }
    EXPECT_EQ(child.stopWith(SIGKILL), -1);
    guide->upload().releaseHeld();
    guide->guide().releaseHeld();
  }

  // True once a partial download under the child's home holds bytes: its name is a
  // digest of the address, with no extension (the validator beside it has one).
  bool waitForPartialMapFile(std::chrono::seconds limit) const {
    const fs::path incomplete = scratch / "home" / "tmp" / "Incomplete";
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      std::error_code error;
      for (fs::directory_iterator it(incomplete, error), end; !error && it != end;
           it.increment(error)) {
        if (!it->path().has_extension() && it->is_regular_file(error) &&
            it->file_size(error) > 0 && !error) {
          return true;
        }
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // Measures an uninterrupted install in a home of its own, then kills a run at a
  // time drawn from the seed within that length.
  void killAtRandom(unsigned seed) {
    useHome("measured");
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(runToEnd().status, 0);
    const auto length = std::chrono::steady_clock::now() - started;
    useHome("home");
    std::mt19937 draw(seed);
    const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(length) *
                    std::uniform_real_distribution<double>(0.05, 0.95)(draw);
    standin::testing::ProgramProcess child(YPK_EXIT_AT_EXECUTABLE, arguments(nullptr));
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(at.count())));
    child.stopWith(SIGKILL);
    RecordProperty("killedAfterMs", static_cast<int>(at.count()));
  }

  fs::path documents() const { return scratch / "home" / "Documents"; }
  fs::path library() const { return scratch / "home" / "Library"; }

  // Temporary files of journal writes in Library: a kill between writing one and
  // renaming it over the journal leaves it there.
  std::set<std::string> journalTemporaries() const {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(library(), ec)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("install-journal.plist.tmp-")) {
        names.insert(name);
      }
    }
    return names;
  }

  ScratchFolder scratch;
  std::unique_ptr<standin::MapDataService> maps;
  std::unique_ptr<standin::GuideService> guide;
};

class InstallKillTest : public InstallRunTest, public ::testing::WithParamInterface<KillCase> {};

// The kit's list of map versions on the map data service.
constexpr const char* kVersionListPath = "/v1/version3_public_sdk_iOS_2_5_1.txt";

TEST_F(InstallRunTest, AFreshLaunchAsksForTheCatalogOnceTheVersionIsKnown) {
  EXPECT_EQ(runToEnd("map").status, 137);
  const auto requests = maps->requests();
  std::vector<std::size_t> versionLists;
  std::vector<std::size_t> catalogs;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    if (requests[i].path.ends_with(kVersionListPath)) {
      versionLists.push_back(i);
    }
    if (requests[i].path.ends_with("/v1/20150413/Maps.json")) {
      catalogs.push_back(i);
    }
  }
  ASSERT_FALSE(versionLists.empty());
  ASSERT_EQ(catalogs.size(), 1u);
  EXPECT_LT(versionLists.front(), catalogs.front());
  const auto& catalog = requests[catalogs.front()];
  EXPECT_EQ(catalog.method, "GET");
  EXPECT_NE(catalog.query.find("osName="), std::string::npos) << catalog.query;
  EXPECT_NE(catalog.query.find("uid="), std::string::npos) << catalog.query;
  EXPECT_TRUE(fs::exists(documents() / "mapscached.json"));
}

TEST_P(InstallKillTest, TheNextRunResumesAndLeavesTheGuideWhole) {
  const KillCase& c = GetParam();
  const std::string exitAt = c.exitAt;
  if (!exitAt.empty()) {
    EXPECT_EQ(runToEnd(c.exitAt).status, 137);
  } else if (c.seed != 0) {
    killAtRandom(c.seed);
  } else {
    killWhileHeld(c.held);
  }
  if (HasFatalFailure()) {
    return;
  }
  if (c.held == KillCase::Held::Archive) {
    // What recovery finds needs no network: nothing listens at these addresses.
    standin::testing::ProgramProcess status(
        YPK_EXECUTABLE, {"--headless", "status", "--guide", "http://127.0.0.1:1/", "--upload",
                         "http://127.0.0.1:1", "--media", "http://127.0.0.1:1", "--map-host",
                         "127.0.0.1:1"});
    const ChildRun found = finish(status);
    EXPECT_EQ(found.status, 0);
    EXPECT_NE(found.output.find("Found at start: 0 installed; interrupted run of monaco"),
              std::string::npos)
        << found.output;
  }
  const std::set<std::string> presentAfterKill = presentImages();
  const std::size_t imageRequestsBefore = guide->upload().requests().size();
  // Whether or not this kill came between a journal write and its rename, the next start
  // finds a temporary file as such a kill leaves it.
  fs::create_directories(library());
  std::ofstream(library() / "install-journal.plist.tmp-K1lled", std::ios::binary) << "<?xml";

  const ChildRun resumed = runToEnd();
  EXPECT_EQ(resumed.status, 0) << resumed.output;
  const auto report = summary();
  const auto* recovery = report.at("recovery").get<platform::PlistDictionary>();
  ASSERT_NE(recovery, nullptr);
  const auto* installedAtStart = recovery->at("installed").get<platform::PlistArray>();
  ASSERT_NE(installedAtStart, nullptr);
  const std::string outcome = *report.at("outcome").get<std::string>();
  if (exitAt == "journal-clear") {
    EXPECT_EQ(outcome, "up to date");
    EXPECT_EQ(installedAtStart->size(), 1u);
  } else if (c.seed != 0) {
    // A random kill may come before the run began or after it ended; whatever recovery
    // found, the run it names is resumed.
    EXPECT_TRUE(outcome == "complete" || outcome == "up to date") << outcome;
    if (recovery->count("interruptedCity") != 0) {
      EXPECT_TRUE(*report.at("resumed").get<bool>());
    }
  } else {
    EXPECT_TRUE(installedAtStart->empty());
    EXPECT_EQ(*recovery->at("interruptedCity").get<std::string>(), "monaco") << resumed.output;
    EXPECT_EQ(outcome, "complete");
    EXPECT_TRUE(*report.at("resumed").get<bool>());
  }

  if (c.held == KillCase::Held::HalfTheImages) {
    // Resumed, not restarted: exactly the images missing after the kill are asked for.
    std::set<std::string> expected;
    for (const SpotImage& image : spotImages()) {
      if (presentAfterKill.count(image.name) == 0) {
        expected.insert(image.path);
      }
    }
    EXPECT_FALSE(presentAfterKill.empty());
    const auto requests = guide->upload().requests();
    std::set<std::string> asked;
    for (std::size_t i = imageRequestsBefore; i < requests.size(); ++i) {
      EXPECT_TRUE(asked.insert(requests[i].path).second) << requests[i].path << " asked twice";
    }
    EXPECT_EQ(asked, expected);
  }
  if (c.held == KillCase::Held::MapFile) {
    // The map file continues where the partial file ends.
    std::vector<std::string> ranges;
    for (const auto& r : maps->requests()) {
      if (r.path.ends_with("monaco.tsm") && r.header("Range")) {
        ranges.push_back(*r.header("Range"));
      }
    }
    ASSERT_FALSE(ranges.empty());
    ASSERT_EQ(ranges.back().rfind("bytes=", 0), 0u);
    ASSERT_TRUE(ranges.back().ends_with("-"));
    const std::size_t from = std::stoull(ranges.back().substr(6));
    EXPECT_GT(from, 0u);
    EXPECT_LE(from, kMapBytesBeforeStall);
  }

  // The guide whole, nothing of the run left.
  EXPECT_FALSE(fs::exists(library() / "install-journal.plist"));
  EXPECT_EQ(journalTemporaries(), std::set<std::string>{});
  EXPECT_FALSE(fs::exists(library() / "monaco"));
  EXPECT_EQ(platform::countEntries(documents() / "tmp"), 0u);
  EXPECT_EQ(presentImages().size(), spotImages().size());
  EXPECT_GT(platform::countEntries(documents() / "monaco" / "monacohtml"), 0u);
  const auto* map = report.at("map").get<platform::PlistDictionary>();
  EXPECT_EQ(*map->at("version").get<std::string>(), "20150413");
}

// Monaco installed; the service then publishes newer articles (the first spot of the
// opened guide renamed) and a newer archive of one page. An update of both is killed
// while its archive POST is held: the next run finds the articles done and offers only
// the pages, and ends with the new spots and exactly the new archive's pages.
TEST_F(InstallRunTest, AnUpdateKilledWhileTheArchiveIsHeldOffersOnlyWhatDidNotFinish) {
  ASSERT_EQ(runToEnd().status, 0);
  const auto installed = summary();
  const auto* titles = installed.at("firstSpotTitles").get<platform::PlistArray>();
  ASSERT_TRUE(titles != nullptr && !titles->empty());
  const std::string oldTitle = *titles->front().get<std::string>();
  const std::string newTitle = "0" + oldTitle;  // sorts where the old one did

  auto records = platform::parseJson(guide->servedRecords("1"));
  ASSERT_TRUE(records && records->get<platform::PlistArray>());
  bool renamed = false;
  for (auto& value : *records->get<platform::PlistArray>()) {
    auto* record = value.get<platform::PlistDictionary>();
    const auto title = record ? record->find("title") : platform::PlistDictionary::iterator{};
    if (record != nullptr && title != record->end() && title->second.get<std::string>() &&
        *title->second.get<std::string>() == oldTitle) {
      title->second = platform::PlistValue(newTitle);
      renamed = true;
    }
  }
  ASSERT_TRUE(renamed);
  guide->replaceRecords("1", *platform::serializeJson(*records));
  ASSERT_TRUE(writeZip(scratch / "newer.zip", {{"monacohtml/updated.html", "<p>newer</p>"}}));
  std::ifstream archive(scratch / "newer.zip", std::ios::binary);
  guide->serveArchive("1", std::string(std::istreambuf_iterator<char>(archive), {}));
  // Newer than what the install stored, older than what the update will store: a
  // stage the update finished is not offered again.
  const std::time_t newer =
      std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) + 1;
  guide->setArticlesDate("1", newer);
  guide->setArchiveDate("1", newer);
  std::this_thread::sleep_for(2s);

  standin::Rule hold = standin::Rule::text("", 503);  // never sent: the child is gone
  hold.hold = true;
  guide->guide().on("POST", standin::GuideService::kArchivePath).next(1, hold);
  {
    standin::testing::ProgramProcess child(YPK_EXIT_AT_EXECUTABLE, arguments(nullptr));
    ASSERT_TRUE(guide->guide().waitForHeld(1, 120s));
    EXPECT_EQ(child.stopWith(SIGKILL), -1);
    guide->guide().releaseHeld();
  }

  const ChildRun resumed = runToEnd();
  EXPECT_EQ(resumed.status, 0) << resumed.output;
  const auto report = summary();
  EXPECT_EQ(*report.at("outcome").get<std::string>(), "complete");
  const auto* stages = report.at("stageSeconds").get<platform::PlistDictionary>();
  ASSERT_NE(stages, nullptr);
  EXPECT_EQ(stages->count("articles"), 0u) << resumed.output;
  EXPECT_EQ(stages->count("pages"), 1u) << resumed.output;
  const auto* opened = report.at("firstSpotTitles").get<platform::PlistArray>();
  ASSERT_TRUE(opened != nullptr && !opened->empty());
  EXPECT_EQ(*opened->front().get<std::string>(), newTitle);
  std::vector<std::string> pages;
  for (const auto& entry : platform::deepEnumerate(documents() / "monaco" / "monacohtml")) {
    pages.push_back(entry.string());
  }
  EXPECT_EQ(pages, std::vector<std::string>{"updated.html"});
  EXPECT_FALSE(fs::exists(library() / "install-journal.plist"));
  EXPECT_EQ(platform::countEntries(documents() / "tmp"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Kills, InstallKillTest,
    ::testing::Values(KillCase{"ExitAtImport", "import"},
                      KillCase{"ExitAtPackageInstall", "package-install"},
                      KillCase{"ExitAtRegister", "register"},
                      KillCase{"ExitAtJournalClear", "journal-clear"},
                      KillCase{"KilledWhileAnImageIsHeld", "", KillCase::Held::HalfTheImages},
                      KillCase{"KilledWhileTheArchiveIsHeld", "", KillCase::Held::Archive},
                      KillCase{"KilledWhileTheMapFileStalls", "", KillCase::Held::MapFile},
                      KillCase{"KilledAtRandomSeed1", "", KillCase::Held::None, 1},
                      KillCase{"KilledAtRandomSeed2", "", KillCase::Held::None, 2},
                      KillCase{"KilledAtRandomSeed3", "", KillCase::Held::None, 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
