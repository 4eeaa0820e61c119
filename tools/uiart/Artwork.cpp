#include "tools/uiart/Artwork.h"

#include <cairo.h>

#include <cmath>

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

void source(cairo_t* cr, RGB color, double alpha = 1) {
  cairo_set_source_rgba(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0, alpha);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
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
  roundedRect(cr, 1, 1, 278, 18, 9);
  source(cr, kWhite);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

void categoriesButton(cairo_t* cr) {
  source(cr, kWhite);
  for (double y : {4.0, 10.0, 16.0}) {
    roundedRect(cr, 1, y - 1.25, 20, 2.5, 1.25);
    cairo_fill(cr);
  }
}

void installButton(cairo_t* cr) {
  roundedRect(cr, 1, 1, 68, 28, 6);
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
  };
  return all;
}

}  // namespace uiart
