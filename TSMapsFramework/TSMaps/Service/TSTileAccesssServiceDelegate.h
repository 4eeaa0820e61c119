#pragma once

class TSTileAccessService;

// Hears when the engine has downloaded a tile; on the main thread.
class TSTileAccesssServiceDelegate {
 public:
  virtual ~TSTileAccesssServiceDelegate() = default;
  // Whether the delegate takes the report; one that does not hears nothing.
  virtual bool respondsToDidRecieveTileWithID() const { return false; }
  virtual void tileAccessServiceDidRecieveTileWithID(TSTileAccessService&, int /*tileId*/,
                                                     int /*type*/, int /*version*/) {}
};
