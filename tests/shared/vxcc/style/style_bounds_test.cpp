#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "tests/shared/vxcc/base/PngHeaderBytes.h"
#include "tests/shared/vxcc/style/StyleFixture.h"

// What a style load may build and the files it may name: past a cap, or naming a file
// outside its folder, a style is refused whole with one error line, and a collection
// keeps what it had.
namespace {

namespace fs = std::filesystem;
using Map = StyleCollection::StyleMap;

// A style that stores exactly `records` records: one entry of a far code first, then codes
// drawn at every zoom (an entry at 0 and one at 18, the zooms between filled with copies),
// then the rest from one more code.
std::string recordsStyle(std::size_t records) {
  std::string entries = R"({"id": "32000.18"})";
  std::size_t code = 0;
  --records;
  for (; records >= 19; records -= 19, ++code) {
    entries += R"(, {"id": ")" + std::to_string(code) + R"(.0"}, {"id": ")" + std::to_string(code) +
               R"(.18"})";
  }
  if (records > 0) {
    entries += R"(, {"id": ")" + std::to_string(code) + R"(.0"}, {"id": ")" + std::to_string(code) +
               "." + std::to_string(records - 1) + R"("})";
  }
  return R"({"style": [)" + entries + "]}";
}

std::string withName(std::string style, const std::string& name) {
  for (std::size_t at = style.find("NAME"); at != std::string::npos; at = style.find("NAME")) {
    style.replace(at, 4, name);
  }
  return style;
}

// Every place a style names an image: a texture (all six densities), a badge, the sky and a
// world background; and a font file. Each place names NAME.
const std::string kImagePlaces[] = {
    R"({"textures": [{"filename": "NAME", "textureatlas": [{"textureid": 1,
       "texturewidth": [8, 8, 8, 8, 8, 8]}]}]})",
    R"({"textures": [{"class": "custom", "filename": ["a.png", "a.png", "a.png", "a.png",
       "a.png", "NAME"], "textureatlas": [{"textureid": 1, "texturewidth": [8, 8, 8, 8, 8, 8]}]}]})",
    R"({"badges": [{"filename": "NAME", "id": 1, "textcolor": "FFFFFF"}]})",
    R"({"navigation": {"sky": "NAME"}})",
    R"({"world": {"worldbackground": ["a.png", "a.png", "a.png", "NAME"]}})",
};
const std::string kFontPlace = R"({"fonts": [{"filename": "NAME", "id": 1}]})";
const std::string kEveryImagePlace = R"({"textures": [{"filename": "NAME", "textureatlas":
    [{"textureid": 1, "texturewidth": [8, 8, 8, 8, 8, 8]}]}],
    "badges": [{"filename": "NAME", "id": 1, "textcolor": "FFFFFF"}],
    "navigation": {"sky": "NAME"},
    "world": {"worldbackground": ["NAME", "NAME", "NAME", "a.png"]},
    "style": [{"id": "1.18"}]})";

class StyleBoundsTest : public StyleFixture {
 protected:
  // Loads `text` as the file "style.json" of `folder` (the scratch folder when empty).
  bool loadInto(StyleCollection& style, const std::string& text, std::string folder = "") {
    if (folder.empty()) {
      folder = scratch.path() + "/";
    }
    style.prepareLoad(0, folder, folder + "style.json", 0, 0);
    return style.loadFromText(text);
  }

  // The log's last line is an error line refusing the style of `folder`, for `why`.
  void expectRefusal(const std::string& why, std::string folder = "") {
    if (folder.empty()) {
      folder = scratch.path() + "/";
    }
    const std::string log = stylerLog();
    const std::size_t start = log.rfind('\n', log.empty() ? 0 : log.size() - 2);
    const std::string line = log.substr(start == std::string::npos ? 0 : start + 1);
    EXPECT_NE(line.find("\tERROR\t"), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with("\tStyle file " + folder + "style.json refused: " + why + "\n"))
        << line;
  }
};

TEST_F(StyleBoundsTest, RecordsPastTheCapRefuseTheStyleAndKeepTheOneLoaded) {
  StyleCollection style;
  ASSERT_TRUE(loadInto(style, recordsStyle(DecodeLimits::kStyleRecords)));
  const auto atTheCap = style.snapshot();
  EXPECT_EQ(atTheCap->cost.records, DecodeLimits::kStyleRecords);
  EXPECT_EQ(atTheCap->styles.size(), DecodeLimits::kStyleRecords);
  EXPECT_EQ(stylerLog(), "");

  EXPECT_FALSE(loadInto(style, recordsStyle(DecodeLimits::kStyleRecords + 1)));
  expectRefusal("it stores more than 8192 records");
  EXPECT_EQ(stylerLines("refused"), 1u);
  EXPECT_EQ(style.snapshot(), atTheCap);
  EXPECT_NE(style.findStyle(Map::Styles, 32000, 18), nullptr);
}

