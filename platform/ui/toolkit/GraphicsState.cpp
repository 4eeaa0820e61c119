/*
 * Keeps the text drawing mode and the shadow as user data on a Cairo context, under two file-local
 * keys, and strokes paths with that shadow drawn first.
 */
#include "platform/ui/toolkit/GraphicsState.h"

#include <cairo.h>

#include "platform/ui/toolkit/Drawing.h"

namespace platform {

namespace {

// Cairo tells user data apart by the address of the key, so each key only needs its own address;
// its contents are never read.
const cairo_user_data_key_t kTextDrawingModeKey{};
const cairo_user_data_key_t kShadowKey{};

void deleteMode(void* data) {
  delete static_cast<TextDrawingMode*>(data);
}

void deleteShadow(void* data) {
  delete static_cast<Shadow*>(data);
}

}  // namespace

void setTextDrawingMode(cairo_t* cr, TextDrawingMode mode) {
  if (mode == TextDrawingMode::Fill) {
    // Fill is stored as the absence of data; setting null makes Cairo destroy any earlier value
    // with its destroy function.
    cairo_set_user_data(cr, &kTextDrawingModeKey, nullptr, nullptr);
    return;
  }
  auto* stored = new TextDrawingMode(mode);
  // If Cairo could not store the value it did not take ownership, so it is freed here.
  if (cairo_set_user_data(cr, &kTextDrawingModeKey, stored, deleteMode) != CAIRO_STATUS_SUCCESS) {
    delete stored;
  }
}

TextDrawingMode textDrawingMode(cairo_t* cr) {
  const auto* stored =
      static_cast<const TextDrawingMode*>(cairo_get_user_data(cr, &kTextDrawingModeKey));
  return stored != nullptr ? *stored : TextDrawingMode::Fill;
}

void setShadow(cairo_t* cr, std::optional<Shadow> shadow) {
  if (!shadow) {
    cairo_set_user_data(cr, &kShadowKey, nullptr, nullptr);
    return;
  }
  auto* stored = new Shadow(*shadow);
  if (cairo_set_user_data(cr, &kShadowKey, stored, deleteShadow) != CAIRO_STATUS_SUCCESS) {
    delete stored;
  }
}

std::optional<Shadow> shadow(cairo_t* cr) {
  const auto* stored = static_cast<const Shadow*>(cairo_get_user_data(cr, &kShadowKey));
  return stored != nullptr ? std::optional<Shadow>(*stored) : std::nullopt;
}

void strokePathWithShadow(cairo_t* cr, const Color& color) {
  if (const auto cast = shadow(cr); cast && cast->color.alpha > 0) {
    // The path is copied because stroking consumes it; it is appended again after the shadow so
    // that the main stroke draws the same outline.
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_save(cr);
    cairo_new_path(cr);
    // The translation comes after cairo_save, so the restore undoes it; the path appended after it
    // is drawn shifted by the offset.
    cairo_translate(cr, cast->offset.width, cast->offset.height);
    cairo_append_path(cr, path);
    setSourceColor(cr, cast->color);
    cairo_stroke(cr);
    cairo_restore(cr);
    cairo_new_path(cr);
    cairo_append_path(cr, path);
    cairo_path_destroy(path);
  }
  setSourceColor(cr, color);
  cairo_stroke(cr);
}

}  // namespace platform
