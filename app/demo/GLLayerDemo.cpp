/*
 * Renders a fixed test picture of the engine's GL line, fill and tessellation programs into an
 * offscreen framebuffer and returns it as an image. drawGLLayerDemo creates the square target,
 * builds a ShaderLibrary from the shader folder, sets blending and clears, then passes the library
 * to drawScene. drawScene sets a page projection and draws through DemoPainter. For each draw the
 * painter selects a program, fills its uniform slots, points vertex attributes at float streams
 * from the line-stream helpers, draws, and turns the line attributes off again. The painter keeps
 * only the library reference, so the colour set on the library holds for every later draw until it
 * is set again.
 */
#include "app/demo/GLLayerDemo.h"

#include <GLES2/gl2.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "platform/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/style/gl/DashPatternAtlas.h"
#include "shared/vxcc/style/gl/LineShaderCodes.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/ShaderProgram.h"
#include "shared/vxcc/style/gl/Tessellator.h"
#include "shared/vxcc/style/gl/TextureFormat.h"
#include "tests/shared/vxcc/style/gl/LineStreams.h"

namespace {

// The picture side as a float, for the page projection below.
constexpr float kSide = static_cast<float>(kGLLayerDemoSide);
constexpr float kPi = 3.14159265f;
// kInk colours the solid rows and the strips; kDash colours the dashed rows and the dash-pattern
// samples.
constexpr float kInk[4] = {0.13f, 0.27f, 0.55f, 1.0f};
constexpr float kDash[4] = {0.80f, 0.20f, 0.15f, 1.0f};

// Enables `location` and points it at client memory that GL reads when the draw is issued, so
// `data` must stay alive until the following glDrawArrays. `stride` counts floats and is turned
// into bytes here.
void attribute(int location, int size, int stride, const float* data) {
  glEnableVertexAttribArray(static_cast<GLuint>(location));
  glVertexAttribPointer(static_cast<GLuint>(location), size, GL_FLOAT, GL_FALSE,
                        static_cast<GLsizei>(stride * sizeof(float)), data);
}

// Position is left enabled because every draw path points it at its own data. Any other attribute
// left enabled would keep pointing into a vector that has gone out of scope by the next draw.
void disableLineAttributes() {
  for (int location : {kAttribTangents, kAttribLineCoord, kAttribSegment, kAttribAngles,
                       kAttribTexCoord}) {
    glDisableVertexAttribArray(static_cast<GLuint>(location));
  }
}

// A line of two legs turning by `degrees` at `anchor`.
std::vector<LinePoint> bend(LinePoint anchor, float degrees, float leg) {
  // Example: anchor (50, 45), degrees -90, leg 24 gives (26, 45), (50, 45) and (50 + 24·cos(-π/2),
  // 45 + 24·sin(-π/2)) = (50, 21). With y growing downwards the second leg points up the page.
  const float turn = degrees * kPi / 180.0f;
  return {{anchor.x - leg, anchor.y},
          anchor,
          {anchor.x + leg * std::cos(turn), anchor.y + leg * std::sin(turn)}};
}

// Wraps the draw calls of the demo around one ShaderLibrary. Each method selects its program
// before it writes uniforms, because set() writes to whichever program is current.
class DemoPainter {
 public:
  explicit DemoPainter(ShaderLibrary& library) : library_(library) {}

  // Writes to the current program's uniform at `slot`. If that program has no such uniform the
  // write is skipped without any report.
  void set(int slot, std::initializer_list<float> values) {
    if (opengl::IUniform* holder = library_.currentProgram()->uniform(slot)) {
      holder->set(values.begin(), static_cast<unsigned>(values.size()));
    }
  }

  // The colour is kept by the library, not by the painter.
  void colour(const float rgba[4]) { library_.setColor(rgba[0], rgba[1], rgba[2], rgba[3]); }

