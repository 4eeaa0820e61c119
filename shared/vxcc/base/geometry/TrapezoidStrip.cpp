/*
 * Writes one band trapezoid as strip vertices, collapsing it to a triangle when either crossing
 * pair meets.
 */
#include "shared/vxcc/base/geometry/TrapezoidStrip.h"

void appendTrapezoidToStrip(std::vector<float>& out, int floatsPerVertex, float yp, float yc,
                            float a0, float a1, float b0, float b1) {
  const auto write = [&](float x, float y) {
    out.push_back(x);
    out.push_back(y);
    if (floatsPerVertex == 4) {
      out.push_back(0.0f);
      out.push_back(0.0f);
    }
  };
  // With an equal upper pair, the apex (a0, yp) is written twice, then the lower edge, whose last
  // vertex is also doubled.
  if (a0 == a1) {
    write(a0, yp);
    write(a0, yp);
    write(b0, yc);
    write(b1, yc);
    write(b1, yc);
  } else if (b0 == b1) {
    write(a0, yp);
    write(a0, yp);
    write(a1, yp);
    write(b0, yc);
    write(b0, yc);
  } else {
    write(a0, yp);
    write(a0, yp);
    write(a1, yp);
    write(b0, yc);
    write(b1, yc);
    write(b1, yc);
  }
}
