#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/geometry/TSCoordinateRegion.h"
#include "TSMapsFramework/TSMaps/View/TSMapViewDelegate.h"
#include "app/core/DataManager.h"
#include "app/map/ArticlePagerMaker.h"
#include "app/map/CategoryPicker.h"
#include "app/map/MappedSpot.h"
#include "platform/notifications/ObserverToken.h"
#include "platform/ui/toolkit/SideMenuController.h"
#include "platform/ui/toolkit/ViewController.h"

class TSAnnotation;
class TSMapView;
namespace platform {
class BarButtonItem;
class Button;
class Control;
class Label;
}  // namespace platform

// The map screen of the guide's map tab: the current city's offline map with one pin per
// spot of the chosen activity, the callouts that lead to the spots' articles, and the
// shared instance the other screens reach to put a spot on the map. Main thread only.
class MapVectorController : public platform::ViewController,
                            public CategoriesViewControllerDelegate,
                            public platform::SideMenuDelegate,
                            public TSMapViewDelegate {
 public:
  static constexpr const char* kLayoutName = "MapVectorController";

  explicit MapVectorController(DataManager& store);
  ~MapVectorController() override;
  const char* className() const override { return "MapVectorController"; }

  // The newest map screen; null when none lives.
  static std::shared_ptr<MapVectorController> sharedMapController();
  // Makes a map screen and keeps it as the shared instance.
  static std::shared_ptr<MapVectorController> create(DataManager& store);

  // The shared picker, attached by the screens.
  void setCategoryPicker(std::weak_ptr<CategoryPicker> picker) { picker_ = std::move(picker); }
  // What makes the article pages a callout opens, attached by the screens; without one a
  // tap on a callout is logged and does nothing.
  void setArticlePagerMaker(std::shared_ptr<ArticlePagerMaker> maker) {
    articlePagerMaker_ = std::move(maker);
  }

  const std::optional<Activity>& activity() const { return activity_; }
  void setActivity(std::optional<Activity> activity) { activity_ = std::move(activity); }
  // The spots of the activity (of the first one without), nullopt without an open guide.
  const std::optional<std::vector<Spot>>& spots() const { return spots_; }
  const std::optional<Spot>& selectedSpot() const { return selectedSpot_; }
  // The next rebuild centres the map on the spot and opens its callout.
  void selectSpot(const Spot& spot);
  // Hides the selected spot's callout, forgets the spot and rebuilds.
  void resetSelectedSpot();
  bool showOnlyFavorites() const { return showOnlyFavorites_; }

  // ---- The screen's life (MapVectorController.cpp).
  // Rebuilds the pins, the navigation bar and the buttons, in this order.
  void setup();
  void setupNavigation();
  // A new map view over the whole view, with the screen as its delegate, and the buttons
  // over it.
  void addMap();
  // The map over the current city's default region.
  void showMap();
  TSCoordinateRegion defaultRegion() const;
  // None before the view is loaded.
  const std::shared_ptr<TSMapView>& mapView() const { return mapView_; }

  // ---- The pins (MapVectorControllerPins.cpp).
  void setupAnnotations();
  void addSpotMarkerForSpot(const Spot& spot);
  // The pins on the map by marker identifier.
  const std::map<int, std::shared_ptr<MappedSpot>>& mappedSpots() const { return mappedSpots_; }
  // Selected callouts queued to open 0.1 s after their pin was added, not yet opened.
  int pendingSelectedCallouts() const { return pendingSelectedCallouts_; }

  // ---- The callouts (MapVectorControllerCallouts.cpp).
  void tapOnMarker(const std::shared_ptr<TSAnnotation>& marker);
  void tapOnSelectedMarker(const std::shared_ptr<TSAnnotation>& marker);
  void removeAnnotation();
  void removeSelectedAnnotation();
  void annotationViewTapped();
  void selectedAnnotationViewTapped();
  void closeSelectedAnnotation();
  const std::shared_ptr<MappedSpot>& annotationSpot() const { return annotationSpot_; }
  const std::shared_ptr<TSAnnotation>& annotationMarker() const { return annotationMarker_; }
  const std::shared_ptr<MappedSpot>& selectedAnnotationSpot() const {
    return selectedAnnotationSpot_;
  }
  const std::shared_ptr<TSAnnotation>& selectedAnnotationMarker() const {
    return selectedAnnotationMarker_;
  }

  // Map view reports.
  void mapViewDidSelectAnnotation(TSMapView* mapView,
                                  const std::shared_ptr<TSAnnotation>& marker) override;
  bool respondsToCalloutViewForAnnotation() const override { return true; }
  std::shared_ptr<platform::View> mapViewCalloutViewForAnnotation(
      TSMapView* mapView, const std::shared_ptr<TSAnnotation>& marker) override;
  void mapViewDidTapAtCoordinate(TSMapView* mapView, const platform::Location& coordinate) override;
  void mapViewDidEndRegionChangeToRegion(TSMapView*, const TSCoordinateRegion&) override {}
  void mapViewDidPanFromPointToPoint(TSMapView*, platform::Point, platform::Point) override {}

  // ---- The views of the screen's layout (MapScreenLayout).
  const std::shared_ptr<platform::Control>& annotationView() const { return annotationView_; }
  const std::shared_ptr<platform::Label>& annotationTitleLabel() const {
    return annotationTitleLabel_;
  }
  const std::shared_ptr<platform::Label>& annotationSubtitleLabel() const {
    return annotationSubtitleLabel_;
  }
  const std::shared_ptr<platform::Control>& selectedAnnotationView() const {
    return selectedAnnotationView_;
  }
  const std::shared_ptr<platform::Label>& selectedAnnotationTitleLabel() const {
    return selectedAnnotationTitleLabel_;
  }
  const std::shared_ptr<platform::Label>& selectedAnnotationSubtitleLabel() const {
    return selectedAnnotationSubtitleLabel_;
  }
  const std::shared_ptr<platform::Button>& closeCalloutButton() const {
    return closeCalloutButton_;
  }
  const std::shared_ptr<platform::BarButtonItem>& locatemeButton() const { return locatemeButton_; }

  // ---- The category picker.
  bool categoriesVisible() const { return categoriesVisible_; }
  void toggleCategories();
  void showCategories();
  void hideCategories();
  void controllerDidSelectCategory(CategoryPicker& controller,
                                   const platform::PlistDictionary& category) override;
  void sideMenuDidHideLeft(platform::SideMenuController&) override;
  void cityChanged();

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  friend class MapScreenLayout;

  // The pin's mapped spot; none for a marker that is not one of the pins.
  std::shared_ptr<MappedSpot> mappedSpotOf(const TSAnnotation& marker) const;
  // Fills a callout's labels with the spot's title and subtitle.
  static void fillCallout(platform::Label& title, platform::Label& subtitle,
                          const MappedSpot& spot);
  void pushArticlePager(const std::shared_ptr<MappedSpot>& spot);

  DataManager& store_;
  std::weak_ptr<CategoryPicker> picker_;
  std::shared_ptr<ArticlePagerMaker> articlePagerMaker_;
  std::optional<Activity> activity_;
  std::optional<std::vector<Spot>> spots_;
  std::optional<Spot> selectedSpot_;
  bool showOnlyFavorites_ = false;
  bool categoriesVisible_ = false;
  platform::ObserverToken cityObserver_;

  std::shared_ptr<TSMapView> mapView_;
  std::map<int, std::shared_ptr<MappedSpot>> mappedSpots_;
  int pendingSelectedCallouts_ = 0;
  std::shared_ptr<MappedSpot> annotationSpot_;
  std::shared_ptr<TSAnnotation> annotationMarker_;
  std::shared_ptr<MappedSpot> selectedAnnotationSpot_;
  std::shared_ptr<TSAnnotation> selectedAnnotationMarker_;

  std::shared_ptr<platform::Control> annotationView_;
  std::shared_ptr<platform::Label> annotationTitleLabel_;
  std::shared_ptr<platform::Label> annotationSubtitleLabel_;
  std::shared_ptr<platform::Control> selectedAnnotationView_;
  std::shared_ptr<platform::Label> selectedAnnotationTitleLabel_;
  std::shared_ptr<platform::Label> selectedAnnotationSubtitleLabel_;
  std::shared_ptr<platform::Button> closeCalloutButton_;
  std::shared_ptr<platform::BarButtonItem> locatemeButton_;

  // ---- The controls (MapVectorControllerControls.cpp).
 public:
  // The left bar item that opens and closes the category picker.
  void addCategoriesButton();
  // The full-map and favourites-only buttons, over the map at the bottom right of the
  // screen's view, staying there as it resizes.
  void addMapButtons();
  // The favourites-only toggle: hidden while a spot is selected; else shown when a spot is a
  // favourite or while only favourites are shown, selected while they are.
  void setupButtons();
  // Moves the map to the guide's last location, or says why it cannot.
  void locateme();
  // Back to the city's default region.
  void fullmap();
  void toggleShowOnlyFavorites();
  const std::shared_ptr<platform::Button>& fullmapButton() const { return fullmapButton_; }
  const std::shared_ptr<platform::Button>& favoritesOnlyButton() const {
    return favoritesOnlyButton_;
  }
  void mapViewDidRotateWithAngle(TSMapView* mapView, float degrees) override;
  bool respondsToDidSelectCompass() const override { return true; }
  void mapViewDidSelectCompass(TSMapView* mapView) override;

 private:
  void toggleCategoriesFrom(platform::Control& sender);
  void fullmapFrom(platform::Control& sender);
  void toggleShowOnlyFavoritesFrom(platform::Control& sender);

  std::shared_ptr<platform::Button> fullmapButton_;
  std::shared_ptr<platform::Button> favoritesOnlyButton_;
};
