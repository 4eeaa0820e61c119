#include "app/screens/ProfilePage.h"

#include "platform/files/FileOperations.h"
#include "platform/text/PercentEncoding.h"
#include "platform/ui/toolkit/TextLayout.h"
#include "platform/ui/web/WebURL.h"

std::optional<std::string> ProfilePage::fileName(std::string_view address) {
  constexpr std::string_view kPrefix = "profile://";
  std::string rest;
  rest.reserve(address.size());
  for (std::size_t at = 0; at < address.size();) {
    if (address.substr(at, kPrefix.size()) == kPrefix) {
      at += kPrefix.size();
    } else {
      rest += address[at++];
    }
  }
  std::string name = platform::percentDecode(rest);
  if (!platform::isPlainPathComponent(name)) {
    return std::nullopt;
  }
  return name;
}

std::optional<std::string> ProfilePage::read(std::string_view address,
                                             const std::filesystem::path& htmlFolder,
                                             std::string& shownName) {
  // shownName is filled in first, so the caller can log even a refused address.
  shownName = platform::urlForLog(address);
  const auto name = fileName(address);
  if (!name || htmlFolder.empty()) {
    return std::nullopt;
  }
  auto bytes = platform::readRegularFileNoFollow(htmlFolder / *name, kMaximumBytes);
  if (!bytes) {
    return std::nullopt;
  }
  return platform::validUTF8(*bytes);
}
