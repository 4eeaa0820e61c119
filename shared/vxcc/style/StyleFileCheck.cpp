#include "shared/vxcc/style/StyleFileCheck.h"

#include <set>
#include <string_view>
#include <vector>

#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/base/codecs/PngHeader.h"
#include "shared/vxcc/base/files/FolderContainment.h"
#include "shared/vxcc/style/StyleContent.h"

namespace {

// Every image file the style names, at every display density: badges, textures, the sky
// and the world backgrounds.
std::vector<const std::string*> imageNames(const StyleContent& content) {
  std::vector<const std::string*> names;
  for (const auto* textures : {&content.textures, &content.customTextures}) {
    for (const auto& entry : *textures) {
      for (const auto& file : entry.second->fileNames) {
        names.push_back(&file.second);
      }
    }
  }
  for (const auto& entry : content.badges) {
    names.push_back(&entry.second->fileName);
  }
  names.push_back(&content.navigation.sky);
  for (const std::string& name : content.world.backgroundTextures) {
    names.push_back(&name);
  }
  return names;
}

// A name as a log line shows it: quoted, control bytes as "?", and cut short, since the
// style chose it.
std::string shown(const std::string& name) {
  constexpr std::size_t kShownBytes = 120;
  std::string text = name.substr(0, kShownBytes);
  for (char& byte : text) {
    if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) {
      byte = '?';
    }
  }
  return "\"" + text + (name.size() > kShownBytes ? "...\"" : "\"");
}

}  // namespace

bool checkStyleFiles(const StyleContent& content, const std::string& folder, uint64_t& pixels,
                     std::string& refusal) {
  const std::vector<const std::string*> images = imageNames(content);
  std::vector<const std::string*> names = images;
  for (const auto& entry : content.fonts) {
    for (const std::string& name : entry.second.fileNames) {
      names.push_back(&name);
    }
  }
  for (const std::string* name : names) {
    if (!isFolderRelativeName(*name)) {
      refusal = "the file name " + shown(*name) + " leaves the style's folder";
      return false;
    }
  }
  // Each name is looked up once and each file counted once, however many textures name it.
  std::set<std::string_view> looked;
  std::set<std::string> counted;
  uint64_t total = 0;
  for (const std::string* name : images) {
    if (!looked.insert(*name).second) {
      continue;
    }
    std::string path;
    uint32_t width = 0;
    uint32_t height = 0;
    if (resolveInFolder(folder, *name, path) != FolderEntry::Inside ||
        !counted.insert(path).second || !readPngSize(path, width, height)) {
      continue;
    }
    total += static_cast<uint64_t>(width) * height;
    if (total > DecodeLimits::kStyleImagePixels) {
      refusal = "its images hold more than " + std::to_string(DecodeLimits::kStyleImagePixels) +
                " pixels";
      return false;
    }
  }
  pixels = total;
  return true;
}
