#pragma once

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// Writes a zip archive of the given entries (names as given, no compression, so a
// byte of the data can be changed in place); a name ending in "/" is a folder.
inline bool writeZip(const std::filesystem::path& path,
                     const std::vector<std::pair<std::string, std::string>>& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) {
    return false;
  }
  bool ok = true;
  for (const auto& [name, data] : entries) {
    zip_fileinfo info{};
    ok = ok &&
         zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0,
                               0) == ZIP_OK &&
         zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK &&
         zipCloseFileInZip(zip) == ZIP_OK;
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// Writes a zip archive of one deflated entry of `size` zero bytes, fed in pieces so that
// an entry of hundreds of MiB costs no more than a piece of memory; zeros compress about
// a thousand to one.
inline bool writeZerosZip(const std::filesystem::path& path, const std::string& name,
                          std::uint64_t size) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) {
    return false;
  }
  zip_fileinfo info{};
  bool ok = zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                  Z_DEFLATED, 9, size >= 0xFFFFFFFFu) == ZIP_OK;
  const std::string piece(1 << 20, '\0');
  for (std::uint64_t left = size; ok && left > 0;) {
    const auto length = static_cast<unsigned>(std::min<std::uint64_t>(left, piece.size()));
    ok = zipWriteInFileInZip(zip, piece.data(), length) == ZIP_OK;
    left -= length;
  }
  ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}
