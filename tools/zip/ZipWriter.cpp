/*
 * Wraps a minizip handle through three steps: the constructor opens the archive, add writes each
 * entry whole, and close writes the central directory. After close the handle is cleared, so add
 * throws and the destructor does nothing. Every entry carries the same UTC time, raised to the DOS
 * epoch when earlier.
 */
#include "tools/zip/ZipWriter.h"

#include <minizip/zip.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <stdexcept>

namespace ziptool {
namespace {

constexpr std::int64_t kZipEpoch = 315532800;  // 1980-01-01T00:00:00Z, the earliest DOS time

zip_fileinfo entryInfo(std::int64_t secondsSince1970) {
  // DOS dates cannot precede 1980, so earlier times are raised to the epoch. gmtime_r splits the
  // time as UTC, so entry dates do not depend on the machine's time zone.
  const std::time_t time = static_cast<std::time_t>(std::max(secondsSince1970, kZipEpoch));
  std::tm parts{};
  gmtime_r(&time, &parts);
  zip_fileinfo info{};
  info.tmz_date.tm_sec = static_cast<uInt>(parts.tm_sec);
  info.tmz_date.tm_min = static_cast<uInt>(parts.tm_min);
  info.tmz_date.tm_hour = static_cast<uInt>(parts.tm_hour);
  info.tmz_date.tm_mday = static_cast<uInt>(parts.tm_mday);
  // The month stays 0 to 11, while the year gets 1900 added back to make it a full year.
  info.tmz_date.tm_mon = static_cast<uInt>(parts.tm_mon);
  info.tmz_date.tm_year = static_cast<uInt>(parts.tm_year + 1900);
  return info;
}

}  // namespace

ZipWriter::ZipWriter(const std::filesystem::path& file, std::int64_t secondsSince1970)
    : file_(file), time_(secondsSince1970) {
  // Parent folders are made first; a failure there throws std::filesystem::filesystem_error rather
  // than runtime_error.
  std::filesystem::create_directories(file.parent_path());
  // APPEND_STATUS_CREATE starts a new archive in place of any file at that path.
  zip_ = zipOpen(file.c_str(), APPEND_STATUS_CREATE);
  if (zip_ == nullptr) {
    throw std::runtime_error("cannot create " + file.string());
  }
}

ZipWriter::~ZipWriter() {
  // Any close error is ignored here; call close() to have it reported.
  if (zip_ != nullptr) {
    zipClose(static_cast<zipFile>(zip_), nullptr);
  }
}

void ZipWriter::add(std::string_view name, std::string_view bytes) {
  if (zip_ == nullptr) {
    throw std::runtime_error("zip archive already closed: " + file_.string());
  }
  // The minizip write call takes an unsigned length, so a larger entry is refused before anything
  // is written.
  if (bytes.size() > std::numeric_limits<unsigned>::max()) {
    throw std::runtime_error("zip entry too large: " + std::string(name));
  }
  const zip_fileinfo info = entryInfo(time_);
  const std::string entryName(name);
  // A trailing '/' marks a folder entry, which is stored with method and level 0.
  const bool folder = !entryName.empty() && entryName.back() == '/';
  auto* zip = static_cast<zipFile>(zip_);
  // The three calls short-circuit, so the first failure skips the rest; an empty entry skips only
  // the write.
  if (zipOpenNewFileInZip(zip, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                          folder ? 0 : Z_DEFLATED, folder ? 0 : Z_DEFAULT_COMPRESSION) != ZIP_OK ||
      (!bytes.empty() &&
       zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK) ||
      zipCloseFileInZip(zip) != ZIP_OK) {
    throw std::runtime_error("cannot write entry " + entryName + " to " + file_.string());
  }
}

void ZipWriter::close() {
  if (zip_ == nullptr) {
    return;
  }
  const int result = zipClose(static_cast<zipFile>(zip_), nullptr);
  // The handle is cleared before the result is checked, so the destructor never retries a failed
  // close and later adds throw.
  zip_ = nullptr;
  if (result != ZIP_OK) {
    throw std::runtime_error("cannot finish " + file_.string());
  }
}

}  // namespace ziptool
