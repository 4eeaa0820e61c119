/*
 * Wraps a GLU tessellator that splits polygons into triangles, and turns its output into vertex
 * runs that join into one triangle strip. A caller holds a Session, which locks the shared
 * instance for its thread, then calls setWindingRule, beginPolygon, addContour once per ring, and
 * endPolygon. While GLU works it calls back into TessellatorCallbacks, which append each
 * primitive's type and its x,y pairs to the instance. Points GLU creates where edges cross are
 * malloc'd by the combine callback and freed at the next beginPolygon or at destruction.
 * emitTriangles and emitTrianglesCompact then convert one primitive into strip vertices of four or
 * two floats.
 */
#include "shared/vxcc/style/gl/Tessellator.h"

// GLU's header pulls in the desktop GL header, which must not meet the ES headers: this file
// includes no other GL header.
#include <GL/glu.h>

#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "shared/vxcc/base/log/EngineLog.h"

// The _DATA callbacks receive the polygon pointer given to gluTessBeginPolygon, which beginPolygon
// sets to the Tessellator.
struct TessellatorCallbacks {
  static void GLAPIENTRY begin(GLenum type, void* polygon) {
    auto* self = static_cast<Tessellator*>(polygon);
    // Each primitive gets its type and an empty coordinate list at the same index in the two
    // vectors.
    self->primitiveTypes_.push_back(static_cast<int>(type));
    self->primitives_.emplace_back();
  }

  static void GLAPIENTRY vertex(void* vertexData, void* polygon) {
    auto* self = static_cast<Tessellator*>(polygon);
    const auto* point = static_cast<const double*>(vertexData);
    // A vertex arriving before any begin has no primitive to join and is dropped.
    if (self->primitives_.empty()) {
      return;
    }
    // Only x and y are kept, two doubles per vertex; z is dropped.
    self->primitives_.back().push_back(point[0]);
    self->primitives_.back().push_back(point[1]);
  }

  static void GLAPIENTRY combine(GLdouble coordinates[3], void* /*vertexData*/[4],
                                 GLfloat /*weights*/[4], void** out, void* polygon) {
    auto* self = static_cast<Tessellator*>(polygon);
    // Three doubles, like the x,y,z triples addContour passes as vertex data, so the vertex
    // callback reads combined and original points alike.
    auto* point = static_cast<double*>(std::malloc(3 * sizeof(double)));
    if (point == nullptr) {
      // GLU then reports that it needed a combined vertex.
      *out = nullptr;
      return;
    }
    point[0] = coordinates[0];
    point[1] = coordinates[1];
    point[2] = coordinates[2];
    // Kept so the memory outlives the vertex callbacks that read it; freeCombinedVertices releases
    // it.
    self->combinedVertices_.push_back(point);
    *out = point;
  }

  static void GLAPIENTRY error(GLenum code, void* polygon) {
    // Each error overwrites the previous code.
    static_cast<Tessellator*>(polygon)->errorCode_ = static_cast<int>(code);
  }
};

