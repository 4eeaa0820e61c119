/*
 * Loads the globe's country borders from a little-endian binary file and draws them as line
 * strips. The constructor only builds the path; draw calls ensureLoaded, which reads and parses
 * the whole file while nothing is held, then draws each polyline of two or more points under the
 * globe's model-view matrix. Parsing checks every count against the bytes still left, so a short
 * or damaged file yields the whole polylines read before the damage.
 */
#include "shared/vxcc/render/passes/GlobeBorders.h"

#include <GLES2/gl2.h>

#include <cstring>
#include <utility>

#include "shared/vxcc/base/streams/ReadWholeFile.h"
#include "shared/vxcc/style/gl/Matrix4.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"

namespace {

constexpr std::size_t kWordBytes = 4;
constexpr std::size_t kPolylineHeaderBytes = 2 * kWordBytes;
constexpr std::size_t kPointBytes = 3 * kWordBytes;

// Built byte by byte, so the result does not depend on the host's byte order.
uint32_t readWord(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The word's bits are copied into the float rather than converted, so the stored bit pattern
// becomes the value.
float readFloat(const uint8_t* bytes) {
  const uint32_t word = readWord(bytes);
  float value = 0.0f;
  std::memcpy(&value, &word, sizeof value);
  return value;
}

}  // namespace

GlobeBorders::GlobeBorders(std::string resourceFolder)
    : path_(std::move(resourceFolder) + kFileName) {}

std::vector<GlobeBorders::Polyline> GlobeBorders::parse(const uint8_t* bytes, std::size_t size) {
  std::vector<Polyline> polylines;
  if (bytes == nullptr || size < kWordBytes) {
    return polylines;
  }
  // Read as signed: a word of 0x80000000 or above gives a negative count, and nothing is read.
  const auto count = static_cast<int32_t>(readWord(bytes));
  std::size_t offset = kWordBytes;
  if (count <= 0) {
    return polylines;
  }
  // Every polyline needs its header, so the bytes bound the count before it is trusted.
  const std::size_t headersLeft = (size - offset) / kPolylineHeaderBytes;
  // Example: 20 bytes after the count hold at most 2 headers, so a count of a million reserves
  // only 2.
  polylines.reserve(std::min(static_cast<std::size_t>(count), headersLeft));
  for (int32_t index = 0; index < count; ++index) {
    if (size - offset < kPolylineHeaderBytes) {
      break;
    }
    // The header's first word is skipped; the second is the point count.
    const uint32_t points = readWord(bytes + offset + kWordBytes);
    offset += kPolylineHeaderBytes;
    // Dividing the bytes left, rather than multiplying the count, cannot overflow: with 100 bytes
    // left, 9 points need 108 and stop reading, 8 fit.
    if (points > (size - offset) / kPointBytes) {
      break;
    }
    // The polyline is created with its point count, then each point is filled in place.
    Polyline& polyline = polylines.emplace_back(points);
    for (Point& point : polyline) {
      point = {readFloat(bytes + offset), readFloat(bytes + offset + kWordBytes),
               readFloat(bytes + offset + 2 * kWordBytes)};
      offset += kPointBytes;
    }
  }
  return polylines;
}

bool GlobeBorders::ensureLoaded() {
  // A missing, unreadable or empty file leaves polylines_ empty, so the next call reads again.
  if (polylines_.empty()) {
    std::vector<uint8_t> bytes;
    if (readWholeFile(path_, bytes)) {
      polylines_ = parse(bytes.data(), bytes.size());
    }
  }
  return !polylines_.empty();
}

void GlobeBorders::draw(const GLColor& colour, const std::array<float, 16>& globeModelView) {
  if (!ensureLoaded()) {
    return;
  }
  ShaderLibrary& library = ShaderLibrary::instance();
  library.useProgram(FixedPipeline);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  library.setColor(colour.r, colour.g, colour.b, colour.a);
  glEnable(GL_BLEND);
  library.setClientState(kClientPositionArray, 1);
  library.setClientState(kClientTexCoordArray, 0);
  library.setClientState(kClientColorArray, 0);
  MatrixStack& matrices = library.matrices();
  matrices.matrixMode(kMatrixModelView);
  // Pushed here and popped at the end so the caller's model-view matrix is unchanged; the line
  // width is likewise reset to 1.
  matrices.push();
  matrices.loadIdentity();
  Matrix4 globe;
  globe.m = globeModelView;
  matrices.multiply(globe);
  matrices.scale(1.0f, 1.0f, -1.0f);
  glLineWidth(kLineWidth);
  for (const Polyline& polyline : polylines_) {
    // A line strip needs two points; shorter polylines are skipped.
    if (polyline.size() < 2) {
      continue;
    }
    // Attribute 0 reads the polyline's floats straight from client memory, three per point, since
    // no array buffer is bound.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, polyline.data());
    library.prepareDraw();
    glDrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(polyline.size()));
  }
  glLineWidth(1.0f);
  matrices.pop();
}
