#pragma once

#include <benchmark/benchmark.h>

#include <functional>

#include "shared/vxcc/style/gl/ShaderLibrary.h"

// The benchmarks' GL thread and shader library, made once per process.

// Runs the job on the GL thread and waits for it.
void onBenchGL(const std::function<void()>& job);
// The library built from the bundle's shaders (GL thread only); dash mode as the driver says.
ShaderLibrary& benchLibrary();
// Projection in pixels of a width x height target, identity model-view.
void usePixelProjection(ShaderLibrary& library, int width, int height);
