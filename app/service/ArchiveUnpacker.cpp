#include "app/service/ArchiveUnpacker.h"

#include <sys/stat.h>
#include <unzip.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxNameLength = 4096;
constexpr std::size_t kMaxComponentLength = 255;
constexpr std::size_t kChunkSize = 64 * 1024;
constexpr const char* kStagingName = ".unpacking";

struct Entry {
  std::string name;  // without the trailing "/" of a folder entry
  bool isFolder = false;
};

struct ZipCloser {
  void operator()(void* zip) const { unzClose(zip); }
};
using ZipHandle = std::unique_ptr<void, ZipCloser>;

// The components of a safe relative name, or nothing.
std::optional<std::vector<std::string>> safeComponents(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength || name.front() == '/') {
    return std::nullopt;
  }
  if (name.size() >= 2 && name[1] == ':') {
    return std::nullopt;  // a drive prefix such as "C:"
  }
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || part.size() > kMaxComponentLength ||
        part.find('\\') != std::string_view::npos || part.find('\0') != std::string_view::npos) {
      return std::nullopt;
    }
    components.emplace_back(part);
    start = end + 1;
  }
  return components;
}

// Whether a unix mode in the entry's external attributes marks something other than a
// regular file or folder (a link, a device).
bool isSpecialEntry(const unz_file_info64& info) {
  const unsigned long madeBy = info.version >> 8;
  if (madeBy != 3) {  // only unix archivers store a file type
    return false;
  }
  const auto mode = static_cast<mode_t>(info.external_fa >> 16);
  const mode_t type = mode & S_IFMT;
  return type != 0 && type != S_IFREG && type != S_IFDIR;
}

std::optional<std::string> readEntries(void* zip, std::vector<Entry>& entries) {
  int status = unzGoToFirstFile(zip);
  if (status == UNZ_END_OF_LIST_OF_FILE) {
    return "the archive holds no entry";
  }
  for (; status == UNZ_OK; status = unzGoToNextFile(zip)) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
      return "an entry cannot be read";
    }
    if (info.size_filename == 0 || info.size_filename > kMaxNameLength + 1) {
      return "an entry has an empty or overlong name";
    }
    std::string name(info.size_filename, '\0');
    if (unzGetCurrentFileInfo64(zip, &info, name.data(), static_cast<uLong>(name.size()), nullptr,
                                0, nullptr, 0) != UNZ_OK) {
      return "an entry cannot be read";
    }
    if (isSpecialEntry(info)) {
      return "an entry is neither a file nor a folder";
    }
    Entry entry;
    entry.isFolder = name.back() == '/';
    if (entry.isFolder) {
      name.pop_back();
    }
    if (!safeComponents(name)) {
      return "an entry name would leave the target folder";
    }
    entry.name = std::move(name);
    entries.push_back(std::move(entry));
  }
  if (status != UNZ_END_OF_LIST_OF_FILE) {
    return "the archive's directory is damaged";
  }
  return std::nullopt;
}

// Whatever stands on the way to each entry must be a real folder, and at its place a
// real folder or regular file of the entry's kind (or nothing).
std::optional<std::string> checkTargets(const fs::path& folder, const std::vector<Entry>& entries) {
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(folder, ec))) {
    return "the target is not a folder";
  }
  for (const auto& entry : entries) {
    const auto components = *safeComponents(entry.name);
    fs::path path = folder;
    for (std::size_t i = 0; i < components.size(); ++i) {
      path /= components[i];
      const auto status = fs::symlink_status(path, ec);
      if (!fs::exists(status)) {
        break;
      }
      const bool last = i + 1 == components.size();
      const bool wantFolder = !last || entry.isFolder;
      if (wantFolder ? !fs::is_directory(status) : !fs::is_regular_file(status)) {
        return "an entry clashes with an existing item";
      }
    }
  }
  return std::nullopt;
}

