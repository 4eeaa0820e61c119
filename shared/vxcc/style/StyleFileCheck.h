#pragma once

#include <cstdint>
#include <string>

struct StyleContent;

// Holds the files a loaded style names to its folder before the style is installed: every
// name (images, fonts) stays inside as written, and the images found there declare at most
// DecodeLimits::kStyleImagePixels pixels together, read from their headers before anything
// decodes them. Names the folder lacks are left to the renderer, which looks for them in
// the kit's common folder. False, with why in `refusal`, when the style is refused;
// otherwise `pixels` is the images' total.
bool checkStyleFiles(const StyleContent& content, const std::string& folder, uint64_t& pixels,
                     std::string& refusal);
