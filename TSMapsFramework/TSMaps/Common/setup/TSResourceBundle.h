#pragma once

#include <filesystem>
#include <optional>

#include "platform/appfolders/Bundle.h"

// The kit's resource bundle, the folder "TSMaps.bundle" among the application's
// resources.
std::filesystem::path kitResourceBundlePath();

// The bundle opened afresh, so a changed "BundleInfo.plist" is read again; nullopt when
// there is no such folder.
std::optional<platform::Bundle> openKitResourceBundle();
