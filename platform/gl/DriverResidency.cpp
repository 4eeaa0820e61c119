#include "platform/gl/DriverResidency.h"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace {

bool isGLDriver(std::string_view path) {
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Older Mesa builds its drivers into "<name>_dri.so", newer ones into "libgallium-<version>.so".
  constexpr std::string_view kDriverSuffix = "_dri.so";
  constexpr std::string_view kGalliumPrefix = "libgallium";
  return (name.size() > kDriverSuffix.size() &&
          name.substr(name.size() - kDriverSuffix.size()) == kDriverSuffix) ||
         name.substr(0, kGalliumPrefix.size()) == kGalliumPrefix;
}

int collectDriver(dl_phdr_info* info, size_t, void* found) {
  if (info->dlpi_name != nullptr && isGLDriver(info->dlpi_name)) {
    static_cast<std::vector<std::string>*>(found)->emplace_back(info->dlpi_name);
  }
  return 0;
}

}  // namespace

void keepLoadedGLDriversResident() {
  std::vector<std::string> drivers;
  dl_iterate_phdr(collectDriver, &drivers);
  for (const auto& driver : drivers) {
    // RTLD_NOLOAD only finds the loaded library; RTLD_NODELETE then keeps it past every dlclose.
    if (void* handle = dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) {
      dlclose(handle);
    }
  }
}

}  // namespace platform
