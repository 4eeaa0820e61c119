/*
 * Places one pass of road and pop-up labels in screen space and draws their background plates.
 * addRouteObstacles first makes the visible route an obstacle. reviveRememberedLabels (pop-up
 * object only) and addPopupEntries then add candidates, and must run before placeCandidates,
 * because that call empties the remembered list before refilling it. placeCandidates filters each
 * candidate by speed and by nearby repeats, abbreviates it if asked, and finds it a free spot
 * among the obstacles; it appends its plate quads to batches keyed by GL texture and gives its
 * text to its font. draw renders those batches, and the three clear methods reset the frame state,
 * the batches and the memory.
 */
#include "shared/vxcc/items/labels/RoadLabels.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/projection/Projection.h"
#include "shared/vxcc/items/lines/QuadClip.h"
#include "shared/vxcc/items/labels/TerrainHeightSource.h"
#include "shared/vxcc/style/gl/ProgramDescription.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// Speed classes of road layer codes: 0 always shown, 1 hidden from 100 km/h, 2 hidden from
// 65 km/h, 3 shown only while navigating with real GPS.
struct SpeedClass {
  int32_t speedClass;
  std::initializer_list<int32_t> codes;
};

// No code appears in two classes; the constructor copies them into roadLabelClasses_, and a code
// in none of them has class -1.
const SpeedClass kSpeedClasses[] = {
    {0, {9, 10, 13, 14, 17, 18, 21, 22, 24, 25, 26}},
    {1, {2, 7, 11, 16, 19, 23, 377}},
    {2, {8, 15}},
    {3, {1, 4, 5, 6, 12, 20, 310, 380}},
};

// The navigationMode value that class 3 labels need.
constexpr int32_t kRealGpsNavigation = 4;
constexpr float kFastKmh = 100.0f;
constexpr float kQuickKmh = 65.0f;
constexpr int16_t kPopupEntrySize = 64;
// The pop-up marker's texture rows: the image's margins are left out.
constexpr float kMarkerTop = 0.9f;
constexpr float kMarkerBottom = 0.1f;
// A pop-up entry whose vMin equals this exactly is laid out as a round badge: one square quad
// instead of a three-part plate.
constexpr float kRoundBadgeV = 0.625f;

// Only x moves; this applies a label's shift to its plate and its reserved box.
ScreenBox moved(const ScreenBox& box, float dx) {
  return ScreenBox(box.minimum.x + dx, box.minimum.y, box.maximum.x + dx, box.maximum.y);
}

// The model-view and projection of the view's map, as the frame draws it.
void mapMatrices(const VXViewState& view, bool view3D, Matrix4& modelView, Matrix4& projection) {
  // The model-view is loaded on a pushed copy, so the caller's stack and matrix mode come back
  // unchanged; the projection is read as it stands.
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  const int previousMode = matrices.currentMode();
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  view.loadModelView(view3D);
  modelView = matrices.top(kMatrixModelView);
  projection = matrices.top(kMatrixProjection);
  matrices.pop();
  matrices.matrixMode(previousMode);
}

// Texture 0 and empty batches are skipped. Each other batch is one strip draw, with positions on
// attribute 0 and texture coordinates on attribute 2.
void drawBatches(const std::unordered_map<uint32_t, QuadBatch>& batches) {
  for (const auto& [texture, batch] : batches) {
    if (texture == 0 || batch.empty()) {
      continue;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, batch.positions.data());
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, batch.texCoords.data());
    ShaderLibrary::instance().prepareDraw();
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(batch.vertexCount()));
  }
}

}  // namespace

// A load factor of 1 keeps bucket counts near element counts. emplace keeps the first class if a
// code were listed twice.
RoadLabels::RoadLabels(int32_t mode, std::mutex& mutex) : mutex_(mutex), mode_(mode) {
  namePositions_.max_load_factor(1.0f);
  backgroundBatches_.max_load_factor(1.0f);
  markerBatches_.max_load_factor(1.0f);
  roadLabelClasses_.max_load_factor(1.0f);
  for (const SpeedClass& entry : kSpeedClasses) {
    for (const int32_t code : entry.codes) {
      roadLabelClasses_.emplace(code, entry.speedClass);
    }
  }
}

int32_t RoadLabels::speedClass(int32_t code) const {
  const auto entry = roadLabelClasses_.find(code);
  return entry == roadLabelClasses_.end() ? -1 : entry->second;
}

