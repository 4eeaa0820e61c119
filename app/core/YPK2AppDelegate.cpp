/*
 * The delegate's class operations: modal alerts, appending to the diagnostic log in the store's
 * documents folder, and marking files and folders so that the device backup skips them.
 */
#include "app/core/YPK2AppDelegate.h"

#include <system_error>

#include "app/core/DataManager.h"
#include "app/core/DiagnosticLog.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileOperations.h"
#include "platform/ui/AlertPresenter.h"

namespace {
// The name of the extended attribute that the backup looks for.
constexpr const char* kSkipBackupAttribute = "com.apple.MobileBackup";
}  // namespace

void YPK2AppDelegate::reportError(const std::optional<std::string>& message,
                                  const std::string& title) {
  platform::AlertPresenter::shared().show(platform::Alert{title, message, {"OK"}});
}

void YPK2AppDelegate::log(std::string_view message) {
  DiagnosticLog(DataManager::sharedInstance().applicationDocumentsPath()).append(message);
}

void YPK2AppDelegate::addSkipBackupAttributeToFile(const std::filesystem::path& path) {
  // The attribute's value is the single byte 1.
  platform::setExtendedAttribute(path, kSkipBackupAttribute, {1});
}

void YPK2AppDelegate::addSkipBackupAttributeToFolder(const std::filesystem::path& path) {
  // The entries are joined to the folder's path; if the link check fails, the entry counts as no
  // link and is marked.
  for (const auto& entry : platform::deepEnumerate(path)) {
    const auto full = path / entry;
    std::error_code ec;
    if (!std::filesystem::is_symlink(full, ec)) {
      addSkipBackupAttributeToFile(full);
    }
  }
  // The folder itself is marked last, after everything below it.
  addSkipBackupAttributeToFile(path);
}
