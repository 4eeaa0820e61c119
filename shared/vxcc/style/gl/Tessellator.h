#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class GLUtesselator;

// The engine's one polygon tessellator: it feeds contours to the GLU tessellator and turns the
// triangle lists, strips and fans it delivers into one long triangle strip whose primitives
// are joined by repeated vertices. Tile builders, route layers and tracks share it from their
// own threads; a Session holds its lock for one whole sequence.
class Tessellator {
 public:
  // GLU's numbers, which callers use.
  static constexpr int kWindingOdd = 100130;
  static constexpr int kWindingNonzero = 100131;
  static constexpr int kCoordTooLarge = 100155;
  static constexpr int kTriangles = 4;
  static constexpr int kTriangleStrip = 5;
  static constexpr int kTriangleFan = 6;

  // Holds the tessellator's lock from the winding rule to the last emit. Innermost in any
  // lock order.
  class Session {
   public:
    explicit Session(Tessellator& tessellator);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

   private:
    Tessellator& tessellator_;
  };

  // The process's tessellator, created on first use and never destroyed.
  static Tessellator& instance();

  Tessellator();
  ~Tessellator();
  Tessellator(const Tessellator&) = delete;
  Tessellator& operator=(const Tessellator&) = delete;

  // The sequence, each step under a Session: setWindingRule, beginPolygon, addContour (per
  // ring), endPolygon; then, unless errorCode() is set, each primitive through an emitter.
  void setWindingRule(int rule);
  // Frees the previous polygon's output and starts a polygon with no error.
  void beginPolygon();
  // Points are (x, y, z) doubles. A contour with a coordinate that is not finite or not
  // below 1e37 (the float output's range, with room to spare) is refused: the error becomes
  // kCoordTooLarge and the polygon yields nothing.
  void addContour(const double* points, int count);
  void endPolygon();

  // 0, or the GLU error of the current polygon.
  int errorCode() const { return errorCode_; }
  const std::vector<std::vector<double>>& primitives() const { return primitives_; }
  const std::vector<int>& primitiveTypes() const { return primitiveTypes_; }
  // Vertices the sweep made where edges cross, held until the next polygon starts.
  std::size_t combinedVertexCount() const { return combinedVertices_.size(); }

  // Logs the text of a GLU error code on the engine log.
  static void errorCallback(int code);
  // Appends one primitive's strip vertices as (x, y, 0, 0) or as (x, y); 1 when done, 0 (and
  // nothing appended) for a type other than 4, 5, 6 or a coordinate count that does not fit it.
  static int emitTriangles(int type, std::vector<float>& output, const std::vector<double>& coordinates);
  static int emitTrianglesCompact(int type, std::vector<float>& output,
                                  const std::vector<double>& coordinates);

 private:
  friend struct TessellatorCallbacks;
  void assertHeld() const;
  void freeCombinedVertices();

  std::mutex mutex_;
  std::atomic<std::thread::id> holder_{};
  GLUtesselator* tessellator_ = nullptr;
  std::vector<std::vector<double>> primitives_;
  std::vector<int> primitiveTypes_;
  std::vector<double*> combinedVertices_;
  int errorCode_ = 0;
  bool contourRefused_ = false;
};
