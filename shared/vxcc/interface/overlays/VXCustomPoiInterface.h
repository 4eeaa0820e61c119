#pragma once

#include <cstdint>
#include <map>

#include "shared/vxcc/items/animation/VXAnimationInfo.h"
#include "shared/vxcc/overlays/clusters/VXClusterPOIs.h"
#include "shared/vxcc/overlays/places/VXCustomPOIInfo.h"
#include "shared/vxcc/overlays/places/VXMapPOIInfo.h"
#include "shared/vxcc/overlays/places/VXPOIData.h"

// Custom places and the place categories of the current style through the flat
// interface.

// Adding, changing and deleting custom places. Each function writes its API line first and
// does nothing (answering 0) while the engine is not initialised. Positions are Mercator
// units; a position that is not finite adds nothing. Functions that make a texture run on
// the GL thread.

// A place drawn with the current style's custom texture `iconCode` (as a 16-bit code), with
// that texture's anchor and size; `secondHalf` gives the record's fields from `ownTexture` on.
// Nothing is added when the style lacks the texture or the id is held or still arriving. The
// route's flags, ids 0 and 1, take the style's minimum zoom of the route flags instead.
void VX_AddCustomPOI(int id, double x, double y, int iconCode, int categoryCode,
                     int alternateIconCode, const char* colorText, int noCategoryIcon,
                     int clusterClass, int minZoom, const VXCustomPOIInfo& secondHalf);
// A search result's pin of kind 0 to 5 for the place category `categoryId`; writes the pin's
// cluster class to `clusterClass` (when not null). 1 only when the place was stored or set
// arriving; 0 for another kind, a category without a drawn icon, or a style without the pin.
int VX_AddSearchResultPOI(int kind, int categoryId, double x, double y, int id, int* clusterClass);
// A place drawn with the custom texture `iconCode`, of minimum zoom 4, never clustered.
void VX_AddCustomIconExt(int id, double x, double y, int iconCode,
                         const VXCustomPOIInfo& secondHalf);
// A place drawn with the host's RGBA pixels, anchored at the pixel (anchorX, anchorY), at a
// longitude and latitude (clamped to ±89.999) in degrees; `ignored` is not read. 1 when
// added; 0, making no texture that stays, for a held or arriving id, bad pixels or sizes, or
// a position that is not finite.
int VX_AddGPSUserPOIFromArray(int id, const uint8_t* pixels, double longitude, double latitude,
                              int ignored, int width, int height, int anchorX, int anchorY,
                              int minZoom, int clusterLayer, const char* labelText,
                              const VXAnimationInfo& animation);
// Replaces the held place `id` with `place` (stored with the id `id`). With `ownTexture` 1
// and an `imagePath`, the PNG file becomes the place's texture; a file no texture is made of
// answers 0 and changes nothing. 0 when the id is not held.
int VX_UpdateCustomPOI(int id, const VXCustomPOIInfo& place);
// The host's RGBA pixels become the texture of the held place `id`, which must have one of
// its own; 1 when updated.
int VX_UpdateCustomPOIFromArray(int id, const uint8_t* pixels, int width, int height, int anchorX,
                                int anchorY);
// Sets the place's front flag (`front` not 0) and clears every other place's; 0 when the id
// is not held.
int VX_BringToFrontCustomPOI(int id, int front);
// The place goes; a place still arriving never shows.
void VX_DeleteCustomPOI(int id);
void VX_DeleteAllCustomPOIs();

// Fills the map with the place categories of the current style, each category once,
// the first code that names it winning; always 1, the map untouched when the engine is
// not initialised.
int VX_GetPOIDataMap(std::map<uint32_t, VXPOIData>& categories);

// The clusters within `radius` points of the screen point (x, y), per cluster layer id, in
// `clusters` (emptied first). 1 when any layer has one; 0 when none does, the engine is not
// initialised, `clusters` is null or the point or radius is not a number.
int VX_GetAllLayersClustersPOIs(double x, double y, std::map<int, VXClusterPOIs>* clusters,
                                double radius);

// Taps on places. Points are screen points, as VX_GPSToScreen answers them.

// The custom place drawn under (x, y) whose picture's centre lies within `radius` points of
// it, copied to `place`. 1 when found; 0 when none is, the engine is not initialised,
// `place` is null or the point or radius is not a number.
int VX_GetCustomPOI(double x, double y, double radius, VXCustomPOIInfo* place);
// The map's own place under (x, y), in `place`. 1 when found; 0 when none is (a POI tile
// still to come is requested, never waited for), the engine is not initialised or `place`
// is null.
int VX_GetPOI(double x, double y, VXMapPOIInfo* place);
