// The custom place functions of the flat interface on an engine over an empty data folder and a
// hand style, run on a surfaceless GL thread: style-icon places, search-result pins, updates,
// own textures and their lifetime, frames with arriving and moved places, and hostile input.
// Each test starts the one engine of its process.

#include <GLES2/gl2.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/gl/OffscreenFramebuffer.h"
#include "platform/image/PNGWriter.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/overlays/VXCustomPoiInterface.h"
#include "shared/vxcc/interface/style/VXStyleInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/interface/overlays/SolidSquare.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"
#include "tools/datafolder_fixture/DataFolderFixture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Side of both the engine's viewport and the host's framebuffer.
constexpr int kSide = 256;
// Over the sea off Monaco; the data folder is empty, so only the places are drawn.
constexpr double kLongitude = 7.43;
constexpr double kLatitude = 43.73;
constexpr float kZoom = 16.0f;

// A category whose record draws the icon 1233, one drawing 1240, one without an icon.
constexpr int kCategoryWithIcon = 120;
constexpr int kOtherCategory = 121;
constexpr int kCategoryWithoutIcon = 122;

// Atlas entry for texture `id` at cell (column % 4, column / 4) of a four-wide grid, e.g. column 5
// lands at [1, 1] and column 10 at [2, 2]; every picture is 32 × 32 with centre (16, 31), the
// anchor the tests expect back.
std::string pinTexture(int id, int column) {
  return R"({"textureid": )" + std::to_string(id) + R"(, "texturelocation": [)" +
         std::to_string(column % 4) + ", " + std::to_string(column / 4) +
         R"(], "texturewidth": [32, 32, 32, 32, 32, 32], "textureheight": [32, 32, 32, 32, 32, 32],
         "texturecenterx": [16, 16, 16, 16, 16, 16], "texturecentery": [31, 31, 31, 31, 31, 31]})";
}

// The route record from zoom 9, the three categories and, unless `withoutPins`, every pin the
// custom place functions name.
std::string handStyle(bool withoutPins) {
  std::string pins;
  int column = 0;
  // Eleven pins take columns 0 to 10, so they fit the 4 × 4 atlas declared below.
  for (const int id : {29, 30, 31, 33, 40, 41, 43, 83, 86, 100, 101}) {
    pins += (pins.empty() ? "" : ", ") + pinTexture(id, column++);
  }
  std::string style = R"({"textures": [)";
  // `bare.json` leaves out the whole custom atlas, so no search-result pin can be found.
  if (!withoutPins) {
    style += R"({"class": "custom", "columns": 4, "rows": 4, "filename": "pins.png",
        "textureatlas": [)" +
             pins + "]}, ";
  }
  // The default atlas is 2 × 1: texture 1233 at cell [0, 0] and 1240 at [1, 0], the icons the
  // category records draw.
  style += R"({"class": "default", "columns": 2, "rows": 1, "filename": "icons.png",
        "textureatlas": [)" +
           pinTexture(1233, 0) + ", " + pinTexture(1240, 1) + R"(]}],
      "style": [
        {"id": "0.9", "line": {"fill": {"color": "0000FF", "width": 4.0}}}, {"id": "0.18"},
        {"id": "120.18", "point": {"icon": {"texture": 1233}}, "category": "food",
         "categoryid": 120},
        {"id": "121.18", "point": {"icon": {"texture": 1240}}, "category": "shop",
         "categoryid": 121},
        {"id": "122.18", "category": "other", "categoryid": 122}],
      "cluster": {"customrecentsiconcolor": "FF8800"}})";
  return style;
}

// A copy of a PNG whose header claims another size, colour type or depth, with its checksum
// made again so the reader meets the claim itself.
std::string withHeader(std::string png, uint32_t side, uint8_t depth, uint8_t colourType) {
  // By the PNG layout, width starts at byte 16, height at 20, bit depth at 24 and colour type at
  // 25.
  constexpr std::size_t kHeaderData = 16;  // after the signature, length and "IHDR"
  // Width and height both become `side`, written high byte first; side 100000 is written as bytes
  // 00 01 86 A0.
  for (std::size_t offset : {kHeaderData, kHeaderData + 4}) {
    for (int byte = 0; byte < 4; ++byte) {
      png[offset + static_cast<std::size_t>(byte)] = static_cast<char>(side >> (24 - 8 * byte));
    }
  }
  png[kHeaderData + 8] = static_cast<char>(depth);
  png[kHeaderData + 9] = static_cast<char>(colourType);
  // The chunk's CRC covers its type and 13 data bytes, 17 bytes from offset 12, and is stored high
  // byte first at bytes 29 to 32.
  const auto* chunk = reinterpret_cast<const Bytef*>(png.data() + 12);
  const uLong crc = crc32(0L, chunk, 17);
  for (int byte = 0; byte < 4; ++byte) {
    png[29 + static_cast<std::size_t>(byte)] = static_cast<char>(crc >> (24 - 8 * byte));
  }
  return png;
}

class CustomPoiInterfaceGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A data folder with one layout folder and a version list but no tiles, so nothing of the map
    // is drawn.
    DataFolderFixture(scratch / "data")
        .addLayoutFolder("20150413")
        .putVersionList({"20150413 100 http://127.0.0.1:9/ router 1.2 names 3.4 traffic x"});
    parameters.dataPaths[0] = scratch / "data";
    parameters.commonResourcesPath = scratch / "resources";
    parameters.shadersPath = bundleShaderFolder();
    parameters.mapServerUrl = "http://127.0.0.1:9/maps/";
    parameters.styleId = 1;
    parameters.styleFolderPath = scratch.path() + "/";
    parameters.styleFilePath = scratch / "style.json";
    parameters.styleDetailLevel = 1;
    parameters.displayDensity = 1;
    parameters.screenScale = 1.0f;
    parameters.viewWidth = kSide;
    parameters.viewHeight = kSide;
    parameters.advisor.adviceLanguage = "en";
    // Both styles are written for every test; one test switches to `bare.json` through
    // `styleFilePath` before starting.
    writeWholeFile(scratch / "style.json", handStyle(false));
    writeWholeFile(scratch / "bare.json", handStyle(true));
  }

  void TearDown() override {
    if (gl != nullptr) {
      // The framebuffer is swapped for a failure on the GL thread, so its GL objects are released
      // while the context is current and before the engine finalises.
      gl->run([this] { target = platform::GLResult<platform::OffscreenFramebuffer>::failure(""); });
    }
    VX_Finalize();
  }

  // The engine alone, for the functions that make no texture.
  void start() { ASSERT_TRUE(VX_Initialize(parameters)); }

  // The engine with its GL side and a framebuffer of the host's, the view over the sea.
  void startGL() {
    // The GL thread comes first, then the engine, then the engine's GL side on that thread, then
    // the framebuffer and viewport; the view is placed last and drawn once.
    gl = startGLThread();
    ASSERT_NE(gl, nullptr);
    start();
    // `VX_InitializeGL` answers 0 when it succeeds.
    ASSERT_EQ(gl->run([] { return VX_InitializeGL(0, 0, 0); }).value(), 0);
    gl->run([this] {
      target = platform::OffscreenFramebuffer::create(
          {kSide, kSide, platform::ColourAttachment::Texture, false});
      VX_SetViewport(0, 0, kSide, kSide);
    });
    ASSERT_TRUE(target);
    VX_SetViewPosition(kLongitude, kLatitude, 0, 0);
    VX_SetZoom(kZoom, 0, 0);
    // The first frame gives `frameView` a view, which `onScreen` and `offCentre` read.
    render();
  }

  void render() {
    gl->run([this] {
      // The target is bound before each frame so `VX_Render` draws into it and not into another
      // framebuffer.
      target.value().bind();
      VX_Render(1);
    });
  }

  platform::RGBAImage frame() {
    return gl->run([this] { return target.value().readPixels().value(); }).value();
  }

  // Where the last frame drew a Mercator point, in framebuffer pixels from the top left.
  static vec2<double> onScreen(double x, double y) {
    vec2<double> screen;
    const MapRenderer& renderer = *VXEngineState::instance().renderer;
    // Reads the last frame's view and its 3D flag, so it matches the pixels only after `render`.
    renderer.frameView().mercatorToWindow(renderer.frameIs3D(), x, y, screen.x, screen.y);
    return screen;
  }

  // The Mercator point `dx`, `dy` pixels from the view centre.
  static vec2<double> offCentre(double dx, double dy) {
    const VXViewState& view = VXEngineState::instance().renderer->frameView();
    // Dividing by the view's scale turns a pixel offset into Mercator units; at scale s, 60 pixels
    // become 60 / s.
    return {view.centerX + dx / view.scale, view.centerY + dy / view.scale};
  }

  static CustomPoiLayer& layer() { return *VXEngineState::instance().customPoiLayer; }

  // The bool form answers whether the id is held; the other form fails the test when it is not.
  static bool stored(int id, VXCustomPOIInfo& out) { return layer().copyCustomPOI(id, out); }
  static VXCustomPOIInfo stored(int id) {
    VXCustomPOIInfo out;
    EXPECT_TRUE(layer().copyCustomPOI(id, out)) << id;
    return out;
  }

  // The layer's tables: texture-table entries id -> name, and the image table's size.
  static std::map<uint32_t, uint32_t> textureTable() {
    // The copy is made under the layer's place lock, so the names come from one consistent state.
    std::lock_guard lock(layer().placeLock());
    std::map<uint32_t, uint32_t> names;
    for (const auto& [id, record] : layer().iconStore().textures) {
      names.emplace(id, record.name);
    }
    return names;
  }
  static std::size_t imageCount() {
    std::lock_guard lock(layer().placeLock());
    return layer().iconStore().images.size();
  }

  bool alive(uint32_t name) {
    // `glIsTexture` must run on the GL thread, where the context is current.
    return gl->run([name] { return glIsTexture(name) == GL_TRUE; }).value();
  }

  // A bitmap place of one colour at (longitude, latitude), anchored at its bottom middle.
  int addBitmap(int id, std::array<uint8_t, 4> colour, double longitude = kLongitude,
                double latitude = kLatitude, VXAnimationInfo animation = {}) {
    // A 32 × 32 picture anchored at (16, 31); it runs on the GL thread because the add makes a
    // texture from the pixels.
    return gl
        ->run([&] {
          const std::vector<uint8_t> pixels = solidSquarePixels(colour, 32);
          return VX_AddGPSUserPOIFromArray(id, pixels.data(), longitude, latitude, 5, 32, 32, 16,
                                           31, 4, 0, "", animation);
        })
        .value();
  }
  int updateBitmap(int id, std::array<uint8_t, 4> colour) {
    return gl
        ->run([&] {
          const std::vector<uint8_t> pixels = solidSquarePixels(colour, 32);
          return VX_UpdateCustomPOIFromArray(id, pixels.data(), 32, 32, 16, 31);
        })
        .value();
  }
  // Runs on the GL thread, because a record can load an image and delete or replace a texture.
  int update(int id, const VXCustomPOIInfo& record) {
    return gl->run([&] { return VX_UpdateCustomPOI(id, record); }).value();
  }

  // Pixels of the frame within `half` of a screen point that read the colour (±2).
  static int countNear(const platform::RGBAImage& image, vec2<double> centre, int half,
                       std::array<uint8_t, 4> colour) {
    int count = 0;
    // The window spans 2 · `half` + 1 pixels each way, e.g. 81 pixels for `half` 4; pixels off the
    // image are skipped.
    for (int y = static_cast<int>(centre.y) - half; y <= static_cast<int>(centre.y) + half; ++y) {
      for (int x = static_cast<int>(centre.x) - half; x <= static_cast<int>(centre.x) + half; ++x) {
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
          continue;
        }
        const auto pixel = image.pixel(x, y);
        bool same = true;
        // Only red, green and blue are compared; alpha is ignored.
        for (std::size_t c = 0; c < 3; ++c) {
          same = same && std::abs(pixel[c] - colour[c]) <= 2;
        }
        count += same ? 1 : 0;
      }
    }
    return count;
  }

  ScratchFolder scratch;
  VXInitParameters parameters;
  std::unique_ptr<platform::GLThread> gl;
  // Starts as a failure, so `TearDown` and the checks in `startGL` see no framebuffer until one is
  // made.
  platform::GLResult<platform::OffscreenFramebuffer> target =
      platform::GLResult<platform::OffscreenFramebuffer>::failure("not made");
};

