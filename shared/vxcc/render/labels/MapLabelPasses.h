#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/items/animation/AnimationValue.h"
#include "shared/vxcc/items/texts/LabelGeometry.h"
#include "shared/vxcc/items/texts/MapLabel.h"
#include "shared/vxcc/items/labels/BadgeBatch.h"
#include "shared/vxcc/items/labels/IconBatch.h"
#include "shared/vxcc/items/labels/IconBatchDrawer.h"
#include "shared/vxcc/items/labels/RoadLabels.h"
#include "shared/vxcc/overlays/clusters/ClusterGrid.h"
#include "shared/vxcc/overlays/places/VXCustomPOIInfo.h"
#include "shared/vxcc/render/passes/DebugPoints.h"
#include "shared/vxcc/render/frame/FrameLabelPasses.h"
#include "shared/vxcc/render/passes/GlobeBorders.h"
#include "shared/vxcc/render/passes/HeadingIndicator.h"
#include "shared/vxcc/render/labels/LabelPassContext.h"
#include "shared/vxcc/render/labels/PoiLayoutTables.h"
#include "shared/vxcc/items/tiles/PlaceIconLayout.h"
#include "shared/vxcc/style/TextureRecord.h"
#include "shared/vxcc/style/gl/Matrix4.h"
#include "shared/vxcc/view/VXViewState.h"

class TextureFont;

// The renderer's labels: the layout jobs a frame runs beside its tile passes (place icons and
// names, clusters, street names and badges), the draws of what they laid out, the
// application's places, and the small passes drawn with them. Holds the label state that
// lives from frame to frame and reaches the rest of the renderer through its context.
class MapLabelPasses : public FrameLabelPasses {
 public:
  explicit MapLabelPasses(const LabelPassContext& context);
  MapLabelPasses(const MapLabelPasses&) = delete;
  MapLabelPasses& operator=(const MapLabelPasses&) = delete;

  void beginMapPass(const VXViewState& view, const Matrix4& projection, bool view3D,
                    bool popupStreetNames) override;
  void postJobs(ThreadWorker& worker, bool popupStreetNames) override;
  void drawBatches(const VXViewState& view) override;
  void drawAnnotations(const VXViewState& view, bool view3D) override;
  void drawSky(int height, int width, float angle) override;
  void endMapPass() override;
  bool takeAtlasReset() override;
  bool layoutSettled() const override { return !layoutUnsettled_.load(); }
  void drawGlobeBorders(const VXViewState& view) override;
  void drawHeadingIndicator(const VXViewState& view, bool view3D) override;
  void drawPositionPoints(const std::vector<vec2<int32_t>>& points, const GLColor& colour) override;
  void drawTrackerDebug() override;
  void drawCrossingPicture(const VXViewState& view) override;
  void dropLabelRecords() override;
  void clearPopupRoadLabels() override;

  // The place layout job (job thread): pass 1 lays out the stable place names, pass 0 the
  // clusters, icons and the other names.
  void layoutLabels(int pass);

  // The street label jobs: road-number badges and names along roads (job thread), and the
  // pop-up street names' obstacles and remembered labels (GL thread, before the jobs).
  void prepareStreetBadges();
  void prepareCurvedLabels();
  void preparePopupRoadLabels();

  // The frame's draws of what the jobs laid out (GL thread, after the join).
  void drawIconBatches(const VXViewState& view);
  void drawIconBatchMap(const IconBatchMap& batches);
  void drawIconBatch(const IconBatch& batch, const TextureRecord& texture);
  void drawTextBatches(const VXViewState& view);

  // The application's places and incident markers, layer by layer (GL thread).
  void drawAnnotationLayers(const VXViewState& view, bool view3D);
  // One cluster layer's places; answers the number of label texts it collected.
  int drawLayerPlaces(ClusterGrid& grid, const VXViewState& view, bool view3D);
  // `ownImage`: the image an own icon was made from (the custom place layer's entry for its
  // texture), null when not known.
  void drawPOIIconsAndBadges(VXCustomPOIInfo& place, const TextureRecord* ownImage,
                             ClusterGrid& grid, std::vector<MapLabel>& labelTexts,
                             const VXViewState& view, bool view3D);
  // Animations.
  // An arriving place, not yet in its layer, at the animation's scale and lift; no label.
  void drawAnimatedPlace(const VXCustomPOIInfo& place, const TextureRecord* ownImage,
                         const AnimationValue& value, ClusterGrid& grid, const VXViewState& view,
                         bool view3D);
  void drawIconQuad(double x, double y, uint32_t texture, float width, float height,
                    const GLColor& colour, const LabelGeometry::TextureRect& texRect,
                    vec2<float> anchor, const VXViewState& view, bool view3D);