void RoadLabels::addRouteObstacles(const VXViewState& view, const vec2<float> screenQuad[4],
                                   const vec2<int32_t>& routeOrigin,
                                   std::span<const vec2<int32_t>> routePoints, bool view3D) {
  // Fewer than two points make no segment.
  if (routePoints.size() < 2) {
    return;
  }
  Matrix4 modelView;
  Matrix4 projection;
  mapMatrices(view, view3D, modelView, projection);
  const int viewport[4] = {view.viewportX, view.viewportY, view.viewportWidth, view.viewportHeight};
  // Integer halving: a width of 1081 gives 540. Projected points are then taken relative to the
  // viewport centre.
  const float halfWidth = static_cast<float>(view.viewportWidth / 2);
  const float halfHeight = static_cast<float>(view.viewportHeight / 2);
  // Offsets from the view centre are multiplied by density times scale before projection, the same
  // factor terrainElevation uses.
  const double k = static_cast<double>(view.density) * static_cast<double>(view.scale);
  // Clipping runs relative to the view centre, where floats keep their precision.
  const auto relative = [&view](double x, double y) {
    return vec2<float>(static_cast<float>(x - view.centerX), static_cast<float>(y - view.centerY));
  };
  vec2<float> quad[4];
  for (int corner = 0; corner < 4; ++corner) {
    quad[corner] = relative(screenQuad[corner].x, screenQuad[corner].y);
  }
  const auto toScreen = [&](const vec2<float>& point, vec2<float>& screen) {
    const float object[3] = {static_cast<float>(point.x * k), static_cast<float>(point.y * k),
                             0.0f};
    float window[3];
    // A point that fails to project drops its whole segment.
    if (!projectToScreen(object, modelView.data(), projection.data(), viewport, window)) {
      return false;
    }
    screen = {window[0] - halfWidth, window[1] - halfHeight};
    return true;
  };
  int added = 0;
  // Each point is the integer origin plus its offset, summed in double before the centre is
  // subtracted.
  for (std::size_t i = 1; i < routePoints.size(); ++i) {
    vec2<float> a = relative(static_cast<double>(routeOrigin.x) + routePoints[i - 1].x,
                             static_cast<double>(routeOrigin.y) + routePoints[i - 1].y);
    vec2<float> b = relative(static_cast<double>(routeOrigin.x) + routePoints[i].x,
                             static_cast<double>(routeOrigin.y) + routePoints[i].y);
    // Segments wholly outside the screen quad are skipped; the others are cut to it.
    if (!clipSegmentToQuad(quad, a, b)) {
      continue;
    }
    vec2<float> screenA;
    vec2<float> screenB;
    if (!toScreen(a, screenA) || !toScreen(b, screenB)) {
      continue;
    }
    // A segment that projects to one point (within 1e-6 on both axes) adds no obstacle.
    if (std::fabs(screenA.x - screenB.x) < 1e-6f && std::fabs(screenA.y - screenB.y) < 1e-6f) {
      continue;
    }
    obstacles_.addThickSegment({screenA, screenB}, view.density);
    // Only segments actually added count, so at most 301 obstacles come from any route, however
    // many segments are skipped.
    if (++added == kMaxRouteSegments) {
      break;
    }
  }
}

float RoadLabels::terrainElevation(const VXViewState& view, const TerrainHeightSource* terrain,
                                   double mercatorX, double mercatorY) const {
  // Without a terrain source, labels sit at height 0.
  if (terrain == nullptr) {
    return 0.0f;
  }
  const float height =
      terrain->heightAt(saturatingTruncate(mercatorX), saturatingTruncate(mercatorY));
  // The sampled height, less the view's elevation offset, is scaled like the route's offsets; the
  // Mercator coordinates are first truncated to saturated integers.
  return view.density * view.scale * (height - view.elevationOffset);
}

