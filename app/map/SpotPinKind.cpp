/*
 * Maps a pin's selected and favourite flags to one of three kinds, and each kind to a fixed look.
 * The looks live in function-local statics, so the returned references stay valid for the whole
 * process.
 */
#include "app/map/SpotPinKind.h"

SpotPinKind spotPinKind(bool selected, bool favorite) {
  if (selected) {
    return SpotPinKind::Selected;
  }
  return favorite ? SpotPinKind::Favorite : SpotPinKind::Standard;
}

const SpotPinLook& spotPinLook(SpotPinKind kind) {
  static const SpotPinLook selected{"mapselected.png", "annotationViewSelected", {-6, 10}};
  static const SpotPinLook favorite{"mapfavorite.png", "annotationViewFavorite", {-3, 0}};
  static const SpotPinLook standard{"mappin.png", "annotationViewStandard", {0, 0}};
  switch (kind) {
    case SpotPinKind::Selected:
      return selected;
    case SpotPinKind::Favorite:
      return favorite;
    case SpotPinKind::Standard:
      break;
  }
  return standard;
}