constexpr std::array<uint8_t, 4> kRed{255, 0, 0, 255};
constexpr std::array<uint8_t, 4> kBlue{0, 0, 255, 255};
constexpr std::array<uint8_t, 4> kGreen{0, 255, 0, 255};

TEST_F(CustomPoiInterfaceGLTest, BeforeTheEngineStartsEveryFunctionAnswersZeroAfterItsLine) {
  // The log goes to a file with the interface's module on, so the calls below can be found in it.
  EngineLog::instance().setOutputBits(EngineLog::kAppendToFile);
  EngineLog::instance().setModuleEnabled(static_cast<int32_t>(EngineLogModule::VX_API), true);
  ASSERT_TRUE(EngineLog::instance().setLogFolder(scratch / "logs", 0));
  const std::vector<uint8_t> pixels = solidSquarePixels(kRed, 32);
  VXCustomPOIInfo record;
  int clusterClass = -7;
  VX_AddCustomPOI(7, 1.0, 2.0, 33, 0, 0, "FFFFFF", 1, 4, 4, record);
  EXPECT_EQ(VX_AddSearchResultPOI(2, 120, 1.5, 2.5, 7, &clusterClass), 0);
  VX_AddCustomIconExt(7, 1.0, 2.0, 33, record);
  EXPECT_EQ(VX_AddGPSUserPOIFromArray(7, pixels.data(), 7.4, 43.7, 5, 32, 32, 16, 31, 4, 0, "",
                                      VXAnimationInfo{}),
            0);
  EXPECT_EQ(VX_UpdateCustomPOI(7, record), 0);
  EXPECT_EQ(VX_UpdateCustomPOIFromArray(7, pixels.data(), 32, 32, 16, 31), 0);
  EXPECT_EQ(VX_BringToFrontCustomPOI(7, 1), 0);
  VX_DeleteCustomPOI(7);
  VX_DeleteAllCustomPOIs();
  // The out value keeps its -7, so nothing was written through the pointer.
  EXPECT_EQ(clusterClass, -7);
  EXPECT_EQ(VXEngineState::instance().customPoiLayer, nullptr);

  const std::string log = readWholeFile(scratch / "logs/VX_API.appLog");
  std::size_t at = 0;
  for (const char* line : {"VX_AddCustomPOI", "VX_AddSearchResultPOI 2 120 1.5 2.5 7",
                           "VX_AddCustomIconExt", "VX_AddGPSUserPOIFromArray", "VX_UpdateCustomPOI",
                           "VX_UpdateCustomPOIFromArray 7 32 32 16 31", "VX_BringToFrontCustomPOI",
                           "VX_DeleteCustomPOI", "VX_DeleteAllCustomPOIs"}) {
    // Each search starts just past the last match, so the lines must appear in this order.
    const std::size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << " after offset " << at;
    at = found + 1;
  }
}

