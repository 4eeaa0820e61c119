// Annotations of the engine-backed view: the application's pins (pictures of its views or
// icons of the style) and custom places as the engine's custom places, and the picture
// cache that lets pins of one look share one rendering.

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/places/TSAnnotation.h"
#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "TSMapsFramework/TSMaps/Common/places/TSMapCustomPOI.h"
#include "TSMapsFramework/TSMaps/Common/bridge/TSMapUtils.h"
#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "TSMapsFramework/TSMaps/View/engine/TSAnnotationBitmap.h"
#include "TSMapsFramework/TSMaps/View/engine/TSVectorMapView.h"
#include "platform/ui/Screen.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/interface/overlays/VXCustomPoiInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"

namespace {

// Not read by the engine; the picture's pins always pass it.
constexpr int kUnusedPictureKind = 5;
// The cluster layer of the pictures' places; their record never joins a cluster.
constexpr int kPictureClusterLayer = 0;

// Pixels per point of the pictures: the integer part of the screen scale, at least 1, as
// TSAnnotationBitmap draws them. Offsets in points become pixels of the picture by it.
int picturePixelsPerPoint() {
  const double scale = platform::Screen::main().scale();
  return std::isfinite(scale) && scale >= 1 ? saturatingTruncate(std::min(scale, 16.0)) : 1;
}

int pictureSide(const platform::View& view) {
  const platform::Rect bounds = view.bounds();
  return TSAnnotationBitmap::properAnnotationSizeForViewWithWidthAndHeight(
      saturatingTruncate(bounds.size.width), saturatingTruncate(bounds.size.height));
}

// The pixel of the square that stands on the location: the centre, moved by the offset so
// that the picture's centre lands at (x + offset.x, y - offset.y). Saturating, NaN as 0.
int anchorX(int side, const TSAnnotation& annotation) {
  return saturatingTruncate(side / 2 - annotation.offset().x * picturePixelsPerPoint());
}

int anchorY(int side, const TSAnnotation& annotation) {
  return saturatingTruncate(side / 2 + annotation.offset().y * picturePixelsPerPoint());
}

bool hasPicture(const TSAnnotation& annotation) {
  return annotation.annotationView() != nullptr;
}

}  // namespace

bool TSVectorMapView::addAnnotation(const std::shared_ptr<TSAnnotation>& annotation,
                                    const TSAnimationSettings& settings) {
  return addAnnotation(annotation, settings, true);
}

bool TSVectorMapView::addAnnotation(const std::shared_ptr<TSAnnotation>& annotation,
                                    const TSAnimationSettings& settings, bool usingCaching) {
  if (annotation == nullptr) {
    return false;
  }
  tsLog(TSLogLevelDebug, "Add annotation: %s Cached:%d", annotation->description().c_str(),
        usingCaching ? 1 : 0);
  const int identifier = annotation->identifier();
  removeAnnotationWithID(identifier, usingCaching, false);
  bool answer = false;
  if (mapVisible()) {
    if (hasPicture(*annotation)) {
      answer = addAnnotationFromBitmap(*annotation, settings);
    } else {
      double x = 0.0;
      double y = 0.0;
      VX_GPSToMercator(annotation->location().longitude, annotation->location().latitude, &x, &y);
      const VXAnimationInfo animation = TSUtils::animationInfo(settings);
      VXCustomPOIInfo secondHalf;
      secondHalf.animationType = animation.animationType;
      secondHalf.animationEasing = animation.animationEasingType;
      secondHalf.animationDuration = saturatingTruncate(animation.duration);
      VX_AddCustomIconExt(identifier, x, y, annotation->annotationType(), secondHalf);
      // The engine tells nothing of this add.
      answer = true;
    }
    requestRender();
  }
  currentAnnotations()[identifier] = annotation;
  return answer;
}