void RoadLabels::reviveRememberedLabels(const VXViewState& view, const TerrainHeightSource* terrain,
                                        std::span<const int32_t> labelledCodes) {
  // The label object forgets its labels every frame, so only the pop-up object revives any.
  if (mode_ != kPopupObject) {
    return;
  }
  // The viewport area sets the cap: 720×400 (288000) allows 100, 640×360 (230400) allows 70, and
  // 480×320 (153600, not above the bound) allows 35.
  const int64_t area = static_cast<int64_t>(view.viewportWidth) * view.viewportHeight;
  const std::size_t limit = area > 262144 ? 100 : area > 153600 ? 70 : 35;
  // Above the cap, every remembered label is discarded, not just the excess.
  if (rememberedLabels_.size() > limit) {
    rememberedLabels_.clear();
  }
  const std::unordered_set<int32_t> codes(labelledCodes.begin(), labelledCodes.end());
  // Pop-up streets and entries whose code is no longer labelled are dropped. Every other label is
  // projected again at its anchor and kept only if it still fits the view.
  std::erase_if(rememberedLabels_.labels(), [&](TextLabel& label) {
    if ((label.kind == TextLabel::kPopupStreet || label.kind == TextLabel::kPopupEntry) &&
        codes.count(label.code) == 0) {
      return true;
    }
    // Anchors are stored with y negated, as projectLabel takes them, so the terrain lookup negates
    // y back to Mercator.
    const float elevation = terrainElevation(view, terrain, label.anchorX, -label.anchorY);
    placer_.projectLabel(view, label.anchorX, label.anchorY, label, elevation, true);
    if (!placer_.fitsInView(label, view)) {
      return true;
    }
    // shownBefore makes findShift try the label's previous shift first.
    label.shownBefore = true;
    candidates_.add(label);
    return false;
  });
}

void RoadLabels::addPopupEntries(const VXViewState& view, const LabelFontMap& fonts,
                                 const TerrainHeightSource* terrain,
                                 const StyleTextureTable& textures) {
  // Without the marker texture, no entry becomes a candidate.
  if (popupMarkerTexture_ == 0) {
    return;
  }
  // The shorter of the two parallel lists bounds the loop, capped at 51, so a longer list is never
  // read past its partner's end.
  const std::size_t count = std::min(
      {popupEntries.size(), popupAnchors.size(), static_cast<std::size_t>(kMaxPopupEntries)});
  for (std::size_t i = 0; i < count; ++i) {
    const PopupEntry& entry = popupEntries[i];
    const auto record = textures.find(static_cast<uint32_t>(entry.styleKey));
    // An unknown style key gives a default-constructed record instead of failing.
    const TextureRecord background = record == textures.end() ? TextureRecord{} : record->second;
    TextLabel label(background, kPopupEntrySize, popupMarkerTexture_, entry.fontIndex, entry.name,
                    findLabelFont(fonts, entry.fontIndex), entry.textColor, entry.haloColor,
                    TextLabel::kPopupEntry, entry.code, 0);
    const vec2<float>& anchor = popupAnchors[i];
    const float elevation = terrainElevation(view, terrain, anchor.x, anchor.y);
    // Mercator y is negated here, the form in which remembered labels keep their anchor.
    placer_.projectLabel(view, anchor.x, -static_cast<double>(anchor.y), label, elevation, true);
    // The entry's shield cell replaces the label's u/v; layOutPlate compares vMin with
    // kRoundBadgeV to recognise a round badge.
    label.uMin = entry.uMin;
    label.vMin = entry.vMin;
    label.uMax = entry.uMax;
    label.vMax = entry.vMax;
    candidates_.add(label);
  }
}

bool RoadLabels::slowEnough(const TextLabel& label, int32_t navigationMode, float speedKmh) const {
  // Only pop-up street names are filtered by speed. Codes without a class (-1) pass every test.
  if (label.kind != TextLabel::kPopupStreet) {
    return true;
  }
  // At 70 km/h, class 2 fails (at least 65) and class 1 passes. Class 3 also needs navigation mode
  // 4 and, being at least 2, a speed under 65.
  const int32_t speed = speedClass(label.code);
  if (speed == 3 && navigationMode != kRealGpsNavigation) {
    return false;
  }
  if (speed >= 1 && speedKmh >= kFastKmh) {
    return false;
  }
  return !(speed >= 2 && speedKmh >= kQuickKmh);
}