TEST_F(CustomPoiInterfaceGLTest, StyleIconPlacesTakeTheTexturesAnchorAndTheirMinimumZoom) {
  start();
  VXCustomPOIInfo secondHalf;
  secondHalf.labelText = "Quay";
  secondHalf.clusterLayer = 7;
  secondHalf.auxValue1 = 12;
  secondHalf.extraText = "extra";

  // The style holds no texture 77, so the add stores nothing.
  VX_AddCustomIconExt(4, 100.0, 200.0, 77, secondHalf);  // the style has no texture 77
  VXCustomPOIInfo none;
  EXPECT_FALSE(stored(4, none));

  struct Case {
    const char* what;
    int id;
    int minZoom;  // VX_AddCustomPOI's argument; -1 for VX_AddCustomIconExt
    int expectedMinZoom;
  };
  const Case cases[] = {
      {"start flag", 1, -1, 9},         {"host place", 5, -1, 4},
      {"destination flag", 0, 12, 9},   {"host place of its own zoom", 6, 12, 12},
      {"zoom below 0 kept", 8, -5, -5}, {"zoom past the last kept", 9, 1000, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A minimum zoom of -1 picks `VX_AddCustomIconExt`; any other value, e.g. -5 or 12, goes to
    // `VX_AddCustomPOI`.
    if (c.minZoom < -1 || c.minZoom >= 0) {
      // "FF0000" is read into the red colour checked below, (1, 0, 0, 1).
      VX_AddCustomPOI(c.id, 100.0, 200.0, 33 + 65536, 3, 43, "FF0000", 0, 2, c.minZoom, secondHalf);
    } else {
      VX_AddCustomIconExt(c.id, 100.0, 200.0, 33, secondHalf);
    }
    VXCustomPOIInfo place;
    ASSERT_TRUE(stored(c.id, place));
    EXPECT_EQ(place.id, c.id);
    EXPECT_EQ(place.minZoom, c.expectedMinZoom);
    EXPECT_EQ(place.anchorX, 16);
    EXPECT_EQ(place.anchorY, 31);
    EXPECT_EQ(place.iconWidth, 32u);
    EXPECT_EQ(place.iconHeight, 32u);
    EXPECT_EQ(place.labelText, "Quay");
    EXPECT_EQ(place.clusterLayer, 7);
    EXPECT_EQ(place.auxValue1, 12);
    EXPECT_EQ(place.extraText, "extra");
    // The icon-only add stores its own fixed values: cluster class 4, no category icon, and white
    // as text.
    if (c.minZoom == -1) {
      EXPECT_EQ(place.clusterClass, 4);
      EXPECT_EQ(place.noCategoryIcon, 1);
      EXPECT_EQ(place.colorText, "FFFFFF");
      EXPECT_EQ(place.iconCode, 33);
    } else {
      EXPECT_EQ(place.clusterClass, 2);
      EXPECT_EQ(place.categoryCode, 3);
      EXPECT_EQ(place.alternateIconCode, 43);
      EXPECT_EQ(place.color, (VXColor{1.0f, 0.0f, 0.0f, 1.0f}));
    }
  }

  // A held id and positions that are not finite add nothing.
  VX_AddCustomIconExt(5, 300.0, 300.0, 33, secondHalf);
  EXPECT_DOUBLE_EQ(stored(5).x, 100.0);
  for (const auto& [x, y] :
       std::vector<std::pair<double, double>>{{kNaN, 0.0}, {0.0, kInf}, {-kInf, 0.0}}) {
    VX_AddCustomIconExt(20, x, y, 33, secondHalf);
    VX_AddCustomPOI(21, x, y, 33, 0, 0, "FFFFFF", 1, 4, 4, secondHalf);
    EXPECT_FALSE(stored(20, none));
    EXPECT_FALSE(stored(21, none));
  }
  // Far positions are stored as given.
  VX_AddCustomIconExt(22, 1e30, -1e30, 33, secondHalf);
  EXPECT_DOUBLE_EQ(stored(22).x, 1e30);
}

TEST_F(CustomPoiInterfaceGLTest, RecordValuesAreStoredAsTheyCome) {
  start();
  // A label of 1 MiB is stored whole.
  const std::string longLabel(1 << 20, 'a');
  const std::string longColour(100, 'F');
  struct Case {
    const char* colour;
    VXColor expected;
  };
  // An empty, short, overlong or null colour falls back to opaque white.
  const Case colours[] = {
      {"", {1.0f, 1.0f, 1.0f, 1.0f}},
      {"#12", {1.0f, 1.0f, 1.0f, 1.0f}},
      {longColour.c_str(), {1.0f, 1.0f, 1.0f, 1.0f}},
      {nullptr, {1.0f, 1.0f, 1.0f, 1.0f}},
      {"00FF0080", {0.0f, 1.0f, 0.0f, 128.0f / 255.0f}},
  };
  int id = 30;
  for (const Case& c : colours) {
    VXCustomPOIInfo secondHalf;
    secondHalf.labelText = longLabel;
    // Even ids pass -1 and odd ids `INT_MIN`; both are stored as given.
    secondHalf.clusterLayer = id % 2 == 0 ? -1 : INT_MIN;
    secondHalf.textureWidth = 1000000;
    VX_AddCustomPOI(id, 10.0, 10.0, 33, 0, 0, c.colour, 1, 4, 4, secondHalf);
    const VXCustomPOIInfo place = stored(id);
    EXPECT_EQ(place.color, c.expected) << (c.colour != nullptr ? c.colour : "null");
    EXPECT_EQ(place.labelText.size(), longLabel.size());
    EXPECT_EQ(place.clusterLayer, secondHalf.clusterLayer);
    EXPECT_EQ(place.textureWidth, 1000000u);
    ++id;
  }
}

TEST_F(CustomPoiInterfaceGLTest, SearchResultPinsFollowTheTableOfKinds) {
  start();
  struct Case {
    int kind;
    int clusterClass, noCategoryIcon, alternateIconCode, iconCode, categoryCode;
    VXColor colour;
  };
  const VXColor white{1.0f, 1.0f, 1.0f, 1.0f};
  // One row per search-result kind: its cluster class, icon codes, category code and colour; kind
  // 2 takes the style's recents colour FF8800 as (1, 136 / 255, 0, 1).
  const Case cases[] = {
      {0, 2, 0, 43, 31, 1233, white},
      {1, 3, 0, 43, 31, 1233, white},
      {2, 3, 0, 41, 30, 1233, VXColor{1.0f, 136.0f / 255.0f, 0.0f, 1.0f}},
      {3, 2, 0, 86, 83, 1053, white},
      {4, 1, 1, 40, 29, 1233, white},
      {5, 2, 0, 101, 100, 1233, white},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    int clusterClass = -1;
    const int id = 40 + c.kind;
    // Each kind gets id 40 + kind, answers 1 and writes its cluster class through the out pointer.
    ASSERT_EQ(VX_AddSearchResultPOI(c.kind, kCategoryWithIcon, 500.0, 600.0, id, &clusterClass), 1);
    EXPECT_EQ(clusterClass, c.clusterClass);
    const VXCustomPOIInfo place = stored(id);
    EXPECT_EQ(place.clusterClass, c.clusterClass);
    EXPECT_EQ(place.noCategoryIcon, c.noCategoryIcon);
    EXPECT_EQ(place.alternateIconCode, c.alternateIconCode);
    EXPECT_EQ(place.iconCode, c.iconCode);
    EXPECT_EQ(place.categoryCode, c.categoryCode);
    EXPECT_EQ(place.color, c.colour);
    EXPECT_EQ(place.minZoom, 4);
    EXPECT_EQ(place.auxValue2, c.kind);
    EXPECT_TRUE(place.auxFlag);
    EXPECT_DOUBLE_EQ(place.x, 500.0);
  }
  // Kind 3 renames only that one category.
  ASSERT_EQ(VX_AddSearchResultPOI(3, kOtherCategory, 500.0, 600.0, 50, nullptr), 1);
  EXPECT_EQ(stored(50).categoryCode, 1240);

  // Nothing is added, and 0 answered, for another kind, a category without a drawn icon or
  // without a record, a held id, or a style without the pins.
  VXCustomPOIInfo none;
  // Kinds 6 and -1 lie outside the table, 122 has a record but no icon, 999 has no record, and id
  // 40 is already held.
  const struct {
    int kind, category, id;
  } refused[] = {{6, kCategoryWithIcon, 60},
                 {-1, kCategoryWithIcon, 61},
                 {0, kCategoryWithoutIcon, 62},
                 {0, 999, 63},
                 {0, kCategoryWithIcon, 40}};
  for (const auto& r : refused) {
    EXPECT_EQ(VX_AddSearchResultPOI(r.kind, r.category, 1.0, 1.0, r.id, nullptr), 0) << r.id;
  }
  for (const int id : {60, 61, 62, 63}) {
    EXPECT_FALSE(stored(id, none)) << id;
  }
  // The refused add of id 40 at (1, 1) left the held place at x 500.
  EXPECT_DOUBLE_EQ(stored(40).x, 500.0);
}

// A search result whose pin the style lacks adds nothing and says so.
TEST_F(CustomPoiInterfaceGLTest, SearchResultPinsTheStyleLacksAreRefused) {
  // The bare style has no custom atlas, so every kind from 0 to 5 lacks its pin.
  parameters.styleFilePath = scratch / "bare.json";
  start();
  for (int kind = 0; kind <= 5; ++kind) {
    EXPECT_EQ(VX_AddSearchResultPOI(kind, kCategoryWithIcon, 1.0, 1.0, 64 + kind, nullptr), 0)
        << kind;
    VXCustomPOIInfo none;
    EXPECT_FALSE(stored(64 + kind, none)) << kind;
  }
}

TEST_F(CustomPoiInterfaceGLTest, UpdatesKeepTheirKeyAndRefuseIdsNotHeld) {
  startGL();
  ASSERT_TRUE(platform::writePNG(scratch / "blue.png", solidSquareImage(kBlue, 32)));
  VXCustomPOIInfo record;
  record.ownTexture = 1;
  record.imagePath = scratch / "blue.png";
  record.textureWidth = 32;
  record.textureHeight = 32;
  // An update of an id not held answers 0 and loads no image, so the texture table stays empty.
  EXPECT_EQ(update(7, record), 0);
  EXPECT_TRUE(textureTable().empty());
  EXPECT_EQ(VX_BringToFrontCustomPOI(7, 1), 0);

  VXCustomPOIInfo secondHalf;
  VX_AddCustomIconExt(7, 100.0, 200.0, 33, secondHalf);
  VXCustomPOIInfo named = stored(7);
  // The record's own id is ignored; the place stays under key 7 and no place 9 appears.
  named.id = 9;
  named.labelText = "Renamed";
  EXPECT_EQ(update(7, named), 1);
  const VXCustomPOIInfo kept = stored(7);
  EXPECT_EQ(kept.id, 7);
  EXPECT_EQ(kept.labelText, "Renamed");
  VXCustomPOIInfo none;
  EXPECT_FALSE(stored(9, none));
  EXPECT_EQ(VX_BringToFrontCustomPOI(7, 1), 1);
  // Bringing a held place to front answers 1 and sets its `inFront` flag.
  EXPECT_TRUE(stored(7).inFront);
}

// Own textures on the GL thread: a texture lives while some place shows it, the tables name
// only live textures, and refusals leave nothing behind.
TEST_F(CustomPoiInterfaceGLTest, OwnTexturesLiveExactlyWhileAPlaceShowsThem) {
  startGL();
  ASSERT_EQ(addBitmap(2, kRed), 1);
  ASSERT_EQ(addBitmap(3, kBlue), 1);
  const uint32_t red = stored(2).texture;
  const uint32_t blue = stored(3).texture;
  ASSERT_TRUE(alive(red));
  ASSERT_TRUE(alive(blue));
  EXPECT_EQ(stored(2).textureWidth, 32u);

  // Two places showing one texture: the second's own goes at once, the shared one with the
  // last place showing it.
  VXCustomPOIInfo sharing = stored(3);
  sharing.texture = red;
  sharing.imagePath.clear();
  ASSERT_EQ(update(3, sharing), 1);
  EXPECT_FALSE(alive(blue));
  // Deletes run on the GL thread, where a texture can be deleted.
  gl->run([] { VX_DeleteCustomPOI(2); });
  EXPECT_TRUE(alive(red));
  gl->run([] { VX_DeleteCustomPOI(3); });
  EXPECT_FALSE(alive(red));
  EXPECT_TRUE(textureTable().empty());
  EXPECT_EQ(imageCount(), 0u);

  // New pixels a hundred times: every old texture goes, one entry each stays with the last.
  ASSERT_EQ(addBitmap(4, kRed), 1);
  // Each round paints the picture red at strength `round` and checks that the texture before it
  // has been deleted.
  for (int round = 0; round < 100; ++round) {
    const uint32_t old = stored(4).texture;
    ASSERT_EQ(updateBitmap(4, {static_cast<uint8_t>(round), 0, 0, 255}), 1);
    ASSERT_FALSE(alive(old)) << round;
  }
  ASSERT_EQ(textureTable().size(), 1u);
  EXPECT_EQ(textureTable().begin()->second, stored(4).texture);
  {
    std::lock_guard lock(layer().placeLock());
    // The first byte is the first pixel's red, which the last round, 99, wrote.
    EXPECT_EQ(layer().iconStore().images.at(4).pixels.front(), 99);
  }
  // Another place shows the old texture: it stays.
  VX_AddCustomIconExt(5, 100.0, 100.0, 33, VXCustomPOIInfo{});
  VXCustomPOIInfo showing = stored(5);
  showing.ownTexture = 1;
  const uint32_t shown = stored(4).texture;
  showing.texture = shown;
  ASSERT_EQ(update(5, showing), 1);
  ASSERT_EQ(updateBitmap(4, kGreen), 1);
  EXPECT_TRUE(alive(shown));
  EXPECT_EQ(textureTable().size(), 2u);

  // New pixels for an id not held, or a held id added again: 0, and no entry left.
  const std::map<uint32_t, uint32_t> before = textureTable();
  // Id 11 is not held and id 4 is; both calls answer 0 and leave the table as it was.
  EXPECT_EQ(updateBitmap(11, kGreen), 0);
  EXPECT_EQ(addBitmap(4, kBlue), 0);
  EXPECT_EQ(textureTable(), before);
  EXPECT_TRUE(alive(stored(4).texture));

  // A record drawn with a style icon: the place's own texture goes.
  const uint32_t green = stored(4).texture;
  VXCustomPOIInfo styled = stored(4);
  // With no own texture and no name the record is drawn with a style icon, and the green texture
  // goes.
  styled.ownTexture = 0;
  styled.texture = 0;
  ASSERT_EQ(update(4, styled), 1);
  EXPECT_FALSE(alive(green));

  // A texture the host names in the second half is never the layer's to delete.
  const uint32_t hosts = gl->run([] {
                             GLuint name = 0;
                             glGenTextures(1, &name);
                             // Binding the name gives it a texture object; by GL rules a name
                             // generated but never bound is not reported as a texture.
                             glBindTexture(GL_TEXTURE_2D, name);
                             return name;
                           }).value();
  VXCustomPOIInfo secondHalf;
  secondHalf.ownTexture = 1;
  secondHalf.texture = hosts;
  VX_AddCustomIconExt(12, 100.0, 100.0, 33, secondHalf);
  gl->run([] { VX_DeleteCustomPOI(12); });
  // The host's texture outlives the place that showed it.
  EXPECT_TRUE(alive(hosts));
}

TEST_F(CustomPoiInterfaceGLTest, APngBecomesThePlacesTextureAndABrokenOneChangesNothing) {
  startGL();
  ASSERT_TRUE(platform::writePNG(scratch / "blue.png", solidSquareImage(kBlue, 32)));
  const vec2<double> position = gpsToMercator(kLongitude, kLatitude);
  ASSERT_EQ(addBitmap(2, kRed), 1);
  const uint32_t red = stored(2).texture;
  VXCustomPOIInfo record = stored(2);
  record.imagePath = scratch / "blue.png";
  // The image path loads blue.png into a new texture and deletes the red one.
  ASSERT_EQ(update(2, record), 1);
  const VXCustomPOIInfo loaded = stored(2);
  EXPECT_NE(loaded.texture, red);
  EXPECT_FALSE(alive(red));
  EXPECT_TRUE(alive(loaded.texture));
  EXPECT_EQ(textureTable(), (std::map<uint32_t, uint32_t>{{2, loaded.texture}}));
  render();
  const vec2<double> screen = onScreen(position.x, position.y);
  // The picture stands above its anchor, the bottom middle.
  EXPECT_GE(countNear(frame(), {screen.x, screen.y - 16.0}, 4, kBlue), 60);

  // A picture that compresses badly, so that every cut falls inside its pixel data.
  platform::RGBAImage noisy = solidSquareImage(kBlue, 32);
  uint32_t noise = 2463534242u;
  // Shift-and-xor steps give bytes that look random, so deflate finds little to shrink and the
  // pixel data fills most of the file.
  for (uint8_t& byte : noisy.pixels) {
    noise ^= noise << 13;
    noise ^= noise >> 17;
    noise ^= noise << 5;
    byte = static_cast<uint8_t>(noise);
  }
  ASSERT_TRUE(platform::writePNG(scratch / "noisy.png", noisy));
  const std::string good = readWholeFile(scratch / "noisy.png");
  // 1000 bytes at least, so the cuts below fall into the pixel data many times.
  ASSERT_GT(good.size(), 1000u);
  const std::string large(5000, 'x');
  // A named pipe in place of a file.
  ASSERT_EQ(::mkfifo((scratch / "pipe.png").c_str(), 0600), 0);
  // A link to a device, not a regular file.
  ASSERT_EQ(::symlink("/dev/null", (scratch / "device.png").c_str()), 0);
  // 100 × 100 is not a power of two, the same limit the pixel array test meets at width 24.
  ASSERT_TRUE(platform::writePNG(scratch / "hundred.png", solidSquareImage(kBlue, 100)));
  writeWholeFile(scratch / "empty.png", "");
  // The first 33 bytes are the signature and the header chunk alone, claiming sides of 100000 and
  // no pixels.
  writeWholeFile(scratch / "claims.png", withHeader(good.substr(0, 33), 100000, 8, 6));
  // Colour type 3 is a palette picture.
  writeWholeFile(scratch / "palette.png", withHeader(good, 32, 8, 3));
  // A depth of 16 bits per channel.
  writeWholeFile(scratch / "deep.png", withHeader(good, 32, 16, 6));
  std::vector<std::string> paths = {scratch / "missing.png", scratch / "empty.png",
                                    scratch.path(),          scratch / "pipe.png",
                                    scratch / "device.png",  scratch.path() + "/" + large,
                                    scratch / "claims.png",  scratch / "hundred.png",
                                    scratch / "palette.png", scratch / "deep.png"};
  // The last chunk ends the file and carries no pixels.
  constexpr std::size_t kEndChunk = 12;
  // Cuts every 97 bytes, from 97 up to just before the closing chunk, so each cut file ends early.
  for (std::size_t length = 97; length < good.size() - kEndChunk; length += 97) {
    const std::string path = scratch / ("cut" + std::to_string(length) + ".png");
    writeWholeFile(path, good.substr(0, length));
    paths.push_back(path);
  }
  for (const std::string& path : paths) {
    SCOPED_TRACE(path.substr(0, 120));
    VXCustomPOIInfo broken = loaded;
    broken.imagePath = path;
    // The label is changed as well, to show that a refused update applies none of the record.
    broken.labelText = "changed";
    EXPECT_EQ(update(2, broken), 0);
    const VXCustomPOIInfo after = stored(2);
    EXPECT_EQ(after.texture, loaded.texture);
    // The label stays as the add left it, empty.
    EXPECT_TRUE(after.labelText.empty());
    EXPECT_TRUE(alive(loaded.texture));
    EXPECT_EQ(textureTable(), (std::map<uint32_t, uint32_t>{{2, loaded.texture}}));
  }
}

TEST_F(CustomPoiInterfaceGLTest, BadPixelsAndPositionsAddNothingAndKeepTheHeldPlace) {
  startGL();
  ASSERT_EQ(addBitmap(2, kRed), 1);
  const VXCustomPOIInfo held = stored(2);
  const std::vector<uint8_t> pixels = solidSquarePixels(kRed, 64);
  struct Case {
    const char* what;
    const uint8_t* pixels;
    int width, height;
  };
  // Each case is tried as an add of new id 3 and as an update of held id 2.
  const Case cases[] = {
      {"no pixels", nullptr, 32, 32},
      {"width 0", pixels.data(), 0, 32},
      {"negative height", pixels.data(), 32, -32},
      {"not a power of two", pixels.data(), 24, 32},
      {"past the driver's largest texture", pixels.data(), 1 << 30, 1},
      {"largest sides", pixels.data(), INT_MAX, INT_MAX},
  };
  VXCustomPOIInfo none;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(gl->run([&] {
                  // Anchor (0, 0), so no case is refused for its anchor.
                  return VX_AddGPSUserPOIFromArray(3, c.pixels, kLongitude, kLatitude, 5, c.width,
                                                   c.height, 0, 0, 4, 0, "", VXAnimationInfo{});
                }).value(),
              0);
    EXPECT_EQ(gl->run([&] {
                  return VX_UpdateCustomPOIFromArray(2, c.pixels, c.width, c.height, 0, 0);
                }).value(),
              0);
    EXPECT_FALSE(stored(3, none));
    EXPECT_EQ(stored(2).texture, held.texture);
    EXPECT_EQ(textureTable(), (std::map<uint32_t, uint32_t>{{2, held.texture}}));
  }
  EXPECT_TRUE(alive(held.texture));

  for (const auto& [longitude, latitude] : std::vector<std::pair<double, double>>{
           {kNaN, 43.0}, {7.0, kNaN}, {kInf, 43.0}, {7.0, -kInf}}) {
    EXPECT_EQ(addBitmap(4, kBlue, longitude, latitude), 0);
    EXPECT_FALSE(stored(4, none));
  }
  // Latitudes past the poles are clamped.
  ASSERT_EQ(addBitmap(5, kBlue, 7.0, 95.0), 1);
  EXPECT_DOUBLE_EQ(stored(5).y, gpsToMercator(7.0, 89.999).y);
  // Places 2 and 5 each hold one texture.
  EXPECT_EQ(textureTable().size(), 2u);
}

