/*
 * Each factory starts from requestData(), which installs a freshly gathered set of common headers,
 * then sets at most one more field.
 */
#include "TSMapsFramework/TSMaps/HTTPClient/TSRequestDataFactory.h"

#include "TSMapsFramework/TSMaps/HTTPClient/TSHTTPHeadersFactory.h"

std::shared_ptr<TSRequestData> TSRequestDataFactory::requestData() {
  auto data = std::make_shared<TSRequestData>();
  data->setHeaderInfo(TSHTTPHeadersFactory::commonHeaders());
  return data;
}

std::shared_ptr<TSRequestData> TSRequestDataFactory::requestDataWithBodyEncoding(long encoding) {
  auto data = requestData();
  // The encoding is stored without a check; a value other than the three known ones makes addBody
  // skip the body.
  data->setBodyEncoding(encoding);
  return data;
}

std::shared_ptr<TSRequestData> TSRequestDataFactory::requestDataWithBodyData(std::string body) {
  auto data = requestData();
  // Even an empty string counts as set, so for POST it still wins over bodyInfo and is sent as an
  // empty body.
  data->setBodyData(std::move(body));
  return data;
}
