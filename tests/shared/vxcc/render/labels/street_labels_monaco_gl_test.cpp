// Street names and road badges over Monaco from the frame's street label jobs: names laid
// along the longest main road of a view, badges on the roads with references, and street
// names as pop-ups in 3D. The streets are found by their names and references in the
// data's text buckets. The jobs run on the GL thread after the frames that built the tiles,
// with the label passes' own frame start, so that what they leave can be read before a draw
// empties it. Each test is a process of its own.

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/interface/style/VXStyleInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/items/labels/CurvedLabels.h"
#include "shared/vxcc/items/labels/LabelObstacles.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/labels/MapLabelPasses.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/style/gl/MatrixStack.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"
#include "tests/shared/vxcc/render/ScreenDistance.h"
#include "tests/shared/vxcc/render/labels/NamedRoads.h"

namespace {

// The road codes the map compiler gives primary and secondary roads.
constexpr int32_t kPrimaryRoad = 13;
constexpr int32_t kSecondaryRoad = 17;
constexpr double kPanPixels = 15.0;

double distanceToPolyline(ScreenPoint p, const std::vector<ScreenPoint>& line) {
  double best = INFINITY;
  for (std::size_t i = 1; i < line.size(); ++i) {
    best = std::min(best, distanceToSegment(p, line[i - 1], line[i]));
  }
  return best;
}

// Whether the road's reference, blanks left out, is the shield's number.
bool hasReference(const NamedRoad& road, const char* number) {
  std::string compact = road.reference;
  compact.erase(std::remove(compact.begin(), compact.end(), ' '), compact.end());
  return compact == number;
}

// A name of a road tile with the tile's origin, which its path points are relative to.
struct TileName {
  std::shared_ptr<CurvedText> text;
  vec2<int32_t> origin{0, 0};
  int32_t code = 0;
};

// The centres of the glyph quads (six vertices each) of a batch, in the batch's coordinates.
std::vector<ScreenPoint> glyphCentres(const GlyphBatch& batch) {
  std::vector<ScreenPoint> centres;
  for (std::size_t first = 0; first + 18 <= batch.positions.size(); first += 18) {
    ScreenPoint centre;
    for (std::size_t v = 0; v < 6; ++v) {
      centre.x += batch.positions[first + 3 * v] / 6.0;
      centre.y += batch.positions[first + 3 * v + 1] / 6.0;
    }
    centres.push_back(centre);
  }
  return centres;
}

class StreetLabelsMonacoGLTest : public MonacoEngineGLTest {
 protected:
  // Screens of density 1: one point is one pixel.
  StreetLabelsMonacoGLTest()
      : MonacoEngineGLTest(
            MonacoEngineOptions{.log = false, .worldTextures = false, .displayDensity = 0}) {}

  static MapLabelPasses& passes() { return renderer().mapLabelPasses(); }
  static std::shared_ptr<const StyleContent> content() {
    return VXEngineState::instance().currentStyle.load()->snapshot();
  }
  std::vector<NamedRoad> roads() {
    return namedRoads(*VXEngineState::instance().mapAccess, monaco.cacheFolder());
  }

  // The view centred on a Mercator point at a zoom, every visible tile built, or with
  // `roadsOnly` every visible road tile: the names and badges come from the road tiles alone,
  // and a tilted view reaches most shape tiles, whose builds under the sanitizers take minutes.
  void showAt(vec2<double> centre, float zoom, bool roadsOnly = false) {
    VX_SetZoom(zoom, 0, 0);
    renderer().setViewCenterMercator(centre.x, centre.y);
    const auto built = [roadsOnly] {
      return roadsOnly ? visibleRoadTilesBuilt() : renderer().lastFrame().missingTiles == 0;
    };
    // Frames at the display's pace until the selector's worker built every visible tile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      render();
    } while (!built() && std::chrono::steady_clock::now() < deadline);
    ASSERT_TRUE(built());
    render();
  }

  // Read between frames, as the last frame left them.
  static bool visibleRoadTilesBuilt() {
    const std::vector<int32_t>& ids = renderer().visibleRoadTileIds();
    return !ids.empty() && std::all_of(ids.begin(), ids.end(), [](int32_t id) {
      return renderer().roadTiles().get(static_cast<uint32_t>(id), false) != nullptr;
    });
  }

