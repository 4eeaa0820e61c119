/*
 * Finds the application's root folder from the environment and creates its subfolders there with
 * owner-only mode through createPrivateFolder. standard() builds the process-wide instance once,
 * on first use.
 */
#include "platform/appfolders/AppFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/appfolders/PrivateFolder.h"

namespace platform {
namespace {

constexpr const char* kRootVariable = "YPK_HOME";
constexpr const char* kAppFolderName = "yonderpicks";

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::filesystem::path homeFolder() {
  if (const std::string home = environmentValue("HOME"); !home.empty()) {
    return home;
  }
  // Without HOME, the account's entry in the password database gives the home folder; with
  // neither, the filesystem root is used.
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
    return entry->pw_dir;
  }
  return "/";
}

std::filesystem::path absoluteOrAsGiven(const std::filesystem::path& path) {
  std::error_code ignored;
  const auto result = std::filesystem::absolute(path, ignored);
  // With an error code, absolute returns an empty path when it fails, and the path is then kept as
  // given.
  return result.empty() ? path : result;
}

}  // namespace

AppFolders::AppFolders(std::filesystem::path root)
    : root_(absoluteOrAsGiven(root)),
      documents_(root_ / "Documents"),
      library_(root_ / "Library"),
      caches_(library_ / "Caches"),
      tmp_(root_ / "tmp") {
  // Library is not listed because creating Library/Caches makes it as a parent. The loop stops at
  // the first failure and leaves error_ set, so ready() is false.
  for (const auto* folder : {&documents_, &caches_, &tmp_}) {
    if (!createPrivateFolder(*folder, &error_)) {
      std::fprintf(stderr, "AppFolders: %s\n", error_.c_str());
      break;
    }
  }
}

const AppFolders& AppFolders::standard() {
  static const AppFolders folders(standardRoot());
  return folders;
}

std::filesystem::path AppFolders::standardRoot() {
  if (const std::string root = environmentValue(kRootVariable); !root.empty()) {
    return absoluteOrAsGiven(root);
  }
  // Relative values of XDG_DATA_HOME are to be ignored.
  const std::filesystem::path dataHome = environmentValue("XDG_DATA_HOME");
  if (dataHome.is_absolute()) {
    return dataHome / kAppFolderName;
  }
  return homeFolder() / ".local" / "share" / kAppFolderName;
}

}  // namespace platform
