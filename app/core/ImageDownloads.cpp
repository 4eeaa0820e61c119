#include <algorithm>
#include <atomic>
#include <cctype>
#include <system_error>

#include "app/core/DataManager.h"
#include "app/service/ApplicationSettings.h"
#include "app/service/ServiceAddress.h"
#include "maptools/download/TSTDownloadManager.h"
#include "platform/http/DownloadOperation.h"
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
  const std::string base = ApplicationSettings::current().uploadServiceBase;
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
    const auto url = resolveServiceAddress(address, base);
    if (!url) {
      continue;
    }
    platform::HttpRequest request;
    request.url = *url;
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
    const fs::path temporary = temporaryImagePath(temporaryFolder);
    queue->add(platform::DownloadOperation::make(
        *httpRequestOperationManager_, std::move(request), temporary,
        [batch, temporary, target, progress](const platform::HttpResponse&,
                                             const std::optional<platform::HttpError>& error) {
          std::error_code renameError;
          if (!error) {
            fs::rename(temporary, target, renameError);
          }
          if (error || renameError) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            ++batch->failures;
          }
          platform::NotificationCenter::defaultCenter().post(
              "DOWNLOAD_PROGRESS", nullptr, platform::UserInfo{{"object", progress}});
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
