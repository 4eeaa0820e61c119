#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "shared/vxcc/advice/pictures/VXCrossingDescriptor.h"

class VisualAdviceRenderer;

// The pictures of visual advice written for the followed route, by crossing. Files are
// numbered per route in the route's own folder: 0.png, 1.png and so on. Under matcherLock.
struct VisualAdviceCache {
  using Files = std::map<VXCrossingDescriptor, std::string, CrossingStreetLess>;

  // Off-road arrows.
  Files currentFiles;
  // Crossings.
  Files nextFiles;
  // The number of the last file written on the route; -1 before the first.
  int32_t index = -1;
  // The pictures of the current and the next advice after the last location update.
  std::string currentFile;
  std::string nextFile;

  // Forgets every picture; numbering goes on.
  void clear();
  // A new route: forgets every picture and numbers from 0 again.
  void restart();
};

// Keeps the path for the key in the current or the next table; an entry for an equal key
// stays as it is.
void insertVisualAdviceFile(VisualAdviceCache& cache, bool current, const VXCrossingDescriptor& key,
                            const std::string& path);

// The cached picture of the key, when its file still exists; false, path empty, otherwise.
bool findVisualAdviceFile(VisualAdviceCache& cache, bool current, const VXCrossingDescriptor& key,
                          std::string& path);

// The picture of the key in the route's folder: the cached one when its file still exists,
// else a new numbered file drawn by the renderer. Empty without a folder or a renderer,
// for a key with an angle that is not finite, and when drawing fails.
std::string getVisualAdviceFile(VisualAdviceCache& cache, const std::string& routeFolder,
                                VisualAdviceRenderer* renderer, const VXCrossingDescriptor& key,
                                bool current, const std::string& countryCode, int32_t streetType);

// The advice list's picture number n of a route: drawn into the "list" subfolder of the
// route's folder, apart from the pictures of route following. Empty without a folder or a
// renderer, for a key with an angle that is not finite, and when drawing fails.
std::string writeAdviceListImage(const std::string& routeFolder, VisualAdviceRenderer* renderer,
                                 int32_t number, const VXCrossingDescriptor& key);
