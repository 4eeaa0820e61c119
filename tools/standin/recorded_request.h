#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/standin/headers.h"

namespace standin {

// One request as the server received it.
struct RecordedRequest {
  std::string method;
  std::string path;   // percent-decoded, without the query
  std::string query;  // as sent, without the '?'
  Headers headers;    // ordered by name, without regard to case
  std::string body;   // as sent, multipart bodies included

  std::optional<std::string> header(std::string_view name) const {
    return findHeader(headers, name);
  }
};

}  // namespace standin