bool RoadLabels::repeatsNearby(const TextLabel& label, float density) const {
  const auto positions = namePositions_.find(label.text);
  if (positions == namePositions_.end()) {
    return false;
  }
  // The test is a square, not a circle: at density 2 the threshold is 100 pixels, so a copy 80
  // pixels away on both axes suppresses the label, while one 100 pixels away on either axis does
  // not.
  const float points = label.kind == TextLabel::kPopupEntry ? 100.0f : 50.0f;
  const int64_t threshold = saturatingTruncate(points * density);
  for (const vec2<int32_t>& position : positions->second) {
    if (std::llabs(static_cast<int64_t>(label.screenX) - position.x) < threshold &&
        std::llabs(static_cast<int64_t>(label.screenY) - position.y) < threshold) {
      return true;
    }
  }
  return false;
}

void RoadLabels::remeasureLabel(TextLabel& label, const LabelFontMap& fonts) {
  // Without the label's font, its old measurements stay.
  if (TextureFont* font = findLabelFont(fonts, label.fontIndex)) {
    label.measure(*font);
  }
}

void RoadLabels::placeCandidates(const VXViewState& view, const LabelFontMap& fonts,
                                 int32_t navigationMode, double speed, bool abbreviate) {
  // Cleared here, after reviveRememberedLabels has already turned these labels into candidates.
  // From now on it holds only what this call places.
  rememberedLabels_.clear();
  // m/s to km/h: 20 m/s gives 72 km/h.
  const float speedKmh = static_cast<float>(speed * 3.6);
  const float density = view.density;
  for (TextLabel& label : candidates_) {
    if (!slowEnough(label, navigationMode, speedKmh)) {
      continue;
    }
    // The width is measured again only when the abbreviator reports a change to the text.
    if (abbreviate && abbreviator_.abbreviate(label, 1)) {
      remeasureLabel(label, fonts);
    }
    // Only the pop-up object suppresses repeats, though namePositions_ is filled in both modes.
    if (mode_ == kPopupObject && repeatsNearby(label, density)) {
      continue;
    }
    if (!placeLabel(label, density)) {
      continue;
    }
    // A label without its font keeps its place but neither its text nor a memory.
    TextureFont* font = findLabelFont(fonts, label.fontIndex);
    if (font == nullptr) {
      continue;
    }
    rememberedLabels_.add(label);
    // The position recorded is the text origin that placeLabel computed, so later repeats are
    // compared with where the text is really drawn.
    namePositions_[label.text].push_back({label.screenX, label.screenY});
    font->addText(label.text, static_cast<float>(label.screenX), static_cast<float>(label.screenY),
                  label.textColor, label.haloColor);
  }
}

