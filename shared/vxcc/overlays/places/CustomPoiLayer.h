#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "shared/vxcc/items/tiles/RenderTileCache.h"
#include "shared/vxcc/overlays/places/CustomIconStore.h"
#include "shared/vxcc/overlays/places/VXCustomPOIInfo.h"
#include "shared/vxcc/overlays/places/VXMapPOIInfo.h"
#include "shared/vxcc/overlays/places/VXTrafficIncidentInfo.h"
#include "shared/vxcc/style/StyleCollectionSlot.h"
#include "shared/vxcc/view/VXViewState.h"

class AnimationController;
class ClusterGrid;
class ClusterLayer;
class MapAccess;
class MapRenderer;
class POIRenderTile;
class StyleCollection;

// The host's own places, drawn over the map with the current style, and the traffic
// incident markers beside them. The place map and the incident map each have a lock of
// their own; no operation holds both.
class CustomPoiLayer {
 public:
  // By id, ordered as unsigned numbers.
  using PlaceMap = std::map<uint32_t, VXCustomPOIInfo>;
  using IncidentMap = std::map<uint32_t, VXTrafficIncidentInfo>;

  // `currentStyle` is the engine's current-style pointer, read at each use.
  static CustomPoiLayer* create(MapAccess* mapAccess, VXViewState* viewState,
                                StyleCollectionSlot* currentStyle);
  // Frees a layer made by create.
  static void release(CustomPoiLayer* layer);

  void setRenderer(MapRenderer* renderer) { renderer_.store(renderer); }
  MapRenderer* renderer() const { return renderer_.load(); }
  // Animations: the renderer's controller, which places of animation type 1 or 2 arrive
  // through while a renderer exists.
  void setAnimations(AnimationController* animations) { animations_.store(animations); }
  // An arriving place's end: a copy stored when its id is absent (true).
  bool insertIfAbsent(const VXCustomPOIInfo& place);
  // An arriving place that is not stored: its own texture is released unless a stored place
  // shows it (a GL thread deletes it later when this one has no context).
  void discardAnimatedPOI(const VXCustomPOIInfo& place);
  MapAccess* mapAccess() const { return mapAccess_; }
  VXViewState* viewState() const { return viewState_; }
  StyleCollection* currentStyle() const { return currentStyle_->load(); }

  // Stores a copy of the place unless its id is held already or its place still arrives,
  // which leaves the record as it came (false). Otherwise the record's colour is parsed from
  // its colour text and a labelled place's label metrics are read from the style before the
  // copy is stored; a place of animation type 1 or 2 is stored only when its arrival ends.
  // True when stored or handed to its arrival.
  bool addCustomPOI(VXCustomPOIInfo& place);
  // Removes the place and releases its own texture once no other place shows it; a place
  // still arriving is never shown.
  void deleteCustomPOI(int32_t id);
  bool copyCustomPOI(int32_t id, VXCustomPOIInfo& out) const;
  // Sets the place's front flag and clears it on every other place; false, changing
  // nothing, when the id is not held.
  bool bringToFront(int32_t id, bool front);

  // Record updates and positions. Each change raises the redraw flags.
  // Replaces the stored place of `id` with `place`, stored with `id` as its id. The own
  // texture the old record showed is released once no place shows it; `icon`, made for the
  // new record, is kept under the id. False, changing nothing and deleting the icon's
  // texture, when the id is not held.
  bool updateCustomPOIRecord(int32_t id, const VXCustomPOIInfo& place,
                             std::optional<OwnIcon> icon = std::nullopt);
  // Shows a place of an own texture with the icon instead, anchored at the pixel (anchorX,
  // anchorY); its old texture is released once no place shows it. False, deleting the icon's
  // texture, when the id is not held or its place has no own texture.
  bool updateFromArray(int32_t id, OwnIcon icon, int32_t anchorX, int32_t anchorY);
  // False, changing nothing, when the id is not held or the position is not finite.
  bool setCustomPOIPosition(int32_t id, double x, double y);
  // Every place goes with its own texture, and the places still arriving never show.
  void deleteAll();

  // Own textures, made on the GL thread without the place lock and kept by the operations
  // that show them. False, with nothing made, for pixels or files no texture is made of.
  static bool setIconFromArray(int32_t id, const uint8_t* pixels, int32_t width, int32_t height,
                               OwnIcon& out);
  // Only a regular file is read, so a pipe or a device never blocks the caller.
  static bool setIconFromFile(int32_t id, const std::string& path, OwnIcon& out);
  // As addCustomPOI, the place shown with the icon, kept under the place's id. False, deleting
  // the icon's texture, when the id is held or its place still arrives.
  bool addOwnIconPOI(VXCustomPOIInfo& place, OwnIcon icon);
  // Whether the id is held or its place still arrives: an add on it would store nothing.
  bool holdsOrAwaits(int32_t id) const;
  // A size in pixels in points of the view's screen scale, truncated.
  uint32_t pointsOf(int32_t pixels) const;
  // The cluster layers the places and incident markers use.
  void collectClusterLayerIds(std::set<int32_t>& out) const;
  // Feeds the grid the places of its layer that may cluster, lie in the box (bounds
  // included) and are shown at `zoomLevel`, the frame's zoom truncated.
  void addClusterCandidates(ClusterGrid& grid, const MercatorBox& box, int32_t zoomLevel) const;
  // Appends the positions of the places inside the box (bounds included).
  void customPOIPositionsInBox(const MercatorBox& box,
                               std::vector<std::pair<double, double>>& out) const;

