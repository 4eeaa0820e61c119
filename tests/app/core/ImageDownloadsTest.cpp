/*
 * Tests the store's batch download of spot images from the upload (media) host, which the
 * fixture's test server plays. Each batch reports progress through DOWNLOAD_PROGRESS notifications
 * and ends with one completion giving the number of failures. Finished images land in the city's
 * images folder; temporary files go in the tmp folder and must be gone at the end. Other tests
 * cover records that are skipped, refused addresses and redirects, size and type checks, a missing
 * media host, and stopping a batch with DOWNLOAD_STOP.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "maptools/download/TSTDownloadManager.h"
#include "platform/files/FileOperations.h"
#include "tests/app/service/ServiceFixture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class ImageDownloadsTest : public ServiceFixture {
 protected:
  // Records every progress value; a notification whose "object" is not a float records -1 so it
  // still shows up.
  void SetUp() override {
    ServiceFixture::SetUp();
    progressToken = platform::NotificationCenter::defaultCenter().addObserver(
        "DOWNLOAD_PROGRESS", [this](const platform::Notification& n) {
          const auto* value = n.value<float>("object");
          progress.push_back(value == nullptr ? -1.0f : *value);
        });
  }

  // An empty url leaves "image_url" out entirely, giving a record that has no address at all.
  static platform::PlistDictionary record(std::string url, std::string name) {
    platform::PlistDictionary made;
    if (!url.empty()) {
      made["image_url"] = std::move(url);
    }
    made["imagelocation"] = std::move(name);
    return made;
  }

  std::string imageUrl(const std::string& name) const {
    return upload.baseUrl() + "/Monaco/iphone/" + name;
  }

  // Starts with the three marker bytes the store accepts as an image and carries the name, so each
  // file's content is distinct.
  static std::string imageBytes(const std::string& name) {
    return "\xFF\xD8\xFF" + name + std::string(3000, 'j');
  }

  // Serves every Monaco image as JPEG bytes of its own.
  void serveImages() {
    // One wildcard route serves every Monaco image, with bytes built from the requested file name.
    upload.on("GET", "/Monaco/iphone/*").handle([](const standin::RecordedRequest& request) {
      auto rule = standin::Rule::text(imageBytes(fs::path(request.path).filename()));
      rule.headers.emplace_back("Content-Type", "image/jpeg");
      return rule;
    });
  }

  // Runs a batch and answers the completions it made.
  std::vector<std::size_t> download(const platform::PlistArray& records) {
    std::vector<std::size_t> completions;
    store->downloadImagesForSpots(records, city("monaco"),
                                  [&](std::size_t failures) { completions.push_back(failures); });
    pumpUntil([&] { return !completions.empty(); });
    platform::MainLoop::runFor(50ms);
    return completions;
  }

  fs::path images() const { return store->pathForImagesForCity(city("monaco")); }
  std::size_t temporaryFiles() const { return platform::countEntries(store->applicationTmpPath()); }

  std::vector<float> progress;
  platform::ObserverToken progressToken;
};

// Progress runs from 0.02 to 0.5 across a batch: for image 1 of 4, 0.02 + 0.48 × 0.25 = 0.14. The
// ratio is taken in float before widening, to match the store's arithmetic.
float expectedProgress(std::size_t n, std::size_t count) {
  return static_cast<float>(
      0.02 + 0.48 * static_cast<double>(static_cast<float>(n) / static_cast<float>(count)));
}

TEST_F(ImageDownloadsTest, EveryImageArrivesWithItsProgress) {
  serveImages();
  platform::PlistArray records;
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
    records.emplace_back(record(imageUrl(name), name));
  }
  EXPECT_EQ(download(records), std::vector<std::size_t>{0});
  EXPECT_EQ(upload.hits("/Monaco/iphone/*", "GET"), 4u);
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
    EXPECT_EQ(readFile(images() / name), imageBytes(name));
  }
  ASSERT_EQ(progress.size(), 4u);
  // The float nearest to 0.14, widened to double, which is why the comparison is exact.
  EXPECT_EQ(static_cast<double>(progress[0]), 0.14000000059604645);
  EXPECT_EQ(progress[3], 0.5f);
  EXPECT_EQ(temporaryFiles(), 0u);
  EXPECT_EQ(store->countDownloadedImagesForCity(city("monaco")), 4u);
}

// A record without an address causes no request and posts no progress, but it still counts toward
// the total. Progress therefore reads 1/4, 3/4 and 4/4, and the record is not a failure.
TEST_F(ImageDownloadsTest, RecordsWithoutAnAddressAreSkippedButCounted) {
  serveImages();
  const platform::PlistArray records{record(imageUrl("a.jpg"), "a.jpg"), record("", "b.jpg"),
                                     record(imageUrl("c.jpg"), "c.jpg"),
                                     record(imageUrl("d.jpg"), "d.jpg")};
  EXPECT_EQ(download(records), std::vector<std::size_t>{0});
  EXPECT_EQ(upload.hits("/Monaco/iphone/*", "GET"), 3u);
  EXPECT_EQ(progress, (std::vector<float>{expectedProgress(1, 4), expectedProgress(3, 4),
                                          expectedProgress(4, 4)}));
}

TEST_F(ImageDownloadsTest, BadRecordsAndFailedAnswersLeaveNoFile) {
  // Answers in turn: a 404, a 500, a body cut off after 10000 bytes, then the blank image for
  // every later request.
  auto route = upload.on("GET", "/Monaco/iphone/*");
  route.next(1, standin::Rule::text("missing", 404));
  route.next(1, standin::Rule::text("broken", 500));
  standin::Rule dropped = standin::Rule::text(imageBytes("half") + std::string(20000, 'x'));
  dropped.dropAfter = 10000;
  route.next(1, dropped);
  route.always(standin::Rule::text(imageBytes("blank")));

  const platform::PlistArray records{
      record(imageUrl("x.jpg"), "a/b.jpg"),         // skipped: not a plain name
      record(imageUrl("x.jpg"), ".."),              // skipped
      record(imageUrl("x.jpg"), ""),                // skipped
      record(imageUrl("404.jpg"), "404.jpg"),       // fails
      record(imageUrl("500.jpg"), "500.jpg"),       // fails
      record(imageUrl("half.jpg"), "half.jpg"),     // fails: cut off
      record(imageUrl("bl ank.jpg"), "blank.jpg"),  // requested without the blank
      record("javascript:x", "bad.jpg"),            // fails: not an address
      platform::PlistValue("not a record"),
  };
  // Four failures: 404, 500, the cut-off body and the non-http address. Bad names and the
  // non-record are skipped without counting, so progress is posted five times: the four requests
  // plus the refused address.
  EXPECT_EQ(download(records), std::vector<std::size_t>{4});
  EXPECT_EQ(progress.size(), 5u);
  for (const char* name : {"a", "b.jpg", "404.jpg", "500.jpg", "half.jpg", "bad.jpg"}) {
    EXPECT_FALSE(fs::exists(images() / name)) << name;
  }
  EXPECT_EQ(readFile(images() / "blank.jpg"), imageBytes("blank"));
  EXPECT_EQ(temporaryFiles(), 0u);
  std::vector<std::string> paths;
  for (const auto& request : upload.requests()) {
    paths.push_back(request.path);
  }
  // Requests follow record order. The blank in "bl ank.jpg" is gone from the requested path.
  EXPECT_EQ(paths,
            (std::vector<std::string>{"/Monaco/iphone/404.jpg", "/Monaco/iphone/500.jpg",
                                      "/Monaco/iphone/half.jpg", "/Monaco/iphone/blank.jpg"}));
}

// What a hostile or broken service could answer for an image. Each ends that image alone
// as failed with its reason in the log; nothing of it is stored, and an image installed
// before stays byte for byte.
TEST_F(ImageDownloadsTest, ImagesThatAreTooLargeNotImagesOrElsewhereFailAlone) {
  standin::Server other;  // another host: the same machine on another port
  other.on("GET", "/*").always(standin::Rule::text(imageBytes("other")));
  const std::string named = "http://localhost:" + std::to_string(upload.port());
  auto served = [&](const char* name, standin::Rule rule) {
    upload.on("GET", std::string("/Monaco/iphone/") + name).always(std::move(rule));
  };
  // 40 MiB of zeros, past the 8388608-byte (8 MiB) limit, even though the header claims a JPEG.
  standin::Rule huge = standin::Rule::text(std::string(40u << 20, '\0'));
  huge.headers.emplace_back("Content-Type", "image/jpeg");
  served("huge.jpg", huge);
  // Sent in chunks with no length announced, so the limit must be enforced while the body streams
  // in.
  standin::Rule endless = standin::Rule::text("\xFF\xD8\xFF" + std::string(40u << 20, 'j'));
  endless.chunked = true;  // no length announced
  served("endless.jpg", endless);
  served("text.jpg", standin::Rule::text("<html>not an image</html>"));
  served("empty.jpg", standin::Rule::text(""));
  served("away.jpg", standin::Rule::redirect(other.baseUrl() + "/away.jpg"));
  served("named.jpg", standin::Rule::redirect(named + "/Monaco/iphone/a.jpg"));
  // A redirect within the same host is followed, and the PNG it lands on is installed.
  served("near.jpg", standin::Rule::redirect("/Monaco/iphone/png.jpg"));
  served("png.jpg", standin::Rule::text("\x89PNG\r\n\x1a\n" + std::string(100, 'p')));
  // Registered last so that the routes named above answer their own images first.
  serveImages();  // the rest; routes named first answer first

  struct Case {
    const char* name;
    std::string address;
    const char* reason;  // none: installed
  };
  // Ten cases fail and two install: "near.jpg" through the same-host redirect, and "a.jpg" from a
  // bare path resolved against the upload base.
  const Case cases[] = {
      {"huge.jpg", imageUrl("huge.jpg"), "larger than 8388608 bytes"},
      {"endless.jpg", imageUrl("endless.jpg"), "larger than 8388608 bytes"},
      {"text.jpg", imageUrl("text.jpg"), "not a JPEG or PNG image"},
      {"empty.jpg", imageUrl("empty.jpg"), "not a JPEG or PNG image"},
      {"other.jpg", other.baseUrl() + "/other.jpg", "not on the media host http://127.0.0.1:"},
      {"named.jpg", named + "/Monaco/iphone/named.jpg", "is on http://localhost:"},
      {"secure.jpg", "https://127.0.0.1:" + std::to_string(upload.port()) + "/a.jpg",
       "is on https://127.0.0.1:"},
      {"file.jpg", "file:///etc/passwd", "not an http or https address"},
      {"away.jpg", imageUrl("away.jpg"), "a redirect from http://127.0.0.1:"},
      {"named-redirect.jpg", imageUrl("named.jpg"), "to http://localhost:"},
      {"near.jpg", imageUrl("near.jpg"), nullptr},
      {"a.jpg", "/Monaco/iphone/a.jpg", nullptr},
  };
  fs::create_directories(images());
  platform::PlistArray records;
  for (const Case& c : cases) {
    // Each target is written beforehand, so a failure can be shown to leave the earlier file byte
    // for byte.
    writeFile(images() / c.name, "installed before: " + std::string(c.name));
    records.emplace_back(record(c.address, c.name));
  }
  EXPECT_EQ(download(records), std::vector<std::size_t>{10});
  EXPECT_EQ(progress.size(), std::size(cases));
  // Redirects to the other host were refused before any request was sent there.
  EXPECT_TRUE(other.requests().empty());
  EXPECT_EQ(temporaryFiles(), 0u);
  const std::string log = readFile(store->applicationDocumentsPath() / "ypk.log");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = "Spot image " + std::string(c.name) + " of Monaco not installed: ";
    const auto logged = log.find(line);
    if (c.reason == nullptr) {
      EXPECT_EQ(logged, std::string::npos);
      continue;
    }
    EXPECT_EQ(readFile(images() / c.name), "installed before: " + std::string(c.name));
    ASSERT_NE(logged, std::string::npos) << log;
    // The reason is looked for only within the log line of that image, not anywhere in the log.
    EXPECT_NE(log.substr(logged, log.find('\n', logged) - logged).find(c.reason), std::string::npos)
        << log;
  }
  EXPECT_EQ(readFile(images() / "near.jpg"), "\x89PNG\r\n\x1a\n" + std::string(100, 'p'));
  EXPECT_EQ(readFile(images() / "a.jpg"), imageBytes("a.jpg"));
  // Refused addresses and redirects were never asked for, here either: "named.jpg" only
  // through the upload address, "a.jpg" only by its own record.
  EXPECT_EQ(upload.hits("/Monaco/iphone/named.jpg"), 1u);
  EXPECT_EQ(upload.hits("/Monaco/iphone/a.jpg"), 1u);
  EXPECT_EQ(upload.hits("/a.jpg"), 0u);
}

// A 404 on update counts as one failure and leaves the installed file as it was.
TEST_F(ImageDownloadsTest, AFailedUpdateKeepsTheEarlierImage) {
  fs::create_directories(images());
  writeFile(images() / "a.jpg", "earlier image");
  upload.on("GET", "/Monaco/iphone/*").always(standin::Rule::text("gone", 404));
  EXPECT_EQ(download({record(imageUrl("a.jpg"), "a.jpg")}), std::vector<std::size_t>{1});
  EXPECT_EQ(readFile(images() / "a.jpg"), "earlier image");
}

// With no upload base, neither a full address nor a bare path can be used. Both records fail
// without a request, and the images folder stays empty.
TEST_F(ImageDownloadsTest, WithoutAMediaHostNothingIsAskedFor) {
  serveImages();
  ApplicationSettings settings = ApplicationSettings::current();
  settings.uploadServiceBase.clear();
  ApplicationSettings::install(settings);
  EXPECT_EQ(download({record(imageUrl("a.jpg"), "a.jpg"), record("/Monaco/iphone/b.jpg", "b.jpg")}),
            std::vector<std::size_t>{2});
  EXPECT_TRUE(upload.requests().empty());
  EXPECT_EQ(platform::countEntries(images()), 0u);
}

// An empty list still completes exactly once, with zero failures and no progress.
TEST_F(ImageDownloadsTest, AnEmptyListCompletesOnceWithoutARequest) {
  EXPECT_EQ(download({}), std::vector<std::size_t>{0});
  EXPECT_TRUE(upload.requests().empty());
  EXPECT_TRUE(progress.empty());
}

// Counts cancellations reported by the shared download manager.
class RecordingDownloadDelegate : public TSTDownloadManagerDelegate {
 public:
  void didCancelDownload() override { ++cancels; }
  int cancels = 0;
};

// The held rule keeps the first response open, so DOWNLOAD_STOP arrives mid-batch. The stopped
// batch never completes, makes no further request and leaves no image or temporary file. The
// download delegate hears one cancel.
TEST_F(ImageDownloadsTest, StopEndsTheBatchWithoutItsCompletion) {
  RecordingDownloadDelegate downloads;
  TSTDownloadManager::sharedInstance().setDelegate(&downloads);
  standin::Rule held = standin::Rule::text(std::string(50000, 'j'));
  held.hold = true;
  upload.on("GET", "/Monaco/iphone/*").always(held);
  platform::PlistArray records;
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
    records.emplace_back(record(imageUrl(name), name));
  }
  int completions = 0;
  store->downloadImagesForSpots(records, city("monaco"), [&](std::size_t) { ++completions; });
  ASSERT_TRUE(upload.waitForHeld(1, 10s));
  platform::NotificationCenter::defaultCenter().post("DOWNLOAD_STOP");
  upload.releaseHeld();
  platform::MainLoop::runFor(500ms);
  // Detaches the local delegate before it goes out of scope, so the shared manager is not left
  // pointing at it.
  TSTDownloadManager::sharedInstance().setDelegate(nullptr);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(upload.hits("/Monaco/iphone/*", "GET"), 1u);
  EXPECT_EQ(platform::countEntries(images()), 0u);
  EXPECT_EQ(temporaryFiles(), 0u);
  EXPECT_EQ(downloads.cancels, 1);
}

// The path uses the city key with its first letter capitalised, and an empty image name gives no
// address.
TEST_F(ImageDownloadsTest, ImageAddressUsesTheCapitalisedCityKey) {
  EXPECT_EQ(store->imageUrlForName("a.jpg", city("laturbie")),
            upload.baseUrl() + "/Laturbie/iphone/a.jpg");
  EXPECT_EQ(store->imageUrlForName("", city("monaco")), std::nullopt);
}

}  // namespace
