#pragma once

#include <memory>
#include <string>

#include "TSMapsFramework/TSMaps/HTTPClient/TSRequestData.h"

// New request data with the common headers, no query parameters and no body.
class TSRequestDataFactory {
 public:
  static std::shared_ptr<TSRequestData> requestData();
  static std::shared_ptr<TSRequestData> requestDataWithBodyEncoding(long encoding);
  static std::shared_ptr<TSRequestData> requestDataWithBodyData(std::string body);
};
