#pragma once

#include <string>

namespace platform {

enum class HttpErrorKind {
  InvalidRequest,  // the request could not be formed (bad address, header with a line break)
  Network,         // no answer or a broken one: refused, reset, cut short, TLS failure
  TimedOut,        // nothing moved for the request's time-out
  Status,          // an answer whose status the caller does not accept
  Redirect,        // a redirect the request may not follow (down to http, off its origin)
  ContentType,     // an answer of a content type the caller does not accept
  BodyTooLarge,    // an answer over the caller's limit
  Unparsable,      // an answer that is not what the caller expects (empty, not JSON)
  File,            // the body could not be written to its file
  WrongSize,       // a file larger than it may be, or complete at another size than it must
};

// The platform's URL error numbers, as callers that decide on retries know them.
namespace HttpErrorCode {
inline constexpr long kUnknown = -1;
inline constexpr long kCancelled = -999;
inline constexpr long kTimedOut = -1001;
inline constexpr long kCannotFindHost = -1003;
inline constexpr long kCannotConnectToHost = -1004;
inline constexpr long kNetworkConnectionLost = -1005;
inline constexpr long kNotConnectedToInternet = -1009;
inline constexpr long kBadServerResponse = -1011;
inline constexpr long kDataLengthExceedsMaximum = -1103;
inline constexpr long kCannotWriteFile = -3003;
}  // namespace HttpErrorCode

// Why a transfer failed. `status` is the answer's status when one came, else 0.
// `code` is the platform's URL error number of the failure (HttpErrorCode).
// Messages never hold a request body.
struct HttpError {
  HttpErrorKind kind = HttpErrorKind::Network;
  long status = 0;
  std::string message;
  long code = HttpErrorCode::kUnknown;
};

}  // namespace platform
