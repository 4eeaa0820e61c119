/*
 * Runs the YPKAPI client against a standin::GuideService that serves a generated Monaco guide from
 * the folder named by YPK_DATA_DIR. Each test starts an asynchronous request and pumps the main
 * loop until a callback or notification arrives. It then compares what the client stored with what
 * the service served and with the requests the service logged. The articles test also imports the
 * records and downloads every image, comparing the files byte for byte. With no generated guide
 * the tests are skipped, not failed.
 */
#include <gtest/gtest.h>

#include <unzip.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/core/CityKey.h"
#include "app/core/DataManager.h"
#include "app/service/ApplicationSettings.h"
#include "app/service/YPKAPI.h"
#include "platform/files/FileOperations.h"
#include "platform/json/JsonValue.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/runloop/MainLoop.h"
#include "tests/app/service/ApiFixture.h"
#include "tools/guideservice/GuideService.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// An unset variable gives an empty path, so the existence check in SetUp fails and the test is
// skipped.
fs::path generatedGuide() {
  const char* data = std::getenv("YPK_DATA_DIR");
  return data == nullptr ? fs::path() : fs::path(data) / "guide";
}

// The client against the stand-in guide service serving the generated Monaco guide.
class GuideServiceEndToEndTest : public ApiFixture {
 protected:
  void SetUp() override {
    // The skip comes before ApiFixture::SetUp, so nothing is started for a run without data.
    if (!fs::exists(generatedGuide() / "cities.json")) {
      GTEST_SKIP() << "no generated guide in " << generatedGuide();
    }
    ApiFixture::SetUp();
    // The images of a whole city come one by one.
    patience = std::chrono::seconds(60);
    service = std::make_unique<standin::GuideService>(generatedGuide());
    // The client is pointed at the three bases of the running service, so every request it makes
    // goes to that service.
    ApplicationSettings settings;
    settings.guideServiceRoot = service->guideRoot();
    settings.uploadServiceBase = service->uploadBase();
    settings.mediaServiceBase = service->mediaBase();
    startApi(generatedGuide(), settings);
  }

  platform::PlistArray monacoArticles() {
    std::optional<platform::PlistArray> records;
    bool done = false;
    // The callback only records the answer, and pumpUntil runs the main loop until it fires. A
    // timeout or a failed download returns an empty array, which the size check then rejects.
    api->downloadArticlesForCity("1", [&](std::optional<platform::PlistArray> answer) {
      records = std::move(answer);
      done = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return done; }));
    return records.value_or(platform::PlistArray{});
  }

  // The result stays empty if the loop stops before the callback, so callers can tell a timeout
  // from a false answer.
  std::optional<bool> articlesChangedSinceMarch6() {
    std::optional<bool> answer;
    api->updateAvailableForArticlesForCity(
        "1", platform::Date(std::chrono::sys_days(std::chrono::year(2016) / 3 / 6)),
        [&](bool available) { answer = available; });
    pumpUntil([&] { return answer.has_value(); });
    return answer;
  }

  std::unique_ptr<standin::GuideService> service;
};

TEST_F(GuideServiceEndToEndTest, ArticlesAndEveryImageOfMonacoArrive) {
  const auto records = monacoArticles();
  EXPECT_GE(records.size(), 70u);
  const auto requests = service->guide().requests();
  // Only one request is made. Its body lists the fields in order, and its 22 bytes match the
  // Content-Length header.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, "platform=ios&city_id=1");
  EXPECT_EQ(requests[0].header("Content-Length"), "22");

  // The import reports an error as an optional value, so nullopt means the records were stored
  // under the key monaco.
  ASSERT_EQ(store->importDataFromArray(records, "monaco"), std::nullopt);
  const CityRecord monaco = *store->cityWithId("1");
  std::vector<float> progress;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "DOWNLOAD_PROGRESS",
      [&](const platform::Notification& n) { progress.push_back(*n.value<float>("object")); });
  std::vector<std::size_t> completions;
  store->downloadImagesForSpots(records, monaco,
                                [&](std::size_t failures) { completions.push_back(failures); });
  ASSERT_TRUE(pumpUntil([&] { return !completions.empty(); }));
  // Keeps the loop running briefly after completion, so a second completion or a late progress
  // notification would still be recorded and caught by the checks below.
  platform::MainLoop::runFor(50ms);
  EXPECT_EQ(completions, std::vector<std::size_t>{0});
  EXPECT_EQ(progress.back(), 0.5f);

  std::size_t withImage = 0;
  for (const auto& value : records) {
    const auto& record = *value.get<platform::PlistDictionary>();
    const std::string name = textValue(record, "imagelocation");
    // Only records with both a file name and an image address are downloaded, so only those are
    // counted and compared.
    if (name.empty() || textValue(record, "image_url").empty()) {
      continue;
    }
    ++withImage;
    EXPECT_EQ(readFile(store->pathForImagesForCity(monaco) / name),
              readFile(generatedGuide() / "upload/Monaco/iphone" / name))
        << name;
  }
  // Each counted image must be fetched exactly once and must post exactly one progress value.
  EXPECT_EQ(service->upload().hits("/Monaco/iphone/*", "GET"), withImage);
  EXPECT_EQ(progress.size(), withImage);
}

