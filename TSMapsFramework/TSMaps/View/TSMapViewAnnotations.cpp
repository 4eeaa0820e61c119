// The public map view's annotations and custom places: the engine-backed view keeps them.

#include <variant>

#include "TSMapsFramework/TSMaps/Common/places/TSAnnotation.h"
#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "TSMapsFramework/TSMaps/View/engine/TSVectorMapView.h"

bool TSMapView::addAnnotation(const std::shared_ptr<TSAnnotation>& annotation,
                              const TSAnimationSettings& settings) {
  // Without an engine-backed view nothing stores the annotation, so this answers false and the
  // caller alone keeps it.
  return vectorMapView_ != nullptr && vectorMapView_->addAnnotation(annotation, settings);
}

bool TSMapView::addCustomPOI(const std::shared_ptr<TSMapCustomPOI>& place) {
  // The engine answers a number; any non-zero value counts as taken and zero as refused.
  return vectorMapView_ != nullptr && vectorMapView_->addCustomPOI(place) != 0;
}

bool TSMapView::updateAnnotation(const std::shared_ptr<TSAnnotation>& annotation) {
  // A null annotation answers false before its identifier is read; the engine is handed both the
  // identifier and the annotation, so the record to update is found by identifier.
  return vectorMapView_ != nullptr && annotation != nullptr &&
         vectorMapView_->updateAnnotationWithId(annotation->identifier(), annotation);
}

bool TSMapView::bringToFrontAnnotation(const TSAnnotation& annotation) {
  return vectorMapView_ != nullptr &&
         vectorMapView_->bringToFrontAnnotationWithIdentifer(annotation.identifier());
}

void TSMapView::removeAnnotationWithID(int identifier) {
  if (vectorMapView_ != nullptr) {
    vectorMapView_->removeAnnotationWithID(identifier);
  }
}

std::shared_ptr<TSAnnotation> TSMapView::annotationForIdentifier(int identifier) const {
  return vectorMapView_ == nullptr ? nullptr : vectorMapView_->annotationForIdentifier(identifier);
}

void TSMapView::clearAllAnnotations() {
  if (vectorMapView_ != nullptr) {
    vectorMapView_->clearAllAnnotations();
  }
}

std::vector<std::shared_ptr<TSAnnotation>> TSMapView::annotations() const {
  std::vector<std::shared_ptr<TSAnnotation>> list;
  // An empty list, not an error, without an engine-backed view.
  if (vectorMapView_ == nullptr) {
    return list;
  }
  // Custom places share the record; a list of annotations cannot hold them.
  for (const auto& [identifier, object] : vectorMapView_->currentAnnotations()) {
    // get_if yields null for a record holding any other alternative, so those are skipped; the
    // order is that of the engine's container.
    if (const auto* annotation = std::get_if<std::shared_ptr<TSAnnotation>>(&object)) {
      list.push_back(*annotation);
    }
  }
  return list;
}
