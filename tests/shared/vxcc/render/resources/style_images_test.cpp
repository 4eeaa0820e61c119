#include "shared/vxcc/render/resources/StyleImages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// A file a style names is read from the style's folder, else from the kit's common one, and
// never by a name that climbs out of them.
TEST(StyleImagesTest, ResourceFilesAreFoundOnlyInsideTheirFolders) {
  ScratchFolder scratch;
  const std::string style = scratch / "Style/";
  const std::string common = scratch / "Common/";
  fs::create_directories(style);
  fs::create_directories(common);
  writeWholeFile(style + "own.png", "own");
  writeWholeFile(common + "own.png", "common copy");
  writeWholeFile(common + "shared.png", "shared");
  writeWholeFile(scratch / "secret.png", "secret");
  StyleImages images;
  images.setResourceFolder(common);
  const std::string real = fs::canonical(scratch.path()).string();
  std::string path;
  ASSERT_TRUE(images.findResourceFile(style, "own.png", path));
  EXPECT_EQ(path, real + "/Style/own.png");
  ASSERT_TRUE(images.findResourceFile(style, "shared.png", path));
  EXPECT_EQ(path, real + "/Common/shared.png");
  // Each of these names a file that exists outside the folders.
  for (const char* name : {"../secret.png", "../Common/shared.png", "/etc/passwd"}) {
    EXPECT_FALSE(images.findResourceFile(style, name, path)) << name;
  }
  EXPECT_FALSE(images.findResourceFile(style, "missing.png", path));
}

}  // namespace
