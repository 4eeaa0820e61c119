/*
 * Joins file access with the XML conversion. Reading loads the whole file and then parses it.
 * Writing serialises first, so a value that cannot be written never reaches the disk.
 */
#include "platform/plist/PlistFile.h"

#include "platform/plist/FileIO.h"
#include "platform/plist/PlistXmlReader.h"
#include "platform/plist/PlistXmlWriter.h"

namespace platform {

std::optional<PlistValue> readPlistFile(const std::filesystem::path& path, std::string* error) {
  std::string contents;
  if (readFileContents(path, &contents, error) != FileReadStatus::Ok) {
    return std::nullopt;
  }
  std::string reason;
  auto value = parsePlistXml(contents, &reason);
  // Read failures already carry their message from readFileContents; only parse failures get the
  // path added here.
  if (!value && error) {
    *error = path.string() + ": " + reason;
  }
  return value;
}

bool writePlistFile(const std::filesystem::path& path, const PlistValue& root, mode_t mode,
                    std::string* error) {
  const auto xml = writePlistXml(root, error);
  return xml && writeFileAtomically(path, *xml, mode, error);
}

}  // namespace platform
