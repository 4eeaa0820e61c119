#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/http/HttpRequest.h"

namespace platform {

// The status line and header fields of the final answer (after any redirect).
struct HttpResponse {
  long status = 0;
  HttpHeaders headers;

  // The first value of `name`, compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;

  // The media type of "Content-Type" in lower case, without parameters such as
  // "charset"; empty when the header is missing.
  std::string mediaType() const;

  bool isSuccess() const { return status >= 200 && status <= 299; }
};

}  // namespace platform
