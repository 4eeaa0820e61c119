#include "app/service/ArchiveUnpacker.h"

#include "platform/zip/ZipArchiveReader.h"

std::optional<std::string> unpackArchive(const std::filesystem::path& archive,
                                         const std::filesystem::path& folder) {
  platform::ZipArchiveReader reader(platform::ZipLimits::unlimited());
  if (!reader.open(archive)) {
    return reader.lastError();
  }
  // An HTML archive always holds pages: an empty one is a broken download.
  if (reader.entries().empty()) {
    return "the archive holds no entry";
  }
  if (!reader.extractAllTo(folder, true)) {
    return reader.lastError();
  }
  return std::nullopt;
}
