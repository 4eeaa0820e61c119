/*
 * Answers uname's machine field, unless a test has set a fixed answer held behind a mutex; a
 * failing uname answers an empty string.
 */
#include "platform/device/MachineIdentifier.h"

#include <sys/utsname.h>

#include <cstring>
#include <mutex>

namespace platform {
namespace {

std::mutex& forcedMutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<std::string>& forcedIdentifier() {
  static std::optional<std::string> identifier;
  return identifier;
}

}  // namespace

std::string machineIdentifier() {
  {
    std::lock_guard lock(forcedMutex());
    if (forcedIdentifier()) {
      return *forcedIdentifier();
    }
  }
  utsname names{};
  if (::uname(&names) != 0) {
    return {};
  }
  // strnlen stops at the field's size in case the text fills it without a terminator.
  return std::string(names.machine, ::strnlen(names.machine, sizeof names.machine));
}

void setMachineIdentifierForTesting(std::optional<std::string> identifier) {
  std::lock_guard lock(forcedMutex());
  forcedIdentifier() = std::move(identifier);
}

}  // namespace platform
