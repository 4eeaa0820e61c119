/*
 * Checks one area part against its point vector and passes it to the span or pattern-fill builders
 * of PolygonSpans, chosen by ring count and pattern size; ringsFit is the ring-size check, and
 * both int and float points are instantiated here.
 */
#include "shared/vxcc/base/geometry/AreaPartFill.h"

#include "shared/vxcc/base/geometry/PolygonSpans.h"

namespace {

template <typename T>
bool ringsFit(const AreaPart<T>& part) {
  if (part.ringCount == 1) {
    return true;
  }
  if (part.ringCount < 1 || part.ringSizes == nullptr) {
    return false;
  }
  // Summed in 64 bits. Sizes {4, 3} with first 10 fit an end of 17 (7 ≤ 7) but not an end of 16;
  // rings may use fewer points than the range holds.
  int64_t total = 0;
  for (int ring = 0; ring < part.ringCount; ++ring) {
    total += part.ringSizes[ring];
  }
  return total <= part.end - part.first;
}

}  // namespace

template <typename T>
int processGeometryPart(std::vector<float>& out, const AreaPart<T>& part, int patternSize,
                        int patternOffsetX, int patternOffsetY, PartRange* range) {
  if (part.points == nullptr || part.first < 0 || part.end <= part.first ||
      static_cast<std::size_t>(part.end) > part.points->size() || !ringsFit(part)) {
    return 0;
  }
  const vec2<T>* start = part.points->data() + part.first;
  const int count = part.end - part.first;
  // A pattern size below 1 takes the plain span builders, which get no pattern offsets.
  if (patternSize < 1) {
    return part.ringCount == 1
               ? polygonToSpans<T>(out, start, count, 0, range)
               : multiRingPolygonToSpans<T>(out, start, part.ringCount, part.ringSizes, 0, range);
  }
  return part.ringCount == 1
             ? appendPolygonFill<T>(out, start, count, patternSize, patternOffsetX,
                                    patternOffsetY, range)
             : appendMultiRingPolygonFill<T>(out, start, part.ringCount, part.ringSizes,
                                             patternSize, patternOffsetX, patternOffsetY, range);
}

template int processGeometryPart<int>(std::vector<float>&, const AreaPart<int>&, int, int, int,
                                      PartRange*);
template int processGeometryPart<float>(std::vector<float>&, const AreaPart<float>&, int, int,
                                        int, PartRange*);
