#pragma once

#include <functional>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace uiart {

// One picture of the application: its file name (without ".png"), its size in points and
// how it is drawn, in points, on a transparent canvas.
struct Artwork {
  std::string name;
  double width;
  double height;
  std::function<void(cairo_t*)> draw;
};

// Every picture the screens name, in a fixed order.
const std::vector<Artwork>& artworks();

}  // namespace uiart