// Streams the current entry into `target` and checks its CRC. `budget` is what all
// entries may still inflate to; it shrinks by this entry's bytes.
std::optional<std::string> extractCurrent(void* zip, const fs::path& target,
                                          const ZipLimits& limits, std::uint64_t& budget) {
  if (unzOpenCurrentFile(zip) != UNZ_OK) {
    return "an entry's data is damaged or cannot be written";
  }
  std::FILE* out = std::fopen(target.c_str(), "wb");
  std::optional<std::string> problem;
  if (out == nullptr) {
    problem = "an entry's data is damaged or cannot be written";
  }
  std::vector<char> buffer(kChunkSize);
  std::uint64_t written = 0;
  while (!problem) {
    const int read = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (read < 0) {
      problem = "an entry's data is damaged or cannot be written";
    } else if (read == 0) {
      break;
    } else if (static_cast<std::uint64_t>(read) > limits.maxEntryBytes - written) {
      problem = "an entry inflates past the entry limit";
    } else if (static_cast<std::uint64_t>(read) > budget) {
      problem = "the entries inflate past the total limit";
    } else if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(read), out) !=
               static_cast<std::size_t>(read)) {
      problem = "an entry's data is damaged or cannot be written";
    } else {
      written += static_cast<std::uint64_t>(read);
      budget -= static_cast<std::uint64_t>(read);
    }
  }
  if (out != nullptr && std::fclose(out) != 0 && !problem) {
    problem = "an entry's data is damaged or cannot be written";
  }
  // Closing answers UNZ_CRCERROR when the bytes read do not match the stored CRC; an
  // entry left unread early answers an error too, which changes nothing then.
  if (unzCloseCurrentFile(zip) != UNZ_OK && !problem) {
    problem = "an entry's data is damaged or cannot be written";
  }
  return problem;
}

std::optional<std::string> stageEntries(void* zip, const std::vector<Entry>& entries,
                                        const fs::path& staging, const ZipLimits& limits) {
  std::uint64_t budget = limits.maxTotalBytes;
  std::size_t index = 0;
  for (int status = unzGoToFirstFile(zip); status == UNZ_OK;
       status = unzGoToNextFile(zip), ++index) {
    if (entries[index].isFolder) {
      continue;
    }
    if (auto problem = extractCurrent(zip, staging / std::to_string(index), limits, budget)) {
      return problem;
    }
  }
  return std::nullopt;
}

std::optional<std::string> moveIntoPlace(const std::vector<Entry>& entries, const fs::path& staging,
                                         const fs::path& folder) {
  std::error_code ec;
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const fs::path target = folder / entries[index].name;
    if (entries[index].isFolder) {
      fs::create_directories(target, ec);
    } else {
      fs::create_directories(target.parent_path(), ec);
      if (!ec) {
        fs::rename(staging / std::to_string(index), target, ec);
      }
    }
    if (ec) {
      return "an entry cannot be moved into place: " + ec.message();
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> unpackArchive(const fs::path& archive, const fs::path& folder,
                                         const ZipLimits& limits) {
  std::error_code sizeError;
  const std::uintmax_t archiveBytes = fs::file_size(archive, sizeError);
  if (!sizeError && archiveBytes > limits.maxArchiveBytes) {
    return "the archive is larger than the archive limit";
  }
  ZipHandle zip(unzOpen64(archive.c_str()));
  if (zip == nullptr) {
    return "the file is not a zip archive";
  }
  std::vector<Entry> entries;
  if (auto problem = readEntries(zip.get(), entries)) {
    return problem;
  }
  if (auto problem = checkTargets(folder, entries)) {
    return problem;
  }
  const fs::path staging = folder / kStagingName;
  std::error_code ec;
  fs::remove_all(staging, ec);
  if (!fs::create_directory(staging, ec)) {
    return "no room to unpack: " + ec.message();
  }
  auto problem = stageEntries(zip.get(), entries, staging, limits);
  if (!problem) {
    problem = moveIntoPlace(entries, staging, folder);
  }
  fs::remove_all(staging, ec);
  return problem;
}
