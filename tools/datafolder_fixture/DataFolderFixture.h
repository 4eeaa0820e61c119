#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Builds an engine data folder on disk for tests, in the layout the engine reads:
// "<root>/v1/" holding the map version list and one folder per version
// ("%08u", with "meta/", "cache/" and "package/"), plus what earlier releases or an
// interrupted deletion leave behind: the old layout directly under the root, whose
// "meta/version.txt" names it ("mapversion=v8.3"), and "<name>.bk" folders.
// Every call creates the parent folders it needs and throws std::runtime_error when
// the file system refuses.
class DataFolderFixture {
 public:
  // The old layout's files, relative to the root, with their contents.
  static const std::vector<std::pair<std::string, std::string>>& legacyFiles();

  // A fresh folder under the system's temporary folder, removed (links not followed)
  // with the fixture.
  DataFolderFixture();
  // `root` itself, created when missing and kept afterwards.
  explicit DataFolderFixture(std::string root);
  ~DataFolderFixture();
  DataFolderFixture(const DataFolderFixture&) = delete;
  DataFolderFixture& operator=(const DataFolderFixture&) = delete;

  // The data path, without a trailing '/': what the engine takes as a data folder.
  const std::string& root() const { return root_; }
  // root + "/" + relative
  std::string path(const std::string& relative) const;
  // "<root>/v1/"
  std::string layoutFolder() const;
  // "<root>/v1/%08u/"
  std::string versionFolder(std::uint32_t version) const;

  // The version's folder with empty "meta/", "cache/" and "package/".
  DataFolderFixture& addVersion(std::uint32_t version);
  // addVersion, and every meta file ("roads", "shapes", "pois", "attributes",
  // "elevations", "bikeAttributes", "version.txt") holding opaqueMetaBytes.
  DataFolderFixture& addVersionWithMeta(std::uint32_t version);
  DataFolderFixture& putMetaFile(std::uint32_t version, const std::string& name,
                                 const std::string& bytes);
  // A folder under "v1/" by name, such as "1234567" or "textures/v1".
  DataFolderFixture& addLayoutFolder(const std::string& name);
  // "v1/<name>.bk/" with a tile file inside, as a deletion leaves it.
  DataFolderFixture& addDeletedFolder(const std::string& name);

  // "v1/<fileName>" from entries of nine white-space separated fields, written by the
  // map compiler's list writer. Throws std::invalid_argument for a malformed entry.
  DataFolderFixture& putVersionList(const std::vector<std::string>& entries,
                                    const std::string& fileName = "version.txt");
  // "v1/<fileName>" holding `text` as it stands, for lines the writer refuses.
  DataFolderFixture& putVersionListText(const std::string& text,
                                        const std::string& fileName = "version.txt");

  // The old layout (legacyFiles()) directly under the root, with "meta/version.txt"
  // holding `versionText` when given.
  DataFolderFixture& addLegacyLayout(const std::optional<std::string>& versionText);

  // Any file, relative to the root.
  DataFolderFixture& putFile(const std::string& relative, const std::string& bytes);

  // The names directly inside "v1/", sorted.
  std::vector<std::string> layoutEntries() const;

  // Bytes that stand for a meta file: they differ between versions and names, and
  // mean nothing to a reader.
  static std::string opaqueMetaBytes(std::uint32_t version, const std::string& name);

 private:
  std::string root_;
  bool owned_ = false;
};
