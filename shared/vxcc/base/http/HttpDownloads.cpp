/*
 * Builds download requests for files and packages. A shared helper fills in the URL, delegate,
 * output path and attempt count. startHttpDownload also sets the priority and tag and queues the
 * request with the manager, while startPackageDownload leaves queueing to its caller.
 */
#include "shared/vxcc/base/http/HttpDownloads.h"

#include <algorithm>

#include "shared/vxcc/base/http/HttpManager.h"

namespace tessara::HTTP {

namespace {

std::shared_ptr<HttpRequest> buildDownload(const std::string& url, IHttpRequestDelegate* delegate,
                                           const std::string& outputPath, int retries) {
  // Without a URL no request is made, and both callers return with `request` left empty.
  if (url.empty()) {
    return nullptr;
  }
  auto request = std::make_shared<HttpRequest>(retries);
  request->delegate = delegate;
  request->outputPath = outputPath;
  request->url = url;
  return request;
}

}  // namespace

void startHttpDownload(std::shared_ptr<HttpRequest>& request, const std::string& url,
                       IHttpRequestDelegate* delegate, const std::string& outputPath,
                       const std::string& tag) {
  // Passing 2 as the retry count gives two attempts: requestCycle counts it down once per failure
  // and gives up at 0.
  request = buildDownload(url, delegate, outputPath, 2);
  if (request == nullptr) {
    return;
  }
  request->priority = 1;
  request->tag = tag;
  if (!HttpManager::getInstance().enqueue(request)) {
    request.reset();
  }
}

void startPackageDownload(std::shared_ptr<HttpRequest>& request, const std::string& url,
                          IHttpRequestDelegate* delegate, const std::string& outputPath,
                          int16_t priorityAdjustment, int retries) {
  request = buildDownload(url, delegate, outputPath, retries);
  if (request == nullptr) {
    return;
  }
  // The clamp works in int after promotion. An adjustment of 5 gives 6, -1 gives 0, 2000 gives
  // 1000, and -300 gives 0. A request left at priority 0 is failed when the manager takes it.
  request->priority = priorityAdjustment == 0
                          ? int16_t{0}
                          : static_cast<int16_t>(std::clamp(1 + priorityAdjustment, 0, 1000));
}

}  // namespace tessara::HTTP
