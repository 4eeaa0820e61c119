/*
 * Checks font resolution through the shared FontRegistry, text measuring, and named images. A face
 * resolves to a file of that name in the fonts folder when one exists, and otherwise to a fallback
 * family, with one log line per missing name. TearDown restores the test bundle's fonts folder
 * because the registry outlives the test. Images are picked at the preferred scale and cached by
 * name; failed lookups return null.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ui/toolkit/Font.h"
#include "platform/ui/toolkit/FontRegistry.h"
#include "platform/ui/toolkit/Image.h"
#include "tests/platform/ui/toolkit/ToolkitTestSupport.h"

namespace platform {
namespace {

using testing::ToolkitTest;

// A monospace file copied in under the serif face's name, so the switch of file shows in measured
// widths.
constexpr const char* kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

class FontAndImageTest : public ToolkitTest {
 protected:
  void TearDown() override {
    FontRegistry::shared().setFontsFolder(testing::testBundle() / "fonts");
    ToolkitTest::TearDown();
  }
};

TEST_F(FontAndImageTest, AdelleIsTheBundleFontWhenPresentElseDejaVuSerif) {
  auto& registry = FontRegistry::shared();
  const auto empty = testing::testBundle() / "no-fonts";
  std::filesystem::create_directories(empty);
  registry.setFontsFolder(empty);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(registry.resolve(Font("Adelle-Regular", 20)).family, "DejaVu Serif");
  // A second request for the same face at another size adds nothing to the log, as the expected
  // text shows.
  registry.resolve(Font("Adelle-Regular", 12));
  EXPECT_EQ(registry.resolve(Font("Unknown-Face", 12)).family, "DejaVu Sans");
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(logged, "Font: no font file for \"Adelle-Regular\"; using DejaVu Serif\n"
                    "Font: no font file for \"Unknown-Face\"; using DejaVu Sans\n");
  EXPECT_EQ(registry.resolve(Font::boldSystem(17)), (FontRegistry::Face{"DejaVu Sans", true}));
  const Font serif("Adelle-Regular", 20);
  // The proportional fallback measures narrow and wide letters differently.
  EXPECT_NE(serif.sizeOfLine("iii").width, serif.sizeOfLine("WWW").width);

  const auto fonts = testing::testBundle() / "mono-fonts";
  std::filesystem::create_directories(fonts);
  std::filesystem::copy_file(kDejaVuMono, fonts / "Adelle-Regular.ttf",
                             std::filesystem::copy_options::overwrite_existing);
  // Switching folders makes the same Font resolve to the copied monospace file, so the widths now
  // match.
  registry.setFontsFolder(fonts);
  EXPECT_EQ(registry.resolve(serif).family, "DejaVu Sans Mono");
  EXPECT_DOUBLE_EQ(serif.sizeOfLine("iii").width, serif.sizeOfLine("WWW").width);
}

TEST_F(FontAndImageTest, TextMeasuresWrapAndLines) {
  const Font font = Font::system(17);
  const Size line = font.sizeOfLine("Monaco La Turbie");
  EXPECT_GT(line.width, 100);
  EXPECT_GT(line.height, 17);
  const Size wrapped = font.sizeOfText("Monaco La Turbie Monaco La Turbie", 100);
  EXPECT_LE(wrapped.width, 100);
  EXPECT_GE(wrapped.height, 3 * line.height - 1);
  // The third argument limits the line count, so the height is two lines where wrapping needed
  // three.
  EXPECT_NEAR(font.sizeOfText("Monaco La Turbie Monaco La Turbie", 100, 2).height, 2 * line.height, 1);
}

TEST_F(FontAndImageTest, NamedPicturesPickTheirScaleAndAreCached) {
  auto solid = Image::named("solid.png");
  ASSERT_TRUE(solid);
  EXPECT_EQ(solid->scale(), 2);
  EXPECT_EQ(solid->size(), (Size{4, 4}));
  // Lookup with or without the extension returns the same cached instance.
  EXPECT_EQ(Image::named("solid"), solid);
  // After the preferred scale changes, the same name yields a scale-1 picture.
  Image::setPreferredScale(1);
  auto plain = Image::named("solid.png");
  EXPECT_EQ(plain->scale(), 1);
  EXPECT_EQ(plain->pixel(0, 0), (std::array<std::uint8_t, 4>{170, 200, 51, 255}));
  Image::setPreferredScale(2);

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Image::named("missing.png"), nullptr);
  EXPECT_EQ(Image::named("missing.png"), nullptr);
  EXPECT_EQ(Image::named("../escape.png"), nullptr);
  EXPECT_EQ(Image::fromBytes("not a picture"), nullptr);
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 3) << logged;

  // For the 4-point-wide picture the insets come out left 1 and right 2, leaving one stretchable
  // column between them (1 + 1 + 2 = 4).
  auto caps = solid->stretchable(1, 0);
  EXPECT_TRUE(caps->isResizable());
  EXPECT_EQ(caps->capInsets(), (EdgeInsets{0, 1, 0, 2}));
  EXPECT_TRUE(Image::empty()->isEmpty());
}

}  // namespace
}  // namespace platform
