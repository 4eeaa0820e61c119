#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/plist/PlistValue.h"

// What a request of the kit's search services carries besides its method and address.
class TSRequestData {
 public:
  // Body encodings.
  static constexpr long kFormEncoded = 0;
  static constexpr long kJson = 1;
  static constexpr long kPropertyList = 2;

  const std::optional<std::map<std::string, std::string>>& querryStringParams() const {
    return querryStringParams_;
  }
  void setQuerryStringParams(std::optional<std::map<std::string, std::string>> parameters) {
    querryStringParams_ = std::move(parameters);
  }
  const std::map<std::string, std::string>& headerInfo() const { return headerInfo_; }
  std::map<std::string, std::string>& headerInfo() { return headerInfo_; }
  void setHeaderInfo(std::map<std::string, std::string> headers) {
    headerInfo_ = std::move(headers);
  }
  // Body parameters; only POST requests carry a body.
  const std::optional<platform::PlistDictionary>& bodyInfo() const { return bodyInfo_; }
  void setBodyInfo(std::optional<platform::PlistDictionary> body) { bodyInfo_ = std::move(body); }
  // A ready-made body, which wins over bodyInfo.
  const std::optional<std::string>& bodyData() const { return bodyData_; }
  void setBodyData(std::optional<std::string> body) { bodyData_ = std::move(body); }
  long bodyEncoding() const { return bodyEncoding_; }
  void setBodyEncoding(long encoding) { bodyEncoding_ = encoding; }

  // The query parameters as "k=v&k=v", each percent-encoded; none without parameters.
  std::optional<std::string> querryString() const;

 private:
  std::optional<std::map<std::string, std::string>> querryStringParams_;
  std::map<std::string, std::string> headerInfo_;
  std::optional<platform::PlistDictionary> bodyInfo_;
  std::optional<std::string> bodyData_;
  long bodyEncoding_ = kFormEncoded;
};
