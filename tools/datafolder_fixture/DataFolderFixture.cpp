/*
 * Builds data-folder layouts for tests under a root that is either a fresh mkdtemp folder, owned
 * and removed on destruction, or a folder the caller names, which is kept. Every path is a string
 * built on root_, and every file goes through putFile, which creates the parent folders and
 * truncates. The builder methods return *this so calls can chain. Version folders are eight-digit
 * zero-padded names under "v1/".
 */
#include "tools/datafolder_fixture/DataFolderFixture.h"

#include <stdlib.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tools/mapc/format/VersionListWriter.h"

namespace {

namespace fs = std::filesystem;

// The seven names addVersionWithMeta writes for each version, each holding opaqueMetaBytes.
constexpr const char* kMetaFiles[] = {"roads",      "shapes",         "pois",       "attributes",
                                      "elevations", "bikeAttributes", "version.txt"};

// create_directories reports no error for a folder that already exists, so repeated calls pass; a
// file in the way sets the error and throws.
void makeFolder(const std::string& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    throw std::runtime_error("data folder fixture: cannot create " + folder);
  }
}

}  // namespace

// Built once on the first call and shared by every later call.
const std::vector<std::pair<std::string, std::string>>& DataFolderFixture::legacyFiles() {
  static const std::vector<std::pair<std::string, std::string>> files = {
      {"meta/roads", "r"},
      {"cache/1.rng", "t"},
      {"package/p", "p"},
      {"textures/x.png", "x"},
  };
  return files;
}

DataFolderFixture::DataFolderFixture() : owned_(true) {
  // mkdtemp replaces the trailing "XXXXXX" in place, which is why the string's writable buffer is
  // passed.
  std::string pattern = (fs::temp_directory_path() / "ypk-data-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("data folder fixture: cannot create a temporary folder");
  }
  // root_ is set only after success. A throw above runs no destructor, so nothing would be
  // removed.
  root_ = pattern;
}

DataFolderFixture::DataFolderFixture(std::string root) : root_(std::move(root)) {
  // Trailing slashes are dropped so path() never gives "//"; a lone "/" is kept. For example
  // "/tmp/d//" becomes "/tmp/d".
  while (root_.size() > 1 && root_.back() == '/') {
    root_.pop_back();
  }
  makeFolder(root_);
}

DataFolderFixture::~DataFolderFixture() {
  if (owned_) {
    std::error_code ignored;
    // Errors are ignored because a destructor must not throw.
    fs::remove_all(root_, ignored);
  }
}

std::string DataFolderFixture::path(const std::string& relative) const {
  return root_ + "/" + relative;
}

std::string DataFolderFixture::layoutFolder() const {
  return path("v1/");
}

std::string DataFolderFixture::versionFolder(std::uint32_t version) const {
  char name[16];
  // Formats "%08u/", for example 1234 gives "00001234/". Sixteen bytes hold the ten digits of the
  // largest value plus the slash and terminator.
  std::snprintf(name, sizeof name, "%08" PRIu32 "/", version);
  return layoutFolder() + name;
}

DataFolderFixture& DataFolderFixture::addVersion(std::uint32_t version) {
  for (const char* folder : {"meta", "cache", "package"}) {
    makeFolder(versionFolder(version) + folder);
  }
  return *this;
}

DataFolderFixture& DataFolderFixture::addVersionWithMeta(std::uint32_t version) {
  addVersion(version);
  for (const char* name : kMetaFiles) {
    putMetaFile(version, name, opaqueMetaBytes(version, name));
  }
  return *this;
}

DataFolderFixture& DataFolderFixture::putMetaFile(std::uint32_t version, const std::string& name,
                                                  const std::string& bytes) {
  const std::string folder = versionFolder(version);
  // putFile wants a path relative to the root, so the root and its '/' are cut off.
  // "<root>/v1/00001234/" becomes "v1/00001234/meta/roads".
  return putFile(folder.substr(root_.size() + 1) + "meta/" + name, bytes);
}

DataFolderFixture& DataFolderFixture::addLayoutFolder(const std::string& name) {
  makeFolder(layoutFolder() + name);
  return *this;
}

DataFolderFixture& DataFolderFixture::addDeletedFolder(const std::string& name) {
  // Writing the tile file creates "<name>.bk/cache/" through putFile's parent-folder step.
  return putFile("v1/" + name + ".bk/cache/1.rng", "deleted tile");
}

DataFolderFixture& DataFolderFixture::putVersionList(const std::vector<std::string>& entries,
                                                     const std::string& fileName) {
  std::vector<std::string> lines;
  for (const std::string& entry : entries) {
    std::string line;
    // Every entry is formatted before anything is written, so a malformed entry throws without
    // touching the list file.
    if (!mapc::versionListLine(entry, line)) {
      throw std::invalid_argument("data folder fixture: not a version list entry: " + entry);
    }
    lines.push_back(line);
  }
  if (!mapc::writeVersionList(layoutFolder() + fileName, lines)) {
    throw std::runtime_error("data folder fixture: cannot write the version list");
  }
  return *this;
}

DataFolderFixture& DataFolderFixture::putVersionListText(const std::string& text,
                                                         const std::string& fileName) {
  return putFile("v1/" + fileName, text);
}

DataFolderFixture& DataFolderFixture::addLegacyLayout(
    const std::optional<std::string>& versionText) {
  for (const auto& [relative, bytes] : legacyFiles()) {
    putFile(relative, bytes);
  }
  // legacyFiles() has no "meta/version.txt", so this file is added only when text is given and
  // overwrites nothing.
  if (versionText) {
    putFile("meta/version.txt", *versionText);
  }
  return *this;
}

DataFolderFixture& DataFolderFixture::putFile(const std::string& relative,
                                              const std::string& bytes) {
  const fs::path file = path(relative);
  makeFolder(file.parent_path().string());
  // trunc replaces any earlier content at the same path.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // One check covers both a failed open and a failed write, since writing to a stream that did not
  // open leaves it failed.
  if (!out) {
    throw std::runtime_error("data folder fixture: cannot write " + file.string());
  }
  return *this;
}

std::vector<std::string> DataFolderFixture::layoutEntries() const {
  std::vector<std::string> names;
  std::error_code error;
  // A missing "v1/" sets the error at construction and gives an empty list instead of an
  // exception.
  for (fs::directory_iterator entry(layoutFolder(), error), end; !error && entry != end;
       entry.increment(error)) {
    names.push_back(entry->path().filename().string());
  }
  // Sorted because directory iteration order is unspecified.
  std::sort(names.begin(), names.end());
  return names;
}

std::string DataFolderFixture::opaqueMetaBytes(std::uint32_t version, const std::string& name) {
  std::string bytes = "meta " + name + " " + std::to_string(version) + "\n";
  // The state starts from the version and the name's length and then mixes in each name character.
  // Different versions or names therefore give different bytes, yet the same pair always gives the
  // same bytes.
  std::uint32_t state = version * 2654435761u + static_cast<std::uint32_t>(name.size());
  for (const char c : name) {
    state = state * 31u + static_cast<unsigned char>(c);
  }
  for (int i = 0; i < 300; ++i) {
    state = state * 1103515245u + 12345u;
    // Each of the 300 linear congruential steps contributes the low eight of the bits above bit
    // 22, so the result is the text header followed by 300 bytes.
    bytes.push_back(static_cast<char>(state >> 23));
  }
  return bytes;
}