  // Segment geometry: programs 3, 4, 8 and 9. A dashed line gives its pattern row.
  void segmentLine(int kind, const std::vector<LinePoint>& points, float halfWidth, int join,
                   int cap, float outline, int dashRow = -1) {
    // `kind` is the program number itself.
    library_.useProgram(kind);
    set(kSlotUniforms, {halfWidth, static_cast<float>(join), static_cast<float>(cap),
                        static_cast<float>(cap)});
    set(kSlotScale, {1.0f});
    set(kSlotOutlineWidth, {outline});
    set(kSlotOutlineColor, {0.05f, 0.05f, 0.1f, 1.0f});
    // appendSegments fills `stream` with kSegmentFloats floats per vertex and `distances` with one
    // distance along the line per vertex.
    std::vector<float> stream;
    std::vector<float> distances;
    appendSegments(stream, &distances, points, SegmentEnds::BothMarked);
    if (dashRow >= 0) {
      DashPatternAtlas* atlas = library_.dashAtlas();
      // The pattern period is scaled by the full drawn width. Example: halfWidth 5 and outline 1.5
      // give a width of 13, so the period is 13 times the atlas row's period.
      const float period = atlas->period(dashRow) * 2.0f * (halfWidth + outline);
      for (float& distance : distances) {
        // Reduces each distance modulo the period, keeping the values within one period while the
        // dash phase stays the same. Example: period 26 and distance 60 give 60 − 26·2 = 8.
        distance -= period * std::floor(distance / period);
      }
      set(kSlotDashSettings, {0.0f, static_cast<float>(dashRow) / static_cast<float>(atlas->rows()),
                              kCapRound, kCapRound});
      // The row is selected and the atlas bound before the draw reads the pattern.
      atlas->setCurrentRow(dashRow);
      atlas->bind();
      // One float per vertex, so the stride is 1. Undashed lines leave this attribute off.
      attribute(kAttribSegment, 1, 1, distances.data());
    }
    // Interleaved layout, two floats each: position at 0, line coordinate at 2, tangents at 4,
    // angles at 6.
    attribute(kAttribPosition, 2, kSegmentFloats, stream.data());
    attribute(kAttribLineCoord, 2, kSegmentFloats, stream.data() + 2);
    attribute(kAttribTangents, 2, kSegmentFloats, stream.data() + 4);
    attribute(kAttribAngles, 2, kSegmentFloats, stream.data() + 6);
    // Must follow the uniform and colour writes and come before the draw.
    library_.prepareDraw();
    // Vertex count is the float count over the stride. Example: 4 vertices × kSegmentFloats floats
    // gives back 4.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(stream.size() / kSegmentFloats));
    disableLineAttributes();
  }

  // Strip geometry with its caps (programs 6 and 7), or textured (program 5).
  void stripLine(const std::vector<LinePoint>& points, float halfWidth, int cap,
                 float textureAdvance = 0.0f) {
    // A positive advance selects the textured program. The default of 0 draws a plain strip with
    // caps.
    const bool textured = textureAdvance > 0.0f;
    // Textured vertices carry one more float, the texture coordinate.
    const int stride = textured ? kTexturedStripFloats : kStripFloats;
    std::vector<float> strip;
    appendStrip(strip, points, textureAdvance);
    library_.useProgram(textured ? SquareLineTextured : SquareLine);
    set(kSlotUniforms, {halfWidth, 0.0f});
    set(kSlotScale, {1.0f});
    set(kSlotTiling, {1.0f, 1.0f});
    attribute(kAttribPosition, 2, stride, strip.data());
    // Position takes floats 0–1, line coordinate float 2 and tangent float 3. The textured stream
    // feeds float 4 through the segment attribute.
    attribute(kAttribLineCoord, 1, stride, strip.data() + 2);
    attribute(kAttribTangents, 1, stride, strip.data() + 3);
    if (textured) {
      attribute(kAttribSegment, 1, stride, strip.data() + 4);
    }
    library_.prepareDraw();
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(strip.size() / stride));
    disableLineAttributes();
    // Textured lines get no caps.
    if (textured) {
      return;
    }
    // The caps are separate triangles with their own layout, drawn by the LineCap program after
    // the strip.
    std::vector<float> caps;
    appendCaps(caps, points);
    library_.useProgram(LineCap);
    set(kSlotUniforms, {halfWidth, static_cast<float>(cap), static_cast<float>(cap)});
    set(kSlotScale, {1.0f});
    attribute(kAttribPosition, 2, kCapFloats, caps.data());
    attribute(kAttribLineCoord, 1, kCapFloats, caps.data() + 2);
    attribute(kAttribTangents, 1, kCapFloats, caps.data() + 3);
    library_.prepareDraw();
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(caps.size() / kCapFloats));
    disableLineAttributes();
  }

  // A triangle strip of (x, y) vertices through program 0.
  void fill(const std::vector<float>& strip) {
    // Program 0 takes positions only; the colour comes from the library.
    library_.useProgram(FixedPipeline);
    attribute(kAttribPosition, 2, 2, strip.data());
    library_.prepareDraw();
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(strip.size() / 2));
  }

  void rectangle(float x0, float y0, float x1, float y1) {
    // Vertex order (x0,y0), (x0,y1), (x1,y0), (x1,y1) makes two triangles covering the box as a
    // strip.
    fill({x0, y0, x0, y1, x1, y0, x1, y1});
  }

 private:
  ShaderLibrary& library_;
};

