#pragma once

#include <any>
#include <map>
#include <string>

// An error the guide store answers: a domain, a code, a description for the log and
// details by key (e.g. "result", "mapError", "failedImages").
struct YPKError {
  std::string domain;
  long code = 0;
  std::string description;
  std::map<std::string, std::any> userInfo{};
};

// The guide's own domain; -1001 is a city that cannot be opened.
inline constexpr const char* kYPKErrorDomain = "YPK2";
inline constexpr long kYPKErrorCityNotAvailable = -1001;
// A spot list that cannot be stored (an unknown city, a record that cannot be mapped).
inline constexpr long kYPKErrorImportRefused = -1002;
// The store file or the catalog file could not be read or written.
inline constexpr long kYPKErrorStore = -1003;
inline constexpr long kYPKErrorCatalog = -1004;
// Outcomes of the map stage, posted with "INSTALLED_MAPS".
inline constexpr long kYPKErrorMapUnavailable = -1201;
inline constexpr long kYPKErrorMapNoSpace = -1202;
inline constexpr long kYPKErrorMapDownloadFailed = -1203;
inline constexpr long kYPKErrorMapNotInstalled = -1204;
// Outcomes of a run, posted with "INSTALLED_ALL".
inline constexpr long kYPKErrorNoArticles = -1101;
inline constexpr long kYPKErrorArticleImport = -1102;
inline constexpr long kYPKErrorPagesFailed = -1103;
inline constexpr long kYPKErrorInstalledWithoutMap = -1104;
inline constexpr long kYPKErrorImagesMissing = -1105;
