#pragma once

#include <string>

namespace platform {

enum class HttpErrorKind {
  InvalidRequest,  // the request could not be formed (bad address, header with a line break)
  Network,         // no answer or a broken one: refused, reset, cut short, TLS failure
  TimedOut,        // nothing moved for the request's time-out
  Status,          // an answer whose status the caller does not accept
  ContentType,     // an answer of a content type the caller does not accept
  BodyTooLarge,    // an answer over the caller's limit
  Unparsable,      // an answer that is not what the caller expects (empty, not JSON)
  File,            // the body could not be written to its file
};

// Why a transfer failed. `status` is the answer's status when one came, else 0.
// Messages never hold a request body.
struct HttpError {
  HttpErrorKind kind = HttpErrorKind::Network;
  long status = 0;
  std::string message;
};

}  // namespace platform
