#pragma once

#include <cairo.h>

#include <string>

namespace guidegen {

// The surface (CAIRO_FORMAT_RGB24 or ARGB32, alpha ignored) as baseline JPEG bytes at a
// fixed quality, so the same drawing always gives the same file. Throws
// std::runtime_error when the encoder fails.
std::string encodeJpeg(cairo_surface_t* surface);

}  // namespace guidegen