// An arriving place cleared with every other never shows; one left alone does.
TEST_F(CustomPoiInterfaceGLTest, AnArrivingPlaceDeletedWithAllNeverAppears) {
  startGL();
  const vec2<double> position = gpsToMercator(kLongitude, kLatitude);
  const VXAnimationInfo pop{2, 0, 300};
  // Draws 20 frames 30 ms apart and keeps the largest count of red pixels within a 31 × 31 window
  // above the anchor.
  auto redSeen = [&] {
    int most = 0;
    for (int i = 0; i < 20; ++i) {
      render();
      const vec2<double> screen = onScreen(position.x, position.y);
      most = std::max(most, countNear(frame(), {screen.x, screen.y - 16.0}, 15, kRed));
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return most;
  };
  ASSERT_EQ(addBitmap(2, kRed, kLongitude, kLatitude, pop), 1);
  VXCustomPOIInfo none;
  // While it is arriving, the place cannot yet be read back under its id.
  EXPECT_FALSE(stored(2, none));
  // Clearing every place while the place is still arriving drops it, its texture entry included.
  gl->run([] { VX_DeleteAllCustomPOIs(); });
  EXPECT_EQ(redSeen(), 0);
  EXPECT_FALSE(stored(2, none));
  EXPECT_TRUE(textureTable().empty());

  ASSERT_EQ(addBitmap(3, kRed, kLongitude, kLatitude, pop), 1);
  // The same arrival left alone shows over 100 red pixels and is then held.
  EXPECT_GT(redSeen(), 100);
  EXPECT_TRUE(stored(3, none));
}

TEST_F(CustomPoiInterfaceGLTest, TheRoutesStartFlagMovesInTheNextFrame) {
  startGL();
  ASSERT_EQ(addBitmap(0, kGreen), 1);
  render();
  const vec2<double> first = gpsToMercator(kLongitude, kLatitude);
  const vec2<double> firstScreen = onScreen(first.x, first.y);
  EXPECT_GE(countNear(frame(), {firstScreen.x, firstScreen.y - 16.0}, 4, kGreen), 60);

  const vec2<double> moved = offCentre(60.0, 40.0);
  // The layer moves a held place directly and answers false for an id not held.
  ASSERT_TRUE(layer().setCustomPOIPosition(0, moved.x, moved.y));
  EXPECT_FALSE(layer().setCustomPOIPosition(1, moved.x, moved.y));
  render();
  const platform::RGBAImage image = frame();
  const vec2<double> movedScreen = onScreen(moved.x, moved.y);
  EXPECT_GE(countNear(image, {movedScreen.x, movedScreen.y - 16.0}, 4, kGreen), 60);
  // Nothing green is left where the place stood, so it moved in this frame.
  EXPECT_EQ(countNear(image, {firstScreen.x, firstScreen.y - 16.0}, 4, kGreen), 0);
}

// Finalising from a thread without the context deletes nothing there: the layer's textures
// go to the GL thread's list, which dies with the context.
TEST_F(CustomPoiInterfaceGLTest, FinalisingAwayFromTheGLThreadMakesNoGLCall) {
  startGL();
  ASSERT_EQ(addBitmap(2, kRed), 1);
  const uint32_t red = stored(2).texture;
  // The framebuffer is released on the GL thread first, so the finalise below is the only call
  // left.
  gl->run([this] { target = platform::GLResult<platform::OffscreenFramebuffer>::failure(""); });
  // `VX_Finalize` runs on the test thread, which has no current context.
  EXPECT_TRUE(VX_Finalize());
  // The red texture is still a texture on the GL thread, so no GL call reached it during
  // finalising.
  EXPECT_TRUE(alive(red));
}

}  // namespace