  // The frame's label projection: pixels about the viewport centre, y down.
  static Matrix4 screenProjection(const VXViewState& view);

  // What the frame's passes leave for the draws and for tests.
  RoadLabels& roadLabels() { return roadLabels_; }
  RoadLabels& popupLabels() { return popupLabels_; }
  BadgeBatch& badges() { return badges_; }
  IconBatchMap& mainIcons() { return mainIcons_; }
  IconBatchMap& secondIcons() { return secondIcons_; }
  const std::vector<MapLabel>& retainedLabels() const { return retainedLabels_; }
  bool layoutIncomplete() const { return layoutIncomplete_; }
  // The font of the lowest id with that size, from the frame's font set; null without one.
  TextureFont* fontOfSize(float size) const;

 private:
  LabelPassContext context_;

  // The frame, as beginMapPass took it; the jobs read it after their posting.
  VXViewState frameView_;
  Matrix4 frameProjection_ = Matrix4::identity();
  Matrix4 labelProjection_ = Matrix4::identity();
  bool frame3D_ = false;
  bool framePopups_ = false;
  int32_t frameNavigationMode_ = 0;
  // The size-keyed font set of the frame, built at beginMapPass and dropped at endMapPass.
  std::map<float, TextureFont*> fontsBySize_;

  // The label state kept from frame to frame.
  std::mutex roadLabelsMutex_;
  RoadLabels roadLabels_;
  // Placed under the renderer mutex, which every frame holds.
  RoadLabels popupLabels_;
  BadgeBatch badges_;
  IconBatchMap mainIcons_;
  IconBatchMap secondIcons_;
  // The names the last stable pass placed, laid out again first while the zoom stays.
  std::vector<MapLabel> retainedLabels_;
  // The icon positions placed by the last layout run and by this one, swapped per run.
  std::array<PlacedPositions, 2> placedPositions_;
  int currentPositions_ = 0;
  // Set by the place layout job when a visible tile was missing or busy.
  bool layoutIncomplete_ = false;
  // Set by any layout job of the frame whose result the next frame would change: a tile left
  // out, names placed other than the frame before, badges fading. Cleared by beginMapPass.
  std::atomic<bool> layoutUnsettled_{false};
  int previousZoom_ = -1;
  bool previous3D_ = false;

  // POI layout job.
 public:
  // Of the last run of a pass (1 stable, 0 clustered): the names of the tiles it took, at
  // most 800.
  std::size_t poiCandidateCount(int pass) const { return poiCandidateCounts_[pass == 1 ? 1 : 0]; }
  // How many names of the retained set the last stable pass laid out ahead of the new ones.
  std::size_t retainedLaidOut() const { return retainedLaidOut_; }

 private:
  void lockVisiblePoiTiles();
  // The names of the locked tiles in the query box, and the icons or cluster candidates of
  // the clustered pass.
  void collectPoiCandidates(const MercatorBox& query, bool stablePass);
  void layoutStablePlaceNames(bool zoomLevelChanged);
  void layoutPopupPlaceNames();
  void layoutClusteredPass(const MercatorBox& query, bool force);
  void clusterPlaces(const MercatorBox& query, bool force);
  // The room of the clusters that hold custom places, kept before any name is placed.
  void reserveCustomClusters();
  void layoutStandaloneNames(bool clustering);
  PoiLabelBatch::Run placeNameRun(int mode) const;
  PlaceIconLayoutContext iconLayoutContext();

  PoiLayoutTables poiTables_;
  PoiLabelBatch poiLabelBatch_;
  ClusterBadgePlate badgePlate_;
  // The integer zoom of the last stable pass; -1 before the first.
  int stableZoomLevel_ = -1;
  std::array<std::size_t, 2> poiCandidateCounts_{};
  std::size_t retainedLaidOut_ = 0;

