/*
 * Tests YPKAPI's requests against the fixture's local guide service. The update checks are sent as
 * HEAD requests with an If-Modified-Since header. The article download posts a form, and the tests
 * check how each kind of answer becomes a list of records or an alert. Login answers are turned
 * into error codes. The HTML archive download unpacks into the city's folder and posts
 * kInstalledHtmlNotification once, with a YPKError or with none. Each test scripts a route with
 * next (one request) or always, then pumps the main loop until the callback or notification
 * arrives.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/core/HttpDates.h"
#include "platform/application/Application.h"
#include "platform/device/VendorIdentifier.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileOperations.h"
#include "tests/app/service/ServiceFixture.h"
#include "tests/app/service/ZipWriter.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using standin::Rule;

namespace {

// A fixed day at midnight built from sys_days, so the If-Modified-Since header the check sends can
// be compared to the second.
platform::Date march6() {
  return platform::Date(std::chrono::sys_days(std::chrono::year(2016) / 3 / 6));
}

class YPKAPITest : public ServiceFixture {
 protected:
  // Runs an update check and answers its completions, one per run.
  std::vector<bool> check(const std::string& cityId = "1") {
    // Every completion is collected, not just the first.
    std::vector<bool> answers;
    api->updateAvailableForArticlesForCity(cityId, march6(),
                                           [&](bool available) { answers.push_back(available); });
    pumpUntil([&] { return !answers.empty(); });
    // After the first answer the loop runs 50 ms more, so a second completion would also be
    // collected. Callers compare against a one-element vector, which rules a second completion
    // out.
    platform::MainLoop::runFor(50ms);  // a second completion would show here
    return answers;
  }

  // done is reset at the start and set only by the completion, so pumpUntil waits for this
  // download. records stays nullopt when the completion hands back no list.
  std::optional<platform::PlistArray> articles(const std::string& cityId, bool& done) {
    std::optional<platform::PlistArray> records;
    done = false;
    api->downloadArticlesForCity(cityId, [&](std::optional<platform::PlistArray> answer) {
      records = std::move(answer);
      done = true;
    });
    pumpUntil([&] { return done; });
    return records;
  }

  // Downloads the HTML of a city and answers what "INSTALLED_HTML" carried.
  std::vector<std::optional<YPKError>> downloadHtml(const std::string& cityId) {
    std::vector<std::optional<YPKError>> posts;
    // The token lives until this function returns, so only posts made during this download and the
    // 50 ms after it are collected. A notification without an "object" value is recorded as
    // nullopt, which the tests read as success.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kInstalledHtmlNotification, [&](const platform::Notification& n) {
          const auto* error = n.value<YPKError>("object");
          posts.push_back(error == nullptr ? std::nullopt : std::optional<YPKError>(*error));
        });
    api->downloadHTMLForCity(cityId);
    pumpUntil([&] { return !posts.empty(); });
    platform::MainLoop::runFor(50ms);
    return posts;
  }

  fs::path documents() const { return store->applicationDocumentsPath(); }
};

// ---- Update checks

TEST_F(YPKAPITest, UpdateCheckSendsAHeadWithTheDateAndSaysYesOnlyFor200) {
  // The method "*" matches any method, so the test can see that the check was sent as a HEAD and
  // not as a GET.
  auto route = guide.on("*", "/app/getarticles.json");
  route.next(1, Rule::text("", 200));
  EXPECT_EQ(check(), std::vector<bool>{true});
  const auto requests = guide.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "HEAD");
  EXPECT_EQ(requests[0].query, "city_id=1&platform=ios");
  EXPECT_EQ(requests[0].header("If-Modified-Since"), "Sun, 06 Mar 2016 00:00:00 GMT");

  // Only 200 means an update is available. 304, 204, 206, 404 and 500 each complete with false.
  for (const int status : {304, 204, 206, 404, 500}) {
    route.next(1, Rule::text("", status));
    EXPECT_EQ(check(), std::vector<bool>{false}) << status;
  }
}

TEST_F(YPKAPITest, UpdateCheckEscapesTheCityIdAndAsksForTheArchiveToo) {
  guide.on("*", "/app/getimages.json").always(Rule::text("", 200));
  std::optional<bool> answer;
  // The city id "1&x=2" is percent-encoded to 1%26x%3D2, so it stays one city_id value and cannot
  // add a parameter x.
  api->updateAvailableForImagesForCity("1&x=2", march6(), [&](bool a) { answer = a; });
  pumpUntil([&] { return answer.has_value(); });
  EXPECT_EQ(answer, true);
  EXPECT_EQ(guide.requests().at(0).query, "city_id=1%26x%3D2&platform=ios");
}

TEST_F(YPKAPITest, FailedUpdateCheckCompletesOnceWithNo) {
  // With the server stopped the request fails, and the completion still runs exactly once, with
  // false.
  guide.stop();
  EXPECT_EQ(check(), std::vector<bool>{false});
}

TEST_F(YPKAPITest, MapUpdateIsNeverAvailable) {
  std::optional<bool> answer;
  // The map check answers false without sending any request to the guide service.
  api->updateAvailableForMapsForCity("1", march6(), [&](bool a) { answer = a; });
  pumpUntil([&] { return answer.has_value(); });
  EXPECT_EQ(answer, false);
  EXPECT_TRUE(guide.requests().empty());
}

// ---- Articles

TEST_F(YPKAPITest, ArticleDownloadPostsTheExactFormAndAnswersTheList) {
  guide.on("POST", "/app/getarticles.json")
      .always(answer(R"([{"id": 1, "name": "Stars n Bars"}, {"id": 2}])", "application/json"));
  bool done = false;
  const auto records = articles("1", done);
  ASSERT_TRUE(records);
  EXPECT_EQ(records->size(), 2u);
  const auto requests = guide.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The body "platform=ios&city_id=1" is 12 + 1 + 9 = 22 bytes, which is why Content-Length must
  // be "22".
  EXPECT_EQ(requests[0].body, "platform=ios&city_id=1");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[0].header("Content-Length"), "22");
  EXPECT_TRUE(alertTitles().empty());
}

TEST_F(YPKAPITest, ArticleAnswersFollowTheirCases) {
  struct Case {
    const char* label;
    Rule rule;
    bool hasRecords;
    bool alert;
  };
  // A JSON list is accepted even when labelled text/html, and so is a list that holds non-objects.
  // An object, with or without an error, gives no records and no alert. An empty body, text that
  // is not JSON, a JSON string, an octet-stream type and status 500 each give no records and a
  // "Server problem" alert.
  const std::vector<Case> cases = {
      {"html holding json", answer("[{\"id\": 1}]", "text/html"), true, false},
      {"error object", answer(R"({"error": {"id": 4}})", "application/json"), false, false},
      {"object without error", answer(R"({"x": 1})", "text/json"), false, false},
      {"list with non-objects", answer(R"([1, "a", {"id": 2}])", "application/json"), true, false},
      {"empty", answer("", "application/json"), false, true},
      {"garbage", answer("not json", "application/json"), false, true},
      {"string", answer("\"text\"", "application/json"), false, true},
      {"other type", answer("[]", "application/octet-stream"), false, true},
      {"status 500", answer("[]", "application/json", 500), false, true},
  };
  auto route = guide.on("POST", "/app/getarticles.json");
  for (const auto& c : cases) {
    // Alerts are dismissed before each case, so alertTitles() holds only what that case showed.
    platform::AlertPresenter::shared().dismissAll();
    route.next(1, c.rule);
    bool done = false;
    const auto records = articles("1", done);
    EXPECT_TRUE(done) << c.label;
    EXPECT_EQ(records.has_value(), c.hasRecords) << c.label;
    EXPECT_EQ(alertTitles(),
              c.alert ? std::vector<std::string>{"Server problem"} : std::vector<std::string>{})
        << c.label;
  }
}

// ---- Picker login

TEST_F(YPKAPITest, LoginAnswersGiveTheServiceCodes) {
  struct Case {
    const char* label;
    Rule rule;
    std::optional<long> code;
  };
  // nullopt means accepted, and login true and login 1 both count. An error id is taken as the
  // code whether it is a number or text. login "yes" and an error that is not an object give 0. A
  // missing login takes the error's id, 7. A JSON list gives 200 and status 503 gives 503, the
  // HTTP statuses.
  const std::vector<Case> cases = {
      {"accepted", answer(R"({"login": true})", "application/json"), std::nullopt},
      {"accepted as number", answer(R"({"login": 1})", "text/html"), std::nullopt},
      {"unknown e-mail", answer(R"({"login": false, "error": {"id": 10301}})", "application/json"),
       10301},
      {"wrong password", answer(R"({"login": false, "error": {"id": 10302}})", "application/json"),
       10302},
      {"id as text", answer(R"({"login": false, "error": {"id": "10302"}})", "application/json"),
       10302},
      {"login yes", answer(R"({"login": "yes"})", "application/json"), 0},
      {"login missing", answer(R"({"error": {"id": 7}})", "application/json"), 7},
      {"error not an object", answer(R"({"login": false, "error": 3})", "application/json"), 0},
      {"a list", answer("[]", "application/json"), 200},
      {"status 503", answer("{}", "application/json", 503), 503},
  };
  auto route = guide.on("POST", "/app/validateuser.json");
  for (const auto& c : cases) {
    route.next(1, c.rule);
    const auto error = login("anna@example.org", "secret");
    EXPECT_EQ(error ? std::optional<long>(error->code) : std::nullopt, c.code) << c.label;
    if (error) {
      EXPECT_EQ(error->domain, "YPK2") << c.label;
    }
  }
}

TEST_F(YPKAPITest, LoginSendsThePasswordIntactAndAStandInDeviceId) {
  // An empty vendor identifier makes the request carry "Undetermined device identifier". It is
  // cleared again with nullopt right after the login so later tests see the normal value.
  platform::VendorIdentifier::standard().setValueForTesting("");
  guide.on("POST", "/app/validateuser.json")
      .always(answer(R"({"login": true})", "application/json"));
  EXPECT_EQ(login("a b@example.org", "p&ss=+ word"), std::nullopt);
  platform::VendorIdentifier::standard().setValueForTesting(std::nullopt);
  const auto requests = guide.requests();
  ASSERT_EQ(requests.size(), 1u);
  // Every reserved character is percent-encoded: a space as %20, @ as %40, & as %26, = as %3D and
  // + as %2B. So the password "p&ss=+ word" reaches the server intact as one field.
  EXPECT_EQ(requests[0].body,
            "email=a%20b%40example.org&password=p%26ss%3D%2B%20word&"
            "deviceid=Undetermined%20device%20identifier");
}

TEST_F(YPKAPITest, LoginToAnInsecureHostIsRefusedWithoutAConnection) {
  // An http root is refused before any connection is made, with code 0 in the YPK2 domain.
  auto settings = ApplicationSettings::current();
  settings.guideServiceRoot = "http://guide.invalid/";
  ApplicationSettings::install(settings);
  const auto error = login("anna@example.org", "secret");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 0);
  EXPECT_EQ(error->domain, "YPK2");
}

// ---- HTML archive

std::string zipBytes(const fs::path& scratchPath,
                     const std::vector<std::pair<std::string, std::string>>& entries) {
  const fs::path path = scratchPath / "made.zip";
  // The old file is removed first so each call builds its archive from scratch, and the bytes are
  // read back to serve as the answer body.
  fs::remove(path);
  EXPECT_TRUE(writeZip(path, entries));
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(YPKAPITest, HtmlArchiveIsUnpackedIntoTheCityFolder) {
  const std::string zip = zipBytes(scratch.path(), {{"monacohtml/annasmith.html", "<p>Anna</p>"},
                                                    {"monacohtml/style.css", "p{}"}});
  guide.on("POST", "/app/getimages.json").always(answer(zip, "application/zip"));
  const auto posts = downloadHtml("1");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0], std::nullopt);
  const fs::path pages = store->pathForHTMLForCity(city("monaco"));
  EXPECT_EQ(readFile(pages / "annasmith.html"), "<p>Anna</p>");
  // The pages folder holds exactly the two archived files.
  EXPECT_EQ(platform::countEntries(pages), 2u);
  // The downloaded html.zip is removed after unpacking, and the network activity indicator is off
  // again once the download is done.
  EXPECT_FALSE(fs::exists(store->applicationTmpPath() / "html.zip"));
  EXPECT_FALSE(platform::Application::shared().isNetworkActivityIndicatorVisible());
  EXPECT_EQ(guide.requests().at(0).body, "platform=ios&city_id=1");
  const auto folder = store->pathForFolderForCity(city("monaco"));
  // The backup attribute is checked only where the scratch file system accepts extended
  // attributes, found out by writing a probe attribute to cities.json.
  if (platform::setExtendedAttribute(scratch / "bundle/cities.json", "probe", {1})) {
    EXPECT_FALSE(platform::extendedAttribute(folder, "com.apple.MobileBackup").empty());
    EXPECT_FALSE(
        platform::extendedAttribute(pages / "annasmith.html", "com.apple.MobileBackup").empty());
  }
}

TEST_F(YPKAPITest, HtmlArchiveFailuresArePostedAsErrors) {
  struct Case {
    const char* label;
    Rule rule;
    long code;
    std::vector<std::string> alerts;
  };
  // 404 and 401 come back as errors whose code is the HTTP status, with no alert. An entry named
  // "../evil.html" and an empty zip body both give kYPKErrorPagesNotUnpacked and an "Uncompress
  // error" alert. No case leaves evil.html in the documents folder or creates Monaco's HTML
  // folder.
  const std::vector<Case> cases = {
      {"not found", answer("", "text/plain", 404), 404, {}},
      {"unauthorised", answer("", "text/plain", 401), 401, {}},
      {"hostile",
       answer(zipBytes(scratch.path(), {{"../evil.html", "x"}}), "application/zip"),
       kYPKErrorPagesNotUnpacked,
       {"Uncompress error"}},
      {"empty body",
       answer("", "application/zip"),
       kYPKErrorPagesNotUnpacked,
       {"Uncompress error"}},
  };
  auto route = guide.on("POST", "/app/getimages.json");
  for (const auto& c : cases) {
    platform::AlertPresenter::shared().dismissAll();
    route.next(1, c.rule);
    const auto posts = downloadHtml("1");
    ASSERT_EQ(posts.size(), 1u) << c.label;
    ASSERT_TRUE(posts[0]) << c.label;
    EXPECT_EQ(posts[0]->code, c.code) << c.label;
    EXPECT_EQ(posts[0]->domain, "YPK2") << c.label;
    EXPECT_EQ(alertTitles(), c.alerts) << c.label;
    EXPECT_FALSE(fs::exists(documents() / "evil.html")) << c.label;
    EXPECT_FALSE(fs::exists(store->pathForHTMLForCity(city("monaco")))) << c.label;
  }
}

TEST_F(YPKAPITest, AnArchiveLargerThanTheArchiveLimitIsNeitherKeptNorUnpacked) {
  const std::string zip =
      zipBytes(scratch.path(), {{"monacohtml/a.html", std::string(200000, 'a')}});
  auto settings = ApplicationSettings::current();
  // The limit is one byte smaller than the archive, so an archive of exactly this size is
  // rejected. The temporary html.zip is not kept.
  settings.archiveLimits.maxArchiveBytes = zip.size() - 1;
  ApplicationSettings::install(settings);
  guide.on("POST", "/app/getimages.json").always(answer(zip, "application/zip"));
  const auto posts = downloadHtml("1");
  ASSERT_EQ(posts.size(), 1u);
  ASSERT_TRUE(posts[0]);
  EXPECT_EQ(posts[0]->code, kYPKErrorPagesNotUnpacked);
  EXPECT_FALSE(fs::exists(store->applicationTmpPath() / "html.zip"));
  EXPECT_FALSE(fs::exists(store->pathForHTMLForCity(city("monaco"))));
}

TEST_F(YPKAPITest, AnArchiveThatCannotBeSavedIsNeitherUnpackedNorReportedAsDone) {
  // A folder stands where the archive file would go, so it cannot be written.
  fs::create_directories(store->applicationTmpPath() / "html.zip/blocker");
  guide.on("POST", "/app/getimages.json")
      .always(answer(zipBytes(scratch.path(), {{"monacohtml/a.html", "x"}}), "application/zip"));
  const auto posts = downloadHtml("1");
  ASSERT_EQ(posts.size(), 1u);
  ASSERT_TRUE(posts[0]);
  EXPECT_EQ(posts[0]->code, kYPKErrorPagesNotSaved);
  EXPECT_EQ(alertTitles(), std::vector<std::string>{"Cannot save files"});
  EXPECT_FALSE(fs::exists(store->pathForHTMLForCity(city("monaco"))));
}

TEST_F(YPKAPITest, HtmlArchiveOfAnUnknownCityIsNotUnpacked) {
  guide.on("POST", "/app/getimages.json")
      .always(answer(zipBytes(scratch.path(), {{"a.html", "x"}}), "application/zip"));
  // The bundled catalog holds only cities "1" and "2", so "99" has no folder to unpack into, and
  // a.html must not land in the documents folder.
  const auto posts = downloadHtml("99");
  ASSERT_EQ(posts.size(), 1u);
  ASSERT_TRUE(posts[0]);
  EXPECT_EQ(posts[0]->code, kYPKErrorPagesNotUnpacked);
  EXPECT_FALSE(fs::exists(documents() / "a.html"));
}

TEST_F(YPKAPITest, OnlyTheNewerOfTwoOverlappingDownloadsIsUnpacked) {
  Rule older =
      answer(zipBytes(scratch.path(), {{"monacohtml/older.html", "old"}}), "application/zip");
  // hold keeps the first answer back until releaseHeld, so the second download is answered before
  // the first one is.
  older.hold = true;
  guide.on("POST", "/app/getimages.json")
      .next(1, older)
      .next(1, answer(zipBytes(scratch.path(), {{"monacohtml/newer.html", "new"}}),
                      "application/zip"));
  std::vector<std::optional<YPKError>> posts;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kInstalledHtmlNotification, [&](const platform::Notification& n) {
        posts.push_back(n.value<YPKError>("object") == nullptr
                            ? std::nullopt
                            : std::optional<YPKError>(*n.value<YPKError>("object")));
      });
  api->downloadHTMLForCity("1");
  // The second download starts only once the server holds the first request, so the two are sure
  // to overlap.
  ASSERT_TRUE(guide.waitForHeld(1, 10s));
  api->downloadHTMLForCity("1");
  ASSERT_TRUE(pumpUntil([&] { return !posts.empty(); }));
  // After the newer download has posted, the older answer is released. The 300 ms that follow
  // would show a second post or older.html if the late answer were unpacked.
  guide.releaseHeld();
  platform::MainLoop::runFor(300ms);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0], std::nullopt);
  const fs::path pages = store->pathForHTMLForCity(city("monaco"));
  EXPECT_TRUE(fs::exists(pages / "newer.html"));
  EXPECT_FALSE(fs::exists(pages / "older.html"));
}

}  // namespace
