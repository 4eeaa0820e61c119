#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <system_error>

#include "app/core/DataManager.h"
#include "app/core/DiagnosticLog.h"
#include "app/service/ApplicationSettings.h"
#include "app/service/ServiceAddress.h"
#include "maptools/download/TSTDownloadManager.h"
#include "platform/http/DownloadOperation.h"
#include "platform/http/UrlOrigin.h"
#include "platform/image/JPEGReader.h"
#include "platform/image/PNGReader.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/runloop/Dispatch.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kNetworkQueueName = "com.yonderpicks.networkqueue";

// What the operations of one batch share; touched on the main thread only.
struct ImageBatch {
  std::size_t failures = 0;
};

// A name the images folder can hold as one file: not empty, not "." or "..", and
// without "/", "\\" or NUL.
bool isPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string withoutBlanks(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

// The progress after the n-th of `count` records: the image stage runs from just above
// 0.02 to 0.50. The ratio is taken in single precision, as the installer's screen
// reads it.
float imageProgress(std::size_t n, std::size_t count) {
  const float ratio = static_cast<float>(n) / static_cast<float>(count);
  return static_cast<float>(0.02 + 0.48 * static_cast<double>(ratio));
}

// A queue that cancels its running download when it goes, instead of waiting for it.
std::shared_ptr<platform::OperationQueue> makeNetworkQueue() {
  return std::shared_ptr<platform::OperationQueue>(
      new platform::OperationQueue(kNetworkQueueName, 1), [](platform::OperationQueue* queue) {
        queue->cancelAll();
        delete queue;
      });
}

// Why a spot image is not fetched from `url` (the record's address taken against the
// upload service's base; none when it is no address): spot images come from the guide's
// media host only, so an article list cannot make the guide fetch other addresses, those
// of the local network included.
std::optional<std::string> refusedImageAddress(const std::optional<std::string>& url,
                                               const std::optional<platform::UrlOrigin>& media) {
  if (!media) {
    return "no media host is configured";
  }
  const auto origin = url ? platform::urlOrigin(*url) : std::nullopt;
  if (!origin) {
    return "its address is not an http or https address";
  }
  if (*origin != *media) {
    return "its address is on " + origin->text() + ", not on the media host " + media->text();
  }
  return std::nullopt;
}

// Moves a downloaded body into place as the image; why not when it cannot be one. A
// spot image is a JPEG or a PNG, told by its first bytes whatever the answer called it.
std::optional<std::string> placeDownloadedImage(const fs::path& temporary, const fs::path& target) {
  char head[8] = {};
  std::ifstream in(temporary, std::ios::binary);
  in.read(head, sizeof head);
  const std::string_view bytes(head, static_cast<std::size_t>(in.gcount()));
  if (!platform::hasJPEGSignature(bytes) && !platform::hasPNGSignature(bytes)) {
    return "the answer is not a JPEG or PNG image";
  }
  std::error_code error;
  fs::rename(temporary, target, error);
  if (error) {
    return "it could not be put in place: " + error.message();
  }
  return std::nullopt;
}

fs::path temporaryImagePath(const fs::path& folder) {
  static std::atomic<unsigned long> counter{0};
  return folder / ("image-" + std::to_string(++counter) + ".download");
}

}  // namespace

platform::ObserverToken DataManager::observeDownloadStop() {
  return platform::NotificationCenter::defaultCenter().addObserver(
      "DOWNLOAD_STOP", [this](const platform::Notification&) { downloadStop(); });
}

std::optional<std::string> DataManager::imageUrlForName(std::string_view name,
                                                        const CityRecord& city) const {
  if (name.empty()) {
    return std::nullopt;
  }
  std::string key = cityKeyOf(city);
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (!key.empty()) {
    key.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(key.front())));
  }
  return ApplicationSettings::current().uploadServiceBase + "/" + key + "/iphone/" +
         std::string(name);
}

void DataManager::downloadImagesForSpots(const platform::PlistArray& records,
                                         const CityRecord& city,
                                         std::function<void(std::size_t failures)> completion) {
  downloadImagesForSpots(records, city, false, std::move(completion));
}

