/*
 * Writes the same three entries, one large, one empty and one small, into two archives with the
 * same timestamp. It then checks that the two files are byte for byte the same, that compression
 * keeps them small, and that minizip reads every entry back with its exact bytes. It also checks
 * that the writer throws for a path it cannot create.
 */
#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/platform/files/ScratchFolder.h"
#include "tools/zip/ZipWriter.h"

namespace {

namespace fs = std::filesystem;

// Returns each entry name mapped to its bytes. Problems are recorded as non-fatal failures so one
// bad entry does not hide the others.
std::map<std::string, std::string> unzipAll(const fs::path& file) {
  std::map<std::string, std::string> entries;
  unzFile zip = unzOpen(file.c_str());
  if (zip == nullptr) {
    ADD_FAILURE() << "cannot open " << file;
    return entries;
  }
  // The loop ends when minizip reports anything but UNZ_OK, which is the end of the list or an
  // error.
  for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
    char name[512];
    unz_file_info info;
    EXPECT_EQ(unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0), UNZ_OK);
    // The buffer is sized from the entry's header, and the read must fill it exactly, so a short
    // or long entry fails.
    std::string bytes(info.uncompressed_size, '\0');
    EXPECT_EQ(unzOpenCurrentFile(zip), UNZ_OK);
    EXPECT_EQ(unzReadCurrentFile(zip, bytes.data(), static_cast<unsigned>(bytes.size())),
              static_cast<int>(bytes.size()));
    EXPECT_EQ(unzCloseCurrentFile(zip), UNZ_OK) << "CRC of " << name;
    entries[name] = bytes;
  }
  unzClose(zip);
  return entries;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(ZipWriter, GivesTheSameReadableArchiveEveryTime) {
  ScratchFolder folder;
  const std::map<std::string, std::string> entries = {
      {"monacohtml/a.html", std::string(100000, 'a')},
      {"monacohtml/empty.html", ""},
      {"monacohtml/style.css", "body {}\n"}};
  for (const char* name : {"one.zip", "two.zip"}) {
    // Both writers get the same timestamp, so entry times cannot be what makes the archives
    // differ.
    ziptool::ZipWriter zip(folder / name, 1457137562);
    for (const auto& [entry, bytes] : entries) {
      zip.add(entry, bytes);
    }
    zip.close();
  }
  EXPECT_EQ(readFile(folder / "one.zip"), readFile(folder / "two.zip"));
  // The 100000 repeated bytes fit under 5000 bytes only if they are stored compressed.
  EXPECT_LT(readFile(folder / "one.zip").size(), 5000u) << "entries are compressed";
  EXPECT_EQ(unzipAll(folder / "one.zip"), entries);
  // The path lies under a regular file, so its folder cannot exist and the constructor must throw.
  EXPECT_THROW(ziptool::ZipWriter(folder / "one.zip" / "inside.zip", 0), std::runtime_error);
}

}  // namespace