bool TSVectorMapView::addAnnotationFromBitmap(const TSAnnotation& annotation,
                                              const TSAnimationSettings& settings) {
  const TSAnnotationView& annotationView = *annotation.annotationView();
  if (annotationView.view() == nullptr) {
    return false;
  }
  const int side = pictureSide(*annotationView.view());
  const std::size_t length = static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4;
  std::shared_ptr<const AnnotationBitmap> bitmap;
  if (!annotationView.reuseIdentifier().empty()) {
    bitmap = dequeueBitmapWithIdentifier(annotationView.reuseIdentifier());
  }
  // A picture cached at another side (the view was resized, or the scale changed) is drawn
  // again and replaces the entry.
  if (bitmap == nullptr || bitmap->size() != length) {
    bitmap = renderAnnotationBitmap(annotationView, side);
    if (bitmap == nullptr) {
      return false;
    }
  }
  const VXAnimationInfo animation = TSUtils::animationInfo(settings);
  return VX_AddGPSUserPOIFromArray(annotation.identifier(), bitmap->data(),
                                   annotation.location().longitude, annotation.location().latitude,
                                   kUnusedPictureKind, side, side, anchorX(side, annotation),
                                   anchorY(side, annotation), annotation.minZoomLevel(),
                                   kPictureClusterLayer, "", animation) != 0;
}

std::shared_ptr<const TSVectorMapView::AnnotationBitmap> TSVectorMapView::renderAnnotationBitmap(
    const TSAnnotationView& view, int side) {
  if (view.view() == nullptr) {
    return nullptr;
  }
  if (side > TSAnnotationBitmap::kMaximumSide) {
    tsLog(TSLogLevelError, "TSVectorMapView annotation view refused: side %d above %d", side,
          TSAnnotationBitmap::kMaximumSide);
    return nullptr;
  }
  auto bitmap = std::make_shared<const AnnotationBitmap>(
      TSAnnotationBitmap::convertViewToBitmap(*view.view()));
  // A view without a reuse identifier shares its picture with none: drawn every time.
  if (!view.reuseIdentifier().empty()) {
    enqueueBitmap(bitmap, view.reuseIdentifier());
  }
  return bitmap;
}

bool TSVectorMapView::updateAnnotationWithId(int identifier,
                                             const std::shared_ptr<TSAnnotation>& annotation) {
  if (annotation == nullptr) {
    return false;
  }
  bool answer = true;
  if (mapVisible()) {
    const VXCustomPOIInfo record = TSMapUtils::customPOIFromTSAnnotation(*annotation);
    answer = VX_UpdateCustomPOI(identifier, record) != 0;
    if (hasPicture(*annotation)) {
      // Updates always draw anew: the view may have changed under its reuse identifier.
      const TSAnnotationView& annotationView = *annotation->annotationView();
      const int side = annotationView.view() == nullptr ? 0 : pictureSide(*annotationView.view());
      const auto bitmap = renderAnnotationBitmap(annotationView, side);
      answer = bitmap != nullptr && VX_UpdateCustomPOIFromArray(identifier, bitmap->data(), side,
                                                                side, anchorX(side, *annotation),
                                                                anchorY(side, *annotation)) != 0;
    }
    requestRender();
  }
  // Recorded on screen too: a stop and start of rendering puts this one back, not the old.
  currentAnnotations()[identifier] = annotation;
  return answer;
}

void TSVectorMapView::removeAnnotationWithID(int identifier) {
  removeAnnotationWithID(identifier, true, true);
}

void TSVectorMapView::removeAnnotationWithID(int identifier, bool /*usingCaching*/,
                                             bool removeBitmapFromCache) {
  tsLog(TSLogLevelDebug, "Delete annotation with ID %d.", identifier);
  auto& annotations = currentAnnotations();
  const auto found = annotations.find(identifier);
  if (removeBitmapFromCache && found != annotations.end()) {
    if (const auto* annotation = std::get_if<std::shared_ptr<TSAnnotation>>(&found->second)) {
      if (*annotation != nullptr && hasPicture(**annotation)) {
        identifierToBitmap_.erase((*annotation)->annotationView()->reuseIdentifier());
      }
    }
  }
  if (mapVisible()) {
    VX_DeleteCustomPOI(identifier);
    requestRender();
  }
  if (found != annotations.end()) {
    annotations.erase(found);
  }
}