// A five-pointed star with a square hole, tessellated into one strip.
std::vector<float> starWithHole(float cx, float cy, float outer, float inner, float hole) {
  // Ten vertices alternate between the outer and inner radius, 36° apart, starting at −90°, which
  // points up the page.
  std::vector<std::array<double, 3>> star;
  for (int point = 0; point < 10; ++point) {
    // Example: point 0 is at −90° on the outer radius, point 1 at −54° on the inner radius.
    const double angle = -kPi / 2 + point * kPi / 5;
    const double radius = point % 2 == 0 ? outer : inner;
    star.push_back({{cx + radius * std::cos(angle), cy + radius * std::sin(angle), 0.0}});
  }
  // Corner distance hole·√2 is about 22.6 for hole 16. This is less than the inner pentagon's
  // apothem of 34·cos 36° ≈ 27.5, so the square lies wholly inside the star.
  const std::vector<std::array<double, 3>> square = {{{cx - hole, cy - hole, 0.0}},
                                                     {{cx - hole, cy + hole, 0.0}},
                                                     {{cx + hole, cy + hole, 0.0}},
                                                     {{cx + hole, cy - hole, 0.0}}};
  std::vector<float> strip;
  Tessellator& tessellator = Tessellator::instance();
  // The session object stays alive until the function returns, so it spans the whole tessellation.
  Tessellator::Session session(tessellator);
  // With the odd rule, points inside both contours are crossed twice, so the square becomes a
  // hole.
  tessellator.setWindingRule(Tessellator::kWindingOdd);
  tessellator.beginPolygon();
  tessellator.addContour(star.front().data(), static_cast<int>(star.size()));
  tessellator.addContour(square.front().data(), static_cast<int>(square.size()));
  tessellator.endPolygon();
  // On error, reports the code and returns an empty strip, so fill() draws nothing.
  if (tessellator.errorCode() != 0) {
    Tessellator::errorCallback(tessellator.errorCode());
    return strip;
  }
  // Each primitive's vertices are appended by their type to the one strip that fill() draws.
  for (std::size_t index = 0; index < tessellator.primitives().size(); ++index) {
    Tessellator::emitTrianglesCompact(tessellator.primitiveTypes()[index], strip,
                                      tessellator.primitives()[index]);
  }
  return strip;
}

