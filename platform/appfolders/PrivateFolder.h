#pragma once

#include <filesystem>
#include <string>

namespace platform {

// Creates `folder` and any missing parents with mode 0700 (owner only).
// Folders that already exist keep their mode. False, with the reason in
// `error`, when a component exists but is not a folder or cannot be made.
bool createPrivateFolder(const std::filesystem::path& folder, std::string* error = nullptr);

}  // namespace platform
