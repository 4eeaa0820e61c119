#pragma once

#include <cstdint>

// The outcome of one server-like request as its answer's status object reports it: the
// result class (0 success), the api code and the HTTP status the answer goes out with.
struct RequestResult {
  RequestResult();

  // The class, api code and HTTP status of a finished computation's route status.
  void setFromStatus(int32_t routeStatus);
  // A request refused while it was read: class -1, the reader's api code and its status.
  void setFromParseFailure(int32_t apiCode);
  bool failed() const { return resultClass != 0; }

  int32_t resultClass = 0;
  int32_t apiCode = 0;
  int32_t httpCode = 0;
};