TEST_F(GuideServiceEndToEndTest, HtmlPagesLandInTheCityFolder) {
  std::vector<bool> failed;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kInstalledHtmlNotification, [&](const platform::Notification& n) {
        failed.push_back(n.value<YPKError>("object") != nullptr);
      });
  api->downloadHTMLForCity("1");
  ASSERT_TRUE(pumpUntil([&] { return !failed.empty(); }));
  EXPECT_EQ(failed, std::vector<bool>{false});

  std::set<std::string> archived;
  // Lists the archive's file entries, skipping directory entries whose names end in a slash, to
  // compare them with the files unpacked under monacohtml.
  unzFile zip = unzOpen64((generatedGuide() / "guides/1/html.zip").c_str());
  ASSERT_NE(zip, nullptr);
  for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
    char name[1024];
    unz_file_info64 info{};
    unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
    if (std::string(name).back() != '/') {
      archived.insert(name);
    }
  }
  unzClose(zip);
  std::set<std::string> unpacked;
  const fs::path folder = store->pathForFolderForCity(*store->cityWithId("1"));
  for (const auto& entry : platform::deepEnumerate(folder / "monacohtml")) {
    if (fs::is_regular_file(folder / "monacohtml" / entry)) {
      unpacked.insert("monacohtml/" + entry.string());
    }
  }
  EXPECT_FALSE(archived.empty());
  EXPECT_EQ(unpacked, archived);
  // The downloaded archive must be gone from the temporary folder once it has been unpacked.
  EXPECT_FALSE(fs::exists(store->applicationTmpPath() / "html.zip"));
}

TEST_F(GuideServiceEndToEndTest, UpdateChecksFollowTheServedDates) {
  const std::time_t march6 = 1457222400;  // 2016-03-06T00:00:00Z
  // A served date one day before March 6 means no update, and one day after means an update. The
  // last request must send March 6 as If-Modified-Since in HTTP date form.
  service->setArticlesDate("1", march6 - 86400);
  EXPECT_EQ(articlesChangedSinceMarch6(), false);
  service->setArticlesDate("1", march6 + 86400);
  EXPECT_EQ(articlesChangedSinceMarch6(), true);
  EXPECT_EQ(service->guide().requests().back().header("If-Modified-Since"),
            "Sun, 06 Mar 2016 00:00:00 GMT");
}

TEST_F(GuideServiceEndToEndTest, GeneratedPickersLogIn) {
  const auto pickers = platform::parseJson(readFile(generatedGuide() / "pickers.json"));
  ASSERT_TRUE(pickers && pickers->get<platform::PlistArray>());
  // The first picker in the generated file gives a working email and password. A wrong password
  // and an unknown email must each fail with its own code.
  const auto& first = *pickers->get<platform::PlistArray>()->at(0).get<platform::PlistDictionary>();
  const std::string email = textValue(first, "email");
  EXPECT_EQ(login(email, textValue(first, "password")), std::nullopt);
  EXPECT_EQ(login(email, "not the password")->code, kLoginWrongPassword);
  EXPECT_EQ(login("nobody@example.org", "x")->code, kLoginUnknownEmail);
}

}  // namespace