namespace {

// Coordinates the float output carries with room to spare: points the sweep computes where
// edges cross stay within it too.
constexpr double kLargestOutputCoordinate = 1.0e37;
// Ensures that the cast to float in appendVertex cannot overflow for any coordinate addContour
// accepted.
static_assert(kLargestOutputCoordinate < FLT_MAX);

// NaN and infinity fail isfinite; finite values above 1e37 in magnitude fail the range test.
bool usableCoordinate(double value) {
  return std::isfinite(value) && std::fabs(value) <= kLargestOutputCoordinate;
}

template <int FloatsPerVertex>
void appendVertex(std::vector<float>& output, const std::vector<double>& coordinates,
                  std::size_t vertex) {
  // Vertex v sits at coordinates[2v] and coordinates[2v+1].
  output.push_back(static_cast<float>(coordinates[vertex * 2]));
  output.push_back(static_cast<float>(coordinates[vertex * 2 + 1]));
  // The four-float layout pads each vertex with two zeros after x and y.
  if constexpr (FloatsPerVertex == 4) {
    output.push_back(0.0f);
    output.push_back(0.0f);
  }
}

// Writes one primitive so that it can be appended to one long strip: its repeated first and last
// vertices form degenerate triangles that join it to its neighbours without drawing anything
// between them. Answers 0 and appends nothing for an unknown type or a coordinate count that does
// not fit it.
template <int FloatsPerVertex>
int emitStrip(int type, std::vector<float>& output, const std::vector<double>& coordinates) {
  const std::size_t values = coordinates.size();
  const std::size_t vertices = values / 2;
  switch (type) {
    case Tessellator::kTriangles:
      // Three vertices of two doubles per triangle; e.g. 12 values make two triangles.
      if (values % 6 != 0) {
        return 0;
      }
      // Triangle a,b,c becomes a a b c c; only a,b,c is a real triangle, the repeats are
      // degenerate.
      for (std::size_t first = 0; first < vertices; first += 3) {
        appendVertex<FloatsPerVertex>(output, coordinates, first);
        appendVertex<FloatsPerVertex>(output, coordinates, first);
        appendVertex<FloatsPerVertex>(output, coordinates, first + 1);
        appendVertex<FloatsPerVertex>(output, coordinates, first + 2);
        appendVertex<FloatsPerVertex>(output, coordinates, first + 2);
      }
      return 1;
    case Tessellator::kTriangleStrip:
      if (values % 2 != 0 || vertices == 0) {
        return 0;
      }
      // The strip is copied whole with its first and last vertices doubled: 0 0 1 ... n-1 n-1.
      appendVertex<FloatsPerVertex>(output, coordinates, 0);
      for (std::size_t vertex = 0; vertex < vertices; ++vertex) {
        appendVertex<FloatsPerVertex>(output, coordinates, vertex);
      }
      appendVertex<FloatsPerVertex>(output, coordinates, vertices - 1);
      return 1;
    case Tessellator::kTriangleFan:
      if (values % 2 != 0 || vertices == 0) {
        return 0;
      }
      // A fan becomes 0 0 1 0 2 0 3 ... with the last vertex doubled; for vertices 0 to 3 the
      // output 0 0 1 0 2 0 3 3 holds the real triangles 1 0 2 and 2 0 3, and the others are
      // degenerate.
      appendVertex<FloatsPerVertex>(output, coordinates, 0);
      for (std::size_t vertex = 1; vertex < vertices; ++vertex) {
        appendVertex<FloatsPerVertex>(output, coordinates, 0);
        appendVertex<FloatsPerVertex>(output, coordinates, vertex);
      }
      appendVertex<FloatsPerVertex>(output, coordinates, vertices - 1);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

Tessellator::Session::Session(Tessellator& tessellator) : tessellator_(tessellator) {
  // The holder id is stored only after locking and cleared before unlocking, so it names a thread
  // only while that thread holds the mutex.
  tessellator_.mutex_.lock();
  tessellator_.holder_.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

Tessellator::Session::~Session() {
  tessellator_.holder_.store(std::thread::id(), std::memory_order_relaxed);
  tessellator_.mutex_.unlock();
}

Tessellator& Tessellator::instance() {
  // Never deleted, so the GLU object lives until the process ends.
  static Tessellator* const tessellator = new Tessellator();
  return *tessellator;
}

Tessellator::Tessellator() : tessellator_(gluNewTess()) {
  // Without a GLU tessellator, every later call skips GLU and no polygon yields primitives.
  if (tessellator_ == nullptr) {
    return;
  }
  using Callback = _GLUfuncptr;
  gluTessCallback(tessellator_, GLU_TESS_BEGIN_DATA,
                  reinterpret_cast<Callback>(&TessellatorCallbacks::begin));
  gluTessCallback(tessellator_, GLU_TESS_VERTEX_DATA,
                  reinterpret_cast<Callback>(&TessellatorCallbacks::vertex));
  gluTessCallback(tessellator_, GLU_TESS_COMBINE_DATA,
                  reinterpret_cast<Callback>(&TessellatorCallbacks::combine));
  gluTessCallback(tessellator_, GLU_TESS_ERROR_DATA,
                  reinterpret_cast<Callback>(&TessellatorCallbacks::error));
}

Tessellator::~Tessellator() {
  if (tessellator_ != nullptr) {
    gluDeleteTess(tessellator_);
  }
  // Points combined for the last polygon are still owned here.
  freeCombinedVertices();
}

void Tessellator::assertHeld() const {
  // An assert only, so builds with NDEBUG do not check.
  assert(holder_.load(std::memory_order_relaxed) == std::this_thread::get_id() &&
         "the tessellator is used without its Session");
}

void Tessellator::freeCombinedVertices() {
  for (double* point : combinedVertices_) {
    std::free(point);
  }
  combinedVertices_.clear();
}

void Tessellator::setWindingRule(int rule) {
  assertHeld();
  if (tessellator_ != nullptr) {
    gluTessProperty(tessellator_, GLU_TESS_WINDING_RULE, static_cast<GLdouble>(rule));
  }
}

void Tessellator::beginPolygon() {
  assertHeld();
  // Frees the previous polygon's combined points and clears its output, its error code and its
  // refusal flag.
  freeCombinedVertices();
  primitiveTypes_.clear();
  primitives_.clear();
  errorCode_ = 0;
  contourRefused_ = false;
  if (tessellator_ != nullptr) {
    // this becomes the polygon data every callback receives.
    gluTessBeginPolygon(tessellator_, this);
  }
}

void Tessellator::addContour(const double* points, int count) {
  assertHeld();
  // A null array with a positive count is ignored, and no error is set.
  if (count > 0 && points == nullptr) {
    return;
  }
  // GLU's sweep breaks on NaN and infinity; it only catches coordinates above its own limit.
  for (int index = 0; index < count; ++index) {
    // Points are x,y,z triples, three doubles apart.
    const double* point = points + static_cast<std::ptrdiff_t>(index) * 3;
    if (!usableCoordinate(point[0]) || !usableCoordinate(point[1]) ||
        !usableCoordinate(point[2])) {
      // The whole contour is checked before GLU sees any of it, so a refused contour adds no
      // points; the flag makes endPolygon discard the polygon's output.
      errorCode_ = kCoordTooLarge;
      contourRefused_ = true;
      return;
    }
  }
  if (tessellator_ == nullptr) {
    return;
  }
  gluTessBeginContour(tessellator_);
  for (int index = 0; index < count; ++index) {
    // GLU keeps this pointer as both position and vertex data and hands it to the vertex callback,
    // possibly during gluTessEndPolygon, so the caller's array must stay valid until endPolygon
    // returns.
    auto* point = const_cast<double*>(points + static_cast<std::ptrdiff_t>(index) * 3);
    gluTessVertex(tessellator_, point, point);
  }
  gluTessEndContour(tessellator_);
}

void Tessellator::endPolygon() {
  assertHeld();
  if (tessellator_ != nullptr) {
    gluTessEndPolygon(tessellator_);
  }
  // Checked after GLU finishes, since GLU's error callback during gluTessEndPolygon could
  // overwrite kCoordTooLarge; the other contours' primitives are dropped too, so a refused polygon
  // yields nothing.
  if (contourRefused_) {
    errorCode_ = kCoordTooLarge;
    primitives_.clear();
    primitiveTypes_.clear();
  }
}

// Logs a message for a GLU error code, 0 as no error and unknown codes as unknown; it changes no
// state.
void Tessellator::errorCallback(int code) {
  switch (code) {
    case 0:
      engineLog(EngineLogModule::MapRenderer, "NO ERROR\n");
      break;
    case GLU_TESS_MISSING_BEGIN_POLYGON:
      engineLog(EngineLogModule::MapRenderer, "WARNING: GLU_TESS_MISSING_BEGIN_POLYGON\n");
      break;
    case GLU_TESS_MISSING_BEGIN_CONTOUR:
      engineLog(EngineLogModule::MapRenderer, "WARNING: GLU_TESS_MISSING_BEGIN_CONTOUR\n");
      break;
    case GLU_TESS_MISSING_END_POLYGON:
      engineLog(EngineLogModule::MapRenderer, "WARNING: GLU_TESS_MISSING_END_POLYGON\n");
      break;
    case GLU_TESS_MISSING_END_CONTOUR:
      engineLog(EngineLogModule::MapRenderer, "WARNING: GLU_TESS_MISSING_END_CONTOUR\n");
      break;
    case GLU_TESS_COORD_TOO_LARGE:
      engineLogError(EngineLogModule::MapRenderer, "ERROR: GLU_TESS_COORD_TOO_LARGE\n");
      break;
    case GLU_TESS_NEED_COMBINE_CALLBACK:
      engineLogError(EngineLogModule::MapRenderer, "ERROR: GLU_TESS_NEED_COMBINE_CALLBACK\n");
      break;
    default:
      engineLogError(EngineLogModule::MapRenderer, "ERROR: GLU TESS UNKNOWN\n");
      break;
  }
}

int Tessellator::emitTriangles(int type, std::vector<float>& output,
                               const std::vector<double>& coordinates) {
  // Four floats per vertex: x, y and two zeros.
  return emitStrip<4>(type, output, coordinates);
}

int Tessellator::emitTrianglesCompact(int type, std::vector<float>& output,
                                      const std::vector<double>& coordinates) {
  // Two floats per vertex: x and y only.
  return emitStrip<2>(type, output, coordinates);
}