  // On the GL thread, over the last frame's view: the label passes' frame start with the
  // frame's projection, then `steps`, which read what the jobs left before the frame's end
  // empties it. Under the renderer mutex, as a frame runs them.
  template <typename Steps>
  void runLabelSteps(bool view3D, bool popups, Steps&& steps) {
    gl->run([&] {
      const VXViewState view = renderer().frameView();
      MatrixStack& matrices = ShaderLibrary::instance().matrices();
      matrices.matrixMode(kMatrixProjection);
      matrices.loadIdentity();
      if (view3D) {
        const CameraParameters& p = view.currentCamera();
        matrices.frustum(p.frustumLeft, p.frustumRight, p.frustumBottom, p.frustumTop,
                         p.frustumNear, p.frustumFar);
      } else {
        const auto halfWidth = static_cast<float>(view.viewportWidth / 2);
        const auto halfHeight = static_cast<float>(view.viewportHeight / 2);
        matrices.ortho(-halfWidth, halfWidth, halfHeight, -halfHeight, -1.0f, 1.0f);
      }
      matrices.matrixMode(kMatrixModelView);
      matrices.loadIdentity();
      std::lock_guard frame(renderer().rendererMutex());
      LabelRTree::clear(&renderer().labelIndex());
      passes().beginMapPass(view, matrices.top(kMatrixProjection), view3D, popups);
      steps(view);
      passes().endMapPass();
    });
  }

  // The named roads of the given codes in the visible road tiles.
  static std::vector<TileName> visibleNames(const std::set<int32_t>& codes) {
    std::vector<TileName> names;
    for (const int32_t id : renderer().visibleRoadTileIds()) {
      const auto tile = renderer().roadTiles().get(static_cast<uint32_t>(id), false);
      if (tile == nullptr) {
        continue;
      }
      std::lock_guard lock(tile->labelLock);
      for (const auto& [code, list] : tile->curvedTextLists) {
        if (codes.count(code) == 0) {
          continue;
        }
        for (const auto& text : list) {
          if (text != nullptr && text->enabled && text->pathDistances.size() >= 2) {
            names.push_back({text, {tile->originX, tile->originY}, code});
          }
        }
      }
    }
    return names;
  }

  // The road of a name on screen: pixels about the view centre, y turned as the placements'.
  static std::vector<ScreenPoint> projectedRoad(const TileName& name, const VXViewState& view) {
    const double pixels = static_cast<double>(view.scale) * view.density;
    std::vector<ScreenPoint> line;
    for (const auto& p : name.text->pathPoints) {
      line.push_back({(name.origin.x + static_cast<double>(p.x) - view.centerX) * pixels,
                      -(name.origin.y + static_cast<double>(p.y) - view.centerY) * pixels});
    }
    return line;
  }

  // A copy of the day style changed by `edit`, made the current style; false when the switch
  // failed.
  template <typename Edit>
  bool switchToDayStyleWith(const char* name, Edit&& edit) {
    const std::string folder = std::string(YPK_BUILT_STYLES) + "DayStyle/";
    std::ifstream in(folder + "daystyle.json");
    Json::Value root;
    Json::CharReaderBuilder reader;
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(reader, in, &root, &errors)) << errors;
    edit(root);
    const std::string file = (std::filesystem::path(monaco.scratch().path()) / name).string();
    std::ofstream(file) << Json::writeString(Json::StreamWriterBuilder(), root);
    return gl->run([&] { return VX_SwitchStyle(folder.c_str(), file.c_str(), 1, 0); }).value() == 1;
  }

  // The day style made for 3D street names: every text group that has fonts gets the same
  // fonts for the 3D view, and every road layer that lays its names along the road gets a
  // pop-up record with the title's font and colours. The kit's styles give neither, and in
  // 3D names, numbers and pop-ups take their fonts from them.
  static void addPopupRecords(Json::Value& root) {
    int records = 0;
    for (Json::Value& entry : root["style"]) {
      if (!entry.isMember("text")) {
        continue;
      }
      Json::Value& text = entry["text"];
      for (const char* group : {"title", "badge"}) {
        if (text.isMember(group) && text[group].isMember("fontid")) {
          text[group]["fontid3d"] = text[group]["fontid"];
        }
      }
      if (!text.isMember("title") || text["title"].get("position", "").asString() != "path") {
        continue;
      }
      const Json::Value title = text["title"];
      Json::Value popup;
      popup["color"] = title["color"];
      popup["outlinecolor"] = title["outlinecolor"];
      popup["fontid"] = title["fontid"];
      text["popup"] = popup;
      ++records;
    }
    EXPECT_GT(records, 0);
  }
};