void DataManager::downloadImagesForSpots(const platform::PlistArray& records,
                                         const CityRecord& city, bool keepPresent,
                                         std::function<void(std::size_t failures)> completion) {
  std::error_code ec;
  const fs::path imagesFolder = pathForImagesForCity(city);
  if (!imagesFolder.empty()) {
    fs::create_directories(imagesFolder, ec);
  }
  const fs::path temporaryFolder = applicationTmpPath();
  fs::create_directories(temporaryFolder, ec);
  if (httpRequestOperationManager_ == nullptr) {
    httpRequestOperationManager_ = std::make_unique<platform::HttpClient>();
  }
  const ApplicationSettings settings = ApplicationSettings::current();
  const std::string& base = settings.uploadServiceBase;
  const auto mediaOrigin = platform::urlOrigin(base);
  const DiagnosticLog log(container_.documents());
  const std::string cityName = textValue(city, "cityname");
  auto batch = std::make_shared<ImageBatch>();
  auto queue = makeNetworkQueue();
  const std::size_t count = records.size();

  for (std::size_t n = 1; n <= count; ++n) {
    const auto* record = records[n - 1].get<platform::PlistDictionary>();
    if (record == nullptr || imagesFolder.empty()) {
      continue;
    }
    const std::string address = withoutBlanks(textValue(*record, "image_url"));
    const std::string name = textValue(*record, "imagelocation");
    if (address.empty() || !isPlainFileName(name)) {
      continue;
    }
    const fs::path target = imagesFolder / name;
    const float progress = imageProgress(n, count);
    if (keepPresent && fs::is_regular_file(target, ec)) {
      // Posted on the main queue in turn, as the downloaded images' progress is.
      queue->add(std::make_shared<platform::FunctionOperation>([progress] {
        platform::NotificationCenter::defaultCenter().postOnMainQueue(platform::Notification{
            "DOWNLOAD_PROGRESS", nullptr, platform::UserInfo{{"object", progress}}});
      }));
      continue;
    }
    // The image's end, on the main thread: a failure is counted and logged with its
    // reason, which names no more of an address than its origin.
    const auto ended = [batch, log, progress,
                        failure = "Spot image " + name + " of " + cityName +
                                  " not installed: "](const std::optional<std::string>& why) {
      if (why) {
        log.append(failure + *why);
        ++batch->failures;
      }
      platform::NotificationCenter::defaultCenter().post("DOWNLOAD_PROGRESS", nullptr,
                                                         platform::UserInfo{{"object", progress}});
    };
    const auto url = resolveServiceAddress(address, base);
    if (auto refusal = refusedImageAddress(url, mediaOrigin)) {
      // Ends in turn with the downloads around it, without a request.
      queue->add(std::make_shared<platform::FunctionOperation>([ended, why = std::move(refusal)] {
        platform::mainQueue().async([ended, why] { ended(why); });
      }));
      continue;
    }
    platform::HttpRequest request;
    request.url = *url;
    request.redirectsStayOnOrigin = true;
    request.maxBodyBytes = settings.spotImageMaxBytes;
    const fs::path temporary = temporaryImagePath(temporaryFolder);
    queue->add(platform::DownloadOperation::make(
        *httpRequestOperationManager_, std::move(request), temporary,
        [ended, temporary, target](const platform::HttpResponse&,
                                   const std::optional<platform::HttpError>& error) {
          const auto why = error ? std::optional<std::string>(error->message)
                                 : placeDownloadedImage(temporary, target);
          if (why) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
          }
          ended(why);
        }));
  }
  queue->add(
      std::make_shared<platform::FunctionOperation>([batch, completion = std::move(completion)] {
        platform::mainQueue().async([batch, completion] {
          if (completion) {
            completion(batch->failures);
          }
        });
      }));

  // An earlier batch keeps running on its own queue until it is done.
  std::erase_if(earlierNetworkQueues_, [](const auto& earlier) { return earlier->count() == 0; });
  if (networkQueue_ != nullptr) {
    earlierNetworkQueues_.push_back(std::move(networkQueue_));
  }
  networkQueue_ = std::move(queue);
}

void DataManager::downloadStop() {
  if (networkQueue_ != nullptr) {
    networkQueue_->cancelAll();
  }
  TSTDownloadManager::sharedInstance().cancelDownload();
}
