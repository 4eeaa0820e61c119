#pragma once

#include <string>

#include "platform/gl/GLResult.h"
#include "platform/image/RGBAImage.h"

// The side of the GL layer's demo picture and its background colour.
constexpr int kGLLayerDemoSide = 512;

// On the GL thread: draws the engine's GL layer at work with the shader files of `shaderFolder`
// (ending in "/"): a row per line program with caps 0-2 and joins 1-3 at 90 and 135 degrees,
// the twelve built-in dash rows, an outlined, a textured and a blended line, and a star with a
// hole from the tessellator.
platform::GLResult<platform::RGBAImage> drawGLLayerDemo(const std::string& shaderFolder);
