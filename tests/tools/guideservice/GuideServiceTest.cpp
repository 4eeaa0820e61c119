/*
 * Runs GuideService over a temporary folder laid out by writeFixtureGuide and fetches from it over
 * HTTP. The service has three loopback listeners, guide, upload and media, and each serves only
 * its own role's files. The tests cover the static catalog, the If-Modified-Since handling of the
 * articles and archive endpoints, the strict decoding of POST forms, scripted rules that come
 * before the default answers, and stopping. Each TEST_F builds a fresh folder and service, so
 * recorded requests and hit counts start from nothing. Two tests reach outside the fixture: one
 * reads a generated guide named by YPK_DATA_DIR, and one forks the service executable.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/standin/http_fetch.h"
#include "tests/tools/standin/temp_folder.h"
#include "tools/guideservice/GuideService.h"

using standin::GuideService;
using standin::Rule;
using standin::testing::fetch;
using standin::testing::Fetched;
using standin::testing::FetchOptions;
using standin::testing::TempFolder;

namespace {

// Response bodies are compared byte for byte with these, so the service must pass archive and
// picture files through unchanged.
constexpr const char* kArchiveBytes = "PK\x03\x04 not a real archive";
constexpr const char* kPictureBytes = "\xFF\xD8\xFF picture";
// This lies later than both dates in dates.json. Setting either date to it turns a request
// carrying the If-Modified-Since header used below from 304 into 200.
constexpr std::time_t kMarch7 = 1457308800;  // 2016-03-07T00:00:00Z

// A guide as the generator lays it out, with one city, one spot and two pickers.
void writeFixtureGuide(const TempFolder& folder) {
  // The catalog maps a city key to its id, and that id names the guides/1 folder holding the
  // article, archive and date files; city_id=1 is the only id the tests find.
  folder.write("cities.json", R"({"testcity":{"cityid":"1","cityname":"Test City"}})");
  // The {upload} placeholder in image_url is replaced by the upload listener's base when the
  // articles are answered, as the articles test checks.
  folder.write("guides/1/articles.json", R"([{"id":"11","title":"A & B","imagelocation":"a.jpg",)"
                                         R"("image_url":"{upload}/Testcity/iphone/a.jpg"}])");
  folder.write("guides/1/html.zip", kArchiveBytes);
  // Both kinds share one stored date, and the update-check cases compare If-Modified-Since against
  // it. Dates that fail to parse make the constructor throw, as MissingOrBrokenFilesAreErrors
  // shows.
  folder.write("guides/1/dates.json", R"({"articles":"Sat, 05 Mar 2016 00:26:02 GMT",)"
                                      R"("archive":"Sat, 05 Mar 2016 00:26:02 GMT"})");
  // The first password holds &, =, + and a space, so login succeeds only if the form is decoded
  // exactly. The second password shows a plus decoding to a space.
  folder.write("pickers.json", R"([{"email":"karl@example.org","password":"p&ss=+ word"},)"
                               R"({"email":"lena@example.org","password":"a b"}])");
  // Upload files sit under a city/platform path, while the media listener serves previews under
  // /previews.
  folder.write("upload/Testcity/iphone/a.jpg", kPictureBytes);
  folder.write("media/previews/testcityscreenshot1.jpg", kPictureBytes);
}

// Extra headers are whole header lines; they let a test send a different Content-Type or chunked
// transfer.
FetchOptions post(std::string body, std::vector<std::string> headers = {}) {
  FetchOptions options;
  options.method = "POST";
  options.body = std::move(body);
  options.headers = std::move(headers);
  return options;
}

// Update checks only compare the status (200, 304 or 404), so no body is needed.
FetchOptions head(std::vector<std::string> headers = {}) {
  FetchOptions options;
  options.method = "HEAD";
  options.headers = std::move(headers);
  return options;
}

// The file is read in binary so it can be compared byte for byte with a response body.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class GuideServiceTest : public ::testing::Test {
 protected:
  // The fixture guide is written before each test body runs, so every service built on
  // folder.path() starts from the same files.
  GuideServiceTest() { writeFixtureGuide(folder); }

  TempFolder folder;
};

}  // namespace

TEST_F(GuideServiceTest, EachRoleListensOnItsOwnLoopbackPort) {
  GuideService service(folder.path());
  const std::string loopback = "http://127.0.0.1:";
  // rfind with position 0 matches only at the start, so this checks that the address begins with
  // the loopback prefix.
  EXPECT_EQ(service.guideRoot().rfind(loopback, 0), 0u);
  EXPECT_EQ(service.guideRoot().back(), '/');
  // The API lives under app/ on the guide listener, so apiBase has no port of its own.
  EXPECT_EQ(service.apiBase(), service.guideRoot() + "app/");
  EXPECT_EQ(service.uploadBase().rfind(loopback, 0), 0u);
  EXPECT_EQ(service.mediaBase().rfind(loopback, 0), 0u);
  // The listeners have distinct ports, so each role's files can only be reached through that
  // role's base.
  EXPECT_NE(service.guide().port(), service.upload().port());
  EXPECT_NE(service.upload().port(), service.media().port());

  const Fetched catalog = fetch(service.guideRoot() + "cities.json");
  EXPECT_EQ(catalog.status, 200);
  EXPECT_EQ(catalog.header("Content-Type"), "application/json");
  EXPECT_EQ(catalog.body, readFile(folder.path() / "cities.json"));
  // cities.json is served at the guide root only, not under the API path.
  EXPECT_EQ(fetch(service.apiBase() + "cities.json").status, 404);

  // uploadBase and mediaBase have no trailing slash, unlike guideRoot, so paths appended to them
  // start with one.
  const Fetched picture = fetch(service.uploadBase() + "/Testcity/iphone/a.jpg");
  EXPECT_EQ(picture.status, 200);
  EXPECT_EQ(picture.header("Content-Type"), "image/jpeg");
  EXPECT_EQ(picture.body, kPictureBytes);
  const Fetched preview = fetch(service.mediaBase() + "/previews/testcityscreenshot1.jpg");
  EXPECT_EQ(preview.status, 200);
  EXPECT_EQ(preview.header("Content-Type"), "image/jpeg");

  // The wrong listener for a role answers nothing useful.
  EXPECT_EQ(fetch(service.guideRoot() + "Testcity/iphone/a.jpg").status, 404);
  EXPECT_EQ(fetch(service.mediaBase() + "/Testcity/iphone/a.jpg").status, 404);
  EXPECT_EQ(fetch(service.uploadBase() + "/cities.json").status, 404);
  // A parent-directory step through the upload listener must not reach files at the guide root.
  // Only the status class is checked, so any 4xx answer passes.
  EXPECT_EQ(fetch(service.uploadBase() + "/../cities.json").status / 100, 4);
}

TEST_F(GuideServiceTest, UpdateChecksCompareTheDateWithIfModifiedSince) {
  GuideService service(folder.path());
  const struct {
    const char* query;
    const char* since;  // nullptr: no header
    // The expected status is 304 when the header's time is at or after the stored date. It is 200
    // when the time is earlier, in the older date formats too, or when it cannot be parsed. It is
    // 404 for an unknown city, an unknown platform or a missing city_id.
    long status;
  } cases[] = {
      {"city_id=1&platform=ios", nullptr, 200},
      {"city_id=1&platform=ios", "Fri, 04 Mar 2016 00:00:00 GMT", 200},
      {"city_id=1&platform=ios", "Sat, 05 Mar 2016 00:26:02 GMT", 304},
      {"city_id=1&platform=ios", "Sun, 06 Mar 2016 00:00:00 GMT", 304},
      {"city_id=1&platform=ios", "Friday, 04-Mar-16 00:00:00 GMT", 200},
      {"city_id=1&platform=ios", "Sun Mar  6 00:00:00 2016", 304},
      {"city_id=1&platform=ios", "yesterday", 200},
      {"city_id=2&platform=ios", nullptr, 404},
      {"city_id=1&platform=android", nullptr, 404},
      {"platform=ios", nullptr, 404},
  };
  // Both paths share the same date check, so the same table is run against each.
  for (const char* path : {GuideService::kArticlesPath, GuideService::kArchivePath}) {
    for (const auto& c : cases) {
      std::vector<std::string> headers;
      if (c.since != nullptr) {
        headers.push_back(std::string("If-Modified-Since: ") + c.since);
      }
      // The path constants are the paths behind apiBase plus the public file names; the articles
      // test checks that the recorded path equals kArticlesPath.
      const std::string url = service.guide().baseUrl() + path + "?" + c.query;
      EXPECT_EQ(fetch(url, head(headers)).status, c.status)
          << path << "?" << c.query << " since " << (c.since ? c.since : "-");
    }
  }

  const std::string since = "If-Modified-Since: Sun, 06 Mar 2016 00:00:00 GMT";
  const std::string query = "?city_id=1&platform=ios";
  // Only the articles date moves past the header's time, so articles answer 200 while the archive
  // keeps 304 until its own date is set. Dates are kept per city and per kind.
  service.setArticlesDate("1", kMarch7);
  EXPECT_EQ(fetch(service.apiBase() + "getarticles.json" + query, head({since})).status, 200);
  EXPECT_EQ(fetch(service.apiBase() + "getimages.json" + query, head({since})).status, 304);
  service.setArchiveDate("1", kMarch7);
  EXPECT_EQ(fetch(service.apiBase() + "getimages.json" + query, head({since})).status, 200);
  // An id missing from cities.json is refused rather than creating a city.
  EXPECT_THROW(service.setArticlesDate("9", kMarch7), std::invalid_argument);
}

TEST_F(GuideServiceTest, ArticlesAnswerTheCityListWithImagesOnTheUploadListener) {
  GuideService service(folder.path());
  const std::string url = service.apiBase() + "getarticles.json";
  const Fetched list = fetch(url, post("platform=ios&city_id=1"));
  EXPECT_EQ(list.status, 200);
  EXPECT_EQ(list.header("Content-Type"), "application/json");
  // The placeholder now holds uploadBase, so clients fetch pictures from the upload listener.
  EXPECT_NE(list.body.find("\"image_url\":\"" + service.uploadBase() + "/Testcity/iphone/a.jpg\""),
            std::string::npos)
      << list.body;
  // servedRecords returns the exact body sent, with the placeholder already filled in.
  EXPECT_EQ(list.body, service.servedRecords("1"));

  // The guide listener records each request; this is the only one made so far in this test.
  const auto requests = service.guide().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, GuideService::kArticlesPath);
  EXPECT_EQ(requests[0].body, "platform=ios&city_id=1");
  // 22 is the byte length of platform=ios&city_id=1 (12 + 1 + 9), so the form arrived with a
  // declared length.
  EXPECT_EQ(requests[0].header("Content-Length"), "22");

  // An unknown city or platform is answered with an error object in the JSON body rather than a
  // failing status.
  EXPECT_EQ(fetch(url, post("platform=ios&city_id=5")).body, R"({"error":{"id":10404}})");
  EXPECT_EQ(fetch(url, post("platform=web&city_id=1")).body, R"({"error":{"id":10404}})");

  // Strict about the form: its type, a declared length, and well-formed fields.
  EXPECT_EQ(fetch(url, post("platform=ios&city_id=1", {"Content-Type: text/plain"})).status, 400);
  EXPECT_EQ(fetch(url, post("platform=ios&city_id=1", {"Transfer-Encoding: chunked"})).status, 400);
  EXPECT_EQ(fetch(url, post("platform=ios&city_id=%1")).status, 400);

  // replaceRecords swaps the city's article list while the service runs, and its placeholder is
  // filled in the same way.
  service.replaceRecords("1", R"([{"id":"12","image_url":"{upload}/Testcity/iphone/b.jpg"}])");
  EXPECT_EQ(fetch(url, post("platform=ios&city_id=1")).body,
            R"([{"id":"12","image_url":")" + service.uploadBase() + R"(/Testcity/iphone/b.jpg"}])");
}

TEST_F(GuideServiceTest, ArchivePostAnswersTheCityArchive) {
  GuideService service(folder.path());
  const std::string url = service.apiBase() + "getimages.json";
  const Fetched archive = fetch(url, post("platform=ios&city_id=1"));
  EXPECT_EQ(archive.status, 200);
  EXPECT_EQ(archive.header("Content-Type"), "application/zip");
  EXPECT_EQ(archive.body, kArchiveBytes);
  EXPECT_EQ(fetch(url, post("platform=ios&city_id=2")).status, 404);

  constexpr char kHostile[] = "PK\x03\x04../evil.html\0\xff";
  // sizeof counts the literal's terminating NUL, so the minus one drops only that terminator. The
  // length constructor keeps the bytes after the inner \0.
  const std::string hostile(kHostile, sizeof kHostile - 1);
  // The POST must then answer exactly these bytes.
  service.serveArchive("1", hostile);
  EXPECT_EQ(fetch(url, post("platform=ios&city_id=1")).body, hostile);
}

TEST_F(GuideServiceTest, LoginChecksThePickerDecodingTheFormExactly) {
  GuideService service(folder.path());
  const std::string url = service.apiBase() + "validateuser.json";
  // Login always answers 200 and reports success or failure in the JSON body. An unknown or
  // missing email gets one error id, and a known email with a wrong or missing password gets the
  // other. a+b decodes to "a b" and matches, while a%2Bb decodes to "a+b" and does not.
  const struct {
    const char* body;
    const char* answer;
  } cases[] = {
      {"email=karl%40example.org&password=p%26ss%3D%2B%20word&deviceid=x", R"({"login":true})"},
      {"email=lena%40example.org&password=a+b&deviceid=x", R"({"login":true})"},
      {"email=lena%40example.org&password=a%2Bb&deviceid=x",
       R"({"login":false,"error":{"id":10302}})"},
      {"email=karl%40example.org&deviceid=x", R"({"login":false,"error":{"id":10302}})"},
      {"email=anna%40example.org&password=a+b&deviceid=x",
       R"({"login":false,"error":{"id":10301}})"},
      {"password=a+b", R"({"login":false,"error":{"id":10301}})"},
  };
  for (const auto& c : cases) {
    const Fetched answer = fetch(url, post(c.body));
    EXPECT_EQ(answer.status, 200) << c.body;
    EXPECT_EQ(answer.header("Content-Type"), "application/json");
    EXPECT_EQ(answer.body, c.answer) << c.body;
  }
  // Only a form that cannot be decoded, here a bad escape, is refused at the HTTP level.
  EXPECT_EQ(fetch(url, post("email=karl%40example.org&password=%G0")).status, 400);
}

TEST_F(GuideServiceTest, ScriptedRulesComeBeforeTheDefaultsAndAreCounted) {
  GuideService service(folder.path());
  // next(2, …) answers the next two matching requests with the scripted rule; after that the
  // default handler answers again.
  service.guide().on("POST", GuideService::kArticlesPath).next(2, Rule::text("oops", 500));
  // The trailing * lets the rule match any picture in that folder.
  service.upload().on("GET", "/Testcity/iphone/*").next(1, Rule::text("gone", 404));
  const std::string url = service.apiBase() + "getarticles.json";
  EXPECT_EQ(fetch(url, post("platform=ios&city_id=1")).status, 500);
  EXPECT_EQ(fetch(url, post("platform=ios&city_id=1")).status, 500);
  EXPECT_EQ(fetch(url, post("platform=ios&city_id=1")).status, 200);
  // hits counts every matching request, whether a scripted rule or the default answered it: two
  // 500s plus one 200.
  EXPECT_EQ(service.guide().hits(GuideService::kArticlesPath, "POST"), 3u);

  const std::string picture = service.uploadBase() + "/Testcity/iphone/a.jpg";
  EXPECT_EQ(fetch(picture).status, 404);
  EXPECT_EQ(fetch(picture).body, kPictureBytes);
  // Two fetches matched the pattern: the scripted 404 and the default picture.
  EXPECT_EQ(service.upload().hits("/Testcity/iphone/*"), 2u);
  // ** matches every path, so all three guide requests are counted.
  EXPECT_EQ(service.guide().hits("**"), 3u);
}

TEST_F(GuideServiceTest, StoppedServiceRefusesConnections) {
  GuideService service(folder.path());
  const std::string catalog = service.guideRoot() + "cities.json";
  ASSERT_EQ(fetch(catalog).status, 200);
  service.stop();
  // Once stopped, the port accepts no connections, so curl fails before any HTTP status exists.
  EXPECT_EQ(fetch(catalog).result, CURLE_COULDNT_CONNECT);
}

TEST(GuideServiceData, MissingOrBrokenFilesAreErrors) {
  TempFolder empty;
  try {
    GuideService service(empty.path());
    // This line is reached only if construction did not throw; the thrown message must name the
    // missing catalog file.
    FAIL() << "an empty folder was accepted";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("cities.json"), std::string::npos) << error.what();
  }
  TempFolder broken;
  writeFixtureGuide(broken);
  // Dates that do not parse make construction fail; the service does not keep a city without a
  // date.
  broken.write("guides/1/dates.json", R"({"articles":"soon","archive":"soon"})");
  EXPECT_THROW(GuideService{broken.path()}, std::runtime_error);
}

TEST(GuideServiceMonaco, ServesEveryGeneratedPictureOnTheUploadListener) {
  // The test runs only when YPK_DATA_DIR points at a generated guide; otherwise it is skipped.
  const char* data = std::getenv("YPK_DATA_DIR");
  const std::filesystem::path guide = std::filesystem::path(data ? data : "") / "guide";
  if (!std::filesystem::exists(guide / "cities.json")) {
    GTEST_SKIP() << "no generated guide at " << guide;
  }
  GuideService service(guide);
  const Fetched list =
      fetch(service.apiBase() + "getarticles.json", post("platform=ios&city_id=1"));
  ASSERT_EQ(list.status, 200);
  // The generated JSON has spaces around its colons, unlike the fixture, so the prefix includes
  // them.
  const std::string prefix = "\"image_url\" : \"";
  std::size_t images = 0;
  // Each search starts just past the previous match, and each URL runs up to the next quote.
  for (std::size_t at = list.body.find(prefix); at != std::string::npos;
       at = list.body.find(prefix, at + 1)) {
    const std::size_t start = at + prefix.size();
    const std::string url = list.body.substr(start, list.body.find('"', start) - start);
    ASSERT_EQ(url.rfind(service.uploadBase() + "/Monaco/iphone/", 0), 0u) << url;
    const Fetched picture = fetch(url);
    ASSERT_EQ(picture.status, 200) << url;
    // The +1 drops the slash after uploadBase, leaving a path relative to the upload folder.
    const std::string relative = url.substr(service.uploadBase().size() + 1);
    EXPECT_EQ(picture.body, readFile(guide / "upload" / relative)) << url;
    ++images;
  }
  // A lower bound on the picture count makes an empty or cut-short list fail.
  EXPECT_GE(images, 70u);
  for (int n = 1; n <= 6; ++n) {
    EXPECT_EQ(fetch(service.mediaBase() + "/previews/monacoscreenshot" + std::to_string(n) + ".jpg")
                  .status,
              200);
  }
}

TEST_F(GuideServiceTest, ProgramPrintsTheAddressesAndStopsOnSigterm) {
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child points stdout at the pipe's write end before exec and closes both original ends, so
  // only the service holds the write side.
  if (child == 0) {
    dup2(output[1], STDOUT_FILENO);
    close(output[0]);
    close(output[1]);
    const std::string data = folder.path().string();
    execl(GUIDE_SERVICE_EXECUTABLE, GUIDE_SERVICE_EXECUTABLE, "--data", data.c_str(), nullptr);
    // This runs only if exec fails; _exit leaves the forked copy of the test process without
    // running its exit handlers.
    _exit(127);
  }
  // The parent must close its copy of the write end; otherwise fgets would never see end-of-file
  // if the child died early.
  close(output[1]);
  FILE* lines = fdopen(output[0], "r");
  std::map<std::string, std::string> addresses;
  char line[256];
  // Each line is a role and its address. Reading stops after three distinct roles or at
  // end-of-file, and a repeated role overwrites its entry and keeps the loop going.
  while (addresses.size() < 3 && std::fgets(line, sizeof line, lines) != nullptr) {
    std::istringstream words(line);
    std::string role;
    std::string address;
    words >> role >> address;
    addresses[role] = address;
  }
  ASSERT_EQ(addresses.size(), 3u);
  EXPECT_EQ(fetch(addresses["guide"] + "cities.json").status, 200);
  EXPECT_EQ(fetch(addresses["upload"] + "/Testcity/iphone/a.jpg").status, 200);
  EXPECT_EQ(fetch(addresses["media"] + "/previews/testcityscreenshot1.jpg").status, 200);
  // SIGTERM must lead to a normal exit with status 0, not death by the signal.
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  std::fclose(lines);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
