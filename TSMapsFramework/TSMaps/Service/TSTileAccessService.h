#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/geometry/TSBoundingBox.h"
#include "TSMapsFramework/TSMaps/Service/TSTileAccesssServiceDelegate.h"

// The tile files of single tiles, and of all tiles of a kind in a box, with a report on
// the main thread when the engine has downloaded a tile. Tile kinds: 1 place, 2 road,
// 4 shape, 8 text bucket. Operation types 0 to 3 go to the engine as they are, any other
// as 1 (look in the cache and the packages, and download what is in neither).
class TSTileAccessService : public std::enable_shared_from_this<TSTileAccessService> {
 public:
  // A new service, which from now on receives the engine's tile reports.
  static std::shared_ptr<TSTileAccessService> tileAccessService();

  // The tile's file path (empty when the engine gives none); its bytes go to `tileData`
  // when it is given and the engine has them, which otherwise stays as it was.
  std::string tilePathForTileWithID(int tileId, unsigned type, int operationType,
                                    std::vector<uint8_t>* tileData = nullptr);
  std::vector<std::string> tilePathsForTilesWithType(unsigned type, int operationType,
                                                     const TSBoundingBox& boundingBox);
  // Queues the delegate's report on the main queue.
  void notifyTileDownloadedWithID(int tileId, int type, int version);

  // The delegate is not owned: it resets itself before it goes. A delegate registers the
  // engine's tile reports; none stops them.
  void setDelegate(TSTileAccesssServiceDelegate* delegate);
  TSTileAccesssServiceDelegate* delegate() const;

 private:
  mutable std::recursive_mutex delegateMutex_;
  TSTileAccesssServiceDelegate* delegate_ = nullptr;
};
