#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "shared/vxcc/base/http/HttpRequest.h"

namespace tessara::HTTP {

// Builds a file download (2 attempts, priority 1) and queues it. `request` is empty when
// the URL is empty or the manager refused the request.
void startHttpDownload(std::shared_ptr<HttpRequest>& request, const std::string& url,
                       IHttpRequestDelegate* delegate, const std::string& outputPath,
                       const std::string& tag);

// Builds a package download without queueing it: the caller sets its priority and queues
// it. The priority is 0 for an adjustment of 0, else 1 plus the adjustment within 0..1000.
void startPackageDownload(std::shared_ptr<HttpRequest>& request, const std::string& url,
                          IHttpRequestDelegate* delegate, const std::string& outputPath,
                          int16_t priorityAdjustment, int retries);

}  // namespace tessara::HTTP
