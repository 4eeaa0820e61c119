/*
 * Gathers device and app details from the platform into a header map. The details are queried
 * again on each call, so a changed value shows up in the next set.
 */
#include "TSMapsFramework/TSMaps/HTTPClient/TSHTTPHeadersFactory.h"

#include <algorithm>

#include "platform/appfolders/Bundle.h"
#include "platform/device/VendorIdentifier.h"
#include "platform/ui/Device.h"

std::map<std::string, std::string> TSHTTPHeadersFactory::commonHeaders() {
  std::map<std::string, std::string> headers;
  // Skips absent values and empty text. The header names all differ, so emplace never meets a name
  // it already holds.
  const auto add = [&](const char* name, const std::optional<std::string>& value) {
    if (value && !value->empty()) {
      headers.emplace(name, *value);
    }
  };
  std::string systemName = platform::Device::current().systemName();
  // Removes every blank, so "My OS" becomes "MyOS".
  systemName.erase(std::remove(systemName.begin(), systemName.end(), ' '), systemName.end());
  const platform::Bundle& bundle = platform::Bundle::main();
  // A name left empty after removing blanks is dropped by add, like any other empty value.
  add("TS-OsName", systemName);
  add("TS-OsVer", platform::Device::current().systemVersion());
  add("TS-AppName", bundle.infoString("Identifier"));
  add("TS-AppVer", bundle.infoString("Version"));
  add("TS-Uid", platform::VendorIdentifier::standard().value());
  return headers;
}