TEST_F(StyleBoundsTest, CopiesPastTheByteCapRefuseTheStyle) {
  const std::string first =
      R"({"style": [{"id": "1.0", "category": ")" + std::string(100000, 'x') + "\"}";
  // Entries of a record stored already store nothing, yet each carries the text on.
  std::string carried;
  for (int entry = 0; entry < 600; ++entry) {
    carried += R"(, {"id": "1.0"})";
  }
  // Fill copies take the text with them; below 18 a code does not start from defaults.
  std::string filled;
  for (int code = 2; code < 40; ++code) {
    filled += R"(, {"id": ")" + std::to_string(code) + R"(.0"}, {"id": ")" + std::to_string(code) +
              R"(.17"})";
  }
  for (const std::string& entries : {carried, filled}) {
    StyleCollection style;
    EXPECT_FALSE(loadInto(style, first + entries + "]}"));
    expectRefusal("it copies more than 50331648 bytes into what it builds");
    EXPECT_EQ(style.snapshot()->styles.size(), 0u);
  }
  // A few copies of the text are well within.
  StyleCollection style;
  EXPECT_TRUE(loadInto(style, first + carried.substr(0, 15 * 20) + "]}"));
}

TEST_F(StyleBoundsTest, NamesPastTheCapRefuseTheStyle) {
  std::string names;
  for (std::size_t name = 0; name < DecodeLimits::kStyleRecordNames; ++name) {
    names += "\"n" + std::to_string(name) + "\", ";
  }
  StyleCollection style;
  // A name listed already is not listed again.
  ASSERT_TRUE(loadInto(style, R"({"style": [{"id": "1.18", "name": [)" + names + R"("n0"]}]})"));
  EXPECT_EQ(style.findStyle(Map::Styles, 1, 18)->strings.size(), 64u);
  EXPECT_FALSE(loadInto(style, R"({"style": [{"id": "1.18", "name": [)" + names + R"("n64"]}]})"));
  expectRefusal("a record lists more than 64 names");
}

TEST_F(StyleBoundsTest, ImagePixelsPastTheCapRefuseTheStyleFromTheHeadersAlone) {
  // Headers only: the images are weighed without being decoded.
  writeWholeFile(scratch / "a.png", pngHeaderBytes(4096, 4096));
  writeWholeFile(scratch / "b.png", pngHeaderBytes(1, 1));
  writeWholeFile(scratch / "c.png", "not a picture");
  StyleCollection style;
  // Every place and density names a.png: it counts once, and fills the cap exactly.
  ASSERT_TRUE(loadInto(style, withName(kEveryImagePlace, "a.png")));
  EXPECT_EQ(style.snapshot()->cost.imagePixels, DecodeLimits::kStyleImagePixels);
  ASSERT_TRUE(loadInto(style, withName(kEveryImagePlace, "c.png")));
  EXPECT_EQ(style.snapshot()->cost.imagePixels, 4096u * 4096u);
  EXPECT_EQ(stylerLines("refused"), 0u);

  const auto loaded = style.snapshot();
  EXPECT_FALSE(loadInto(style, withName(kEveryImagePlace, "b.png")));
  expectRefusal("its images hold more than 16777216 pixels");
  EXPECT_EQ(style.snapshot(), loaded);
}

TEST_F(StyleBoundsTest, FileNamesOutsideTheFolderRefuseTheStyle) {
  std::vector<std::string> places(std::begin(kImagePlaces), std::end(kImagePlaces));
  places.push_back(kFontPlace);
  for (const std::string& place : places) {
    for (const std::string name : {"../x.png", "/etc/x.png", "sub/../../x.png", "sub/../x.png"}) {
      StyleCollection style;
      EXPECT_FALSE(loadInto(style, withName(place, name))) << place << name;
      expectRefusal("the file name \"" + name + "\" leaves the style's folder");
      EXPECT_TRUE(style.snapshot()->textures.empty());
    }
    for (const std::string name : {"sub/x.png", "./a.png", "..a.png", "missing.png"}) {
      StyleCollection style;
      EXPECT_TRUE(loadInto(style, withName(place, name))) << place << name;
    }
  }
  EXPECT_EQ(stylerLines("refused"), 4 * places.size());
  // The line shows a name without its control bytes, and cut short.
  StyleCollection style;
  EXPECT_FALSE(loadInto(style, withName(kFontPlace, "/\\n" + std::string(200, 'y'))));
  expectRefusal("the file name \"/?" + std::string(118, 'y') + "...\" leaves the style's folder");
}

TEST_F(StyleBoundsTest, ImagesReachedThroughLinksCountOnceAtTheirSize) {
  const std::string folder = scratch / "Style/";
  fs::create_directories(folder);
  writeWholeFile(folder + "real.png", pngHeaderBytes(4, 4));
  writeWholeFile(scratch / "shared.png", pngHeaderBytes(8, 8));
  fs::create_symlink("real.png", folder + "inside.png");
  fs::create_symlink(scratch / "shared.png", folder + "linked.png");
  StyleCollection style;
  ASSERT_TRUE(loadInto(style, withName(kEveryImagePlace, "inside.png"), folder));
  EXPECT_EQ(style.snapshot()->cost.imagePixels, 16u);
  ASSERT_TRUE(loadInto(style, withName(kEveryImagePlace, "linked.png"), folder));
  EXPECT_EQ(style.snapshot()->cost.imagePixels, 64u);
  // The folder itself may be reached through a link.
  fs::create_directory_symlink(folder, scratch / "Alias");
  EXPECT_TRUE(loadInto(style, withName(kEveryImagePlace, "inside.png"), scratch / "Alias/"));
}

}  // namespace