int TSVectorMapView::addCustomPOI(const std::shared_ptr<TSMapCustomPOI>& place) {
  return addCustomPOI(place, true);
}

int TSVectorMapView::addCustomPOI(const std::shared_ptr<TSMapCustomPOI>& place, bool usingCaching) {
  if (place == nullptr) {
    return 0;
  }
  tsLog(TSLogLevelDebug, "Add custom POI with %s", place->description().c_str());
  const int identifier = place->identifier();
  removeAnnotationWithID(identifier, usingCaching, false);
  int answer = 0;
  if (mapVisible()) {
    double x = 0.0;
    double y = 0.0;
    VX_GPSToMercator(place->coordinate().longitude, place->coordinate().latitude, &x, &y);
    int clusterClass = 0;
    answer = VX_AddSearchResultPOI(TSUtils::vxSearchResult(place->type()), place->categoryID(), x,
                                   y, identifier, &clusterClass);
    requestRender();
  }
  currentAnnotations()[identifier] = place;
  return answer;
}

bool TSVectorMapView::bringToFrontAnnotationWithIdentifer(int identifier) {
  // The engine's places are those of the view on screen; one off screen has none there.
  if (!mapVisible()) {
    return false;
  }
  const bool answer = VX_BringToFrontCustomPOI(identifier, 1) != 0;
  requestRender();
  return answer;
}

void TSVectorMapView::clearAllAnnotations() {
  if (mapVisible()) {
    VX_DeleteAllCustomPOIs();
    requestRender();
  }
  currentAnnotations().clear();
  tsLog(TSLogLevelDebug, "Clear all annotations.");
}

std::shared_ptr<TSAnnotation> TSVectorMapView::annotationForIdentifier(int identifier) const {
  const auto found = currentAnnotations().find(identifier);
  if (found == currentAnnotations().end()) {
    return nullptr;
  }
  const auto* annotation = std::get_if<std::shared_ptr<TSAnnotation>>(&found->second);
  return annotation != nullptr ? *annotation : nullptr;
}

std::shared_ptr<const TSVectorMapView::AnnotationBitmap>
TSVectorMapView::dequeueBitmapWithIdentifier(const std::string& reuseIdentifier) const {
  const auto found = identifierToBitmap_.find(reuseIdentifier);
  return found != identifierToBitmap_.end() ? found->second : nullptr;
}

void TSVectorMapView::enqueueBitmap(std::shared_ptr<const AnnotationBitmap> bitmap,
                                    const std::string& reuseIdentifier) {
  identifierToBitmap_[reuseIdentifier] = std::move(bitmap);
}

void TSVectorMapView::cacheStateTakeAnnotationsOffEngine() {
  if (!mapVisible()) {
    return;
  }
  for (const auto& [identifier, object] : currentAnnotations()) {
    VX_DeleteCustomPOI(identifier);
  }
}

void TSVectorMapView::cacheStateRestoreAnnotations() {
  // Each add replaces its own entry of the record: walk a copy.
  const std::map<int, TSMapAnnotationObject> annotations = currentAnnotations();
  const auto settings = TSAnimationSettings::animationSettings();
  for (const auto& [identifier, object] : annotations) {
    if (const auto* annotation = std::get_if<std::shared_ptr<TSAnnotation>>(&object)) {
      addAnnotation(*annotation, *settings, false);
    } else if (const auto* place = std::get_if<std::shared_ptr<TSMapCustomPOI>>(&object)) {
      addCustomPOI(*place, true);
    }
  }
}
