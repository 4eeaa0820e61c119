/*
 * Wraps the platform zip reader. It opens the archive within the given limits, refuses an archive
 * with no entries, runs the optional entry check and then extracts everything through staging.
 * Each failure returns a reason string; nullopt means success.
 */
#include "app/service/ArchiveUnpacker.h"

std::optional<std::string> unpackArchive(const std::filesystem::path& archive,
                                         const std::filesystem::path& folder,
                                         const platform::ZipLimits& limits,
                                         const platform::ZipStaging& staging,
                                         const ArchiveEntryCheck& check) {
  platform::ZipArchiveReader reader(limits);
  if (!reader.open(archive)) {
    // The reader's own error explains why opening failed, for example because of the size limits.
    return reader.lastError();
  }
  // An HTML archive always holds pages: an empty one is a broken download.
  if (reader.entries().empty()) {
    return "the archive holds no entry";
  }
  // The caller's check sees the whole entry list before any byte is extracted, so a refusal leaves
  // the folder untouched.
  if (check) {
    if (auto refused = check(reader.entries())) {
      return refused;
    }
  }
  if (!reader.extractAllTo(folder, staging)) {
    return reader.lastError();
  }
  return std::nullopt;
}

std::optional<std::string> unpackArchive(const std::filesystem::path& archive,
                                         const std::filesystem::path& folder,
                                         const platform::ZipLimits& limits) {
  // This convenience form stages beside the folder and runs no extra entry check.
  return unpackArchive(archive, folder, limits, platform::ZipStaging::besideFolder(folder));
}
