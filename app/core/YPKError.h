#pragma once

#include <string>

// An error the guide store answers: a domain, a code and a description for the log.
struct YPKError {
  std::string domain;
  long code = 0;
  std::string description;
};

// The guide's own domain; -1001 is a city that cannot be opened.
inline constexpr const char* kYPKErrorDomain = "YPK2";
inline constexpr long kYPKErrorCityNotAvailable = -1001;
// A spot list that cannot be stored (an unknown city, a record that cannot be mapped).
inline constexpr long kYPKErrorImportRefused = -1002;
// The store file or the catalog file could not be read or written.
inline constexpr long kYPKErrorStore = -1003;
inline constexpr long kYPKErrorCatalog = -1004;
