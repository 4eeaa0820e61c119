#pragma once

#include <any>
#include <map>
#include <string>

namespace platform {

// What a notification carries besides its name: values of any type by key, e.g. a
// progress number or the previous and current location.
using UserInfo = std::map<std::string, std::any>;

struct Notification {
  std::string name;
  // Who posted it. Only compared with observers' sender filters, never dereferenced.
  const void* sender = nullptr;
  UserInfo userInfo{};

  // The value under the key when it is there and of type T, else null.
  template <typename T>
  const T* value(const std::string& key) const {
    const auto found = userInfo.find(key);
    return found == userInfo.end() ? nullptr : std::any_cast<T>(&found->second);
  }
};

}  // namespace platform
