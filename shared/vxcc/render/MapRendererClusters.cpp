/*
 * Finds the clusters near a screen point. The live view, with the frame's camera while the frame
 * is tilted, turns the point into Mercator units for the cluster layer; if it cannot, the result
 * is empty and 0 is returned.
 */
#include <mutex>

#include "shared/vxcc/render/MapRenderer.h"

int MapRenderer::getClustersAtPoint(double x, double y, std::map<int, VXClusterPOIs>& result,
                                    double radius) {
  result.clear();
  VXViewState view = liveView();
  bool is3D = false;
  {
    std::lock_guard frame(rendererMutex_);
    is3D = frame3D_;
    if (is3D) {
      view.camera = frameView_.camera;
    }
  }
  double mercatorX = 0.0;
  double mercatorY = 0.0;
  if (view.screenToMercator(x, y, is3D ? 1 : 0, mercatorX, mercatorY) == 0) {
    return 0;
  }
  return clusterLayer_.getClustersAtPoint(mercatorX, mercatorY, result, radius, view.scale);
}
