#pragma once

#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/Fill.h"
#include "platform/ui/toolkit/Font.h"

// The look the guide's screens share.
inline constexpr const char* kGuideFontName = "Adelle-Regular";
inline constexpr platform::Color kInstalledRowColor = platform::rgb(170, 200, 51);
inline constexpr platform::Color kCatalogRowColor = platform::rgb(203, 204, 205);
inline constexpr platform::Color kCatalogTextColor = platform::rgb(143, 145, 146);

// The tiled background of the guide's screens.
platform::Fill guidePattern();
platform::Font guideFont(double pointSize);

struct ActivityColor;
platform::Color colorFromActivityColor(const ActivityColor& color);
