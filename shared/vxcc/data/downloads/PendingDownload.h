#pragma once

#include <memory>

#include "shared/vxcc/base/http/HttpRequest.h"
#include "shared/vxcc/data/downloads/DownloadRequest.h"

// A transfer in flight: the merged request and the HTTP request that carries it out.
struct PendingDownload {
  DownloadRequest request;
  std::shared_ptr<tessara::HTTP::HttpRequest> http;
};
