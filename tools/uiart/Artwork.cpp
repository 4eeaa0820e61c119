#include "tools/uiart/Artwork.h"

#include <cairo.h>

#include <array>
#include <cmath>

#include "platform/ui/toolkit/Drawing.h"

namespace uiart {

namespace {

struct RGB {
  int red;
  int green;
  int blue;
};

constexpr RGB kGreen{170, 200, 51};
constexpr RGB kLightGrey{203, 204, 205};
constexpr RGB kTextGrey{143, 145, 146};
constexpr RGB kWhite{255, 255, 255};
constexpr RGB kBlack{0, 0, 0};
constexpr RGB kDarkGrey{74, 74, 74};
constexpr RGB kToggleGrey{150, 150, 150};
constexpr RGB kPinRed{200, 30, 40};
constexpr RGB kPinGold{240, 180, 0};
constexpr RGB kPinBlue{30, 90, 220};

void source(cairo_t* cr, RGB color, double alpha = 1) {
  cairo_set_source_rgba(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0, alpha);
}

void chevron(cairo_t* cr, RGB color) {
  source(cr, color);
  cairo_set_line_width(cr, 2.5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, 2, 2);
  cairo_line_to(cr, 7.5, 7);
  cairo_line_to(cr, 2, 12);
  cairo_stroke(cr);
}

// A paper-like tile: a warm grey with a fine diagonal weave, seamless at its edges.
void backgroundPattern(cairo_t* cr) {
  cairo_set_source_rgb(cr, 236 / 255.0, 233 / 255.0, 226 / 255.0);
  cairo_paint(cr);
  cairo_set_line_width(cr, 0.5);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.035);
  for (double offset = -40; offset < 40; offset += 4) {
    cairo_move_to(cr, offset, 0);
    cairo_line_to(cr, offset + 40, 40);
  }
  cairo_stroke(cr);
}

void sliderTrack(cairo_t* cr, RGB color, bool roundLeft) {
  source(cr, color);
  // Rounded only at the outer end: the stretched middle and the other cap stay square.
  const double r = 6;
  cairo_new_sub_path(cr);
  if (roundLeft) {
    cairo_arc(cr, r, r, r, M_PI / 2, 3 * M_PI / 2);
    cairo_line_to(cr, 40, 0);
    cairo_line_to(cr, 40, 12);
  } else {
    cairo_move_to(cr, 0, 0);
    cairo_arc(cr, 40 - r, r, r, -M_PI / 2, M_PI / 2);
    cairo_line_to(cr, 0, 12);
  }
  cairo_close_path(cr);
  cairo_fill(cr);
}

void sliderFrame(cairo_t* cr) {
  platform::roundedRectPath(cr, platform::Rect{{1, 1}, {278, 18}}, 9);
  source(cr, kWhite);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

void categoriesButton(cairo_t* cr) {
  source(cr, kWhite);
  for (double y : {4.0, 10.0, 16.0}) {
    platform::roundedRectPath(cr, platform::Rect{{1, y - 1.25}, {20, 2.5}}, 1.25);
    cairo_fill(cr);
  }
}

void installButton(cairo_t* cr) {
  platform::roundedRectPath(cr, platform::Rect{{1, 1}, {68, 28}}, 6);
  source(cr, kGreen);
  cairo_fill_preserve(cr);
  source(cr, kWhite);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

// Tab icons are masks: black where they are drawn, tinted by the tab bar.
void tabSpots(cairo_t* cr) {
  source(cr, kBlack);
  // A pin: a circle over a point.
  cairo_arc(cr, 15, 11, 8, M_PI * 0.85, M_PI * 2.15);
  cairo_line_to(cr, 15, 27);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_arc(cr, 15, 11, 3.5, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

void tabMap(cairo_t* cr) {
  source(cr, kBlack);
  cairo_set_line_width(cr, 2);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, 3, 7);
  cairo_line_to(cr, 11, 4);
  cairo_line_to(cr, 19, 7);
  cairo_line_to(cr, 27, 4);
  cairo_line_to(cr, 27, 23);
  cairo_line_to(cr, 19, 26);
  cairo_line_to(cr, 11, 23);
  cairo_line_to(cr, 3, 26);
  cairo_close_path(cr);
  cairo_move_to(cr, 11, 4);
  cairo_line_to(cr, 11, 23);
  cairo_move_to(cr, 19, 7);
  cairo_line_to(cr, 19, 26);
  cairo_stroke(cr);
}

void tabNearby(cairo_t* cr) {
  source(cr, kBlack);
  cairo_move_to(cr, 26, 4);
  cairo_line_to(cr, 4, 14);
  cairo_line_to(cr, 15, 15);
  cairo_line_to(cr, 16, 26);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void star(cairo_t* cr, double cx, double cy, double outer, double inner) {
  for (int point = 0; point < 10; ++point) {
    const double angle = -M_PI / 2 + point * M_PI / 5;
    const double radius = point % 2 == 0 ? outer : inner;
    if (point == 0) {
      cairo_move_to(cr, cx + radius * std::cos(angle), cy + radius * std::sin(angle));
    } else {
      cairo_line_to(cr, cx + radius * std::cos(angle), cy + radius * std::sin(angle));
    }
  }
  cairo_close_path(cr);
}

void tabFavorites(cairo_t* cr) {
  source(cr, kBlack);
  star(cr, 15, 16, 13, 5.5);
  cairo_fill(cr);
}

void tabCities(cairo_t* cr) {
  source(cr, kBlack);
  cairo_rectangle(cr, 3, 12, 8, 15);
  cairo_rectangle(cr, 12, 4, 8, 23);
  cairo_rectangle(cr, 21, 9, 6, 18);
  cairo_fill(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  for (double y = 7; y < 25; y += 4) {
    cairo_rectangle(cr, 14, y, 1.5, 2);
    cairo_rectangle(cr, 16.5, y, 1.5, 2);
  }
  cairo_fill(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

// The article's favourite item: a filled star when the spot is a favourite, an outline
// when not.
void tabFavoriteOn(cairo_t* cr) {
  source(cr, kBlack);
  star(cr, 15, 16, 13, 5.5);
  cairo_fill(cr);
}

void tabFavoriteOff(cairo_t* cr) {
  source(cr, kBlack);
  cairo_set_line_width(cr, 2);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  star(cr, 15, 16, 12, 5);
  cairo_stroke(cr);
}

// A pin over a folded map: the spot on the guide's own map.
void tabMapOffline(cairo_t* cr) {
  tabMap(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_arc(cr, 15, 12, 5, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  source(cr, kBlack);
  cairo_arc(cr, 15, 12, 3.5, 0, 2 * M_PI);
  cairo_fill(cr);
}

// An arrow leaving a box: the maps application.
void tabMapOnline(cairo_t* cr) {
  source(cr, kBlack);
  cairo_set_line_width(cr, 2.5);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, 14, 7);
  cairo_line_to(cr, 5, 7);
  cairo_line_to(cr, 5, 25);
  cairo_line_to(cr, 23, 25);
  cairo_line_to(cr, 23, 16);
  cairo_stroke(cr);
  cairo_move_to(cr, 13, 17);
  cairo_line_to(cr, 25, 5);
  cairo_move_to(cr, 17, 5);
  cairo_line_to(cr, 25, 5);
  cairo_line_to(cr, 25, 13);
  cairo_stroke(cr);
}

// An arrow rising out of a tray.
void tabShare(cairo_t* cr) {
  source(cr, kBlack);
  cairo_set_line_width(cr, 2.5);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, 10, 12);
  cairo_line_to(cr, 6, 12);
  cairo_line_to(cr, 6, 27);
  cairo_line_to(cr, 24, 27);
  cairo_line_to(cr, 24, 12);
  cairo_line_to(cr, 20, 12);
  cairo_stroke(cr);
  cairo_move_to(cr, 15, 19);
  cairo_line_to(cr, 15, 3);
  cairo_move_to(cr, 10, 8);
  cairo_line_to(cr, 15, 3);
  cairo_line_to(cr, 20, 8);
  cairo_stroke(cr);
}

// The favourite mark of a list row.
void favoriteMark(cairo_t* cr) {
  source(cr, kWhite);
  star(cr, 8, 8.5, 7.5, 3.2);
  cairo_fill(cr);
}

// A map pin: a round head over a point at the bottom centre, filled, with a white ring.
// The head holds the picture's centre, so the pin's colour reads there.
void mapPin(cairo_t* cr, double width, double height, RGB fill) {
  const double cx = width / 2;
  const double radius = width / 2 - 1;
  const double cy = radius + 1;
  const double tipY = height - 1;
  // The tangents from the tip touch the head this far either side of straight down.
  const double reach = std::acos(radius / (tipY - cy));
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, radius, M_PI / 2 + reach, M_PI / 2 - reach + 2 * M_PI);
  cairo_line_to(cr, cx, tipY);
  cairo_close_path(cr);
  source(cr, fill);
  cairo_fill_preserve(cr);
  source(cr, kWhite);
  cairo_set_line_width(cr, 1);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

// The map's round-cornered button face, a translucent white with a grey rim.
void mapButtonFace(cairo_t* cr, double side, RGB fill, double alpha) {
  platform::roundedRectPath(cr, platform::Rect{{1, 1}, {side - 2, side - 2}}, 8);
  source(cr, fill, alpha);
  cairo_fill_preserve(cr);
  source(cr, kTextGrey);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// Four corner brackets: the whole city.
void mapFullMap(cairo_t* cr) {
  mapButtonFace(cr, 43, kWhite, 0.9);
  source(cr, kDarkGrey);
  cairo_set_line_width(cr, 2.5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const double near = 12;
  const double far = 31;
  const double arm = 6;
  for (const auto& [x, y, dx, dy] : {std::array<double, 4>{near, near, 1, 1},
                                     {far, near, -1, 1},
                                     {near, far, 1, -1},
                                     {far, far, -1, -1}}) {
    cairo_move_to(cr, x, y + dy * arm);
    cairo_line_to(cr, x, y);
    cairo_line_to(cr, x + dx * arm, y);
  }
  cairo_stroke(cr);
}

// The favourites-only toggle: a star on grey when off, on gold when on.
void mapFavoritesOnly(cairo_t* cr, RGB face) {
  mapButtonFace(cr, 43, face, 1);
  source(cr, kWhite);
  star(cr, 21.5, 22.5, 12, 5);
  cairo_fill(cr);
}

// An arrow pointing up and to the right: where am I.
void mapLocateMe(cairo_t* cr) {
  source(cr, kWhite);
  cairo_move_to(cr, 20, 2);
  cairo_line_to(cr, 2, 10);
  cairo_line_to(cr, 11, 11);
  cairo_line_to(cr, 12, 20);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// A white cross in a white ring: closes the selected spot's callout.
void mapCalloutClose(cairo_t* cr) {
  source(cr, kWhite);
  cairo_set_line_width(cr, 2);
  cairo_arc(cr, 12, 12, 10, 0, 2 * M_PI);
  cairo_stroke(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, 8, 8);
  cairo_line_to(cr, 16, 16);
  cairo_move_to(cr, 16, 8);
  cairo_line_to(cr, 8, 16);
  cairo_stroke(cr);
}

}  // namespace

const std::vector<Artwork>& artworks() {
  static const std::vector<Artwork> all = {
      {"backgroundpattern", 40, 40, backgroundPattern},
      {"celldisclosure", 10, 14, [](cairo_t* cr) { chevron(cr, kWhite); }},
      {"celldisclosuregrey", 10, 14, [](cairo_t* cr) { chevron(cr, kTextGrey); }},
      {"downloadsliderleft", 40, 12, [](cairo_t* cr) { sliderTrack(cr, kGreen, true); }},
      {"downloadsliderright", 40, 12, [](cairo_t* cr) { sliderTrack(cr, kLightGrey, false); }},
      {"downloadsliderframe", 280, 20, sliderFrame},
      {"categoriesbutton", 22, 20, categoriesButton},
      {"installbutton", 70, 30, installButton},
      {"tabspots", 30, 30, tabSpots},
      {"tabmap", 30, 30, tabMap},
      {"tabnearby", 30, 30, tabNearby},
      {"tabfavorites", 30, 30, tabFavorites},
      {"tabcities", 30, 30, tabCities},
      {"tabfavoriteon", 30, 30, tabFavoriteOn},
      {"tabfavoriteoff", 30, 30, tabFavoriteOff},
      {"tabmapoffline", 30, 30, tabMapOffline},
      {"tabmaponline", 30, 30, tabMapOnline},
      {"tabshare", 30, 30, tabShare},
      {"favorite", 16, 16, favoriteMark},
      {"mappin", 24, 36, [](cairo_t* cr) { mapPin(cr, 24, 36, kPinRed); }},
      {"mapfavorite", 28, 32, [](cairo_t* cr) { mapPin(cr, 28, 32, kPinGold); }},
      {"mapselected", 36, 40, [](cairo_t* cr) { mapPin(cr, 36, 40, kPinBlue); }},
      {"mapfullmap", 44, 43, mapFullMap},
      {"mapfavoritesonlyoff", 43, 43, [](cairo_t* cr) { mapFavoritesOnly(cr, kToggleGrey); }},
      {"mapfavoritesonlyon", 43, 43, [](cairo_t* cr) { mapFavoritesOnly(cr, kPinGold); }},
      {"maplocateme", 22, 22, mapLocateMe},
      {"mapcalloutclose", 24, 24, mapCalloutClose},
  };
  return all;
}

}  // namespace uiart
