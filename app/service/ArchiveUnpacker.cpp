#include "app/service/ArchiveUnpacker.h"

#include "platform/zip/ZipArchiveReader.h"

std::optional<std::string> unpackArchive(const std::filesystem::path& archive,
                                         const std::filesystem::path& folder,
                                         const platform::ZipLimits& limits) {
  platform::ZipArchiveReader reader(limits);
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
