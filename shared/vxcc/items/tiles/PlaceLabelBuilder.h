#pragma once

#include <cstdint>
#include <vector>

class POIRenderTile;
class POITile;
class TileRenderBuilder;

// The categories shown by the first place kind of the view switches.
bool isPoiViewGroup1(uint16_t category);

// Whether the builder's place view bits let a category be shown; `important` says whether
// the style lists it among its important places.
bool placeCategoryShown(uint32_t viewBits, uint16_t category, bool important);

// Turns the places of `categories` into labels, one tree per category in the render tile,
// for style zoom `zoom`. Dense towns and villages are thinned at low zooms. Gives up while a
// style switch runs.
void buildPOITileItems(TileRenderBuilder& builder, POIRenderTile& renderTile,
                       const std::vector<uint16_t>& categories, const POITile& tile, int zoom,
                       float density);
