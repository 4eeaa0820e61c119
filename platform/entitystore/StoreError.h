#pragma once

#include <string>

namespace platform {

// Why a store operation failed. `code` distinguishes the cases callers act on;
// `message` carries the detail (SQLite's own text where it has one).
struct StoreError {
  enum Code {
    kOpenFailed = 1,
    kNotAStore,
    kModelMismatch,
    kIncompatibleSchema,
    kNoStore,
    kQueryFailed,
    kSaveFailed,
    kRowRefused,
  };
  int code = 0;
  std::string message;
};

}  // namespace platform