TEST_F(StreetLabelsMonacoGLTest, NamesFollowTheLongestMainRoadAndKeepTheirCopiesOnAPan) {
  const std::vector<NamedRoad> all = roads();
  const NamedRoad* main = longestNamedRoad(all, [](const NamedRoad& road) {
    return (road.code == kPrimaryRoad || road.code == kSecondaryRoad) && !road.name.empty();
  });
  ASSERT_NE(main, nullptr);
  showAt(main->middle(), 17.0f);

  // The longest named main road of the view, as its tiles hold it.
  const std::vector<TileName> names = visibleNames({kPrimaryRoad, kSecondaryRoad});
  ASSERT_FALSE(names.empty());
  const TileName road = *std::max_element(names.begin(), names.end(), [](auto& a, auto& b) {
    return a.text->pathDistances.back() < b.text->pathDistances.back();
  });
  const auto style = content()->find(false, static_cast<uint16_t>(road.code), 17);
  ASSERT_NE(style, nullptr);
  const int32_t fontId = style->text.title.font.id;

  std::vector<PathPlacement> before;
  runLabelSteps(false, false, [&](const VXViewState& view) {
    passes().prepareCurvedLabels();
    before = road.text->placements;
    ASSERT_FALSE(before.empty()) << road.text->name;
    const std::vector<ScreenPoint> line = projectedRoad(road, view);

    // A copy lies on the road.
    int onRoad = 0;
    for (const PathPlacement& copy : before) {
      bool all = !copy.screenPoints.empty();
      for (const auto& p : copy.screenPoints) {
        all = all && distanceToPolyline({p.x, p.y}, line) <= 1.0;
      }
      onRoad += all ? 1 : 0;
    }
    EXPECT_GT(onRoad, 0);

    // Its glyphs lie within the font's cap height of the road.
    TextureFont& font = *renderer().fonts().at(fontId);
    const double capHeight = CurvedLabels::capHeight(font);
    ASSERT_GT(capHeight, 0.0);
    const std::vector<ScreenPoint> glyphs = glyphCentres(font.glyphBatch(TextureFont::kMapBatch));
    const auto nearRoad = std::count_if(glyphs.begin(), glyphs.end(), [&](ScreenPoint g) {
      return distanceToPolyline(g, line) <= capHeight;
    });
    const auto glyphsPerCopy =
        static_cast<long>(std::count_if(road.text->name.begin(), road.text->name.end(), [](char c) {
          return c != ' ' && (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    EXPECT_GE(nearRoad, glyphsPerCopy * static_cast<long>(before.size()));

    // Copies start where the spacing puts them: the middle of each one a whole number of
    // intervals along the road.
    const double pixels = static_cast<double>(view.scale) * view.density;
    const float glyphScale = CurvedLabels::zoomScale(view.zoom);
    const double textWidth = static_cast<double>(road.text->textBox.width());
    const double textLength = textWidth / pixels;
    const double length = road.text->pathDistances.back() - road.text->pathDistances.front();
    const double spacing = style->text.title.spacing / glyphScale;
    const int copies =
        static_cast<int>(length / (spacing + textWidth / (glyphScale * view.density)));
    const double interval = copies == 0 ? length / 2.0 : length / (copies + 1);
    const auto along = [&](vec2<float> p) {
      // From the copy's points (map units about the view centre) to the road's distance.
      const double x = p.x + view.centerX - road.origin.x;
      const double y = p.y + view.centerY - road.origin.y;
      double best = INFINITY;
      double at = 0.0;
      const auto& points = road.text->pathPoints;
      for (std::size_t i = 1; i < points.size(); ++i) {
        const ScreenPoint a{static_cast<double>(points[i - 1].x),
                            static_cast<double>(points[i - 1].y)};
        const ScreenPoint b{static_cast<double>(points[i].x), static_cast<double>(points[i].y)};
        const double d = distanceToSegment({x, y}, a, b);
        if (d < best) {
          best = d;
          at = road.text->pathDistances[i - 1] + std::hypot(x - a.x, y - a.y);
        }
      }
      return at;
    };
    for (const PathPlacement& copy : before) {
      ASSERT_GE(copy.points.size(), 2u);
      const double start = std::min(along(copy.points.front()), along(copy.points.back()));
      const double middle = start + textLength / 2.0;
      const double steps = middle / interval;
      EXPECT_NEAR(steps, std::round(steps), 3.0 / interval) << "copy at " << start;
      EXPECT_GE(std::round(steps), 1.0);
    }
  });

  // A pan of 15 pixels keeps the copy of each road stretch where it was.
  gl->run([] { renderer().transform(static_cast<int>(kPanPixels), 0, 1.0f, 0.0f); });
  render();
  runLabelSteps(false, false, [&](const VXViewState&) {
    passes().prepareCurvedLabels();
    const std::vector<PathPlacement>& after = road.text->placements;
    int kept = 0;
    for (const PathPlacement& copy : before) {
      kept += std::any_of(after.begin(), after.end(),
                          [&](const PathPlacement& a) { return a.endSegment == copy.endSegment; })
                  ? 1
                  : 0;
    }
    EXPECT_GT(kept, 0);
  });
}

TEST_F(StreetLabelsMonacoGLTest, RoadsWithReferencesCarryTheirShieldsUntilSignsOrTheViewChange) {
  struct Case {
    const char* number;
    int cell;
  };
  const std::vector<NamedRoad> all = roads();
  for (const Case& c : {Case{"A8", 6}, Case{"M6007", 4}}) {
    const NamedRoad* road =
        longestNamedRoad(all, [&](const NamedRoad& r) { return hasReference(r, c.number); });
    ASSERT_NE(road, nullptr) << c.number;
    VX_ShowStreetSigns(1);
    showAt(road->middle(), 15.0f);

    std::vector<std::string> shown;
    runLabelSteps(false, false, [&](const VXViewState&) {
      passes().prepareStreetBadges();
      const BadgeBatch& badges = passes().badges();
      const auto badge = std::find_if(
          badges.current().begin(), badges.current().end(),
          [&](const BadgeText& b) { return std::strcmp(b.text.data(), c.number) == 0; });
      ASSERT_NE(badge, badges.current().end()) << c.number;
      EXPECT_EQ(badge->shieldRow * 2 + badge->shieldColumn, c.cell) << c.number;
      // Its plate in the batch of the shield texture, opaque; its number in the layer font's
      // map batch.
      const IconBatch* plates = passes().mainIcons().find(badge->textureKey);
      ASSERT_NE(plates, nullptr);
      const auto& colours = plates->vertices.colours;
      int opaque = 0;
      for (std::size_t a = 3; a < colours.size(); a += 4) {
        opaque += colours[a] == 255 ? 1 : 0;
      }
      EXPECT_GE(opaque, 4) << c.number;
      TextureFont* numbers = renderer().fonts().at(badge->measuredFontId).get();
      EXPECT_FALSE(numbers->glyphBatch(TextureFont::kMapBatch).empty());
      for (const BadgeText& b : badges.current()) {
        shown.emplace_back(b.text.data());
      }
    });

    // Signs off: nothing drawn, both lists kept.
    VX_ShowStreetSigns(0);
    std::vector<std::string> previousBefore;
    runLabelSteps(false, false, [&](const VXViewState&) {
      for (const BadgeText& b : passes().badges().previous()) {
        previousBefore.emplace_back(b.text.data());
      }
      const std::size_t currentBefore = passes().badges().current().size();
      passes().prepareStreetBadges();
      EXPECT_TRUE(passes().mainIcons().empty());
      EXPECT_EQ(passes().badges().current().size(), currentBefore);
      std::vector<std::string> previousAfter;
      for (const BadgeText& b : passes().badges().previous()) {
        previousAfter.emplace_back(b.text.data());
      }
      EXPECT_EQ(previousAfter, previousBefore);
    });
    // Shown again, the kept badges come back.
    VX_ShowStreetSigns(1);
    runLabelSteps(false, false, [&](const VXViewState&) {
      passes().prepareStreetBadges();
      std::vector<std::string> again;
      for (const BadgeText& b : passes().badges().current()) {
        again.emplace_back(b.text.data());
      }
      for (const std::string& number : shown) {
        EXPECT_NE(std::find(again.begin(), again.end(), number), again.end()) << number;
      }
    });
  }

  // The first run in 3D drops both lists: only badges placed anew remain.
  runLabelSteps(true, false, [&](const VXViewState&) {
    passes().prepareStreetBadges();
    EXPECT_TRUE(passes().badges().previous().empty());
    for (const BadgeText& b : passes().badges().current()) {
      EXPECT_EQ(b.textColour.a, 1.0f);
    }
  });
}

// A road layer code past the badge layers' range, with badges in its style, is passed over
// while the other layers' badges are placed.
TEST_F(StreetLabelsMonacoGLTest, RoadCodesFrom512OnHaveNoBadges) {
  constexpr int kLargeCode = 600;
  ASSERT_TRUE(switchToDayStyleWith("largecode.json", [](Json::Value& root) {
    Json::Value badged;
    for (const Json::Value& entry : root["style"]) {
      if (entry["id"].asString() == "9.15") {
        badged = entry;
      }
    }
    ASSERT_TRUE(badged.isObject());
    badged["id"] = std::to_string(kLargeCode) + ".15";
    root["style"].append(badged);
    for (Json::Value& level : root["zoom"]) {
      if (level["level"].asInt() == 15) {
        level["road"].append(kLargeCode);
      }
    }
  }));
  ASSERT_NE(content()->find(false, kLargeCode, 15), nullptr);
  const std::vector<NamedRoad> all = roads();
  const NamedRoad* a8 =
      longestNamedRoad(all, [](const NamedRoad& r) { return hasReference(r, "A8"); });
  ASSERT_NE(a8, nullptr);
  showAt(a8->middle(), 15.0f);
  runLabelSteps(false, false, [&](const VXViewState&) {
    passes().prepareStreetBadges();
    EXPECT_FALSE(passes().badges().current().empty());
  });
}

TEST_F(StreetLabelsMonacoGLTest, PopupStreetNamesAvoidTheRouteAndThinOutWithSpeed) {
  ASSERT_TRUE(switchToDayStyleWith("popups.json", addPopupRecords));
  const std::vector<NamedRoad> all = roads();
  const char* const kName = "Boulevard Princesse Charlotte";
  const NamedRoad* boulevard =
      longestNamedRoad(all, [&](const NamedRoad& r) { return r.name == kName; });
  ASSERT_NE(boulevard, nullptr);
  renderer().setView3D(true);
  renderer().setStreetNamesAsPopups(true);
  showAt(boulevard->middle(), 17.0f, true);
  ASSERT_TRUE(renderer().frameIs3D());
  ASSERT_TRUE(renderer().frameSetup().popupStreetNames);
  const uint32_t marker = renderer().styleTextureIds().poiPopup;
  ASSERT_NE(marker, 0u);
  RoadLabels& popups = passes().popupLabels();
  const LabelFontMap& fonts = renderer().fonts();

  // One frame's pop-up street names: the jobs of a pop-up frame, then the pop-up object's
  // placement as the annotation pass runs it.
  const auto popupFrame = [&](int32_t navigationMode, double speed, auto&& beforePlacing,
                              auto&& afterPlacing) {
    runLabelSteps(true, true, [&](const VXViewState& view) {
      popups.clearFrame();
      passes().preparePopupRoadLabels();
      passes().prepareStreetBadges();
      passes().prepareCurvedLabels();
      beforePlacing(view);
      popups.addPopupEntries(view, fonts, nullptr, RoadLabels::StyleTextureTable{});
      popups.placeCandidates(view, fonts, navigationMode, speed, true);
      afterPlacing(view);
    });
  };
  const auto nothing = [](const VXViewState&) {};
  gl->run([&] {
    std::lock_guard frame(renderer().rendererMutex());
    popups.clearFrame();
    popups.clearAll();
  });

  // Street names become pop-ups with their marker squares; the boulevard's is shortened.
  std::map<std::string, int32_t> shifts;
  popupFrame(
      0, 0.0,
      [&](const VXViewState&) {
        int streets = 0;
        bool boulevardFound = false;
        for (const TextLabel& label : popups.candidates()) {
          ASSERT_EQ(label.kind, TextLabel::kPopupStreet);
          EXPECT_EQ(label.markerTexture, marker);
          ++streets;
          boulevardFound = boulevardFound || label.name == kName;
        }
        EXPECT_GT(streets, 0);
        EXPECT_TRUE(boulevardFound);
        EXPECT_EQ(popups.popupEntries.size(), popups.popupAnchors.size());
      },
      [&](const VXViewState&) {
        EXPECT_LE(
            std::count_if(popups.candidates().begin(), popups.candidates().end(),
                          [](const TextLabel& l) { return l.kind == TextLabel::kPopupEntry; }),
            RoadLabels::kMaxPopupEntries);
        const auto markers = popups.markerBatches().find(marker);
        ASSERT_NE(markers, popups.markerBatches().end());
        EXPECT_FALSE(markers->second.empty());
        bool shortened = false;
        for (const TextLabel& label : popups.rememberedLabels()) {
          shortened = shortened || label.text == "Blvd Princesse Charlotte";
          shifts[label.text + "@" + std::to_string(label.anchorX)] = label.shift;
        }
        EXPECT_TRUE(shortened);
      });
  ASSERT_FALSE(shifts.empty());
  // Street names were candidates only while they reached into the view, so all come back;
  // a pop-up entry comes back only when it does.
  const auto rememberedStreets =
      gl->run([&] {
          return std::count_if(
              popups.rememberedLabels().begin(), popups.rememberedLabels().end(),
              [](const TextLabel& l) { return l.kind == TextLabel::kPopupStreet; });
        }).value();

  // The next frame brings the remembered labels back; each keeps its place or moves back
  // towards it by 10 points at most.
  popupFrame(
      0, 0.0,
      [&](const VXViewState&) {
        const auto revivedStreets = std::count_if(
            popups.candidates().begin(), popups.candidates().end(),
            [](const TextLabel& l) { return l.shownBefore && l.kind == TextLabel::kPopupStreet; });
        EXPECT_GT(revivedStreets, 0);
        EXPECT_EQ(revivedStreets, rememberedStreets);
      },
      [&](const VXViewState& view) {
        for (const TextLabel& label : popups.rememberedLabels()) {
          const auto before = shifts.find(label.text + "@" + std::to_string(label.anchorX));
          if (before == shifts.end()) {
            continue;
          }
          const int32_t old = before->second;
          const auto back = static_cast<int32_t>(10.0f * view.density);
          EXPECT_TRUE(label.shift == old || label.shift <= std::min(0, old + back))
              << label.text << " " << old << " -> " << label.shift;
        }
      });

  // At 27.8 m/s residential names go; service-road names show in navigation mode 4 alone.
  std::map<int32_t, int> placedByClass;
  const auto countClasses = [&](const VXViewState&) {
    placedByClass.clear();
    for (const TextLabel& label : popups.rememberedLabels()) {
      if (label.kind == TextLabel::kPopupStreet) {
        ++placedByClass[popups.speedClass(label.code)];
      }
    }
  };
  std::map<int32_t, int> candidatesByClass;
  const auto countCandidates = [&](const VXViewState&) {
    for (const TextLabel& label : popups.candidates()) {
      ++candidatesByClass[popups.speedClass(label.code)];
    }
  };
  gl->run([&] { popups.clearAll(); });
  popupFrame(0, 0.0, countCandidates, countClasses);
  ASSERT_GT(candidatesByClass[1], 0);
  EXPECT_GT(placedByClass[1], 0);
  EXPECT_EQ(placedByClass[3], 0);
  gl->run([&] { popups.clearAll(); });
  popupFrame(0, 27.8, nothing, countClasses);
  EXPECT_EQ(placedByClass[1], 0);
  EXPECT_EQ(placedByClass[3], 0);
  if (candidatesByClass[3] > 0) {
    gl->run([&] { popups.clearAll(); });
    popupFrame(4, 0.0, nothing, countClasses);
    EXPECT_GT(placedByClass[3], 0);
  }

  // A route drawn along the boulevard: no label is placed across it.
  gl->run([&] { popups.clearAll(); });
  const vec2<int32_t> origin{static_cast<int32_t>(boulevard->points.front().x),
                             static_cast<int32_t>(boulevard->points.front().y)};
  std::vector<vec2<int32_t>> route;
  for (const auto& p : boulevard->points) {
    route.push_back({static_cast<int32_t>(p.x) - origin.x, static_cast<int32_t>(p.y) - origin.y});
  }
  runLabelSteps(true, true, [&](const VXViewState& view) {
    popups.clearFrame();
    passes().preparePopupRoadLabels();
    popups.addRouteObstacles(view, renderer().frameSetup().viewQuad.data(), origin, route, true);
    ASSERT_FALSE(popups.obstacles().obstacleSegments.empty());
    passes().prepareCurvedLabels();
    popups.placeCandidates(view, fonts, 0, 0.0, true);
    ASSERT_FALSE(popups.obstacles().placedBoxes.empty());
    for (const ScreenBox& box : popups.obstacles().placedBoxes) {
      for (const ScreenSegment& segment : popups.obstacles().obstacleSegments) {
        vec2<float> a = segment.a;
        vec2<float> b = segment.b;
        EXPECT_FALSE(clipSegmentToBox(box, a, b));
      }
    }
  });
}

}  // namespace