namespace {

// The background quads of a label, its marker square and the box they take.
struct LabelPlate {
  // A screen box and its u/v span.
  struct Quad {
    ScreenBox box;
    QuadBatch::TextureSpan texture;
  };
  // Left cap, body and right cap; a round badge uses only the first.
  std::array<Quad, 3> quads;
  int quadCount = 0;
  bool withMarker = false;
  // Meaningful only when withMarker is set.
  ScreenBox marker;
  // The union of the quads plus the marker's centre; this is the box reserved among the obstacles.
  ScreenBox box;
  // The middle of the body, from which the text's origin follows.
  float centreX = 0.0f;
  float centreY = 0.0f;
};

// A plate of 2.5 cap heights with an end cap on each side, or one square for a round badge;
// pop-up street names also get a marker square of 24 points.
LabelPlate layOutPlate(const TextLabel& label, float s, bool popup) {
  LabelPlate plate;
  const float capHeight = static_cast<float>(label.capHeight());
  const float width = label.width;
  const float x = static_cast<float>(label.screenX);
  const float y = static_cast<float>(label.screenY);
  // A cap height of 10 gives a plate 25 high with end caps 4.6875 wide.
  const float plateHeight = 2.5f * capHeight;
  const float capWidth = 0.1875f * plateHeight;
  const bool roundBadge = label.kind == TextLabel::kPopupEntry && label.vMin == kRoundBadgeV;
  // Entries get no horizontal padding and other labels 5 points. A round badge gets 6 points when
  // its text is under 3 bytes, else 18.
  float pad = label.kind == TextLabel::kPopupEntry ? 0.0f : 5.0f * s;
  if (roundBadge) {
    pad = (label.text.size() < 3 ? 6.0f : 18.0f) * s;
  }
  // In the pop-up object, the text starts 10 points left of the anchor and street names sit 24
  // points above it. In the label object, the plate centres on the anchor less half the padding,
  // raised by the label's lift.
  if (popup) {
    plate.centreX = x - 10.0f * s + width / 2.0f;
    plate.centreY = label.kind == TextLabel::kPopupStreet ? y + 24.0f * s : y;
  } else {
    plate.centreX = x - pad / 2.0f;
    plate.centreY = y - static_cast<float>(label.lift) * s;
  }
  const float cx = plate.centreX;
  const float cy = plate.centreY;
  if (roundBadge) {
    // The square's side is the larger of the plate height and the text width plus padding and one
    // cap width.
    const float half = std::max(width + pad + capWidth, plateHeight) / 2.0f;
    plate.quads[plate.quadCount++] = {ScreenBox(cx - half, cy - half, cx + half, cy + half),
                                      {label.uMin, label.uMax, label.vMax, label.vMin}};
  } else {
    const float halfBody = (width + pad) / 2.0f;
    const float bottom = cy - plateHeight / 2.0f;
    const float top = cy + plateHeight / 2.0f;
    const float left = cx - halfBody;
    const float right = cx + halfBody;
    // Each cap takes this slice of u from its end of the cell: a cap 4.6875 wide at density 1.5
    // takes 3.125/32 ≈ 0.098.
    const float q = capWidth / s * 0.03125f;
    plate.quads[plate.quadCount++] = {ScreenBox(left - capWidth, bottom, left, top),
                                      {label.uMin, label.uMin + q, label.vMax, label.vMin}};
    plate.quads[plate.quadCount++] = {ScreenBox(left, bottom, right, top),
                                      {label.uMin + q, label.uMax - q, label.vMax, label.vMin}};
    plate.quads[plate.quadCount++] = {ScreenBox(right, bottom, right + capWidth, top),
                                      {label.uMax - q, label.uMax, label.vMax, label.vMin}};
  }
  for (int i = 0; i < plate.quadCount; ++i) {
    plate.box.add(plate.quads[i].box);
  }
  // Only pop-up street names carry a marker, and only its centre, not its whole square, joins the
  // reserved box.
  plate.withMarker = label.kind == TextLabel::kPopupStreet;
  if (plate.withMarker) {
    const float side = 24.0f * s;
    // With cap height 16, base is −15.25, so the marker's lower edge lies 15.25 pixels below the
    // anchor in the pop-up layout.
    const float base = 1.0f - 1.015625f * capHeight;
    if (popup) {
      plate.marker = ScreenBox(x - 12.0f * s, y + base, x + 12.0f * s, y + base + side);
    } else {
      const float left = x - width / 2.0f - 4.5f * s;
      plate.marker = ScreenBox(left, cy + base - side, left + side, cy + base);
    }
    plate.box.add(vec2<float>((plate.marker.minimum.x + plate.marker.maximum.x) / 2.0f,
                              (plate.marker.minimum.y + plate.marker.maximum.y) / 2.0f));
  }
  return plate;
}

}  // namespace

bool RoadLabels::findShift(TextLabel& label, ScreenBox& box, float s, float& shift) {
  const bool withSegments = label.kind != TextLabel::kPopupEntry;
  if (mode_ != kPopupObject) {
    // The label object never moves a label: it takes its place or none.
    const float inset = 2.0f * s;
    // Shrinking by 2 points on each side lets neighbouring plates overlap by that much.
    const ScreenBox shrunk(box.minimum.x + inset, box.minimum.y + inset, box.maximum.x - inset,
                           box.maximum.y - inset);
    shift = 0.0f;
    return !obstacles_.collides(shrunk, withSegments);
  }
  float slide = 0.0f;
  if (label.shownBefore) {
    // Kept while free and not too far; else slid again from 10 points nearer its own place.
    shift = static_cast<float>(label.shift);
    // In double precision, so that a shift of exactly 0.6 of the width counts as that.
    const bool farAway = !(static_cast<double>(shift) > -0.6 * static_cast<double>(label.width));
    if (!farAway && !obstacles_.collides(moved(box, shift), withSegments)) {
      return true;
    }
    // A previous shift of −30 at density 2 restarts the slide from −10; a shift of −5 restarts
    // from 0, the cap.
    shift = std::min(0.0f, 10.0f * s + shift);
    slide = obstacles_.slideLeft(moved(box, shift), withSegments);
  } else {
    // The box passed in is grown in place, so the grown box is the one placeLabel reserves: a
    // plate 25 high grows by 12.5 on each side.
    const float grow = (box.maximum.y - box.minimum.y) / 2.0f;
    box = ScreenBox(box.minimum.x - grow, box.minimum.y - grow, box.maximum.x + grow,
                    box.maximum.y + grow);
    shift = 0.0f;
    slide = obstacles_.slideLeft(box, withSegments);
  }
  if (slide == LabelObstacles::kNoRoom) {
    return false;
  }
  // The slide is added to the starting shift.
  shift += slide;
  return true;
}