  // The places and incident markers for the frame's walks, under their locks.
  std::mutex& placeLock() const { return placeLock_; }
  PlaceMap& places() { return places_; }
  std::mutex& incidentLock() const { return incidentLock_; }
  IncidentMap& incidentMarkers() { return incidentMarkers_; }
  // Textures and images of the places' own icons, under placeLock().
  CustomIconStore& iconStore() { return iconStore_; }

  // The incident markers' switches.
  bool incidentMarkersEnabled() const { return incidentMarkersEnabled_.load(); }
  void setIncidentMarkersEnabled(bool on) { incidentMarkersEnabled_.store(on); }
  int32_t incidentMinZoom() const { return incidentMinZoom_.load(); }
  void setIncidentMinZoom(int32_t zoom) { incidentMinZoom_.store(zoom); }
  bool incidentClustering() const { return incidentClustering_.load(); }
  void setIncidentClustering(bool on) { incidentClustering_.store(on); }
  bool routeIncidentsStale() const { return routeIncidentsStale_.load(); }
  void setRouteIncidentsStale(bool stale) { routeIncidentsStale_.store(stale); }
  // Ids of the incidents on the current route, under the incident lock.
  std::unordered_set<int32_t>& routeIncidents() { return routeIncidents_; }

  // Incident markers (CustomPoiIncidentMarkers.cpp).
  void clearIncidentMarkers();
  // With `enabled` every marker shows from `minZoom` on; otherwise by its severity.
  void setIncidentZoomRange(bool enabled, int32_t minZoom);
  // The marker nearest to the Mercator point within `radius` points of `view`, copied to
  // `out`. `visibleOnly`: only markers shown at the view's zoom; `onRouteOnly`: only
  // incidents of the route incident set; `clusterAware` with `visibleOnly`: only markers that
  // stand alone in the incident cluster layer of `clusters` (may be null).
  bool getTrafficIncidentAt(const VXViewState& view, ClusterLayer* clusters, double x, double y,
                            bool visibleOnly, VXTrafficIncidentInfo& out, double radius,
                            bool onRouteOnly, bool clusterAware) const;

 private:
  CustomPoiLayer(MapAccess* mapAccess, VXViewState* viewState, StyleCollectionSlot* currentStyle);
  // The own textures left go to the GL thread (or die with its context).
  ~CustomPoiLayer();

  // Called with the place lock held.
  void releaseOwnTexture(const VXCustomPOIInfo& place);
  bool addLocked(VXCustomPOIInfo& place);
  bool arrivalRuns(int32_t id) const;
  // The icon under its id; an entry the id held moves to a place that still shows its
  // texture, or goes when none does.
  void keepIcon(OwnIcon icon);
  void readLabelMetrics(VXCustomPOIInfo& place) const;

  MapAccess* mapAccess_;
  VXViewState* viewState_;
  StyleCollectionSlot* currentStyle_;
  std::atomic<MapRenderer*> renderer_{nullptr};
  std::atomic<AnimationController*> animations_{nullptr};
  mutable std::mutex placeLock_;
  mutable std::mutex incidentLock_;
  std::atomic<bool> incidentMarkersEnabled_{false};
  std::atomic<int32_t> incidentMinZoom_{0};
  IncidentMap incidentMarkers_;  // under incidentLock_
  PlaceMap places_;              // under placeLock_
  std::atomic<bool> routeIncidentsStale_{false};
  std::unordered_set<int32_t> routeIncidents_;  // under incidentLock_
  CustomIconStore iconStore_;                   // under placeLock_
  std::atomic<bool> incidentClustering_{true};

  // Taps.
 public:
  // A rectangle on the screen in pixels, bounds included.
  struct ScreenBox {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
  };
  // The rectangle the place is drawn in on `view`: its own image of textureWidth ×
  // textureHeight points, or its style icon at the style's size, with the anchor pixel on the
  // place's projected position; nothing when the place projects to no pixel of any screen.
  // Takes the place lock, for the size of the image an own icon was made from.
  std::optional<ScreenBox> screenBox(const VXCustomPOIInfo& place, const VXViewState& view) const;
  // The place whose box holds the tap (screen points) and whose box centre lies nearest to
  // it, accepted within `radius` points; its record copied to `out`. The caller hands one
  // copy of the camera, taken under the renderer's camera lock: the host moves it meanwhile.
  bool getCustomPOI(const VXViewState& view, double screenX, double screenY, double radius,
                    VXCustomPOIInfo& out) const;
  // The map's own place under a tap (screen points), from the POI tiles of `view`; a tile
  // missing everywhere is requested and skipped. Takes no lock of the layer.
  bool getPOIAt(const VXViewState& view, double screenX, double screenY, VXMapPOIInfo& out) const;
  // The renderer's decoded POI tiles, read before the disk cache and the packages.
  void setPlaceTiles(RenderTileCache<POIRenderTile>* tiles) { placeTiles_.store(tiles); }

 private:
  std::atomic<RenderTileCache<POIRenderTile>*> placeTiles_{nullptr};
};