// Lays out the whole picture in page units of the 512-unit square.
void drawScene(ShaderLibrary& library) {
  DemoPainter paint(library);
  MatrixStack& matrices = library.matrices();
  matrices.matrixMode(kMatrixProjection);
  matrices.loadIdentity();
  // Page coordinates: y grows downwards.
  matrices.ortho(0, kSide, kSide, 0, -1, 1);
  matrices.matrixMode(kMatrixModelView);
  matrices.loadIdentity();

  // One row per line program: joins 1-3 at 90 and 135 degrees, caps 0-2.
  const int rowKinds[] = {SolidLine, DashedLine, DashedLineOutline};
  // Rows start at y 45 and are 62 apart. After three rows y is 231, which the strip row below
  // uses.
  float y = 45.0f;
  for (int kind : rowKinds) {
    float x = 50.0f;
    // Three joins times two angles give six bends per row, at x 50 to 450 in steps of 80. The cap
    // is join − 1, so the caps run 0–2 alongside joins 1–3.
    for (int join = kJoinRound; join <= kJoinBevel; ++join) {
      for (float degrees : {90.0f, 135.0f}) {
        paint.colour(kind == SolidLine ? kInk : kDash);
        // The dashed programs both use dash row 6.
        const int dashRow = kind == SolidLine ? -1 : 6;
        const float outline = kind == DashedLineOutline ? 1.5f : 0.0f;
        paint.segmentLine(kind, bend({x, y}, -degrees, 24), 5.0f, join, join - 1, outline,
                          dashRow);
        x += 80.0f;
      }
    }
    y += 62.0f;
  }
  // The strip program with its caps 0, 1 and 2, mitred by the stream at 90 and 135 degrees.
  paint.colour(kInk);
  // Caps 0, 1 and 2 are drawn at x 40, 200 and 360.
  for (int cap = kCapNone; cap <= kCapSquare; ++cap) {
    const float x = 40.0f + 160.0f * static_cast<float>(cap);
    // The path goes right, turns 90° to go up the page, then turns 135° to run down and right.
    paint.stripLine({{x, y + 10}, {x + 40, y + 10}, {x + 40, y - 20}, {x + 90, y + 30}}, 5.0f,
                    cap);
  }

  // The twelve built-in dash rows, in two columns.
  for (int row = 0; row < DashPatternAtlas::kBuiltInRows; ++row) {
    // Rows 0–5 go in the left column and rows 6–11 in the right.
    const float x = row < 6 ? 30.0f : 270.0f;
    // Example: row 8 gives y = 275 + 14·2 = 303.
    const float lineY = 275.0f + 14.0f * static_cast<float>(row % 6);
    paint.colour(kDash);
    paint.segmentLine(DashedLine, {{x, lineY}, {x + 210, lineY}}, 2.5f, kJoinRound, kCapNone,
                      0.0f, row);
  }

  // An outlined line, a textured line, and the blended line over a grey band.
  const float lowerY = 375.0f;
  paint.colour(kInk);
  // Half width 6 with a 2.5 outline, round join and caps.
  paint.segmentLine(SolidLine, {{30, lowerY}, {120, lowerY + 20}, {210, lowerY}}, 6.0f,
                    kJoinRound, kCapRound, 2.5f);
  // Two RGBA texels forming a 2 × 1 texture.
  const std::uint8_t stripes[] = {230, 150, 30, 255, 40, 120, 60, 255};
  GLuint texture = 0;
  glGenTextures(1, &texture);
  uploadTexture(texture, 2, 1, TextureFormat{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE}, stripes, 1, 0, 0,
                0);
  library.setColor(1, 1, 1, 1);
  paint.stripLine({{30, lowerY + 50}, {210, lowerY + 50}}, 7.0f, kCapNone, 1.0f / 12.0f);
  // The texture is deleted once its draw has been issued.
  glDeleteTextures(1, &texture);
  const float grey[4] = {0.55f, 0.55f, 0.55f, 1.0f};
  paint.colour(grey);
  // The band spans y 453 to 487 and so contains the blended line's points at y 460 to 480.
  paint.rectangle(20, lowerY + 78, 230, lowerY + 112);
  const float orange[4] = {1.0f, 0.6f, 0.1f, 1.0f};
  paint.colour(orange);
  // Drawn after the band so that it blends over the grey.
  paint.segmentLine(SolidLineBlend, {{30, lowerY + 95}, {120, lowerY + 85}, {210, lowerY + 105}},
                    9.0f, kJoinRound, kCapRound, 0.0f);

  // A star with a hole, from the tessellator.
  const float green[4] = {0.2f, 0.55f, 0.3f, 1.0f};
  paint.colour(green);
  // Centre (385, 420), outer radius 80, inner radius 34, hole half-side 16.
  paint.fill(starWithHole(385, 420, 80, 34, 16));
}

}  // namespace

// Fails with the framebuffer's own error, or when the shader library cannot be built. Otherwise
// returns whatever readPixels gives.
platform::GLResult<platform::RGBAImage> drawGLLayerDemo(const std::string& shaderFolder) {
  using Result = platform::GLResult<platform::RGBAImage>;
  auto target = platform::OffscreenFramebuffer::create(
      {kGLLayerDemoSide, kGLLayerDemoSide, platform::ColourAttachment::Texture, false});
  if (!target) {
    return Result::failure(target.error());
  }
  ShaderLibrary library;
  ShaderSetup setup{shaderFolder};
  // Only a return of 1 counts as success.
  if (library.init(setup) != 1) {
    return Result::failure("the shader programs could not be built from " + shaderFolder);
  }
  // The target is bound before any state is set or anything is cleared or drawn.
  target.value().bind();
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  // Colour blends by source alpha, while alpha adds (ONE, ONE). The cleared alpha is 1, so the sum
  // stays clamped at 1 and the read-back image remains opaque.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
  glClearColor(0.94f, 0.93f, 0.89f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  drawScene(library);
  return target.value().readPixels();
}