  // Street label jobs.
  // Hidden badges fade out over five frames instead of vanishing.
  bool badgeFading_ = true;
  // Whether the badge batch's last run was in 3D: a change drops every kept badge.
  bool badges3D_ = false;
  // Scratch lists of the jobs, kept for their capacity.
  std::vector<BadgeText*> badgeCandidates_;
  RoadRenderTile::CurvedTextList curvedCandidates_;
  std::vector<vec2<int32_t>> routePoints_;

  // Annotation pass.
  // How a place takes part in its layer's clusters in one walk.
  enum class ClusterRole { kAlone, kClusterIcon, kHidden };
  static ClusterRole clusterRole(const ClusterGrid& grid, int32_t x, int32_t y, int32_t groupId,
                                 int32_t clusterClass, bool mayCluster,
                                 std::unordered_set<uint64_t>& drawnClusters);
  void drawLayerCustomPlaces(CustomPoiLayer& places, ClusterGrid& grid,
                             std::vector<MapLabel>& labelTexts, const VXViewState& view,
                             bool view3D);
  void drawLayerIncidents(CustomPoiLayer& places, ClusterGrid& grid,
                          std::vector<MapLabel>& labelTexts, const VXViewState& view, bool view3D);
  static void sortFarthestFirst(std::vector<VXCustomPOIInfo*>& markers, const VXViewState& view);
  // Pushes the model-view and sets what place icons are drawn with: the first program,
  // texture coordinates, blending and the map's scale about the view centre.
  static void pushPlaceIconState(const VXViewState& view, bool view3D);
  // drawPOIIconsAndBadges for a place that joins its grid under `groupId`, with its
  // clustered flag given.
  void drawPlace(const VXCustomPOIInfo& place, const TextureRecord* ownImage, int32_t groupId,
                 bool clustered, ClusterGrid& grid, std::vector<MapLabel>& labelTexts,
                 const VXViewState& view, bool view3D);
  // Answers how far the icon reaches below its position, in pixels.
  float drawStyleIcons(const VXCustomPOIInfo& place, const StyleCollection& style,
                       const IconStyle* clusterIcon, bool clustered, double positionX,
                       double positionY, const VXViewState& view, bool view3D);
  void addPlaceLabel(const VXCustomPOIInfo& place, float belowPosition, const VXViewState& view);
  // The cluster's count on the style's badge plate, at the corner where the map places'
  // clusters show theirs.
  void addCountBadge(const VXCustomPOIInfo& place, const GridCluster& cluster, ClusterGrid& grid,
                     const StyleCollection& style, std::vector<MapLabel>& labelTexts,
                     const VXViewState& view, bool view3D);
  void layOutCountLabels(std::vector<MapLabel>& labelTexts, const VXViewState& view, bool view3D);
  ClusterLayerNode* layerNode(const ClusterGrid& grid);
  // The clustered flags of the places and incident markers, by id, from their last walk.
  // Animations: set while drawAnimatedPlace draws; the icon quads take its scale and lift.
  const AnimationValue* placeAnimation_ = nullptr;
  std::unordered_set<int32_t> clusteredPlaces_;
  std::unordered_set<int32_t> clusteredIncidents_;

  // Batch draws.
  // The style images the icon batches' texture ids name.
  const IconBatchDrawer::TextureTable& textureTable() const;
  IconBatchDrawer iconDrawer_;

  // Small passes.
  // Made at the first globe frame, when the renderer's resource folder is known.
  std::optional<GlobeBorders> globeBorders_;

  HeadingIndicator headingIndicator_;
  DebugPoints debugPoints_;
  // The place tracker's lists of the last debug frame, their storage reused.
  std::vector<vec2<int32_t>> trackedPlaces_;
  std::vector<vec2<int32_t>> watchedPolyline_;

  // Terrain.
  // The style icon of an id, copied under the style's lock (the renderer writes the texture
  // handles inside while it loads images); false when the map holds none.
  static bool findIcon(const StyleCollection& style,
                       const std::map<uint16_t, std::shared_ptr<IconStyle>>& icons, int32_t id,
                       IconStyle& out);
  // The terrain heights while the frame draws terrain, else null: labels lie on the ground.
  const TerrainHeightSource* frameTerrainHeights() const {
    return context_.frameSetup.terrainActive ? context_.terrainHeights : nullptr;
  }
  // The places of one cluster layer standing on the terrain, unclustered, farthest first.
  void drawTerrainPlaces(const ClusterGrid& grid, const VXViewState& view);
};