bool RoadLabels::placeLabel(TextLabel& label, float s) {
  LabelPlate plate = layOutPlate(label, s, mode_ == kPopupObject);
  float shift = 0.0f;
  if (!findShift(label, plate.box, s, shift)) {
    return false;
  }
  label.shift = saturatingTruncate(shift);
  // A label pushed left by more than 0.8 of its width is dropped and reserves nothing: at width
  // 100, a shift of −81 fails and −80 passes.
  if (static_cast<double>(label.shift) < -0.8 * static_cast<double>(label.width)) {
    return false;
  }
  const float dx = static_cast<float>(label.shift);
  // Reserved at once, so every later candidate in this frame avoids it.
  obstacles_.addBox(moved(plate.box, dx));
  // A label whose background name is 0 still reserves its box but draws no plate.
  if (label.background.name != 0) {
    QuadBatch& batch = backgroundBatches_[label.background.name];
    for (int i = 0; i < plate.quadCount; ++i) {
      batch.appendQuad(moved(plate.quads[i].box, dx), plate.quads[i].texture);
    }
  }
  // The marker stays at the anchor.
  if (plate.withMarker && label.markerTexture != 0) {
    markerBatches_[label.markerTexture].appendQuad(plate.marker,
                                                   {0.0f, 1.0f, kMarkerTop, kMarkerBottom});
  }
  const float capHeight = static_cast<float>(label.capHeight());
  // The text is centred on the shifted plate, and its origin lies 1.5 pixels below the plate's
  // middle less half a cap height: centre y 100 with cap height 10 gives 96.5, truncated to 96.
  label.screenX = saturatingTruncate(plate.centreX - label.width / 2.0f + dx);
  label.screenY = saturatingTruncate(plate.centreY - (capHeight / 2.0f - 1.5f));
  return true;
}

void RoadLabels::draw() {
  // The label object never draws markers, even when some were batched, so only its backgrounds
  // count here.
  if (backgroundBatches_.empty() && (mode_ != kPopupObject || markerBatches_.empty())) {
    return;
  }
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  const int previousMode = matrices.currentMode();
  // The projection becomes the placer's overlay projection and the model-view a y flip, both on
  // pushed copies that are restored at the end, along with the mode.
  matrices.matrixMode(kMatrixProjection);
  matrices.push();
  matrices.loadIdentity();
  matrices.multiply(placer_.overlayProjection());
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  matrices.loadIdentity();
  matrices.scale(1.0f, -1.0f, 1.0f);
  glEnable(GL_BLEND);
  // Colour blends by source alpha, while destination alpha accumulates additively.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
  library.useProgram(FixedPipeline);
  // Positions and texture coordinates come from arrays; the colour is constant white, so the
  // textures show unchanged.
  library.setClientState(kClientPositionArray, 1);
  library.setClientState(kClientColorArray, 0);
  library.setClientState(kClientTexCoordArray, 1);
  library.setColor(1.0f, 1.0f, 1.0f, 1.0f);
  // With no array buffer bound, the attribute pointers read the batches' client-side vectors.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  drawBatches(backgroundBatches_);
  if (mode_ == kPopupObject) {
    drawBatches(markerBatches_);
  }
  matrices.matrixMode(kMatrixProjection);
  matrices.pop();
  matrices.matrixMode(kMatrixModelView);
  matrices.pop();
  matrices.matrixMode(previousMode);
}

// The batches and the remembered labels survive this; clearBatches and clearAll reset them
// separately.
void RoadLabels::clearFrame() {
  obstacles_.clear();
  namePositions_.clear();
  popupAnchors.clear();
  popupEntries.clear();
  candidates_.clear();
}

void RoadLabels::clearBatches() {
  backgroundBatches_.clear();
  markerBatches_.clear();
}

void RoadLabels::clearAll() {
  clearBatches();
  rememberedLabels_.clear();
}
